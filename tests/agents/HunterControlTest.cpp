/*
 * Puts a spawned hunter through key presses, mouse moves and timed steps, then reads the result
 * from the body's control channels, the view direction, the camera fields and the body's top
 * speed. Input is held state: a key set to 1 stays down across steps until it is set to 0, and the
 * mouse is given as a position, so a turn comes from the difference between two positions. One
 * test needs no hunter and checks the chase camera's placement by itself.
 */
#include <cmath>
#include "data/ControlActions.h"
#include "engine/OrvelModelInstance.h"
#include "tests/agents/HunterTestSupport.h"

// Forward beats backward when both are held, while left and right cancel out. In the last row one
// step of 1/30 s raises turnRate by 4/30, and times the full turn speed of 8 that gives about
// 1.07.
TEST_F(HuntTest, KeysBecomeControlChannels) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    CPhysicsBody* body = h->GetBody();
    const struct {
        std::vector<int> actions;
        float forward, backward, left, right, turn;
    } table[] = {
        {{ACTION_MOVE_FORWARD, ACTION_MOVE_BACKWARD}, 1, 0, 0, 0, 0},
        {{ACTION_MOVE_LEFT, ACTION_MOVE_RIGHT}, 0, 0, 0, 0, 0},
        {{ACTION_STRAFE, ACTION_TURN_LEFT}, 0, 0, 1, 0, 0},          // strafing: the turn key steps
        {{ACTION_MOVE_LEFT}, 0, 0, 1, 0, 0},
        {{ACTION_MOVE_BACKWARD, ACTION_TURN_RIGHT}, 0, 1, 0, 0, 8.0f * 4.0f / 30.0f},
    };
    for (const auto& t : table) {
        for (int a : t.actions) Key(a, 1);
        // turnRate builds up from step to step, so it starts at zero in each row; otherwise the
        // turn expected from a single step would be too small.
        h->turnRate = 0.0f;
        Think(h);
        EXPECT_FLOAT_EQ(body->GetControl(PHYS_FORWARD), t.forward);
        EXPECT_FLOAT_EQ(body->GetControl(PHYS_BACKWARD), t.backward);
        EXPECT_FLOAT_EQ(body->GetControl(PHYS_LEFT), t.left);
        EXPECT_FLOAT_EQ(body->GetControl(PHYS_RIGHT), t.right);
        EXPECT_NEAR(body->GetControl(PHYS_TURN), t.turn, 1e-5f);
        for (int a : t.actions) Key(a, 0);
    }
}

TEST_F(HuntTest, LookRampsMouseSpeedOpticsAndTheStartClock) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    CPhysicsBody* body = h->GetBody();
    // A key turn reaches full speed after a quarter of a second.
    Key(ACTION_TURN_RIGHT, 1);
    h->turnRate = 0.0f;
    // The rate grows by 4 per second: five steps of 0.05 s add 0.2 each and end at 1.0, which
    // gives the full 8 on the channel.
    for (int i = 0; i < 5; ++i) Think(h, 0.05f);
    EXPECT_FLOAT_EQ(h->turnRate, 1.0f);
    EXPECT_FLOAT_EQ(body->GetControl(PHYS_TURN), 8.0f);
    Key(ACTION_TURN_RIGHT, 0);
    Think(h);
    // Letting go drops the rate to zero in one step; it does not run down gradually.
    EXPECT_FLOAT_EQ(h->turnRate, 0.0f);
    // Mouse speed 0 still turns at 0.1 per unit; a raised optic slows the look to a tenth.
    db->GetPlayerProfile()->controls[ACTION_MOUSE_SPEED][0] = 0;
    // Sets the starting position, so that the later move to 10 counts as exactly ten units: 10 x
    // 0.1 = 1.0.
    input->MoveMouse(0, 0);
    Think(h);
    input->MoveMouse(10, 0);
    h->AdvanceTime(1.0f / 30.0f);
    h->UpdateBeforePhysics();
    EXPECT_NEAR(body->GetControl(PHYS_TURN), 1.0f, 1e-5f);
    // A new input frame begins before the move, so only the way from 10 to 20 counts. That is ten
    // units again, and 1.0 times a tenth is 0.1.
    input->BeginUpdate();
    input->MoveMouse(20, 0);
    h->scopeProgress = 1.0f;
    h->AdvanceTime(1.0f / 30.0f);
    h->UpdateBeforePhysics();
    EXPECT_NEAR(body->GetControl(PHYS_TURN), 0.1f, 1e-5f);
    // Before the hunt clock starts nobody walks or jumps, but the look still works.
    game->huntTime = -10.0f;
    Key(ACTION_MOVE_FORWARD, 1);
    Key(ACTION_LOOK_DOWN, 1);
    Think(h);
    // Runs over the whole range of channels from PHYS_FORWARD to PHYS_JUMP, so it depends on the
    // order in which these constants are declared.
    for (int c = PHYS_FORWARD; c <= PHYS_JUMP; ++c) EXPECT_EQ(body->GetControl(c), 0.0f) << c;
    // Looking down is positive on this channel, although it makes the view direction's height
    // negative.
    EXPECT_GT(body->GetControl(PHYS_LOOK), 0.0f);
}

