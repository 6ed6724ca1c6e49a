#pragma once
#include <cmath>
#include "engine/Numbers.h"

// Small helpers shared by the whole game. A vector is float[3] (x, y up, z), a matrix float[9]
// stored row after row. Every intermediate is a float, rounded after each product and each
// addition in the order written: animals, hunter and items depend on the exact results.
// Angles are degrees unless stated.

// Matrices and vectors (the copy, dot and normalize inline: every pass of a move asks them).
void MatrixIdentity(float m[9]);
void VectorClear(float v[3]);
inline float* VectorCopy(float destination[3], const float source[3]) {   // answers destination
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
    return destination;
}
void MatrixCopy(float destination[9], const float source[9]);
void VectorMulMatrix(float v[3], const float m[9]);                 // v := v × M (row vector)
inline float VectorDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void VectorAdd(float a[3], const float b[3]);                       // a += b
void VectorScale(float v[3], float s);
inline void VectorNormalize(float v[3]) {   // a zero vector stays zero
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    const float inv = 1.0f / length;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}
float VectorDistanceSq(const float a[3], const float b[3]);
void DegreesToUVN(float pitch, float heading, float roll, float out[9]);   // RadianusToUVN in degrees
void HeadingToUVN(float heading, float out[9]);                             // DegreesToUVN(0, heading, 0)
void CopyFloat4(const void* object, float out[4]);                 // the object's first four floats

// Horizontal plane (x and z only).
float Distance2D(const float a[3], const float b[3]);
// Inline: the registry's lookups take it for every agent they pass.
inline float DistanceSq2D(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return dx * dx + dz * dz;
}
// Unit direction from -> to in the plane (y = 0); answers the distance. Zero when the points meet.
float Direction2D(const float from[3], const float to[3], float out[3]);

// Numbers.
// Moves value towards target by factor of the gap, never past the target.
float Approach(float value, float target, float factor);
// Arc cosine in radians with x clamped to -1..1 (a dot product of unit vectors may stray past).
float SafeAcos(float x);
// Smallest of |a - b|, |a + 360 - b|, |a - 360 - b|; with rewrap, a is moved by a turn so that it
// ends within 180 degrees of b. Ties: d0 over d1, d2 over both.
float AngleDiff(float* a, float b, int rewrap);
float AngleDiff(float a, float b);
float SlopeAngleDeg(float a, float b, float scale);   // atan((b - a) × scale) in degrees
