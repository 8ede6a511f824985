#pragma once

#include "engine/Intrinsics.h"
#include "engine/IsaNamespace.h"

// N doubles side by side in one register, with the arithmetic, comparisons and choices of plain
// doubles, so that a formula reads the same over lanes as over one value: Lanes<2> (two units, or
// two samples) in every build, Lanes<4> in the AVX2 build. Each lane does exactly the IEEE
// operation the operator names; min and max take their arguments in std::min's and std::max's
// order and give their results, NaNs included. Built once per instruction set, each in a namespace
// of its own.
namespace zbs::lanes
{
inline namespace ZB_ISA_NAMESPACE
{

// Whether the instruction set fuses a multiply-add, and blends two registers by a mask.
#if defined(__FMA__)
constexpr bool kFused = true;
#else
constexpr bool kFused = false;
#endif
#if defined(__SSE4_1__)
constexpr bool kBlend = true;
#else
constexpr bool kBlend = false;
#endif

template <int N>
struct RegisterOf;

template <>
struct RegisterOf<2>
{
    using type = __m128d;
};

template <>
struct RegisterOf<4>
{
    using type = __m256d;
};

// Which lanes a comparison holds in: every bit of a lane set where it does.
template <int N>
struct MaskOf
{
    using Register = typename RegisterOf<N>::type;
    Register v;

    // Bit k set where lane k holds.
    ZB_LANE_INLINE int bits() const
    {
        if constexpr (N == 2)
            return _mm_movemask_pd (v);
        else
            return _mm256_movemask_pd (v);
    }
    ZB_LANE_INLINE bool all() const { return bits() == (1 << N) - 1; }
    ZB_LANE_INLINE bool none() const { return bits() == 0; }

    friend ZB_LANE_INLINE MaskOf operator& (MaskOf a, MaskOf b)
    {
        if constexpr (N == 2)
            return { _mm_and_pd (a.v, b.v) };
        else
            return { _mm256_and_pd (a.v, b.v) };
    }
    friend ZB_LANE_INLINE MaskOf operator| (MaskOf a, MaskOf b)
    {
        if constexpr (N == 2)
            return { _mm_or_pd (a.v, b.v) };
        else
            return { _mm256_or_pd (a.v, b.v) };
    }
    // Where a holds and b does not.
    friend ZB_LANE_INLINE MaskOf andNot (MaskOf a, MaskOf b)
    {
        if constexpr (N == 2)
            return { _mm_andnot_pd (b.v, a.v) };
        else
            return { _mm256_andnot_pd (b.v, a.v) };
    }
};

template <int N>
struct Lanes
{
    using Register = typename RegisterOf<N>::type;
    using Mask = MaskOf<N>;
    static constexpr int kCount = N;

    Register v;

    Lanes() = default;
    ZB_LANE_INLINE Lanes (Register r) : v (r) {}
    // Every lane x: a constant in a formula reads as it does for one double.
    ZB_LANE_INLINE Lanes (double x)
    {
        if constexpr (N == 2)
            v = _mm_set1_pd (x);
        else
            v = _mm256_set1_pd (x);
    }

    // N consecutive doubles, in lane order (no alignment needed).
    ZB_LANE_INLINE static Lanes load (const double* p)
    {
        if constexpr (N == 2)
            return _mm_loadu_pd (p);
        else
            return _mm256_loadu_pd (p);
    }
    ZB_LANE_INLINE void store (double* p) const
    {
        if constexpr (N == 2)
            _mm_storeu_pd (p, v);
        else
            _mm256_storeu_pd (p, v);
    }

    friend ZB_LANE_INLINE Lanes operator+ (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
            return _mm_add_pd (a.v, b.v);
        else
            return _mm256_add_pd (a.v, b.v);
    }
    friend ZB_LANE_INLINE Lanes operator- (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
            return _mm_sub_pd (a.v, b.v);
        else
            return _mm256_sub_pd (a.v, b.v);
    }
    friend ZB_LANE_INLINE Lanes operator* (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
            return _mm_mul_pd (a.v, b.v);
        else
            return _mm256_mul_pd (a.v, b.v);
    }
    friend ZB_LANE_INLINE Lanes operator/ (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
            return _mm_div_pd (a.v, b.v);
        else
            return _mm256_div_pd (a.v, b.v);
    }
    // The sign flipped, as -x is for a double (NaN and zeros included).
    friend ZB_LANE_INLINE Lanes operator- (Lanes a) { return a ^ Lanes (-0.0); }

    friend ZB_LANE_INLINE Mask operator< (Lanes a, Lanes b) { return compare<_CMP_LT_OQ> (a, b); }
    friend ZB_LANE_INLINE Mask operator> (Lanes a, Lanes b) { return compare<_CMP_GT_OQ> (a, b); }
    friend ZB_LANE_INLINE Mask operator<= (Lanes a, Lanes b) { return compare<_CMP_LE_OQ> (a, b); }
    friend ZB_LANE_INLINE Mask operator>= (Lanes a, Lanes b) { return compare<_CMP_GE_OQ> (a, b); }
    friend ZB_LANE_INLINE Mask operator== (Lanes a, Lanes b) { return compare<_CMP_EQ_OQ> (a, b); }
    // Where a <= b fails, NaN included.
    friend ZB_LANE_INLINE Mask notLessOrEqual (Lanes a, Lanes b) { return compare<_CMP_NLE_UQ> (a, b); }

    // std::min (a, b) and std::max (a, b): the second argument where the comparison fails.
    friend ZB_LANE_INLINE Lanes min (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
            return _mm_min_pd (b.v, a.v);
        else
            return _mm256_min_pd (b.v, a.v);
    }
    friend ZB_LANE_INLINE Lanes max (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
            return _mm_max_pd (b.v, a.v);
        else
            return _mm256_max_pd (b.v, a.v);
    }
    friend ZB_LANE_INLINE Lanes abs (Lanes a) { return andNot (a, Lanes (-0.0)); }

    // a * b + c and a * b - c, fused where the instruction set has it (one rounding instead of two,
    // so within a unit in the last place of the separate operations, and one step shorter on a chain).
    friend ZB_LANE_INLINE Lanes mulAdd (Lanes a, Lanes b, Lanes c)
    {
        if constexpr (! kFused)
            return a * b + c;
        else if constexpr (N == 2)
            return _mm_fmadd_pd (a.v, b.v, c.v);
        else
            return _mm256_fmadd_pd (a.v, b.v, c.v);
    }
    friend ZB_LANE_INLINE Lanes mulSub (Lanes a, Lanes b, Lanes c) { return mulAdd (a, b, -c); }

    // The lanes of a where m holds, of b elsewhere.
    friend ZB_LANE_INLINE Lanes select (Mask m, Lanes a, Lanes b)
    {
        if constexpr (N == 4)
            return _mm256_blendv_pd (b.v, a.v, m.v);
        else if constexpr (kBlend)
            return _mm_blendv_pd (b.v, a.v, m.v);
        else
            return _mm_or_pd (_mm_and_pd (m.v, a.v), _mm_andnot_pd (m.v, b.v));
    }

    // z > 0 ? a : -a, NaN in z included (as the comparison fails), by flipping a's sign bit.
    friend ZB_LANE_INLINE Lanes negatedUnlessPositive (Lanes z, Lanes a)
    {
        return a ^ andNot (Lanes (-0.0), Lanes ((z > Lanes (0.0)).v));
    }

    // a with the bits set in `bits` cleared (andNot) or flipped (^): the sign-bit operations.
    friend ZB_LANE_INLINE Lanes andNot (Lanes a, Lanes bits)
    {
        if constexpr (N == 2)
            return _mm_andnot_pd (bits.v, a.v);
        else
            return _mm256_andnot_pd (bits.v, a.v);
    }
    friend ZB_LANE_INLINE Lanes operator^ (Lanes a, Lanes bits)
    {
        if constexpr (N == 2)
            return _mm_xor_pd (a.v, bits.v);
        else
            return _mm256_xor_pd (a.v, bits.v);
    }

private:
    template <int predicate>
    ZB_LANE_INLINE static Mask compare (Lanes a, Lanes b)
    {
        if constexpr (N == 2)
        {
            // SSE2's forms of the predicates (the AVX one takes any of them).
            if constexpr (predicate == _CMP_LT_OQ)
                return { _mm_cmplt_pd (a.v, b.v) };
            else if constexpr (predicate == _CMP_GT_OQ)
                return { _mm_cmpgt_pd (a.v, b.v) };
            else if constexpr (predicate == _CMP_LE_OQ)
                return { _mm_cmple_pd (a.v, b.v) };
            else if constexpr (predicate == _CMP_GE_OQ)
                return { _mm_cmpge_pd (a.v, b.v) };
            else if constexpr (predicate == _CMP_EQ_OQ)
                return { _mm_cmpeq_pd (a.v, b.v) };
            else
                return { _mm_cmpnle_pd (a.v, b.v) };
        }
        else
            return { _mm256_cmp_pd (a.v, b.v, predicate) };
    }

};

using Pair = Lanes<2>;

// A pair from its two lanes, and its lanes back.
ZB_LANE_INLINE Pair pair (double a, double b) { return _mm_set_pd (b, a); }
ZB_LANE_INLINE double first (Pair p) { return _mm_cvtsd_f64 (p.v); }
ZB_LANE_INLINE double second (Pair p) { return _mm_cvtsd_f64 (_mm_unpackhi_pd (p.v, p.v)); }
ZB_LANE_INLINE double lane (Pair p, int which) { return which == 0 ? first (p) : second (p); }
// Lane 0 and lane 1 exchanged.
ZB_LANE_INLINE Pair swapped (Pair p) { return _mm_shuffle_pd (p.v, p.v, 1); }
// The mask of the lanes that are true.
ZB_LANE_INLINE Pair::Mask mask (bool a, bool b) { return { _mm_castsi128_pd (_mm_set_epi64x (b ? -1 : 0, a ? -1 : 0)) }; }

// Element i of a in lane 0 and of b in lane 1, and back.
ZB_LANE_INLINE Pair load (const double* a, const double* b, int i) { return _mm_loadh_pd (_mm_load_sd (a + i), b + i); }
ZB_LANE_INLINE void store (Pair p, double* a, double* b, int i)
{
    _mm_store_sd (a + i, p.v);
    _mm_storeh_pd (b + i, p.v);
}

#if defined(__AVX2__)
using Quad = Lanes<4>;

// Two pairs side by side: lanes 0 and 1 hold the low pair, lanes 2 and 3 the high one.
ZB_LANE_INLINE Quad quad (Pair low, Pair high) { return _mm256_set_m128d (high.v, low.v); }
ZB_LANE_INLINE Pair lowHalf (Quad q) { return _mm256_castpd256_pd128 (q.v); }
ZB_LANE_INLINE Pair highHalf (Quad q) { return _mm256_extractf128_pd (q.v, 1); }

// The widest register of the instruction set, for passes over consecutive samples.
using Wide = Quad;
#else
using Wide = Pair;
#endif

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::lanes
