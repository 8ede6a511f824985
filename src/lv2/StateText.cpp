#include "lv2/StateText.h"

#include <cstring>

namespace zblv2
{
namespace
{
bool isInAlphabet (char c)
{
    return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
} // namespace

juce::String encodeStateText (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding();
}

std::optional<juce::MemoryBlock> decodeStateText (const char* text, size_t size)
{
    if (text == nullptr)
        return std::nullopt;

    const auto length = ::strnlen (text, size);
    const auto* dot = static_cast<const char*> (std::memchr (text, '.', length));
    if (dot == nullptr || dot == text)
        return std::nullopt;

    size_t numBytes = 0;
    for (const char* p = text; p != dot; ++p)
    {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        numBytes = numBytes * 10 + (size_t) (*p - '0');
        if (numBytes > kMaxStateBytes)
            return std::nullopt;
    }

    if (numBytes == 0)
        return std::nullopt;

    const auto* payload = dot + 1;
    const auto numChars = (size_t) (text + length - payload);
    if (numChars != (numBytes * 8 + 5) / 6)
        return std::nullopt;

    for (size_t i = 0; i < numChars; ++i)
        if (! isInAlphabet (payload[i]))
            return std::nullopt;

    // Checked to be exactly what the framework's encoder writes, the text is safe for its decoder.
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String (juce::CharPointer_UTF8 (text), length)) || block.getSize() != numBytes)
        return std::nullopt;

    return block;
}
} // namespace zblv2
