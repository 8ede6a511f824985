#pragma once

#include "engine/Channel.h"
#include "engine/oversampling/HalfBandCascade.h"

#include <cstddef>

namespace zbs
{

// What the units' link inputs carry: nothing, each other's detector signal, or an external pair.
enum class LinkRoute { none, crossed, external };

class UnitRest;

// One stretch of the oversampled stream for both units, processed in place: `left` through unit A,
// `right` through unit B, or B not at all when `right` is null (a mono track, where a crossed link
// hears silence). With LinkRoute::external, `linkLeft` and `linkRight` feed A and B. The units are
// configured for the block beforehand; the meters are published afterwards. The plug-in streams
// floats; doubles show the units' results before any rounding to float. Float streams of an even
// length may name a downsampler in `down`: the output then goes through it to the base rate, and
// the stream's samples are left as they come. With a `rest`, silent stretches that leave the units
// as they are skip the work (see UnitRest).
template <typename Sample>
struct UnitStreams
{
    Sample* left = nullptr;
    Sample* right = nullptr;
    LinkRoute route = LinkRoute::none;
    const Sample* linkLeft = nullptr;
    const Sample* linkRight = nullptr;
    size_t numSamples = 0;
    Downsampling down {};
    UnitRest* rest = nullptr;
};

// Sample by sample through pre and post: both detector signals of a sample exist before either
// unit computes its output. The reference the block path is measured against.
template <typename Sample>
void runUnitsPerSample (Channel& a, Channel& b, const UnitStreams<Sample>& streams);

// The same result computed stage by stage over short runs of samples, with the transcendental
// functions evaluated over whole arrays. Allocates nothing.
template <typename Sample>
void runUnits (Channel& a, Channel& b, const UnitStreams<Sample>& streams);

} // namespace zbs
