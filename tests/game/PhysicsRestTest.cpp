// Bodies at rest: a body whose step left it exactly as it was is not stepped again until
// something changes, and whatever changes wakes it into the same motion as before.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>
#include "game/FPSPhysics.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
constexpr float kFrame = 1.0f / 30.0f;

std::vector<float> Place(const CPhysicsBody* body) {
    const float* p = body->GetPosition();
    const float* v = body->GetVelocity();
    return {p[0], p[1], p[2], v[0], v[1], v[2], body->GetYaw(), body->GetPitch()};
}

// Two bodies on the pond level's flat ground, stepped by the world as a game frame does.
class PhysicsRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        ASSERT_EQ(world.Load("Test Pond"), 1);
        physics = world.Game()->GetPhysics();
    }
    CPhysicsBody* Body(float x, float z) {
        CPhysicsState state;
        state.position[0] = x;
        state.position[1] = state.eyeHeight;
        state.position[2] = z;
        auto* body = new CPhysicsBody(physics);
        body->SetState(state);
        EXPECT_GE(physics->AddBody(body), 0);
        return body;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) physics->Update(kFrame);
    }
    CWorldHarness world;
    CFPSPhysics* physics = nullptr;
};
}  // namespace

TEST_F(PhysicsRestTest, AStillBodyComesToRestAndStaysPut) {
    CPhysicsBody* body = Body(20.0f, 20.0f);
    Frames(30);
    ASSERT_EQ(body->IsAtRest(), 1);
    EXPECT_EQ(body->IsOnGround(), 1);
    const std::vector<float> rested = Place(body);
    Frames(30);
    EXPECT_EQ(Place(body), rested);
    EXPECT_EQ(body->IsAtRest(), 1);
    // Setting the values it already has changes nothing.
    body->SetPosition(body->GetPosition());
    body->SetControl(PHYS_FORWARD, 0.0f);
    Frames(3);
    EXPECT_EQ(body->IsAtRest(), 1);
    EXPECT_EQ(Place(body), rested);
}

// Each cause wakes a resting body on the next frame: it moves or turns.
TEST_F(PhysicsRestTest, WhateverChangesWakesIt) {
    const struct {
        const char* what;
        std::function<void(CPhysicsBody*)> wake;
    } causes[] = {
        {"walking forward", [](CPhysicsBody* b) { b->SetControl(PHYS_FORWARD, 1.0f); b->SetControl(PHYS_SPEED, 1.0f); }},
        {"turning", [](CPhysicsBody* b) { b->SetControl(PHYS_TURN, 40.0f); }},
        {"looking up", [](CPhysicsBody* b) { b->SetControl(PHYS_LOOK, 40.0f); }},
        {"a jump", [](CPhysicsBody* b) { b->SetControl(PHYS_JUMP, 1.0f); }},
        {"a velocity", [](CPhysicsBody* b) { const float v[3] = {30.0f, 0.0f, 0.0f}; b->SetVelocity(v); }},
        {"a push", [](CPhysicsBody* b) { const float d[3] = {1.0f, 0.0f, 0.0f}; b->SetPushDirection(d); b->SetControl(PHYS_SPEED, 0.5f); }},
        {"a new place in the air", [](CPhysicsBody* b) { const float p[3] = {b->GetPosition()[0], 60.0f, b->GetPosition()[2]}; b->SetPosition(p); }},
        {"a parameter", [](CPhysicsBody* b) { b->GetState()->slideOnSlopes = 0; b->GetState()->gravity = 0; b->GetState()->freeMoving = 1; b->SetControl(PHYS_UP, 1.0f); b->SetControl(PHYS_SPEED, 1.0f); }},
    };
    float x = -200.0f;
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.what);
        CPhysicsBody* body = Body(x, 40.0f);
        x += 60.0f;
        Frames(30);
        ASSERT_EQ(body->IsAtRest(), 1);
        const std::vector<float> rested = Place(body);
        cause.wake(body);
        Frames(1);
        EXPECT_EQ(body->IsAtRest(), 0);
        EXPECT_NE(Place(body), rested);
        physics->RemoveBody(body->GetId());
    }
}

