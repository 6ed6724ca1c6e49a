/*
 * Turns two angles in degrees into a unit vector: pitch 30, heading 90 gives about (0.87, 0.5, 0).
 */
#include "engine/VectorMath.h"
#include <cmath>

namespace {
constexpr float DEG = 0.017453292f;
}

void AnglesToVector(float pitchDegrees, float headingDegrees, float out[3]) {
    const float p = pitchDegrees * DEG, h = headingDegrees * DEG;
    out[0] = std::sin(h) * std::cos(p);
    out[1] = std::sin(p);
    out[2] = std::cos(h) * std::cos(p);
}
