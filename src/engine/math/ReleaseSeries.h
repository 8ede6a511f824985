#pragma once

#include <cmath>

namespace zbs
{

// A release coefficient c(x) = 1 - exp(-1 / (max(1e-6, tau(x)) * fs)) that follows a slowly moving
// state x: the reduction in dB for the standard ballistics, the memory for the opto's slow envelope.
// The ballistics are a chain from one sample to the next, and two exponentials per link would set
// its pace; this keeps c as a Taylor polynomial of degree kDegree around an anchor, so that a link
// costs a few multiplications. The polynomial is used within `reach` of the anchor, where its first
// omitted terms are below half a unit in the last place of c; the caller re-anchors when x leaves
// the reach. The constant term comes from expm1, so c is accurate to a few units in the last place
// (the plain form 1 - exp(...) loses digits to cancellation, up to 1e-11 of c for the longest
// releases).
template <int Degree>
class ReleaseSeries
{
public:
    static constexpr int kDegree = Degree;
    static constexpr int kTerms = kDegree + 3; // two more terms than used, to bound the remainder

    // The Taylor coefficients of tau (seconds) around an anchor.
    struct Expansion
    {
        double tau[kTerms] {};
        double maxReach = 0.0; // never reach further than this from the anchor
    };

    // Anchors the polynomial at x, where tau has the expansion e; returns c(x).
    double anchorAt (double x, double fs, const Expansion& e);

    double anchor() const { return anchorX; }
    double reach() const { return reachX; } // negative until first anchored
    double coefficient (int k) const { return p[k]; }

    // Unanchored again where x has come far nearer zero than the anchor: a step taken far from the
    // anchor rounds to the anchor's scale, which near zero, where a state comes to rest, would keep
    // it from standing still.
    void dropIfNearerZero (double x)
    {
        if (std::abs (x) * 0x1p20 < std::abs (anchorX))
            reachX = -1.0;
    }

private:
    double anchorX = 0.0;
    double reachX = -1.0;
    double p[kDegree + 1] {};
};

// The standard release moves its state by tens of dB a second: degree 6 has three times the reach
// of degree 5, so it re-anchors a third as often, and evaluated by Estrin's scheme its chain is no
// longer. The opto's memory moves slowly.
using StandardReleaseSeries = ReleaseSeries<6>;
using OptoReleaseSeries = ReleaseSeries<5>;

extern template class ReleaseSeries<5>;
extern template class ReleaseSeries<6>;

// The standard release time tau(g) = (base + depth exp(-g / 6)) releaseTime around a reduction of
// g dB (see releaseScale).
StandardReleaseSeries::Expansion standardReleaseExpansion (double base, double depth, double releaseTime, double g);

// The opto's slow release time, linear in the memory (see optoSlowReleaseTime), around `memory`.
OptoReleaseSeries::Expansion optoReleaseExpansion (double scale, double memory);

} // namespace zbs
