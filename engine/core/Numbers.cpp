#include "engine/Numbers.h"
#include <climits>
#include <cmath>

int FloatToInt(float x) {
    // The rounding mode is never changed, so nearbyint rounds to nearest, ties to even.
    const float r = std::nearbyint(x);
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) return INT_MIN;
    return static_cast<int>(r);
}

int FloatFloorToInt(float x) { return FloatToInt(x - 0.4999f); }

int VolumeToAttenuation(int interfaceVolumePercent) {
    int v = interfaceVolumePercent;
    if (v < 0) v = 0;
    if (v > 100) v = 100;
    return FloatToInt(10000.0f * std::sqrt(std::sqrt(static_cast<float>(v) / 100.0f)) - 10000.0f);
}
