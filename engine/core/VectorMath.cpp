/*
 * Converts between angles, direction vectors and 3 x 3 bases. A basis holds right, up and forward
 * as rows 0, 1 and 2, with y as world up and heading 0 along +z. Input too short or too steep to
 * define a basis falls back to fixed axes, so the builders still fill out.
 */
#include "engine/VectorMath.h"
#include <cmath>

namespace {
constexpr float DEG = 0.017453292f;
constexpr float RAD_TO_DEG = 57.29578f;

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Normalises in place; answers 0 for a vector too short to give a direction.
bool Normalize(float v[3]) {
    const float len = Length(v);
    // Written as a negated test so that a NaN length is refused too.
    if (!(len > 1e-20f)) return false;
    const float inv = 1.0f / len;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
    return true;
}

void Cross(const float a[3], const float b[3], float out[3]) {
    // Computed in locals first, so out may be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Identity(float m[9]) {
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}
}

// Pitch 0 with heading 90 gives (1, 0, 0); pitch 90 gives (0, 1, 0) within rounding, whatever the
// heading.
void AnglesToVector(float pitchDegrees, float headingDegrees, float out[3]) {
    const float p = pitchDegrees * DEG, h = headingDegrees * DEG;
    out[0] = std::sin(h) * std::cos(p);
    out[1] = std::sin(p);
    out[2] = std::cos(h) * std::cos(p);
}

void VectorToAngles(const float v[3], float* pitchDegrees, float* headingDegrees) {
    const float flat = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    float pitch = 0.0f, heading = 0.0f;
    // A vertical vector gets pitch 90 or -90 and heading 0; a zero vector gets 0 for both.
    if (flat > 0.0f || v[1] != 0.0f) pitch = std::atan2(v[1], flat) * RAD_TO_DEG;
    if (flat > 0.0f) {
        heading = std::atan2(v[0], v[2]) * RAD_TO_DEG;
        // Brings atan2's range into 0 to 360: (-1, 0, 0) gives -90, which becomes 270.
        if (heading < 0.0f) heading += 360.0f;
        // A tiny negative heading plus 360 can round to exactly 360, which must become 0.
        if (heading >= 360.0f) heading -= 360.0f;
    }
    if (pitchDegrees) *pitchDegrees = pitch;
    if (headingDegrees) *headingDegrees = heading;
}

void RadianusToUVN(float pitch, float yaw, float roll, float out[9]) {
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cr = std::cos(roll), sr = std::sin(roll);
    SinCosToUVN(sp, cp, sy, cy, sr, cr, out);
}

void MatrixMul(const float a[9], const float b[9], float out[9]) {
    // The product is built aside because out may be a or b.
    float r[9];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
        }
    }
    for (int i = 0; i < 9; ++i) out[i] = r[i];
}

void CreateUVNFromVector(const float forward[3], float out[9]) {
    float f[3] = {forward[0], forward[1], forward[2]};
    if (!Normalize(f)) { Identity(out); return; }
    const float worldUp[3] = {0.0f, 1.0f, 0.0f};
    float right[3];
    Cross(worldUp, f, right);
    // Looking straight up or down leaves no cross product, so +x serves as right: forward (0, 1,
    // 0) then gives up (0, 0, -1).
    if (!Normalize(right)) { right[0] = 1.0f; right[1] = 0.0f; right[2] = 0.0f; }
    float up[3];
    Cross(f, right, up);
    Normalize(up);
    for (int i = 0; i < 3; ++i) {
        out[i] = right[i];
        out[3 + i] = up[i];
        out[6 + i] = f[i];
    }
}

void CreateUVNFromDirUp(const float direction[3], const float up[3], float out[9]) {
    float f[3] = {direction[0], direction[1], direction[2]};
    if (!Normalize(f)) { Identity(out); return; }
    float right[3];
    Cross(up, f, right);
    // An up parallel to the direction, or zero, says nothing about roll; world up takes its place.
    if (!Normalize(right)) { CreateUVNFromVector(f, out); return; }
    float u[3];
    Cross(f, right, u);
    Normalize(u);
    for (int i = 0; i < 3; ++i) {
        out[i] = right[i];
        out[3 + i] = u[i];
        out[6 + i] = f[i];
    }
}

void InterpolVector(const float a[3], const float b[3], float t, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}
