#include "presets/SoundFiles.h"
#include "processor/ZBProcessor.h"

#include "../support/ScopedTmpfs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String output; // standard output and error together
};

Run runRenderer (const juce::StringArray& args)
{
    juce::StringArray command { ZB_RENDER_EXE };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    Run run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0;
    int bits = 0;
    bool floating = false;
};

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

Audio readAudio (const juce::File& file)
{
    Audio audio;
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
        return audio;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.rate = reader->sampleRate;
    audio.bits = (int) reader->bitsPerSample;
    audio.floating = reader->usesFloatingPointData;
    return audio;
}

// A few inharmonic partials per channel: band-limited, with one clear correlation peak.
juce::AudioBuffer<float> music (int channels, double rate, double seconds, float level)
{
    juce::AudioBuffer<float> buffer (channels, (int) (rate * seconds));
    const double partials[2][3] = { { 311.0, 1237.0, 3001.0 }, { 173.0, 877.0, 2203.0 } };
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += std::sin (2.0 * juce::MathConstants<double>::pi * partials[ch % 2][k] * i / rate) / (k + 1.0);
            buffer.setSample (ch, i, (float) (level * v / 1.84));
        }
    return buffer;
}

// The shift of `out` against `in` (in samples, within ±maxLag) with the highest correlation.
int bestLag (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int channel, int maxLag = 20)
{
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double score = 0;
        for (int n = maxLag; n < in.getNumSamples() - maxLag; ++n)
            score += in.getSample (channel, n) * out.getSample (channel, n + lag);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel)
{
    return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (channel, 0, buffer.getNumSamples()), -300.0);
}

// The largest gain reduction that the summary line of `unit` ('A' or 'B') reports, or -1 without such a line.
float reportedReduction (const juce::String& output, char unit)
{
    const juce::String prefix = juce::String ("Unit ") + unit + ": largest gain reduction ";
    if (! output.contains (prefix))
        return -1.0f;
    return output.fromFirstOccurrenceOf (prefix, false, false).getFloatValue();
}

bool sameAudio (const Audio& a, const Audio& b)
{
    if (a.samples.getNumChannels() != b.samples.getNumChannels() || a.samples.getNumSamples() != b.samples.getNumSamples())
        return false;
    for (int ch = 0; ch < a.samples.getNumChannels(); ++ch)
        for (int i = 0; i < a.samples.getNumSamples(); ++i)
            if (a.samples.getSample (ch, i) != b.samples.getSample (ch, i))
                return false;
    return true;
}

const juce::StringArray kUnity { "--set", "a_in=3.75", "--set", "b_in=3.75", "--set", "a_ratio=0", "--set", "b_ratio=0" };

class Renderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A unique name: ctest runs these tests in parallel processes, which would otherwise race for
        // the same "next free" folder and delete each other's files.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zb-render-test-" + juce::Uuid().toDashedString());
        ASSERT_FALSE (dir.exists());
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    // Every file in the folder (hidden ones too) with its content.
    std::map<juce::String, juce::MemoryBlock> folderContents() const
    {
        std::map<juce::String, juce::MemoryBlock> contents;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, true))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            contents[f.getRelativePathFrom (dir)] = data;
        }
        return contents;
    }

    Audio render (juce::StringArray args, const char* input, const char* output)
    {
        args.add (path (input));
        args.add (path (output));
        const auto run = runRenderer (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudio (dir.getChildFile (output));
    }

    juce::File dir;
};
} // namespace

TEST_F (Renderer, RoundTripKeepsFormatLevelAndAlignment)
{
    const std::pair<const char*, int> cases[] = { { "in.wav", 24 }, { "in.aiff", 16 }, { "in.flac", 24 } };
    for (const auto& [name, bits] : cases)
    {
        const auto in = music (2, 44100.0, 1.5, 0.25f);
        writeAudio (dir.getChildFile (name), in, 44100.0, bits);
        const juce::String outName = juce::String ("out") + juce::File (name).getFileExtension();

        auto args = kUnity;
        args.addArray ({ path (name), path (outName.toRawUTF8()) });
        const auto run = runRenderer (args);
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.output;
        EXPECT_EQ (reportedReduction (run.output, 'A'), 0.0f) << run.output;
        EXPECT_EQ (reportedReduction (run.output, 'B'), 0.0f) << run.output;
        EXPECT_FALSE (run.output.containsChar ('\r')) << "no progress bar without a terminal";

        const auto out = readAudio (dir.getChildFile (outName));
        EXPECT_EQ (out.rate, 44100.0) << name;
        EXPECT_EQ (out.bits, bits) << name;
        ASSERT_EQ (out.samples.getNumChannels(), 2) << name;
        ASSERT_EQ (out.samples.getNumSamples(), in.getNumSamples()) << name;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (bestLag (in, out.samples, ch), 0) << name << " channel " << ch;
            EXPECT_NEAR (rmsDb (out.samples, ch), rmsDb (in, ch), 0.02) << name << " channel " << ch;
        }
    }
    // Nothing but the inputs and the outputs: no temporary file stays behind.
    EXPECT_EQ (folderContents().size(), 6u);
}

