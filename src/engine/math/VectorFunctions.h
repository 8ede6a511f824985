#pragma once

#include "engine/Intrinsics.h"
#include "engine/IsaNamespace.h"
#include "engine/math/Lanes.h"
#include "engine/math/SineSeries.h"

#include <cmath>

// The functions the block path evaluates over whole runs, four consecutive doubles at a time in
// place: log2, exp, 10^x and the colour circuits' sine; and two tests of four values. On x86-64
// log2, exp and 10^x come from glibc's vector math library (libmvec, which picks its
// implementation for the processor at hand): its two-wide SSE forms in the baseline build, its
// four-wide AVX2 forms in that build; elsewhere from the C library, one value at a time. The sine
// is its series wherever the argument is within the series' bound, and the library's otherwise
// (never, but for a number that is not one).

#if defined(__x86_64__)
// glibc's vector ABI names for two doubles (SSE) and four (AVX2).
extern "C" __m128d _ZGVbN2v_log2 (__m128d);
extern "C" __m128d _ZGVbN2v_exp (__m128d);
extern "C" __m128d _ZGVbN2v_exp10 (__m128d);
extern "C" __m128d _ZGVbN2v_sin (__m128d);
#if defined(__AVX2__)
extern "C" __m256d _ZGVdN4v_log2 (__m256d);
extern "C" __m256d _ZGVdN4v_exp (__m256d);
extern "C" __m256d _ZGVdN4v_exp10 (__m256d);
extern "C" __m256d _ZGVdN4v_sin (__m256d);
#endif
#endif

namespace zbs::lanes
{
inline namespace ZB_ISA_NAMESPACE
{

#if defined(__x86_64__)
// The vector library's f over the four values, as many at a time as it takes.
template <typename Register, Register (*f) (Register)>
inline void apply4 (double* v)
{
    using V = Lanes<(int) (sizeof (Register) / sizeof (double))>;
    for (int i = 0; i < 4; i += V::kCount)
        V (f (V::load (v + i).v)).store (v + i);
}

#if defined(__AVX2__)
inline void log2x4 (double* v) { apply4<__m256d, _ZGVdN4v_log2> (v); }
inline void exp4 (double* v) { apply4<__m256d, _ZGVdN4v_exp> (v); }
inline void exp10x4 (double* v) { apply4<__m256d, _ZGVdN4v_exp10> (v); }
inline void librarySin4 (double* v) { apply4<__m256d, _ZGVdN4v_sin> (v); }
#else
inline void log2x4 (double* v) { apply4<__m128d, _ZGVbN2v_log2> (v); }
inline void exp4 (double* v) { apply4<__m128d, _ZGVbN2v_exp> (v); }
inline void exp10x4 (double* v) { apply4<__m128d, _ZGVbN2v_exp10> (v); }
inline void librarySin4 (double* v) { apply4<__m128d, _ZGVbN2v_sin> (v); }
#endif
#else
// The C library's f over the four values, one at a time.
template <double (*f) (double)>
inline void apply4 (double* v)
{
    for (int i = 0; i < 4; ++i)
        v[i] = f (v[i]);
}

inline double log2Of (double x) { return std::log2 (x); }
inline double expOf (double x) { return std::exp (x); }
inline double exp10Of (double x) { return std::pow (10.0, x); }
inline double sinOf (double x) { return std::sin (x); }

inline void log2x4 (double* v) { apply4<log2Of> (v); }
inline void exp4 (double* v) { apply4<expOf> (v); }
inline void exp10x4 (double* v) { apply4<exp10Of> (v); }
inline void librarySin4 (double* v) { apply4<sinOf> (v); }
#endif

// Whether test holds in every one of the four values.
template <typename Test>
ZB_LANE_INLINE bool allOfFour (const double* v, Test test)
{
    auto holds = test (Wide::load (v));
    for (int i = Wide::kCount; i < 4; i += Wide::kCount)
        holds = holds & test (Wide::load (v + i));
    return holds.all();
}

inline bool allBelow4 (const double* v, double bound)
{
    return allOfFour (v, [bound] (Wide x) { return x < bound; });
}

inline bool allZero4 (const double* v)
{
    return allOfFour (v, [] (Wide x) { return x == 0.0; });
}

ZB_LANE_INLINE void sin4 (double* v)
{
    if (! allOfFour (v, [] (Wide x) { return abs (x) <= kSineSeriesBound; }))
        return librarySin4 (v);
    for (int i = 0; i < 4; i += Wide::kCount)
        sineSeries (Wide::load (v + i)).store (v + i);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::lanes
