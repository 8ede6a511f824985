#pragma once

#include "engine/Biquad.h"
#include "engine/IsaNamespace.h"
#include "engine/math/Lanes.h"

// The block path's sequential stages hold both units side by side, one per lane of a Pair (lane 0 =
// A, lane 1 = B): both advance together, each lane doing exactly the per-sample path's operations.
// Here the choices that differ between the lanes, and the filter sections over lanes.
namespace zbs::lanes
{
inline namespace ZB_ISA_NAMESPACE
{

// Which lanes an option applies to, and whether it is all or none of them.
struct Choice
{
    Choice (bool a, bool b) : lanes (mask (a, b)), all (a && b), none (! a && ! b) {}

    Pair::Mask lanes;
    bool all, none;
};

// The coefficients of filter sections side by side in one register (transposed direct form II as
// Biquad), joined from two halves: two Biquads into a Pair (one per lane), or two Pairs' sections
// into a Quad.
template <int n>
struct SectionOf
{
    using V = Lanes<n>;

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
    using V = Lanes<n>;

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
template <int n>
ZB_LANE_INLINE Lanes<n> filter (const SectionOf<n>& c, SectionStateOf<n>& s, Lanes<n> x)
{
    return sample::filterSection (c, s.s1, s.s2, x);
}

// First-order sections (b2 = a2 = 0): their second state only ever holds a zero, which adds nothing
// to the first but its sign, so it is left out (a zero's sign is all that can differ).
ZB_LANE_INLINE Pair filterFirstOrder (const Section& c, SectionState& s, Pair x)
{
    const Pair y = c.b0 * x + s.s1;
    s.s1 = c.b1 * x - c.a1 * y;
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
