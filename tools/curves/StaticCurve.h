#pragma once

#include <vector>

// The static curve of one ratio position, measured on the engine's unit model itself.
namespace zbcurves
{

struct CurvePoint
{
    double inputDb;  // peak level of the steady sine fed to the unit, dBFS
    double outputDb; // peak level of the same tone at the unit's output, dBFS
};

// Unit gain in and out (Input 3.75, Output 5), Attack and Release 5, Audio and Detector "Norm".
constexpr float kUnityInput = 3.75f;

// Feeds a unit running at `oversampledRate` a steady 1 kHz sine at each level from `lowestDb` to 0 dBFS
// in `stepDb` steps, lets it settle and reads the tone's level at the output.
std::vector<CurvePoint> measureStaticCurve (int ratioIndex, double lowestDb, double stepDb, double oversampledRate);

} // namespace zbcurves
