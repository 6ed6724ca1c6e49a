#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "items/Shotgun.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// An animal whose death the test decides.
class CMortalEar : public CEarAnimal {
public:
    int IsDead() override { return dead; }
    int dead = 0;
};

class ShotgunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        harness.World().StartLocalHunt();
        shooter = harness.MakeHunter(-150.0f, 150.0f);
        profile = TestRifleProfile(ITEM_SHOTGUN);
        profile.dropCurve = {{1000.0f, 0.0f}};
        profile.reals[ITEM_MAX_RANGE] = 100.0f;   // 1000 units, straight
        profile.reals[ITEM_SHOTS_PER_FIRE] = 8;
        profile.reals[ITEM_SHOT_SPREAD_ANGLE] = 0;
        profile.reals[ITEM_RELOAD_FIRST_FRAME] = 25;   // the pump after the loading loop (9..19)
        profile.reals[ITEM_RELOAD_LAST_FRAME] = 35;
        gun = static_cast<CShotgun*>(Give(shooter, &profile));
        ASSERT_NE(gun, nullptr);
        OrvelSrand(5);
    }
    CMortalEar* MakeMortal(float x, float z) {
        auto* ear = new CMortalEar;
        harness.Game()->AddAgent(ear);
        CPhysicsState state;
        state.SetDefaults();
        state.position[0] = x;
        state.position[2] = z;
        if (!ear->Create(state, TEST_ART "Animal.j3d")) ADD_FAILURE() << "animal body";
        if (ear->GetModelInstance()) ear->GetModelInstance()->SetPosition(state.position);
        return ear;
    }
    // Traces straight ahead of the shooter; the ray holds what was struck.
    COrvelRaycaster* TraceAhead() {
        COrvelRaycaster* ray = g_pRender->GetRaycaster();
        gun->SetShotFilter();
        const float* eye = shooter->GetViewPosition();
        const float to[3] = {eye[0], eye[1], eye[2] + 900};
        EXPECT_TRUE(ray->TraceSegment(eye, to));
        return ray;
    }
    CItemHarness harness;
    CHunter* shooter = nullptr;
    CItemProfile profile;
    CShotgun* gun = nullptr;
};
}  // namespace

TEST_F(ShotgunTest, PelletsAreTheNearestWholeNumberOfShotsPerFire) {
    struct Row {
        float shots;
        int pellets;
    } rows[] = {{0.4f, 0}, {1.5f, 2}, {2.5f, 2}, {8, 8}, {0, 0}, {-3, 0}, {NAN, 0}};
    CMortalEar* moose = MakeMortal(-150.0f, 250.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shots);
        profile.reals[ITEM_SHOTS_PER_FIRE] = row.shots;
        EXPECT_EQ(gun->GetPelletCount(), row.pellets);
        moose->hits.clear();
        gun->FireShot();
        EXPECT_EQ(moose->hits.size(), static_cast<size_t>(row.pellets));
    }
}

TEST_F(ShotgunTest, AnAnimalCountsOneHitPerStruckObjectPerShotAndEveryPelletDeals) {
    CMortalEar* moose = MakeMortal(-150.0f, 250.0f);
    // A whole shot: 8 pellets on one body.
    gun->FireShot();
    ASSERT_EQ(moose->hits.size(), 8u);
    for (const auto& hit : moose->hits) {
        EXPECT_FLOAT_EQ(hit.damage, 2000.0f * 100.0f / hit.distance / 8.0f);   // the table's inverse law, / 8
        EXPECT_EQ(hit.shooter, shooter);
    }
    EXPECT_EQ(moose->GetHitCount(), 1);
    EXPECT_EQ(moose->GetSkeleton()->GetMarks().size(), 8u);
    // The next shot counts again.
    gun->FireShot();
    EXPECT_EQ(moose->GetHitCount(), 2);

    // Pellets of one shot by hand: five on the animal's own model give one count ...
    const int before = moose->GetHitCount();
    moose->hits.clear();
    COrvelRaycaster* ray = TraceAhead();
    ASSERT_EQ(ray->GetHitObjectId(), moose->GetModelHandle());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gun->RegisterHit(ray, moose, 96.0f), 1);
    EXPECT_EQ(moose->hits.size(), 5u);
    EXPECT_FLOAT_EQ(moose->hits[4].damage, gun->GetEnergyAtDistance(96.0f));
    EXPECT_EQ(moose->GetHitCount(), before + 1);
    // ... a pellet that the ray reports on another object counts once more ...
    const int board = harness.Place(TEST_ART "Target.j3d", -150.0f, 0.0f, 200.0f);
    ray = TraceAhead();
    ASSERT_EQ(ray->GetHitObjectId(), board);
    gun->RegisterHit(ray, moose, 50.0f);
    gun->RegisterHit(ray, moose, 50.0f);
    EXPECT_EQ(moose->GetHitCount(), before + 2);
    // ... and a dead animal takes the pellet's damage without a count.
    g_pRender->ReleaseModel(board);
    gun->FireShot();   // a new shot, every pellet on the body
    const int alive = moose->GetHitCount();
    moose->dead = 1;
    moose->hits.clear();
    gun->FireShot();
    EXPECT_EQ(moose->hits.size(), 8u);
    EXPECT_EQ(moose->GetHitCount(), alive);
}

TEST_F(ShotgunTest, APelletTakesItsEnergyAndDistanceFromTheEye) {
    // Path points at 0, 30 and 60 m: the animal stands on the third segment.
    profile.dropCurve = {{0.0f, 0.0f}, {300.0f, 0.0f}, {600.0f, 0.0f}};
    profile.reals[ITEM_SHOTS_PER_FIRE] = 1;
    CMortalEar* moose = MakeMortal(-150.0f, 650.0f);
    gun->FireShot();
    ASSERT_EQ(moose->hits.size(), 1u);
    EXPECT_NEAR(moose->hits[0].distance, 496.0f, 0.5f);   // the front of its body, from the eye
    EXPECT_FLOAT_EQ(moose->hits[0].damage, gun->GetEnergyAtDistance(moose->hits[0].distance));
    EXPECT_EQ(moose->GetHitCount(), 1);
}

TEST_F(ShotgunTest, ShellsLoadOneAtATimeAndThePumpWorksOnceAtTheEnd) {
    CEarAnimal* ear = harness.MakeEar(-150.0f, 100.0f);
    shooter->SetRemote(1);   // replayed shots spend shells without the checks
    gun->Use(0);
    gun->Use(0);
    shooter->SetRemote(0);
    ASSERT_EQ(gun->GetLoaded(), 3);
    gun->SetRaised();
    gun->SetAimWanted(0);
    StepFor(gun, 1.5f);   // the shots' pumps are over, aimed out
    const int bulletIn = CItemHarness::CountInstances(TEST_ART "BulletIn.wav");
    const int pump = CItemHarness::CountInstances(TEST_ART "Pump.wav");
    const int noises = ear->CountHeard(NOISE_WEAPON_RELOAD);
    gun->Reload();
    ASSERT_EQ(gun->IsReloading(), 1);
    for (float t = 0.0f; gun->IsReloading() && t < 30.0f; t += kDt) Step(gun, kDt);
    EXPECT_EQ(gun->GetLoaded(), 5);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "BulletIn.wav") - bulletIn, 2);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Pump.wav") - pump, 1);
    EXPECT_EQ(ear->CountHeard(NOISE_WEAPON_RELOAD) - noises, 1);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Cartridge.j3d"), 0);   // no shell left in the hand
}
