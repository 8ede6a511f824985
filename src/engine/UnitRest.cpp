/*
 * Lets silent stretches bypass full processing once both units have come to rest. run() looks at
 * the inputs, then the downsampler, then the recorded point, and the first that fails sends the
 * stretch through the full path. A silent stretch away from the point is processed between a
 * snapshot and a comparison, and if nothing moved it becomes the new point. One point is kept, so
 * a later one replaces it.
 */
#include "engine/UnitRest.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace zbs
{
namespace
{

template <typename Sample, typename Bits>
bool allBitsZero (const Sample* x, size_t n)
{
    static_assert (sizeof (Sample) == sizeof (Bits));
    Bits any = 0;
    // Music is told at its first sample, before the loop that any silence takes in full.
    if (n > 0)
    {
        std::memcpy (&any, x, sizeof any);
        if (any != 0)
            return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        // Bits are compared because == would accept -0.0f, whose pattern is 0x80000000. OR-ing
        // them leaves the loop without an early exit.
        Bits b;
        std::memcpy (&b, x + i, sizeof b);
        any |= b;
    }
    return any == 0;
}

bool zeroLanes (__m128 v)
{
    // Each equal 32-bit lane sets four mask bits, so 0xffff means all four lanes are +0. A nonzero
    // lowest lane would give 0xfff0.
    return _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_castps_si128 (v), _mm_setzero_si128())) == 0xffff;
}

uint64_t bitsOf (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// A carried zero's sign shows nowhere: it meets only zeros or absolute values until a nonzero
// sample swamps it, and the output adds the dry +0 last.
uint64_t carriedBits (double x)
{
    return x == 0.0 ? 0 : bitsOf (x);
}

} // namespace

bool silent (const float* x, size_t n) { return allBitsZero<float, uint32_t> (x, n); }
bool silent (const double* x, size_t n) { return allBitsZero<double, uint64_t> (x, n); }

bool silent (const HalfBandCascade& c)
{
    // Only the sections in use are looked at.
    for (int n = 0; n < c.sections; ++n)
        if (! zeroLanes (c.state[n]))
            return false;
    return true;
}

bool silent (const HalfBandDownsampler& d)
{
    return silent (d.cascade) && zeroLanes (d.delayed);
}

UnitRest::Key UnitRest::keyOf (const Channel& a, const Channel& b, LinkRoute route, bool stereo)
{
    return { a.settings, b.settings, a.sampleRate, b.sampleRate, route, stereo };
}

// Has to compare everything keyOf() stores: a condition added to one but not the other would let a
// point hold where it was not recorded.
bool UnitRest::keyMatches (const Channel& a, const Channel& b, LinkRoute route, bool stereo) const
{
    return key.a == a.settings && key.b == b.settings && key.rateA == a.sampleRate && key.rateB == b.sampleRate
        && key.route == route && key.stereo == stereo;
}

// The visiting order defines each value's slot, so store() and matches() both go through here. The
// number of visits must equal kCarriedValues, which sizes the array: with two biquads and five
// scalars including grPeak, 4 + 4 + 4 release values make 12, as does 9 - 1 + 4.
template <typename Visit>
void UnitRest::forEachValue (const Channel& c, Visit&& visit)
{
    int k = 0;
    Channel::forEachCarried ([&] (Channel::Carrier, auto member) {
        if constexpr (std::is_same_v<decltype (member), Biquad Channel::*>)
        {
            visit (k++, carriedBits ((c.*member).s1));
            visit (k++, carriedBits ((c.*member).s2));
        }
        else if (member != &Channel::grPeak)
            visit (k++, carriedBits (c.*member));
    });
    // The release values: the same anchor, settings and rate give the same polynomial, which full
    // processing steps with.
    visit (k++, carriedBits (c.standardRelease.anchor()));
    visit (k++, carriedBits (c.standardRelease.reach()));
    visit (k++, carriedBits (c.slowRelease.anchor()));
    visit (k++, carriedBits (c.slowRelease.reach()));
}

void UnitRest::store (Carried& into, const Channel& c)
{
    forEachValue (c, [&] (int k, uint64_t bits) { into.bits[k] = bits; });
}

bool UnitRest::matches (const Carried& point, const Channel& c)
{
    bool same = true;
    forEachValue (c, [&] (int k, uint64_t bits) { same = same && point.bits[k] == bits; });
    return same;
}