// Walking from rest and walking from a body that was never at rest go the same way.
TEST_F(PhysicsRestTest, AWalkFromRestIsTheWalkOfABodyThatNeverRested) {
    CPhysicsBody* rested = Body(10.0f, 10.0f);
    Frames(30);
    ASSERT_EQ(rested->IsAtRest(), 1);
    // The same place and values, new: its first step is a whole step.
    CPhysicsBody* fresh = Body(10.0f, 10.0f);
    fresh->SetPosition(rested->GetPosition());
    Frames(1);
    ASSERT_EQ(Place(fresh), Place(rested));
    for (CPhysicsBody* b : {rested, fresh}) {
        b->SetControl(PHYS_FORWARD, 1.0f);
        b->SetControl(PHYS_SPEED, 1.0f);
        b->SetControl(PHYS_TURN, 3.0f);
    }
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        ASSERT_EQ(Place(rested), Place(fresh)) << "frame " << i;
    }
    const float dx = rested->GetPosition()[0] - 10.0f, dz = rested->GetPosition()[2] - 10.0f;
    EXPECT_GT(dx * dx + dz * dz, 20.0f * 20.0f);
}

// Bodies standing, pressed into the ground and woken by a parameter, by the world's limits, by
// a walk and by a jump, over frames of uneven length, each beside a body that never rests: the
// replayed steps leave every value, the drawn places between steps included, as the steps run
// in full do. Each body has a world of its own, so both are given the same frames.
TEST_F(PhysicsRestTest, RestingBodiesAnswerAsBodiesSteppedInFull) {
    auto same = [](const float* a, const float* b, int n) { return std::memcmp(a, b, n * sizeof(float)) == 0; };
    CFPSPhysics other;
    other.SetLimits(physics->Limits());
    CFPSPhysics* worlds[2] = {physics, &other};
    CPhysicsBody* bodies[2];
    for (int way = 0; way < 2; ++way) {
        CPhysicsState state;
        state.position[0] = 30.0f;
        state.position[1] = state.eyeHeight;
        state.position[2] = -30.0f;
        bodies[way] = new CPhysicsBody(worlds[way]);
        bodies[way]->SetState(state);
        ASSERT_GE(worlds[way]->AddBody(bodies[way]), 0);
    }
    const float frames[] = {kFrame, 1.0f / 45.0f, 1.0f / 60.0f, 0.05f, 1.0f / 144.0f};
    int rested = 0;
    for (int frame = 0; frame < 240; ++frame) {
        for (int way = 0; way < 2; ++way) {
            CPhysicsBody* b = bodies[way];
            if (frame == 60) b->GetState()->eyeOffset = 0.5f;
            if (frame == 120) b->SetControl(PHYS_FORWARD, 1.0f);
            if (frame == 125) b->SetControl(PHYS_FORWARD, 0.0f);
            if (frame == 170) b->SetControl(PHYS_JUMP, 1.0f);
            if (frame == 171) b->SetControl(PHYS_JUMP, 0.0f);
            if (frame == 100 || frame == 200) {
                CPhysicsLimits limits = worlds[way]->Limits();
                limits.gravity = frame == 100 ? 120.0f : 100.0f;
                worlds[way]->SetLimits(limits);
            }
            b->SetControl(PHYS_SPEED, 1.0f);
            CPhysicsBody::SetRestShortcuts(way == 1);
            worlds[way]->Update(frames[frame % 5]);
        }
        CPhysicsBody::SetRestShortcuts(true);
        SCOPED_TRACE(frame);
        CPhysicsBody* p = bodies[0];
        CPhysicsBody* q = bodies[1];
        ASSERT_EQ(p->IsAtRest(), 0);
        rested += q->IsAtRest();
        ASSERT_TRUE(same(p->GetPosition(), q->GetPosition(), 3));
        ASSERT_TRUE(same(p->GetVelocity(), q->GetVelocity(), 3));
        ASSERT_TRUE(same(p->GetDrawnPosition(), q->GetDrawnPosition(), 3));
        ASSERT_TRUE(same(p->GetDrawnEyePosition(), q->GetDrawnEyePosition(), 3));
        ASSERT_TRUE(same(p->GetGroundNormal(), q->GetGroundNormal(), 3));
        ASSERT_TRUE(same(p->GetEyePosition(), q->GetEyePosition(), 3));
        ASSERT_TRUE(same(p->GetEyeOrientation(), q->GetEyeOrientation(), 9));
        ASSERT_EQ(p->GetFallSpeed(), q->GetFallSpeed());
        ASSERT_EQ(p->GetLandingAmount(), q->GetLandingAmount());
        ASSERT_EQ(p->IsOnGround(), q->IsOnGround());
    }
    // Most frames were replayed, after each of the wakes too.
    EXPECT_GT(rested, 90);
}
