#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "game/FPSPhysics.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

// The physics world steps on a fixed time step: a walk, a slide, a climb and a jump end the
// same at any frame rate, and what is drawn lies between the last two steps.
namespace {
struct tagOutcome {
    float position[3];
    int onGround;
};

class PhysicsTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        ASSERT_EQ(world.Load("Test Pond"), 1);   // flat ground at 0, ramps of 30 and 60 degrees
    }

    // One body in a physics world of its own on the pond level, run for seconds at fps frames a
    // second; start is where its feet stand, then controls set its channels.
    tagOutcome RunAt(int fps, float seconds, const float start[3], float heading,
                     const std::function<void(CPhysicsBody*)>& controls) {
        CFPSPhysics physics;
        physics.SetLimits(world.Game()->GetPhysics()->Limits());
        CPhysicsState state;
        state.position[0] = start[0];
        state.position[1] = start[1] + state.eyeHeight;
        state.position[2] = start[2];
        state.heading = heading;
        auto* body = new CPhysicsBody(&physics);
        body->SetState(state);
        physics.AddBody(body);
        body->Step(0.01f);   // stands on the ground before the run
        if (controls) controls(body);
        const int frames = static_cast<int>(seconds * static_cast<float>(fps) + 0.5f);
        for (int i = 0; i < frames; ++i) physics.Update(1.0f / static_cast<float>(fps));
        tagOutcome out{};
        for (int i = 0; i < 3; ++i) out.position[i] = body->GetPosition()[i];
        out.onGround = body->IsOnGround();
        return out;
    }

    CWorldHarness world;
};

void Walk(CPhysicsBody* b) {
    b->SetControl(PHYS_FORWARD, 1.0f);
    b->SetControl(PHYS_SPEED, 1.0f);
}
}  // namespace

