#pragma once

#include "engine/IsaNamespace.h"

// Loops whose steps are staged over neighbouring indices: a long chain within one index, written
// as one step, holds the reorder window while the chains from index to index wait behind it.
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

// Three stages over the indices from `from` to n - 1, each a step behind the one before it:
// second (first (i)) and third (that, i), with first (i + 2), second (for i + 1) and third (for
// i) side by side in one step of the loop, so that a long chain through the three does not hold
// back the next index's start.
template <typename First, typename Second, typename Third>
ZB_LANE_INLINE void pipelineThree (int from, int n, First first, Second second, Third third)
{
    if (n <= from)
        return;
    auto a = first (from);
    decltype (second (a)) b {};
    if (from + 1 < n)
    {
        b = second (a);
        a = first (from + 1);
    }
    for (int i = from + 2; i < n; ++i)
    {
        third (b, i - 2);
        b = second (a);
        a = first (i);
    }
    if (from + 1 < n)
        third (b, n - 2);
    third (second (a), n - 1);
}

} // namespace ZB_ISA_NAMESPACE
} // namespace zbs
