#include "processor/FactoryPresets.h"
#include "support/HostSession.h"

#include "processor/SafeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

using zbtest::HostSession;

namespace
{
// Every parameter's plain value in host order, and the current program: all that a session state carries.
struct Snapshot
{
    std::vector<float> values;
    int program = 0;

    bool operator== (const Snapshot& other) const { return values == other.values && program == other.program; }

    friend void PrintTo (const Snapshot& s, std::ostream* os)
    {
        *os << "program " << s.program << ", values";
        for (auto v : s.values)
            *os << ' ' << v;
    }
};

Snapshot snapshot (ZBProcessor& processor)
{
    Snapshot s;
    for (auto* p : processor.getParameters())
        s.values.push_back (dynamic_cast<juce::RangedAudioParameter&> (*p).convertFrom0to1 (p->getValue()));
    s.program = processor.getCurrentProgram();
    return s;
}

juce::MemoryBlock save (ZBProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void load (ZBProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// Moves the 18 unit settings and the cables away from their defaults, differently for each `shift`
// (A and B end up unlike each other); the link is left as it is.
void scramble (ZBProcessor& processor, float shift)
{
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (dynamic_cast<juce::RangedAudioParameter&> (*params[i]).getParameterID() != "link")
            params[i]->setValueNotifyingHost (std::fmod (shift + 0.137f * (float) (i + 1), 1.0f));
}

juce::XmlElement* paramChild (juce::XmlElement& xml, const juce::String& id)
{
    for (auto* child : xml.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

juce::File stateFixture (const char* name)
{
    return juce::File (__FILE__).getParentDirectory().getSiblingFile ("data").getChildFile ("state").getChildFile (name);
}
} // namespace

TEST (SessionState, FreshBlobIsTheFrameworksBinaryXml)
{
    ZBProcessor processor;
    const auto blob = save (processor);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS program=\"0\">")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumAttributes(), 1);

    const juce::StringArray idOrder { "a_att", "a_audio", "a_det", "a_in", "a_mix", "a_on", "a_out", "a_ratio", "a_rel",
                                      "b_att", "b_audio", "b_det", "b_in", "b_mix", "b_on", "b_out", "b_ratio", "b_rel",
                                      "cables", "link" };
    ASSERT_EQ (xml->getNumChildElements(), idOrder.size());
    for (int i = 0; i < idOrder.size(); ++i)
    {
        const auto* child = xml->getChildElement (i);
        SCOPED_TRACE (idOrder[i]);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), idOrder[i]);
        const auto& p = *processor.apvts.getParameter (idOrder[i]);
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), p.convertFrom0to1 (p.getDefaultValue()));
    }
}

TEST (SessionState, RestoreBringsBackEveryParameterAndTheProgram)
{
    HostSession s;
    s.processor->setCurrentProgram (7);
    scramble (*s.processor, 0.3f);
    const auto saved = snapshot (*s.processor);
    const auto blob = save (*s.processor);

    s.processor->setCurrentProgram (2);
    scramble (*s.processor, 0.65f);
    s.edit ("link", 1.0f);
    HostSession::pump();
    ASSERT_FALSE (snapshot (*s.processor) == saved);

    load (*s.processor, blob);
    HostSession::pump();
    EXPECT_EQ (snapshot (*s.processor).values, saved.values);
    EXPECT_EQ (s.processor->getCurrentProgram(), 7);
}

TEST (SessionState, SaveLoadSaveIsByteIdentical)
{
    ZBProcessor source;
    source.setCurrentProgram (12);
    scramble (source, 0.45f);
    const auto first = save (source);

    ZBProcessor target;
    load (target, first);
    EXPECT_EQ (save (target), first);
    load (target, first);
    EXPECT_EQ (save (target), first);
}

TEST (SessionState, RootNameIsMatchedWithoutRegardToCase)
{
    ZBProcessor source;
    scramble (source, 0.2f);
    source.setCurrentProgram (4);
    const auto saved = snapshot (source);
    const auto xml = xmlOf (save (source));

    for (const char* root : { "params", "Params" })
    {
        SCOPED_TRACE (root);
        xml->setTagName (root);
        ZBProcessor target;
        load (target, blobOf (*xml));

        EXPECT_EQ (snapshot (target), saved);
        EXPECT_EQ (xmlOf (save (target))->getTagName(), "PARAMS");
    }
}

