#include "engine/FilterDesign.h"

#include <cmath>

namespace zbs::filters
{

void setHighPass2 (Biquad& f, double w0, double d)
{
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) / d;
    const double a0 = 1.0 + alpha;
    f.b0 = ((1.0 + cosW) / 2.0) / a0;
    f.b1 = (-(1.0 + cosW)) / a0;
    f.b2 = ((1.0 + cosW) / 2.0) / a0;
    f.a1 = (-2.0 * cosW) / a0;
    f.a2 = (1.0 - alpha) / a0;
}

void setBell (Biquad& f, double w0, double d, double A)
{
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) / d;
    const double a0 = 1.0 + alpha / A;
    f.b0 = (1.0 + alpha * A) / a0;
    f.b1 = (-2.0 * cosW) / a0;
    f.b2 = (1.0 - alpha * A) / a0;
    f.a1 = (-2.0 * cosW) / a0;
    f.a2 = (1.0 - alpha / A) / a0;
}

void setHighPass1 (Biquad& f, double K)
{
    f.b0 = 1.0 / (1.0 + K);
    f.b1 = -1.0 / (1.0 + K);
    f.b2 = 0.0;
    f.a1 = (K - 1.0) / (K + 1.0);
    f.a2 = 0.0;
}

void setLowPass1 (Biquad& f, double K)
{
    f.b0 = K / (K + 1.0);
    f.b1 = K / (K + 1.0);
    f.b2 = 0.0;
    f.a1 = (K - 1.0) / (K + 1.0);
    f.a2 = 0.0;
}

} // namespace zbs::filters
