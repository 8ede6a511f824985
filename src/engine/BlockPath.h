#pragma once

#include "engine/UnitBlock.h"

// The block path, built twice: for the baseline x86-64 instruction set and for AVX2 (with FMA for
// the vector library's own use), and chosen once by what the processor supports. Both builds run
// the same operations in the same order; only the vector library's implementations of log2, exp,
// exp10 and sin differ between them, each within a few units in the last place.
namespace zbs::blockpath
{

struct Table
{
    void (*runFloat) (Channel& a, Channel& b, const UnitStreams<float>& streams);
    void (*runDouble) (Channel& a, Channel& b, const UnitStreams<double>& streams);
};

// The build for this processor.
const Table& table();

namespace baseline { extern const Table table; }
namespace avx2 { extern const Table table; }

} // namespace zbs::blockpath