// A stored program outside the list becomes the nearest one, so a host never sees an index it cannot select.
TEST (SessionState, ProgramIsTakenAsStoredWithoutApplyingIt)
{
    ZBProcessor source;
    scramble (source, 0.8f);
    const auto values = snapshot (source).values;
    const auto xml = xmlOf (save (source));

    const std::pair<const char*, int> cases[] = { { "25", 20 }, { "-3", 0 }, { "20", 20 }, { nullptr, 0 } };
    for (const auto& [attribute, expected] : cases)
    {
        SCOPED_TRACE (expected);
        if (attribute == nullptr)
            xml->removeAttribute ("program");
        else
            xml->setAttribute ("program", attribute);

        ZBProcessor target;
        target.setCurrentProgram (9);
        load (target, blobOf (*xml));
        EXPECT_EQ (target.getCurrentProgram(), expected);
        EXPECT_EQ (snapshot (target).values, values);
    }
}

// The block after a restore tells the host again each value the restore changed, once and without a
// gesture, so that a wrapper passing on older reports passes these after them; nothing else moves.
TEST (SessionState, NextBlockTellsTheHostTheChangedValuesAgain)
{
    ZBProcessor source;
    scramble (source, 0.3f);
    auto xml = xmlOf (save (source));
    paramChild (*xml, "a_in")->setAttribute ("value", 5.0); // the default: nothing to tell
    const auto blob = blobOf (*xml);

    HostSession s;
    s.processor->prepareToPlay (48000.0, 256);
    load (*s.processor, blob);
    s.pump();
    const auto restored = snapshot (*s.processor);
    s.host.clear();

    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    s.processor->processBlock (buffer, midi);
    s.pump();

    ZBProcessor fresh;
    for (auto* p : s.processor->getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID();
        const bool changed = fresh.getParameters()[p->getParameterIndex()]->getValue() != p->getValue();
        EXPECT_EQ (s.host.trace (id), changed ? "+" : "") << id;
    }
    EXPECT_EQ (snapshot (*s.processor), restored);

    s.host.clear();
    s.processor->processBlock (buffer, midi);
    EXPECT_TRUE (s.host.touched().isEmpty()) << s.host.touched().joinIntoString (", ");
}

TEST (SessionState, BadBlobsChangeNothing)
{
    ZBProcessor other;
    scramble (other, 0.55f);
    const auto good = save (other);
    const auto goodText = xmlOf (good)->toString (juce::XmlElement::TextFormat().singleLine());

    const auto withBytes = [] (juce::MemoryBlock blob, size_t offset, std::initializer_list<uint8_t> bytes)
    {
        for (auto b : bytes)
            blob[offset++] = (char) b;
        return blob;
    };
    const auto headerAnd = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", withBytes (good, 0, { 'V', 'C', '3', '!' }) },
        { "zero length", withBytes (good, 4, { 0, 0, 0, 0 }) },
        { "negative length", withBytes (good, 4, { 0, 0, 0, 0x80 }) },
        { "not XML", headerAnd ("dies ist kein XML") },
        { "cut inside the XML", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "another root", headerAnd (goodText.replace ("PARAMS", "STATE")) },
        { "plain XML without header", juce::MemoryBlock (goodText.toRawUTF8(), goodText.getNumBytesAsUTF8()) },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        HostSession s;
        s.processor->setCurrentProgram (3);
        scramble (*s.processor, 0.1f);
        HostSession::pump(); // the switches and menus tell the host what they now mean
        const auto before = snapshot (*s.processor);
        s.host.clear();

        load (*s.processor, blob);
        HostSession::pump();
        EXPECT_EQ (snapshot (*s.processor), before);
        EXPECT_TRUE (s.host.touched().isEmpty());
    }

    HostSession s;
    const auto before = snapshot (*s.processor);
    s.processor->setStateInformation (nullptr, 0);
    s.processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (*s.processor), before);
}

