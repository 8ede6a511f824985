#include "processor/ParameterText.h"

#include <cmath>

namespace zbtext
{
juce::String knobText (float value)
{
    return juce::String (value, 1);
}

juce::String percentText (float value)
{
    // Explicit ties-to-even, independent of the floating-point rounding mode a host may have set.
    const double v = value;
    double rounded = std::floor (v + 0.5);
    if (rounded - v == 0.5 && std::fmod (rounded, 2.0) != 0.0)
        rounded -= 1.0;
    return juce::String ((long long) rounded) + "%";
}
} // namespace zbtext
