#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The text form in which the host keeps the processor's state: the framework's own (the block's size in
// decimal, a dot, then six bits of it per character from its 64-character alphabet).
namespace zblv2
{
juce::String encodeStateText (const juce::MemoryBlock& block);

// The block a text of that form holds, or nothing when the text is not exactly of that form (a size that
// is not a plain decimal, zero or above the limit, or that disagrees with the characters after it; a character
// outside the alphabet). `size` bytes at most are read; a zero byte ends the text early.
std::optional<juce::MemoryBlock> decodeStateText (const char* text, size_t size);

// Far above any state this plug-in writes (a few kilobytes), far below what would strain a host.
inline constexpr size_t kMaxStateBytes = size_t { 1 } << 22;
} // namespace zblv2
