#pragma once

#include "engine/Biquad.h"

#include <emmintrin.h>

// Two doubles side by side, one per unit (lane 0 = A, lane 1 = B), for the block path's sequential
// stages: both units advance together, each lane doing exactly the per-sample path's operations.
// Baseline SSE2 only.
namespace zbs::lanes
{

using Pair = __m128d;

inline Pair both (double x) { return _mm_set1_pd (x); }
inline Pair pair (double a, double b) { return _mm_set_pd (b, a); }
inline double first (Pair p) { return _mm_cvtsd_f64 (p); }
inline double second (Pair p) { return _mm_cvtsd_f64 (_mm_unpackhi_pd (p, p)); }

inline Pair add (Pair a, Pair b) { return _mm_add_pd (a, b); }
inline Pair sub (Pair a, Pair b) { return _mm_sub_pd (a, b); }
inline Pair mul (Pair a, Pair b) { return _mm_mul_pd (a, b); }

// The lanes of a where mask is set, of b elsewhere.
inline Pair select (Pair mask, Pair a, Pair b) { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
inline Pair mask (bool a, bool b) { return _mm_castsi128_pd (_mm_set_epi64x (b ? -1 : 0, a ? -1 : 0)); }
inline Pair greater (Pair a, Pair b) { return _mm_cmpgt_pd (a, b); }
inline Pair less (Pair a, Pair b) { return _mm_cmplt_pd (a, b); }
inline bool any (Pair m) { return _mm_movemask_pd (m) != 0; }

// std::min (a, b) and std::max (a, b), NaNs included: the second argument when the comparison fails.
inline Pair stdMin (Pair a, Pair b) { return _mm_min_pd (b, a); }
inline Pair stdMax (Pair a, Pair b) { return _mm_max_pd (b, a); }
inline Pair abs (Pair a) { return _mm_andnot_pd (both (-0.0), a); }

inline Pair load (const double* a, const double* b, int i) { return _mm_loadh_pd (_mm_load_sd (a + i), b + i); }
inline void store (Pair p, double* a, double* b, int i)
{
    _mm_store_sd (a + i, p);
    _mm_storeh_pd (b + i, p);
}

#define ZB_LANE_INLINE inline __attribute__ ((always_inline))

// Two filter sections, one per lane, in transposed direct form II as Biquad::process.
struct Sections
{
    Pair b0, b1, b2, a1, a2, s1, s2;

    Sections (const Biquad& a, const Biquad& b)
        : b0 (pair (a.b0, b.b0)), b1 (pair (a.b1, b.b1)), b2 (pair (a.b2, b.b2)),
          a1 (pair (a.a1, b.a1)), a2 (pair (a.a2, b.a2)), s1 (pair (a.s1, b.s1)), s2 (pair (a.s2, b.s2))
    {
    }

    ZB_LANE_INLINE Pair process (Pair x)
    {
        const Pair y = add (mul (b0, x), s1);
        s1 = add (sub (mul (b1, x), mul (a1, y)), s2);
        s2 = sub (mul (b2, x), mul (a2, y));
        return y;
    }

    // Only the lanes in `on` filter; the others pass x through and their state never moves.
    ZB_LANE_INLINE Pair process (Pair x, Pair on)
    {
        const Pair keep1 = s1, keep2 = s2;
        const Pair y = process (x);
        s1 = select (on, s1, keep1);
        s2 = select (on, s2, keep2);
        return select (on, y, x);
    }

    void store (Biquad& a, Biquad& b) const
    {
        a.s1 = first (s1);
        a.s2 = first (s2);
        b.s1 = second (s1);
        b.s2 = second (s2);
    }
};

// First-order sections (b2 = a2 = 0): their second state only ever holds a zero, which adds nothing
// but its sign to the first, so it is left out (a zero's sign is all that can differ).
struct FirstOrderSections
{
    Pair b0, b1, a1, s1;

    FirstOrderSections (const Biquad& a, const Biquad& b)
        : b0 (pair (a.b0, b.b0)), b1 (pair (a.b1, b.b1)), a1 (pair (a.a1, b.a1)), s1 (pair (a.s1, b.s1))
    {
    }

    ZB_LANE_INLINE Pair process (Pair x)
    {
        const Pair y = add (mul (b0, x), s1);
        s1 = sub (mul (b1, x), mul (a1, y));
        return y;
    }

    ZB_LANE_INLINE Pair process (Pair x, Pair on)
    {
        const Pair keep = s1;
        const Pair y = process (x);
        s1 = select (on, s1, keep);
        return select (on, y, x);
    }

    void store (Biquad& a, Biquad& b) const
    {
        a.s1 = first (s1);
        b.s1 = second (s1);
    }
};

} // namespace zbs::lanes
