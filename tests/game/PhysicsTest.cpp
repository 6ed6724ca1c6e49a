/*
 * Checks the physics world and its bodies from outside, by setting a state or control channels,
 * stepping, and reading back place, velocity and contact flags. The first tests take the world's
 * bookkeeping and the free velocity functions alone; the fixture tests then put bodies on the
 * loaded pond level and walk them over ramps, ledges, a wall, water and the world's edge. Some
 * tests call the move trace directly, which needs a collision query first whenever walls matter.
 * The last two run the same moves with the move shortcuts off and on and ask for identical bits.
 * That switch is static and shared by all bodies, so it is turned back on before results are
 * judged.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include "engine/CollisionQueryResult.h"
#include "game/FPSPhysics.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
constexpr float kFrame = 1.0f / 30.0f;

float Length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The world fixtures' pond level, loaded; bodies stand on its flat ground (height 0).
class PhysicsTest : public ::testing::Test {
protected:
    // The order matters: the data must be there before a level can be loaded by name, and the
    // physics belongs to the loaded game. A failed ASSERT here ends SetUp, and gtest then skips
    // the test body, so no test runs with a null physics pointer.
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        ASSERT_EQ(world.Load("Test Pond"), 1);
        physics = world.Game()->GetPhysics();
    }

    // A body of the given parameters at (x, eye height + ground, z), standing after one short step.
    CPhysicsBody* Body(float x, float z, float heading, std::function<void(CPhysicsState&)> change = nullptr,
                       float ground = 0.0f) {
        CPhysicsState state;
        state.position[0] = x;
        state.position[1] = ground + state.eyeHeight;
        state.position[2] = z;
        state.heading = heading;
        // Runs after place and heading are filled in, so a test may override these too. An empty
        // function tests as false and is skipped.
        if (change) change(state);
        auto* body = new CPhysicsBody(physics);
        body->SetState(state);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method must
        // return the body. The tests never delete a body that they have added; they take it out by
        // its id.
        EXPECT_GE(physics->AddBody(body), 0);
        // The contact flags and ground normal come from stepping, so this one step lets a test
        // read IsOnGround straight away. It also counts toward timed checks, as in the fall speed
        // test.
        body->Step(0.01f);
        return body;
    }

    // Steps the body itself, not the world. The time is summed in floats and the last step is a
    // whole one, so the run can be a step longer than asked; callers therefore check settled
    // values or use bounds, not exact distances.
    void Run(CPhysicsBody* body, float seconds, float dt = kFrame) {
        for (float t = 0; t < seconds; t += dt) body->Step(dt);
    }

    CWorldHarness world;
    // Borrowed from the game inside the harness, so it is good only as long as that member lives.
    CFPSPhysics* physics = nullptr;
};
}  // namespace

TEST(PhysicsWorld, BodyIdsAreNeverReused) {
    CFPSPhysics physics;
    // A refused null uses up no id: the first real body still gets 0.
    EXPECT_EQ(physics.AddBody(nullptr), -1);
    EXPECT_EQ(physics.AddBody(new CPhysicsBody(&physics)), 0);
    EXPECT_EQ(physics.AddBody(new CPhysicsBody(&physics)), 1);
    physics.RemoveBody(0);
    physics.RemoveBody(7);   // unknown: nothing
    EXPECT_EQ(physics.GetBodyCount(), 1);
    // Id 0 is free again by now, yet the count goes on to 2, so an old id held somewhere can't
    // come to mean a new body. Removing all bodies does not restart the count either: the next one
    // gets 3.
    EXPECT_EQ(physics.AddBody(new CPhysicsBody(&physics)), 2);
    physics.RemoveAllBodies();
    EXPECT_EQ(physics.GetBodyCount(), 0);
    EXPECT_EQ(physics.AddBody(new CPhysicsBody(&physics)), 3);

    // By default the extents are filled in but switched off, so a world without limits of its own
    // has no edge.
    CPhysicsLimits limits;
    CFPSPhysics::GetDefaultLimits(&limits);
    EXPECT_EQ(limits.gravity, 100.0f);
    EXPECT_EQ(limits.limitsOn, 0);
    EXPECT_EQ(limits.xExtent, 10240.0f);
    EXPECT_EQ(limits.zExtent, 10240.0f);
}

TEST(PhysicsWorld, ClipFrictionAndAcceleration) {
    const float wall[3] = {-1, 0, 0};
    float v[3] = {10, 0, 5}, out[3];
    // The speed into the wall is 10 and is taken out 1.001 times: 10 - 10.01 = -0.01. The part
    // along the wall, z = 5, is untouched.
    ClipVelocity(v, wall, out, 1.001f);
    EXPECT_NEAR(out[0], -0.01f, 1e-5f);   // into the wall: a touch of bounce
    EXPECT_EQ(out[2], 5.0f);
    float w[3] = {0, 3, 4};
    ApplyFriction(w, 0.0f, 0.1f);
    EXPECT_EQ(w[2], 4.0f);
    float f[3] = {3, 8, 4};
    // The loss is 5 * 6 * 0.1 = 3, so 2 of 5 remain and the factor is 0.4: 3 becomes 1.2 and 8
    // becomes 3.2. The vertical part does not count toward the speed but is scaled all the same.
    ApplyFriction(f, 6.0f, 0.1f);   // horizontal speed 5 -> 2: the whole velocity scales
    EXPECT_NEAR(f[0], 1.2f, 1e-5f);
    EXPECT_NEAR(f[1], 3.2f, 1e-5f);
    const float forward[3] = {0, 0, 1};
    float a[3] = {0, 0, 49};
    // A full push would add far more than the 1 unit still lacking, so the gain is cut to that 1.
    // Below, a body already at 60 is left alone: acceleration does not brake.
    Accelerate(a, forward, 50.0f, 10.0f, 0.1f);
    EXPECT_EQ(a[2], 50.0f);   // never past the wished speed
    float b[3] = {0, 0, 60};
    Accelerate(b, forward, 50.0f, 10.0f, 0.1f);
    EXPECT_EQ(b[2], 60.0f);
}

TEST(PhysicsWorld, FrameSplitsIntoSubSteps) {
    // Three pieces of 0.03333 leave 0.00001, which is still handed out as a piece of its own. The
    // call takes each piece off the remaining time through the pointer and answers 0 when nothing
    // is left, which ends the loop.
    float remaining = 0.1f;
    std::vector<float> pieces;
    for (float p = CPhysicsBody::NextSubStep(&remaining); p > 0; p = CPhysicsBody::NextSubStep(&remaining)) pieces.push_back(p);
    ASSERT_EQ(pieces.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pieces[static_cast<size_t>(i)], 0.03333f);
    // Compared with a tolerance because three float subtractions leave rounding in the remainder;
    // the whole pieces are the constant itself and compare exactly.
    EXPECT_NEAR(pieces[3], 0.00001f, 1e-6f);
    remaining = 0.02f;
    EXPECT_EQ(CPhysicsBody::NextSubStep(&remaining), 0.02f);
    EXPECT_EQ(CPhysicsBody::NextSubStep(&remaining), 0.0f);
}

TEST_F(PhysicsTest, SingleSteps) {
    struct tagCase {
        const char* name;
        std::function<void(CPhysicsBody*)> run;
    };
    // Each entry gets a fresh body standing at the origin with heading 0, so no case depends on
    // the one before it. An ASSERT inside a lambda leaves only that lambda, and the loop still
    // removes the body.
    const tagCase cases[] = {
        {"turning wraps the heading into [0, 360)",
         [](CPhysicsBody* b) {
             b->SetYaw(0.5f);
             // A positive turn lowers the heading: 4 on the channel takes off 1 degree in 0.01 s.
             // So 0.5 goes to -0.5 and wraps to 359.5, while 10 simply becomes 9.
             b->SetControl(PHYS_TURN, 4.0f);
             b->Step(0.01f);
             EXPECT_FLOAT_EQ(b->GetYaw(), 359.5f);
             b->SetYaw(10.0f);
             b->Step(0.01f);
             EXPECT_FLOAT_EQ(b->GetYaw(), 9.0f);
         }},
        {"pitch stays within its limits",
         [](CPhysicsBody* b) {
             b->SetControl(PHYS_LOOK, 1000.0f);
             b->Step(0.01f);
             EXPECT_EQ(b->GetPitch(), 90.0f);
             b->SetControl(PHYS_LOOK, -1000.0f);
             b->Step(0.01f);
             b->Step(0.01f);
             EXPECT_EQ(b->GetPitch(), -90.0f);
         }},
        {"no frame time, no change",
         [](CPhysicsBody* b) {
             // The values are copied out because GetPosition returns a pointer, which could show
             // the later place instead of the earlier one.
             const float before[3] = {b->GetPosition()[0], b->GetPosition()[1], b->GetPosition()[2]};
             b->SetControl(PHYS_TURN, 4.0f);
             b->SetControl(PHYS_FORWARD, 1.0f);
             b->SetControl(PHYS_SPEED, 1.0f);
             // Zero and negative times both count as a successful step, though turn, walk and
             // speed are all set and would otherwise show.
             EXPECT_EQ(b->Step(0.0f), 1);
             EXPECT_EQ(b->Step(-0.1f), 1);
             EXPECT_EQ(b->GetYaw(), 0.0f);
             for (int i = 0; i < 3; ++i) EXPECT_EQ(b->GetPosition()[i], before[i]);
         }},
        {"one jump per press",
         [](CPhysicsBody* b) {
             b->SetControl(PHYS_JUMP, 1.0f);
             b->Step(0.01f);
             EXPECT_EQ(b->IsJumping(), 1);
             // Starts as jumping, so the jump under way is not counted; only a change from not
             // jumping to jumping is. The 150 steps make 1.5 s, well past the jump's 0.25 s and
             // the fall after it.
             int jumps = 0, wasJumping = 1;
             for (int i = 0; i < 150; ++i) {   // held down through the landing
                 b->Step(0.01f);
                 if (b->IsJumping() && !wasJumping) ++jumps;
                 wasJumping = b->IsJumping();
             }
             EXPECT_EQ(jumps, 0);
             EXPECT_EQ(b->IsOnGround(), 1);
             // A step with the channel at 0 is what allows the next jump. Setting 0 and then 1
             // with no step between would not test this, as the body acts on its channels when
             // stepped.
             b->SetControl(PHYS_JUMP, 0.0f);
             b->Step(0.01f);
             b->SetControl(PHYS_JUMP, 1.0f);
             b->Step(0.01f);
             EXPECT_EQ(b->IsJumping(), 1);
         }},
        {"a jump rises about 12.5 units and ends after 0.25 s",
         [](CPhysicsBody* b) {
             b->SetControl(PHYS_JUMP, 1.0f);
             float top = b->GetPosition()[1];
             float jumpTime = 0;
             // 60 steps of 0.005 s make 0.3 s, just past the jump's 0.25 s, so both its top and
             // its end are seen. The height is measured from the standing eye height of 17, and
             // the time may be off by about two steps.
             for (int i = 0; i < 60; ++i) {
                 b->Step(0.005f);
                 top = std::max(top, b->GetPosition()[1]);
                 if (b->IsJumping()) jumpTime += 0.005f;
             }
             EXPECT_NEAR(top - 17.0f, 12.5f, 0.5f);
             EXPECT_NEAR(jumpTime, 0.25f, 0.011f);
         }},
        {"no jump while any crouch remains",
         [](CPhysicsBody* b) {
             b->SetControl(PHYS_CROUCH, 1.0f);
             // One step of 0.01 s out of the 0.25 s a full crouch takes leaves the body slightly
             // crouched. Jump is then pressed together with the release of crouch, while that
             // remainder is still there.
             b->Step(0.01f);
             ASSERT_GT(b->GetCrouchAmount(), 0.0f);
             b->SetControl(PHYS_CROUCH, 0.0f);
             b->SetControl(PHYS_JUMP, 1.0f);
             b->Step(0.01f);
             EXPECT_EQ(b->IsJumping(), 0);
         }},
        {"a driven body keeps heading, pitch and eye",
         [](CPhysicsBody* b) {
             b->GetState()->driven = 1;
             const float eye[3] = {1, 2, 3};
             b->SetEyeOffset(eye);
             b->SetControl(PHYS_TURN, 40.0f);
             b->SetControl(PHYS_LOOK, 40.0f);
             b->Step(0.01f);
             EXPECT_EQ(b->GetYaw(), 0.0f);
             EXPECT_EQ(b->GetPitch(), 0.0f);
             // The eye is exactly the offset given, not the offset added to the body's place,
             // whose height is 17 here.
             EXPECT_EQ(b->GetEyePosition()[0], 1.0f);
             EXPECT_EQ(b->GetEyePosition()[1], 2.0f);
         }},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysicsBody* body = Body(0, 0, 0);
        ASSERT_EQ(body->IsOnGround(), 1);
        EXPECT_NEAR(body->GetPosition()[1], 17.0f, 1e-4f);
        c.run(body);
        physics->RemoveBody(body->GetId());
    }
}

TEST_F(PhysicsTest, NoJumpInTheAirAndFallSpeedCapped) {
    // High enough that the body is still falling at the end: under 50 units are lost in the 0.7 s
    // of steps.
    CPhysicsBody* body = Body(0, 0, 0, nullptr, 800.0f);
    EXPECT_EQ(body->IsOnGround(), 0);
    // A step with jump released makes the next press a new one, so the refusal comes from being in
    // the air and not from a held key.
    body->SetControl(PHYS_JUMP, 0.0f);
    body->Step(0.01f);
    body->SetControl(PHYS_JUMP, 1.0f);
    body->Step(0.01f);
    EXPECT_EQ(body->IsJumping(), 0);
    // Twice the gravity per second up to the gravity itself: 50 after 0.25 s, 100 from 0.5 s.
    for (int i = 0; i < 22; ++i) body->Step(0.01f);
    // The step in Body, the two above and these 22 make 25 steps, or 0.25 s: 200 * 0.25 = 50. The
    // 45 that follow bring it to 0.7 s, past the 0.5 s where the cap is met.
    EXPECT_NEAR(body->GetFallSpeed(), 50.0f, 1e-3f);
    for (int i = 0; i < 45; ++i) body->Step(0.01f);
    EXPECT_EQ(body->GetFallSpeed(), 100.0f);
}

TEST_F(PhysicsTest, FlatGroundHoldsTheEyeAtItsHeight) {
    CPhysicsBody* body = Body(100, -100, 0);
    Run(body, 2.0f);
    EXPECT_EQ(body->IsOnGround(), 1);
    EXPECT_NEAR(body->GetPosition()[1], 17.0f, 1e-3f);
    // The fall speed keeps growing to its cap on flat ground too, so it can't be used to tell
    // whether a body is falling; IsOnGround does that.
    EXPECT_EQ(body->GetFallSpeed(), 100.0f);   // pressed down, lifted back by the floor ray
}

TEST_F(PhysicsTest, SlopesSteeperThan27DegreesPushDownhill) {
    // The 45-degree ramp at (400, -400) rises toward +x; its middle stands 50 high.
    CPhysicsBody* steep = Body(400, -400, 0, nullptr, 50.0f);
    ASSERT_EQ(steep->IsOnGround(), 1);
    EXPECT_NEAR(steep->GetGroundNormal()[1], 0.7071f, 1e-3f);
    steep->Step(0.01f);
    // (45 - 27) / 333 of three times the maximum speed, toward -x.
    EXPECT_NEAR(Length3(steep->GetSlopePush()), 18.0f / 333.0f * 50.0f * 3.0f, 0.01f);
    EXPECT_LT(steep->GetSlopePush()[0], 0.0f);
    EXPECT_NEAR(steep->GetSlopePush()[1], 0.0f, 1e-6f);
    Run(steep, 1.0f);
    EXPECT_LT(steep->GetPosition()[0], 390.0f);   // it slid down

    CPhysicsBody* gentle = Body(0, 400, 0, nullptr, 18.2f);   // the 20-degree ramp
    ASSERT_EQ(gentle->IsOnGround(), 1);
    gentle->Step(0.01f);
    EXPECT_EQ(Length3(gentle->GetSlopePush()), 0.0f);
    Run(gentle, 1.0f);
    EXPECT_NEAR(gentle->GetPosition()[0], 0.0f, 0.01f);

    // Same place and ramp as the steep body, so the missing push is due to the switch alone.
    CPhysicsBody* held = Body(400, -400, 0, [](CPhysicsState& s) { s.slideOnSlopes = 0; }, 50.0f);
    held->Step(0.01f);
    EXPECT_EQ(Length3(held->GetSlopePush()), 0.0f);
}

TEST_F(PhysicsTest, CrouchLowersTheEyeAndSlowsTheBody) {
    auto quiet = [](CPhysicsState& s) {
        // Bob and landing dip also move the eye; with them at zero the two bodies' eyes differ by
        // the crouch only.
        s.bobBase = s.bobBySpeed = s.bobByCrouch = 0.0f;
        s.landingDip = 0.0f;
    };
    CPhysicsBody* crouched = Body(-100, -100, 0, quiet);
    CPhysicsBody* standing = Body(100, 100, 0, quiet);
    crouched->SetControl(PHYS_CROUCH, 1.0f);
    // 24 steps make 0.24 s, just short of a full crouch; the one after the loop completes it, and
    // the amount must then be exactly 1.
    for (int i = 0; i < 24; ++i) {
        crouched->Step(0.01f);
        standing->Step(0.01f);
    }
    EXPECT_LT(crouched->GetCrouchAmount(), 1.0f);
    crouched->Step(0.01f);
    standing->Step(0.01f);
    EXPECT_EQ(crouched->GetCrouchAmount(), 1.0f);   // 0.25 s to crouch fully
    EXPECT_EQ(crouched->IsCrouched(), 1);
    // Each eye is taken relative to its own body, so a small difference in the heights they stand
    // at cancels out.
    const float drop = (standing->GetEyePosition()[1] - standing->GetPosition()[1]) -
                       (crouched->GetEyePosition()[1] - crouched->GetPosition()[1]);
    EXPECT_NEAR(drop, 5.1f, 1e-4f);

    for (CPhysicsBody* b : {crouched, standing}) {
        b->SetControl(PHYS_FORWARD, 1.0f);
        b->SetControl(PHYS_SPEED, 1.0f);
    }
    for (int i = 0; i < 200; ++i) {
        crouched->Step(0.01f);
        standing->Step(0.01f);
    }
    EXPECT_NEAR(Length3(crouched->GetVelocity()), 12.5f, 0.01f);   // a quarter of the speed
    EXPECT_NEAR(Length3(standing->GetVelocity()), 50.0f, 0.01f);
}

TEST_F(PhysicsTest, ClimbsASmallStepAndIsRefusedByALedge) {
    auto walk = [](CPhysicsBody* b) {
        b->SetControl(PHYS_FORWARD, 1.0f);
        b->SetControl(PHYS_SPEED, 0.5f);
    };
    // The 9-unit platform at (-400, 0) and the 12-unit one at (-400, 400), both from x = -450.
    CPhysicsBody* climber = Body(-520, 0, 90);
    // Heading 90 points toward +x, so both walk straight at their platform's face, 70 units away.
    CPhysicsBody* refused = Body(-520, 400, 90);
    walk(climber);
    walk(refused);
    Run(climber, 6.0f);
    Run(refused, 6.0f);
    EXPECT_GT(climber->GetPosition()[0], -430.0f);
    // 9 for the platform plus 17 for the eye.
    EXPECT_NEAR(climber->GetPosition()[1], 26.0f, 0.01f);
    EXPECT_EQ(climber->IsOnGround(), 1);
    // The radius of 5 stops the centre at -450 - 5 = -455. The lower bound shows that it did reach
    // the ledge and was not held up on the way.
    EXPECT_LE(refused->GetPosition()[0], -454.9f);
    EXPECT_GT(refused->GetPosition()[0], -456.0f);
    EXPECT_NEAR(refused->GetPosition()[1], 17.0f, 0.01f);
}

TEST_F(PhysicsTest, SlidesAlongAWall) {
    // The wall at x = -405 .. -395, z = -550 .. -250; the body heads north-east into it.
    CPhysicsBody* body = Body(-430, -450, 45);
    body->SetControl(PHYS_FORWARD, 1.0f);
    body->SetControl(PHYS_SPEED, 0.5f);
    Run(body, 3.0f);
    // The near face at x = -405 less the radius of 5 gives -410. The two bounds leave room for a
    // small gap or overlap but not for passing through.
    EXPECT_LE(body->GetPosition()[0], -409.9f);
    EXPECT_GT(body->GetPosition()[0], -411.0f);
    EXPECT_GT(body->GetPosition()[2], -420.0f);   // kept going along it
    EXPECT_NEAR(body->GetPosition()[1], 17.0f, 0.01f);
}

TEST_F(PhysicsTest, StopsAtTheWorldsEdge) {
    CPhysicsLimits limits;
    physics->GetLimits(&limits);
    ASSERT_EQ(limits.limitsOn, 1);
    // 2560 - 1250 = 1310, so the body's centre should come to rest near 1305, the radius short of
    // the edge.
    ASSERT_EQ(limits.xExtent, 128 * 40 * 0.5f - 1250.0f);
    CPhysicsBody* body = Body(1280, -1000, 90);
    body->SetControl(PHYS_FORWARD, 1.0f);
    body->SetControl(PHYS_SPEED, 1.0f);
    Run(body, 2.0f);
    EXPECT_LE(body->GetPosition()[0], limits.xExtent - 5.0f + 0.01f);
    EXPECT_GT(body->GetPosition()[0], limits.xExtent - 6.0f);
    EXPECT_EQ(body->IsWorldEdgeHit(), 1);
    // Turned back inward it walks away freely.
    body->SetYaw(270.0f);
    Run(body, 0.5f);
    // The flag tells of the latest motion only and clears once the body has left the edge.
    EXPECT_EQ(body->IsWorldEdgeHit(), 0);
    EXPECT_LT(body->GetPosition()[0], limits.xExtent - 15.0f);
}

TEST_F(PhysicsTest, KeptOutOfDeepWater) {
    // Walking east into the pond's basin toward its centre at (700, 700).
    CPhysicsBody* body = Body(150, 700, 90, [](CPhysicsState& s) { s.avoidDeepWater = 1; });
    body->SetControl(PHYS_FORWARD, 1.0f);
    body->SetControl(PHYS_SPEED, 0.5f);
    int stopped = 0;
    for (int i = 0; i < 300; ++i) {
        body->Step(kFrame);
        // Gathered over all frames, since the flag need not be set in the last one.
        stopped |= body->IsDeepWaterHit();
    }
    EXPECT_EQ(stopped, 1);
    // The pond's surface is at -5, so -5 less the ground height is the depth where the body ended.
    // A depth from 0 to 5.5 passes, the half unit allowing for the last move.
    const float ground = world.Game()->GetTerrainHeight(body->GetPosition()[0], body->GetPosition()[2], 0);
    EXPECT_GE(-5.0f - ground, 0.0f);          // it did wade in
    EXPECT_LE(-5.0f - ground, 5.0f + 0.5f);   // but no deeper than it may
}

TEST_F(PhysicsTest, ABisectionOutOfTriesMovesToTheFreePlaceItFound) {
    // A driven body (16 tries) thrown at the ledge's face at x = -450 from many distances:
    // whenever the trace answers a partial move, the body is where that move took it.
    CPhysicsBody* body = Body(-480, 400, 90, [](CPhysicsState& s) {
        s.driven = 1;
        s.gravity = 0;
    });
    const float velocity[3] = {300.0f, 0.0f, 0.0f};
    int partial = 0;
    // Each move is 300 / 30 = 10 units and contact is at -455, so starts beyond -465 are cut
    // short. That is roughly 25 of the starts, well over the 10 asked for below.
    for (float start = -475.0f; start < -455.5f; start += 0.37f) {
        float p[3] = {start, 17.0f, 400.0f};
        body->SetPosition(p);
        body->SetVelocity(velocity);
        // The query is told only the time, so it has to take place and velocity from the body;
        // both must be set before it. The trace then works on what was gathered, until
        // ReleaseQuery.
        body->QueryCollision(kFrame);
        float normal[3], point[3], used = 0;
        const int result = body->TraceMove(p, 5.0f, velocity, kFrame, normal, point, &used);
        body->ReleaseQuery();
        SCOPED_TRACE(start);
        if (!result) {
            // A refused move must leave the place untouched, not at some half-tried point.
            EXPECT_EQ(p[0], start);
            continue;
        }
        EXPECT_NEAR(p[0], start + used * velocity[0], 1e-3f);
        EXPECT_LE(p[0], -455.0f + 1e-3f);
        if (used < kFrame) ++partial;
    }
    EXPECT_GT(partial, 10);
}

// A body that stops colliding keeps nothing of its last query: the ledge that stopped it
// does not stop it again once it moves without collision.
TEST_F(PhysicsTest, WithoutCollisionTheLastQuerysWallsAreForgotten) {
    CPhysicsBody* body = Body(-462, 400, 90, [](CPhysicsState& s) {
        s.driven = 1;
        s.gravity = 0;
    });
    const float velocity[3] = {300.0f, 0.0f, 0.0f};
    float normal[3], point[3], used = 0;
    float p[3] = {-462.0f, 17.0f, 400.0f};
    body->SetPosition(p);
    body->SetVelocity(velocity);
    body->QueryCollision(kFrame);
    body->TraceMove(p, 5.0f, velocity, kFrame, normal, point, &used);
    // Contact comes after 7 of the 10 units, so about 0.7 of the frame is used.
    ASSERT_LT(used, kFrame) << "the ledge stops the colliding body";
    // The first query is deliberately not released, so its walls could still be around when the
    // next query runs without collision.
    body->GetState()->noCollision = 1;
    float q[3] = {-462.0f, 17.0f, 400.0f};
    body->SetPosition(q);
    body->QueryCollision(kFrame);
    ASSERT_EQ(body->TraceMove(q, 5.0f, velocity, kFrame, normal, point, &used), 1);
    EXPECT_EQ(used, kFrame);
    // Ends at -452, past the contact at -455, which only works if the ledge is no longer
    // considered.
    EXPECT_NEAR(q[0], -462.0f + kFrame * 300.0f, 1e-3f);
    body->ReleaseQuery();
}

TEST(PhysicsLimits, AWorldWallWithinTheRadiusStopsMotionTowardIt) {
    CWorldHarness world;
    ASSERT_TRUE(world.Ok());
    CFPSPhysics* physics = world.Game()->GetPhysics();
    CPhysicsLimits limits;
    limits.limitsOn = 1;
    limits.xExtent = 10000.0f;
    physics->SetLimits(limits);
    CPhysicsState state;
    // Without gravity and collision the world's limit is the only thing that can stop the body,
    // and no query is needed before the trace.
    state.gravity = 0;
    state.freeMoving = 1;
    state.noCollision = 1;
    // Lives on the stack and is never added to the physics, so its id and removal play no part.
    CPhysicsBody body(physics);
    body.SetState(state);
    const float out[3] = {50, 0, 0}, in[3] = {-50, 0, 0};
    float normal[3], point[3], used = 0;
    // 9996 + 5 = 10001, so the body already reaches past the edge. A move outward is refused
    // whole, while one inward goes its full 50 * 0.1 = 5 units to 9991.
    float p[3] = {9996, 0, 0};
    EXPECT_EQ(body.TraceMove(p, 5.0f, out, 0.1f, normal, point, &used), 0);
    EXPECT_EQ(p[0], 9996.0f);
    EXPECT_EQ(body.IsWorldEdgeHit(), 1);
    EXPECT_EQ(body.TraceMove(p, 5.0f, in, 0.1f, normal, point, &used), 1);
    EXPECT_FLOAT_EQ(p[0], 9991.0f);
    EXPECT_EQ(used, 0.1f);
}

// Moves pressed into walls, corners and the world's edge, from inside and outside the radius,
// at speeds down to none, and a walk that turns back and forth into a corner, as the shortcuts
// make them and as the plain walk does: every answer, place and frame the same, bit for bit.
// Two bodies, one per way, are given the same calls in turn.
TEST_F(PhysicsTest, MovesHeldAgainstWallsAnswerAsThePlainWalk) {
    struct tagWay {
        CPhysicsBody* body;
        bool shortcuts;
    };
    // Compares bits, not values: 0 and -0 count as different, and a NaN equals one with the same
    // bits.
    auto same = [](const float* a, const float* b, int n) {
        for (int i = 0; i < n; ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
        return true;
    };
    struct tagAnswer {
        int result;
        float p[3], normal[3], point[3], used, groundNormal[3];
        int onGround, ceiling, edge;
    };
    auto trace = [&](const tagWay& way, const float start[3], const float v[3], int driven) {
        CPhysicsBody* b = way.body;
        b->GetState()->driven = driven;
        b->SetPosition(start);
        b->SetVelocity(v);
        // Set anew for each call, because the switch is shared by both bodies.
        CPhysicsBody::SetMoveShortcuts(way.shortcuts);
        b->QueryCollision(kFrame);
        tagAnswer a;
        // A marker value: an output that the trace leaves unwritten stays 7, so a way that writes
        // one where the other doesn't shows up as a difference.
        for (int i = 0; i < 3; ++i) a.normal[i] = a.point[i] = 7.0f;
        a.used = 7;
        std::memcpy(a.p, start, sizeof a.p);
        a.result = b->TraceMove(a.p, 5.0f, v, kFrame, a.normal, a.point, &a.used);
        b->ReleaseQuery();
        CPhysicsBody::SetMoveShortcuts(true);
        std::memcpy(a.groundNormal, b->GetGroundNormal(), sizeof a.groundNormal);
        a.onGround = b->IsOnGround();
        a.ceiling = b->IsCeilingHit();
        a.edge = b->IsWorldEdgeHit();
        return a;
    };
    CPhysicsLimits limits;
    physics->GetLimits(&limits);
    ASSERT_EQ(limits.limitsOn, 1);
    const tagWay ways[2] = {{Body(0, 0, 0), false}, {Body(0, 0, 0), true}};
    struct tagPlace {
        const char* name;
        // Not the body's own heading, where 90 is +x; here 0 is +x, and the angle goes straight
        // into cosine and sine.
        float x, z, heading;   // heading: the direction of the push, degrees from +x toward +z
    };
    const tagPlace places[] = {
        {"the wall's long face", -403.0f, -400.0f, 0.0f},
        {"the wall's corner", -403.0f, -548.0f, 45.0f},
        {"the wall's end", -400.0f, -246.0f, -90.0f},
        {"the ledge's face", -452.0f, 400.0f, 0.0f},
        {"the world's edge", limits.xExtent - 8.0f, -1000.0f, 0.0f},
    };
    int held = 0, partial = 0;
    for (const tagPlace& place : places)
        for (float off = -4.0f; off <= 8.0f; off += 0.43f)
            for (float speed : {0.0f, 1e-4f, 0.7f, 40.0f, 300.0f})
                for (float turn : {0.0f, 35.0f, 89.0f, 180.0f})
                    for (int driven : {0, 1}) {
                        const float a = (place.heading + turn) * 3.14159265f / 180.0f;
                        // The start shifts along the place's own direction, and the turn changes
                        // only the velocity. At the long face, off = -4 gives x = -399, inside the
                        // wall, and off = 7 gives -410, just touching.
                        const float start[3] = {place.x - off * std::cos(place.heading * 3.14159265f / 180.0f), 17.0f,
                                                place.z - off * std::sin(place.heading * 3.14159265f / 180.0f)};
                        // An undriven body is also pressed down a little, so the ground takes part
                        // in its trace; a driven one moves level.
                        const float v[3] = {speed * std::cos(a), driven ? 0.0f : -3.0f, speed * std::sin(a)};
                        const tagAnswer plain = trace(ways[0], start, v, driven);
                        const tagAnswer quick = trace(ways[1], start, v, driven);
                        SCOPED_TRACE(testing::Message() << place.name << " off " << off << " speed " << speed << " turn "
                                                        << turn << " driven " << driven);
                        EXPECT_EQ(plain.result, quick.result);
                        EXPECT_TRUE(same(plain.p, quick.p, 3));
                        EXPECT_TRUE(same(plain.normal, quick.normal, 3));
                        EXPECT_TRUE(same(plain.point, quick.point, 3));
                        EXPECT_TRUE(same(&plain.used, &quick.used, 1));
                        EXPECT_TRUE(same(plain.groundNormal, quick.groundNormal, 3));
                        EXPECT_EQ(plain.onGround, quick.onGround);
                        EXPECT_EQ(plain.ceiling, quick.ceiling);
                        EXPECT_EQ(plain.edge, quick.edge);
                        held += plain.result == 0;
                        partial += plain.result == 1 && plain.used < kFrame;
                    }
    // Both kinds of end are among the cases: held where it stands, and a part of the move.
    EXPECT_GT(held, 100);
    // Without these two counts the comparison could pass on free moves alone.
    EXPECT_GT(partial, 100);

    // Walked into the corner and along the wall for seconds, step by step.
    for (const tagWay& way : ways) {
        // The sweep ended with driven set, which would keep the heading fixed, and with a velocity
        // left over; both are reset so that the walk starts alike for the two bodies.
        way.body->GetState()->driven = 0;
        const float at[3] = {-430.0f, 17.0f, -560.0f};
        way.body->SetPosition(at);
        way.body->ClearVelocity();
        way.body->SetYaw(60.0f);
        way.body->SetControl(PHYS_FORWARD, 1.0f);
        way.body->SetControl(PHYS_SPEED, 1.0f);
    }
    for (int i = 0; i < 120; ++i) {
        for (const tagWay& way : ways) {
            CPhysicsBody::SetMoveShortcuts(way.shortcuts);
            way.body->SetControl(PHYS_TURN, i % 40 < 20 ? 6.0f : -9.0f);
            way.body->Step(kFrame);
        }
        // Switched back before the ASSERTs, since a failing one leaves the test at once and would
        // otherwise hand the wrong setting to later tests.
        CPhysicsBody::SetMoveShortcuts(true);
        SCOPED_TRACE(i);
        ASSERT_TRUE(same(ways[0].body->GetPosition(), ways[1].body->GetPosition(), 3));
        ASSERT_TRUE(same(ways[0].body->GetVelocity(), ways[1].body->GetVelocity(), 3));
        ASSERT_TRUE(same(ways[0].body->GetEyePosition(), ways[1].body->GetEyePosition(), 3));
        ASSERT_TRUE(same(ways[0].body->GetEyeOrientation(), ways[1].body->GetEyeOrientation(), 9));
        ASSERT_EQ(ways[0].body->GetYaw(), ways[1].body->GetYaw());
        ASSERT_EQ(ways[0].body->IsStuck(), ways[1].body->IsStuck());
    }
}

// Walks over the platforms, into the ledge, along the wall and round its corner, out to the
// world's edge and back, turning, jumping and crouching, stepped by the world's frames (whose
// steps cut their boxes' triangles from an area gathered once a frame) and by the plain walk:
// every place, velocity, eye and contact the same after every frame, bit for bit. The two
// bodies take turns: the one not walking is held frozen for the other's frame.
TEST_F(PhysicsTest, WalksSteppedByTheWorldAnswerAsThePlainWalk) {
    auto same = [](const float* a, const float* b, int n) { return std::memcmp(a, b, n * sizeof(float)) == 0; };
    CPhysicsLimits limits;
    physics->GetLimits(&limits);
    struct tagWalk {
        const char* name;
        float x, z, heading;
        float turn;      // the turn channel, its sign swapped every 40 frames
        int jumpEvery;   // frames; 0 never
        bool snap;
        bool levelEye;   // no sway, as an animal's: the eye's frame is the heading's, from its sine and cosine
    };
    const tagWalk walks[] = {
        {"over the low platform", -520.0f, 0.0f, 90.0f, 0.0f, 0, false, false},
        {"into the high ledge, jumping", -520.0f, 400.0f, 90.0f, 1.5f, 23, false, false},
        {"along the wall and round its corner", -430.0f, -560.0f, 60.0f, 6.0f, 0, false, false},
        {"at the world's edge, snapped to the ground", limits.xExtent - 40.0f, -1000.0f, 90.0f, 3.0f, 31, true, false},
        {"with a level eye, turning through north, jumping", -520.0f, 0.0f, 2.0f, 4.0f, 37, false, true},
    };
    int edges = 0, airborne = 0, far = 0;
    for (const tagWalk& walk : walks) {
        SCOPED_TRACE(walk.name);
        CPhysicsBody* bodies[2];
        for (CPhysicsBody*& b : bodies) {
            b = Body(walk.x, walk.z, walk.heading, [&](CPhysicsState& s) {
                s.snapToGround = walk.snap ? 1 : 0;
                if (walk.levelEye) s.swayBase = s.swayBySpeed = s.swayByCrouch = 0.0f;
            });
            b->SetControl(PHYS_FORWARD, 1.0f);
            b->SetControl(PHYS_SPEED, 1.0f);
            // Update steps the whole world, so without this both bodies would move in each other's
            // turn. Bodies of earlier walks are not removed but stay frozen, and so stay out of
            // the later ones.
            b->GetState()->frozen = 1;
        }
        for (int frame = 0; frame < 150; ++frame) {
            for (int way = 0; way < 2; ++way) {
                CPhysicsBody* b = bodies[way];
                b->SetControl(PHYS_TURN, frame % 80 < 40 ? walk.turn : -walk.turn);
                // Pressed for one frame and released in the next, as a held channel gives no
                // second jump. With 23 the presses come at frames 0, 23, 46 and so on.
                b->SetControl(PHYS_JUMP, walk.jumpEvery && frame % walk.jumpEvery == 0 ? 1.0f : 0.0f);
                b->SetControl(PHYS_CROUCH, frame % 50 >= 45 ? 1.0f : 0.0f);
                // The last 10 of every 60 frames ask for no speed, so slowing down and starting
                // again are compared too.
                b->SetControl(PHYS_SPEED, frame % 60 >= 50 ? 0.0f : 1.0f);
                CPhysicsBody::SetMoveShortcuts(way == 1);
                b->GetState()->frozen = 0;
                physics->Update(kFrame);
                b->GetState()->frozen = 1;
            }
            CPhysicsBody::SetMoveShortcuts(true);
            SCOPED_TRACE(frame);
            CPhysicsBody* p = bodies[0];
            CPhysicsBody* q = bodies[1];
            // ASSERT stops at the first frame that differs; every later frame builds on it and
            // would only repeat the difference.
            ASSERT_TRUE(same(p->GetPosition(), q->GetPosition(), 3));
            ASSERT_TRUE(same(p->GetVelocity(), q->GetVelocity(), 3));
            ASSERT_TRUE(same(p->GetEyePosition(), q->GetEyePosition(), 3));
            ASSERT_TRUE(same(p->GetEyeOrientation(), q->GetEyeOrientation(), 9));
            ASSERT_TRUE(same(p->GetGroundNormal(), q->GetGroundNormal(), 3));
            ASSERT_EQ(p->IsOnGround(), q->IsOnGround());
            ASSERT_EQ(p->IsJumping(), q->IsJumping());
            ASSERT_EQ(p->IsStuck(), q->IsStuck());
            ASSERT_EQ(p->IsCeilingHit(), q->IsCeilingHit());
            ASSERT_EQ(p->IsWorldEdgeHit(), q->IsWorldEdgeHit());
            ASSERT_EQ(p->IsAtRest(), q->IsAtRest());
            // Counting one body is enough, as the flags were just found equal.
            edges += p->IsWorldEdgeHit();
            airborne += p->IsOnGround() ? 0 : 1;
        }
        const float* at = bodies[0]->GetPosition();
        // Distance as the sum of the x and z shifts, counted once per walk from its end place.
        // Only three of the five walks must pass 100, since turning can bring one back near its
        // start.
        far += std::fabs(at[0] - walk.x) + std::fabs(at[2] - walk.z) > 100.0f ? 1 : 0;
    }
    // The walks went somewhere, met the world's edge and left the ground.
    EXPECT_GE(far, 3);
    EXPECT_GT(edges, 10);
    EXPECT_GT(airborne, 10);
}
