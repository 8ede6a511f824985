#pragma once

#include "HostSession.h"
#include "ProcessorHarness.h"
#include "Rendering.h"
#include "TemporaryHome.h"

#include "editor/KQStudioLogo.h"
#include "editor/UnitPanel.h"
#include "editor/ZBEditor.h"
#include "presets/SoundButton.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace editortest
{
// The children of the window's design-size surface, back to front, as they stand once the window is built.
enum WindowChild
{
    unitAChild,
    unitBChild,
    programBoxChild,
    descriptionChild,
    linkButtonChild,
    copyAtoBChild,
    copyBtoAChild,
    cablesBoxChild,
    logoChild,
    soundButtonChild,
    numNamedChildren
};

template <typename Type>
Type& childOf (juce::Component& parent, int index)
{
    auto* c = dynamic_cast<Type*> (parent.getChildComponent (index));
    if (c == nullptr)
        throw std::runtime_error ("unexpected child " + std::to_string (index));
    return *c;
}

// A unit panel's knobs are its first five children: input, attack, release, output, mix.
inline juce::Slider& knobOf (UnitPanel& panel, int index) { return childOf<juce::Slider> (panel, index); }

// Pixels whose colours differ between two pictures of the same size.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// The plug-in window as the host opens it, on a processor driven like a host drives it.
class EditorFixture : public ::testing::Test
{
protected:
    ZBEditor& window() { return dynamic_cast<ZBEditor&> (*editor); }

    // The window's only child: everything at the design size, scaled by the zoom.
    juce::Component& surface() { return *editor->getChildComponent (0); }

    UnitPanel& unitA() { return childOf<UnitPanel> (surface(), unitAChild); }
    UnitPanel& unitB() { return childOf<UnitPanel> (surface(), unitBChild); }
    juce::ComboBox& programBox() { return childOf<juce::ComboBox> (surface(), programBoxChild); }
    juce::Label& description() { return childOf<juce::Label> (surface(), descriptionChild); }
    juce::TextButton& linkButton() { return childOf<juce::TextButton> (surface(), linkButtonChild); }
    juce::TextButton& copyAtoB() { return childOf<juce::TextButton> (surface(), copyAtoBChild); }
    juce::TextButton& copyBtoA() { return childOf<juce::TextButton> (surface(), copyBtoAChild); }
    juce::ComboBox& cablesBox() { return childOf<juce::ComboBox> (surface(), cablesBoxChild); }

    float plain (const juce::String& id) const { return session.plain (id); }

    // A private home, so no remembered zoom of the real user changes the window.
    TemporaryHome home;
    zbtest::HostSession session;
    ZBProcessor& processor = *session.processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };
};
} // namespace editortest
