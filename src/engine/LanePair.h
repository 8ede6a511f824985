#pragma once

#include "engine/Biquad.h"
#include "engine/Intrinsics.h"
#include "engine/IsaNamespace.h"

// Two doubles side by side, one per unit (lane 0 = A, lane 1 = B), for the block path's sequential
// stages: both units advance together, each lane doing exactly the per-sample path's operations.
// Built once per instruction set of the block path, each in a namespace of its own.
namespace zbs::lanes
{
inline namespace ZB_ISA_NAMESPACE
{

using Pair = __m128d;

ZB_LANE_INLINE Pair both (double x) { return _mm_set1_pd (x); }
ZB_LANE_INLINE Pair pair (double a, double b) { return _mm_set_pd (b, a); }
ZB_LANE_INLINE double first (Pair p) { return _mm_cvtsd_f64 (p); }
ZB_LANE_INLINE double second (Pair p) { return _mm_cvtsd_f64 (_mm_unpackhi_pd (p, p)); }
ZB_LANE_INLINE double lane (Pair p, int which) { return which == 0 ? first (p) : second (p); }

ZB_LANE_INLINE Pair add (Pair a, Pair b) { return _mm_add_pd (a, b); }
ZB_LANE_INLINE Pair sub (Pair a, Pair b) { return _mm_sub_pd (a, b); }
ZB_LANE_INLINE Pair mul (Pair a, Pair b) { return _mm_mul_pd (a, b); }

// a * b + c and a * b - c, fused where the instruction set has it (one rounding instead of two, so
// within a unit in the last place of the separate operations, and one step shorter on a chain).
ZB_LANE_INLINE Pair mulAdd (Pair a, Pair b, Pair c)
{
#if defined(__FMA__)
    return _mm_fmadd_pd (a, b, c);
#else
    return add (mul (a, b), c);
#endif
}
ZB_LANE_INLINE Pair mulSub (Pair a, Pair b, Pair c)
{
#if defined(__FMA__)
    return _mm_fmsub_pd (a, b, c);
#else
    return sub (mul (a, b), c);
#endif
}

// The lanes of a where mask is set, of b elsewhere.
ZB_LANE_INLINE Pair select (Pair mask, Pair a, Pair b)
{
#if defined(__SSE4_1__)
    return _mm_blendv_pd (b, a, mask);
#else
    return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
#endif
}
ZB_LANE_INLINE Pair mask (bool a, bool b) { return _mm_castsi128_pd (_mm_set_epi64x (b ? -1 : 0, a ? -1 : 0)); }
ZB_LANE_INLINE Pair greater (Pair a, Pair b) { return _mm_cmpgt_pd (a, b); }
ZB_LANE_INLINE Pair less (Pair a, Pair b) { return _mm_cmplt_pd (a, b); }
ZB_LANE_INLINE int bits (Pair m) { return _mm_movemask_pd (m); }

// std::min (a, b) and std::max (a, b), NaNs included: the second argument when the comparison fails.
ZB_LANE_INLINE Pair stdMin (Pair a, Pair b) { return _mm_min_pd (b, a); }
ZB_LANE_INLINE Pair stdMax (Pair a, Pair b) { return _mm_max_pd (b, a); }
ZB_LANE_INLINE Pair abs (Pair a) { return _mm_andnot_pd (both (-0.0), a); }

// z > 0 ? a : -a, NaN in z included (as the comparison fails), by flipping a's sign bit.
ZB_LANE_INLINE Pair negatedUnlessPositive (Pair z, Pair a)
{
    return _mm_xor_pd (_mm_andnot_pd (_mm_cmpgt_pd (z, both (0.0)), both (-0.0)), a);
}

ZB_LANE_INLINE Pair load (const double* a, const double* b, int i) { return _mm_loadh_pd (_mm_load_sd (a + i), b + i); }
ZB_LANE_INLINE void store (Pair p, double* a, double* b, int i)
{
    _mm_store_sd (a + i, p);
    _mm_storeh_pd (b + i, p);
}

// Which lanes an option applies to, and whether it is all or none of them.
struct Choice
{
    Choice (bool a, bool b) : lanes (mask (a, b)), all (a && b), none (! a && ! b) {}

    Pair lanes;
    bool all, none;
};

// The register of n doubles: a template argument would lose the vector types' attributes.
template <int n>
struct Register;

template <>
struct Register<2>
{
    using type = Pair;
};

#if defined(__AVX2__)
// Two pairs side by side, for the AVX2 build: lanes 0 and 1 hold the low pair (units A and B),
// lanes 2 and 3 the high one.
using Quad = __m256d;

ZB_LANE_INLINE Quad quad (Pair low, Pair high) { return _mm256_set_m128d (high, low); }
ZB_LANE_INLINE Pair lowHalf (Quad q) { return _mm256_castpd256_pd128 (q); }
ZB_LANE_INLINE Pair highHalf (Quad q) { return _mm256_extractf128_pd (q, 1); }

ZB_LANE_INLINE Quad add (Quad a, Quad b) { return _mm256_add_pd (a, b); }
ZB_LANE_INLINE Quad sub (Quad a, Quad b) { return _mm256_sub_pd (a, b); }
ZB_LANE_INLINE Quad mul (Quad a, Quad b) { return _mm256_mul_pd (a, b); }
ZB_LANE_INLINE Quad mulAdd (Quad a, Quad b, Quad c) { return _mm256_fmadd_pd (a, b, c); }
ZB_LANE_INLINE Quad quadOf (double x) { return _mm256_set1_pd (x); }
ZB_LANE_INLINE Quad stdMin (Quad a, Quad b) { return _mm256_min_pd (b, a); }
ZB_LANE_INLINE Quad stdMax (Quad a, Quad b) { return _mm256_max_pd (b, a); }
ZB_LANE_INLINE Quad abs (Quad a) { return _mm256_andnot_pd (quadOf (-0.0), a); }
ZB_LANE_INLINE Quad negatedUnlessPositive (Quad z, Quad a)
{
    return _mm256_xor_pd (_mm256_andnot_pd (_mm256_cmp_pd (z, quadOf (0.0), _CMP_GT_OQ), quadOf (-0.0)), a);
}

template <>
struct Register<4>
{
    using type = Quad;
};
#endif

// The widest register of the instruction set, for the element-wise passes over consecutive
// samples: loadWide and storeWide move that many consecutive doubles, wideOf sets every element.
#if defined(__AVX2__)
using Wide = Quad;
ZB_LANE_INLINE Wide wideOf (double x) { return quadOf (x); }
ZB_LANE_INLINE Wide loadWide (const double* p) { return _mm256_loadu_pd (p); }
ZB_LANE_INLINE void storeWide (Wide v, double* p) { _mm256_storeu_pd (p, v); }
#else
using Wide = Pair;
ZB_LANE_INLINE Wide wideOf (double x) { return both (x); }
ZB_LANE_INLINE Wide loadWide (const double* p) { return _mm_loadu_pd (p); }
ZB_LANE_INLINE void storeWide (Wide v, double* p) { _mm_storeu_pd (p, v); }
#endif
constexpr int kWideLanes = (int) (sizeof (Wide) / sizeof (double));

// The coefficients of filter sections side by side in one register (transposed direct form II as
// Biquad), joined from two halves: two Biquads into a Pair (one per lane), or two Pairs' sections
// into a Quad.
template <int n>
struct SectionOf
{
    using V = typename Register<n>::type;

    template <typename Join, typename Half>
    SectionOf (Join join, const Half& a, const Half& b)
        : b0 (join (a.b0, b.b0)), b1 (join (a.b1, b.b1)), b2 (join (a.b2, b.b2)), a1 (join (a.a1, b.a1)), a2 (join (a.a2, b.a2))
    {
    }

    V b0, b1, b2, a1, a2;
};

// The sections' two states, joined the same way.
template <int n>
struct SectionStateOf
{
    using V = typename Register<n>::type;

    SectionStateOf() = default;

    template <typename Join, typename Half>
    SectionStateOf (Join join, const Half& a, const Half& b) : s1 (join (a.s1, b.s1)), s2 (join (a.s2, b.s2))
    {
    }

    // Back into the halves, taken out with `low` and `high`.
    template <typename Low, typename High, typename Half>
    void store (Low low, High high, Half& a, Half& b) const
    {
        a.s1 = low (s1);
        a.s2 = low (s2);
        b.s1 = high (s1);
        b.s2 = high (s2);
    }

    V s1, s2;
};

using Section = SectionOf<2>;
using SectionState = SectionStateOf<2>;

// Every lane does exactly what Biquad::process does. In the AVX2 build a first-order section may
// run here as a full one with b2 = a2 = 0, as Biquad itself does; its second state then holds a
// zero whose sign alone may differ.
template <int n, typename V = typename Register<n>::type>
ZB_LANE_INLINE V filter (const SectionOf<n>& c, SectionStateOf<n>& s, V x)
{
    const V y = add (mul (c.b0, x), s.s1);
    s.s1 = add (sub (mul (c.b1, x), mul (c.a1, y)), s.s2);
    s.s2 = sub (mul (c.b2, x), mul (c.a2, y));
    return y;
}

// First-order sections (b2 = a2 = 0): their second state only ever holds a zero, which adds nothing
// to the first but its sign, so it is left out (a zero's sign is all that can differ).
ZB_LANE_INLINE Pair filterFirstOrder (const Section& c, SectionState& s, Pair x)
{
    const Pair y = add (mul (c.b0, x), s.s1);
    s.s1 = sub (mul (c.b1, x), mul (c.a1, y));
    return y;
}

// Only the lanes the choice switches in filter; the others pass x through and keep their state.
template <bool firstOrder>
ZB_LANE_INLINE Pair filterWhere (const Choice& on, const Section& c, SectionState& s, Pair x)
{
    if (on.none)
        return x;
    const SectionState kept = s;
    const Pair y = firstOrder ? filterFirstOrder (c, s, x) : filter (c, s, x);
    if (on.all)
        return y;
    s.s1 = select (on.lanes, s.s1, kept.s1);
    s.s2 = select (on.lanes, s.s2, kept.s2);
    return select (on.lanes, y, x);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::lanes