// What the player sees: Look Up and a mouse moved up raise the first-person view, Look Down
// and a mouse moved down lower it, and the shot's direction is the view's.
TEST_F(HuntTest, LookUpRaisesTheViewAndLookDownLowersIt) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    game->huntTime = 10.0f;
    CPhysicsBody* body = h->GetBody();
    const struct {
        const char* name;
        int action;
        int mouseY;
        float sign;
    } table[] = {
        {"look up", ACTION_LOOK_UP, 0, 1.0f},
        {"look down", ACTION_LOOK_DOWN, 0, -1.0f},
        {"mouse up", -1, -6, 1.0f},
        {"mouse down", -1, 6, -1.0f},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        // Each row starts level, so the 0.1 asked for below is measured from the horizon.
        body->SetPitch(0.0f);
        int y = 0;
        // The mouse rows end 120 units away from zero. Going back to zero before the first
        // BeginUpdate keeps that jump out of this row's movement.
        input->MoveMouse(0, y);
        if (t.action >= 0) Key(t.action, 1);
        for (int i = 0; i < 20; ++i) {
            input->BeginUpdate();
            // y is a running position, not a step: twenty steps of 6 units move the mouse 120.
            // Negative y is up, as on a screen.
            if (t.mouseY != 0) input->MoveMouse(0, y += t.mouseY);
            h->AdvanceTime(1.0f / 30.0f);
            h->UpdateBeforePhysics();
            // The look channel is set before physics and moves the view only through the physics
            // step, so the three calls have to stay in this order.
            game->GetPhysics()->Update(1.0f / 30.0f);
            h->UpdateAfterPhysics();
        }
        if (t.action >= 0) Key(t.action, 0);
        // The sign lets one limit serve both directions: a height of -0.3 with sign -1 becomes 0.3
        // and passes.
        EXPECT_GT(t.sign * h->GetViewDirection()[1], 0.1f) << h->GetViewDirection()[1];
    }
}

TEST_F(HuntTest, ChangeCameraVisitsTheChaseCamerasAndKeepsAnAdjustment) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->GetModelInstance(), nullptr);
    // The second step runs with the key up, so that the next call is a new press and not the old
    // one still held.
    auto press = [&]() {
        Key(ACTION_CHANGE_CAMERA, 1);
        Think(h);
        Key(ACTION_CHANGE_CAMERA, 0);
        Think(h);
    };
    Think(h);
    const float expected[3][3] = {{0, 0, 26}, {0, 0, 44}, {0, 180, 46}};
    // Index 0 is the first-person view. Three presses go through cameras 1 to 3, and the fourth,
    // after the loop, wraps to 0.
    for (int c = 0; c < 3; ++c) {
        press();
        EXPECT_EQ(h->cameraIndex, c + 1);
        EXPECT_EQ(h->firstPerson, 0);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(h->cameraOffset[i], expected[c][i]) << c;
        if (c == 1) {
            // F7 held gives the mouse to the chase camera: it swings round the hunter.
            input->SetKey(0x41, 1);
            input->BeginUpdate();
            input->MoveMouse(40, 0);
            // The chase camera takes the mouse in the step after physics, so this call alone is
            // enough. Forty units at a quarter each, in the opposite direction, make -10.
            h->UpdateAfterPhysics();
            input->SetKey(0x41, 0);
            input->MoveMouse(0, 0);
            EXPECT_FLOAT_EQ(h->cameraOffset[1], -10.0f);
        }
    }
    press();
    EXPECT_EQ(h->cameraIndex, 0);
    EXPECT_EQ(h->firstPerson, 1);
    // Two presses from first person lead to camera 2 again, which still has its -10 and not the 0
    // from the table. The adjustment is kept for each camera separately.
    press();
    press();
    EXPECT_EQ(h->cameraIndex, 2);
    EXPECT_FLOAT_EQ(h->cameraOffset[1], -10.0f);
}

