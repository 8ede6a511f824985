// Draws unit A's panel at the editor's size, with some settings, gain reduction and the LINK lamp
// lit, into a PNG file: the picture of the panel in docs/.

#include "editor/UnitPanel.h"
#include "editor/ZBLook.h"
#include "processor/ZBProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: unit_panel_snapshot <file.png>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ZBProcessor processor;

    const std::pair<const char*, float> settings[] { { "a_in", 6.5f },  { "a_att", 3.0f },   { "a_rel", 4.5f },
                                                     { "a_out", 5.5f }, { "a_mix", 80.0f },  { "a_ratio", 3.0f },
                                                     { "a_det", 1.0f }, { "a_audio", 3.0f } };
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    ZBLook look;
    {
        UnitPanel panel (processor, 0);
        panel.setLookAndFeel (&look);
        panel.setBounds (0, 0, 1150, 240);
        panel.linkLit = true;

        processor.channels[0].grMeter.store (8.4f);
        processor.channels[0].colourLed.store (1);
        panel.tick();

        const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
        panel.setLookAndFeel (nullptr);

        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
