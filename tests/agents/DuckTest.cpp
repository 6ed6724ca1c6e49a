// The duck: paddling, no dive without a dive animation, and the carcass that sinks.
#include <gtest/gtest.h>
#include "agents/Duck.h"
#include "data/Database.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "tests/agents/AnimalWorld.h"

class DuckTest : public AnimalWorldTest {
protected:
    CDuck* MakeDuck(float x, float z, int replica = 0) {
        int id = -1;
        world.Db()->GetAnimalProfile("Teal", &id);
        EXPECT_EQ(world.Db()->LoadAnimalFiles("Teal"), 1);
        auto* duck = new CDuck;
        game->AddAgent(duck);
        duck->SetRemote(replica);
        CAnimalInitRecord record;
        record.profileId = id;
        record.x = x;
        record.z = z;
        if (!duck->Init(record)) {
            ADD_FAILURE() << "the teal did not init";
            game->RemoveAgent(duck->GetId());
            return nullptr;
        }
        return duck;
    }
};

// Without DIVE animations a duck never enters a dive, so it keeps its pace and its steering.
TEST_F(DuckTest, ADuckWithoutADiveAnimationNeverDives) {
    CDuck* duck = MakeDuck(-1200.0f, 0.0f);
    ASSERT_NE(duck, nullptr);
    ASSERT_EQ(duck->IsActionAvailable(ANIMAL_ACTION_DIVE), 0);
    const float start[3] = {duck->GetBody()->GetPosition()[0], 0.0f, duck->GetBody()->GetPosition()[2]};
    for (int i = 0; i < 70 * 10; ++i) {
        Step(1, 0.1f);
        ASSERT_EQ(duck->IsDiving(), 0);
    }
    EXPECT_GT(duck->GetNextDiveTime(), 60.0f);
    EXPECT_GT(Distance2D(start, duck->GetBody()->GetPosition()), 20.0f);
    EXPECT_GE(game->FindWaterAt(duck->GetBody()->GetPosition(), 0.0f), 0);
}

// A hit kills a living duck once; the carcass sinks until it lies on the ground.
TEST_F(DuckTest, AShotDuckSinksToTheGround) {
    CDuck* duck = MakeDuck(-1200.0f, 0.0f);
    ASSERT_NE(duck, nullptr);
    Step(1);
    duck->Hit(nullptr, 1.0f, 10.0f, duck, 0);
    EXPECT_EQ(duck->GetDuckState(), 0);
    EXPECT_EQ(duck->IsDead(), 1);
    duck->Hit(nullptr, 1.0f, 10.0f, duck, 0);
    EXPECT_EQ(duck->GetDuckState(), 0);
    for (int i = 0; i < 120 * 10 && duck->GetDuckState() != 2; ++i) Step(1, 0.1f);
    EXPECT_EQ(duck->GetDuckState(), 2);
    CDuck* replica = MakeDuck(-1150.0f, 0.0f, 1);
    ASSERT_NE(replica, nullptr);
    replica->SetAction(ANIMAL_ACTION_DIE);
    EXPECT_EQ(replica->GetDuckState(), 0);
}
