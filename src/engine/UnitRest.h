#pragma once

#include "engine/oversampling/HalfBandCascade.h"
#include "engine/UnitBlock.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zbs
{

// Digital silence through units whose carried values have all stopped moving changes nothing but
// their meter peaks. A point qualifies when its filter sections hold zeros (fed zeros, they give
// zeros; near zero, flush-to-zero can hold a section in a tiny cycle instead) and a whole
// silent stretch hands every other value back bit for bit: those glide and decay monotonically at
// silence, so they then stand still at every sample. A point holds for its settings, rate and
// route; each is recorded as it is met, and later silent stretches from it are skipped. The same
// for float and double streams.
class UnitRest
{
public:
    template <typename Sample>
    using FullPath = void (*) (Channel&, Channel&, const UnitStreams<Sample>&);

    // Runs the streams through `full`, unless the units rest on the recorded point and the streams
    // (link inputs and downsampler included) are silent: then only the meter peaks move, as `full`
    // would move them, and the downsampler's output is silence.
    template <typename Sample>
    void run (Channel& a, Channel& b, const UnitStreams<Sample>& streams, FullPath<Sample> full);

    // Whether a silent stretch on `route` (B taking part when stereo) leaves both units as they are.
    bool holds (const Channel& a, const Channel& b, LinkRoute route, bool stereo) const;

    // What a resting stretch changes: each unit's reduction peak, raised to the reduction it rests at.
    void passResting (Channel& a, Channel& b) const;

    // Off, every stretch goes through full processing: the tests hold the two equal.
    bool enabled = true;

    // The anchor and reach of each of a unit's two release polynomials.
    static constexpr int kReleaseValues = 2 * 2;

    // One unit's carried values as bits, its meter peak left out (publishing restarts it every block),
    // and its release values.
    static constexpr int kCarriedValues = [] {
        int count = 0;
        Channel::forEachCarried ([&count] (Channel::Carrier, auto member) {
            count += std::is_same_v<decltype (member), Biquad Channel::*> ? 2 : 1;
        });
        return count - 1 + kReleaseValues;
    }();

    struct Carried
    {
        uint64_t bits[kCarriedValues];
    };

private:
    // The conditions a point holds under: both units' settings and rates, the route, mono or stereo.
    struct Key
    {
        ChannelSettings a, b;
        double rateA = 0.0, rateB = 0.0;
        LinkRoute route = LinkRoute::none;
        bool stereo = false;
    };

    static Key keyOf (const Channel& a, const Channel& b, LinkRoute route, bool stereo);
    bool keyMatches (const Channel& a, const Channel& b, LinkRoute route, bool stereo) const;
    // Visits each carried value's bits in order, compared and kept in place, off the stack.
    template <typename Visit>
    static void forEachValue (const Channel& c, Visit&& visit);
    static void store (Carried& into, const Channel& c);
    static bool matches (const Carried& point, const Channel& c);
    static bool filtersAtZero (const Channel& c);

    bool recorded = false;
    Key key;
    Carried pointA {}, pointB {};
    Carried beforeA {}, beforeB {}; // a stretch's starting state, kept here rather than on the audio thread's stack
    double peakA = 0.0, peakB = 0.0; // the reduction each unit's meter peak reaches at the point
};

// Whether n samples are all exactly +0 (a negative zero counts as sound: it can change a sign later).
bool silent (const float* x, size_t n);
bool silent (const double* x, size_t n);

// Whether a cascade's or a downsampler's states are all exactly +0, where silence keeps them.
bool silent (const HalfBandCascade& c);
bool silent (const HalfBandDownsampler& d);

} // namespace zbs
