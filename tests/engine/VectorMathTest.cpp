/*
 * Pins down the conventions of the engine's vector and matrix helpers: y is up, +z north, +x east.
 * Matrices are nine floats in rows of right, up and forward. Direction angles are in degrees,
 * while RadianusToUVN takes radians and turns the opposite way, so the tests convert and negate
 * between them. The tests also fix what degenerate input gives, such as a zero vector, a parallel
 * up or a line of no length.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "engine/VectorMath.h"

namespace {
// Degrees to radians, pi / 180.
constexpr float DEG = 0.017453292f;

void ExpectVec(const float* a, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(a[0], x, tol);
    EXPECT_NEAR(a[1], y, tol);
    EXPECT_NEAR(a[2], z, tol);
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The output must not be one of the inputs: out[0] is written before a[0] and b[0] are read for
// the later components.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Rows unit length, orthogonal, right × up = forward.
void ExpectFrame(const float m[9]) {
    // Row i starts at m + 3 * i: 0 is right, 3 is up, 6 is forward.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Dot(m + 3 * i, m + 3 * i), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(m, m + 3), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(m, m + 6), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(m + 3, m + 6), 0.0f, 1e-5f);
    float c[3];
    // Lengths and right angles alone would also pass a mirrored frame; the cross product fixes the
    // handedness.
    Cross(m, m + 3, c);
    ExpectVec(c, m[6], m[7], m[8]);
}
}

TEST(VectorMath, CompassHeadings) {
    float v[3];
    AnglesToVector(0, 0, v);
    ExpectVec(v, 0, 0, 1);   // north
    AnglesToVector(0, 90, v);
    ExpectVec(v, 1, 0, 0);   // east
    AnglesToVector(0, 180, v);
    ExpectVec(v, 0, 0, -1);
    AnglesToVector(90, 0, v);
    ExpectVec(v, 0, 1, 0);   // positive pitch looks up
}

TEST(VectorMath, VectorToAnglesInvertsAnglesToVector) {
    // Pitches stop short of 90 either way, since a vertical direction has no heading to recover.
    const float pitches[] = {-80, -30, 0, 10, 45, 89};
    const float headings[] = {0, 1, 45, 90, 135, 180, 225, 270, 359};
    for (float p : pitches) {
        for (float h : headings) {
            float v[3], pitch, heading;
            AnglesToVector(p, h, v);
            VectorToAngles(v, &pitch, &heading);
            EXPECT_NEAR(pitch, p, 1e-3f);
            // 359.9996 and 0 are the same heading
            float d = std::fabs(heading - h);
            // Differences are taken the short way round: 359.9996 against 0 gives 0.0004.
            if (d > 180) d = 360 - d;
            EXPECT_NEAR(d, 0.0f, 1e-3f) << p << " " << h;
            EXPECT_GE(heading, 0.0f);
            EXPECT_LT(heading, 360.0f);
        }
    }
    const float zero[3] = {0, 0, 0};
    // Starting at 7 shows that a zero vector writes both angles as 0 and doesn't just leave them
    // untouched.
    float pitch = 7, heading = 7;
    VectorToAngles(zero, &pitch, &heading);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(heading, 0.0f);
}

TEST(VectorMath, HeadingMatrixFacesItsHeading) {
    for (float h = -360; h <= 720; h += 15) {
        float m[9], v[3];
        // The matrix's yaw runs against the compass, so a heading goes in negated.
        RadianusToUVN(0, -h * DEG, 0, m);
        AnglesToVector(0, h, v);
        ExpectVec(m + 6, v[0], v[1], v[2]);
        ExpectVec(m + 3, 0, 1, 0);
        ExpectFrame(m);
    }
    // Facing north, the right side is east.
    float m[9];
    RadianusToUVN(0, 0, 0, m);
    ExpectVec(m, 1, 0, 0);
}

TEST(VectorMath, PitchAndRollConventions) {
    float m[9], v[3];
    // A frame's pitch is below the horizon, a direction's above it: the look-up key lowers
    // the pitch, and a swooping bird's positive pitch points its nose down.
    RadianusToUVN(30 * DEG, -60 * DEG, 0, m);
    AnglesToVector(-30, 60, v);
    ExpectVec(m + 6, v[0], v[1], v[2]);   // pitch tilts forward downwards
    // Together with the level right row this rules out an upside-down frame.
    EXPECT_GT(m[4], 0.0f);
    EXPECT_NEAR(m[1], 0.0f, 1e-6f);       // pitch leaves right horizontal
    ExpectFrame(m);

    RadianusToUVN(0, 0, 90 * DEG, m);
    ExpectVec(m + 6, 0, 0, 1);            // roll keeps forward
    ExpectVec(m, 0, 1, 0);                // positive roll lifts the right side
    ExpectFrame(m);

    // All three angles at once, with unequal factors: a = -170 gives pitch -51, yaw -170 and roll
    // 119. Only the shape of the frame is checked here, not where it points.
    for (float a = -170; a < 180; a += 37) {
        RadianusToUVN(a * 0.3f * DEG, a * DEG, -a * 0.7f * DEG, m);
        ExpectFrame(m);
    }
}

TEST(VectorMath, MatrixMulIsAThenB) {
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float b[9] = {0, 1, 0, -1, 0, 0, 0, 0, 2};
    float out[9];
    // Vectors are rows, so a applies first. Row 0 is 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0,
    // 2) = (-2, 1, 6); the other order would start with (4, 5, 6).
    MatrixMul(a, b, out);
    const float expected[9] = {-2, 1, 6, -5, 4, 12, -8, 7, 18};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    // The output may be the first input, so the product can't be written over a before a has been
    // read.
    float alias[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    MatrixMul(alias, b, alias);
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(alias[i], expected[i]) << i;
}

TEST(VectorMath, FramesFromVectors) {
    float m[9];
    const float forward[3] = {3, 4, 0};
    CreateUVNFromVector(forward, m);
    // Length 5, so (3, 4, 0) becomes (0.6, 0.8, 0).
    ExpectVec(m + 6, 0.6f, 0.8f, 0);
    EXPECT_NEAR(m[1], 0.0f, 1e-6f);   // right stays horizontal
    EXPECT_GT(m[4], 0.0f);            // up points upwards
    ExpectFrame(m);

    const float flat[3] = {0, 0, 5};
    CreateUVNFromVector(flat, m);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-6f);

    const float upward[3] = {0, 2, 0};
    CreateUVNFromVector(upward, m);
    // Straight up leaves no horizontal part to take right from, so right is +x; up must then be -z
    // for the frame to keep its handedness.
    ExpectVec(m, 1, 0, 0);
    ExpectVec(m + 6, 0, 1, 0);
    ExpectFrame(m);

    const float zero[3] = {0, 0, 0};
    CreateUVNFromVector(zero, m);
    // Compared exactly: a zero vector gives the identity itself, not a computed frame near it.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]);

    const float dir[3] = {1, 0, 0}, up[3] = {0, 1, 1};
    CreateUVNFromDirUp(dir, up, m);
    ExpectVec(m + 6, 1, 0, 0);
    // This up is already square to the direction, so it is only scaled by 1 / sqrt(2).
    ExpectVec(m + 3, 0, 0.70710678f, 0.70710678f);
    ExpectFrame(m);
    const float parallel[3] = {2, 0, 0};
    CreateUVNFromDirUp(dir, parallel, m);   // falls back to the upright frame
    ExpectVec(m + 3, 0, 1, 0);
    ExpectFrame(m);
}

TEST(VectorMath, InterpolationAndClosestPoint) {
    const float a[3] = {0, 0, 0}, b[3] = {10, -4, 2};
    float out[3];
    InterpolVector(a, b, 0.25f, out);
    ExpectVec(out, 2.5f, -1, 0.5f);
    InterpolVector(a, b, 0, out);
    ExpectVec(out, 0, 0, 0);

    const float p[3] = {5, 3, 0}, l0[3] = {0, 0, 0}, l1[3] = {1, 0, 0};
    GetClosestPointOnLine(l0, l1, p, out);
    // The foot of p lies at 5 times the length of l0 to l1, and isn't clamped to the end at 1.
    ExpectVec(out, 5, 0, 0);   // the line is infinite
    const float back[3] = {-7, 1, 1};
    GetClosestPointOnLine(l0, l1, back, out);
    ExpectVec(out, -7, 0, 0);
    // Equal ends have no direction to project on, and dividing by their squared length would be 0
    // / 0; the answer is the point itself.
    GetClosestPointOnLine(l0, l0, p, out);   // a point, not a line
    ExpectVec(out, 0, 0, 0);
}