TEST (SessionState, PartialDataFollowsThePerParameterRules)
{
    juce::XmlElement xml ("PARAMS");
    const auto addParam = [&xml] (const char* id, const char* value)
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        if (value != nullptr)
            child->setAttribute ("value", value);
    };
    addParam ("a_in", "2.5");
    addParam ("b_att", nullptr);   // no value: back to the default
    addParam ("zz_unknown", "9.0"); // ignored
    addParam ("b_ratio", "1e30");   // out of range: clamped to the top entry

    HostSession s;
    s.processor->setCurrentProgram (5);
    scramble (*s.processor, 0.7f);
    auto expected = snapshot (*s.processor);
    expected.program = 0;
    const auto index = [&s] (const char* id) { return (size_t) s.param (id).getParameterIndex(); };
    expected.values[index ("a_in")] = 2.5f;
    expected.values[index ("b_att")] = 5.0f;
    expected.values[index ("b_ratio")] = 7.0f;

    load (*s.processor, blobOf (xml));
    EXPECT_EQ (snapshot (*s.processor), expected);
}

TEST (SessionState, RestoredValuesAreNotMirrored)
{
    // Blobs whose units differ, restored into sessions whose link is on: the link follows the blob,
    // and neither unit is overwritten by the other, during the restore or afterwards.
    for (const bool blobLink : { false, true })
    {
        SCOPED_TRACE (blobLink ? "blob with link on" : "blob with link off");
        ZBProcessor source;
        scramble (source, 0.35f);
        auto xml = xmlOf (save (source));
        paramChild (*xml, "link")->setAttribute ("value", blobLink ? 1.0 : 0.0);
        auto expected = snapshot (source);
        expected.values[(size_t) source.apvts.getParameter ("link")->getParameterIndex()] = blobLink ? 1.0f : 0.0f;

        HostSession s;
        s.linkOn();
        load (*s.processor, blobOf (*xml));
        EXPECT_EQ (snapshot (*s.processor), expected);
        HostSession::pump();
        EXPECT_EQ (snapshot (*s.processor), expected);
    }
}

TEST (SessionState, RestoreThatSwitchesTheLinkOnCopiesAOntoBBeforeItReturns)
{
    ZBProcessor source;
    scramble (source, 0.25f);
    auto xml = xmlOf (save (source));
    paramChild (*xml, "link")->setAttribute ("value", 1.0);

    // The copy runs on the thread of the restore, before the host's wrapper goes on.
    HostSession s;
    load (*s.processor, blobOf (*xml));
    EXPECT_EQ (s.plain ("link"), 1.0f);
    for (const auto& id : zbtest::unitIds (0))
    {
        const auto idB = "b_" + id.substring (2);
        EXPECT_EQ (s.plain (id), source.apvts.getRawParameterValue (id)->load()) << id;
        EXPECT_EQ (s.plain (idB), s.plain (id)) << idB;
        EXPECT_TRUE (s.host.trace (idB).rfind ("[+]") == s.host.trace (idB).size() - 3) << idB << " " << s.host.trace (idB);
        EXPECT_EQ (s.host.trace (id).find ('['), std::string::npos) << id;
    }

    // Nothing is left for the message loop.
    s.host.clear();
    HostSession::pump();
    EXPECT_TRUE (s.host.touched().isEmpty());
}

TEST (SessionState, CommittedSessionKeepsLoading)
{
    const auto file = stateFixture ("session-unit-order.bin");
    juce::MemoryBlock blob;
    ASSERT_TRUE (file.loadFileAsData (blob)) << file.getFullPathName();

    const std::pair<const char*, float> expected[] = {
        { "a_in", 7.25f }, { "a_att", 1.5f }, { "a_rel", 9.0f }, { "a_out", 2.75f }, { "a_ratio", 6.0f },
        { "a_audio", 3.0f }, { "a_det", 5.0f }, { "a_on", 0.0f }, { "a_mix", 42.5f },
        { "b_in", 3.5f }, { "b_att", 8.0f }, { "b_rel", 0.25f }, { "b_out", 10.5f }, { "b_ratio", 1.0f },
        { "b_audio", 4.0f }, { "b_det", 7.0f }, { "b_on", 1.0f }, { "b_mix", 12.5f },
        { "link", 0.0f }, { "cables", 1.0f },
    };

    HostSession s;
    load (*s.processor, blob);
    EXPECT_EQ (s.processor->getCurrentProgram(), 9);
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (s.plain (id), value) << id;

    // Saved again, the children keep the order of the loaded data and nothing else moves.
    EXPECT_EQ (save (*s.processor), blob);
}

