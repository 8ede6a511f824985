// Writes the bundle's description (manifest.ttl, dsp.ttl, ui.ttl, presets.ttl) from the processor
// itself: its parameters' names, ranges, defaults and menus, and its factory programs.
// Usage: zb_lv2_describe BUNDLE_DIR BINARY_NAME

#include "lv2/Lv2Ports.h"
#include "lv2/StateText.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterTable.h"
#include "processor/ZBProcessor.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <cstdio>
#include <iostream>

namespace
{
// Base of every URI that uriRef and presetUri build, so groups, presets, the UI and the state key
// are all renamed when it changes.
const juce::String kUri = JucePlugin_LV2URI;

// The parameters a factory program leaves alone: a preset neither sets nor stores them.
bool keptByPrograms (const juce::String& id)
{
    // Parameter ids are a unit prefix followed by the table's id, so each table entry is tried
    // under both units' prefixes. Only an entry with a fromProgram counts as set by programs.
    for (const auto& p : zbparams::kUnitParameters)
        if (p.fromProgram != nullptr && (id == ZBProcessor::unitPrefix (0) + p.id || id == ZBProcessor::unitPrefix (1) + p.id))
            return false;
    // Reached both by ids outside the unit table and by unit entries without a fromProgram.
    return true;
}

// Makes a Turtle string literal. Line breaks are not escaped, and this short form of literal
// cannot hold them, so the text must have none.
juce::String quoted (const juce::String& text)
{
    // Backslashes are doubled first; the other way round, the backslash put before a quote would
    // itself be doubled and the quote would end the literal early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Formats a value with six significant digits, in a form Turtle reads as a decimal or a double
// rather than an integer: 4 becomes 4.0, 0.25 stays as it is, and 0.00001 is written 1e-05, where
// the exponent already marks a double.
juce::String number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) value);
    juce::String result (text);
    return result.containsAnyOf (".e") ? result : result + ".0";
}

// The suffix is joined directly to the base, so it has to bring its own separator, as
// ":input_group_1" does.
juce::String uriRef (const juce::String& suffix) { return "<" + kUri + suffix + ">"; }

// Each of the four documents is parsed on its own, so each generator starts with this whole block;
// a prefix that a document does not use has no effect there.
const char* kPrefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                        "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                        "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                        "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                        "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                        "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                        "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                        "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                        "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Counts from one: program 0 is :preset1. The manifest and presets.ttl both name presets through
// this function, which is what ties an announced preset to its body. Reordering kPresets therefore
// changes which settings a saved preset URI stands for.
juce::String presetUri (int program) { return uriRef (":preset" + juce::String (program + 1)); }

// The manifest is what a host reads first; it only announces the plug-in, the UI and the presets,
// and points to the other documents with rdfs:seeAlso. Plug-in and UI name the same binary. The
// binary name goes into the angle brackets unescaped, so it must already be a valid relative URI.
juce::String manifest (const juce::String& binary)
{
    juce::String t = kPrefixes;
    t << "<" << kUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    t << uriRef (zblv2::kUiSuffix) << "\n\ta ui:X11UI ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
    for (int i = 0; i < (int) kPresets.size(); ++i)
        t << "\n" << presetUri (i) << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kUri << "> ;\n\trdfs:label "
          << quoted (juce::String::fromUTF8 (kPresets[(size_t) i].name)) << " ;\n\trdfs:seeAlso <presets.ttl> .\n";
    return t;
}

// Describes one audio port as a blank node without a trailing separator; dsp puts the commas
// between ports. The direction follows from the index alone, since the inputs come first in the
// port order, and the index must lie within kAudioPorts.
juce::String audioPort (uint32_t index, const char* group, const char* side, bool sideChain)
{
    const auto& port = zblv2::kAudioPorts[index];
    const bool input = index < zblv2::kNumAudioInputs;
    juce::String t;
    t << "[\n\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n\t\tlv2:index " << (int) index
      << " ;\n\t\tlv2:symbol " << quoted (port.symbol) << " ;\n\t\tlv2:name " << quoted (port.name) << " ;\n\t\tpg:group "
      << uriRef (group) << " ;\n\t\tlv2:designation pg:" << side << " ;\n";
    if (sideChain)
        t << "\t\tlv2:portProperty lv2:isSideChain ;\n";
    return t + "\t]";
}

