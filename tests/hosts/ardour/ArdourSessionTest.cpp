// Ardour 7, headless through ardour7-lua on its dummy backend, as a musician uses it: a session with the
// plug-in on a stereo track of music, a program from Ardour's preset list, a tweak after it, saved, reopened
// in a fresh process and exported. The export must be the offline renderer's output at the same settings,
// sample for sample, and the reopened values the saved ones. Each test works in a directory of its own with
// a private home, so neither the user's setup nor another test is touched.

#include "BoundedProcess.h"
#include "FloatWav.h"
#include "MusicSignal.h"

#include "processor/FactoryPresets.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr size_t kFrames = 96000;
constexpr auto kLimit = std::chrono::seconds (120);
constexpr const char* kProgram = "Voce";

// Ardour's own 32-bit float WAV format, in an export preset of ours that names it.
constexpr const char* kExportPresetId = "6c0f2d7e-1a8b-4f5e-9d3c-2b7a4e5f6a10";
constexpr const char* kExportPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6c0f2d7e-1a8b-4f5e-9d3c-2b7a4e5f6a10" name="KQ-Zerbane test float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="0" path="/tmp"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
)";

std::string readText (const fs::path& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesStartingWith (const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        if (line.rfind (prefix, 0) == 0)
            lines.push_back (line.substr (prefix.size()));
    return lines;
}

// A parameter as Ardour shows it: "INDEX NAME VALUE".
struct HostValue
{
    std::string name;
    double value = 0.0;
};

std::vector<HostValue> hostValues (const std::string& output)
{
    std::vector<HostValue> values;
    for (const auto& line : linesStartingWith (output, "value "))
    {
        const auto first = line.find (' ');
        const auto last = line.rfind (' ');
        values.push_back ({ line.substr (first + 1, last - first - 1), std::stod (line.substr (last + 1)) });
    }
    return values;
}

int programIndex (const char* name)
{
    for (size_t i = 0; i < kPresets.size(); ++i)
        if (std::string (kPresets[i].name) == name)
            return (int) i;
    return -1;
}

// How many samples differ, and the largest difference, over both channels.
struct Difference
{
    size_t samples = 0;
    double largest = 0.0;
};

Difference difference (const zbtest::FloatWav& a, const zbtest::FloatWav& b)
{
    Difference d;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < kFrames; ++i)
        {
            const double e = std::abs ((double) a.channels[c][i] - b.channels[c][i]);
            d.samples += e != 0.0 ? 1 : 0;
            d.largest = std::max (d.largest, e);
        }
    return d;
}

// What the musician does after inserting the plug-in: the program from the host's preset list (no id), or
// a parameter set to a plain value.
struct Step
{
    const char* id;
    float plain;
};

constexpr Step kProgramStep { nullptr, 0.0f };

std::string text (double value)
{
    std::ostringstream out;
    out.precision (9);
    out << value;
    return out.str();
}

// One plug-in format as the test drives it in Ardour.
struct Format
{
    const char* name;
    const char* kind;     // Ardour's word for it in the script
    std::string id;       // what Ardour finds it by
    std::string bundle;   // the freshly built bundle
    bool normalisedValues; // Ardour shows VST3 parameters 0..1, LV2 control ports in their own units
};

void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

