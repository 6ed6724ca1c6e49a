#pragma once

// Engine vector maths. A vector is float[3] (x east, y up, z north); a matrix is float[9],
// three rows (0 right, 1 up, 2 forward) stored row after row; points are row vectors (v × M).
//
// Angle conventions, fixed here once for the whole game:
// - Headings are compass degrees: 0 faces +z (north), 90 faces +x (east).
// - A direction's pitch (AnglesToVector, VectorToAngles) is degrees above the horizon; a
//   frame's pitch (RadianusToUVN, and so a body's and a camera's) is degrees below it:
//   positive pitch tilts row 2 downwards.
// - AnglesToVector and VectorToAngles take and give DEGREES (every caller passes degrees);
//   RadianusToUVN takes RADIANS.
// - RadianusToUVN(pitch, yaw, roll): yaw turns about the vertical axis with the opposite
//   sign of a compass heading, so DegreesToUVN(0, -h, 0) has row 2 = AnglesToVector(0, h).
//   Roll turns rows 0 and 1 about row 2 (positive roll lifts the right side). Roll is
//   applied first, then pitch, then yaw.
// - Every frame is right-handed in the sense right × up = forward.
// - MatrixMul(a, b) is the product a × b: applied to a row vector, a acts first, then b.

void AnglesToVector(float pitchDegrees, float headingDegrees, float out[3]);
void VectorToAngles(const float v[3], float* pitchDegrees, float* headingDegrees); // heading in 0..360
void RadianusToUVN(float pitch, float yaw, float roll, float out[9]);
// RadianusToUVN's frame from the sines and cosines of its three angles.
inline void SinCosToUVN(float sp, float cp, float sy, float cy, float sr, float cr, float out[9]) {
    // Frame after pitch and yaw (the heading is -yaw); positive pitch tips the forward row down.
    const float right[3] = {cy, 0.0f, sy};
    const float up[3] = {-sy * sp, cp, cy * sp};
    const float forward[3] = {-sy * cp, -sp, cy * cp};
    for (int i = 0; i < 3; ++i) {
        out[i] = cr * right[i] + sr * up[i];
        out[3 + i] = cr * up[i] - sr * right[i];
        out[6 + i] = forward[i];
    }
}
void MatrixMul(const float a[9], const float b[9], float out[9]);                // out = a × b; out may alias
// Upright frame looking along forward: right stays horizontal, up as close to +y as it can be.
// A vertical forward takes +x as its right; a zero forward gives the identity.
void CreateUVNFromVector(const float forward[3], float out[9]);
// Frame looking along direction with up as near to the given up as possible; an up parallel
// to the direction falls back to CreateUVNFromVector.
void CreateUVNFromDirUp(const float direction[3], const float up[3], float out[9]);
void InterpolVector(const float a[3], const float b[3], float t, float out[3]);     // a + (b - a) t
// Closest point to point on the infinite line through lineA and lineB (lineA when they meet).
// Inline: the physics' wall cuts ask it on every pass of a move.
inline void GetClosestPointOnLine(const float lineA[3], const float lineB[3], const float point[3], float out[3]) {
    const float d[3] = {lineB[0] - lineA[0], lineB[1] - lineA[1], lineB[2] - lineA[2]};
    const float lenSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float a[3] = {lineA[0], lineA[1], lineA[2]};
    if (!(lenSq > 0.0f)) {
        for (int i = 0; i < 3; ++i) out[i] = a[i];
        return;
    }
    const float t = ((point[0] - a[0]) * d[0] + (point[1] - a[1]) * d[1] + (point[2] - a[2]) * d[2]) / lenSq;
    for (int i = 0; i < 3; ++i) out[i] = a[i] + d[i] * t;
}
