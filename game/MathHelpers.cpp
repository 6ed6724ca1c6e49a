/*
 * Does vector, matrix and angle arithmetic on plain float arrays that the caller owns.
 * DegreesToUVN and HeadingToUVN turn degrees into sine and cosine pairs through SinCos and hand
 * them to SinCosToUVN, which fills the nine floats. No function here keeps state between calls.
 */
#include "game/MathHelpers.h"
#include <cmath>
#include <cstring>
#include "engine/VectorMath.h"

void MatrixIdentity(float m[9]) {
    // In a 3x3 matrix stored row after row the diagonal sits at indices 0, 4 and 8, the multiples
    // of 4.
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void VectorClear(float v[3]) { v[0] = v[1] = v[2] = 0.0f; }

void MatrixCopy(float destination[9], const float source[9]) {
    for (int i = 0; i < 9; ++i) destination[i] = source[i];
}

void VectorMulMatrix(float v[3], const float m[9]) {
    // Saved first, because the loop overwrites v while later components still need the old values.
    const float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i) v[i] = x * m[i] + y * m[3 + i] + z * m[6 + i];
}

void VectorAdd(float a[3], const float b[3]) {
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
}

void VectorScale(float v[3], float s) {
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

float VectorDistanceSq(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

namespace {
// sin and cos of x; for a zero (of either sign) the exact answers without the library: most
// frames asked have neither pitch nor roll.
inline void SinCos(float x, float* sine, float* cosine) {
    if (x == 0.0f) {
        *sine = x;
        *cosine = 1.0f;
    } else {
        *sine = std::sin(x);
        *cosine = std::cos(x);
    }
}
}  // namespace

void DegreesToUVN(float pitch, float heading, float roll, float out[9]) {
    constexpr float DEG = 0.017453292f;
    // RadianusToUVN's sums, in its order, bit for bit.
    float sp, cp, sy, cy, sr, cr;
    SinCos(pitch * DEG, &sp, &cp);
    SinCos(heading * DEG, &sy, &cy);
    SinCos(roll * DEG, &sr, &cr);
    SinCosToUVN(sp, cp, sy, cy, sr, cr, out);
}

void HeadingToUVN(float heading, float out[9]) {
    constexpr float DEG = 0.017453292f;
    // A zero angle's sine is the angle (+0 here) and its cosine 1, as SinCos gives them.
    float sy, cy;
    SinCos(heading * DEG, &sy, &cy);
    SinCosToUVN(0.0f, 1.0f, sy, cy, 0.0f, 1.0f, out);
}

// Copies 16 bytes with memcpy, so object needs that many readable bytes but no float alignment.
void CopyFloat4(const void* object, float out[4]) { std::memcpy(out, object, 4 * sizeof(float)); }

float Distance2D(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

float Direction2D(const float from[3], const float to[3], float out[3]) {
    out[0] = to[0] - from[0];
    out[1] = 0.0f;
    out[2] = to[2] - from[2];
    const float length = std::sqrt(out[2] * out[2] + out[0] * out[0]);
    // Differences small enough for their squares to underflow also land here, so out is cleared;
    // going on would divide by zero.
    if (length == 0.0f) {
        out[0] = out[2] = 0.0f;
        return length;
    }
    const float inv = 1.0f / length;
    out[0] *= inv;
    out[2] *= inv;
    return length;
}

float SafeAcos(float x) {
    // NaN fails both comparisons of the clamp below and would reach acos unchanged.
    if (std::isnan(x)) return 0.0f;
    return std::acos(x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x);
}

float Approach(float value, float target, float factor) {
    if (value == target) return value;
    // From 10 towards 20, factor 0.25 gives 12.5, while factor 1.5 gives 25 and is cut back to 20.
    float v = value + (target - value) * factor;
    if (value < target) {
        if (v > target) v = target;
    } else {
        if (v < target) v = target;
    }
    return v;
}

float AngleDiff(float* a, float b, int rewrap) {
    const float d1 = std::fabs(*a + 360.0f - b);
    const float d0 = std::fabs(*a - b);
    const float d2 = std::fabs(*a - 360.0f - b);
    // For a = 350 and b = 10, d0 is 340, d1 is 700 and d2 is 20: the answer is 20, and rewrap
    // leaves a at -10. Just one turn either way is tried, so angles more than 540 degrees apart
    // still answer over 180.
    if (d1 < d0) {
        if (d1 < d2) {
            if (rewrap) *a += 360.0f;
            return d1;
        }
        if (rewrap) *a -= 360.0f;
        return d2;
    }
    if (d0 < d2) return d0;
    if (rewrap) *a -= 360.0f;
    return d2;
}

float AngleDiff(float a, float b) { return AngleDiff(&a, b, 0); }

float SlopeAngleDeg(float a, float b, float scale) {
    const float x = (b - a) * scale;
    // With a = 0, b = 2 and scale 0.5 the slope is 1, about 45 degrees.
    return static_cast<float>(std::atan(static_cast<double>(x))) * 57.29578f;
}

