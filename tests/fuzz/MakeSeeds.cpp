// Writes the fuzzers' seed inputs from real processors and writers: zb_make_fuzz_seeds <tests/fuzz/corpus>.
// Session blobs go to session_state/, sound files (as the SUONI menu saves them) to sound_file/, the
// renderer's input files to audio_file/; each set with inputs at the parsers' limits (deep nesting, huge counts).

#include "StateCheck.h"

#include "presets/SoundFiles.h"
#include "presets/TemporaryHome.h"
#include "processor/SafeXml.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// The named variants of one processor's session: as saved, and edited the ways other versions and hosts write it.
std::vector<std::pair<juce::String, juce::MemoryBlock>> sessions()
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> out;
    const auto add = [&] (const juce::String& name, ZBProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        out.emplace_back (name, blob);
    };

    ZBProcessor fresh;
    add ("default", fresh);

    auto moved = zbfuzz::baselineProcessor();
    add ("moved", *moved);

    ZBProcessor program;
    program.setCurrentProgram (20);
    add ("program-20", program);

    ZBProcessor linked;
    linked.setCurrentProgram (7);
    linked.apvts.getParameter ("link")->setValueNotifyingHost (1.0f);
    linked.apvts.getParameter ("cables")->setValueNotifyingHost (1.0f);
    zbfuzz::deliverMessages();
    add ("linked-sidechain", linked);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (out[1].second.getData(), (int) out[1].second.getSize());

    auto lower = *xml;
    lower.setTagName ("params");
    out.emplace_back ("lowercase-root", blobOf (lower));

    auto partial = *xml;
    while (partial.getNumChildElements() > 3)
        partial.removeChildElement (partial.getChildElement (3), true);
    out.emplace_back ("three-parameters", blobOf (partial));

    auto odd = *xml;
    odd.setAttribute ("program", 25);
    odd.getChildElement (0)->setAttribute ("value", "nan");
    odd.getChildElement (1)->setAttribute ("value", "-inf");
    odd.getChildElement (2)->setAttribute ("value", "1e30");
    out.emplace_back ("odd-values", blobOf (odd));

    juce::String deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMS program=\"5\"><PARAM id=\"a_in\" value=\"8\"/>";
    for (int i = 0; i < zbxml::kMaxDepth + 8; ++i)
        deep << "<x>";
    for (int i = 0; i < zbxml::kMaxDepth + 8; ++i)
        deep << "</x>";
    deep << "</PARAMS>";
    juce::MemoryOutputStream nested;
    nested.writeInt (0x21324356);
    nested.writeInt ((int) deep.getNumBytesAsUTF8());
    nested << deep;
    nested.writeByte (0);
    out.emplace_back ("nested-beyond-the-limit", nested.getMemoryBlock());

    return out;
}

// Sound files at the decoder's and the parser's limits, as hand edits or damage leave them.
const std::pair<const char*, const char*> kOddSounds[] = {
    { "count-4294967295", "<KQSUONO>4294967295.AAAA</KQSUONO>" },
    { "count-negative", "<KQSUONO>-5.AAAA</KQSUONO>" },
    { "nested-beyond-the-limit", "<KQSUONO><a><b><c><d><e><f><g><h><i><j><k><l><m><n><o><p><q><r><s><t><u><v><w><x><y><z>"
                                 "<a><b><c><d><e><f><g><h><i>3.AHv.</i></h></g></f></e></d></c></b></a></z></y></x></w></v>"
                                 "</u></t></s></r></q></p></o></n></m></l></k></j></i></h></g></f></e></d></c></b></a></KQSUONO>" },
};

void writeAudio (const juce::File& file, int channels, int bits, int frames)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> samples (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            samples.setSample (ch, i, 0.5f * std::sin (0.1f * (float) (i * (ch + 1))));

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (formats.findFormatForFileExtension (file.getFileExtension())
                                                         ->createWriterFor (stream.get(), 48000.0, (unsigned int) channels, bits, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, frames);
}

// The renderer's inputs: each format as written, a streamed WAV (sizes left open) and a WAV cut short.
void writeAudioSeeds (const juce::File& dir)
{
    writeAudio (dir.getChildFile ("mono-16.wav"), 1, 16, 64);
    writeAudio (dir.getChildFile ("stereo-float.wav"), 2, 32, 64);
    writeAudio (dir.getChildFile ("stereo-24.aiff"), 2, 24, 64);
    writeAudio (dir.getChildFile ("stereo-16.flac"), 2, 16, 256);

    juce::MemoryBlock wav;
    dir.getChildFile ("mono-16.wav").loadFileAsData (wav);
    auto streamed = wav;
    const uint32_t open = 0xFFFFFFFF;
    streamed.copyFrom (&open, 4, 4);
    const auto* bytes = static_cast<const char*> (wav.getData());
    const auto data = (size_t) (std::search (bytes, bytes + wav.getSize(), "data", "data" + 4) - bytes);
    streamed.copyFrom (&open, data + 4, 4);
    dir.getChildFile ("streamed.wav").replaceWithData (streamed.getData(), streamed.getSize());
    dir.getChildFile ("cut-short.wav").replaceWithData (wav.getData(), wav.getSize() / 2);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zb_make_fuzz_seeds <corpus directory>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto stateDir = corpus.getChildFile ("session_state");
    const auto soundDir = corpus.getChildFile ("sound_file");
    const auto audioDir = corpus.getChildFile ("audio_file");
    stateDir.createDirectory();
    soundDir.createDirectory();
    audioDir.createDirectory();

    TemporaryHome home;
    const juce::String plugin ("KQ-Zerbane");

    for (const auto& [name, blob] : sessions())
    {
        stateDir.getChildFile (name + ".bin").replaceWithData (blob.getData(), blob.getSize());

        // The same state as the sound library saves it; a session it would refuse stays a session seed only.
        ZBProcessor p;
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        zbfuzz::deliverMessages();
        if (kqpresets::save (p, plugin, "Suono " + name))
            kqpresets::soundFile (plugin, "Suono " + name).copyFileTo (soundDir.getChildFile (name + ".kqsuono"));
    }

    for (const auto& [name, text] : kOddSounds)
        soundDir.getChildFile (juce::String (name) + ".kqsuono").replaceWithText (text, false, false, nullptr);
    writeAudioSeeds (audioDir);

    std::cout << "seeds written to " << corpus.getFullPathName() << "\n";
    return 0;
}