TEST_F (Renderer, WithoutCompensationTheOutputKeepsTheProcessorsDelay)
{
    const auto in = music (2, 44100.0, 1.0, 0.25f);
    writeAudio (dir.getChildFile ("in.wav"), in, 44100.0, 24);

    ZBProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const int latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    auto args = kUnity;
    args.add ("--no-latency-compensation");
    const auto out = render (args, "in.wav", "out.wav");
    ASSERT_EQ (out.samples.getNumSamples(), in.getNumSamples());
    EXPECT_EQ (bestLag (in, out.samples, 0), latency);
    EXPECT_EQ (bestLag (in, out.samples, 1), latency);
}

TEST_F (Renderer, MonoInputWithFloatOutput)
{
    writeAudio (dir.getChildFile ("in.wav"), music (1, 48000.0, 1.0, 0.8f), 48000.0, 16);
    const auto run = runRenderer ({ "--float", path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_GT (reportedReduction (run.output, 'A'), 3.0f) << run.output;
    EXPECT_EQ (reportedReduction (run.output, 'B'), -1.0f) << "unit B does not run on a mono file";

    const auto out = readAudio (dir.getChildFile ("out.wav"));
    EXPECT_EQ (out.samples.getNumChannels(), 1);
    EXPECT_EQ (out.rate, 48000.0);
    EXPECT_EQ (out.bits, 32);
    EXPECT_TRUE (out.floating);
}

TEST_F (Renderer, SettingsApplyProgramThenSoundThenEachSet)
{
    writeAudio (dir.getChildFile ("in.wav"), music (2, 48000.0, 1.0, 0.5f), 48000.0, 24);
    const auto base = render ({ "--float" }, "in.wav", "base.wav");

    // Given before the program, the setting still lands after it.
    const auto louder = render ({ "--float", "--set", "a_out=7.5", "--program", "0" }, "in.wav", "louder.wav");
    EXPECT_NEAR (rmsDb (louder.samples, 0) - rmsDb (base.samples, 0), 10.0, 0.01);
    for (int i = 0; i < base.samples.getNumSamples(); ++i)
        ASSERT_EQ (louder.samples.getSample (1, i), base.samples.getSample (1, i)) << "unit B changed at " << i;

    // A saved sound carrying the same setting.
    ZBProcessor source;
    auto* out = source.apvts.getParameter ("a_out");
    out->setValueNotifyingHost (out->convertTo0to1 (7.5f));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    juce::XmlElement sound ("KQSUONO");
    sound.setAttribute ("plugin", "KQ-Zerbane");
    sound.setAttribute ("name", "Più forte");
    sound.addTextElement (state.toBase64Encoding());
    ASSERT_TRUE (sound.writeTo (dir.getChildFile ("forte.kqsuono")));

    const auto fromSound = render ({ "--float", "--sound", path ("forte.kqsuono") }, "in.wav", "sound.wav");
    EXPECT_TRUE (sameAudio (fromSound, louder));
    const auto refined = render ({ "--set", "a_out=5", "--float", "--sound", path ("forte.kqsuono") }, "in.wav", "refined.wav");
    EXPECT_TRUE (sameAudio (refined, base));

    // A bare name is a sound of the SUONI menu's folder, under the user's data folder.
    const auto folder = dir.getChildFile ("data/KQ/KQ-Zerbane Suoni");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (dir.getChildFile ("forte.kqsuono").copyFileTo (folder.getChildFile (juce::CharPointer_UTF8 ("Più forte.kqsuono"))));
    const std::string home = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    ::setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1); // the real user's old sound folder stays untouched
    ::setenv ("XDG_DATA_HOME", dir.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    const auto byName = render (juce::StringArray ("--float", "--sound", juce::String::fromUTF8 ("Più forte")), "in.wav",
                                 "by-name.wav");
    ::unsetenv ("XDG_DATA_HOME");
    ::setenv ("HOME", home.c_str(), 1);
    EXPECT_TRUE (sameAudio (byName, louder));
}

TEST_F (Renderer, ProgramsByIndexOrName)
{
    writeAudio (dir.getChildFile ("in.wav"), music (2, 48000.0, 0.5, 0.5f), 48000.0, 24);
    const auto base = render ({}, "in.wav", "base.wav");
    const auto byIndex = render ({ "--program", "12" }, "in.wav", "index.wav");
    const auto byName = render ({ "--program", "room nuke" }, "in.wav", "name.wav");
    EXPECT_TRUE (sameAudio (byIndex, byName));
    EXPECT_FALSE (sameAudio (byIndex, base));
}

TEST_F (Renderer, SidechainFileFeedsLinkIn)
{
    writeAudio (dir.getChildFile ("quiet.wav"), music (2, 48000.0, 1.0, 0.05f), 48000.0, 24);
    writeAudio (dir.getChildFile ("key.wav"), music (1, 48000.0, 0.5, 0.9f), 48000.0, 16); // shorter: silence after

    const juce::StringArray linked { "--set", "cables=2", "--set", "a_det=4", "--set", "b_det=4" };
    auto withKey = linked;
    withKey.addArray ({ "--sidechain", path ("key.wav"), path ("quiet.wav"), path ("keyed.wav") });
    const auto keyed = runRenderer (withKey);
    ASSERT_EQ (keyed.exitCode, 0) << keyed.output;
    EXPECT_GT (reportedReduction (keyed.output, 'A'), 3.0f) << keyed.output;
    EXPECT_GT (reportedReduction (keyed.output, 'B'), 3.0f) << keyed.output;

    auto withoutKey = linked;
    withoutKey.addArray ({ path ("quiet.wav"), path ("plain.wav") });
    const auto plain = runRenderer (withoutKey);
    ASSERT_EQ (plain.exitCode, 0) << plain.output;
    EXPECT_EQ (reportedReduction (plain.output, 'A'), 0.0f) << plain.output;
}

TEST_F (Renderer, ListsAndHelp)
{
    const auto programs = runRenderer ({ "--list-programs" });
    EXPECT_EQ (programs.exitCode, 0);
    EXPECT_TRUE (programs.output.contains ("Init 5-5-5-5"));
    EXPECT_TRUE (programs.output.contains ("20  Calore 1:1"));

    const auto params = runRenderer ({ "--list-params" });
    EXPECT_EQ (params.exitCode, 0);
    EXPECT_EQ (juce::StringArray::fromLines (params.output.trim()).size(), 20);
    EXPECT_TRUE (params.output.contains ("5 \"10:1 Opto\""));

    const auto help = runRenderer ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("Usage: kq-zerbane-render"));
}

TEST_F (Renderer, BadInputFailsAndLeavesEveryFileAsItWas)
{
    writeAudio (dir.getChildFile ("in.wav"), music (2, 48000.0, 0.3, 0.5f), 48000.0, 24);
    writeAudio (dir.getChildFile ("other-rate.wav"), music (2, 44100.0, 0.3, 0.5f), 44100.0, 24);
    writeAudio (dir.getChildFile ("three.wav"), juce::AudioBuffer<float> (3, 4800), 48000.0, 16);
    dir.getChildFile ("garbage.wav").replaceWithText ("RIFF, but not really");
    dir.getChildFile ("bad.kqsuono").replaceWithText ("<KQSUONO plugin=\"KQ-Zerbane\">not a state</KQSUONO>");
    dir.getChildFile ("existing.wav").replaceWithText ("an earlier render");
    ASSERT_TRUE (dir.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (dir.getChildFile ("in.wav").createSymbolicLink (dir.getChildFile ("link.wav"), false));

    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* message;
        int exitCode; // 2: a mistake on the command line, 1: a file that cannot be read or written
    };
    const Case cases[] = {
        { "missing input", { path ("none.wav"), path ("out.wav") }, "does not exist", 1 },
        { "unreadable input", { path ("garbage.wav"), path ("out.wav") }, "not a readable", 1 },
        { "three channels", { path ("three.wav"), path ("out.wav") }, "3 channels", 1 },
        { "unknown program name", { "--program", "Nessuno", path ("in.wav"), path ("out.wav") }, "unknown program", 2 },
        { "program index too large", { "--program", "21", path ("in.wav"), path ("out.wav") }, "unknown program", 2 },
        { "unknown parameter", { "--set", "a_gain=1", path ("in.wav"), path ("out.wav") }, "unknown parameter", 2 },
        { "knob above its range", { "--set", "a_in=10.6", path ("in.wav"), path ("out.wav") }, "invalid value", 2 },
        { "knob far above its range", { "--set", "a_in=11", path ("in.wav"), path ("out.wav") }, "invalid value", 2 },
        { "knob not a number", { "--set", "a_in=abc", path ("in.wav"), path ("out.wav") }, "invalid value", 2 },
        { "choice past its last entry", { "--set", "cables=3", path ("in.wav"), path ("out.wav") }, "invalid value", 2 },
        { "choice between entries", { "--set", "a_ratio=2.5", path ("in.wav"), path ("out.wav") }, "invalid value", 2 },
        { "value not a number", { "--set", "a_mix=half", path ("in.wav"), path ("out.wav") }, "invalid value", 2 },
        { "setting without a value", { "--set", "a_mix", path ("in.wav"), path ("out.wav") }, "ID=VALUE", 2 },
        { "bad value keeps an existing output", { "--set", "b_out=-1", path ("in.wav"), path ("existing.wav") }, "invalid value", 2 },
        { "output folder missing", { path ("in.wav"), path ("nowhere/out.wav") }, "folder does not exist", 1 },
        { "output is a folder", { path ("in.wav"), path ("sub") }, "is a folder", 1 },
        { "output is the input", { path ("in.wav"), path ("in.wav") }, "also an input", 1 },
        { "output is the input through a link", { path ("in.wav"), path ("link.wav") }, "also an input", 1 },
        { "output is the sidechain", { "--sidechain", path ("existing.wav"), path ("in.wav"), path ("existing.wav") }, "sidechain", 1 },
        { "unknown output format", { path ("in.wav"), path ("out.mp3") }, "unknown format", 2 },
        { "float samples in FLAC", { "--float", path ("in.wav"), path ("out.flac") }, "cannot hold 32-bit", 2 },
        { "missing sidechain", { "--sidechain", path ("none.wav"), path ("in.wav"), path ("out.wav") }, "sidechain", 1 },
        { "sidechain at another rate", { "--sidechain", path ("other-rate.wav"), path ("in.wav"), path ("out.wav") }, "44100 Hz", 1 },
        { "sound file without a state", { "--sound", path ("bad.kqsuono"), path ("in.wav"), path ("out.wav") }, "cannot load sound", 1 },
        { "missing sound file", { "--sound", path ("none.kqsuono"), path ("in.wav"), path ("out.wav") }, "cannot load sound", 1 },
        { "unknown option", { "--loud", path ("in.wav"), path ("out.wav") }, "unknown option", 2 },
        { "no output named", { path ("in.wav") }, "required", 2 },
    };

    const auto before = folderContents();
    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.name << ": " << run.output;
        EXPECT_TRUE (folderContents() == before) << c.name << " changed the folder";
    }
}

