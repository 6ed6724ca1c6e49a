// The fish: its height under the surface, its probe of the water ahead, and its death.
#include <gtest/gtest.h>
#include "agents/Fish.h"
#include "data/Database.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "tests/agents/AnimalWorld.h"

namespace {
class CTestFish : public CFish {
public:
    void SetDepths(float swim, float minimum) {
        swimDepth = swim;
        minimumWaterDepth = minimum;
    }
    void SetFrameTime(float v) { frameTime = v; }
};
}  // namespace

class FishTest : public AnimalWorldTest {
protected:
    CTestFish* MakeFish(float x, float z, int replica = 0) {
        int id = -1;
        world.Db()->GetAnimalProfile("Trout", &id);
        EXPECT_EQ(world.Db()->LoadAnimalFiles("Trout"), 1);
        auto* fish = new CTestFish;
        game->AddAgent(fish);
        fish->SetRemote(replica);
        CAnimalInitRecord record;
        record.profileId = id;
        record.x = x;
        record.z = z;
        if (!fish->Init(record)) {
            ADD_FAILURE() << "the trout did not init";
            game->RemoveAgent(fish->GetId());
            return nullptr;
        }
        return fish;
    }
    float Surface(const float p[3]) {
        const int w = game->FindWaterAt(p, 0.0f);
        COrvelModelInstance* area = w >= 0 ? game->GetWorld()->GetChild(w) : nullptr;
        EXPECT_NE(area, nullptr);
        return area ? area->GetSurfaceHeight() : 0.0f;
    }
};

// Swim depth below the surface, but one unit above the ground where the water is too shallow.
TEST_F(FishTest, TheFishHoldsItsDepthAndStaysOffTheBottom) {
    CTestFish* fish = MakeFish(-1200.0f, 0.0f);
    ASSERT_NE(fish, nullptr);
    const float* p = fish->GetBody()->GetPosition();
    const float surface = Surface(p);
    const float ground = game->GetTerrainHeight(p[0], p[2], 0);
    ASSERT_GT(surface - ground, 10.0f);
    fish->SetDepths(5.0f, 1.0f);
    fish->SetFrameTime(0.0f);
    fish->Think();
    EXPECT_NEAR(fish->GetBody()->GetPosition()[1], surface - 5.0f, 1e-3f);
    fish->SetDepths(surface - ground - 1.5f, 1.0f);   // 1.5 above the ground: below g + 1
    fish->Think();
    EXPECT_NEAR(fish->GetBody()->GetPosition()[1], ground + 1.0f, 1e-3f);
}

// The probe: water at least the minimum deep 30 units ahead, inside the playing area.
TEST_F(FishTest, TheProbeTakesTheExactMinimumDepth) {
    CTestFish* fish = MakeFish(-1200.0f, 0.0f);
    ASSERT_NE(fish, nullptr);
    const float east[3] = {1.0f, 0.0f, 0.0f};
    const float* p = fish->GetBody()->GetPosition();
    const float ahead[3] = {p[0] + 30.0f, p[1], p[2]};
    const float depth = Surface(ahead) - game->GetTerrainHeight(ahead[0], ahead[2], 0);
    fish->SetDepths(1.0f, depth);
    EXPECT_EQ(fish->ProbeSwimDirection(east), 1);
    fish->SetDepths(1.0f, depth + 0.01f);
    EXPECT_EQ(fish->ProbeSwimDirection(east), 0);
    // Toward dry land far off: no water there.
    fish->SetDepths(1.0f, 0.0f);
    const float* q = fish->GetBody()->GetPosition();
    const float east2[3] = {1.0f, 0.0f, 0.0f};
    const float land[3] = {800.0f, q[1], 0.0f};
    fish->GetBody()->SetPosition(land);
    EXPECT_EQ(fish->ProbeSwimDirection(east2), 0);
}

