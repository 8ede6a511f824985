#pragma once

namespace zbs
{

// One filter section in transposed direct form II; coefficients are already divided by a0.
// First-order sections leave b2 = a2 = 0. A new section passes its input unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clearState()
    {
        s1 = 0.0;
        s2 = 0.0;
    }
};

} // namespace zbs
