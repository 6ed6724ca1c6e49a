/*
 * Drives a weapon item through raising, aiming, firing, kicking, reloading and lowering, and
 * checks what the hunter, the models and a listening animal see of it. Each test makes a profile,
 * lets MakeWeapon hand the weapon to the fixture's hunter, and moves time on with Step or StepFor,
 * since timers and models change only as frames pass. The hunter and the listener are shared by
 * the rows of a test, so counts are compared with a baseline and a row's weapon is taken off the
 * hunter before the next one. Profiles live on the stack beside the weapon that uses them.
 */
#include <algorithm>
#include <functional>
#include "engine/OrvelSkeleton.h"
#include "items/HunterHolder.h"
#include "items/Scope.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

class WeaponTest : public ::testing::Test {
protected:
    // The hunt starts before the hunter and the listener are made. The fixed seed makes the random
    // draws the same on each run, and the listener 50 units off records the noises that shots and
    // dry clicks make.
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        harness.World().StartLocalHunt();
        hunter = harness.MakeHunter();
        ear = harness.MakeEar(50.0f, 0.0f);
        OrvelSrand(7);
    }
    // The cast is not checked, so the profile must be of a weapon type. EXPECT is used because a
    // fatal assertion cannot stand in a function that returns a value; on failure the null goes
    // back to the caller.
    CWeapon* MakeWeapon(CItemProfile* p) {
        CItem* item = Give(hunter, p);
        EXPECT_NE(item, nullptr);
        return static_cast<CWeapon*>(item);
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
    CEarAnimal* ear = nullptr;
};
}  // namespace

TEST_F(WeaponTest, FiresOnlyOnAFreshPressFullyAimedFromALoadedMagazine) {
    struct Row {
        const char* name;
        std::function<void(CWeapon*, CItemProfile*)> setUp;   // after the profile is made, before Use
        // 1 means that the key was already down before this call, so it is no new press.
        int held;
        int result, loaded, aimWanted, useSounds, emptySounds, fireNoises, dryNoises;
    };
    // SetRaised alone is enough for a shot: it leaves the weapon up with the aim complete, as the
    // "ready" row shows.
    auto raisedAndAimed = [](CWeapon* w, CItemProfile*) { w->SetRaised(); };
    const Row rows[] = {
        {"ready", raisedAndAimed, 0, 1, 4, 1, 1, 0, 1, 0},
        {"held key", raisedAndAimed, 1, 0, 5, 1, 0, 0, 0, 0},
        {"lowered", [](CWeapon*, CItemProfile*) {}, 0, 0, 5, 0, 0, 0, 0, 0},
        {"reloading",
         [&](CWeapon* w, CItemProfile*) {
             // This shot is part of the setup, hence 4 cartridges in the row. Its sound and noise
             // come before the baselines are taken and do not count.
             w->SetRaised();
             w->Use(0);
             StepFor(w, 1.1f);   // the latency is over
             w->Reload();
         },
         0, 0, 4, 0, 0, 0, 0, 0},
        {"in latency",
         [](CWeapon* w, CItemProfile*) {
             w->SetRaised();
             w->Use(0);
             // Half a second is still inside the latency, so the press does nothing and the
             // magazine stays at 4.
             Step(w, 0.5f);
         },
         0, 0, 4, 1, 0, 0, 0, 0},
        {"empty magazine", raisedAndAimed, 0, 0, 0, 1, 0, 1, 0, 1},
        {"half aimed: starts aiming",
         [](CWeapon* w, CItemProfile*) {
             w->SetRaised();
             // The aim takes 0.4 s to go out, so 0.2 s leaves it half way. A press there turns the
             // aim back on and spends no cartridge.
             w->SetAimWanted(0);
             Step(w, 0.2f);   // aims out half way
         },
         0, 0, 5, 1, 0, 0, 0, 0},
        {"half aimed while moving",
         [&](CWeapon* w, CItemProfile* p) {
             // The flag is set after the weapon was made, so the row holds only if the weapon
             // looks at its profile when the key is pressed. With the hunter moving, the press
             // does not even start the aim.
             p->flags[ITEM_NO_SCOPE_WHEN_MOVING] = 1;
             w->SetRaised();
             w->SetAimWanted(0);
             Step(w, 0.2f);
             hunter->moving = 1;
         },
         0, 0, 5, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CItemProfile profile = TestRifleProfile(ITEM_BOLT_RIFLE);
        // Set before the weapon is made, so that it starts with nothing loaded.
        if (std::string(row.name) == "empty magazine") profile.reals[ITEM_MAX_LOAD] = 0;
        CWeapon* w = MakeWeapon(&profile);
        // The hunter is shared by the rows, and one of them leaves him moving.
        hunter->moving = 0;
        row.setUp(w, &profile);
        // Baselines are taken after the row's setup, so the differences below belong to the one
        // Use call.
        const int fire0 = ear->CountHeard(NOISE_WEAPON_FIRE), dry0 = ear->CountHeard(NOISE_WEAPON_DRY);
        const int use0 = CItemHarness::CountInstances(TEST_ART "Use.wav");
        const int empty0 = CItemHarness::CountInstances(TEST_ART "Empty.wav");
        EXPECT_EQ(w->Use(row.held), row.result);
        EXPECT_EQ(w->GetLoaded(), row.loaded);
        EXPECT_EQ(w->GetAimWanted(), row.aimWanted);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Use.wav") - use0, row.useSounds);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Empty.wav") - empty0, row.emptySounds);
        EXPECT_EQ(ear->CountHeard(NOISE_WEAPON_FIRE) - fire0, row.fireNoises);
        EXPECT_EQ(ear->CountHeard(NOISE_WEAPON_DRY) - dry0, row.dryNoises);
        // The weapon was added last to both lists and must leave both before the delete, or the
        // hunter would keep a dangling pointer.
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete w;
    }
    const std::vector<std::string>& messages = harness.Game()->messageLog;
    // Counted over the whole table: the empty magazine is the one case that shows this message.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "You must reload this weapon before using."), 1);
}