TEST_F(HuntTest, AHunterWithoutABodyModelStaysInFirstPerson) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    // The same hunter, as a model without a body file leaves him.
    h->Release();
    CHunter* bare = new CHunter;
    game->AddAgent(bare);
    db->hunterModels.models[static_cast<size_t>(db->GetHunterProfile()->FindModel("Bob"))] = nullptr;
    CHunterSpawn spawn;
    spawn.record = Record();
    // A known model without its file does not make the creation fail; the hunter just has no model
    // instance, and the camera key then has nothing to show.
    ASSERT_EQ(bare->CreateHunter(spawn), 1);
    EXPECT_EQ(bare->GetModelInstance(), nullptr);
    Key(ACTION_CHANGE_CAMERA, 1);
    Think(bare);
    EXPECT_EQ(bare->cameraIndex, 0);
    EXPECT_EQ(bare->firstPerson, 1);
}

// The distance is held between 6 and 200, then shortened by 1.1. A hit at 3 gives 6 - 1.1 = 4.9,
// one at 500 gives 198.9, and without a hit the camera's own 40 gives 38.9.
TEST(HunterCamera, AnObstacleHoldsTheChaseCameraAtSixAndPullsItIn) {
    const float target[3] = {0, 0, 0};
    const float camera[3] = {0, 0, -40};
    const struct {
        int hit;
        float distance;
        float z;
    } table[] = {{0, 0.0f, -38.9f}, {1, 3.0f, -4.9f}, {1, 20.0f, -18.9f}, {1, 500.0f, -198.9f}};
    for (const auto& t : table) {
        float out[3];
        ChaseCameraPoint(target, camera, t.hit, t.distance, out);
        EXPECT_NEAR(out[2], t.z, 1e-4f) << t.distance;
        EXPECT_FLOAT_EQ(out[0], 0.0f);
    }
}

TEST_F(HuntTest, TheFollowCheatOrbitsTheNearestLivingAnimal) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    // This moose stands closest to the origin, so following the one at 30 shows that dead animals
    // are passed over.
    CAnimal* dead = hunt.SpawnAnimal("Moose", GENDER_MALE, 0.5f, 5.0f, 5.0f);
    CAnimal* near = hunt.SpawnAnimal("Moose", GENDER_FEMALE, 0.5f, 30.0f, 0.0f);
    CAnimal* far = hunt.SpawnAnimal("Caribou", GENDER_FEMALE, 0.5f, 300.0f, 0.0f);
    ASSERT_TRUE(dead && near && far);
    hunt.KillFor(dead, h, 10.0f);
    g_pGameClient->SetFollowingAnimal(1);
    Key(ACTION_MOVE_FORWARD, 1);
    Think(h);
    EXPECT_EQ(h->followedAnimal, near->GetId());
    EXPECT_EQ(h->firstPerson, 0);
    // While the orbit runs the hunter's own input does nothing.
    EXPECT_EQ(h->GetBody()->GetControl(PHYS_FORWARD), 0.0f);
    EXPECT_EQ(h->UpdateAnimalCameraView(), 1);
    Key(ACTION_MOVE_FORWARD, 0);
    g_pGameClient->SetFollowingAnimal(0);
    // Switching the cheat off takes effect in the next step, which clears the followed id to -1
    // and gives the first-person view back.
    Think(h);
    EXPECT_EQ(h->followedAnimal, -1);
    EXPECT_EQ(h->firstPerson, 1);
}

TEST_F(HuntTest, DeepWaterStandsTheHunterUpAndSlowsHim) {
    // The middle of Long Lake and a dry spot.
    CHunter* wet = Spawn({}, -600.0f, -200.0f);
    CHunter* dry = Spawn({}, 1000.0f, -1500.0f);
    ASSERT_TRUE(wet && dry);
    const float p[3] = {-600.0f, game->GetTerrainHeight(-600.0f, -200.0f, 0), -200.0f};
    const int w = game->FindWaterAt(p, 0.0f);
    ASSERT_GE(w, 0);
    // Depth is the water surface minus the ground below it. The test means nothing in shallow
    // water, hence the check that follows.
    const float depth = game->GetWorld()->GetChild(w)->GetSurfaceHeight() - p[1];
    ASSERT_GT(depth, 7.0f) << "the lake is too shallow for this test";
    for (CHunter* h : {wet, dry}) {
        Think(h);
        Key(ACTION_CROUCH_TOGGLE, 1);
        Key(ACTION_MOVE_FORWARD, 1);
        Think(h);
        Key(ACTION_CROUCH_TOGGLE, 0);
        Key(ACTION_MOVE_FORWARD, 0);
    }
    EXPECT_EQ(wet->crouched, 0);
    EXPECT_EQ(dry->crouched, 1);
    // Comparing with the dry hunter keeps the test independent of the actual walking speed.
    EXPECT_NEAR(wet->GetBody()->GetState()->maxSpeed, dry->GetBody()->GetState()->maxSpeed * 0.6f, 1e-3f);
}
