/*
 * Tests a muzzle-loading weapon by moving it through small fixed time steps and counting what the
 * test world then holds: sounds, smoke, flashes, noises heard and hits taken. The fixture sets up
 * a hunter and an animal that serves as both listener and target. A test builds a profile, has the
 * fixture give the hunter a raised weapon made from it, presses or reloads, steps the time and
 * compares counts. Tests that run several rows drop the weapon after each row, because the hunter
 * and the animal are shared by all of them.
 */
#include "items/Muzzleloader.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kStep = 1.0f / 16.0f;   // latency 1 s over a 21-frame SHOOT: 1.25 frames a step

// Starts from the shared rifle profile and replaces what these tests time or count. The reload
// frames must keep their order: the clip is out from 5 to 15, the cartridge is linked from 18 to
// 30, the sound comes at 32 and the load at 35. The reload test samples inside the first two
// spans, so moving a frame means moving its sample times too.
CItemProfile MuzzleProfile() {
    CItemProfile p = TestRifleProfile(ITEM_MUZZLELOADER);
    p.files[ITEM_FILE_MODEL] = TEST_ART "Muzzle.j3d";
    p.files[ITEM_FILE_WEAPON_STICK] = TEST_ART "Ramrod.j3d";
    p.files[ITEM_FILE_FIRE_FX] = TEST_ART "Flash.j3d";
    p.files[ITEM_FILE_SMOKE] = TEST_ART "Smoke.j3d";
    // Without a used-bullet model the weapon throws no casing, which the first test checks at the
    // end of each row.
    p.files[ITEM_FILE_MODEL_USED_BULLET].clear();
    p.flags[ITEM_HAS_NOISE_FX] = 1;
    p.reals[ITEM_NOISE_FX_STRENGTH] = 1;
    // Equal minimum and maximum leave a single possible time.
    p.reals[ITEM_NOISE_FX_MIN_TIME] = 0.5f;
    p.reals[ITEM_NOISE_FX_MAX_TIME] = 0.5f;
    p.reals[ITEM_MAX_LOAD] = 1;
    p.reals[ITEM_SHOOT_FIRE_FRAME] = 10;   // first and last shoot frames 5 and 15: the flash at 14
    p.reals[ITEM_RELOAD_FIRST_FRAME] = 2;
    p.reals[ITEM_RELOAD_LAST_FRAME] = 35;
    p.reals[ITEM_CLIP_OUT_FRAME] = 5;
    p.reals[ITEM_CLIP_IN_FRAME] = 15;
    p.reals[ITEM_BULLET_LINK_FRAME] = 18;
    p.reals[ITEM_BULLET_UNLINK_FRAME] = 30;
    p.reals[ITEM_RELOAD_SOUND_FRAME] = 32;
    return p;
}

class MuzzleloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        harness.World().StartLocalHunt();
        hunter = harness.MakeHunter(0.0f, 0.0f);
        ear = harness.MakeEar(0.0f, 100.0f);
    }
    // Gives the hunter a weapon made from the profile and raises it; null when Give yields none.
    // Both steps run before the caller's first press, so a step number in a test counts from the
    // press and not from the raise.
    CMuzzleloader* Raised(CItemProfile* p) {
        auto* w = static_cast<CMuzzleloader*>(Give(hunter, p));
        if (!w) return nullptr;
        w->SetRaised();
        Step(w, kStep);
        Step(w, kStep);
        return w;
    }
    // Takes the weapon out of both of the hunter's lists before deleting it, so that neither keeps
    // a dangling pointer. It pops the last entry without looking, so the weapon must be the item
    // given most recently. The scope test keeps to this by giving the scope first.
    void Drop(CItem* w) {
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete w;
    }
    // What the shot has shown so far.
    struct Seen {
        int clipOut, use, smoke, flash, kicks, fire, hits;
        bool operator==(const Seen&) const = default;
    };
    // The kicks are read from this weapon, the noises and hits from the animal, and the rest are
    // counts over the whole test world. A caller therefore compares two looks instead of expecting
    // absolute numbers.
    Seen Look(CMuzzleloader* w) const {
        return {CItemHarness::CountInstances(TEST_ART "ClipOut.wav"), CItemHarness::CountInstances(TEST_ART "Use.wav"),
                CItemHarness::CountInstances(TEST_ART "Smoke.j3d"), CItemHarness::CountInstances(TEST_ART "Flash.j3d"),
                static_cast<int>(w->GetKicks().size()), ear->CountHeard(NOISE_WEAPON_FIRE),
                static_cast<int>(ear->hits.size())};
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
    CEarAnimal* ear = nullptr;
};
}  // namespace