// A hit kills a living fish once; the carcass turns on its side in 4.5 s and rises.
TEST_F(FishTest, AShotFishRollsOverAndFloatsUp) {
    CTestFish* fish = MakeFish(-1200.0f, 0.0f);
    ASSERT_NE(fish, nullptr);
    fish->SetDepths(10.0f, 1.0f);
    Step(1);
    const float before = fish->GetBody()->GetPosition()[1];
    fish->Hit(nullptr, 10.0f, 100.0f, fish, 0);
    EXPECT_EQ(fish->GetSwimState(), 0);
    EXPECT_EQ(fish->GetCurrentAction(), ANIMAL_ACTION_DIE);
    EXPECT_EQ(fish->IsDead(), 1);
    fish->Hit(nullptr, 10.0f, 100.0f, fish, 0);   // a second hit changes nothing
    EXPECT_EQ(fish->GetSwimState(), 0);
    fish->SetAction(ANIMAL_ACTION_WALK);          // a local fish ignores actions
    EXPECT_EQ(fish->GetCurrentAction(), ANIMAL_ACTION_DIE);
    Step(44, 0.1f);
    EXPECT_LT(fish->GetRoll(), 90.0f);
    Step(2, 0.1f);
    EXPECT_FLOAT_EQ(fish->GetRoll(), 90.0f);
    EXPECT_GT(fish->GetBody()->GetPosition()[1], before);
}

// A carcass with no water under it: state 1 at once; a replica dies when told.
TEST_F(FishTest, DeathsOutOfWaterAndOnReplicas) {
    CTestFish* fish = MakeFish(-1200.0f, 0.0f);
    ASSERT_NE(fish, nullptr);
    fish->Hit(nullptr, 1.0f, 1.0f, fish, 0);
    const float* p = fish->GetBody()->GetPosition();
    const float dry[3] = {300.0f, p[1], 300.0f};
    fish->GetBody()->SetPosition(dry);
    fish->SetFrameTime(0.05f);
    fish->Think();
    EXPECT_EQ(fish->GetSwimState(), 1);

    CTestFish* replica = MakeFish(-1150.0f, 0.0f, 1);
    ASSERT_NE(replica, nullptr);
    replica->SetAction(ANIMAL_ACTION_DIE);
    EXPECT_EQ(replica->GetSwimState(), 0);
    EXPECT_EQ(replica->GetCurrentAction(), ANIMAL_ACTION_DIE);
}

// Near the shore a fish facing the land turns toward its new direction before it swims: it
// goes forward only while its own heading holds water too, and so never swims ashore.
TEST_F(FishTest, AFishFacingTheShoreTurnsBeforeItSwims) {
    // Where the pond east of its centre grows shallower than the fish needs.
    float shore = -1200.0f;
    while (shore < -700.0f && -4.0f - game->GetTerrainHeight(shore, 0.0f, 0) >= 2.0f) shore += 1.0f;
    CTestFish* fish = MakeFish(shore - 15.0f, 0.0f);
    ASSERT_NE(fish, nullptr);
    fish->SetDepths(1.0f, 2.0f);
    fish->GetBody()->SetYaw(0.0f);
    float facing[3];
    AnglesToVector(0.0f, 0.0f, facing);
    // Face the land: the heading whose way points east.
    for (float yaw = 0.0f; yaw < 360.0f; yaw += 90.0f) {
        AnglesToVector(0.0f, yaw, facing);
        if (facing[0] > 0.99f) {
            fish->GetBody()->SetYaw(yaw);
            break;
        }
    }
    ASSERT_GT(facing[0], 0.99f);
    ASSERT_EQ(fish->ProbeSwimDirection(facing), 0);
    fish->SetFrameTime(1.0f / 30.0f);
    fish->Think();
    EXPECT_EQ(fish->IsDirectionValid(), 1);
    EXPECT_EQ(fish->GetBody()->GetControl(PHYS_FORWARD), 0.0f);
    for (int i = 0; i < 30 * 20; ++i) {
        Step(1);
        ASSERT_GE(game->FindWaterAt(fish->GetBody()->GetPosition(), 0.0f), 0) << "ashore after " << i << " frames";
    }
}
