#pragma once

#include "engine/IsaNamespace.h"

#include <cstddef>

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
// on (about 50 KiB) then spill from the first-level cache into the second: the loops stream through
// them in order.
constexpr int kRunLength = 256;

// n rounded up to a whole group of four, as the element-wise passes compute them.
inline int roundedUp (int n) { return (n + 3) & ~3; }

// One unit's signals over one run of samples, each in an array of kRunLength doubles aligned to 32
// bytes: views, so that the arrays can be laid out by how long each signal lives.
struct Run
{
    double* audio;     // after the input gain and the audio high-pass
    double* level;     // linked detector signal or mean square (unless plain), then target
    double* attack;    // opto attack coefficients
    double* reduction;
    double* y;         // gain-reduced audio
    double* shaped;    // colour circuit output
    double* blend;     // bypass gain times smoothed mix
};

// Arrays for all of one run's signals, where a stage runs on its own.
struct RunArrays
{
    alignas (32) double audio[kRunLength];
    alignas (32) double level[kRunLength];
    alignas (32) double attack[kRunLength];
    alignas (32) double reduction[kRunLength];
    alignas (32) double y[kRunLength];
    alignas (32) double shaped[kRunLength];
    alignas (32) double blend[kRunLength];

    Run run() { return { audio, level, attack, reduction, y, shaped, blend }; }
};

// One unit's arrays for the runs in flight in the pipeline (see runPipeline), where run k is detected
// in round k, followed in round k + 1 and coloured in round k + 2. The detector's signals are read
// only in the round after theirs, the ballistics' and colour shaping's likewise, and the blend within
// its own round: two sets of each group, taken by the run's parity, and one blend hold every signal
// as long as it is read.
struct RunsInFlight
{
    enum { audio, level, attack, kDetectedSignals };
    enum { reduction, y, shaped, kFollowedSignals };

    alignas (32) double detected[2][kDetectedSignals][kRunLength];
    alignas (32) double followed[2][kFollowedSignals][kRunLength];
    alignas (32) double blend[kRunLength];

    Run run (size_t k)
    {
        auto& d = detected[k % 2];
        auto& f = followed[k % 2];
        return { d[audio], d[level], d[attack], f[reduction], f[y], f[shaped], blend };
    }
};

// The runs of both lanes that one stage works on (the same run twice on a mono track).
struct RunPair
{
    Run a;
    Run b;
};

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
