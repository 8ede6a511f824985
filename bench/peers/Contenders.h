#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zbbench
{

// How a plug-in's gain-reduction meter port reads: a linear gain (1 = none) or a gain in dB.
enum class MeterScale { none, linearGain, gainDb };

// Where a plug-in comes from: our build, the benchmark's own pass-through build, or the system.
enum class Origin { ours, passThrough, installed };

// One plug-in at one setting. The peers get comparable settings (threshold -24 dBFS, 6:1,
// 10 ms attack, 100 ms release) so that each of them really compresses the test signal.
struct Contender
{
    std::string label;
    std::string uri;
    Origin origin = Origin::installed;
    std::vector<std::pair<std::string, float>> controls;   // control ports by symbol
    std::vector<std::pair<std::string, float>> parameters; // our parameters by ID, sent as patch:Set
    std::vector<std::string> meterPorts;
    MeterScale meterScale = MeterScale::none;
};

std::vector<Contender> contenders (const std::string& ourUri, const std::string& passThroughUri);

} // namespace zbbench
