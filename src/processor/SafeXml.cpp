#include "processor/SafeXml.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace zbxml
{
namespace
{
constexpr uint32_t kXmlMagic = 0x21324356; // "VC2!", the framework's binary XML tag

bool isXmlChar (uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character starting at text[i] in strict UTF-8 (shortest form, no surrogates); its byte count in
// `length`, 0 when the bytes there are not such a character.
uint32_t decodeAt (std::string_view text, size_t i, size_t& length)
{
    const auto lead = (unsigned char) text[i];
    static constexpr uint32_t kShortest[] = { 0, 0x80, 0x800, 0x10000 };
    const size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    length = 0;
    if (extra > 3 || text.size() - i <= extra)
        return 0;

    uint32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k)
    {
        const auto next = (unsigned char) text[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3Fu);
    }
    if (c < kShortest[extra] || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    length = extra + 1;
    return c;
}

bool onlyXmlCharacters (std::string_view text)
{
    for (size_t i = 0, length = 0; i < text.size(); i += length)
        if (! isXmlChar (decodeAt (text, i, length)) || length == 0)
            return false;
    return true;
}

// One pass over a document whose characters are already known to be valid; follows XML's grammar where
// the framework's parser follows it, and refuses where the two part (see the header).
class Scanner
{
public:
    explicit Scanner (std::string_view textToScan) : text (textToScan) {}

    bool accepts()
    {
        // Before the root: spaces, comments and processing instructions (the declaration reads as one).
        for (skipSpaces(); startsWith ("<!--") || startsWith ("<?"); skipSpaces())
            if (! skipMarkup())
                return false;

        if (! startsWith ("<"))
            return false;
        ++pos;
        if (! startTag())
            return false;

        // What follows the root's end is never read, by the parser or here.
        while (! open.empty())
            if (! contentItem())
                return false;
        return true;
    }

private:
    std::string_view text;
    size_t pos = 0;
    std::vector<std::string_view> open; // the names of the elements that enclose pos
    int elements = 0, attributesInAll = 0;

    char at (size_t i) const { return i < text.size() ? text[i] : '\0'; }
    bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }
    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpaces()
    {
        while (isSpace (at (pos)))
            ++pos;
    }

    // Past the next `terminator`; false when there is none.
    bool skipPast (std::string_view terminator)
    {
        const auto found = text.find (terminator, pos);
        pos = found == std::string_view::npos ? text.size() : found + terminator.size();
        return found != std::string_view::npos;
    }

    // A comment or a processing instruction at pos.
    bool skipMarkup()
    {
        const bool comment = startsWith ("<!--");
        pos += comment ? 4 : 2;
        return skipPast (comment ? "-->" : "?>");
    }

    // A name as the parser reads one in any locale: ASCII letters, digits and "_:.-" (it takes other letters
    // only where the C library's locale counts them as such, so a session could load in one host and not another).
    std::string_view name()
    {
        const auto start = pos;
        for (char c = at (pos); (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                                || c == ':' || c == '.' || c == '-';
             c = at (pos))
            ++pos;
        return text.substr (start, pos - start);
    }

    // A reference at pos ("&..."): one of the five predefined names, or an XML character by number with
    // no more digits than the parser reads (8 hexadecimal, 12 decimal).
    bool reference()
    {
        ++pos;
        for (const std::string_view named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (named))
            {
                pos += named.size();
                return true;
            }

        if (at (pos) != '#')
            return false;
        const bool hex = at (++pos) == 'x';
        pos += hex ? 1 : 0;

        uint64_t value = 0;
        int digits = 0;
        for (;; ++pos)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) at (pos))
                                  : (at (pos) >= '0' && at (pos) <= '9' ? at (pos) - '0' : -1);
            if (digit < 0)
                break;
            if (++digits > (hex ? 8 : 12))
                return false;
            value = value * (hex ? 16 : 10) + (uint64_t) digit;
        }
        if (digits == 0 || at (pos) != ';' || value > 0x10FFFF || ! isXmlChar ((uint32_t) value))
            return false;
        ++pos;
        return true;
    }

    bool attributeValue()
    {
        const char quote = at (pos);
        if (quote != '"' && quote != '\'')
            return false;
        for (++pos; pos < text.size();)
        {
            const char c = text[pos];
            if (c == quote)
            {
                ++pos;
                return true;
            }
            if (c == '<' || (c == '&' && ! reference()))
                return false;
            if (c != '&')
                ++pos;
        }
        return false;
    }

    // A start tag after its "<": the element's name, its attributes, then "/>" or ">" (which opens it).
    bool startTag()
    {
        const auto tag = name();
        if (tag.empty() || ++elements > kMaxElements)
            return false;

        for (int attributes = 0;;)
        {
            const bool spaced = isSpace (at (pos));
            skipSpaces();
            if (startsWith ("/>"))
            {
                pos += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++pos;
                if (open.size() >= (size_t) kMaxDepth)
                    return false;
                open.push_back (tag);
                return true;
            }
            if (! spaced || name().empty() || ++attributes > kMaxAttributesPerElement || ++attributesInAll > kMaxAttributes)
                return false;
            skipSpaces();
            if (at (pos) != '=')
                return false;
            ++pos;
            skipSpaces();
            if (! attributeValue())
                return false;
        }
    }

    // After a processing instruction inside an element the parser skips spaces, comments and further
    // instructions; unless that ends at a "<" it steps back and reads the same instruction again, for ever.
    bool markupFollows()
    {
        for (skipSpaces(); startsWith ("<!--") || startsWith ("<?"); skipSpaces())
            if (! skipMarkup())
                return false;
        return startsWith ("<");
    }

    // One piece of an open element's content at pos: text, a reference, a child, a comment, an instruction,
    // a CDATA section or the end tag.
    bool contentItem()
    {
        if (pos >= text.size())
            return false;
        if (at (pos) == '&')
            return reference();
        if (at (pos) != '<')
        {
            ++pos;
            return true;
        }
        if (startsWith ("</"))
        {
            pos += 2;
            if (name() != open.back())
                return false;
            skipSpaces();
            if (! startsWith (">"))
                return false;
            ++pos;
            open.pop_back();
            return true;
        }
        if (startsWith ("<![CDATA["))
        {
            pos += 9;
            return skipPast ("]]>");
        }
        if (startsWith ("<!--"))
            return skipMarkup();
        if (startsWith ("<?"))
            return skipMarkup() && markupFollows();
        ++pos;
        return startTag();
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseDocument (const char* text, size_t numBytes, size_t maxBytes)
{
    if (text == nullptr)
        return {};

    std::string_view document (text, strnlen (text, numBytes));
    if (document.substr (0, 3) == "\xEF\xBB\xBF")
        document.remove_prefix (3);

    if (document.size() > maxBytes || ! onlyXmlCharacters (document)
        || ! Scanner (document).accepts())
        return {};

    try
    {
        return juce::parseXML (juce::String::fromUTF8 (document.data(), (int) document.size()));
    }
    catch (const std::bad_alloc&) // a document too large for the memory left: refused like any other
    {
        return {};
    }
}

BlobXml parseBlob (const void* data, size_t sizeInBytes)
{
    BlobXml result;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kXmlMagic)
    {
        result.problem = BlobProblem::wrongMagic;
        return result;
    }

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (storedLength <= 0)
    {
        result.problem = BlobProblem::badLength;
        return result;
    }

    result.xml = parseDocument (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, (size_t) storedLength));
    if (result.xml == nullptr)
        result.problem = BlobProblem::badXml;
    return result;
}
} // namespace zbxml
