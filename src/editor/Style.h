#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's palette, fonts and LED painter, shared by every editor component.
namespace zbui
{
inline const juce::Colour kFace { 0xff1c1d21 };   // panel face
inline const juce::Colour kFaceHi { 0xff2a2c32 }; // lighter face, top of the face gradient
inline const juce::Colour kInk { 0xffe9e6df };    // normal text, major scale marks
inline const juce::Colour kInkDim { 0xff8d8a84 }; // dimmed text, minor marks, disabled pointer
inline const juce::Colour kAccent { 0xffff3f8e }; // pointer dot, arrows, toggled buttons
inline const juce::Colour kGreen { 0xff3dff6e };
inline const juce::Colour kYellow { 0xffffd23a };
inline const juce::Colour kRed { 0xffff3b2f };

// Small text of the editor: the embedded sans-serif face, regular or bold, as large as the face
// the editor was designed with is at `height`.
juce::Font uiFont (float height, bool bold);

// Window title and unit letters: the embedded bold italic display face, always the size the
// design's title face has at 40, whatever `height` asks for.
juce::Font titleFont (float height);

// Makes the framework's default fonts (menus, dialogs, tooltips, value pop-ups) resolve to the
// embedded faces, so text draws even on a machine without fonts. Message thread; idempotent.
void serveEmbeddedFonts();

// One round LED filling `area`: glow, body and highlight when lit, a dark rimmed body otherwise.
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit);
} // namespace zbui
