/*
 * Fires a rifle through a test world and checks where its bullets go and what they leave behind:
 * hits, marks, warnings, splashes and a kick. Each test sets up a target straight ahead of the
 * shooter along z, aims and calls FireShot; the raycaster shared through g_pRender keeps the hit
 * of its latest trace. Some tests then make a trace by hand and pass it to ProcessHit, which
 * continues the current shot instead of starting a new one. The curve tests skip firing and query
 * the weapon directly.
 */
#include <algorithm>
#include "engine/OrvelRaycaster.h"
#include "session/GameClient.h"
#include "engine/OrvelSkeleton.h"
#include "game/AttachmentSet.h"
#include "tests/items/ItemFixture.h"

namespace {
// Holds one shooter with one weapon, rebuilt for each test. The raw pointers are only borrowed:
// nothing here deletes them.
class ShotTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so tests use shooter and weapon
    // without checking them. The hunt starts before the hunter is made, and the fixed random seed
    // makes repeated runs fire alike.
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        harness.World().StartLocalHunt();
        shooter = harness.MakeHunter(-150.0f, 150.0f);
        profile = TestRifleProfile(ITEM_BOLT_RIFLE);
        profile.dropCurve = {{1000.0f, 0.0f}};
        profile.reals[ITEM_MAX_RANGE] = 100.0f;   // 1000 units, straight
        weapon = static_cast<CWeapon*>(Give(shooter, &profile));
        ASSERT_NE(weapon, nullptr);
        OrvelSrand(3);
    }
    // Takes a direction of any non-zero length. Aim(0, 0, 1) looks level along +z, from the
    // shooter at z 150 to targets at z 250.
    void Aim(float x, float y, float z) {
        float d[3] = {x, y, z};
        VectorNormalize(d);
        shooter->SetViewDirection(d[0], d[1], d[2]);
    }
    // Counts whole-text matches in a log that keeps growing through the test, so expected counts
    // are totals so far, not new messages.
    int Messages(const char* text) const {
        const auto& log = harness.Game()->messageLog;
        return static_cast<int>(std::count(log.begin(), log.end(), text));
    }
    CItemHarness harness;
    CHunter* shooter = nullptr;
    // The weapon reads this very object, not a copy, so a test can change curves and ranges after
    // SetUp and the next call sees them.
    CItemProfile profile;
    CWeapon* weapon = nullptr;
};
}  // namespace

TEST_F(ShotTest, ThePathFollowsTheDropTableCutAtTheRange) {
    struct Row {
        const char* name;
        std::vector<CScaledCurvePoint> table;
        float range;                          // metres
        // Ranges are metres at 10 units each, so 150 cuts at 1500. Between (1000, 0) and (2000,
        // 1.5) that gives a drop of 0.75. A lone entry is scaled from the muzzle: 3.0 at 3000
        // becomes 1.5 at 1500. With several entries the first is kept whole even past the range,
        // and a table that ends early is not extended.
        std::vector<std::array<float, 2>> points;   // (ahead, drop) of each path point
    } rows[] = {
        {"two entries", {{1000, 0}, {2000, 1.5f}}, 150, {{1000, 0}, {1500, 0.75f}}},
        {"one entry past the range", {{3000, 3.0f}}, 150, {{1500, 1.5f}}},
        {"first entry past the range", {{2000, 1}, {3000, 2}}, 150, {{2000, 1}}},
        {"table short of the range", {{500, 0}, {1000, 0.5f}}, 500, {{500, 0}, {1000, 0.5f}}},
        {"empty table", {}, 150, {}},
    };
    const float direction[3] = {0, 0, 1};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        profile.dropCurve = row.table;
        profile.reals[ITEM_MAX_RANGE] = row.range;
        size_t i = 0;
        // The weapon reports the end of the path by returning false. The assertion inside stops a
        // path that is too long before it indexes past the row; the check after the loop catches
        // one that is too short.
        for (;; ++i) {
            float point[3] = {0, 0, 0};
            if (!weapon->GetTrajectoryPoint(static_cast<int>(i), direction, point)) break;
            ASSERT_LT(i, row.points.size());
            EXPECT_FLOAT_EQ(point[2], row.points[i][0]);
            EXPECT_FLOAT_EQ(point[1], -row.points[i][1]);
        }
        EXPECT_EQ(i, row.points.size());
    }
}

TEST_F(ShotTest, EnergyFollowsTheTableAndTheInverseLawOutsideIt) {
    struct Row {
        float distance, pellets, energy;
    } rows[] = {
        {50, 0, 4000}, {300, 0, 1500}, {1000, 0, 500}, {100, 0, 2000}, {500, 0, 1000},
        {50, 5, 800},  {300, 5, 300},  {1000, 5, 100},
        {0, 0, 200000}, {0.25f, 0, 200000}, {1, 0, 200000},   // closer than one unit: one unit
    };
    // Between entries the energy is interpolated: 300 lies halfway, giving 1500. Outside them it
    // falls off as 1/distance from the nearest entry: 2000 * 100 / 50 = 4000 at 50, and 1000 * 500
    // / 1000 = 500 at 1000. Five pellets share it, 4000 / 5 = 800, while a pellet count of 0 must
    // not divide.
    profile.energyCurve = {{100, 2000}, {500, 1000}};
    for (const Row& row : rows) {
        profile.reals[ITEM_SHOTS_PER_FIRE] = row.pellets;
        const float e = weapon->GetEnergyAtDistance(row.distance);
        EXPECT_FLOAT_EQ(e, row.energy) << row.distance << " " << row.pellets;
        EXPECT_TRUE(std::isfinite(e));
    }
    profile.energyCurve.clear();
    EXPECT_EQ(weapon->GetEnergyAtDistance(50), 0.0f);
}

