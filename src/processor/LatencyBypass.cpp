#include "processor/LatencyBypass.h"

#include "engine/UnitRest.h"

#include <algorithm>
#include <cstring>

void LatencyBypass::prepare (int numChannels, int delaySamples, int maxSliceSize, int fadeSamples)
{
    channels = std::max (0, numChannels);
    delay = std::max (0, delaySamples);
    capacity = std::max (1, maxSliceSize);
    step = 1.0f / (float) std::max (1, fadeSamples);
    amount = 0.0f;
    settled = false;
    lines.assign ((size_t) channels * (size_t) (delay + capacity), 0.0f);
}

void LatencyBypass::capture (const float* const* input, int numChannels, int numSamples)
{
    for (int c = 0; c < std::min (numChannels, channels); ++c)
        std::memcpy (line (c) + delay, input[c], sizeof (float) * (size_t) std::min (numSamples, capacity));
}

void LatencyBypass::mix (float* const* output, int numChannels, int numSamples, bool bypassed)
{
    const int count = std::min (numChannels, channels);
    const int n = std::min (numSamples, capacity);
    const float target = bypassed ? 1.0f : 0.0f;

    if (! settled)
    {
        amount = target;
        settled = true;
    }

    float reached = amount;

    for (int c = 0; c < count; ++c)
    {
        float* out = output[c];
        const float* dry = line (c);

        if (amount == target && target == 1.0f)
        {
            std::memcpy (out, dry, sizeof (float) * (size_t) n);
        }
        else if (amount != target)
        {
            float a = amount;
            for (int i = 0; i < n; ++i)
            {
                a = target > a ? std::min (target, a + step) : std::max (target, a - step);
                out[i] += a * (dry[i] - out[i]);
            }
            reached = a;
        }

        // The slice's last `delay` samples become the history the next slice is delayed by.
        std::memmove (line (c), line (c) + n, sizeof (float) * (size_t) delay);
    }

    amount = reached;
}

bool LatencyBypass::restsOnSilence (bool bypassed) const
{
    if (! settled || amount != (bypassed ? 1.0f : 0.0f))
        return false;

    for (int c = 0; c < channels; ++c)
        if (! zbs::silent (line (c), (size_t) delay))
            return false;
    return true;
}
