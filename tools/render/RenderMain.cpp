// kq-zerbane-render: runs the plug-in's processor over an audio file, as a host would, and writes the result.

#include "render/AudioFiles.h"
#include "render/Interruption.h"
#include "render/OfflineRender.h"
#include "render/ParameterSettings.h"
#include "render/RenderError.h"
#include "render/RenderOptions.h"

#include "presets/SoundFiles.h"

#include <cstdio>
#include <iostream>

namespace
{
using namespace zbrender;

// Program, then sound, then each single setting: the later ones refine the earlier.
void applySettings (ZBProcessor& processor, const Options& options)
{
    if (options.program.has_value())
        applyProgram (processor, *options.program);

    // The SUONI menu's own loader, so the two agree on every file.
    if (options.sound != juce::File())
        if (const auto problem = kqpresets::loadSound (processor, options.sound); problem != kqpresets::SoundProblem::none)
            throw RenderError ("cannot load sound \"" + options.sound.getFullPathName().toStdString()
                               + "\": " + kqpresets::describe (problem));

    for (const auto& [id, value] : options.settings)
        applySetting (processor, id, value);

    deliverQueuedUpdates();
}

void printSummary (const RenderSummary& summary, double seconds)
{
    for (int unit = 0; unit < summary.unitsRun; ++unit)
    {
        const auto& s = summary.units[(size_t) unit];
        std::printf ("Unit %c: largest gain reduction %.1f dB, distortion indicator lit %.2f s of %.2f s\n",
                     unit == 0 ? 'A' : 'B', (double) s.largestReductionDb, s.indicatorSeconds, seconds);
    }
}

int run (const juce::StringArray& args)
{
    const auto options = parseArguments (args);

    ZBProcessor processor;
    switch (options.action)
    {
        case Options::Action::help: std::cout << usageText(); return 0;
        case Options::Action::listPrograms: std::cout << programTable (processor); return 0;
        case Options::Action::listParams: std::cout << parameterTable (processor); return 0;
        case Options::Action::render: break;
    }

    auto input = openAudioInput (options.input, "input");
    std::unique_ptr<juce::AudioFormatReader> sidechain;
    juce::Array<juce::File> inputs { options.input };
    if (options.sidechain != juce::File())
    {
        sidechain = openAudioInput (options.sidechain, "sidechain");
        inputs.add (options.sidechain);
        if (sidechain->sampleRate != input->sampleRate)
            throw RenderError ("the sidechain runs at " + std::to_string ((int) sidechain->sampleRate)
                               + " Hz, the input at " + std::to_string ((int) input->sampleRate) + " Hz");
    }

    applySettings (processor, options);
    if (sidechain != nullptr && (int) processor.apvts.getRawParameterValue ("cables")->load() != 2)
        std::cerr << "kq-zerbane-render: note: the sidechain is heard only with --set cables=2\n";

    const int bits = options.floatOutput ? 32 : (int) input->bitsPerSample;
    AudioOutput output (options.output, input->sampleRate, (int) input->numChannels, bits, inputs);
    const auto summary = renderFile (processor, *input, sidechain.get(), output, options.compensateLatency);
    printSummary (summary, (double) input->lengthInSamples / input->sampleRate);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;
    installInterruptHandlers();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const UsageError& e)
    {
        std::cerr << "kq-zerbane-render: " << e.what() << "\nTry 'kq-zerbane-render --help'.\n";
        return 2;
    }
    catch (const RenderError& e)
    {
        std::cerr << "kq-zerbane-render: " << e.what() << "\n";
        return 1;
    }
}