TEST_F(ShotTest, AnAnimalIsHitOnlyOnTheShootersMachine) {
    CEarAnimal* moose = harness.MakeEar(-150.0f, 250.0f);
    Aim(0, 0, 1);
    weapon->FireShot();
    ASSERT_EQ(moose->hits.size(), 1u);
    EXPECT_EQ(moose->hits[0].area, 12);
    EXPECT_EQ(moose->hits[0].shooter, shooter);
    EXPECT_NEAR(moose->hits[0].distance, 96.0f, 0.5f);   // to the front of its body
    EXPECT_FLOAT_EQ(moose->hits[0].damage, weapon->GetEnergyAtDistance(moose->hits[0].distance));
    EXPECT_EQ(moose->GetHitCount(), 1);
    EXPECT_EQ(moose->GetSkeleton()->GetMarks().size(), 1u);
    EXPECT_EQ(moose->CountHeard(NOISE_BULLET_HIT), 1);

    shooter->SetRemote(1);   // the same shot replayed for another player's hunter
    weapon->FireShot();
    EXPECT_EQ(moose->hits.size(), 1u);
    EXPECT_EQ(moose->GetSkeleton()->GetMarks().size(), 2u);
    EXPECT_EQ(moose->CountHeard(NOISE_BULLET_HIT), 2);
}

// The warning is limited per shot, and FireShot is what allows it again. ProcessHit called on its
// own therefore stands for a further pellet of the shot already fired.
TEST_F(ShotTest, AHunterGetsAHurtMarkAndTheShooterOneWarningPerShot) {
    CHunter* other = harness.MakeHunter(-150.0f, 250.0f, 0, 1);
    Aim(0, 0, 1);
    weapon->FireShot();
    EXPECT_EQ(Messages("- Please don't shoot me!"), 1);
    EXPECT_EQ(other->GetSkeleton()->GetMarks().size(), 1u);
    // A second hit in the same shot (pellets) warns no more; the next shot warns again.
    COrvelRaycaster* ray = g_pRender->GetRaycaster();
    // The filter goes on before the trace, as the ray starts at the shooter's own eye, inside his
    // models.
    weapon->SetShotFilter();
    const float* eye = shooter->GetViewPosition();
    const float to[3] = {eye[0], eye[1], eye[2] + 500};
    ASSERT_TRUE(ray->TraceSegment(eye, to));
    EXPECT_EQ(weapon->ProcessHit(ray, eye, 100.0f), 1);
    EXPECT_EQ(Messages("- Please don't shoot me!"), 1);
    weapon->FireShot();
    EXPECT_EQ(Messages("- Please don't shoot me!"), 2);
    // A local server: nobody is kicked.
    EXPECT_LT(g_pGameClient->GetKickCountdown(), 0.0f);
}

TEST_F(ShotTest, PaperTargetsKeepTheirLatestEightyMarks) {
    const int target = harness.Place(TEST_ART "Target.j3d", -150.0f, 0.0f, 250.0f);
    Aim(0, 0, 1);
    weapon->FireShot();
    COrvelModelInstance* board = g_pRender->GetModelInstance(target);
    ASSERT_NE(board, nullptr);
    // The callback is checked first because static_cast would accept any other kind unchecked.
    ASSERT_TRUE(IsAttachmentSet(board->GetCallback()));
    auto* set = static_cast<CAttachmentSet*>(board->GetCallback());
    EXPECT_EQ(set->GetCapacity(), 80);
    const int first = set->GetMarks().front();
    // With the shot above this makes 81, one more than the board holds, so the very first mark
    // must be gone.
    for (int i = 1; i < 81; ++i) weapon->FireShot();
    // Full: each new mark pushes the oldest off the board.
    EXPECT_LE(set->GetMarks().size(), 80u);
    EXPECT_GE(set->GetMarks().size(), 79u);
    EXPECT_NE(set->GetMarks().front(), first);
    EXPECT_EQ(set->GetMarks().back() >= 0, true);
}

TEST_F(ShotTest, AHorseWarnsOncePerShotAndOnlyTheShooter) {
    harness.Place(TEST_ART "Horse.j3d", -150.0f, 0.0f, 250.0f);
    Aim(0, 0, 1);
    weapon->FireShot();
    EXPECT_EQ(Messages("- Please don't shoot Zirovor!"), 1);
    COrvelRaycaster* ray = g_pRender->GetRaycaster();
    const float* eye = shooter->GetViewPosition();
    const float to[3] = {eye[0], eye[1], eye[2] + 500};
    weapon->SetShotFilter();
    ASSERT_TRUE(ray->TraceSegment(eye, to));
    EXPECT_EQ(weapon->ProcessHit(ray, eye, 100.0f), 0);
    EXPECT_EQ(Messages("- Please don't shoot Zirovor!"), 1);
    shooter->SetRemote(1);
    weapon->FireShot();
    EXPECT_EQ(Messages("- Please don't shoot Zirovor!"), 1);
}

