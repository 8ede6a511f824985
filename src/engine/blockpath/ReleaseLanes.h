#pragma once

#include "engine/Channel.h"
#include "engine/IsaNamespace.h"
#include "engine/blockpath/LaneUnits.h"
#include "engine/math/Lanes.h"
#include "engine/math/ReleaseSeries.h"

// The anchored release polynomials of both lanes: the ballistics' release coefficients without an
// exponential on the chain from sample to sample (see ReleaseSeries.h).
// Like every header of the block path, for its sources alone (one per instruction set): the code
// is in that set's namespace and internal to the source.
namespace zbs::blockpath
{
inline namespace ZB_ISA_NAMESPACE
{
namespace
{

using zbs::lanes::Pair;
using zbs::lanes::pair;
using zbs::lanes::lane;

// The sum of c[k] t^k by Estrin's scheme: neighbouring terms paired first, then pairs of pairs
// with t^2, and so on, so that the chain through t grows with the logarithm of the degree.
template <int N>
ZB_LANE_INLINE Pair estrin (const Pair (&c)[N], Pair t)
{
    Pair level[N];
    for (int k = 0; k < N; ++k)
        level[k] = c[k];
    Pair power = t;
    for (int count = N; count > 1; power = power * power)
    {
        int next = 0;
        for (int k = 0; k < count; k += 2)
            level[next++] = k + 1 < count ? mulAdd (level[k + 1], power, level[k]) : level[k];
        count = next;
    }
    return level[0];
}

// The release polynomials of both lanes, evaluated side by side.
template <typename Series>
struct ReleaseLanes
{
    static constexpr int kDegree = Series::kDegree;

    // The polynomials the units carry in `carried`, each unanchored where the state it follows
    // (`state`) has come near zero.
    ReleaseLanes (const LaneUnits& l, Series Channel::* carried, double Channel::* state)
    {
        for (int k = 0; k < 2; ++k)
        {
            const Channel& c = k == 0 ? l.a.c : l.b.c;
            series[k] = c.*carried;
            series[k].dropIfNearerZero (c.*state);
        }
        takeLanes();
    }

    // Back into the unit of lane k.
    void store (Channel& c, Series Channel::* carried, int k) const { c.*carried = series[k]; }

    // Re-anchors the lanes set in `which` at x, where each unit's release time has the expansion
    // expansionOf (unit, x).
    template <typename ExpansionOf>
    void anchorLanes (int which, Pair x, const LaneUnits& l, ExpansionOf expansionOf)
    {
        for (int k = 0; k < 2; ++k)
        {
            if ((which & (1 << k)) == 0)
                continue;
            const Unit& u = k == 0 ? l.a : l.b;
            const double at = lane (x, k);
            series[k].anchorAt (at, u.c.sampleRate, expansionOf (u, at));
        }
        takeLanes();
    }

    // The lanes among `wanted` whose x, given as its offset t from the anchor, has left the reach.
    ZB_LANE_INLINE int outsideOffset (Pair t, Pair::Mask wanted) const
    {
        return (wanted & notLessOrEqual (abs (t), reach)).bits();
    }

    // c at the offset t from the anchor, by Horner's scheme: two multiplications fewer than Estrin's,
    // where the chain runs through the memory's short steps and not through the polynomial.
    ZB_LANE_INLINE Pair atOffset (Pair t) const
    {
        Pair sum = p[kDegree];
        for (int k = kDegree - 1; k >= 0; --k)
            sum = mulAdd (sum, t, p[k]);
        return sum;
    }

    // One release step x + (T - x) c(x) in the anchor's frame: with x = anchor + t and u = T - anchor,
    // the offset becomes t + (u - t) P(t), here one polynomial in t whose coefficients depend on u
    // alone, so that the chain from sample to sample is a single polynomial evaluation.
    ZB_LANE_INLINE Pair releaseStep (Pair t, Pair u) const
    {
        constexpr int d = kDegree;
        Pair q[d + 2];
        q[0] = u * p[0];
        q[1] = 1.0 + (u * p[1] - p[0]);
        for (int k = 2; k <= d; ++k)
            q[k] = mulSub (u, p[k], p[k - 1]);
        q[d + 1] = negativeLast;
        return estrin (q, t);
    }

    Series series[2];
    Pair anchor = 0.0, reach = -1.0, p[kDegree + 1] {}, negativeLast = 0.0;

private:
    // The lanes' values from the two polynomials.
    void takeLanes()
    {
        anchor = pair (series[0].anchor(), series[1].anchor());
        reach = pair (series[0].reach(), series[1].reach());
        for (int k = 0; k <= kDegree; ++k)
            p[k] = pair (series[0].coefficient (k), series[1].coefficient (k));
        negativeLast = Pair (0.0) - p[kDegree];
    }
};

using StandardRelease = ReleaseLanes<StandardReleaseSeries>;
using OptoRelease = ReleaseLanes<OptoReleaseSeries>;

} // namespace
} // namespace ZB_ISA_NAMESPACE
} // namespace zbs::blockpath
