#include "engine/math/ReleaseSeries.h"
#include "engine/stages/Ballistics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zbs
{
namespace
{

// The first omitted terms stay below this share of the value within the reach: half a unit in the
// last place.
constexpr double kOmitted = 1.1e-16;

// 1 / k for the series' terms, so that no division sits on their chain.
constexpr double kInverse[] = { 0.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8, 1.0 / 9, 1.0 / 10 };

// Closest to the clamp at 1e-6 s that the polynomial may start.
constexpr double kShortestTau = 2e-6;

} // namespace

template <int Degree>
double ReleaseSeries<Degree>::anchorAt (double x, double fs, const Expansion& e)
{
    static_assert (kTerms < (int) std::size (kInverse));
    double u[kTerms];
    u[0] = 1.0 / (std::max (1e-6, e.tau[0]) * fs);
    const double exact = -std::expm1 (-u[0]);

    anchorX = x;
    p[0] = exact;
    for (int k = 1; k <= kDegree; ++k)
        p[k] = 0.0;
    reachX = 0.0; // exact at the anchor only, unless the expansion below is usable

    if (! (e.tau[0] >= kShortestTau))
        return exact;

    // u = 1 / (tau fs) as a series: the reciprocal of the series of tau fs.
    for (int k = 1; k < kTerms; ++k)
    {
        double sum = 0.0;
        for (int j = 1; j <= k; ++j)
            sum += e.tau[j] * fs * u[k - j];
        u[k] = -u[0] * sum;
    }

    // w = exp(-u) as a series, from w' = -u' w; c = 1 - w.
    double w[kTerms];
    double c[kTerms];
    w[0] = 1.0 - exact;
    c[0] = exact;
    for (int k = 1; k < kTerms; ++k)
    {
        double sum = 0.0;
        for (int j = 1; j <= k; ++j)
            sum += (double) j * u[j] * w[k - j];
        w[k] = -sum * kInverse[k];
        c[k] = -w[k];
    }

    double reach = e.maxReach;
    for (int k = kDegree + 1; k < kTerms; ++k)
        if (c[k] != 0.0)
            reach = std::min (reach, std::pow (kOmitted * std::abs (c[0] / c[k]), 1.0 / k));

    if (! (reach > 0.0))
        return exact;

    for (int k = 1; k <= kDegree; ++k)
        p[k] = c[k];
    reachX = reach;
    return exact;
}

template class ReleaseSeries<5>;
template class ReleaseSeries<6>;

StandardReleaseSeries::Expansion standardReleaseExpansion (double base, double depth, double releaseTime, double g)
{
    StandardReleaseSeries::Expansion e;
    const double e0 = std::exp (-g / 6.0);
    e.tau[0] = (base + depth * e0) * releaseTime;
    double term = depth * e0 * releaseTime;
    for (int k = 1; k < StandardReleaseSeries::kTerms; ++k)
    {
        term *= -1.0 / (6.0 * k);
        e.tau[k] = term;
    }
    e.maxReach = 6.0;
    return e;
}

OptoReleaseSeries::Expansion optoReleaseExpansion (double scale, double memory)
{
    OptoReleaseSeries::Expansion e;
    e.tau[0] = sample::optoSlowReleaseTime (scale, memory);
    e.tau[1] = scale * 2.15;
    e.maxReach = 0.05;
    return e;
}

} // namespace zbs
