/*
 * Covers small engine services that share no data with one another: random numbers, the clock,
 * gradient noise, scan code names and the text file holder. The random generator and the clock
 * hooks are global state, so those tests seed or set them before use, and the clock test hands
 * them back at the end. Expected values are literals where results must stay identical between
 * builds, and bounds where only the behaviour matters.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <set>
#include <vector>
#include "engine/EngineTypes.h"
#include "engine/Input.h"
#include "engine/PerlinGradientNoise.h"
#include "engine/Random.h"
#include "engine/Time.h"

TEST(Random, SequenceIsFixedPerSeed) {
    OrvelSrand(1);
    // Literal values catch a changed generator, which comparing two runs of the same seed would
    // miss.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(OrvelRand(), e);

    OrvelSrand(12345);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(OrvelRand());
    OrvelSrand(12345);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(OrvelRand(), first[i]);
}

TEST(Random, RangeIsFifteenBits) {
    OrvelSrand(7);
    int lowest = ORVEL_RAND_MAX, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = OrvelRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        lowest = r < lowest ? r : lowest;
        highest = r > highest ? r : highest;
    }
    // 200000 draws over 32768 values give about six per value, so missing the ten lowest or ten
    // highest is practically impossible.
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, 32757);
}

TEST(Time, StepsWithASourceAndSleepHook) {
    const float a = GetTime();
    const float b = GetTime();
    EXPECT_GE(b, a);

    // Static variables can be used by lambdas without captures, and the sleep hook moves the same
    // clock the time source reads.
    static double now = 0;
    static int slept = 0;
    SetTimeSource([] { return now; });
    SetSleepHook([](int ms) { slept += ms; now += ms / 1000.0; });
    // At 259200 seconds a float steps by 1/64 second, so a one-millisecond sleep would vanish
    // without GetTimeDouble.
    now = 3 * 24 * 3600.0;   // days of uptime
    const double before = GetTimeDouble();
    SleepMs(1);
    EXPECT_NEAR(GetTimeDouble() - before, 0.001, 1e-9);   // a millisecond still shows
    EXPECT_EQ(slept, 1);
    // The hooks outlive this test, so the fake clock must not stay installed for later ones.
    SetTimeSource(nullptr);
    SetSleepHook(nullptr);
}

TEST(PerlinNoise, SmoothBoundedAndFixedPerSeed) {
    CPerlinGradientNoise a(1234), b(1234), c(99);
    int differs = 0;
    float previous = 0;
    for (int i = 0; i < 2000; ++i) {
        const float p[3] = {i * 0.013f, i * 0.007f + 0.5f, 0.25f};
        const float v = a.Noise(p);
        EXPECT_EQ(v, b.Noise(p));
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
        // Seeds may agree at a few points, so the test asks for more than 1900 differences out of
        // 2000 rather than all.
        differs += v != c.Noise(p);
        if (i > 0) {
            EXPECT_LT(std::fabs(v - previous), 0.1f);   // small steps, small changes
        }
        previous = v;
    }
    EXPECT_GT(differs, 1900);
    // Gradient noise is zero at whole coordinates, because the offset to the nearest corner is
    // zero there. A negative coordinate is included.
    const float lattice[3] = {3, -2, 7};
    EXPECT_EQ(a.Noise(lattice), 0.0f);
    // At this size floats have little or no fraction left, yet the result must stay within bounds.
    const float far[3] = {1e9f, -3e8f, 123456.7f};
    const float v = a.Noise(far);
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
    // Not flat: the noise moves between lattice points.
    float spread = 0;
    for (int i = 0; i < 100; ++i) {
        const float p[3] = {i * 0.37f, 0.5f, 0.0f};
        spread = std::max(spread, std::fabs(a.Noise(p)));
    }
    EXPECT_GT(spread, 0.2f);
}

TEST(Input, ScanCodeNames) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0x01, "Esc"}, {0x02, "1"}, {0x0B, "0"}, {0x1C, "Enter"}, {0x39, "Space"}, {0x3B, "F1"},
        {0x44, "F10"}, {0x57, "F11"}, {0x2A, "Left Shift"}, {0x36, "Right Shift"}, {0x9C, "Num Enter"},
        {0x9D, "Right Ctrl"}, {0xB8, "Right Alt"}, {0xC8, "Up"}, {0xD0, "Down"}, {0xCB, "Left"},
        {0xCD, "Right"}, {0xD3, "Delete"}, {0xF0, "Left Mouse"}, {0xF1, "Right Mouse"},
        {0xF2, "Middle Mouse"}, {0xF4, "Mouse X"}, {0xF5, "Mouse Y"}, {0xF6, "Mouse Wheel"},
        {0, ""}, {-1, ""}, {0xF3, ""}, {0x100, ""}, {0x54, ""},
    };
    // Codes without a name, including negative ones and 0x100, give an empty string and not null,
    // which the loop below relies on when it reads the first character.
    for (const Case& c : cases) EXPECT_STREQ(GetScanCodeName(c.code), c.name) << c.code;
    std::set<std::string> names;
    int named = 0;
    for (int code = 1; code < KEY_CODE_COUNT; ++code) {
        if (!*GetScanCodeName(code)) continue;
        ++named;
        names.insert(GetScanCodeName(code));
    }
    EXPECT_EQ(static_cast<int>(names.size()), named);   // no two keys share a name
}

TEST(TextFile, HoldsEngineBlocks) {
    CTextFile file;
    EXPECT_EQ(file.buffer, nullptr);
    EXPECT_EQ(file.text, nullptr);
    EXPECT_EQ(file.size, 0);
    ASSERT_EQ(file.Assign("Data\\Levels\\Lake\\Objects.txt"), 1);
    EXPECT_STREQ(file.text, "Data\\Levels\\Lake\\Objects.txt");
    // The size leaves out the terminating zero.
    EXPECT_EQ(file.size, static_cast<int>(std::strlen(file.text)));
    ASSERT_EQ(file.Assign("1.5", 3), 1);   // a second fill frees the first
    EXPECT_STREQ(file.text, "1.5");
    file.Free();
    EXPECT_EQ(file.text, nullptr);
    EXPECT_EQ(file.buffer, nullptr);
    EXPECT_EQ(file.size, 0);
    file.Free();   // twice is harmless
}
