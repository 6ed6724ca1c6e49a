/*
 * Follows a spent casing from the shot that throws it, through flight, landing and fading, to the
 * removal of its record and model, and checks the weapon's own pump movement and sound. The tests
 * share one path: Fired gives the hunter a weapon, raises it and shoots once, and StepFor then
 * moves time on to a moment just before or after an expected event. Times therefore add up from
 * the shot. Instance counts in the renderer are checked beside the weapon's list, so a model left
 * behind without a record is noticed too.
 */
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

class CasingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter();
    }
    // A raised test rifle of the given class that has just fired once.
    CWeapon* Fired(CItemProfile* profile) {
        auto* w = static_cast<CWeapon*>(Give(hunter, profile));
        w->SetRaised();
        // The weapon gets two short steps after being raised and before the trigger; the shot's
        // clock starts at Use, after them.
        StepFor(w, 2 * kDt);
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a
        // function that returns a pointer.
        EXPECT_EQ(w->Use(0), 1);
        return w;
    }
    // Looks the model up by the handle in the record, so it also works for a copied record while
    // that model exists.
    COrvelModelInstance* Model(const CCasingRecord& c) { return g_pRender->GetModelInstance(c.model); }
    CItemHarness harness;
    CHunter* hunter = nullptr;
};
}  // namespace

TEST_F(CasingTest, OneCasingPerShotLandsOnTheGroundFadesAndGoes) {
    // The plain weapon's shot animation: SHOOT of 21 frames over 1 s, ShellEjectFrame 10.
    CItemProfile profile = TestRifleProfile(ITEM_WEAPON);
    CWeapon* w = Fired(&profile);
    // Frame 10 of 21 lies halfway through the 20 steps of the one-second animation, so the throw
    // is due at 0.5 s: nothing at 0.45 s, one casing at 0.55 s.
    StepFor(w, 0.45f);
    EXPECT_TRUE(w->GetCasings().empty());
    StepFor(w, 0.1f);
    ASSERT_EQ(w->GetCasings().size(), 1u);
    // State 0 is a casing in flight, 1 one that has landed.
    EXPECT_EQ(w->GetCasings()[0].state, 0);
    StepFor(w, 3.0f);
    ASSERT_EQ(w->GetCasings().size(), 1u);
    const CCasingRecord landed = w->GetCasings()[0];
    EXPECT_EQ(landed.state, 1);
    // A landed casing rests one unit above the terrain at its own x and z, not at the height of
    // the shooter's feet.
    EXPECT_FLOAT_EQ(landed.position[1], harness.Game()->GetTerrainHeight(landed.position[0], landed.position[2], 0) + 1.0f);
    EXPECT_EQ(Model(landed)->GetAlpha(), 1.0f);
    StepFor(w, 7.1f);   // about 10.15 s after the throw: fading
    ASSERT_EQ(w->GetCasings().size(), 1u);
    EXPECT_LT(Model(w->GetCasings()[0])->GetAlpha(), 1.0f);
    EXPECT_GT(Model(w->GetCasings()[0])->GetAlpha(), 0.0f);
    StepFor(w, 1.0f);   // about 11.15 s
    EXPECT_TRUE(w->GetCasings().empty());
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Casing.j3d"), 0);
}

TEST_F(CasingTest, FlyingCasingsAreHiddenBehindAFirstPersonScope) {
    CItemProfile scopeProfile = TestRifleProfile(ITEM_SCOPE);
    scopeProfile.files[ITEM_FILE_MODEL] = TEST_ART "Scope.j3d";
    Give(hunter, &scopeProfile);
    CItemProfile profile = TestRifleProfile(ITEM_WEAPON);
    CWeapon* w = Fired(&profile);
    // Shows that the weapon really carries the scope in first person; without it the hidden casing
    // below would prove nothing.
    ASSERT_GE(w->GetFirstPersonScopeLink(), 0);
    // 0.1 s after the throw, so the casing is still in the air. It exists and keeps its record;
    // just its alpha is 0.
    StepFor(w, 0.6f);
    ASSERT_EQ(w->GetCasings().size(), 1u);
    EXPECT_EQ(w->GetCasings()[0].state, 0);
    EXPECT_EQ(Model(w->GetCasings()[0])->GetAlpha(), 0.0f);
    StepFor(w, 3.0f);
    EXPECT_EQ(w->GetCasings()[0].state, 1);
    EXPECT_EQ(Model(w->GetCasings()[0])->GetAlpha(), 1.0f);   // landed: always shown
}

TEST_F(CasingTest, NoCasingIsPlacedWithoutAThrowDirection) {
    CItemProfile profile = TestRifleProfile(ITEM_WEAPON);
    profile.files[ITEM_FILE_MODEL] = TEST_ART "NoEject.j3d";   // "@bullet" without "@bullet_dir"
    CWeapon* w = Fired(&profile);
    // Well past the throw at 0.5 s, so an empty list means that the throw was refused, not that it
    // is still to come.
    StepFor(w, 1.0f);
    EXPECT_TRUE(w->GetCasings().empty());
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Casing.j3d"), 0);
}

TEST_F(CasingTest, ReleaseTakesTheCasingsAlong) {
    CItemProfile profile = TestRifleProfile(ITEM_WEAPON);
    CWeapon* w = Fired(&profile);
    // Released with a casing still in flight, so the weapon has to remove that model as well as
    // its own.
    StepFor(w, 0.6f);
    ASSERT_EQ(w->GetCasings().size(), 1u);
    w->Release();
    w->Release();   // twice is harmless
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Casing.j3d"), 0);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Rifle.j3d"), 0);
}

TEST_F(CasingTest, ThePumpSoundsOnceWhenTheModelsOwnMovementStarts) {
    // ShootFirstFrame 5 and ShootLastFrame 15 of 21 frames over 1 s: the movement runs from
    // 0.25 s to 0.75 s.
    CItemProfile profile = TestRifleProfile(ITEM_WEAPON);
    CWeapon* w = Fired(&profile);
    StepFor(w, 0.2f);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Pump.wav"), 0);
    // 0.3 s after the shot, just past the start at 0.25 s.
    StepFor(w, 0.1f);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Pump.wav"), 1);
    // The first-person weapon hangs as a child on the hunter's hands and is reached through its
    // link.
    COrvelModelInstance* fp = hunter->GetHandsInstance()->GetChild(w->GetFirstPersonLink());
    ASSERT_NE(fp, nullptr);
    EXPECT_GT(fp->GetAnimationTime(), 0.0f);
    // Now 1.1 s after the shot, beyond both the movement and the whole animation: the sound must
    // not have started again, and the model's time must not have wrapped or gone back to 0.
    StepFor(w, 0.8f);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Pump.wav"), 1);
    EXPECT_NEAR(fp->GetAnimationTime(), 39.0f, 1.0f);   // held at the end of the movement
}
