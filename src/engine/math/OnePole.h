#pragma once

#include "engine/IsaNamespace.h"
#include "engine/math/ValueForms.h"

#include <algorithm>
#include <cmath>

// One-pole smoothers: their coefficient for a time constant, and their step.
namespace zbs::sample
{
inline namespace ZB_ISA_NAMESPACE
{

// Coefficient of a one-pole smoother with time constant tau seconds at rate fs: 1 - exp(exponent).
inline double onePoleExponent (double tau, double fs) { return -1.0 / (std::max (1e-6, tau) * fs); }
inline double onePole (double tau, double fs) { return 1.0 - std::exp (onePoleExponent (tau, fs)); }

// One step of a one-pole follower toward target.
template <typename V>
ZB_LANE_INLINE V follow (V state, V target, V coeff)
{
    return mulAdd (target - state, coeff, state);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::sample
