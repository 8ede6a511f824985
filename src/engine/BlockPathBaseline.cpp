// The block path for any x86-64 processor, with glibc's two-wide vector functions (libmvec), which
// pick their implementation for the processor at hand.
#include "engine/BlockPath.h"
#include "engine/LanePair.h"
#include "engine/ReleaseSeries.h"
#include "engine/SampleMath.h"
#include "engine/SineSeries.h"
#include "engine/StagedLoops.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <type_traits>

#include <emmintrin.h>

// glibc's vector ABI names for two doubles (SSE).
extern "C" __m128d _ZGVbN2v_log2 (__m128d);
extern "C" __m128d _ZGVbN2v_exp (__m128d);
extern "C" __m128d _ZGVbN2v_exp10 (__m128d);
extern "C" __m128d _ZGVbN2v_sin (__m128d);

namespace zbs::blockpath::baseline
{
namespace
{

template <__m128d (*f) (__m128d)>
void apply4 (double* v)
{
    _mm_storeu_pd (v, f (_mm_loadu_pd (v)));
    _mm_storeu_pd (v + 2, f (_mm_loadu_pd (v + 2)));
}

void log2x4 (double* v) { apply4<_ZGVbN2v_log2> (v); }
void exp4 (double* v) { apply4<_ZGVbN2v_exp> (v); }
void exp10x4 (double* v) { apply4<_ZGVbN2v_exp10> (v); }
// The colour circuits' sines by their series; an argument beyond its bound (never, but for a
// number that is not one) goes to libmvec.
ZB_LANE_INLINE void sin4 (double* v)
{
    const __m128d bound = _mm_set1_pd (zbs::lanes::kSineSeriesBound);
    const __m128d low = _mm_loadu_pd (v), high = _mm_loadu_pd (v + 2);
    const __m128d within = _mm_and_pd (_mm_cmple_pd (zbs::lanes::abs (low), bound), _mm_cmple_pd (zbs::lanes::abs (high), bound));
    if (_mm_movemask_pd (within) != 3)
    {
        apply4<_ZGVbN2v_sin> (v);
        return;
    }
    _mm_storeu_pd (v, zbs::lanes::sineSeries<__m128d, zbs::lanes::both> (low));
    _mm_storeu_pd (v + 2, zbs::lanes::sineSeries<__m128d, zbs::lanes::both> (high));
}

template <__m128d (*compare) (__m128d, __m128d)>
bool allFour (const double* v, double x)
{
    const __m128d b = _mm_set1_pd (x);
    return _mm_movemask_pd (_mm_and_pd (compare (_mm_loadu_pd (v), b), compare (_mm_loadu_pd (v + 2), b))) == 3;
}

bool allBelow4 (const double* v, double bound) { return allFour<_mm_cmplt_pd> (v, bound); }
bool allZero4 (const double* v) { return allFour<_mm_cmpeq_pd> (v, 0.0); }

#include "engine/ElementPasses.inc"
#include "engine/LanePipeline.inc"
#include "engine/BlockPathStages.inc"

} // namespace

const Table table { run<float>, run<double>, stages };

} // namespace zbs::blockpath::baseline