TEST_F(WeaponTest, ASecondPressWaitsOutTheUseLatency) {
    CItemProfile profile = TestRifleProfile();
    CWeapon* w = MakeWeapon(&profile);
    w->SetRaised();
    ASSERT_EQ(w->Use(0), 1);
    StepFor(w, 0.5f);
    EXPECT_EQ(w->Use(0), 0);
    EXPECT_EQ(w->GetLoaded(), 4);
    // The extra frame makes sure that the summed steps pass the latency despite rounding. The
    // timer ends at exactly 0, not below it.
    StepFor(w, 0.5f + kDt);
    EXPECT_EQ(w->GetUseLatencyTimer(), 0.0f);
    EXPECT_EQ(w->Use(0), 1);
    EXPECT_EQ(w->GetLoaded(), 3);
}

TEST_F(WeaponTest, AReplayedShotSkipsTheChecksButTakesACartridge) {
    CItemProfile profile = TestRifleProfile();
    CWeapon* w = MakeWeapon(&profile);
    hunter->SetRemote(1);
    // The same state refuses a local hunter: the table above has rows for a lowered weapon and for
    // a held key.
    EXPECT_EQ(w->Use(1), 1);   // lowered, held: a replay fires anyway
    EXPECT_EQ(w->GetLoaded(), 4);
}

TEST_F(WeaponTest, HeldAimDropsByItselfAfterOneAndAHalfHoldLimits) {
    CItemProfile profile = TestRifleProfile();
    CWeapon* w = MakeWeapon(&profile);
    hunter->skills[SKILL_RIFLE] = 0.5f;   // hold limit 30 + 24 x 0.5 = 42 s
    w->SetRaised();
    // One and a half times 42 s is 63 s. After 62.5 s the aim still holds; one more second makes
    // 63.5 s and it has dropped.
    StepFor(w, 62.5f, 0.1f);
    EXPECT_EQ(w->GetAimWanted(), 1);
    EXPECT_EQ(w->IsAimComplete(), 1);
    StepFor(w, 1.0f, 0.1f);
    EXPECT_EQ(w->GetAimWanted(), 0);
}

TEST_F(WeaponTest, SkillHalvesTheAimingTimes) {
    CItemProfile profile = TestRifleProfile();   // ScopeInTime and ScopeOutTime 0.4
    CWeapon* w = MakeWeapon(&profile);
    hunter->skills[SKILL_RIFLE] = 1.0f;
    w->SetRaised();
    w->SetAimWanted(0);
    // Full skill cuts 0.4 s to 0.2 s, so 0.1 s brings the progress from 1 to 0.5 and the next 0.1
    // s to 0.
    StepFor(w, 0.1f, 0.05f);
    EXPECT_NEAR(w->GetAimProgress(), 0.5f, 1e-4f);
    StepFor(w, 0.1f, 0.05f);
    EXPECT_EQ(w->GetAimProgress(), 0.0f);
    w->SetAimWanted(1);
    StepFor(w, 0.2f, 0.05f);
    EXPECT_EQ(w->IsAimComplete(), 1);
}

