#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace zbxml
{
// How far elements may nest in a document: the data read here nests two deep, and the framework's
// parser recurses once per level, so a deep document would freeze or overflow the stack.
constexpr int kMaxDepth = 32;

// How many elements and attributes a document may hold, and one element carry: the framework's trees look
// children and attributes up in lists and its name pool grows by insertion, so huge numbers of them take time
// that grows with their square (200,000 children take seconds). The data read here holds a few dozen.
constexpr int kMaxDocumentBytes = 1 << 20;
constexpr int kMaxElements = 1024;
constexpr int kMaxAttributes = 4096;
constexpr int kMaxAttributesPerElement = 256;

// Parses an XML document (UTF-8, optionally with a byte-order mark; the text stops at its first zero byte);
// null when it is not well-formed or holds what the framework's parser mishandles. Checked in one pass
// before the parser runs, in time and stack bounded by the text's length:
// - bytes that are not strict UTF-8 (the parser steps over the end of a malformed character, and keeps an
//   overlong form that its writer then cuts to a lone lead byte) and characters XML does not allow;
// - a document type declaration (its entities expand without bound, and into elements nothing checks);
// - character references outside XML's characters or longer than the parser reads, and named references
//   other than the five predefined ones;
// - a processing instruction in an element followed by text (the parser loops there for ever);
// - element or attribute names with characters the parser does not take as part of a name;
// - a longer text, deeper nesting, or more elements or attributes than the limits above.
// Comments, processing instructions and CDATA sections are otherwise accepted where XML allows them.
// `maxBytes` bounds the text (a sound file wraps a state of up to kMaxDocumentBytes in a longer text form).
std::unique_ptr<juce::XmlElement> parseDocument (const char* text, size_t numBytes, size_t maxBytes = kMaxDocumentBytes);

// Why a blob in the framework's binary XML form (magic, text length, text) does not decode.
enum class BlobProblem
{
    none,
    wrongMagic, // too short to hold the header, or another magic number
    badLength,  // a text length of zero or one that is negative as the framework reads it
    badXml      // the text is not a document parseDocument accepts
};

struct BlobXml
{
    std::unique_ptr<juce::XmlElement> xml;
    BlobProblem problem = BlobProblem::none;
};

// Decodes the framework's binary XML form (as AudioProcessor::copyXmlToBinary writes it); text cut short
// by the blob's end is read as far as it goes.
BlobXml parseBlob (const void* data, size_t sizeInBytes);
} // namespace zbxml
