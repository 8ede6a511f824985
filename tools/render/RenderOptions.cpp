#include "render/RenderOptions.h"

#include "render/RenderError.h"

#include "presets/SoundFolder.h"

namespace zbrender
{
namespace
{
juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A bare name (no folder, no extension) is a sound of the SUONI menu, in the plug-in's sound folder.
juce::File soundFrom (const juce::String& value)
{
    if (value.trim().isEmpty())
        throw UsageError ("--sound needs a file or the name of a saved sound");

    if (value.containsChar ('/') || value.endsWithIgnoreCase (".kqsuono"))
        return fileFrom (value);

    return kqpresets::folderFor (JucePlugin_Name).getChildFile (value + ".kqsuono");
}
} // namespace

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto value = [&]() -> juce::String {
            if (i + 1 >= args.size())
                throw UsageError ("option " + arg.toStdString() + " needs a value");
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
            options.action = Options::Action::help;
        else if (arg == "--list-programs")
            options.action = Options::Action::listPrograms;
        else if (arg == "--list-params")
            options.action = Options::Action::listParams;
        else if (arg == "--sidechain")
            options.sidechain = fileFrom (value());
        else if (arg == "--program")
            options.program = value();
        else if (arg == "--sound")
            options.sound = soundFrom (value());
        else if (arg == "--set")
        {
            const auto assignment = value();
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! assignment.contains ("=") || id.isEmpty())
                throw UsageError ("--set expects ID=VALUE, got \"" + assignment.toStdString() + "\"");
            options.settings.emplace_back (id, assignment.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--float")
            options.floatOutput = true;
        else if (arg == "--no-latency-compensation")
            options.compensateLatency = false;
        else if (arg.startsWith ("-") && arg.length() > 1)
            throw UsageError ("unknown option " + arg.toStdString());
        else
            positional.add (arg);
    }

    if (options.action != Options::Action::render)
        return options;

    if (positional.size() != 2)
        throw UsageError (positional.size() < 2 ? "INPUT and OUTPUT files are required" : "too many file arguments");

    options.input = fileFrom (positional[0]);
    options.output = fileFrom (positional[1]);
    return options;
}

juce::String usageText()
{
    return "Usage: kq-zerbane-render [options] INPUT OUTPUT\n"
           "\n"
           "Runs KQ-Zerbane over an audio file as a host would and writes the result.\n"
           "INPUT is a mono or stereo WAV, AIFF or FLAC file; OUTPUT gets the input's sample rate and\n"
           "bit depth, in the format its extension names (.wav, .aif/.aiff, .flac).\n"
           "\n"
           "Options:\n"
           "  --sidechain FILE            feed FILE (mono or stereo, same rate) to the \"Link In\" bus;\n"
           "                              it is heard with --set cables=2 by a unit in a Link detector mode\n"
           "  --program N|NAME            apply a factory program by index or name (see --list-programs)\n"
           "  --sound NAME|FILE.kqsuono   apply a saved sound: by its name in the SUONI menu, or its file\n"
           "  --set ID=VALUE              set one parameter to a plain value (see --list-params); choices\n"
           "                              by index, switches 0 or 1; repeatable\n"
           "  --float                     write 32-bit floating-point samples\n"
           "  --no-latency-compensation   keep the processor's delay in the output\n"
           "  --list-programs             print the factory programs\n"
           "  --list-params               print the parameters with their ranges\n"
           "  -h, --help                  print this text\n"
           "\n"
           "The program, then the sound, then each --set in order are applied, so --set refines the others.\n"
           "The output is written to a temporary file beside OUTPUT and moved into place when complete.\n";
}
} // namespace zbrender
