/*
 * Tests how the different rifle actions reload and how the bolt and the spent case follow a shot.
 * The fixture brings a weapon to a known load, raised and at the hip; the tests then run a reload
 * or a shot in time steps and check load, sounds, models in the hand and animation time. The
 * expected values come from turning frames into seconds: a reload of 4 s plays frames 0 to 39, and
 * a shot of 1 s plays frames 0 to 20.
 */
#include "items/BoltRifle.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter();
    }
    // A raised weapon at the hip holding `loaded` cartridges, ready to reload.
    CWeapon* Prepare(CItemProfile* profile, int loaded) {
        auto* w = static_cast<CWeapon*>(Give(hunter, profile));
        if (!w) return nullptr;
        hunter->SetRemote(1);   // replayed shots take cartridges without the checks
        while (w->GetLoaded() > loaded) w->Use(0);
        hunter->SetRemote(0);
        w->SetRaised();
        w->SetAimWanted(0);
        StepFor(w, 1.5f);   // latency over, aimed out
        return w;
    }
    // Runs a reload to its end; its length in seconds.
    static float RunReload(CWeapon* w) {
        w->Reload();
        float t = 0.0f;
        while (w->IsReloading() && t < 30.0f) {
            Step(w, kDt);
            t += kDt;
        }
        return t;
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
};
}  // namespace

TEST_F(ReloadTest, EachActionLoadsItsOwnWay) {
    // Reload 4 s on a 40-frame RELOAD animation; one pass of the loop (frames 9 to 19) lasts
    // 10 / 39 x 4 s.
    const float pass = 10.0f / 39.0f * 4.0f;
    struct Row {
        const char* name;
        int type, capacity, loaded;
        float skill;
        bool noReloadAnimation;
        float unlinkFrame;
        // A bolt or lever action loads one cartridge a pass. From 2 of 5 three are missing: the
        // first goes in during the basic 4 s and two more passes add 2 x 1.03 s, about 6.05 s in
        // all. The clip rifle fills up at once. Skill 1 halves the time. If the load frame is
        // never reached, or lies outside the loop, no pass is repeated and the weapon is still
        // full at the end.
        int bulletIn, clipIn, clipOut, pump;
        float duration;
    } rows[] = {
        {"clip rifle 1/5", ITEM_RIFLE, 5, 1, 0, false, 17, 0, 1, 1, 0, 4.0f},
        {"bolt 2/5", ITEM_BOLT_RIFLE, 5, 2, 0, false, 17, 3, 1, 1, 0, 4.0f + 2 * pass},
        {"bolt 4/5", ITEM_BOLT_RIFLE, 5, 4, 0, false, 17, 1, 1, 1, 0, 4.0f},
        {"bolt 4/5, skill 1", ITEM_BOLT_RIFLE, 5, 4, 1.0f, false, 17, 1, 1, 1, 0, 2.0f},
        {"lever 2/5", ITEM_LEVER_RIFLE, 5, 2, 0, false, 17, 3, 0, 0, 1, 4.0f + 2 * pass},
        {"single shot 0/1", ITEM_SINGLE_SHOT_RIFLE, 1, 0, 0, false, 17, 1, 0, 0, 0, 4.0f},
        {"bolt 2/5 without RELOAD", ITEM_BOLT_RIFLE, 5, 2, 0, true, 17, 0, 0, 0, 0, 4.0f},
        {"bolt 2/5, load frame past the end", ITEM_BOLT_RIFLE, 5, 2, 0, false, 45, 0, 1, 1, 0, 4.0f},
        {"bolt 2/5, load frame outside the loop", ITEM_BOLT_RIFLE, 5, 2, 0, false, 30, 1, 1, 1, 0, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CItemProfile profile = TestRifleProfile(row.type);
        profile.reals[ITEM_MAX_LOAD] = static_cast<float>(row.capacity);
        profile.reals[ITEM_BULLET_UNLINK_FRAME] = row.unlinkFrame;
        if (row.noReloadAnimation) profile.anims[ITEM_ANIM_RELOAD].clear();
        hunter->skills[SKILL_RIFLE] = row.skill;
        CWeapon* w = Prepare(&profile, row.loaded);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->GetLoaded(), row.loaded);
        // Sounds from earlier rows may still be counted, so each count is taken as a difference
        // across the reload.
        const int bullet0 = CItemHarness::CountInstances(TEST_ART "BulletIn.wav");
        const int in0 = CItemHarness::CountInstances(TEST_ART "ClipIn.wav");
        const int out0 = CItemHarness::CountInstances(TEST_ART "ClipOut.wav");
        const int pump0 = CItemHarness::CountInstances(TEST_ART "Pump.wav");
        const float duration = RunReload(w);
        EXPECT_EQ(w->GetLoaded(), row.capacity);
        EXPECT_NEAR(duration, row.duration, 0.1f);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "BulletIn.wav") - bullet0, row.bulletIn);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "ClipIn.wav") - in0, row.clipIn);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "ClipOut.wav") - out0, row.clipOut);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Pump.wav") - pump0, row.pump);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Cartridge.j3d"), 0);   // nothing left in the hand
        EXPECT_EQ(w->GetAimWanted(), 0);
        // The weapon is the last item given, so popping both lists removes it before the delete,
        // and the next row starts without it.
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete w;
    }
}

