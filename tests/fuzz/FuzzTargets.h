#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bad-data targets, shared by the libFuzzer binaries and the replay of the committed inputs.
// Each feeds one input to a fresh processor and returns an empty string, or the rule the outcome broke.
namespace zbfuzz
{
// The bytes as a session blob handed to setStateInformation.
std::string sessionState (const uint8_t* data, size_t size);

// The bytes as a sound file in the user's sound folder (under a private home), loaded by name.
std::string soundFile (const uint8_t* data, size_t size);

// The bytes as the renderer's input file, opened and read through as the renderer reads it: the length it
// takes must fit in the file (WAV, AIFF).
std::string audioFile (const uint8_t* data, size_t size);
} // namespace zbfuzz
