#pragma once

#include "processor/ParameterTable.h"

#include <array>
#include <cstdint>

// The LV2 bundle's port layout, shared by the plug-in, its UI and the description generator. The
// parameters follow the fixed ports in the processor's own parameter order, each named by its ID.
namespace zblv2
{
enum Port : uint32_t
{
    inputLeft,
    inputRight,
    linkInLeft,
    linkInRight,
    outputLeft,
    outputRight,
    enabled,
    latency,
    firstParameter
};

constexpr uint32_t kNumAudioInputs = 4;  // the main pair, then "Link In"
constexpr uint32_t kNumAudioOutputs = 2;
constexpr uint32_t kNumParameters = (uint32_t) zbparams::kNumParameters;
constexpr uint32_t kNumPorts = firstParameter + kNumParameters;

struct AudioPort
{
    const char* symbol;
    const char* name;
};

// Input ports first, then outputs, in port index order.
inline constexpr std::array<AudioPort, kNumAudioInputs + kNumAudioOutputs> kAudioPorts { {
    { "in_l", "Input L" },
    { "in_r", "Input R" },
    { "link_in_l", "Link In L" },
    { "link_in_r", "Link In R" },
    { "out_l", "Output L" },
    { "out_r", "Output R" },
} };

// Where the processor's saved state goes in the host's session, under the same key and in the same text
// form as earlier versions of the bundle, so their sessions open unchanged.
inline constexpr const char* kStateKeySuffix = ":StateString";
inline constexpr const char* kUiSuffix = ":UI";
} // namespace zblv2
