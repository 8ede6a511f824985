// kq-zerbane-curves: measures the static curve of every ratio position on the engine's unit model and
// draws them into a PNG for the manual.

#include "CurvePlot.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
struct Ratio
{
    const char* name;
    juce::uint32 colour;
};

// The eight positions of the ratio selector, in index order.
const Ratio kRatios[] { { "1:1", 0xffb9b6ae }, { "2:1", 0xff3dff6e }, { "3:1", 0xff35c8ff }, { "4:1", 0xff7a86ff },
                        { "6:1", 0xffffd23a }, { "10:1 Opto", 0xffff9a3a }, { "20:1", 0xffff3b2f }, { "Nuke", 0xffff3f8e } };

constexpr double kOversampledRate = 96000.0; // a 48 kHz session, run at twice its rate as the plug-in does
}

int main (int argc, char* argv[])
{
    const char* usage = "Usage: kq-zerbane-curves OUTPUT.png\n"
                        "Measures each ratio's static curve on the unit model and draws them into OUTPUT.png.\n";
    const juce::String argument (argc == 2 ? argv[1] : "");

    if (argument == "-h" || argument == "--help")
    {
        std::cout << usage;
        return 0;
    }

    if (argument.isEmpty() || argument.startsWith ("-"))
    {
        std::cerr << usage;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argument);

    std::vector<zbcurves::NamedCurve> curves;
    for (int r = 0; r < 8; ++r)
    {
        curves.push_back ({ kRatios[r].name, juce::Colour (kRatios[r].colour),
                            zbcurves::measureStaticCurve (r, -60.0, 0.5, kOversampledRate) });

        std::cout << kRatios[r].name << ":";
        for (const auto& p : curves.back().points)
            if (std::fmod (p.inputDb, 10.0) == 0.0)
                std::cout << "  " << p.inputDb << " -> " << juce::String (p.outputDb, 2);
        std::cout << "\n";
    }

    const auto image = zbcurves::drawStaticCurves (
        curves, "Steady 1 kHz sine into one unit  -  Input 3.75 (0 dB gain), Attack 5, Release 5, Output 5, Audio and Detector Norm",
        2.0f);

    // Written beside the target and moved into place only when complete.
    juce::TemporaryFile temporary (target);
    bool written = false;
    if (auto stream = temporary.getFile().createOutputStream())
    {
        written = juce::PNGImageFormat().writeImageToStream (image, *stream);
        stream->flush();
        written = written && stream->getStatus().wasOk();
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "kq-zerbane-curves: could not write " << target.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Wrote " << target.getFullPathName() << "\n";
    return 0;
}
