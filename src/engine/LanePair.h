#pragma once

#include "engine/Biquad.h"
#include "engine/IsaNamespace.h"

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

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

// The coefficients of two filter sections, one per lane (transposed direct form II as Biquad).
struct Section
{
    Section (const Biquad& a, const Biquad& b)
        : b0 (pair (a.b0, b.b0)), b1 (pair (a.b1, b.b1)), b2 (pair (a.b2, b.b2)), a1 (pair (a.a1, b.a1)), a2 (pair (a.a2, b.a2))
    {
    }

    Pair b0, b1, b2, a1, a2;
};

// A section's two states.
struct SectionState
{
    SectionState (const Biquad& a, const Biquad& b) : s1 (pair (a.s1, b.s1)), s2 (pair (a.s2, b.s2)) {}

    void store (Biquad& a, Biquad& b) const
    {
        a.s1 = first (s1);
        a.s2 = first (s2);
        b.s1 = second (s1);
        b.s2 = second (s2);
    }

    Pair s1, s2;
};

ZB_LANE_INLINE Pair filter (const Section& c, SectionState& s, Pair x)
{
    const Pair y = add (mul (c.b0, x), s.s1);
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

#if defined(__AVX2__)
// Two pairs of filter sections side by side in one four-wide register, for the AVX2 build: lanes 0
// and 1 hold the first pair (units A and B), lanes 2 and 3 the second. Each lane does exactly what
// `filter` does. A first-order section runs here as a full section with b2 = a2 = 0, as Biquad
// itself does; its second state then holds a zero whose sign alone may differ.
using Quad = __m256d;

ZB_LANE_INLINE Quad quad (Pair low, Pair high) { return _mm256_set_m128d (high, low); }
ZB_LANE_INLINE Pair lowHalf (Quad q) { return _mm256_castpd256_pd128 (q); }
ZB_LANE_INLINE Pair highHalf (Quad q) { return _mm256_extractf128_pd (q, 1); }

struct QuadSection
{
    QuadSection (const Section& low, const Section& high)
        : b0 (quad (low.b0, high.b0)), b1 (quad (low.b1, high.b1)), b2 (quad (low.b2, high.b2)),
          a1 (quad (low.a1, high.a1)), a2 (quad (low.a2, high.a2))
    {
    }

    Quad b0, b1, b2, a1, a2;
};

struct QuadState
{
    QuadState (const SectionState& low, const SectionState& high) : s1 (quad (low.s1, high.s1)), s2 (quad (low.s2, high.s2)) {}

    void store (SectionState& low, SectionState& high) const
    {
        low.s1 = lowHalf (s1);
        low.s2 = lowHalf (s2);
        high.s1 = highHalf (s1);
        high.s2 = highHalf (s2);
    }

    Quad s1, s2;
};

ZB_LANE_INLINE Quad filter (const QuadSection& c, QuadState& s, Quad x)
{
    const Quad y = _mm256_add_pd (_mm256_mul_pd (c.b0, x), s.s1);
    s.s1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (c.b1, x), _mm256_mul_pd (c.a1, y)), s.s2);
    s.s2 = _mm256_sub_pd (_mm256_mul_pd (c.b2, x), _mm256_mul_pd (c.a2, y));
    return y;
}
#endif

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::lanes