// Describes one parameter as a control port. Its symbol is the parameter's id, the same one by
// which presets.ttl addresses the port, so renaming an id breaks both saved presets and host
// sessions that refer to it.
juce::String parameterPort (uint32_t index, const juce::RangedAudioParameter& p)
{
    // Ports carry plain values, not the framework's 0 to 1: the default is stored normalised and
    // is converted, while the range's ends are plain already.
    const auto& range = p.getNormalisableRange();
    juce::String t;
    t << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << (int) index << " ;\n\t\tlv2:symbol "
      << quoted (p.getParameterID()) << " ;\n\t\tlv2:name " << quoted (p.getName (64)) << " ;\n\t\tlv2:default "
      << number (p.convertFrom0to1 (p.getDefaultValue())) << " ;\n\t\tlv2:minimum " << number (range.start)
      << " ;\n\t\tlv2:maximum " << number (range.end) << " ;\n";

    if (p.isBoolean())
        t << "\t\tlv2:portProperty lv2:toggled ;\n";

    // A menu's plain value is the index of its entry, so the scale points count from 0 in the
    // order of the choices; reordering them changes what a stored value selects.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        t << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";
        for (int i = 0; i < choice->choices.size(); ++i)
            t << (i > 0 ? " , " : "") << "[ rdfs:label " << quoted (choice->choices[i]) << " ; rdf:value " << i << " ]";
        t << " ;\n";
    }

    if (p.getLabel() == "%")
        t << "\t\tunits:unit units:pc ;\n";

    return t + "\t]";
}

// Builds the plug-in's main description. Only names, ranges, defaults and menus are read from the
// processor, not its current values, so the result does not depend on which program is loaded.
juce::String dsp (ZBProcessor& processor)
{
    // The version needs three parts: 1.2.3 gives minor 2 and micro 3. A part that is absent would
    // come back as an empty string and leave its statement without a value.
    const auto version = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", {});
    juce::String t = kPrefixes;

    t << uriRef (":input_group_1") << "\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:name \"Input\" ;\n\tlv2:symbol \"input_group_1\" .\n\n";
    // The link pair is a group of its own, declared as the side chain of the main input, so that a
    // host can tell it from the pair named by pg:mainInput below.
    t << uriRef (":input_group_2") << "\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:name \"Link In\" ;\n\tlv2:symbol \"input_group_2\" ;\n\tpg:sideChainOf "
      << uriRef (":input_group_1") << " .\n\n";
    t << uriRef (":output_group_1") << "\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:name \"Output\" ;\n\tlv2:symbol \"output_group_1\" ;\n\tpg:source "
      << uriRef (":input_group_1") << " .\n\n";

    // The key under which the state is saved, as presets and sessions name it.
    t << uriRef (zblv2::kStateKeySuffix) << "\n\ta rdf:Property ;\n\trdfs:label \"KQ-Zerbane state\" ;\n\trdfs:range xsd:string .\n\n";

    // This statement stays open until the return: the port list is continued by blocks that each
    // begin with a comma. The optional features can really be absent: without urid:map the plug-in
    // runs with its default block length and refuses to save or restore state. The literal indices
    // 0 to 5 rely on four audio inputs followed by two outputs.
    t << "<" << kUri << ">\n\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n\tdoap:name \"KQ-Zerbane\" ;\n"
      << "\tdoap:description \"Dual-mono hardware-style compressor with saturation, detector filters, stereo link and an external sidechain\" ;\n"
      << "\tdoap:license <http://opensource.org/licenses/GPL-3.0> ;\n"
      << "\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name \"KQ\" ;\n\t\tfoaf:homepage <https://kqstudio.audio> ;\n\t] ;\n"
      << "\tlv2:minorVersion " << version[1] << " ;\n\tlv2:microVersion " << version[2] << " ;\n"
      << "\tui:ui " << uriRef (zblv2::kUiSuffix) << " ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
      << "\topts:supportedOption bufs:maxBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tpg:mainInput " << uriRef (":input_group_1") << " ;\n\tpg:mainOutput " << uriRef (":output_group_1") << " ;\n"
      << "\tlv2:port " << audioPort (0, ":input_group_1", "left", false) << " , " << audioPort (1, ":input_group_1", "right", false)
      << " , " << audioPort (2, ":input_group_2", "left", true) << " , " << audioPort (3, ":input_group_2", "right", true)
      << " , " << audioPort (4, ":output_group_1", "left", false) << " , " << audioPort (5, ":output_group_1", "right", false);

    // The designation lets a host use this port as its own bypass switch; Lv2Plugin::run treats a
    // value under 0.5 as bypassed.
    t << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << (int) zblv2::enabled
      << " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
      << "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n\t\tlv2:portProperty lv2:toggled , pprops:notOnGUI ;\n\t]";

    // An output port, filled by Lv2Plugin::run after the audio with the processor's latency in
    // samples.
    t << " , [\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " << (int) zblv2::latency
      << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
      << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1024 ;\n\t\tunits:unit units:frame ;\n"
      << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n\t]";

    const auto& parameters = processor.getParameters();
    // Port numbers follow the processor's parameter order, the same mapping Lv2Plugin::connect
    // undoes by subtracting firstParameter. Inserting a parameter in the middle shifts the index
    // of each one after it.
    for (int i = 0; i < parameters.size(); ++i)
        t << " , " << parameterPort (zblv2::firstParameter + (uint32_t) i, dynamic_cast<juce::RangedAudioParameter&> (*parameters[i]));

    return t + " .\n";
}