// Both shots must reach the animal, and neither may leave a mark on the shooter.
TEST_F(ShotTest, TheShootersOwnHandsAndBodyNeverStopTheBullet) {
    CEarAnimal* animal = harness.MakeEar(-150.0f, 250.0f);
    // The eye sits inside the shooter's hands and body models.
    for (float dz : {0.0f, 0.3f}) {
        shooter->SetViewPosition(-150.0f, 10.0f, 150.0f + dz);
        Aim(0, 0, 1);
        weapon->FireShot();
    }
    EXPECT_EQ(animal->hits.size(), 2u);
    EXPECT_EQ(shooter->GetSkeleton()->GetMarks().size(), 0u);
}

TEST_F(ShotTest, AShotIntoWaterSplashesAtTheSurfaceAndTheSplashGoesAway) {
    // From the shore, down into the pond (surface -5) onto its bottom.
    CHunter* wader = harness.MakeHunter(700.0f, 180.0f);
    CItemProfile rifle = TestRifleProfile(ITEM_RIFLE);
    rifle.dropCurve = {{1000.0f, 0.0f}};
    rifle.reals[ITEM_MAX_RANGE] = 100.0f;
    auto* w = static_cast<CWeapon*>(Give(wader, &rifle));
    float d[3] = {0.0f, -40.0f, 300.0f};
    VectorNormalize(d);
    wader->SetViewDirection(d[0], d[1], d[2]);
    w->FireShot();
    // The ground under the water is taken 1.0 below the terrain under the hit.
    COrvelRaycaster* ray = g_pRender->GetRaycaster();
    // Read before any other trace, which would overwrite the hit. The level model being hit shows
    // that the water surface did not stop the bullet.
    ASSERT_EQ(ray->GetHitObjectId(), harness.Game()->GetLevelModel());
    float bottom[3];
    VectorCopy(bottom, ray->GetHitPosition());
    bottom[1] = harness.Game()->GetTerrainHeight(bottom[0], bottom[2], 0) - 1.0f;
    ASSERT_EQ(w->GetSplashes().size(), 1u);
    COrvelModelInstance* splash = g_pRender->GetModelInstance(w->GetSplashes()[0]);
    ASSERT_NE(splash, nullptr);
    float at[3];
    splash->GetPosition(at);
    // The splash floats 0.1 above the surface at -5.
    EXPECT_NEAR(at[1], -4.9f, 1e-3f);
    EXPECT_NEAR(at[0], 700.0f, 1e-3f);
    // Where the line from the eye to that point meets the surface (15 units below the eye).
    const float* from = wader->GetViewPosition();
    // Similar triangles: the share of the height lost at the surface equals the share of the way
    // covered. The aim drops 40 per 300, so 15 units down is about 112 ahead, slightly less as the
    // end point is lowered by 1.
    EXPECT_NEAR(at[2], from[2] + (bottom[2] - from[2]) * 15.0f / (from[1] - bottom[1]), 0.05f);
    // The splash does not stop the next shot.
    w->SetShotFilter();
    const float* eye = wader->GetViewPosition();
    const float to[3] = {eye[0] + d[0] * 300, eye[1] + d[1] * 300, eye[2] + d[2] * 300};
    ASSERT_TRUE(ray->TraceSegment(eye, to));
    EXPECT_NE(ray->GetHitObjectId(), w->GetSplashes()[0]);
    // Stepping just past the lifetime must empty the weapon's list and also remove the model from
    // the renderer, which the instance count checks.
    StepFor(w, WATER_SPLASH_LIFETIME + 0.1f, 0.1f);
    EXPECT_TRUE(w->GetSplashes().empty());
    EXPECT_EQ(CItemHarness::CountInstances("Data\\CommonFX\\WaterSplash\\Splash.j3d"), 0);
}

TEST_F(ShotTest, AKickAnnouncementLeavesTheHuntFourSecondsLater) {
    CGameClient* client = g_pGameClient;
    g_pGame->SetGameType(GAME_MOST_POINTS);   // kicks for shooting hunters happen in multiplayer
    client->SetPlayState(PLAY_RUNNING);
    client->AnnounceKickAfterShooting();
    EXPECT_FLOAT_EQ(client->GetKickCountdown(), 4.0f);
    client->AnnounceKickAfterShooting();   // once per countdown
    EXPECT_FLOAT_EQ(client->GetKickCountdown(), 4.0f);
    // Each frame now lasts one second. After four of them the hunt is still running; the fifth
    // ends it.
    client->SetFrameTime(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) client->Frame();
    EXPECT_EQ(client->GetState(), PLAY_RUNNING);
    client->Frame();
    EXPECT_EQ(client->GetState(), PLAY_OVER);
}
