#include "FuzzTargets.h"
#include "StateCheck.h"

#include "processor/SafeXml.h"

namespace zbfuzz
{
namespace
{
// Whether the blob frames a session: the framework's binary XML form of a document the safe parser
// accepts, with the processor's root in any case.
bool framedAsASession (const uint8_t* data, size_t size)
{
    const auto xml = zbxml::parseBlob (data, size).xml;
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMS");
}
} // namespace

std::string sessionState (const uint8_t* data, size_t size)
{
    auto& processor = baselineSubject();
    const auto before = snapshot (processor);
    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    return checkOutcome (before, processor, ! framedAsASession (data, size));
}
} // namespace zbfuzz