namespace
{
// The state a restore from `blob` must leave behind, or nothing when the blob must be ignored:
// each parameter takes the value of the last child naming it (its default when the child has no number),
// a parameter without a child keeps its value, and the program is the stored integer, or 0, made a row's.
std::optional<Snapshot> expectedAfterLoading (const juce::MemoryBlock& blob, ZBProcessor& processor)
{
    // What the safe parser refuses is ignored; its own cases are tested on their own.
    const auto xml = zbxml::parseBlob (blob.getData(), blob.getSize()).xml;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMS"))
        return std::nullopt;

    auto result = snapshot (processor);
    const auto tree = juce::ValueTree::fromXml (*xml);
    result.program = clampPresetIndex (tree.getProperty ("program", 0));

    for (auto* p : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        for (const auto& child : tree)
            if (child.getProperty ("id").toString() == ranged.getParameterID())
            {
                const float stored = child.getProperty ("value", std::nanf (""));
                const float plain = std::isnan (stored) ? ranged.convertFrom0to1 (ranged.getDefaultValue()) : stored;
                result.values[(size_t) p->getParameterIndex()] = ranged.convertFrom0to1 (ranged.convertTo0to1 (plain));
            }
    }
    return result;
}

bool nearlyEqual (const Snapshot& a, const Snapshot& b)
{
    if (a.program != b.program || a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (! (std::abs (a.values[i] - b.values[i]) <= 1.0e-3f))
            return false;
    return true;
}
} // namespace

TEST (SessionState, FuzzedBlobsAreRestoredOrIgnored)
{
    ZBProcessor source;
    scramble (source, 0.15f);
    source.setCurrentProgram (11);
    const auto good = save (source);

    juce::Random random (20240611);
    int restored = 0, ignored = 0;

    for (int round = 0; round < 400; ++round)
    {
        juce::MemoryBlock blob (good);
        switch (round % 4)
        {
            case 0: blob.setSize ((size_t) random.nextInt ((int) good.getSize() + 1)); break;
            case 1:
                for (int flips = 1 + random.nextInt (3); flips > 0; --flips)
                    blob[random.nextInt ((int) blob.getSize())] = (char) random.nextInt (256);
                break;
            case 2: blob[4 + random.nextInt (4)] = (char) random.nextInt (256); break;
            default:
                blob[8 + random.nextInt ((int) blob.getSize() - 8)] = (char) random.nextInt (256);
                blob.setSize ((size_t) (8 + random.nextInt ((int) blob.getSize() - 7)));
                break;
        }

        ZBProcessor target;
        target.setCurrentProgram (3);
        const auto before = snapshot (target);
        const auto expected = expectedAfterLoading (blob, target);

        load (target, blob);
        const auto after = snapshot (target);

        SCOPED_TRACE (round);
        for (auto* p : target.getParameters())
            ASSERT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (100);

        if (expected.has_value())
        {
            ++restored;
            EXPECT_TRUE (nearlyEqual (after, *expected)) << testing::PrintToString (after) << "\n" << testing::PrintToString (*expected);
        }
        else
        {
            ++ignored;
            EXPECT_EQ (after, before);
        }
    }

    // The mutations reach both outcomes, so both checks above were exercised.
    EXPECT_GT (restored, 20);
    EXPECT_GT (ignored, 20);
}

TEST (SessionState, ValuesThatAreNotNumbersStayInRange)
{
    struct Case
    {
        const char* text;
        float in, mix, ratio, link; // plain values expected for a_in, b_mix, a_ratio, link
    };
    // Not a number: back to the default. Infinities clamp; other text reads as 0 as the framework parses it.
    const Case cases[] = {
        { "nan", 5.0f, 100.0f, 4.0f, 0.0f },     { "-nan", 5.0f, 100.0f, 4.0f, 0.0f },
        { "inf", 10.5f, 100.0f, 7.0f, 1.0f },    { "-inf", 0.0f, 0.0f, 0.0f, 0.0f },
        { "abc", 0.0f, 0.0f, 0.0f, 0.0f },       { "", 0.0f, 0.0f, 0.0f, 0.0f },
        // Exponents longer than an int holds: as infinite or zero, as the framework means them.
        { "1e1111111111111", 10.5f, 100.0f, 7.0f, 1.0f }, { "-1e-1111111111111", 0.0f, 0.0f, 0.0f, 0.0f },
        { "5e0000000000000000001", 10.5f, 50.0f, 7.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::XmlElement xml ("PARAMS");
        for (const char* id : { "a_in", "b_mix", "a_ratio", "link" })
        {
            auto* child = xml.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", c.text);
        }

        HostSession s;
        s.edit ("a_in", 2.0f);
        s.edit ("b_mix", 50.0f);
        s.edit ("link", 1.0f);
        load (*s.processor, blobOf (xml));

        EXPECT_EQ (s.plain ("a_in"), c.in);
        EXPECT_EQ (s.plain ("b_mix"), c.mix);
        EXPECT_EQ (s.plain ("a_ratio"), c.ratio);
        EXPECT_EQ (s.plain ("link"), c.link);
        for (auto* p : s.processor->getParameters())
            EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (100);
    }
}

namespace
{
// A blob in the framework's binary XML form around any text, even text its writer would never produce.
juce::MemoryBlock blobAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kSetsInput = "<PARAM id=\"a_in\" value=\"8\"/>";

std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<x>";
    for (int i = 0; i < depth; ++i)
        text += "</x>";
    return text;
}

std::string manyAttributes (int count)
{
    std::string text = "<PARAM id=\"a_in\" value=\"8\"";
    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

std::string repeatedAttributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string (i) + "=\"1\"";
    return text;
}

std::string repeated (const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct DocumentCase
{
    const char* what;
    std::string text;
};

// Well-formed sessions as other writers or hand edits shape them: each sets A Input to 8 and the program to 5.
const DocumentCase kWellFormed[] = {
    { "comment between elements", kDeclaration + "<PARAMS program=\"5\"><!-- x -->" + kSetsInput + "<!--y--></PARAMS>" },
    { "comment before the root", "<!-- saved by hand -->\n<PARAMS program=\"5\">" + kSetsInput + "</PARAMS>" },
    { "byte-order mark", "\xEF\xBB\xBF" + kDeclaration + "<PARAMS program=\"5\">" + kSetsInput + "</PARAMS>" },
    { "instruction before an element", kDeclaration + "<PARAMS program=\"5\"><?note a?>\r\n  " + kSetsInput + "</PARAMS>" },
    { "lines and indentation", kDeclaration + "\r\n<PARAMS\r\n  program = '5' >\r\n  " + kSetsInput + "\r\n</PARAMS >\r\n" },
    { "text and CDATA around the child", "<PARAMS program=\"5\">x<!-- c -->y<![CDATA[<z>]]>" + kSetsInput + "</PARAMS>" },
    { "character references", "<PARAMS program=\"&#53;\"><PARAM id=\"a_&#x69;n\" value=\"&#56;\"/></PARAMS>" },
    { "text beyond ASCII", "<PARAMS program=\"5\" n=\"\xE2\x82\xAC\">\xC3\xA9t\xC3\xA9" + kSetsInput + "</PARAMS>" },
    { "nesting at the limit", "<PARAMS program=\"5\">" + kSetsInput + nested (zbxml::kMaxDepth - 1) + "</PARAMS>" },
    { "attributes at the limit", "<PARAMS program=\"5\">" + manyAttributes (zbxml::kMaxAttributesPerElement - 2) + "</PARAMS>" },
    // With room left for the 19 parameters a save adds.
    { "elements near the limit", "<PARAMS program=\"5\">" + repeated (kSetsInput, zbxml::kMaxElements - 20) + "</PARAMS>" },
};

// Documents the framework's parser mishandles, or with characters XML does not allow (the saved form would
// hold them as references it then refuses); each otherwise a session that would set A Input and the program.
const DocumentCase kMishandled[] = {
    { "overlong UTF-8 in an attribute name", "<PARAMS program=\"5\"><PARAM id=\"a_in\" value=\"8\" x\xC1\x81=\"1\"/></PARAMS>" },
    { "overlong UTF-8 in an element name", "<PARAMS program=\"5\">" + kSetsInput + "<y\xC0\xAE/></PARAMS>" },
    { "encoded surrogate", "<PARAMS program=\"5\" n=\"\xED\xA0\x80\">" + kSetsInput + "</PARAMS>" },
    { "instruction followed by text", "<PARAMS program=\"5\">ab<?pi x?>cd" + kSetsInput + "</PARAMS>" },
    { "instruction, comment, then text", "<PARAMS program=\"5\"><?pi?> <!--c--> cd" + kSetsInput + "</PARAMS>" },
    { "nested beyond the limit", "<PARAMS program=\"5\">" + kSetsInput + nested (zbxml::kMaxDepth) + "</PARAMS>" },
    { "nested 200,000 deep", "<PARAMS program=\"5\">" + kSetsInput + nested (200000) + "</PARAMS>" },
    { "too many attributes", "<PARAMS program=\"5\">" + manyAttributes (zbxml::kMaxAttributesPerElement - 1) + "</PARAMS>" },
    { "too many elements", "<PARAMS program=\"5\">" + repeated (kSetsInput, zbxml::kMaxElements) + "</PARAMS>" },
    { "too many elements once a save adds the other parameters",
      "<PARAMS program=\"5\">" + repeated (kSetsInput, zbxml::kMaxElements - 1) + "</PARAMS>" },
    { "root with attributes at the limit, to which a save adds the program",
      "<PARAMS" + repeatedAttributes (zbxml::kMaxAttributesPerElement) + ">" + kSetsInput + "</PARAMS>" },
    { "longer than the limit", "<PARAMS program=\"5\" n=\"" + std::string ((size_t) zbxml::kMaxDocumentBytes, 'x') + "\">" + kSetsInput + "</PARAMS>" },
    { "too many attributes in all", "<PARAMS program=\"5\">" + repeated (manyAttributes (zbxml::kMaxAttributesPerElement - 2), zbxml::kMaxAttributes / 200) + "</PARAMS>" },
    { "document type with entities", "<!DOCTYPE PARAMS [<!ENTITY e \"&e;\">]><PARAMS program=\"5\">&e;" + kSetsInput + "</PARAMS>" },
    { "reference to no character", "<PARAMS program=\"5\" n=\"&#0;\">" + kSetsInput + "</PARAMS>" },
    { "reference to a surrogate", "<PARAMS program=\"5\">&#xD800;" + kSetsInput + "</PARAMS>" },
    { "reference longer than the parser reads", "<PARAMS program=\"5\">&#x000000035;" + kSetsInput + "</PARAMS>" },
    { "undeclared entity", "<PARAMS program=\"5\">&nbsp;" + kSetsInput + "</PARAMS>" },
    { "name beyond ASCII (a letter to the parser in some locales only)", "<PARAMS program=\"5\">" + kSetsInput + "<\xC3\xA0/></PARAMS>" },
    { "control character", "<PARAMS program=\"5\" n=\"\x01\">" + kSetsInput + "</PARAMS>" },
};
} // namespace

TEST (SessionState, WellFormedDocumentsRestoreAndWhatTheParserMishandlesIsRefused)
{
    for (const auto& c : kWellFormed)
    {
        SCOPED_TRACE (c.what);
        ZBProcessor processor;
        load (processor, blobAround (c.text));
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("a_in")->load(), 8.0f);

        // What it saves then restores to the same settings in another processor.
        ZBProcessor other;
        other.setCurrentProgram (3);
        load (other, save (processor));
        EXPECT_EQ (snapshot (other), snapshot (processor));
    }

    for (const auto& c : kMishandled)
    {
        SCOPED_TRACE (c.what);
        ZBProcessor processor;
        processor.setCurrentProgram (3);
        const auto before = snapshot (processor);
        load (processor, blobAround (c.text));
        EXPECT_EQ (snapshot (processor), before);
    }
}
