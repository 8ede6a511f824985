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
    using zbs::lanes::Pair;
    const Pair bound (zbs::lanes::kSineSeriesBound);
    const Pair low = Pair::load (v), high = Pair::load (v + 2);
    if (! ((abs (low) <= bound) & (abs (high) <= bound)).all())
    {
        libmSin4 (v);
        return;
    }
    zbs::lanes::sineSeries (low).store (v);
    zbs::lanes::sineSeries (high).store (v + 2);
}

template <typename Compare>
bool allFour (const double* v, double x, Compare compare)
{
    using zbs::lanes::Pair;
    return (compare (Pair::load (v), Pair (x)) & compare (Pair::load (v + 2), Pair (x))).all();
}

bool allBelow4 (const double* v, double bound)
{
    return allFour (v, bound, [] (zbs::lanes::Pair a, zbs::lanes::Pair b) { return a < b; });
}
bool allZero4 (const double* v)
{
    return allFour (v, 0.0, [] (zbs::lanes::Pair a, zbs::lanes::Pair b) { return a == b; });
}

#include "engine/ElementPasses.inc"
#include "engine/LanePipeline.inc"
#include "engine/BlockPathStages.inc"

} // namespace

const Table table { run<float>, run<double>, stages };

} // namespace zbs::blockpath::baseline
