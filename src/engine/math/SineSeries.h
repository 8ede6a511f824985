#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/Lanes.h"

// The sine of the colour circuits' arguments, which stay within +-2.04 (the faint blend's within
// +-1.5, Dist 3's within [0, pi/2]), as its Taylor series to x^23: the first omitted term is below
// 1e-17 of the sine up to kSineSeriesBound, so the series is as accurate as its rounding: within
// 4.1 units in the last place of the exact sine (3.7 with fused multiply-adds), at the ends of the
// range, where libmvec's is within 3.3. No range reduction, and no call.
namespace zbs::lanes
{
inline namespace ZB_ISA_NAMESPACE
{

constexpr double kSineSeriesBound = 2.1;

// (-1)^k / (2k + 1)!
constexpr double kSineTaylor[] = {
    1.0,                     // +1/1!
    -0.16666666666666666,    // -1/3!
    0.008333333333333333,    // +1/5!
    -0.0001984126984126984,  // -1/7!
    2.7557319223985893e-06,  // +1/9!
    -2.505210838544172e-08,  // -1/11!
    1.6059043836821613e-10,  // +1/13!
    -7.647163731819816e-13,  // -1/15!
    2.8114572543455206e-15,  // +1/17!
    -8.22063524662433e-18,   // -1/19!
    1.9572941063391263e-20,  // +1/21!
    -3.868170170630684e-23,  // -1/23!
};

// x sum c[k] x^2k by Estrin's scheme in x^2: neighbouring terms paired first, then pairs of pairs,
// so that the chain is five steps long instead of Horner's eleven, and the loops over whole runs
// overlap more of their vectors.
template <int N>
ZB_LANE_INLINE Lanes<N> sineSeries (Lanes<N> x)
{
    using V = Lanes<N>;
    const V x2 = x * x;
    const V x4 = x2 * x2;
    const V x8 = x4 * x4;
    auto term = [&] (int k) { return mulAdd (V (kSineTaylor[k + 1]), x2, V (kSineTaylor[k])); };
    const V low = mulAdd (term (2), x4, term (0)), middle = mulAdd (term (6), x4, term (4)), high = mulAdd (term (10), x4, term (8));
    return x * mulAdd (mulAdd (high, x8, middle), x8, low);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::lanes
