/*
 * Drives agents by hand in the small "Test Pond" level and checks what they leave in the physics,
 * the renderer and their own getters. The fixture loads the world data, then the level, and Make
 * registers an agent with the game before creating its body and, if asked, its model. No frame
 * loop runs, so a test sets velocity or steps the body and then calls the update method it is
 * about. Splashes and models are looked up in the renderer, so they can still be checked after
 * their agent is gone.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "agents/Animal.h"
#include "agents/Bird.h"
#include "agents/Duck.h"
#include "agents/Fish.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "game/Agent.h"
#include "game/AttachmentSet.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
const char* const kModel = "Data\\Models\\Animal.j3d";

// Adds nothing to CAgent, so the tests meet the base behaviour with no species code in between.
class CPlainAgent : public CAgent {};

class AgentTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test meets a null game.
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        ASSERT_EQ(world.Load("Test Pond"), 1);
        game = world.Game();
    }
    // Puts an agent with its feet at height ground. A null model makes a body without a model. The
    // tests never delete the result; they end an agent through RemoveAgent.
    CPlainAgent* Make(float x, float z, const char* model = kModel, float ground = 0.0f) {
        auto* agent = new CPlainAgent;
        game->AddAgent(agent);
        CPhysicsState state;
        state.position[0] = x;
        // The body's position is that of the eye: with ground 0 and an eye height of 17, y is 17.
        state.position[1] = ground + state.eyeHeight;
        state.position[2] = z;
        EXPECT_EQ(agent->Create(state, model), 1);
        return agent;
    }
    int SplashCount() {
        int n = 0;
        // The walk's place is kept by the renderer, as the next call takes no argument, so the
        // loop must not start another walk.
        for (COrvelModelInstance* i = g_pRender->GetFirstModelInstance(); i; i = g_pRender->GetNextModelInstance())
            if (std::string(i->GetFileName()).find("Splash.j3d") != std::string::npos) ++n;
        return n;
    }
    CWorldHarness world;
    CGame* game = nullptr;
};
}  // namespace

// GetType(-1) gives the most derived type and a positive argument the type at that depth. A duck
// answers 5, 1 at depth 1 and 5 at depth 2, while a plain animal has nothing at depth 2 and
// answers 0.
TEST(AgentTypes, EachClassAnswersItsDepth) {
    CPlainAgent base;
    EXPECT_EQ(base.GetType(-1), AGENT_BASE);
    EXPECT_STREQ(base.GetTypeName(), "Base");
    struct {
        int agentType;
        int mostDerived, level1, level2;
        const char* name;
    } table[] = {
        {AGENT_ANIMAL, 1, 1, 0, "Animal"},
        {AGENT_BIRD, 3, 1, 3, "Animal"},   // without a profile the species name is the class's
        {AGENT_FISH, 4, 1, 4, "Animal"},
        {AGENT_DUCK, 5, 1, 5, "Animal"},
    };
    for (const auto& t : table) {
        CAnimal* animal = CreateAnimal(t.agentType);
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(animal->GetType(-1), t.mostDerived);
        EXPECT_EQ(animal->GetType(1), t.level1);
        EXPECT_EQ(animal->GetType(2), t.level2);
        EXPECT_STREQ(animal->GetTypeName(), t.name);
        EXPECT_EQ(animal->IsDead(), 0);
        delete animal;
    }
    // The animals above report 1, 3, 4 and 5, so 2 is a gap and 6 lies past the last; each gives
    // null.
    for (int type : {0, 2, 6, -1}) EXPECT_EQ(CreateAnimal(type), nullptr) << type;
}

// The maximum is 50, so 25 gives the ratio 0.5 and 80 is cut to 50. Speed and ratio snap
// separately: 49.96 stays as a speed, but its ratio of 0.9992 becomes 1, while 49.9 keeps 0.998.
TEST_F(AgentTest, SpeedIsMeasuredClampedAndSnapped) {
    CPlainAgent* agent = Make(0, 0, nullptr);
    struct {
        float velocity, speed, ratio;
    } table[] = {
        {49.99995f, 50.0f, 1.0f}, {0.00005f, 0.0f, 0.0f}, {25.0f, 25.0f, 0.5f}, {80.0f, 50.0f, 1.0f}, {49.9f, 49.9f, 0.998f}, {49.96f, 49.96f, 1.0f},
    };
    for (const auto& t : table) {
        const float v[3] = {0.0f, 0.0f, t.velocity};
        agent->GetBody()->SetVelocity(v);
        agent->UpdateSpeed();
        EXPECT_FLOAT_EQ(agent->GetMoveSpeed(), t.speed) << t.velocity;
        EXPECT_FLOAT_EQ(agent->GetSpeedRatio(), t.ratio) << t.velocity;
    }
    agent->GetBody()->GetState()->maxSpeed = 0.0f;   // no maximum: nothing measured
    const float v[3] = {10, 0, 0};
    agent->GetBody()->SetVelocity(v);
    agent->UpdateSpeed();
    // This is still the speed of the table's last row, not the 10 just set. A row added at the end
    // changes the number expected here.
    EXPECT_FLOAT_EQ(agent->GetMoveSpeed(), 49.96f);
}

TEST_F(AgentTest, CreateAndReleaseBodyAndModel) {
    CFPSPhysics* physics = game->GetPhysics();
    CPlainAgent* bodyOnly = Make(0, 0, nullptr);
    EXPECT_EQ(physics->GetBodyCount(), 1);
    EXPECT_EQ(bodyOnly->GetModelInstance(), nullptr);
    EXPECT_EQ(bodyOnly->GetBody()->GetOwnerId(), bodyOnly->GetId());
    bodyOnly->Release();
    bodyOnly->Release();   // twice is harmless
    EXPECT_EQ(physics->GetBodyCount(), 0);
    EXPECT_EQ(bodyOnly->GetBody(), nullptr);

    // A model that cannot be placed fails the creation; the body made so far goes with Release.
    auto* failed = new CPlainAgent;
    game->AddAgent(failed);
    CPhysicsState state;
    EXPECT_EQ(failed->Create(state, "Data\\Models\\Missing.j3d"), 0);
    EXPECT_EQ(physics->GetBodyCount(), 1);
    EXPECT_EQ(game->RemoveAgent(failed->GetId()), 1);
    EXPECT_EQ(physics->GetBodyCount(), 0);

    CPlainAgent* full = Make(10, 10);
    ASSERT_NE(full->GetSkeleton(), nullptr);
    // Read before the removal, because the checks after it need the number and must not ask the
    // removed agent.
    const int handle = full->GetModelHandle();
    EXPECT_NE(g_pRender->GetModelInstance(handle), nullptr);
    game->RemoveAgent(full->GetId());
    EXPECT_EQ(g_pRender->GetModelInstance(handle), nullptr);
    EXPECT_EQ(physics->GetBodyCount(), 0);
}

TEST_F(AgentTest, TheModelStandsOnTheFeetAndFollowsTheGround) {
    CPlainAgent* agent = Make(100, 100);
    agent->UpdateOrientation();
    float p[3];
    agent->GetModelInstance()->GetPosition(p);
    // The eye is 17 above the ground; the model's lowest point (4 above its origin) meets the ground.
    EXPECT_NEAR(p[1], -4.0f, 1e-4f);
    // The first offset lifts the model, -4 + 2 = -2, and the second acts along the heading.
    // UpdateOrientation runs again to carry both to the instance.
    agent->SetModelOffsets(2.0f, 1.0f, 0.0f);
    agent->UpdateOrientation();
    agent->GetModelInstance()->GetPosition(p);
    EXPECT_NEAR(p[1], -2.0f, 1e-4f);
    EXPECT_NEAR(p[2], 99.0f, 1e-4f);   // heading 0 faces +z: shifted back by the forward offset

    // On the 45-degree ramp: fully aligned, half, or upright.
    for (float factor : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(factor);
        CPlainAgent* onRamp = Make(400, -400, kModel, 50.0f);
        // The step lets the body find the ramp under it; without ground contact the tilt measured
        // below would say nothing about alignment.
        onRamp->GetBody()->Step(0.01f);
        ASSERT_EQ(onRamp->GetBody()->IsOnGround(), 1);
        onRamp->SetAlignToGround(1);
        onRamp->SetGroundAlignFactor(factor);
        // 60 rounds of 0.05 make 3 seconds, time for the up axis to settle before it is measured.
        for (int i = 0; i < 60; ++i) {
            onRamp->AdvanceTime(0.05f);
            onRamp->UpdateOrientation();
        }
        float m[9];
        onRamp->GetModelInstance()->GetOrientation(m);
        // m[4] is the height part of the model's up axis, the cosine of its tilt: about 0.707 at
        // 45 degrees. Rounding can push it just over 1, where acos would give NaN, hence the min.
        const float tilt = std::acos(std::min(1.0f, m[4])) * 57.29578f;
        if (factor == 1.0f) {
            EXPECT_NEAR(tilt, 45.0f, 0.5f);
        } else if (factor == 0.0f) {
            EXPECT_NEAR(tilt, 0.0f, 0.01f);
        } else {
            // Half alignment is only held between the two extremes, not to an exact angle.
            EXPECT_GT(tilt, 5.0f);
            EXPECT_LT(tilt, 40.0f);
        }
        game->RemoveAgent(onRamp->GetId());
    }

    // An up axis that already equals the ground normal stays as it is.
    CPlainAgent* level = Make(-100, -100);
    level->SetAlignToGround(1);
    level->AdvanceTime(0.05f);
    level->UpdateOrientation();
    // Compared exactly, because turning an axis onto an equal one has no defined rotation axis,
    // and a NaN or a small drift would show here.
    EXPECT_EQ(level->GetUpAxis()[0], 0.0f);
    EXPECT_EQ(level->GetUpAxis()[1], 1.0f);
    EXPECT_EQ(level->GetUpAxis()[2], 0.0f);
}

TEST_F(AgentTest, ForcedSplashesSitOnTheWaterAndStayFew) {
    // In the pond (surface -5) the body stands on the basin's floor.
    const float ground = game->GetTerrainHeight(700, 700, 0);
    CPlainAgent* agent = Make(700, 700, nullptr, ground);
    // The argument 1 forces a splash whatever the timer says; 0 leaves it to the timer.
    agent->UpdateWaterSplash(1);
    ASSERT_EQ(SplashCount(), 1);
    COrvelModelInstance* splash = nullptr;
    for (COrvelModelInstance* i = g_pRender->GetFirstModelInstance(); i; i = g_pRender->GetNextModelInstance())
        if (std::string(i->GetFileName()).find("Splash.j3d") != std::string::npos) splash = i;
    float p[3];
    splash->GetPosition(p);
    // The splash lies 0.1 above the surface: -5 + 0.1 = -4.9.
    EXPECT_NEAR(p[1], -4.9f, 1e-4f);
    for (int i = 0; i < 10; ++i) agent->UpdateWaterSplash(1);
    EXPECT_LE(SplashCount(), 4);
    agent->UpdateWaterSplash(0);   // the timer has not run out
    EXPECT_LE(SplashCount(), 4);
    game->RemoveAgent(agent->GetId());
    EXPECT_EQ(SplashCount(), 0);

    CPlainAgent* dry = Make(0, 0, nullptr);
    dry->UpdateWaterSplash(1);
    EXPECT_EQ(SplashCount(), 0);
}

TEST_F(AgentTest, HurtMarksAreKeptByTheAttachmentSet) {
    CPlainAgent* agent = Make(0, 0);
    // Places the model at the agent first, so that the segment along z at height 4 passes through
    // it.
    agent->UpdateOrientation();
    auto* set = new CAttachmentSet(3);
    agent->GetModelInstance()->SetCallback(set);
    COrvelRaycaster* ray = g_pRender->GetRaycaster();
    const float from[3] = {0, 4, 30}, to[3] = {0, 4, -30};
    int hits = 0;
    for (int i = 0; i < 4; ++i) {
        // AddHurtMark reads the hit from the raycaster, so each mark needs its own trace just
        // before it.
        if (!ray->TraceSegment(from, to)) continue;
        ++hits;
        agent->AddHurtMark(ray, nullptr);
    }
    ASSERT_EQ(hits, 4);
    EXPECT_EQ(set->GetMarks().size(), 2u);   // a set of 3 keeps 2
    int used = 0;
    // Counts the skeleton's marks in use: the two that the set dropped must have been freed there
    // too, not just forgotten by the set.
    for (const auto& m : agent->GetSkeleton()->GetMarks()) used += m.used;
    EXPECT_EQ(used, 2);

    CPlainAgent* bare = Make(50, 0);
    bare->GetModelInstance()->SetCallback(new CAttachmentSet(0));
    bare->UpdateOrientation();
    const float from2[3] = {50, 4, 30}, to2[3] = {50, 4, -30};
    ASSERT_TRUE(ray->TraceSegment(from2, to2));
    bare->AddHurtMark(ray, nullptr);
    // With a set that keeps nothing, the skeleton's list has no entry at all, not even an unused
    // one.
    EXPECT_TRUE(bare->GetSkeleton()->GetMarks().empty());
}

TEST_F(AgentTest, PredictsFromVelocity) {
    CPlainAgent* agent = Make(10, 20, nullptr);
    const float v[3] = {1, 0, -2};
    agent->GetBody()->SetVelocity(v);
    float out[3];
    // A straight line from the current position: 10 + 1 * 3 = 13, the eye height of 17 unchanged,
    // and 20 - 2 * 3 = 14.
    agent->PredictPosition(out, 3.0f);
    EXPECT_FLOAT_EQ(out[0], 13.0f);
    EXPECT_FLOAT_EQ(out[1], 17.0f);
    EXPECT_FLOAT_EQ(out[2], 14.0f);
}
