#pragma once

// Inline functions that the engine compiles both for the baseline instruction set and for AVX2
// live in a namespace named after the set, so that the linker can never hand one build's copy to
// the other (an AVX2 copy would fault on an older processor).
#if defined(__AVX2__)
#define ZB_ISA_NAMESPACE isa_avx2
#else
#define ZB_ISA_NAMESPACE isa_baseline
#endif

#define ZB_LANE_INLINE inline __attribute__ ((always_inline))