class ArdourSession : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace (name.begin(), name.end(), '/', '-');
        root = fs::temp_directory_path() / ("zb-ardour-" + std::to_string (getpid()) + "-" + name);
        fs::remove_all (root);
        fs::create_directories (root / "home" / ".config" / "ardour7" / "export");
        std::ofstream (root / "home" / ".config" / "ardour7" / "export" / "zb-test-float.preset") << kExportPreset;

        const auto home = (root / "home").string();
        const auto bundleDirectory = fs::path (GetParam().bundle).parent_path().string();
        environment = { { "HOME", home },
                        { "XDG_CONFIG_HOME", home + "/.config" },
                        { "XDG_CACHE_HOME", home + "/.cache" },
                        { "XDG_DATA_HOME", home + "/.local/share" },
                        { "VST3_PATH", bundleDirectory },
                        { "LV2_PATH", bundleDirectory } };

        // Ardour's headless session tool finds VST3 plug-ins only in the cache its own scanner writes.
        if (std::string (GetParam().kind) == "vst3")
        {
            auto scanning = environment;
            scanning["LD_LIBRARY_PATH"] = fs::path (ZB_ARDOUR_VST3_SCANNER).parent_path().string(); // as Ardour starts it
            run ({ ZB_ARDOUR_VST3_SCANNER, "-q", "-f", fs::absolute (GetParam().bundle).string() }, "scan", scanning);
        }

        input = { kRate, zbbench::MusicSignal (kRate, (double) kFrames / kRate).channels };
        zbtest::writeFloatWav ((root / "input.wav").string(), input);
    }

    void TearDown() override { fs::remove_all (root); }

    // Runs a program to its end within the limit and returns its output; a failure reports its errors.
    std::string run (std::vector<std::string> args, const std::string& step)
    {
        return run (std::move (args), step, environment);
    }

    std::string run (std::vector<std::string> args, const std::string& step, const std::map<std::string, std::string>& env)
    {
        const auto out = root / (step + ".out");
        const auto err = root / (step + ".err");
        const auto result = zbtest::runBounded (std::move (args), env, out.string(), err.string(), kLimit);
        EXPECT_FALSE (result.timedOut) << step;
        EXPECT_EQ (result.exitCode, 0) << step << ": " << readText (err);
        return readText (out);
    }

    // One phase of the session script; it prints "done" when it got to its end.
    std::string ardour (std::vector<std::string> args, const std::string& step)
    {
        args.insert (args.begin(), { "ardour7-lua", ZB_ARDOUR_SCRIPT });
        const auto output = run (args, step);
        EXPECT_NE (output.find ("\ndone"), std::string::npos) << step << ": " << output << readText (root / (step + ".err"));
        return output;
    }

    // The session after the steps; returns the values Ardour shows.
    std::vector<HostValue> createSession (const std::vector<Step>& steps)
    {
        std::vector<std::string> args { "create", session().string(), GetParam().kind, GetParam().id, std::to_string (kFrames) };
        ZBProcessor processor;
        for (const auto& step : steps)
        {
            if (step.id == nullptr)
            {
                args.push_back (std::string ("preset=") + kProgram);
                continue;
            }
            auto* parameter = processor.apvts.getParameter (step.id);
            const double shown = GetParam().normalisedValues ? (double) parameter->convertTo0to1 (step.plain) : (double) step.plain;
            args.push_back (parameter->getName (64).toStdString() + "=" + text (shown));
        }
        const auto output = ardour (args, "create");

        // The region's files get the music, one channel each, as a copy-import would have written them.
        const auto sources = linesStartingWith (output, "source ");
        EXPECT_EQ (sources.size(), 2u) << output;
        for (size_t c = 0; c < std::min<size_t> (2, sources.size()); ++c)
            zbtest::writeFloatWav (sources[c], { kRate, { input.channels[c] } });

        return hostValues (output);
    }

    zbtest::FloatWav exported (const std::string& folder)
    {
        for (const auto& entry : fs::directory_iterator (root / folder))
            if (entry.path().extension() == ".wav")
                return zbtest::readFloatWav (entry.path().string());
        ADD_FAILURE() << "nothing exported into " << folder;
        return {};
    }

    // Reopens the session in a fresh process and exports it; returns the values it shows.
    std::vector<HostValue> reopenAndExport()
    {
        fs::create_directories (root / "reopened");
        return hostValues (ardour ({ "reopen", session().string(), (root / "reopened").string(), std::to_string (kFrames), kExportPresetId }, "reopen"));
    }

    // The renderer applies the program first, then the settings in order.
    zbtest::FloatWav render (const std::vector<Step>& steps)
    {
        std::vector<std::string> args { ZB_RENDERER, "--float", "--program", kProgram };
        for (const auto& step : steps)
            if (step.id != nullptr)
                args.insert (args.end(), { "--set", std::string (step.id) + "=" + text (step.plain) });
        args.insert (args.end(), { (root / "input.wav").string(), (root / "rendered.wav").string() });
        run (args, "render");
        return zbtest::readFloatWav ((root / "rendered.wav").string());
    }

    fs::path session() const { return root / "session"; }

    // What Ardour must show after the steps, in its order, from the processor itself; its message loop runs
    // after each step, as Ardour's cycles run between them.
    std::vector<HostValue> expectedValues (const std::vector<Step>& steps) const
    {
        ZBProcessor processor;
        for (const auto& step : steps)
        {
            if (step.id == nullptr)
                processor.setCurrentProgram (programIndex (kProgram));
            else
                processor.apvts.getParameter (step.id)->setValueNotifyingHost (processor.apvts.getParameter (step.id)->convertTo0to1 (step.plain));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5 * ZBProcessor::kLinkPollMs);
        }

        std::vector<HostValue> values;
        for (auto* p : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
            values.push_back ({ p->getName (64).toStdString(),
                                GetParam().normalisedValues ? (double) ranged.getValue() : (double) ranged.convertFrom0to1 (ranged.getValue()) });
        }
        return values;
    }

    void expectShows (const std::vector<HostValue>& shownValues, const std::vector<HostValue>& expected, const char* when)
    {
        for (const auto& e : expected)
        {
            const auto found = std::find_if (shownValues.begin(), shownValues.end(), [&] (const HostValue& v) { return v.name == e.name; });
            if (found == shownValues.end())
                ADD_FAILURE() << when << ": Ardour shows no " << e.name;
            else
                EXPECT_NEAR (found->value, e.value, 1.0e-6) << when << ": " << e.name;
        }
    }

    void expectSameAsRendered (const zbtest::FloatWav& host, const zbtest::FloatWav& rendered)
    {
        ASSERT_EQ (host.channels.size(), 2u);
        ASSERT_GE (host.numSamples(), kFrames);
        ASSERT_EQ (rendered.numSamples(), kFrames);
        const auto d = difference (host, rendered);
        EXPECT_EQ (d.samples, 0u) << "largest difference " << d.largest;
        EXPECT_GT (difference (rendered, input).largest, 0.01) << "the settings changed nothing";
    }

    fs::path root;
    std::map<std::string, std::string> environment;
    zbtest::FloatWav input;
};

