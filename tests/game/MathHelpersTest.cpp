/*
 * Checks small helpers apart from a running game: name cleaning, angle and rounding arithmetic,
 * vectors and matrices, shadowed text, file lookup and the allocation operators. Most cases are
 * tables of inputs with results worked out by hand, chosen at ties, range ends and degenerate
 * input. The tests need no common fixture. The one on shadowed text swaps the global drawing and
 * engine pointers for its own values and puts them back before it ends.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "engine/Disk.h"
#include "data/PlayerName.h"
#include "engine/Grfx.h"
#include "engine/VectorMath.h"
#include "engine/Systems.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "tests/support/TempUserFolder.h"

// Characters that file names cannot hold, and those below 33, become spaces; "!" is 33 and so the
// first one kept. The result is cut to 30 characters and the rest of the buffer is zeroed.
TEST(MathHelpers, SanitizeNameTable) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"Al:ex", "Al ex"},
        {"a\\b/c*d?e\"f<g>h|i", "a b c d e f g h i"},
        {"Bob Smith", "Bob Smith"},
        {"Ren\xE9", "Ren "},                 // a high byte counts as a signed char below 33
        {"tab\there\x01", "tab here "},
        {std::string(40, 'x'), std::string(30, 'x')},
        {"", ""},
        {"!~", "!~"},
    };
    for (const Case& c : cases) {
        char name[PLAYER_NAME_SIZE];
        // Filled with a visible letter first, so that bytes SanitizeName forgets to clear are
        // noticed below.
        std::memset(name, 'J', sizeof(name));
        // The terminator is copied when it fits. A name at least as long as the buffer fills it
        // without a NUL, and the function has to cope with that.
        std::memcpy(name, c.in.c_str(), std::min(c.in.size() + 1, sizeof(name)));
        SanitizeName(name);
        EXPECT_EQ(std::string(name), c.out) << c.in;
        for (size_t i = std::strlen(name); i < sizeof(name); ++i) EXPECT_EQ(name[i], 0) << c.in << " byte " << i;
    }
    // Bytes after the first NUL are cleared.
    char name[PLAYER_NAME_SIZE] = "Al";
    // The write starts at index 3, so the NUL at index 2 still ends the name and the junk lies
    // hidden behind it.
    std::memcpy(name + 3, "junk", 4);
    SanitizeName(name);
    for (int i = 2; i < PLAYER_NAME_SIZE; ++i) EXPECT_EQ(name[i], 0);
}

// The angle is tried as it is (d0), one turn up (d1) and one turn down (d2), and the smallest
// distance to b wins. For 350 and 10 these are 340, 700 - 10 = 690 and 20, so the difference is 20
// and the angle becomes -10. One turn is the limit: 720 against 0 still gives 360.
TEST(MathHelpers, AngleDiffTable) {
    struct Case {
        float a, b;
        float diff, rewrapped;
    } cases[] = {
        {350, 10, 20, -10},
        {10, 350, 20, 370},
        {180, 0, 180, -180},     // tie of d0 and d2: d2 wins
        {-180, 0, 180, -180},    // tie of d0 and d1: d0 wins
        {0, 0, 0, 0},
        {90, 100, 10, 90},
        {720, 0, 360, 360},
    };
    for (const Case& c : cases) {
        float a = c.a;
        // With 0 the angle is left alone; with 1 it is replaced by the candidate that won.
        EXPECT_FLOAT_EQ(AngleDiff(&a, c.b, 0), c.diff) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(a, c.a);
        EXPECT_FLOAT_EQ(AngleDiff(&a, c.b, 1), c.diff) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(a, c.rewrapped) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(AngleDiff(c.a, c.b), c.diff);
    }
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The floor version goes down for
// negative numbers too: -0.2 gives -1.
TEST(MathHelpers, NumbersRoundAsTheGameExpects) {
    struct Case {
        float x;
        int nearest, floor;
    } cases[] = {
        {2.5f, 2, 2}, {3.5f, 4, 3}, {-1.5f, -2, -2}, {-2.5f, -2, -3}, {2.0f, 2, 2},
        {2.9f, 3, 2}, {0.49f, 0, 0}, {-0.2f, 0, -1}, {1e6f + 0.5f, 1000000, 1000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToInt(c.x), c.nearest) << c.x;
        EXPECT_EQ(FloatFloorToInt(c.x), c.floor) << c.x;
    }
    // NaN and values an int cannot hold give INT_MIN, for large positive numbers as well.
    EXPECT_EQ(FloatToInt(NAN), INT_MIN);
    EXPECT_EQ(FloatToInt(3e9f), INT_MIN);
    EXPECT_EQ(FloatToInt(-3e9f), INT_MIN);

    // The third argument is the share of the remaining way to go: 0 towards 10 by 0.25 gives 2.5.
    // A share above 1 lands on the target.
    EXPECT_FLOAT_EQ(Approach(0, 10, 1.5f), 10);    // no overshoot
    EXPECT_FLOAT_EQ(Approach(10, 0, 0.5f), 5);
    EXPECT_FLOAT_EQ(Approach(10, 0, 3.0f), 0);
    EXPECT_FLOAT_EQ(Approach(4, 4, 0.5f), 4);
    EXPECT_FLOAT_EQ(Approach(0, 10, 0.25f), 2.5f);

    EXPECT_NEAR(SlopeAngleDeg(0, 1, 1), 45.0f, 1e-4f);
    EXPECT_NEAR(SlopeAngleDeg(1, 0, 1), -45.0f, 1e-4f);
    // An extremely steep slope must not come out above 90 degrees beyond rounding.
    EXPECT_LT(SlopeAngleDeg(0, 1e30f, 1e10f), 90.0001f);

    EXPECT_EQ(VolumeToAttenuation(100), 0);
    // The scale is not linear: half volume is -1591, far from the middle between 0 and -10000.
    EXPECT_EQ(VolumeToAttenuation(50), -1591);
    EXPECT_EQ(VolumeToAttenuation(0), -10000);
    EXPECT_EQ(VolumeToAttenuation(-20), -10000);   // a damaged setting is taken as the nearest end
    EXPECT_EQ(VolumeToAttenuation(250), 0);
}

TEST(MathHelpers, VectorsAndPlanes) {
    // A vector without length has no direction; it stays zero instead of turning into NaN by a
    // division by zero.
    float v[3] = {0, 0, 0};
    VectorNormalize(v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    float w[3] = {3, 0, 4};
    VectorNormalize(w);
    EXPECT_FLOAT_EQ(w[0], 0.6f);
    EXPECT_FLOAT_EQ(w[2], 0.8f);

    const float p[3] = {1, 5, 2};
    // Preset to 9 so that the zeros below prove the output is written even when both points
    // coincide.
    float out[3] = {9, 9, 9};
    EXPECT_EQ(Direction2D(p, p, out), 0.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    // From p the steps are 3, -12 and 4. The flat helpers ignore the height and get 5 from 3 and
    // 4, while the full squared distance is 9 + 144 + 16 = 169.
    const float q[3] = {4, -7, 6};
    EXPECT_FLOAT_EQ(Direction2D(p, q, out), 5.0f);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.8f);
    EXPECT_FLOAT_EQ(Distance2D(p, q), 5.0f);
    EXPECT_FLOAT_EQ(DistanceSq2D(p, q), 25.0f);
    EXPECT_FLOAT_EQ(VectorDistanceSq(p, q), 169.0f);

    // Row vector times matrix: component i sums v[j] * M[j][i].
    float r[3] = {1, 2, 3};
    const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The result replaces the input, so the old components are needed until all three sums are
    // made. The first is 1*1 + 2*4 + 3*7 = 30.
    VectorMulMatrix(r, m);
    EXPECT_FLOAT_EQ(r[0], 30);
    EXPECT_FLOAT_EQ(r[1], 36);
    EXPECT_FLOAT_EQ(r[2], 42);

    float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    EXPECT_FLOAT_EQ(VectorDot(a, b), 32);
    // Changes a in place to (5, 7, 9); the scaling then makes it (2.5, 3.5, 4.5), which the copy
    // below relies on.
    VectorAdd(a, b);
    VectorScale(a, 0.5f);
    EXPECT_FLOAT_EQ(a[2], 4.5f);
    float c[3];
    EXPECT_EQ(VectorCopy(c, a), c);
    EXPECT_FLOAT_EQ(c[1], 3.5f);
    VectorClear(c);
    EXPECT_EQ(c[1], 0.0f);
    float id[9], copy[9];
    MatrixIdentity(id);
    MatrixCopy(copy, id);
    // Indexes 0, 4 and 8 are the diagonal of a 3x3 matrix stored row by row.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(copy[i], i % 4 == 0 ? 1.0f : 0.0f);
    const float block[6] = {1, 2, 3, 4, 5, 6};
    float four[4];
    // The source comes first here, whereas VectorCopy and MatrixCopy take the destination first.
    CopyFloat4(block, four);
    EXPECT_EQ(four[3], 4.0f);
}

// Row 2 of the frame must be the forward direction. The heading goes in negated, because the two
// functions turn in opposite senses.
TEST(MathHelpers, DegreesToUVNFacesTheHeading) {
    for (float h = 0; h < 360; h += 22.5f) {
        float m[9], v[3];
        DegreesToUVN(0, -h, 0, m);
        AnglesToVector(0, h, v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[6 + i], v[i], 1e-6f) << h;
        // The side direction (heading + 90) is row 0.
        AnglesToVector(0, h + 90, v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i], v[i], 1e-6f) << h;
        // A chase camera at AnglesToVector(0, 0) × (-distance), turned into the body frame, sits behind.
        float offset[3];
        AnglesToVector(0, 0, offset);
        VectorScale(offset, -10.0f);
        VectorMulMatrix(offset, m);
        AnglesToVector(0, h, v);
        // A dot product of -10 with the unit heading means ten units straight behind.
        EXPECT_NEAR(VectorDot(offset, v), -10.0f, 1e-4f) << h;
    }
}

// DegreesToUVN skips the library for zero angles: its frames stay RadianusToUVN's, bit for
// bit, for zeros of both signs beside any other angle, and for whatever else it is given.
TEST(MathHelpers, DegreesToUVNIsRadianusToUVNBitForBit) {
    // Both sides must convert degrees with the same rounded factor; a slightly different one would
    // change the last bits.
    constexpr float DEG = 0.017453292f;
    // Zero and minus zero compare equal as floats, so only a comparison of their bytes can tell a
    // wrong sign.
    const float z = 0.0f, nz = -0.0f;
    std::vector<float> angles = {z, nz, 90.0f, -90.0f, 180.0f, 45.0f, -0.001f, 1e-30f, 359.99f, 1e6f, -7.5f, 12.25f,
                                 std::numeric_limits<float>::denorm_min(), INFINITY, NAN};
    // And a sweep of the headings and pitches a hunt sees.
    for (float a = -400.0f; a < 400.0f; a += 0.37f) angles.push_back(a);
    // Kept short because each of these is combined with each angle above. The two zeros make the
    // shortcuts meet ordinary angles, and NaN must come through them as NaN.
    const std::vector<float> few = {z, nz, 3.0f, -60.0f, 181.0f, NAN};
    int checked = 0;
    auto same = [&](float p, float h, float r) {
        float fast[9], plain[9];
        DegreesToUVN(p, h, r, fast);
        RadianusToUVN(p * DEG, h * DEG, r * DEG, plain);
        ++checked;
        // A NaN's sign depends on which operand the compiler put first: NaN is all that is asked.
        for (int i = 0; i < 9; ++i)
            if (std::isnan(fast[i]) != std::isnan(plain[i]) || (!std::isnan(fast[i]) && std::memcmp(&fast[i], &plain[i], sizeof(float)) != 0))
                return false;
        return true;
    };
    for (float a : angles)
        for (float b : few) {
            // The four calls put zeros into different places: pitch and roll together, roll alone,
            // pitch alone, and minus zero on both sides of the heading.
            EXPECT_TRUE(same(b, a, b)) << b << " " << a << " " << b;
            EXPECT_TRUE(same(a, b, z)) << a << " " << b;
            EXPECT_TRUE(same(z, b, a)) << b << " " << a;
            EXPECT_TRUE(same(nz, a, nz)) << a;
        }
    // About 2,180 angles, times 6, times 4 calls make some 52,000 checks. The limit catches a
    // sweep that has shrunk to almost nothing.
    EXPECT_GT(checked, 10000);
}

namespace {
// Records the text calls a helper makes.
class CRecordingGrfx : public CGrfx {
public:
    // The text is held as a string of its own, so it can be read after the caller's buffer is
    // gone.
    struct Call {
        int font;
        float x, y;
        int r, g, b, alpha;
        std::string text;
    };
    // In drawing order, which the test needs to tell the shadow from the text on top.
    std::vector<Call> calls;

    void GetVideoMode(int* w, int* h, int* bits) override { *w = 800, *h = 600, *bits = 32; }
    void Blit2D(int, float, float, float, float, int, int, int, int, int, int, const void*, int, int, int, int) override {}
    void Blit2DMapped(int, float, float, float, float, float, float, float, float, int, int, int, int, int, int,
                      int) override {}
    void DrawTextA(int font, float x, float y, int r, int g, int b, int alpha, const char* text) override {
        calls.push_back({font, x, y, r, g, b, alpha, text});
    }
    void GetTextSize(int, int*, int*, const char*) override {}
    // Not recorded, so a helper that drew through this call would fail the expected count of
    // calls.
    void DrawTextFS(int, float, float, int, int, int, int, const char*) override {}
    void GetTextSizeFS(int, int*, int*, const char*) override {}
    int GetTextureId(const char*) override { return -1; }
    void GetTextureInfo(int, tagTextureInfo*) override {}
    void GetTextureResolution(int, int*, int*) override {}
    void DrawLine(float, float, float, float, int, int, int, int) override {}
    void FillScreen(int, int, int, int, int) override {}
    void SetGamma(float) override {}
    float GetGamma() override { return 0.5f; }
};
}

// The coloured text has to come last, or the black copies would cover it.
TEST(MathHelpers, ShadowTextIsNineBlackCopiesThenTheText) {
    CRecordingGrfx grfx;
    CGrfx* previous = g_pGrfx;
    g_pGrfx = &grfx;
    DrawShadowText(100, 50, 3, 200, 150, 10, "100% %s");
    // Put back before the first ASSERT, which leaves the test on failure and would otherwise keep
    // the global pointing at a local object.
    g_pGrfx = previous;

    ASSERT_EQ(grfx.calls.size(), 10u);
    std::vector<std::pair<float, float>> offsets;
    for (int i = 0; i < 9; ++i) {
        const auto& c = grfx.calls[i];
        EXPECT_EQ(c.r + c.g + c.b, 0);
        EXPECT_EQ(c.alpha, 255);
        EXPECT_EQ(c.font, 3);
        EXPECT_EQ(c.text, "100% %s");   // drawn literally
        offsets.push_back({c.x - 100, c.y - 50});
    }
    // Nine different offsets found among nine calls mean that each was drawn exactly once, in
    // whatever order.
    for (float dx = -1; dx <= 1; ++dx)
        for (float dy = -1; dy <= 1; ++dy)
            EXPECT_NE(std::find(offsets.begin(), offsets.end(), std::make_pair(dx, dy)), offsets.end());
    const auto& last = grfx.calls[9];
    EXPECT_EQ(last.x, 100);
    EXPECT_EQ(last.y, 50);
    EXPECT_EQ(last.r, 200);
    EXPECT_EQ(last.g, 150);
    EXPECT_EQ(last.b, 10);
    EXPECT_EQ(last.alpha, 255);

    // Without the engine the helpers do nothing and say so.
    COrvelWorld* world = g_pRender;
    // The check before the pointer is restored is an EXPECT, so a failure does not leave the
    // engine pointer null.
    g_pRender = nullptr;
    const float pos[3] = {0, 0, 0};
    EXPECT_LT(Play3DSound("Data\\Items\\Common\\ArrowHitGround.wav", pos, 1.0f), 0);
    g_pRender = world;
}

TEST(MathHelpers, FileExistsLooksInBothFolders) {
    CTempUserFolder user;
    EXPECT_EQ(FileExists("Scrshots\\KM2003-000.jpg"), 0);
    ASSERT_EQ(CDisk::WriteFileAtomic("Scrshots\\KM2003-000.jpg", "x", 1), 1);
    // The lookup ignores case in both the folder and the file name.
    EXPECT_EQ(FileExists("scrshots\\km2003-000.JPG"), 1);
    EXPECT_EQ(FileExists("..\\outside"), 0);
}

TEST(NewDelete, AllFormsStayCorrect) {
    // Aligned more strictly than ordinary new promises on common platforms, so these allocations
    // go through the overloads that take an alignment.
    struct alignas(64) Wide {
        char bytes[64];
    };
    std::unique_ptr<Wide> wide(new Wide);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);
    std::unique_ptr<Wide[]> wides(new Wide[3]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides.get()) % 64, 0u);
    Wide* nothrowWide = new (std::nothrow) Wide;
    ASSERT_NE(nothrowWide, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nothrowWide) % 64, 0u);
    delete nothrowWide;

    std::unique_ptr<int[]> ints(new int[1000]);
    ints[999] = 7;
    EXPECT_EQ(ints[999], 7);
    std::unique_ptr<std::string> text(new std::string(100, 'x'));
    EXPECT_EQ(text->size(), 100u);

#ifndef __SANITIZE_ADDRESS__   // the sanitizer stops at an impossible request instead
    // A request that cannot be met: null from nothrow, bad_alloc otherwise.
    volatile std::size_t huge = static_cast<std::size_t>(-1) / 2;
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    // The throw happens inside operator new, so the delete is not reached; it is there to release
    // the memory should the request succeed.
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::align_val_t(64), std::nothrow), nullptr);
#endif
}
