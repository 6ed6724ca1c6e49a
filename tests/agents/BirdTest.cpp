// The bird: its swoop over water, the swoop's height, and its fall.
#include <gtest/gtest.h>
#include "agents/Bird.h"
#include "data/Database.h"
#include "game/Game.h"
#include "engine/VectorMath.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "tests/agents/AnimalWorld.h"

class BirdTest : public AnimalWorldTest {
protected:
    CBird* MakeBird(float x, float z) {
        int id = -1;
        world.Db()->GetAnimalProfile("Hawk", &id);
        EXPECT_EQ(world.Db()->LoadAnimalFiles("Hawk"), 1);
        auto* bird = new CBird;
        game->AddAgent(bird);
        CAnimalInitRecord record;
        record.profileId = id;
        record.x = x;
        record.z = z;
        if (!bird->Init(record)) {
            ADD_FAILURE() << "the hawk did not init";
            game->RemoveAgent(bird->GetId());
            return nullptr;
        }
        return bird;
    }
};

// A swoop needs all five points 500 to 700 units ahead over one water area.
TEST_F(BirdTest, WaterAheadNeedsAllFivePointsOverOnePond) {
    CBird* bird = MakeBird(0.0f, 0.0f);
    ASSERT_NE(bird, nullptr);
    bird->GetBody()->SetYaw(90.0f);
    float ahead[3];
    AnglesToVector(0.0f, 90.0f, ahead);
    const float pond[3] = {-1200.0f, 0.0f, 0.0f};
    struct {
        float back;   // how far before the pond's centre the bird flies
        int water;
    } cases[] = {{600.0f, 1}, {230.0f, 0}, {1300.0f, 0}};
    for (const auto& c : cases) {
        const float at[3] = {pond[0] - ahead[0] * c.back, 400.0f, pond[2] - ahead[2] * c.back};
        bird->GetBody()->SetPosition(at);
        EXPECT_EQ(bird->WaterAhead(), c.water) << c.back;
    }
}

// The swoop eases down to skimming height, skims from 500 to 750 and climbs back by 1250.
TEST_F(BirdTest, TheSwoopHeightFollowsItsCurve) {
    CBird* bird = MakeBird(0.0f, 0.0f);
    ASSERT_NE(bird, nullptr);
    const float top = bird->GetFlightAltitude(), skim = bird->GetBaseHeight() + 11.7f;
    struct {
        float d, height;
    } cases[] = {{0.0f, top}, {250.0f, (top + skim) * 0.5f}, {500.0f, skim}, {750.0f, skim},
                 {1000.0f, (top + skim) * 0.5f}, {1250.0f, top}};
    for (const auto& c : cases) EXPECT_NEAR(bird->SwoopHeight(c.d), c.height, 1e-2f) << c.d;
}

// A hit brings the bird down once; on the ground it dies, once.
TEST_F(BirdTest, AHitBirdFallsAndDiesOnTheGround) {
    CBird* bird = MakeBird(0.0f, -400.0f);
    ASSERT_NE(bird, nullptr);
    Step(1);
    EXPECT_EQ(bird->GetFlightState(), 3);
    EXPECT_GT(bird->GetBody()->GetPosition()[1], 300.0f);
    bird->Hit(nullptr, 1.0f, 120.0f, bird, 0);
    EXPECT_EQ(bird->GetFlightState(), 0);
    EXPECT_EQ(bird->GetCurrentAction(), ANIMAL_ACTION_DIE);
    bird->Hit(nullptr, 1.0f, 50.0f, bird, 0);   // already falling: nothing
    EXPECT_EQ(bird->GetFlightState(), 0);
    for (int i = 0; i < 30 * 30 && bird->GetFlightState() != 2; ++i) Step(1);
    EXPECT_EQ(bird->GetFlightState(), 2);
    Step(2);
    EXPECT_EQ(bird->IsDeathReported(), 1);
    EXPECT_EQ(bird->IsDead(), 1);
    EXPECT_FLOAT_EQ(bird->GetDeathValue(), 120.0f);
}
