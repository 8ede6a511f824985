// The block path for processors with AVX2 and FMA (this file is compiled for them and only called
// on them), with glibc's four-wide AVX2 vector functions (libmvec).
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

#include <immintrin.h>

// glibc's vector ABI names for four doubles (AVX2).
extern "C" __m256d _ZGVdN4v_log2 (__m256d);
extern "C" __m256d _ZGVdN4v_exp (__m256d);
extern "C" __m256d _ZGVdN4v_exp10 (__m256d);
extern "C" __m256d _ZGVdN4v_sin (__m256d);

namespace zbs::blockpath::avx2
{
namespace
{

template <__m256d (*f) (__m256d)>
void apply4 (double* v)
{
    _mm256_storeu_pd (v, f (_mm256_loadu_pd (v)));
}

void log2x4 (double* v) { apply4<_ZGVdN4v_log2> (v); }
void exp4 (double* v) { apply4<_ZGVdN4v_exp> (v); }
void exp10x4 (double* v) { apply4<_ZGVdN4v_exp10> (v); }
// The colour circuits' sines by their series; an argument beyond its bound (never, but for a
// number that is not one) goes to libmvec.
ZB_LANE_INLINE void sin4 (double* v)
{
    using zbs::lanes::Quad;
    const Quad x = Quad::load (v);
    if ((abs (x) <= Quad (zbs::lanes::kSineSeriesBound)).all())
        zbs::lanes::sineSeries (x).store (v);
    else
        apply4<_ZGVdN4v_sin> (v);
}

bool allBelow4 (const double* v, double bound) { return (zbs::lanes::Quad::load (v) < zbs::lanes::Quad (bound)).all(); }
bool allZero4 (const double* v) { return (zbs::lanes::Quad::load (v) == zbs::lanes::Quad (0.0)).all(); }

#include "engine/ElementPasses.inc"
#include "engine/LanePipeline.inc"
#include "engine/BlockPathStages.inc"

} // namespace

const Table table { run<float>, run<double>, stages };

} // namespace zbs::blockpath::avx2