// Instance access hands the UI a pointer to the running plug-in, so a host that keeps UIs in
// another process cannot load this one.
juce::String uiDescription()
{
    juce::String t = kPrefixes;
    t << uriRef (zblv2::kUiSuffix) << "\n\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "\tlv2:optionalFeature ui:resize , ui:noUserResize ;\n"
      << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return t;
}

// Each preset sets the parameters its program sets, and stores the processor's state with only those
// (a restore leaves the parameters a state does not mention as they are), so it keeps mix and link.
juce::String presets (ZBProcessor& processor)
{
    juce::String t = kPrefixes;
    const auto& parameters = processor.getParameters();

    for (int program = 0; program < (int) kPresets.size(); ++program)
    {
        // Works on the processor itself, which is left on the last program when the function
        // returns.
        processor.setCurrentProgram (program);

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // The state has to be XML in the framework's binary wrapping; it is unpacked, trimmed and
        // packed again, so that setStateInformation can read the result like any full state.
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        for (auto* child = xml->getFirstChildElement(); child != nullptr;)
        {
            // Fetched before the removal, which deletes the child and with it the link to its
            // sibling.
            auto* next = child->getNextElement();
            if (keptByPrograms (child->getStringAttribute ("id")))
                xml->removeChildElement (child, true);
            child = next;
        }
        juce::MemoryBlock trimmed;
        juce::AudioProcessor::copyXmlToBinary (*xml, trimmed);

        t << presetUri (program) << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kUri << "> ;\n\trdfs:label "
          << quoted (juce::String::fromUTF8 (kPresets[(size_t) program].name)) << " ;\n\tlv2:port ";

        bool first = true;
        for (auto* parameter : parameters)
        {
            auto& p = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            if (keptByPrograms (p.getParameterID()))
                continue;
            // Converting from 0 to 1 can leave a value slightly off its step; snapping puts it
            // back, so a setting of 2.5 is not written as a neighbour of it.
            const auto plain = p.getNormalisableRange().snapToLegalValue (p.convertFrom0to1 (p.getValue()));
            t << (first ? "" : " , ") << "[ lv2:symbol " << quoted (p.getParameterID()) << " ; pset:value " << number (plain) << " ]";
            first = false;
        }

        // Same key and same text encoding as Lv2Plugin::save, so a preset is loaded through the
        // ordinary restore.
        t << " ;\n\tstate:state [ " << uriRef (zblv2::kStateKeySuffix) << " " << quoted (zblv2::encodeStateText (trimmed)) << " ] .\n\n";
    }
    return t;
}

// Writes UTF-8 without a byte order mark and with plain line feeds on every platform. A failure is
// reported here, so the caller only has to stop.
bool write (const juce::File& folder, const char* name, const juce::String& text)
{
    if (folder.getChildFile (name).replaceWithText (text, false, false, "\n"))
        return true;
    std::cerr << "zb_lv2_describe: cannot write " << folder.getChildFile (name).getFullPathName() << "\n";
    return false;
}
} // namespace

// Exit codes: 0 when all four files are written, 1 when the processor does not fit or a file
// fails, 2 for wrong arguments.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: zb_lv2_describe BUNDLE_DIR BINARY_NAME\n";
        return 2;
    }

    // Declared before the processor so that it is destroyed after it; the processor needs the
    // framework running for its whole life.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    auto created = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    auto* processor = dynamic_cast<ZBProcessor*> (created.get());
    // A different parameter count would make the written port numbers disagree with the binary's;
    // Lv2Plugin::create refuses such a processor too.
    if (processor == nullptr || processor->getParameters().size() != (int) zblv2::kNumParameters)
        return 1;

    const juce::File folder (juce::String::fromUTF8 (argv[1]));
    // The chain stops at the first failure, and files written before it stay in the folder.
    const bool ok = folder.createDirectory() && write (folder, "manifest.ttl", manifest (argv[2]))
                    && write (folder, "dsp.ttl", dsp (*processor)) && write (folder, "ui.ttl", uiDescription())
                    && write (folder, "presets.ttl", presets (*processor));
    return ok ? 0 : 1;
}
