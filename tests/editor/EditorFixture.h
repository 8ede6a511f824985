#pragma once

#include "HostSession.h"
#include "ProcessorHarness.h"
#include "Rendering.h"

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
// The window's children, back to front, as they stand once the window is built.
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

    UnitPanel& unitA() { return childOf<UnitPanel> (*editor, unitAChild); }
    UnitPanel& unitB() { return childOf<UnitPanel> (*editor, unitBChild); }
    juce::ComboBox& programBox() { return childOf<juce::ComboBox> (*editor, programBoxChild); }
    juce::Label& description() { return childOf<juce::Label> (*editor, descriptionChild); }
    juce::TextButton& linkButton() { return childOf<juce::TextButton> (*editor, linkButtonChild); }
    juce::TextButton& copyAtoB() { return childOf<juce::TextButton> (*editor, copyAtoBChild); }
    juce::TextButton& copyBtoA() { return childOf<juce::TextButton> (*editor, copyBtoAChild); }
    juce::ComboBox& cablesBox() { return childOf<juce::ComboBox> (*editor, cablesBoxChild); }

    float plain (const juce::String& id) const { return session.plain (id); }

    zbtest::HostSession session;
    ZBProcessor& processor = *session.processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };
};
} // namespace editortest
