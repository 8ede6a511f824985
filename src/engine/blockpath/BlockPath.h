#pragma once

#include "engine/UnitBlock.h"

// Whether this architecture has an AVX2 build of the block path besides its baseline one.
#if defined(__x86_64__)
#define ZB_BLOCK_PATH_AVX2 1
#else
#define ZB_BLOCK_PATH_AVX2 0
#endif

// The block path, built for the architecture's baseline instruction set and, on x86-64, for AVX2
// (with FMA for the vector library's own use), chosen once by what the processor supports. The
// builds run the same operations in the same order; only the implementations of log2, exp, exp10
// and sin differ between them (the x86 vector library's or the C library's), each within a few
// units in the last place.
namespace zbs::blockpath
{

// Each stage of a build on its own, over n values (at most runLength), prepared as the block
// prepares it, with its state carried in the units: for the tests, which hold every stage to the
// per-sample path's form of it (Channel::audioPath, detected, levelDb, followTarget, shape, mixOut).
struct Stages
{
    int runLength;
    // The detectors of units a and b from their inputs and link inputs (routed as `route` says):
    // the audio after the input gain and its high-pass, and the values the static curve reads.
    void (*detector) (Channel& a, Channel& b, double* inA, double* inB, LinkRoute route, const double* linkA,
                      const double* linkB, double* audioA, double* audioB, double* valueA, double* valueB, int n);
    // The static curve's target reductions of unit c for detector values: peak samples, or mean
    // squares at the RMS position.
    void (*targets) (Channel& c, const double* detected, double* target, int n);
    // The ballistics of units a and b (each its own lane) from their targets.
    void (*ballistics) (Channel& a, Channel& b, const double* targetA, const double* targetB, double* reductionA,
                        double* reductionB, int n);
    // The colour stage of unit c for the gain-reduced samples y and their reductions.
    void (*colour) (Channel& c, const double* y, const double* reduction, double* shaped, int n);
    // The output stage of unit c: the shaped samples mixed into the dry ones in `stream`.
    void (*output) (Channel& c, const double* shaped, const double* reduction, double* stream, int n);
    // The colour circuits' sine of four values in place.
    void (*sine4) (double* v);
};

struct Table
{
    void (*runFloat) (Channel& a, Channel& b, const UnitStreams<float>& streams);
    void (*runDouble) (Channel& a, Channel& b, const UnitStreams<double>& streams);
    const Stages& stages;
};

// The build for this processor.
const Table& table();

namespace baseline { extern const Table table; }
#if ZB_BLOCK_PATH_AVX2
namespace avx2 { extern const Table table; }
#endif

} // namespace zbs::blockpath
