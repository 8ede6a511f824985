#include "processor/ZBProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/SafeXml.h"
#include "processor/ScopedFlag.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Identifier kProgramProperty { "program" };
const juce::Identifier kParamType { "PARAM" }; // the value-tree state's own child and attribute names
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kValueProperty { "value" };

// A copy in which every property name occurs once, with the value a lookup finds (the first): an element
// that repeats an attribute decodes to a tree whose lookups and saves would disagree.
juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& source)
{
    juce::ValueTree copy (source.getType());
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        if (! copy.hasProperty (name))
            copy.setProperty (name, source.getProperty (name), nullptr);
    }

    for (const auto& child : source)
        copy.appendChild (withoutRepeatedProperties (child), nullptr);

    return copy;
}

// The text of a number with the digits of its exponent cut to six where there are more (leading zeros
// aside): the framework's parser adds them up in an int without bound, which a long run overflows.
// Six digits already make any number infinite or zero, as the longer exponent did.
juce::String withBoundedExponent (const juce::String& text)
{
    // Where the framework's parser looks: spaces, a sign, digits with one point, then the exponent.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    for (bool point = false; p.isDigit() || (! point && *p == '.'); ++p)
        point = point || *p == '.';
    if (*p != 'e' && *p != 'E')
        return text;
    if (*++p == '-' || *p == '+')
        ++p;
    while (*p == '0')
        ++p;
    const auto digits = p;
    int count = 0;
    while (p.isDigit())
    {
        ++p;
        ++count;
    }
    if (count <= 6)
        return text;
    return juce::String (text.getCharPointer(), digits) + "999999" + juce::String (p);
}

// Whether what a save writes once `tree` is the state reads back: the parser's limits hold for what came in,
// not always for what a restore adds to it (the parameters it lacked) or a save escapes, and a state the
// plug-in writes but then refuses would lose the whole session at the next reopen.
bool readsBack (const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return zbxml::parseBlob (blob.getData(), blob.getSize()).xml != nullptr;
}

// The tree a restore hands to the value-tree state, built from the decoded element.
juce::ValueTree treeToRestore (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& apvts)
{
    // The root may be spelt in another case: the tree takes the state's own type,
    // so the next save and everything that looks the tree up by type still find it.
    juce::ValueTree tree (apvts.state.getType());
    tree.copyPropertiesAndChildrenFrom (withoutRepeatedProperties (juce::ValueTree::fromXml (xml)), nullptr);

    // A value that is not a number counts as no value: the parameter returns to its default instead of NaN.
    for (auto child : tree)
    {
        if (! child.hasProperty (kValueProperty))
            continue;
        const auto value = child.getProperty (kValueProperty);
        if (value.isString())
            child.setProperty (kValueProperty, withBoundedExponent (value.toString()), nullptr);
        if (std::isnan ((float) child.getProperty (kValueProperty)))
            child.removeProperty (kValueProperty, nullptr);
    }

    // A parameter the data does not mention keeps its current value instead of falling back to its default.
    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        if (! tree.getChildWithProperty (kIdProperty, id).isValid())
        {
            juce::ValueTree child (kParamType);
            child.setProperty (kIdProperty, id, nullptr);
            child.setProperty (kValueProperty, apvts.getRawParameterValue (id)->load(), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    return tree;
}
} // namespace

void ZBProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty (kProgramProperty, currentProgram, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZBProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = zbxml::parseBlob (data, (size_t) juce::jmax (0, sizeInBytes)).xml;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto restored = treeToRestore (*xml, apvts);

    // A program outside the list names none: a host told of it would select the nearest one and apply it.
    const int program = clampPresetIndex (restored.getProperty (kProgramProperty, 0));
    restored.setProperty (kProgramProperty, program, nullptr); // as the next save writes it
    if (! readsBack (restored))
        return;

    // A restore wins over link work and a program parked before it, which would otherwise land on it later.
    parkedProgram.store (-1, std::memory_order_relaxed);
    copyPending.store (false);
    pendingMask.store (0);
    discreteWrites.takeEach ([] (juce::AudioProcessorParameter&) {});
    currentProgram = program;

    const auto& parameters = getParameters();
    const int count = std::min (parameters.size(), kNumParameters);
    std::array<float, kNumParameters> before {};
    for (int i = 0; i < count; ++i)
        before[(size_t) i] = parameters[i]->getValue();

    {
        // Restored values are already per unit; mirroring them would overwrite one unit with the other.
        const ScopedFlag restoring (syncing);
        apvts.replaceState (restored);

        // A restore that switches the link on has B copy A before it returns, on the host's own thread: done
        // later on the message thread, the copy would meet the wrapper still finishing the restore.
        if (copyPending.exchange (false))
            copyUnit (0, 1);
    }

    uint32_t changed = 0;
    for (int i = 0; i < count; ++i)
        if (parameters[i]->getValue() != before[(size_t) i])
            changed |= uint32_t { 1 } << i;
    restoredToAnnounce.fetch_or (changed);
}

void ZBProcessor::announceRestoredValues()
{
    // A wrapper holds what the plug-in told it off its message thread (a program a host chose just before
    // the restore) and passes it on after the next block; the restored values, told in the block, go after it.
    const uint32_t changed = restoredToAnnounce.exchange (0);
    if (changed == 0)
        return;

    const auto& parameters = getParameters();
    for (int i = 0; i < std::min (parameters.size(), kNumParameters); ++i)
        if ((changed & (uint32_t { 1 } << i)) != 0)
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}
