#pragma once

#include "engine/IsaNamespace.h"

namespace zbs
{
inline namespace ZB_ISA_NAMESPACE
{

// Calls body (j, inputOf (j)) for j from 0 to numSamples - 1, asking for each input two samples
// ahead: however long its own computation (loads, conversions, gains), it is done by the time a
// loop's chains need it, instead of sitting in front of them in the reorder window.
template <typename Input, typename InputOf, typename Body>
ZB_LANE_INLINE void forEachTwoAhead (int numSamples, InputOf inputOf, Body body)
{
    Input next = numSamples > 0 ? inputOf (0) : Input {};
    Input afterNext = numSamples > 1 ? inputOf (1) : Input {};
    for (int j = 0; j < numSamples; ++j)
    {
        const Input input = next;
        next = afterNext;
        if (j + 2 < numSamples)
            afterNext = inputOf (j + 2);
        body (j, input);
    }
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs
