// The block path's element-wise passes for processors with AVX2 and FMA (this file is compiled for
// them and only called on them), with glibc's four-wide AVX2 vector functions (libmvec).
#include "engine/BlockKernels.h"
#include "engine/SampleMath.h"

#include <immintrin.h>

// glibc's vector ABI names for four doubles (AVX2).
extern "C" __m256d _ZGVdN4v_log (__m256d);
extern "C" __m256d _ZGVdN4v_exp (__m256d);
extern "C" __m256d _ZGVdN4v_exp10 (__m256d);
extern "C" __m256d _ZGVdN4v_sin (__m256d);

namespace zbs::kernels::avx2
{
namespace
{

template <__m256d (*f) (__m256d)>
void apply4 (double* v)
{
    _mm256_storeu_pd (v, f (_mm256_loadu_pd (v)));
}

void log4 (double* v) { apply4<_ZGVdN4v_log> (v); }
void exp4 (double* v) { apply4<_ZGVdN4v_exp> (v); }
void exp10x4 (double* v) { apply4<_ZGVdN4v_exp10> (v); }
void sin4 (double* v) { apply4<_ZGVdN4v_sin> (v); }

} // namespace

#include "engine/BlockKernels.inc"

} // namespace zbs::kernels::avx2
