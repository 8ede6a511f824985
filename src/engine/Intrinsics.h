#pragma once

// The x86 SIMD intrinsics that the engine's vector code is written in: the processor's own where
// SSE2 is part of the baseline (x86-64), elsewhere their portable forms (SIMD Everywhere) under the same names. These are computed
// element by element, not by the architecture's own vector instructions, whose minimum and maximum
// treat a NaN otherwise than the x86 ones do: every lane keeps the x86 results, NaNs included.
#if defined(__SSE2__)
#include <immintrin.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#define SIMDE_NO_NATIVE
#include <simde/x86/avx2.h>
#endif
