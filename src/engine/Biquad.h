#pragma once

#include "engine/IsaNamespace.h"

namespace zbs
{
namespace sample
{
inline namespace ZB_ISA_NAMESPACE
{

// One sample through a section in transposed direct form II: coefficients c, states s1 and s2, for
// a double here and for lanes of sections in the block path.
template <typename V, typename Coefficients>
ZB_LANE_INLINE V filterSection (const Coefficients& c, V& s1, V& s2, V x)
{
    const V y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
}

} // namespace ZB_ISA_NAMESPACE
} // namespace sample

// One filter section in transposed direct form II; coefficients are already divided by a0.
// First-order sections leave b2 = a2 = 0. A new section passes its input unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process (double x) { return sample::filterSection (*this, s1, s2, x); }

    void clearState()
    {
        s1 = 0.0;
        s2 = 0.0;
    }
};

} // namespace zbs