// The renderer's --sound and the SUONI menu read sound files with one loader: a file either loads in both or
// is refused by both, the renderer naming the reason; none of them crashes, hangs or exhausts memory.
TEST_F (Renderer, SoundFilesLoadWhereTheMenuLoadsThem)
{
    writeAudio (dir.getChildFile ("in.wav"), music (2, 48000.0, 0.1, 0.5f), 48000.0, 24);

    ZBProcessor source;
    auto* out = source.apvts.getParameter ("a_out");
    out->setValueNotifyingHost (out->convertTo0to1 (7.5f));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto payload = state.toBase64Encoding();
    const auto withState = [] (juce::MemoryBlock blob, size_t offset, std::initializer_list<uint8_t> replacement)
    {
        for (auto b : replacement)
            blob[offset++] = (char) b;
        return "<KQSUONO>" + blob.toBase64Encoding() + "</KQSUONO>";
    };

    const std::pair<const char*, juce::String> files[] = {
        { "as saved", "<KQSUONO plugin=\"KQ-Zerbane\" name=\"x\">" + payload + "</KQSUONO>" },
        { "payload over lines", "<KQSUONO>\r\n" + payload.substring (0, 40) + "\r\n" + payload.substring (40) + "\r\n</KQSUONO>" },
        { "leading comment and mark", juce::String::fromUTF8 ("\xEF\xBB\xBF<!-- x --><KQSUONO>") + payload + "</KQSUONO>" },
        { "negative count", "<KQSUONO>-5.AAAA</KQSUONO>" },
        { "count of 3000000000", "<KQSUONO>3000000000.AAAA</KQSUONO>" },
        { "count of 4294967295", "<KQSUONO>4294967295.AAAA</KQSUONO>" },
        { "instruction inside the payload", "<KQSUONO>ab<?pi x?>cd</KQSUONO>" },
        { "nested 200,000 deep", "<KQSUONO>" + juce::String::repeatedString ("<x>", 200000) + juce::String::repeatedString ("</x>", 200000) + "</KQSUONO>" },
        { "truncated payload", "<KQSUONO>" + payload.dropLastCharacters (5) + "</KQSUONO>" },
        { "bad characters", "<KQSUONO>" + payload.replaceCharacter ('A', '/') + "</KQSUONO>" },
        { "state with a wrong magic number", withState (state, 0, { 'V', 'C', '3', '!' }) },
        { "state with a negative length", withState (state, 4, { 0, 0, 0, 0x80 }) },
    };

    for (const auto& [what, text] : files)
    {
        SCOPED_TRACE (what);
        const auto file = dir.getChildFile ("sound.kqsuono");
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        ZBProcessor menu;
        const auto problem = kqpresets::loadSound (menu, file);

        const auto run = runRenderer ({ "--sound", file.getFullPathName(), path ("in.wav"), path ("out.wav") });
        if (problem == kqpresets::SoundProblem::none)
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_FLOAT_EQ (menu.apvts.getRawParameterValue ("a_out")->load(), 7.5f);
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains ("cannot load sound \"" + file.getFullPathName() + "\": " + kqpresets::describe (problem)))
                << run.output;
        }
    }

    // Special files are refused by both, at once.
    const auto special = [&] (const char* name) { return dir.getChildFile (name); };
    ASSERT_EQ (::symlink ("/dev/zero", special ("zero.kqsuono").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (special ("fifo.kqsuono").getFullPathName().toRawUTF8(), 0644), 0);
    for (const auto* name : { "zero.kqsuono", "fifo.kqsuono" })
    {
        SCOPED_TRACE (name);
        ZBProcessor menu;
        EXPECT_EQ (kqpresets::loadSound (menu, special (name)), kqpresets::SoundProblem::notRegularFile);
        const auto run = runRenderer ({ "--sound", special (name).getFullPathName(), path ("in.wav"), path ("out.wav") });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains ("it is not a regular file")) << run.output;
    }
}

