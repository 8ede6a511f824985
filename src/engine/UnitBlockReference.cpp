/*
 * Steps both units through a stretch one sample at a time, with pre() giving each detector signal
 * and post() writing the output over the input. The route decides what each post() receives. A
 * float stream that names a downsampler is reduced only after the whole loop, from the finished
 * outputs.
 */
#include "engine/UnitBlock.h"

#include <type_traits>

namespace zbs
{

template <typename Sample>
void runUnitsPerSample (Channel& a, Channel& b, const UnitStreams<Sample>& streams)
{
    Sample* left = streams.left;
    Sample* right = streams.right;

    for (size_t i = 0; i < streams.numSamples; ++i)
    {
        const double dA = a.pre (left[i]);
        const double dB = right != nullptr ? b.pre (right[i]) : 0.0;

        double linkA = 0.0, linkB = 0.0;
        if (streams.route == LinkRoute::crossed)
        {
            linkA = dB;
            linkB = dA;
        }
        else if (streams.route == LinkRoute::external)
        {
            linkA = streams.linkLeft[i];
            linkB = streams.linkRight[i];
        }

        left[i] = (Sample) a.post (linkA);
        if (right != nullptr)
            right[i] = (Sample) b.post (linkB);
    }

    // In mono the left stream serves as both inputs. The count is per output channel: 64 stream
    // samples give 32.
    if constexpr (std::is_same_v<Sample, float>)
        if (streams.down.filter != nullptr)
            downsample (*streams.down.filter, left, right != nullptr ? right : left, streams.down.left, streams.down.right,
                        (int) (streams.numSamples / 2));
}

template void runUnitsPerSample (Channel&, Channel&, const UnitStreams<float>&);
template void runUnitsPerSample (Channel&, Channel&, const UnitStreams<double>&);

} // namespace zbs
