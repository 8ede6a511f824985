#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace zbxml
{
// Parses XML text of the kind the framework's writer produces (a session, a saved sound); null for
// anything else. Refused before parsing, because the framework's parser mishandles them: text that
// is not valid UTF-8 (it steps over the end of a malformed character), and comments or processing
// instructions after the declaration (followed by text inside an element, they make it loop forever).
std::unique_ptr<juce::XmlElement> parseWrittenXml (const char* text, size_t numBytes);
} // namespace zbxml
