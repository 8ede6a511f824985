#pragma once

#include "engine/IsaNamespace.h"

// The run length of the block path, and the arrays one unit's signals fill over one run.
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

// Samples per run of the block path: long enough that each stage's loop spends little on setting
// out and the block on filling and draining the pipeline of runs. 256 beat 128 by 2-4 % at host
// blocks of 128 to 512 samples, and ran as fast at 64 and 1024, though the arrays one round works
// on (about 40 KiB) then spill from the first-level cache into the second: the loops stream through
// them in order.
constexpr int kRunLength = 256;

// n rounded up to a whole group of four, as the element-wise passes compute them.
inline int roundedUp (int n) { return (n + 3) & ~3; }

// One unit's signals over one run of samples.
struct Run
{
    alignas (32) double audio[kRunLength];     // after the input gain and the audio high-pass
    alignas (32) double level[kRunLength];     // linked detector signal or mean square (unless plain), then target
    alignas (32) double attack[kRunLength];    // opto attack coefficients
    alignas (32) double reduction[kRunLength];
    alignas (32) double y[kRunLength];         // gain-reduced audio
    alignas (32) double shaped[kRunLength];    // colour circuit output
    alignas (32) double blend[kRunLength];     // bypass gain times smoothed mix
};

// The runs of both lanes that one stage works on (the same run twice on a mono track).
struct RunPair
{
    Run& a;
    Run& b;
};

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