TEST_F(WeaponTest, KicksAddUpAndReturnToRest) {
    CItemProfile profile = TestRifleProfile();
    // Equal minimum and maximum fix the random duration at 0.5 s, which the formula below relies
    // on.
    profile.reals[ITEM_NOISE_FX_MIN_TIME] = 0.5f;
    profile.reals[ITEM_NOISE_FX_MAX_TIME] = 0.5f;
    profile.reals[ITEM_NOISE_FX_STRENGTH] = 1.0f;
    CWeapon* w = MakeWeapon(&profile);
    w->AdvanceTime(1.0f);
    w->AddNoiseFX();
    w->AdvanceTime(0.1f);
    float onePitch = 0, oneYaw = 0;
    w->GetNoiseFXOffset(&onePitch, &oneYaw);
    EXPECT_LT(onePitch, 0.0f);   // the view kicks up
    w->AddNoiseFX();
    w->AdvanceTime(0.05f);
    float pitch = 0, yaw = 0;
    w->GetNoiseFXOffset(&pitch, &yaw);
    // Each kick is f x its pitch with f = sin(sqrt(u) pi), u its share of its duration.
    const CKickRecord a = w->GetKicks()[0], b = w->GetKicks()[1];
    // The first kick is 0.1 + 0.05 = 0.15 s old and the second 0.05 s, so u is 0.3 and 0.1 and f
    // about 0.989 and 0.838. The pitch sum is negated because up is negative; the yaw keeps its
    // sign.
    const float fa = std::sin(std::sqrt(0.15f / 0.5f) * 3.14159265f), fb = std::sin(std::sqrt(0.05f / 0.5f) * 3.14159265f);
    EXPECT_NEAR(pitch, -(fa * a.pitch + fb * b.pitch), 1e-3f);
    EXPECT_NEAR(yaw, fa * a.yaw + fb * b.yaw, 1e-3f);
    // The kicks are now 0.75 s and 0.65 s old, past their 0.5 s, so they are removed and the
    // offset is exactly 0.
    w->AdvanceTime(0.6f);
    w->GetNoiseFXOffset(&pitch, &yaw);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_TRUE(w->GetKicks().empty());
}