// A full disk fails the render with the reason, and leaves neither half a file nor the temporary one.
TEST_F (Renderer, AFullDeviceIsNamedAndLeavesTheEarlierOutput)
{
    writeAudio (dir.getChildFile ("in.wav"), music (2, 48000.0, 10.0, 0.5f), 48000.0, 24); // 2.9 MB of samples
    const auto disk = dir.getChildFile ("disk");
    ScopedTmpfs small (disk, 1024);
    if (! small.mounted())
        GTEST_SKIP() << "this machine gives no right to mount a small file system";
    ASSERT_TRUE (disk.getChildFile ("out.wav").replaceWithText ("an earlier render"));

    const auto run = runRenderer ({ path ("in.wav"), disk.getChildFile ("out.wav").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("failed: the device is full")) << run.output;
    EXPECT_EQ (disk.getChildFile ("out.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (disk.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
}

namespace
{
// Starts the renderer as a process of its own (its output discarded) and returns its id, or -1.
pid_t spawnRenderer (const juce::StringArray& args)
{
    std::vector<std::string> words { ZB_RENDER_EXE };
    for (const auto& a : args)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn (&pid, ZB_RENDER_EXE, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

// The process's wait status once it ends, killing it after `seconds`.
int waitFor (pid_t pid, double seconds)
{
    int status = 0;
    for (auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0; juce::Time::getMillisecondCounterHiRes() < end;)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return status;
        juce::Thread::sleep (5);
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, &status, 0);
    return status;
}
} // namespace

// Stopped by a signal mid-render, the renderer removes its temporary file; the earlier output stays.
TEST_F (Renderer, AnInterruptedRenderRemovesItsTemporaryFile)
{
    // Long enough that the render is still running when the temporary file is first seen.
    writeAudio (dir.getChildFile ("long.wav"), music (1, 48000.0, 240.0, 0.5f), 48000.0, 16);
    ASSERT_TRUE (dir.getChildFile ("out.wav").replaceWithText ("an earlier render"));
    const auto temporaryFiles = [&] { return dir.findChildFiles (juce::File::findFiles, false, ".out_temp*"); };

    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        const auto pid = spawnRenderer ({ path ("long.wav"), path ("out.wav") });
        ASSERT_GT (pid, 0);

        // Held still once its temporary file exists, so the signal surely lands inside the render.
        bool seen = false;
        for (int i = 0; i < 20000 && ! seen; ++i)
        {
            seen = ! temporaryFiles().isEmpty();
            if (! seen)
                juce::Thread::sleep (1);
        }
        ::kill (pid, SIGSTOP);
        ASSERT_TRUE (seen);
        ::kill (pid, signalNumber);
        ::kill (pid, SIGCONT);

        const int status = waitFor (pid, 30.0);
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << status;
        EXPECT_TRUE (temporaryFiles().isEmpty());
        EXPECT_EQ (dir.getChildFile ("out.wav").loadFileAsString(), "an earlier render");
    }
}

// The renderer reads the frames a file holds, whatever its header claims, and says so when they differ.
TEST_F (Renderer, InputsAreReadAsFarAsTheirDataGoes)
{
    const auto second = music (1, 48000.0, 1.0, 0.5f);
    const auto edited = [&] (const char* name, const std::function<void (juce::MemoryBlock&)>& edit)
    {
        auto file = dir.getChildFile (name);
        writeAudio (file, second, 48000.0, 16);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        edit (bytes);
        ASSERT_TRUE (file.deleteFile());
        file.replaceWithData (bytes.getData(), bytes.getSize());
    };
    const auto put32 = [] (juce::MemoryBlock& b, size_t offset, uint32_t value) { b.copyFrom (&value, offset, 4); };
    const auto dataOffset = [] (const juce::MemoryBlock& b, const char* id)
    {
        const auto found = std::search ((const char*) b.getData(), (const char*) b.getData() + b.getSize(), id, id + 4);
        return (size_t) (found - (const char*) b.getData());
    };

    // As a stream writer leaves it: RIFF and data sizes unknown.
    edited ("streamed.wav", [&] (juce::MemoryBlock& b) { put32 (b, 4, 0xFFFFFFFF); put32 (b, dataOffset (b, "data") + 4, 0xFFFFFFFF); });
    // A header claiming a second, with 250 frames present.
    edited ("short.wav", [&] (juce::MemoryBlock& b) { b.setSize (dataOffset (b, "data") + 8 + 500); });
    edited ("short.aiff", [&] (juce::MemoryBlock& b) { b.setSize (dataOffset (b, "SSND") + 16 + 500); });
    // FLAC cut to half: the stream information still gives the whole second.
    edited ("short.flac", [&] (juce::MemoryBlock& b) { b.setSize (b.getSize() / 2); });
    writeAudio (dir.getChildFile ("whole.wav"), second, 48000.0, 16);

    const std::tuple<const char*, int, const char*> cases[] = {
        { "streamed.wav", 48000, "its header leaves the length open (a streamed file); reading the 48000 frames present" },
        { "short.wav", 250, "its header gives 48000 frames, the file holds 250 frames" },
        { "short.aiff", 250, "its header gives 48000 frames, the file holds 250 frames" },
        { "short.flac", -1, "its header gives 48000 frames, its data decodes to " },
        { "whole.wav", 48000, nullptr },
    };

    for (const auto& [name, frames, warning] : cases)
    {
        SCOPED_TRACE (name);
        const auto outName = juce::String ("out-") + name;
        const auto run = runRenderer ({ path (name), path (outName.toRawUTF8()) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const int rendered = readAudio (dir.getChildFile (outName)).samples.getNumSamples();
        if (frames >= 0)
            EXPECT_EQ (rendered, frames);
        else
            EXPECT_TRUE (rendered > 0 && rendered < 48000) << rendered; // whole blocks only
        if (warning != nullptr)
            EXPECT_TRUE (run.output.contains (juce::String ("warning: input \"") + path (name) + "\": " + warning
                                              + (frames < 0 ? juce::String (rendered) + " frames" : juce::String())))
                << run.output;
        else
            EXPECT_FALSE (run.output.contains ("warning")) << run.output;
    }
}