TEST_F(MuzzleloaderTest, TheBallLeavesAtTheFireFrameAndTheFlashJustBeforeTheLastShootFrame) {
    struct Row {
        const char* name;
        float fireFrame;
        bool shootAnimation;
        // The flash is due at frame 14. Step 12 shows frame 13.75 and step 13 shows frame 15, so
        // step 13 is the first to reach it. Moving the fire frame to 25 leaves the flash where it
        // was, so there it comes before the ball. Step 16 is the end of the 1 s latency, where a
        // shot whose frame is never reached still leaves.
        int fireStep, flashStep;   // the step that shows each; -1 never
    } rows[] = {
        {"fire frame 10 of 21", 10, true, 9, 13},            // frames 1.25 (k - 1): 10 at step 9, 15 at 13
        {"fire frame past the end", 25, true, 16, 13},       // at the shot timer's end
        {"no SHOOT animation", 10, false, 16, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CItemProfile profile = MuzzleProfile();
        profile.reals[ITEM_SHOOT_FIRE_FRAME] = row.fireFrame;
        if (!row.shootAnimation) {
            // Both the first-person and the third-person animation go, so no SHOOT frames are left
            // to time the shot by.
            profile.anims[ITEM_ANIM_SHOOT].clear();
            profile.tpAnims[ITEM_TPANIM_SHOOT].clear();
        }
        CMuzzleloader* w = Raised(&profile);
        ASSERT_NE(w, nullptr);
        const Seen start = Look(w);
        ASSERT_EQ(w->Use(0), 1);
        // The load is used up at the press, although the ball leaves only some steps later.
        EXPECT_EQ(w->GetLoaded(), 0);
        Seen pressed = start;
        ++pressed.clipOut;
        EXPECT_TRUE(Look(w) == pressed) << "only the clip-out sound comes at the press";
        // Twenty steps run past the end of the shot at step 16, so a second shot or a late flash
        // would also be caught.
        for (int k = 1; k <= 20; ++k) {
            SCOPED_TRACE(k);
            const Seen before = Look(w);
            Step(w, kStep);
            const Seen after = Look(w);
            // Each step is compared with the one before it, so an effect must appear in exactly
            // its own step and nothing may change in the others.
            Seen expected = before;
            if (k == row.fireStep) {
                ++expected.use;
                ++expected.smoke;
                ++expected.fire;
                ++expected.hits;
            }
            if (k == row.flashStep) ++expected.flash;
            EXPECT_EQ(after.use, expected.use);
            EXPECT_EQ(after.smoke, expected.smoke);
            EXPECT_EQ(after.fire, expected.fire);
            EXPECT_EQ(after.hits, expected.hits);
            EXPECT_EQ(after.flash, expected.flash);
            // A kick runs out by itself: only its arrival counts.
            if (k == row.fireStep) {
                EXPECT_EQ(after.kicks, before.kicks + 1);
            }
            EXPECT_EQ(after.clipOut, before.clipOut);
        }
        EXPECT_EQ(w->IsShotPending(), 0);
        EXPECT_TRUE(w->GetCasings().empty());   // no casing
        Drop(w);
        // The animal outlives the row, so its records are emptied for the next one.
        ear->hits.clear();
        ear->heard.clear();
    }
}

TEST_F(MuzzleloaderTest, AnEmptyPressOnlyClicksAndARemoteUseSkipsTheChecks) {
    CItemProfile profile = MuzzleProfile();
    CMuzzleloader* w = Raised(&profile);
    ASSERT_EQ(w->Use(0), 1);
    // 1.2 s outlasts the 1 s latency, so the next press is refused for the empty barrel and not
    // because a shot is still running.
    StepFor(w, 1.2f, kStep);
    ASSERT_EQ(w->GetLoaded(), 0);
    const int use = CItemHarness::CountInstances(TEST_ART "Use.wav");
    EXPECT_EQ(w->Use(0), 0);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Empty.wav"), 1);
    EXPECT_EQ(ear->CountHeard(NOISE_WEAPON_DRY), 1);
    // Waits as long as a real shot would need, to show that the empty press left no delayed shot
    // behind.
    StepFor(w, 1.2f, kStep);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Use.wav"), use);
    // Another player's muzzleloader fires whatever use arrives, lowered or not.
    w->SetLowered();
    // The weapon is empty and lowered here, and either would stop a local press. The remote flag
    // alone lets this use through.
    hunter->SetRemote(1);
    EXPECT_EQ(w->Use(0), 1);
    EXPECT_EQ(w->IsShotPending(), 1);
}

TEST_F(MuzzleloaderTest, AScopeInFirstPersonShowsNoSmoke) {
    CItemProfile scopeProfile = TestRifleProfile(ITEM_SCOPE);
    scopeProfile.files[ITEM_FILE_MODEL] = TEST_ART "Scope.j3d";
    // The scope is given once, before the weapons, and each weapon made in the loop links to it.
    // Dropping a weapon leaves it in place for the next row.
    Give(hunter, &scopeProfile);
    struct Row {
        const char* name;
        int firstPerson, smoke;
    } rows[] = {{"first person with a scope", 1, 0}, {"third person with a scope", 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hunter->firstPerson = row.firstPerson;
        CItemProfile profile = MuzzleProfile();
        CMuzzleloader* w = Raised(&profile);
        ASSERT_GE(w->GetFirstPersonScopeLink(), 0);
        const int smoke = CItemHarness::CountInstances(TEST_ART "Smoke.j3d");
        ASSERT_EQ(w->Use(0), 1);
        StepFor(w, 1.1f, kStep);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Smoke.j3d") - smoke, row.smoke);
        // The shot still hits in both rows: the scope hides the smoke, not the shot.
        EXPECT_EQ(ear->hits.size(), 1u);
        ear->hits.clear();
        Drop(w);
    }
}

TEST_F(MuzzleloaderTest, TheReloadShowsPowderThenBallAndLoadsAtItsEnd) {
    struct Row {
        const char* name;
        float lastFrame;
    } rows[] = {{"loaded at frame 35", 35}, {"last frame past the animation", 45}};
    // Frame 45 lies past the animation's last frame, 39, so it is never shown. The weapon must
    // still be loaded when the reload ends.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CItemProfile profile = MuzzleProfile();
        profile.reals[ITEM_RELOAD_LAST_FRAME] = row.lastFrame;
        CMuzzleloader* w = Raised(&profile);
        ASSERT_EQ(w->Use(0), 1);
        w->SetAimWanted(0);
        StepFor(w, 1.5f, kStep);   // shot over, aimed out
        ASSERT_EQ(w->GetLoaded(), 0);
        const int clipIn = CItemHarness::CountInstances(TEST_ART "ClipIn.wav");
        w->Reload();
        ASSERT_EQ(w->IsReloading(), 1);
        // 4 s over 40 frames: frame 39 t / 4.
        StepFor(w, 1.0f, kStep);   // frame 9.75
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Clip.j3d"), 1);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Cartridge.j3d"), 0);
        // 2.125 s in all gives 39 x 2.125 / 4 = 20.7, between the link frame 18 and the unlink
        // frame 30: the clip is gone and the cartridge has taken its place.
        StepFor(w, 1.125f, kStep);   // frame 20.7
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Clip.j3d"), 0);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Cartridge.j3d"), 1);
        EXPECT_EQ(w->GetLoaded(), 0);   // nothing before the last reload frame
        // The 10 s limit ends the loop if the reload never finishes, so the test fails instead of
        // hanging.
        for (float t = 0.0f; w->IsReloading() && t < 10.0f; t += kStep) Step(w, kStep);
        EXPECT_EQ(w->IsReloading(), 0);
        EXPECT_EQ(w->GetLoaded(), 1);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Clip.j3d"), 0);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Cartridge.j3d"), 0);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "ClipIn.wav") - clipIn, 1);
        Drop(w);
    }
}

TEST_F(MuzzleloaderTest, TheRamrodRidesOnBothModelsAndComesBackAfterLowering) {
    CItemProfile profile = MuzzleProfile();
    CMuzzleloader* w = Raised(&profile);
    EXPECT_GE(w->GetFirstPersonRamrodLink(), 0);
    EXPECT_GE(w->GetThirdPersonRamrodLink(), 0);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Ramrod.j3d"), 2);
    w->SetLowered();
    // The links and models follow the raised state during a step, so one is needed after each
    // change before looking.
    Step(w, kStep);
    EXPECT_EQ(w->GetFirstPersonRamrodLink(), -1);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Ramrod.j3d"), 0);
    w->SetRaised();
    Step(w, kStep);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Ramrod.j3d"), 2);
}
