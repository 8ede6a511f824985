// Writes the fuzzers' seed inputs from real processors: zb_make_fuzz_seeds <tests/fuzz/corpus>.
// Session blobs go to session_state/, sound files (as the SUONI menu saves them) to sound_file/.

#include "StateCheck.h"

#include "presets/SoundFiles.h"
#include "presets/TemporaryHome.h"

#include <juce_events/juce_events.h>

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

    return out;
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
    stateDir.createDirectory();
    soundDir.createDirectory();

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

    std::cout << "seeds written to " << corpus.getFullPathName() << "\n";
    return 0;
}