bool UnitRest::filtersAtZero (const Channel& c)
{
    bool zero = true;
    Channel::forEachCarried ([&] (Channel::Carrier, auto member) {
        if constexpr (std::is_same_v<decltype (member), Biquad Channel::*>)
            zero = zero && (c.*member).s1 == 0.0 && (c.*member).s2 == 0.0;
    });
    return zero;
}

bool UnitRest::holds (const Channel& a, const Channel& b, LinkRoute route, bool stereo) const
{
    // The recorded flag is needed because the points start out filled with zeros, which units with
    // zeroed state could match.
    return enabled && recorded && keyMatches (a, b, route, stereo) && matches (pointA, a) && matches (pointB, b);
}

void UnitRest::passResting (Channel& a, Channel& b) const
{
    // Taking the maximum keeps a higher peak already reached: with a resting peak of 2, a meter at
    // 3 stays at 3 and one at 0 rises to 2.
    a.grPeak = std::max (a.grPeak, peakA);
    b.grPeak = std::max (b.grPeak, peakB);
}

template <typename Sample>
void UnitRest::run (Channel& a, Channel& b, const UnitStreams<Sample>& streams, FullPath<Sample> full)
{
    const size_t n = streams.numSamples;
    const bool stereo = streams.right != nullptr;
    // When disabled this is false, so nothing is skipped or recorded. An external route reads n
    // samples from both link pointers, even in mono.
    const bool silentIn = enabled && silent (streams.left, n) && (! stereo || silent (streams.right, n))
                       && (streams.route != LinkRoute::external || (silent (streams.linkLeft, n) && silent (streams.linkRight, n)));

    HalfBandDownsampler* down = nullptr;
    if constexpr (std::is_same_v<Sample, float>)
        down = streams.down.filter;

    // Silent input is not enough while the downsampler still holds a tail: skipping then would cut
    // the tail off and leave it in the state.
    if (! silentIn || (down != nullptr && ! silent (*down)))
    {
        full (a, b, streams);
        return;
    }

    if (holds (a, b, streams.route, stereo))
    {
        passResting (a, b);
        if constexpr (std::is_same_v<Sample, float>)
            if (down != nullptr)
            {
                // The downsampler is not run, so its output buffers must be cleared here. Without
                // one, the streams already hold the silence that is the output.
                std::fill (streams.down.left, streams.down.left + n / 2, 0.0f);
                if (streams.down.right != nullptr)
                    std::fill (streams.down.right, streams.down.right + n / 2, 0.0f);
            }
        return;
    }

    // A silent stretch the units may rest through: record the point if it hands the state back.
    store (beforeA, a);
    store (beforeB, b);
    // Kept apart from the snapshots, which leave grPeak out.
    const double peakBeforeA = a.grPeak, peakBeforeB = b.grPeak;
    full (a, b, streams);

    bool outputSilent = true;
    // With a downsampler the output lies in its buffers, so the streams' own samples are not
    // consulted. Its state must also be zero again, as a skipped stretch leaves it untouched.
    if constexpr (std::is_same_v<Sample, float>)
        if (down != nullptr)
            outputSilent = silent (*down) && silent (streams.down.left, n / 2)
                        && (streams.down.right == nullptr || silent (streams.down.right, n / 2));
    if (down == nullptr)
        outputSilent = silent (streams.left, n) && (! stereo || silent (streams.right, n));

    // The peak a point raises the meter to shows only from a restarted peak.
    if (outputSilent && bitsOf (peakBeforeA) == 0 && bitsOf (peakBeforeB) == 0 && filtersAtZero (a) && filtersAtZero (b)
        && matches (beforeA, a) && matches (beforeB, b))
    {
        recorded = true;
        key = keyOf (a, b, streams.route, stereo);
        // The snapshots just matched the units' present state, so they serve as the resting point
        // without being taken again.
        pointA = beforeA;
        pointB = beforeB;
        // Both peaks started from zero, so these are what the stretch itself reached. Had one
        // started at 4 with a resting reduction of 1.5, 4 would be stored and every skipped
        // stretch would raise the meter to it.
        peakA = a.grPeak;
        peakB = b.grPeak;
    }
}

template void UnitRest::run (Channel&, Channel&, const UnitStreams<float>&, FullPath<float>);
template void UnitRest::run (Channel&, Channel&, const UnitStreams<double>&, FullPath<double>);

} // namespace zbs