TEST_F(WeaponTest, ZeroValuedProfilesHandOnlyFiniteValues) {
    // Each row zeroes some values of a complete profile; the weapon is raised, aimed, fired,
    // reloaded and put away, in frames of 1/60 s and of 0 s.
    struct Row {
        const char* name;
        std::vector<int> zeroes;
    } rows[] = {
        {"use latency", {ITEM_USE_LATENCY}},
        {"kick times", {ITEM_NOISE_FX_MIN_TIME, ITEM_NOISE_FX_MAX_TIME}},
        {"shoot range", {ITEM_SHOOT_FIRST_FRAME, ITEM_SHOOT_LAST_FRAME}},
        {"raise and aim times", {ITEM_HOLD_TIME, ITEM_DROP_TIME, ITEM_SCOPE_IN_TIME, ITEM_SCOPE_OUT_TIME}},
        {"reload time", {ITEM_RELOAD_TIME}},
        {"aim field of view", {ITEM_AIM_FOV}},
        {"everything", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CItemProfile profile = TestRifleProfile();
        profile.flags[ITEM_HAS_NOISE_FX] = 1;
        profile.reals[ITEM_NOISE_FX_STRENGTH] = 1.0f;
        // An empty list stands for zeroing the whole profile.
        if (row.zeroes.empty())
            for (float& v : profile.reals) v = 0.0f;
        for (int z : row.zeroes) profile.reals[z] = 0.0f;
        // Put back after the zeroing, so that even the "everything" row has a cartridge to fire
        // and a magazine to refill.
        profile.reals[ITEM_MAX_LOAD] = 5;
        CWeapon* w = MakeWeapon(&profile);
        // Looks at the values the weapon hands to the hunter. The field of view must also stay
        // above 0, as a zero one would be finite but of no use to a projection.
        auto finite = [&]() {
            EXPECT_TRUE(std::isfinite(hunter->fieldOfView));
            EXPECT_TRUE(std::isfinite(hunter->scopeProgress));
            EXPECT_TRUE(std::isfinite(hunter->shotProgress));
            EXPECT_TRUE(std::isfinite(hunter->recoilPitch) && std::isfinite(hunter->recoilYaw));
            EXPECT_TRUE(std::isfinite(w->GetAimProgress()) && std::isfinite(w->GetRaiseProgress()));
            EXPECT_GT(hunter->fieldOfView, 0.0f);
        };
        w->Raise();
        // The comma runs the check after each single frame. A frame of 0 s combined with a zeroed
        // duration is where 0 / 0 could arise.
        for (float dt : {0.0f, kDt, kDt}) Step(w, dt), finite();
        w->SetAimWanted(1);
        StepFor(w, 0.5f);
        finite();
        w->Use(0);
        for (float dt : {0.0f, kDt, 0.0f}) Step(w, dt), finite();
        // Long enough to leave the latency behind, so that the reload further down can start.
        StepFor(w, 1.2f);
        w->SetAimWanted(0);
        StepFor(w, 0.5f);
        w->Reload();
        for (float dt : {0.0f, kDt}) Step(w, dt), finite();
        StepFor(w, 5.0f);
        finite();
        // One shot left 4, so 5 shows that the reload finished, also with a reload time of 0.
        EXPECT_EQ(w->GetLoaded(), 5);
        w->Lower();
        StepFor(w, 0.6f);
        finite();
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete w;
    }
}

TEST_F(WeaponTest, ModelsGoOnTheHandsAndBodyWhileRaisedAndComeOffWhenLowered) {
    CItemProfile scopeProfile = TestRifleProfile(ITEM_SCOPE);
    scopeProfile.files[ITEM_FILE_MODEL] = TEST_ART "Scope.j3d";
    // The scope is handed over before the rifle, and the rifle then finds it on the hunter.
    Give(hunter, &scopeProfile);
    CItemProfile profile = TestRifleProfile();
    CWeapon* w = MakeWeapon(&profile);
    w->Raise();
    Step(w, kDt);   // the raise begins; the models come with the next frame
    EXPECT_EQ(w->GetFirstPersonLink(), -1);
    Step(w, kDt);
    EXPECT_GE(w->GetFirstPersonLink(), 0);
    EXPECT_GE(w->GetThirdPersonLink(), 0);
    EXPECT_GE(w->GetFirstPersonScopeLink(), 0);
    EXPECT_GE(w->GetThirdPersonScopeLink(), 0);
    EXPECT_NE(w->GetScope(), nullptr);
    COrvelModelInstance* fp = hunter->GetHandsInstance()->GetChild(w->GetFirstPersonLink());
    ASSERT_NE(fp, nullptr);
    EXPECT_STREQ(fp->GetFileName(), TEST_ART "Rifle.j3d");
    // First person: the body's weapon is hidden.
    EXPECT_EQ(hunter->GetModelInstance()->GetChild(w->GetThirdPersonLink())->GetAlpha(), 0.0f);
    w->Lower();
    StepFor(w, 0.6f);
    EXPECT_EQ(w->GetFirstPersonLink(), -1);
    EXPECT_EQ(w->GetThirdPersonLink(), -1);
    EXPECT_EQ(w->GetFirstPersonScopeLink(), -1);
    // The links at -1 are not enough: the instance count shows that the models themselves are gone
    // too.
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Rifle.j3d"), 0);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Scope.j3d"), 0);
    // Lowering must not lose the scope, so its model has to come back with the next raise.
    w->Raise();
    StepFor(w, 2 * kDt);
    EXPECT_GE(w->GetFirstPersonScopeLink(), 0);
}

namespace {
// A stand the hunter sits in: items usable, walking as given.
class CTestStand : public CHunterHolder {
public:
    CTestStand(CHunter* owner, int walking) : CHunterHolder(owner), walking(walking) {}
    int IsPlaced() override { return 1; }
    int CanUseItems() override { return 1; }
    // Nonzero stands for a blind, 0 for a tripod. A hunter on foot has no holder, so the -1 of the
    // test below is not asked for here.
    int AllowsWalking() override { return walking; }
    int walking;
};
}  // namespace

TEST_F(WeaponTest, TheBodyShowsTheAimOnFootAndInABlindButNotInATripod) {
    for (int walking : {-1, 1, 0}) {   // on foot, a blind, a tripod
        SCOPED_TRACE(walking);
        // The shooters stand apart, at x = 100, 300 and 200 for walking = -1, 1 and 0.
        CHunter* shooter = harness.MakeHunter(100.0f * static_cast<float>(walking + 2), 0.0f);
        CItemProfile profile = TestRifleProfile();
        auto* w = static_cast<CWeapon*>(Give(shooter, &profile));
        w->SetRaised();
        CTestStand stand(shooter, walking);
        shooter->SetHolder(walking < 0 ? nullptr : &stand);
        Step(w, kDt);
        COrvelSkeleton* body = shooter->GetSkeleton();
        const float* m = body->GetBoneMatrix(body->FindBone("Spine1"));
        ASSERT_NE(m, nullptr);
        // The element is 1 while the bone is not turned. On foot and in the blind it must differ
        // by more than 0.0001; in the tripod it must not.
        EXPECT_EQ(std::fabs(m[4] - 1.0f) > 1e-4f, walking != 0) << m[4];   // turned by the aim
        // The stand is a local of this pass, so the hunter has to let go of it before it is
        // destroyed.
        shooter->SetHolder(nullptr);
    }
}