// A parameter the programs leave alone set before the program, and a tweak of what the program set after it.
const std::vector<Step> kSteps { { "b_mix", 60.0f }, kProgramStep, { "a_in", 8.0f } };

class ArdourProgramAndTweak : public ArdourSession
{
};

TEST_P (ArdourProgramAndTweak, ReopenAsSavedAndExportWhatTheRendererGives)
{
    const auto saved = createSession (kSteps);
    expectShows (saved, expectedValues (kSteps), "saved");
    const auto reopened = reopenAndExport();
    expectShows (reopened, saved, "reopened");
    expectSameAsRendered (exported ("reopened"), render (kSteps));
}

// Stereo Link switched on in the host (B copies A) and linked settings changed after it (the other unit
// follows): Ardour shows, saves and reopens both units alike, the plug-in's changes reaching it with the
// blocks. VST3 only: an LV2 host learns of the plug-in's own changes through its UI, which a headless
// Ardour does not show.
const std::vector<Step> kLinkSteps { { "a_att", 3.0f }, { "b_mix", 60.0f }, { "link", 1.0f }, { "a_in", 8.0f }, { "b_ratio", 2.0f } };

class ArdourLink : public ArdourSession
{
};

TEST_P (ArdourLink, MirrorsAndTheCopyReachTheHostAndReopenAsSaved)
{
    const auto expected = expectedValues (kLinkSteps);
    const auto shown = [&] (const char* name)
    {
        const auto found = std::find_if (expected.begin(), expected.end(), [&] (const HostValue& v) { return v.name == name; });
        return found != expected.end() ? found->value : -1.0;
    };
    // The copy and the mirrors, as the processor itself makes them.
    ASSERT_EQ (shown ("B Attack"), shown ("A Attack"));
    ASSERT_EQ (shown ("B Mix"), shown ("A Mix"));
    ASSERT_EQ (shown ("B Input"), shown ("A Input"));
    ASSERT_EQ (shown ("A Ratio"), shown ("B Ratio"));

    const auto saved = createSession (kLinkSteps);
    expectShows (saved, expected, "saved");
    expectShows (reopenAndExport(), saved, "reopened");
}

// The host's bypass keeps the track where Ardour's latency compensation puts it: the export is the music
// itself, sample for sample, whether Ardour takes the plug-in out through its own bypass or deactivates it.
class ArdourBypass : public ArdourSession
{
};

TEST_P (ArdourBypass, ExportsTheMusicUnmoved)
{
    createSession ({ kProgramStep });
    for (const auto* how : { "enable", "deactivate" })
    {
        SCOPED_TRACE (how);
        const auto folder = std::string ("bypass-") + how;
        fs::create_directories (root / folder);
        ardour ({ "bypass", session().string(), (root / folder).string(), std::to_string (kFrames), kExportPresetId, how }, folder);
        const auto d = difference (exported (folder), input);
        EXPECT_EQ (d.samples, 0u) << "largest difference " << d.largest;
    }
}

const Format kVst3 { "Vst3", "vst3", "KQ-Zerbane", ZB_VST3_BUNDLE, true };
const Format kLv2 { "Lv2", "lv2", ZB_LV2_URI, ZB_LV2_BUNDLE, false };
const auto formatName = [] (const auto& info) { return std::string (info.param.name); };

INSTANTIATE_TEST_SUITE_P (Formats, ArdourBypass, testing::Values (kVst3, kLv2), formatName);
INSTANTIATE_TEST_SUITE_P (Formats, ArdourProgramAndTweak, testing::Values (kVst3, kLv2), formatName);
INSTANTIATE_TEST_SUITE_P (Formats, ArdourLink, testing::Values (kVst3), formatName);

} // namespace
