// The block path for any processor of the architecture. On x86-64 with glibc's two-wide vector
// functions (libmvec), which pick their implementation for the processor at hand; elsewhere with
// the C library's functions, value by value.
#include "engine/BlockPath.h"
#include "engine/Intrinsics.h"
#include "engine/LanePair.h"
#include "engine/ReleaseSeries.h"
#include "engine/SampleMath.h"
#include "engine/SineSeries.h"
#include "engine/StagedLoops.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <type_traits>

#if defined(__x86_64__)
// glibc's vector ABI names for two doubles (SSE).
extern "C" __m128d _ZGVbN2v_log2 (__m128d);
extern "C" __m128d _ZGVbN2v_exp (__m128d);
extern "C" __m128d _ZGVbN2v_exp10 (__m128d);
extern "C" __m128d _ZGVbN2v_sin (__m128d);
#endif

namespace zbs::blockpath::baseline
{
namespace
{

#if defined(__x86_64__)
template <__m128d (*f) (__m128d)>
void apply4 (double* v)
{
    _mm_storeu_pd (v, f (_mm_loadu_pd (v)));
    _mm_storeu_pd (v + 2, f (_mm_loadu_pd (v + 2)));
}

void log2x4 (double* v) { apply4<_ZGVbN2v_log2> (v); }
void exp4 (double* v) { apply4<_ZGVbN2v_exp> (v); }
void exp10x4 (double* v) { apply4<_ZGVbN2v_exp10> (v); }
void libmSin4 (double* v) { apply4<_ZGVbN2v_sin> (v); }
#else
template <double (*f) (double)>
void apply4 (double* v)
{
    for (int i = 0; i < 4; ++i)
        v[i] = f (v[i]);
}

double log2Of (double x) { return std::log2 (x); }
double expOf (double x) { return std::exp (x); }
double exp10Of (double x) { return std::pow (10.0, x); }
double sinOf (double x) { return std::sin (x); }

void log2x4 (double* v) { apply4<log2Of> (v); }
void exp4 (double* v) { apply4<expOf> (v); }
void exp10x4 (double* v) { apply4<exp10Of> (v); }
void libmSin4 (double* v) { apply4<sinOf> (v); }
#endif

// The colour circuits' sines by their series; an argument beyond its bound (never, but for a
// number that is not one) goes to the library.
ZB_LANE_INLINE void sin4 (double* v)
{
    const __m128d bound = _mm_set1_pd (zbs::lanes::kSineSeriesBound);
    const __m128d low = _mm_loadu_pd (v), high = _mm_loadu_pd (v + 2);
    const __m128d within = _mm_and_pd (_mm_cmple_pd (zbs::lanes::abs (low), bound), _mm_cmple_pd (zbs::lanes::abs (high), bound));
    if (_mm_movemask_pd (within) != 3)
    {
        libmSin4 (v);
        return;
    }
    const __m128d sineLow = zbs::lanes::sineSeries<__m128d, zbs::lanes::both> (low);
    const __m128d sineHigh = zbs::lanes::sineSeries<__m128d, zbs::lanes::both> (high);
    _mm_storeu_pd (v, sineLow);
    _mm_storeu_pd (v + 2, sineHigh);
}

template <typename Compare>
bool allFour (const double* v, double x, Compare compare)
{
    const __m128d b = _mm_set1_pd (x);
    return _mm_movemask_pd (_mm_and_pd (compare (_mm_loadu_pd (v), b), compare (_mm_loadu_pd (v + 2), b))) == 3;
}

bool allBelow4 (const double* v, double bound)
{
    return allFour (v, bound, [] (__m128d a, __m128d b) { return _mm_cmplt_pd (a, b); });
}
bool allZero4 (const double* v)
{
    return allFour (v, 0.0, [] (__m128d a, __m128d b) { return _mm_cmpeq_pd (a, b); });
}

#include "engine/ElementPasses.inc"
#include "engine/LanePipeline.inc"
#include "engine/BlockPathStages.inc"

} // namespace

const Table table { run<float>, run<double>, stages };

} // namespace zbs::blockpath::baseline
