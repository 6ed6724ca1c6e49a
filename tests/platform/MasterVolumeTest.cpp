/*
 * Checks that the master volume turns a fraction from 0 to 1 into a step of the control's own
 * range and back again. Most cases install a fake control with a chosen range through
 * SetMasterVolumeDevice and look at the value it receives. The last test runs the same functions
 * against the null sound device of a headless engine, then again after that engine is gone, when
 * they must answer 0.
 */
#include <gtest/gtest.h>
#include "engine/backend/null/NullSndfx.h"
#include "engine/Systems.h"
#include "platform/MasterVolume.h"
#include "tests/support/HeadlessEngine.h"

namespace {
// A control with a range the test chooses.
class CFakeVolume : public CMasterVolume {
public:
    CFakeVolume(unsigned int low, unsigned int high, unsigned int start = 0) : minimum(low), maximum(high), value(start) {}
    int GetRange(unsigned int* low, unsigned int* high) override {
        // Plays a machine without a volume control: the call fails and leaves the outputs alone.
        if (!present) return 0;
        *low = minimum;
        *high = maximum;
        return 1;
    }
    int GetValue(unsigned int* out) override {
        *out = value;
        return 1;
    }
    int SetValue(unsigned int in) override {
        value = in;
        ++sets;
        return 1;
    }
    unsigned int minimum, maximum, value;
    bool present = true;
    int sets = 0;
};

// Declare it after the control it installs. Locals are destroyed in reverse order, so the global
// device pointer is cleared before the control it points to goes away.
struct tagDeviceGuard {
    explicit tagDeviceGuard(CMasterVolume* device) { SetMasterVolumeDevice(device); }
    ~tagDeviceGuard() { SetMasterVolumeDevice(nullptr); }
};
}

TEST(MasterVolume, SetRoundsToTheNearestStepOfTheRange) {
    struct tagCase {
        unsigned int minimum, maximum;
        float fraction;
        unsigned int expected;
    };
    const tagCase cases[] = {
        {0, 65535, 0.5f, 32768},       // 32767.5: ties go to even
        {0, 65535, 0.0f, 0},
        {0, 65535, 1.0f, 65535},
        {0, 5, 0.5f, 2},               // 2.5: even
        {0, 3, 0.5f, 2},               // 1.5: even
        {100, 200, 0.25f, 125},        // from the minimum up
        {100, 200, 0.333f, 133},
        {0, 4294967295u, 1.0f, 4294967295u},   // a full 32-bit range stays unsigned
        {0, 65535, 1.5f, 65535},       // past the ends: the nearest end
        {0, 65535, -0.2f, 0},
        {10, 10, 0.7f, 10},            // an empty range: its one value
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " x " << c.fraction);
        // Starts at 7, which no case expects, so a call that writes nothing cannot pass by luck.
        CFakeVolume control(c.minimum, c.maximum, 7);
        tagDeviceGuard guard(&control);
        EXPECT_EQ(SetMasterVolume(c.fraction), 1);
        EXPECT_EQ(control.value, c.expected);
    }
}

TEST(MasterVolume, GetIsTheFractionOfTheRange) {
    CFakeVolume control(0, 65535);
    tagDeviceGuard guard(&control);
    float fraction = -1.0f;
    ASSERT_EQ(SetMasterVolume(0.5f), 1);
    ASSERT_EQ(GetMasterVolume(&fraction), 1);
    // 0.5 was stored as step 32768, and 32768 / 65535 is about 0.500008, slightly above the half
    // that was set.
    EXPECT_NEAR(fraction, 0.50001f, 0.00001f);

    control.minimum = 1000;
    control.maximum = 2000;
    // (1250 - 1000) / (2000 - 1000) = 0.25: the minimum has to be taken off both the value and the
    // range.
    control.value = 1250;
    ASSERT_EQ(GetMasterVolume(&fraction), 1);
    EXPECT_FLOAT_EQ(fraction, 0.25f);

    unsigned int low = 0, high = 0, id = 99;
    EXPECT_NE(OpenMasterVolumeControl(&low, &high, &id), 0);
    EXPECT_EQ(low, 1000u);
    EXPECT_EQ(high, 2000u);
}

TEST(MasterVolume, AnEmptyRangeOrNoControlReportsNothing) {
    CFakeVolume control(500, 500, 500);
    tagDeviceGuard guard(&control);
    float fraction = 0.3f;
    EXPECT_EQ(GetMasterVolume(&fraction), 0);   // no division by an empty range
    EXPECT_EQ(fraction, 0.3f);

    control.present = false;
    EXPECT_EQ(OpenMasterVolumeControl(), 0);
    EXPECT_EQ(GetMasterVolume(&fraction), 0);
    EXPECT_EQ(SetMasterVolume(0.8f), 0);
    // The failed set gave up before it reached SetValue.
    EXPECT_EQ(control.sets, 0);
    EXPECT_EQ(fraction, 0.3f);
}

TEST(MasterVolume, ServedByTheAudioBackend) {
    {
        // The inner block ends the engine's life before the checks at the bottom, which need the
        // sound device gone.
        CHeadlessEngine engine;
        ASSERT_TRUE(engine.Ok());
        auto* sound = dynamic_cast<CNullSndfx*>(g_pSndfx);
        ASSERT_NE(sound, nullptr);
        float saved = 0.0f;
        ASSERT_EQ(GetMasterVolume(&saved), 1);
        EXPECT_FLOAT_EQ(saved, 1.0f);
        ASSERT_EQ(SetMasterVolume(0.25f), 1);
        // The allowance is one step of a 65535-step range, as the stored fraction may be rounded
        // to a step.
        EXPECT_NEAR(sound->masterVolume, 0.25f, 1.0f / 65535);
        float now = 0.0f;
        ASSERT_EQ(GetMasterVolume(&now), 1);
        EXPECT_NEAR(now, 0.25f, 1.0f / 65535);
        // What start-up saved is what shutdown puts back.
        ASSERT_EQ(SetMasterVolume(saved), 1);
        EXPECT_FLOAT_EQ(sound->masterVolume, 1.0f);
    }
    // Without a sound device there is nothing to read or set.
    float fraction = 0.4f;
    EXPECT_EQ(GetMasterVolume(&fraction), 0);
    EXPECT_EQ(SetMasterVolume(0.5f), 0);
    EXPECT_EQ(fraction, 0.4f);
}
