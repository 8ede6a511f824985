#pragma once

#include "engine/Biquad.h"

// Coefficient design for the unit's filters. Each function rewrites the coefficients only, so a
// section redesigned while running keeps its state and does not click.
namespace zbs::filters
{

// Second-order high-pass, audio-EQ-cookbook form; w0 in radians per sample, alpha = sin(w0) / d.
void setHighPass2 (Biquad& f, double w0, double d);

// Peaking bell, audio-EQ-cookbook form; A is the square root of the linear gain at w0.
void setBell (Biquad& f, double w0, double d, double A);

// First-order high-pass by the bilinear transform, K = tan(pi * fc / fs).
void setHighPass1 (Biquad& f, double K);

// First-order low-pass by the bilinear transform, K = tan(pi * fc / fs).
void setLowPass1 (Biquad& f, double K);

} // namespace zbs::filters
