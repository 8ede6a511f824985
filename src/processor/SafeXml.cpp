#include "processor/SafeXml.h"

#include <limits>

namespace zbxml
{
std::unique_ptr<juce::XmlElement> parseWrittenXml (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return {};

    // The string stops at the first zero byte, as the parser would.
    const auto xml = juce::String::fromUTF8 (text, (int) numBytes);
    const auto declarationEnd = xml.startsWith ("<?xml") ? xml.indexOf ("?>") : 0;
    if (declarationEnd < 0 || xml.indexOf (declarationEnd, "<?") >= 0 || xml.contains ("<!--"))
        return {};

    return juce::parseXML (xml);
}
} // namespace zbxml
