#pragma once

#include "engine/Channel.h"

// The element-wise passes of the block path: every sample of a run independent of the others, the
// transcendental functions evaluated four samples at a time. Built twice, for the baseline x86-64
// instruction set and for AVX2 with FMA, and chosen once by what the processor supports. Arrays hold
// kRunLength doubles; a pass may compute up to the next multiple of four past n.
namespace zbs::kernels
{

constexpr int kRunLength = 64;

struct Table
{
    // level: the linked detector signal (peak) or its running mean square (rms) in; the target
    // reduction of the static curve out.
    void (*targetReductions) (const Channel& unit, bool rms, double* level, int n);

    // The opto's level-dependent attack coefficient for each target reduction.
    void (*optoAttacks) (const Channel& unit, const double* target, double* attack, int n);

    // y = audio * 10^(-reduction/20); shaped = the colour circuit's output before its filters (the
    // finished colour of the faint blend). Carries the unit's previous sine through.
    void (*colourShapes) (Channel& unit, const double* audio, const double* reduction, double* y, double* shaped, int n);

    // The output mix into n samples of `out`; blend = bypass gain times smoothed mix per sample.
    void (*mixOutputs) (const Channel& unit, const double* dry, const double* shaped, const double* blend, double* out, int n);
    void (*mixOutputsToFloat) (const Channel& unit, const double* dry, const double* shaped, const double* blend, float* out, int n);
};

// The table for this processor.
const Table& table();

namespace baseline { extern const Table table; }
namespace avx2 { extern const Table table; }

} // namespace zbs::kernels