TEST_F(ReloadTest, TheClipIsInTheHandFromClipOutToClipIn) {
    CItemProfile profile = TestRifleProfile(ITEM_RIFLE);   // ClipOutFrame 8, ClipInFrame 20 of 0..39
    CWeapon* w = Prepare(&profile, 1);
    w->Reload();
    StepFor(w, 0.7f);   // frame 6.8
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Clip.j3d"), 0);
    StepFor(w, 0.3f);   // frame 9.75
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Clip.j3d"), 1);
    EXPECT_EQ(w->GetLoaded(), 1);
    // 2.2 s in all is past clip in, which frame 20 reaches at about 2.05 s. The cartridges count
    // from that moment, while the reload itself runs on to 4 s.
    StepFor(w, 1.2f);   // frame 21.45
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Clip.j3d"), 0);
    EXPECT_EQ(w->GetLoaded(), 5);
    EXPECT_EQ(w->IsReloading(), 1);
}

TEST_F(ReloadTest, ARequestIsIgnoredWhenFullNotRaisedOrAlreadyRunning) {
    CItemProfile profile = TestRifleProfile(ITEM_BOLT_RIFLE);
    CWeapon* w = Prepare(&profile, 5);
    w->Reload();
    EXPECT_EQ(w->IsReloading(), 0);
    w->SetLowered();
    hunter->SetRemote(1);
    // Takes one cartridge so that the weapon is no longer full. The refusal that follows can then
    // only come from its being lowered.
    w->Use(0);
    hunter->SetRemote(0);
    w->Reload();
    EXPECT_EQ(w->IsReloading(), 0);
    // Aimed: the reload waits until the aim is down, and gives the aim wish back at its end.
    w->SetRaised();
    StepFor(w, 1.1f);
    w->Reload();
    EXPECT_EQ(w->IsReloading(), 1);
    EXPECT_EQ(w->GetAimWanted(), 0);
    StepFor(w, 0.3f);
    EXPECT_FLOAT_EQ(w->GetReloadTimer(), 4.0f);   // still aiming out
    // Long enough for the rest of the aiming out and the full 4 s reload after it.
    StepFor(w, 5.0f);
    EXPECT_EQ(w->IsReloading(), 0);
    EXPECT_EQ(w->GetAimWanted(), 1);
}

TEST_F(ReloadTest, TheBoltPoseFollowsTheShotFrames) {
    // SHOOT of 21 frames, latency 1 s: frame g at g / 20 s. Open 2..6, close 12..16; the test
    // rifle's "open" range is 0..9 and "close" 10..19.
    struct Row {
        // Each range is stretched over its frames. Frame 4 is halfway through 2..6, giving 9 x 0.5
        // = 4.5; frame 14 is halfway through 12..16, giving 10 + 9 x 0.5 = 14.5. From 6 to 12 the
        // bolt stays open at 9, and the close range takes over only after frame 12.
        float g, time;
    } rows[] = {{1, 0}, {2, 0}, {4, 4.5f}, {6, 9}, {8, 9}, {12, 9}, {14, 14.5f}, {16, 19}, {19, 19}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.g);
        CItemProfile profile = TestRifleProfile(ITEM_BOLT_RIFLE);
        auto* w = static_cast<CWeapon*>(Give(hunter, &profile));
        w->SetRaised();
        Step(w, kDt);
        Step(w, kDt);
        ASSERT_EQ(w->Use(0), 1);
        Step(w, row.g / 20.0f);
        // A step of no length updates the pose to the time the previous step reached without
        // moving the shot on.
        Step(w, 0.0f);
        COrvelModelInstance* fp = hunter->GetHandsInstance()->GetChild(w->GetFirstPersonLink());
        ASSERT_NE(fp, nullptr);
        EXPECT_NEAR(fp->GetAnimationTime(), row.time, 1e-3f);
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete w;
    }
}

TEST_F(ReloadTest, TheBoltHoldsTheCaseUntilItIsThrownOut) {
    CItemProfile profile = TestRifleProfile(ITEM_BOLT_RIFLE);   // ShellEjectFrame 10
    auto* w = static_cast<CBoltRifle*>(Give(hunter, &profile));
    w->SetRaised();
    StepFor(w, 2 * kDt);
    ASSERT_EQ(w->Use(0), 1);
    // The case is thrown at frame 10, which is 0.5 s into the shot. This look is before that and
    // the next, at 0.55 s, just after it.
    StepFor(w, 0.2f);   // frame 4
    EXPECT_GE(w->GetFirstPersonCaseLink(), 0);
    EXPECT_GE(w->GetThirdPersonCaseLink(), 0);
    EXPECT_EQ(w->GetCasings().size(), 0u);
    StepFor(w, 0.35f);   // frame 11: thrown
    EXPECT_EQ(w->GetFirstPersonCaseLink(), -1);
    EXPECT_EQ(w->GetThirdPersonCaseLink(), -1);
    EXPECT_EQ(w->GetCasings().size(), 1u);
    StepFor(w, 0.5f);
    EXPECT_EQ(w->GetCasings().size(), 1u);   // one per shot
}
