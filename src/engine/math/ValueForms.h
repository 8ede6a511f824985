#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/Lanes.h"

#include <algorithm>

// The forms a formula written once over the value type needs from a double: the lanes type's fused
// step and choices, and the bound that both give the same way.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

// The lanes type's fused step and choice for one double: never fused here, where every rounding is
// kept, and the same values as the lanes give where they are not fused either.
inline double mulAdd (double a, double b, double c) { return a * b + c; }
inline double select (bool where, double a, double b) { return where ? a : b; }

// A choice known to hold nowhere when the code is compiled: select gives its second value without a
// test, and the compiler leaves out what only the first needed.
struct Nowhere
{
};

template <typename V>
ZB_LANE_INLINE V select (Nowhere, V, V b)
{
    return b;
}

// a where `where` holds, elsewhere the value otherwise() gives: computed only where it is needed,
// for a double when `where` fails, over lanes when it fails in any lane.
template <typename Otherwise>
ZB_LANE_INLINE double choose (bool where, double a, Otherwise otherwise)
{
    return where ? a : otherwise();
}

template <int N, typename Otherwise>
ZB_LANE_INLINE lanes::Lanes<N> choose (lanes::MaskOf<N> where, lanes::Lanes<N> a, Otherwise otherwise)
{
    return where.all() ? a : select (where, a, otherwise());
}

// std::clamp (x, -bound, bound), written with min and max (same values, NaN included) so that it
// vectorises.
template <typename V>
ZB_LANE_INLINE V limit (V x, double bound)
{
    using std::max, std::min;
    return min (max (x, V (-bound)), V (bound));
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