TEST_F(PhysicsTimingTest, TheSameMovesEndTheSameAtAnyFrameRate) {
    const struct {
        const char* name;
        float start[3];
        float heading;
        float seconds;
        std::function<void(CPhysicsBody*)> controls;
    } cases[] = {
        {"walk on flat ground", {100, 0, -100}, 0, 2.0f, Walk},
        {"slide down the 30-degree ramp", {430, 75.06f, 0}, 0, 2.0f, nullptr},
        {"walk into the 60-degree ramp", {330, 0, -800}, 90, 3.0f, Walk},
        {"half way up a jump", {100, 0, 100}, 0, 0.1f, [](CPhysicsBody* b) { b->SetControl(PHYS_JUMP, 1.0f); }},
        {"a jump and its landing", {100, 0, 100}, 0, 1.0f, [](CPhysicsBody* b) { b->SetControl(PHYS_JUMP, 1.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tagOutcome reference = RunAt(60, c.seconds, c.start, c.heading, c.controls);
        for (int fps : {20, 150}) {
            SCOPED_TRACE(fps);
            const tagOutcome run = RunAt(fps, c.seconds, c.start, c.heading, c.controls);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(run.position[i], reference.position[i], 1e-3f) << i;
            EXPECT_EQ(run.onGround, reference.onGround);
        }
    }

    // And each did what it should.
    const float walkStart[3] = {100, 0, -100};
    EXPECT_GT(RunAt(60, 2.0f, walkStart, 0, Walk).position[2], -100 + 80.0f);
    const float rampStart[3] = {430, 75.06f, 0};
    EXPECT_LT(RunAt(60, 2.0f, rampStart, 0, nullptr).position[0], 430 - 20.0f);
    const float jumpStart[3] = {100, 0, 100};
    const tagOutcome up = RunAt(60, 0.1f, jumpStart, 0, [](CPhysicsBody* b) { b->SetControl(PHYS_JUMP, 1.0f); });
    EXPECT_GT(up.position[1], 17.0f + 5.0f);
    EXPECT_EQ(up.onGround, 0);
    const tagOutcome down = RunAt(60, 1.0f, jumpStart, 0, [](CPhysicsBody* b) { b->SetControl(PHYS_JUMP, 1.0f); });
    EXPECT_NEAR(down.position[1], 17.0f, 1e-3f);
}

TEST_F(PhysicsTimingTest, AJumpRisesWhatItsStepsAddUpTo) {
    CFPSPhysics* physics = world.Game()->GetPhysics();
    auto* body = new CPhysicsBody(physics);
    CPhysicsState state;
    state.position[1] = state.eyeHeight;
    body->SetState(state);
    physics->AddBody(body);
    body->Step(0.01f);
    body->SetControl(PHYS_JUMP, 1.0f);
    float top = body->GetPosition()[1];
    for (int i = 0; i < 300; ++i) {   // one step a frame: every height is seen
        physics->Update(static_cast<float>(CFPSPhysics::STEP_TIME));
        top = std::max(top, body->GetPosition()[1]);
    }
    // The jump speed, 100, falls by 400 a second: 15 steps of 1/60 s, each rising by what is
    // left of it after the step, add up to 100 * 7 / 60 (a smooth rise would be 12.5).
    EXPECT_NEAR(top - 17.0f, 100.0f * 7.0f / 60.0f, 0.01f);
    EXPECT_EQ(body->IsOnGround(), 1);
}

TEST_F(PhysicsTimingTest, AFramesTurnIsSpreadOverItsSteps) {
    for (int fps : {20, 60, 150, 1000}) {
        SCOPED_TRACE(fps);
        CFPSPhysics physics;
        auto* body = new CPhysicsBody(&physics);
        CPhysicsState state;
        state.position[1] = state.eyeHeight;
        body->SetState(state);
        physics.AddBody(body);
        body->SetYaw(10.0f);
        body->SetControl(PHYS_TURN, 4.0f);    // one degree this frame
        body->SetControl(PHYS_LOOK, -8.0f);   // two degrees down
        physics.Update(1.0f / static_cast<float>(fps));
        EXPECT_NEAR(body->GetYaw(), 9.0f, 1e-4f);
        EXPECT_NEAR(body->GetPitch(), -2.0f, 1e-4f);
    }
}

TEST_F(PhysicsTimingTest, WhatIsDrawnLiesBetweenTheLastTwoSteps) {
    CFPSPhysics* physics = world.Game()->GetPhysics();
    auto* body = new CPhysicsBody(physics);
    CPhysicsState state;
    state.position[0] = 100;
    state.position[1] = state.eyeHeight;
    body->SetState(state);
    physics->AddBody(body);
    Walk(body);
    const float step = static_cast<float>(CFPSPhysics::STEP_TIME);
    for (int i = 0; i < 60; ++i) physics->Update(step);   // up to speed, nothing pending
    const float z0 = body->GetPosition()[2];
    physics->Update(step * 1.5f);   // one step and half of the next
    const float z1 = body->GetPosition()[2];
    ASSERT_GT(z1, z0);
    EXPECT_NEAR(physics->GetStepFraction(), 0.5f, 1e-3f);
    EXPECT_NEAR(body->GetDrawnPosition()[2], z0 + (z1 - z0) * 0.5f, 1e-3f);
    EXPECT_NEAR(body->GetDrawnEyePosition()[2], body->GetDrawnPosition()[2], 1e-3f);
    physics->Update(step * 0.5f);   // the second step: drawn where the first ended
    EXPECT_GT(body->GetPosition()[2], z1);
    EXPECT_NEAR(body->GetDrawnPosition()[2], z1, 1e-3f);
    // A jump to a place is drawn there at once.
    const float p[3] = {-200, 17, -200};
    body->SetPosition(p);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(body->GetDrawnPosition()[i], p[i]);
    // A stall counts as a quarter second at most.
    const float before = body->GetPosition()[2];
    physics->Update(30.0f);
    EXPECT_LT(body->GetPosition()[2] - before, 50.0f * 0.25f + 0.5f);
}
