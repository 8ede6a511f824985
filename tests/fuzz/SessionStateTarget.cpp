#include "FuzzTargets.h"
#include "StateCheck.h"

#include "processor/SafeXml.h"

namespace zbfuzz
{
namespace
{
// Whether the blob frames a session by the framework's binary XML rules: more than 8 bytes, its tag, a
// positive text length, and text (cut to the bytes present) that parses as XML written by the framework,
// with the processor's root in any case.
bool framedAsASession (const uint8_t* data, size_t size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (data + 4);
    if (storedLength <= 0)
        return false;

    const auto xml = zbxml::parseWrittenXml (reinterpret_cast<const char*> (data) + 8, std::min ((size_t) storedLength, size - 8));
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMS");
}
} // namespace

std::string sessionState (const uint8_t* data, size_t size)
{
    auto processor = baselineProcessor();
    const auto before = snapshot (*processor);
    processor->setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    return checkOutcome (before, *processor, ! framedAsASession (data, size));
}
} // namespace zbfuzz
