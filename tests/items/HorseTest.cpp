/*
 * Checks the ridden horse at two levels. Static functions that pick a gait, turn input into
 * control channels, count hoof strikes and advance an animation channel are run from tables of
 * rows without any fixture. The fixture tests then give a hunter a horse, seat him through his own
 * action or through network state, set his control channels and velocity, step the horse, and read
 * back its channels, noises, head turn and the rider's physics record. The order in a ridden frame
 * matters: Ride comes before Step, because Step works from the channels and speed that Ride leaves
 * on the body.
 */
#include <cmath>
#include <string>
#include "agents/Hunter.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/OrvelSkeleton.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "items/Horse.h"
#include "items/StateBytes.h"
#include "tests/items/HolderCases.h"
#include "tests/items/ItemFixture.h"

namespace {
// One step is a thirtieth of a second, so 30 steps make a second and a rate of 2 per second moves
// a value by 1 in 15 steps. The frame counts in the tests below rest on this.
constexpr float kDt = 1.0f / 30.0f;

// Builds a complete profile that a horse can be created from; tests that want a failure take a
// copy and spoil one entry. The model can be swapped, which is how the missing-bone and
// missing-model cases are made.
CItemProfile HorseProfile(const char* model = TEST_ART "RideHorse.j3d") {
    CItemProfile p;
    p.type = ITEM_HORSE;
    p.name = "Test Horse";
    p.files[ITEM_FILE_MODEL] = model;
    p.tpAnims[ITEM_TPANIM_WALK] = TEST_ART "RideWalk40.skl";
    p.tpAnims[ITEM_TPANIM_TROT] = TEST_ART "RideTrot30.skl";
    p.tpAnims[ITEM_TPANIM_RUN] = TEST_ART "RideRun16.skl";
    p.tpAnims[ITEM_TPANIM_STOP] = TEST_ART "RideStop20.skl";
    p.tpAnims[ITEM_TPANIM_TURN] = TEST_ART "RideWalk40.skl";
    // One sitting clip serves every rider channel from walk to turn. The loop relies on these enum
    // values being consecutive, so a value inserted between them would be filled in as well.
    for (int c = ITEM_TPANIM_HUNTER_WALK; c <= ITEM_TPANIM_HUNTER_TURN; ++c) p.tpAnims[c] = TEST_ART "RiderSit10.skl";
    p.reals[ITEM_RADIUS] = 2.0f;   // the ground query reaches 2 x 10 + 10 below the rider's eye
    // The mounting test reads this back from the rider's record as a top speed of 100, and the
    // radius of 2 above as 20, so changing either here means changing the expectations there.
    p.reals[ITEM_MAX_VELOCITY] = 36.0f;
    p.reals[ITEM_ACCELERATION] = 3.0f;
    p.reals[ITEM_FRICTION] = 2.0f;
    p.reals[ITEM_HEIGHT_ADJUST] = 0.0f;
    p.reals[ITEM_TURN_ANGLE] = 60.0f;
    p.reals[ITEM_MAX_WATER_HEIGHT] = 10.0f;
    return p;
}

// Counts lines, not occurrences: the comparison adds 0 or 1 for each line, however often the text
// stands in it. A null line is skipped, since a string can't be built from it.
int CountLogLines(const char* text) {
    // The buffer is read only between LockText and UnlockText, and the function has no early
    // return that could leave the log locked.
    CTextBuffer* lines = g_pLog->LockText();
    int n = 0;
    for (int i = 0; i < lines->GetLineCount(); ++i)
        if (const char* line = lines->GetLine(i)) n += std::string(line).find(text) != std::string::npos;
    g_pLog->UnlockText();
    return n;
}

class HorseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        // Horse creation fails when a clip it names has not been loaded, as the NoSuch.skl case
        // shows, so the clips are loaded before any test makes a horse.
        for (const char* f : {"RideWalk40.skl", "RideTrot30.skl", "RideRun16.skl", "RideStop20.skl", "RiderSit10.skl"})
            ASSERT_GE(g_pRender->LoadResource((std::string(TEST_ART) + f).c_str()), 0) << f;
        hunter = harness.MakeHunter(0.0f, 0.0f, 0, 1);
        harness.Game()->SetMatchTime(1.0f);
    }
    // The cast keeps a null result null, so each test has to check the pointer itself before using
    // it.
    CHorse* Make(CItemProfile* p) { return static_cast<CHorse*>(Give(hunter, p)); }
    // Seats the hunter by his own "Drive" action on item n.
    void Mount(int n) {
        // The action and its target are fields that DoAction reads, so both are set before the
        // call. The assertion only leaves this helper and does not end the calling test; the tests
        // that depend on the seat check GetHolder or what follows from it.
        hunter->action = HUNTER_ACTION_DRIVE;
        hunter->actionTarget = n;
        ASSERT_EQ(hunter->DoAction(), 1);
    }
    // The rider's wished channels and a body speed, as his input and the physics leave them.
    void Ride(float forward, float backward, float crouch, float speed, float speedRatio) {
        CPhysicsBody* body = hunter->GetBody();
        body->SetControl(PHYS_FORWARD, forward);
        body->SetControl(PHYS_BACKWARD, backward);
        body->SetControl(PHYS_CROUCH, crouch);
        body->SetControl(PHYS_SPEED, speed);
        // The speed is given as a share of the body's current top speed, so it follows the record
        // in force: with the horse's 100, a ratio of 0.25 gives 25 along x. UpdateSpeed comes
        // after SetVelocity so that the hunter's own speed reflects the new velocity.
        const float v[3] = {body->GetState()->maxSpeed * speedRatio, 0.0f, 0.0f};
        body->SetVelocity(v);
        hunter->UpdateSpeed();
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
};
}  // namespace

// The crouch channel selects the walk and comes before the speed channel; without crouch, a speed
// of 1 runs and 0.5 trots. The steering flag matters only when neither forward nor backward is
// pressed, and without a rider neither the keys nor the flag count. The trot makes the walk's
// sound but has its own noise kind, 1.
TEST(HorseRide, TheGaitTable) {
    struct Row {
        const char* what;
        int ridden;
        float ch[4];   // forward, backward, crouch, speed
        int steeringFlag;
        int channel;
        float fadeIn, fadeOut;
        std::vector<int> hoofs;
        const char* sound;
        int noise;
        float direction;
    } rows[] = {
        {"walk with crouch on", 1, {1, 0, 1, 1}, 0, ITEM_TPANIM_WALK, 2, 2, {8, 20, 32}, "Walk", 0, 1},
        {"run", 1, {1, 0, 0, 1}, 0, ITEM_TPANIM_RUN, 2, 2, {5}, "Run", 2, 1},
        {"trot at the walk speed", 1, {1, 0, 0, 0.5f}, 0, ITEM_TPANIM_TROT, 2, 2, {12, 24}, "Walk", 1, 1},
        {"backing up walks backwards", 1, {0, 1, 1, 1}, 0, ITEM_TPANIM_WALK, 2, 2, {8, 20, 32}, "Walk", 0, -1},
        {"turning in place, forwards", 1, {0, 0, 0, 0.5f}, 1, ITEM_TPANIM_TURN, 2, 1, {5, 19}, "Walk", 0, 1},
        {"standing", 1, {0, 0, 0, 1}, 0, ITEM_TPANIM_STOP, 1, 1, {}, nullptr, -1, 1},
        {"nobody rides: stop, whatever the channels", 0, {1, 0, 0, 1}, 1, ITEM_TPANIM_STOP, 1, 1, {}, nullptr, -1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const CHorse::tagGait g = CHorse::ChooseGait(r.ridden, r.ch, r.steeringFlag);
        EXPECT_EQ(g.channel, r.channel);
        EXPECT_FLOAT_EQ(g.fadeIn, r.fadeIn);
        EXPECT_FLOAT_EQ(g.fadeOut, r.fadeOut);
        // This must stop the test on a mismatch, because the loop below indexes the expected
        // vector by the gait's own count.
        ASSERT_EQ(g.hoofCount, static_cast<int>(r.hoofs.size()));
        for (int i = 0; i < g.hoofCount; ++i) EXPECT_EQ(g.hoofFrames[i], r.hoofs[static_cast<size_t>(i)]);
        // A silent gait has a null sound. Both sides turn null into a dash first, as a std::string
        // can't be made from a null pointer.
        EXPECT_EQ(g.sound ? std::string(g.sound) : std::string("-"), r.sound ? std::string(r.sound) : std::string("-"));
        if (r.sound) {
            EXPECT_EQ(g.variants, 2);
        }
        EXPECT_EQ(g.noiseKind, r.noise);
        EXPECT_FLOAT_EQ(g.direction, r.direction);
    }
}

TEST(HorseRide, TheControlTable) {
    using In = CVehicle::tagDriveInput;
    In fwd;
    fwd.forward = 1;
    In both = fwd;
    both.backward = 1;
    In back;
    back.backward = 1;
    In right = fwd;
    right.turnRight = 1;
    In leftAndRight = right;
    leftAndRight.turnLeft = 1;
    In look;
    look.useMouse = 1;
    look.freeLook = 1;
    // With a scale of 1.0, a mouse movement of 5 turns the free look by 1.25, a quarter of a
    // degree for each unit. The same movement without free look steers the horse instead.
    look.mouseX = 5;
    look.mouseSpeed = 36;   // scale 1.0
    In mouse = look;
    mouse.freeLook = 0;
    mouse.mouseY = 2;
    struct Row {
        const char* what;
        In in;
        float crouch, speed, ramp;
        float ch[9];
        int steering;
        float rampAfter, freeLook;
    } rows[] = {
        {"trot: the toggles' speed stays", fwd, 0, 0.5f, 0, {1, 0, 0, 0, 0, 0, 0.5f, 0, 0}, CVehicle::STEER_NONE, 0, 0},
        {"crouch toggle walks at full speed channel", fwd, 1, 0.5f, 0, {1, 0, 0, 0, 0, 1, 1, 0, 0}, CVehicle::STEER_NONE, 0, 0},
        {"both keys go forwards", both, 0, 1, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0}, CVehicle::STEER_NONE, 0, 0},
        {"backing up always walks", back, 0, 0.5f, 0, {0, 1, 0, 0, 0, 1, 1, 0, 0}, CVehicle::STEER_NONE, 0, 0},
        {"turns standing still, no speed ratio", right, 0, 1, 0.5f, {1, 0, 0, 0, 0, 0, 1, 0.7f * 60, 0}, CVehicle::STEER_RIGHT, 0.7f, 0},
        {"left and right: no turn, left's state", leftAndRight, 0, 1, 1, {1, 0, 0, 0, 0, 0, 1, 0, 0}, CVehicle::STEER_LEFT, 1, 0},
        {"free look never steers", look, 0, 1, 0.6f, {0, 0, 0, 0, 0, 0, 1, 0, 0}, CVehicle::STEER_NONE, 0, 1.25f},
        {"mouse steers and pitches", mouse, 0, 1, 0, {0, 0, 0, 0, 0, 0, 1, 0.2f * 60, 2}, CVehicle::STEER_RIGHT, 0.2f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto out = CHorse::ComputeRideControl(r.in, r.crouch, r.speed, 0.05f, 60.0f, r.ramp, 0.0f);
        // Channels 2, 3 and 4 are left out, so the zeros given for them in the rows are not
        // checked.
        for (int c : {0, 1, 5, 6, 7, 8}) EXPECT_NEAR(out.channels[c], r.ch[c], 1e-3f) << "channel " << c;
        EXPECT_EQ(out.steering, r.steering);
        EXPECT_NEAR(out.ramp, r.rampAfter, 1e-5f);
        EXPECT_NEAR(out.freeLookYaw, r.freeLook, 1e-5f);
    }
    float yaw = 0.0f;
    // The rows hold copies of the inputs, so changing look here affects only the loop below. Each
    // call would add -25 to the yaw that the call before returned; the five would reach -125, but
    // the yaw is held at -45.
    look.mouseX = -100;
    for (int i = 0; i < 5; ++i) yaw = CHorse::ComputeRideControl(look, 0, 1, 0.05f, 60, 0, yaw).freeLookYaw;
    EXPECT_FLOAT_EQ(yaw, -45.0f);
}

// A hoof frame counts when it lies above the lower end of the step and not above the upper end, in
// both directions. Going from 7 to 8 therefore strikes frame 8, and going on from 8 to 9 does not
// strike it again. The frames repeat every cycle: 48 is 40 + 8, and backwards -32 is -40 + 8.
TEST(HorseRide, HoofCrossings) {
    const int walk[3] = {8, 20, 32};
    struct Row {
        const char* what;
        float previous, running;
        int frames, hits;
    } rows[] = {
        {"a frame exactly at the new running frame counts", 7.0f, 8.0f, 40, 1},
        {"one exactly at the previous does not", 8.0f, 9.0f, 40, 0},
        {"two in one long step", 7.0f, 21.0f, 40, 2},
        {"backwards crossing", 21.0f, 19.5f, 40, 1},
        {"backwards onto a frame does not count, off it does", 20.5f, 20.0f, 40, 0},
        {"next cycle", 47.5f, 48.0f, 40, 1},
        {"a cycle wrap takes the new cycle's base", 39.5f, 40.5f, 40, 0},
        {"below zero, backwards", -31.5f, -32.5f, 40, 1},
        {"standing still", 8.0f, 8.0f, 40, 0},
        {"no frames", 7.0f, 8.0f, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CHorse::tagChannel c;
        // Only the two running frames are set, as the count is taken from these and not from the
        // wrapped frame.
        c.previousRunning = r.previous;
        c.running = r.running;
        EXPECT_EQ(CHorse::CountHoofHits(c, r.frames, walk, 3), r.hits);
    }
}

// The wrapped frame picks the two animation frames to blend, and the fraction is the share of the
// second. From 8.75 a step of 0.5 gives 9.25, between frame 9 and frame 0 of the next round. A
// looped frame below zero gets the last frame's index added, not the frame count: 0.5 - 1 is -0.5,
// and with 9 added it is 8.5.
TEST(HorseRide, AdvanceWrapsOrClamps) {
    struct Row {
        const char* what;
        float frame, step;
        int frames, loop;
        float after;
        int f0, f1;
        float fraction;
    } rows[] = {
        {"inside", 2.0f, 0.5f, 10, 1, 2.5f, 2, 3, 0.5f},
        {"wraps past the end", 9.5f, 1.0f, 10, 1, 0.5f, 0, 1, 0.5f},
        {"the last frame blends into the first", 8.75f, 0.5f, 10, 1, 9.25f, 9, 0, 0.25f},
        {"clamped at the last without loop", 9.5f, 3.0f, 10, 0, 9.0f, 9, 9, 0.0f},
        {"negative, looped: the last frame added", 0.5f, -1.0f, 10, 1, 8.5f, 8, 9, 0.5f},
        {"negative, clamped at 0", 0.5f, -1.0f, 10, 0, 0.0f, 0, 1, 0.0f},
        {"no frames stays at 0", 3.0f, 1.0f, 0, 1, 0.0f, 0, 0, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CHorse::tagChannel c;
        c.frame = r.frame;
        // Starting the running frame far from the wrapped one shows that the two are kept apart.
        // It takes the full step even where the wrapped frame is clamped or there are no frames at
        // all.
        c.running = 100.0f;
        const CHorse::tagFrames f = CHorse::AdvanceChannel(c, r.frames, r.step, r.loop);
        EXPECT_NEAR(c.frame, r.after, 1e-5f);
        EXPECT_FLOAT_EQ(c.previousFrame, r.frame);
        EXPECT_FLOAT_EQ(c.running, 100.0f + r.step) << "the running frame never wraps";
        EXPECT_FLOAT_EQ(c.previousRunning, 100.0f);
        EXPECT_EQ(f.f0, r.f0);
        EXPECT_EQ(f.f1, r.f1);
        EXPECT_NEAR(f.fraction, r.fraction, 1e-5f);
    }
}

TEST_F(HorseTest, ItStandsBesideTheStartOnTheGroundAndItsFirstIdleTimesAreDrawn) {
    for (unsigned seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        // The first idle sound and glance times are random, so several fixed seeds try different
        // draws while each run stays repeatable.
        OrvelSrand(seed);
        CItemProfile profile = HorseProfile();
        CHorse* h = Make(&profile);
        ASSERT_NE(h, nullptr);
        // GetType takes a depth in the class chain: 1 is the holder, 2 the vehicle and 3 the
        // horse, while -1 asks for the item's own type.
        EXPECT_EQ(h->GetType(-1), ITEM_HORSE);
        EXPECT_EQ(h->GetType(3), ITEM_HORSE);
        EXPECT_EQ(h->GetType(2), ITEM_VEHICLE);
        EXPECT_EQ(h->GetType(1), ITEM_HUNTER_HOLDER);
        EXPECT_EQ(h->IsActive(), 0);
        const float* at = h->GetPlacedPosition();
        ASSERT_NE(at, nullptr);
        // The hunter starts at the origin, so the horse stands 50 units from him along x.
        EXPECT_FLOAT_EQ(at[0], 50.0f);
        EXPECT_NEAR(at[1], 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(at[2], 0.0f);
        EXPECT_GE(h->GetNextIdleSoundTime(), 15.0f);
        EXPECT_LE(h->GetNextIdleSoundTime(), 65.0f);
        EXPECT_GE(h->GetNextGlanceTime(), 10.0f);
        EXPECT_LE(h->GetNextGlanceTime(), 30.0f);
        Step(h, kDt);
        EXPECT_EQ(h->GetLastQueries(), h->GetLastReleases()) << "every query result released exactly once";
    }
}

// Each profile breaks one thing: an empty clip name for the rider, a clip that was not loaded, and
// a model that does not exist. Creation has to give null for each instead of a half-built horse.
TEST_F(HorseTest, InitFailsWithoutWhatItNeeds) {
    CItemProfile noName = HorseProfile();
    noName.tpAnims[ITEM_TPANIM_HUNTER_STOP].clear();
    CItemProfile notLoaded = HorseProfile();
    notLoaded.tpAnims[ITEM_TPANIM_TROT] = TEST_ART "NoSuch.skl";
    CItemProfile noModel = HorseProfile(TEST_ART "NoSuch.j3d");
    for (CItemProfile* p : {&noName, &notLoaded, &noModel}) EXPECT_EQ(CreateItem(p, 0, hunter), nullptr);
    // The last argument of 0 makes a hunter without the body the horse needs. The profile used
    // with him is a good one, so that only he can be the cause of the failure.
    CHunter* bodiless = harness.MakeHunter(0.0f, 0.0f, 0, 0);
    CItemProfile fine = HorseProfile();
    EXPECT_EQ(CreateItem(&fine, 0, bodiless), nullptr) << "the rider needs a skeleton";
}

TEST_F(HorseTest, MountingGivesTheRiderTheHorsesRecordAndGettingOffRestoresHis) {
    CItemProfile profile = HorseProfile();
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    CPhysicsBody* body = hunter->GetBody();
    CPhysicsState walking;
    // The walking record is copied before mounting, because the body's own state is replaced by
    // the ride and could not serve as the reference later.
    body->CopyState(&walking);
    Mount(0);
    EXPECT_EQ(hunter->GetHolder(), h);
    EXPECT_EQ(h->IsActive(), 1);
    CPhysicsState riding;
    body->CopyState(&riding);
    EXPECT_FLOAT_EQ(riding.eyeHeight, 25.0f);
    EXPECT_FLOAT_EQ(riding.radius, 20.0f);
    EXPECT_FLOAT_EQ(riding.maxSpeed, 100.0f);
    EXPECT_EQ(riding.crouchLowersEye, 0);
    const float expected[9] = {1.5f, 0.35f, 0.25f, 0.5f, 0.75f, 1.5f, 0.25f, 4.0f, 2.0f};
    // Nine floats are read in a row starting at stepRate. This holds only while these nine stay
    // consecutive float fields in this order in CPhysicsState; moving or inserting a field there
    // breaks the comparison.
    const float* got = &riding.stepRate;
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << "parameter " << 19 + i;
    EXPECT_FLOAT_EQ(body->GetState()->maxWaterDepth, 10.0f);

    // The rider sits at the saddle node, the horse casts no shadow while ridden.
    Ride(0, 0, 0, 1, 0);
    // The rider is moved to the saddle during the horse's step, not by the mounting itself, so one
    // step has to run before his place is read.
    Step(h, kDt);
    float rider[3];
    ASSERT_TRUE(hunter->GetModelInstance()->GetPosition(rider));
    EXPECT_NEAR(rider[0], 50.0f, 1e-3f);
    EXPECT_NEAR(rider[1], 14.0f, 1e-3f);
    // The saddle lies 1 unit off the horse's origin in z; the absolute value accepts it on either
    // side.
    EXPECT_NEAR(std::fabs(rider[2]), 1.0f, 1e-3f);
    EXPECT_EQ(h->GetHorseSkeleton()->GetShadowFlag(), 0);

    hunter->action = HUNTER_ACTION_STOP_DRIVING;
    ASSERT_EQ(hunter->DoAction(), 1);
    EXPECT_EQ(hunter->GetHolder(), nullptr);
    EXPECT_EQ(h->IsActive(), 0);
    CPhysicsState back;
    body->CopyState(&back);
    EXPECT_FLOAT_EQ(back.eyeHeight, walking.eyeHeight);
    EXPECT_EQ(back.crouchLowersEye, walking.crouchLowersEye);
    EXPECT_FLOAT_EQ(body->GetState()->maxWaterDepth, walking.maxWaterDepth);
    // The shadow flag is renewed in the step as well, so it is read only after one more.
    Step(h, kDt);
    EXPECT_EQ(h->GetHorseSkeleton()->GetShadowFlag(), 1);
}

// The rows run one after another on the same horse, so each gait has to fade in over the one
// before. A fade of 2 per second fills the weight to 1 well within the 30 frames of a row.
TEST_F(HorseTest, TheGaitsDriveTheChannelsAndTheNoises) {
    CItemProfile profile = HorseProfile();
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    Mount(0);
    // An ear at the horse's place hears each gait's footstep kind.
    CEarAnimal* ear = harness.MakeEar(50.0f, 0.0f);
    struct Row {
        const char* what;
        float forward, backward, crouch, speed, ratio;
        int channel, noise;
        // With 30 dt equal to 1, the step is the gait's factor times the speed ratio. The trot at
        // half speed still moves 1 frame, a factor of 2; the walk at a quarter moves 0.25; backing
        // up turns the sign.
        float runningStep;   // per frame of the gait's running frame: 30 dt x g x q
    } rows[] = {
        {"walk", 1, 0, 1, 1, 0.25f, ITEM_TPANIM_WALK, 0, 0.25f},
        {"trot", 1, 0, 0, 0.5f, 0.5f, ITEM_TPANIM_TROT, 1, 1.0f},
        {"run", 1, 0, 0, 1, 1.0f, ITEM_TPANIM_RUN, 2, 1.0f},
        {"back up", 0, 1, 1, 1, 0.5f, ITEM_TPANIM_WALK, 0, -0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The ear collects noises until it is cleared, so without this the counts of one gait
        // would include those of the gaits before.
        ear->heard.clear();
        for (int i = 0; i < 30; ++i) {
            Ride(r.forward, r.backward, r.crouch, r.speed, r.ratio);
            Step(h, kDt);
        }
        const CHorse::tagChannel& c = h->GetChannel(r.channel);
        EXPECT_FLOAT_EQ(c.weight, 1.0f);
        EXPECT_NEAR(c.running - c.previousRunning, r.runningStep, 1e-4f);
        EXPECT_EQ(ear->CountHeard(r.noise), 30);
        EXPECT_EQ(static_cast<int>(ear->heard.size()), 30) << "one noise a frame, of the gait's kind only";
    }
    // Backing up also runs the fading TURN channel backwards; STOP always forwards.
    EXPECT_LT(h->GetChannel(ITEM_TPANIM_TURN).running, h->GetChannel(ITEM_TPANIM_TURN).previousRunning);
    // This reads the state left by the last row, so backing up must stay the last one.
    EXPECT_GT(h->GetChannel(ITEM_TPANIM_STOP).running, h->GetChannel(ITEM_TPANIM_STOP).previousRunning);

    // Turning in place: TURN forwards, the head into the turn at 2 per second.
    ear->heard.clear();
    h->SetSteering(CVehicle::STEER_RIGHT);
    // Half a second is enough for both values: at 2 per second the head and the channel's weight
    // each go from 0 to 1 in 15 frames.
    for (int i = 0; i < 15; ++i) {
        Ride(0, 0, 0, 1, 0);
        Step(h, kDt);
    }
    EXPECT_EQ(h->GetSteeringFlag(), 1);
    EXPECT_GT(h->GetChannel(ITEM_TPANIM_TURN).running, h->GetChannel(ITEM_TPANIM_TURN).previousRunning);
    EXPECT_GT(h->GetChannel(ITEM_TPANIM_TURN).weight, 0.9f);
    EXPECT_NEAR(h->GetHeadTurn(), 1.0f, 1e-4f);
    EXPECT_EQ(ear->CountHeard(0), 15);

    // Standing: STOP, no noise, the head back to straight at 2 per second.
    ear->heard.clear();
    h->SetSteering(CVehicle::STEER_NONE);
    // STOP fades in at only 1 per second, so it needs the full 30 frames to reach weight 1. The
    // head is straight again after 15 and must then stay there without swinging past.
    for (int i = 0; i < 30; ++i) {
        Ride(0, 0, 0, 1, 0);
        Step(h, kDt);
    }
    EXPECT_FLOAT_EQ(h->GetChannel(ITEM_TPANIM_STOP).weight, 1.0f);
    EXPECT_NEAR(h->GetHeadTurn(), 0.0f, 1e-4f);
    EXPECT_TRUE(ear->heard.empty());
}

// The fixed seed makes the glance times the same on each run. Steering is left on when he gets
// off, which covers a horse whose rider never straightened it.
TEST_F(HorseTest, ARiderlessHorseFreezesItsGaitAndStillGlances) {
    CItemProfile profile = HorseProfile();
    OrvelSrand(3);
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    // He got off while turning in place: the horse still glances about.
    Mount(0);
    h->SetSteering(CVehicle::STEER_LEFT);
    Ride(0, 0, 0, 1, 0);
    Step(h, kDt);
    hunter->action = HUNTER_ACTION_STOP_DRIVING;
    ASSERT_EQ(hunter->DoAction(), 1);
    // Taken after he got off, so that a single further move of the walk channel during the 31
    // seconds would show.
    const float walkFrame = h->GetChannel(ITEM_TPANIM_WALK).running;
    float seen = 0.0f;
    // The first glance comes after 30 seconds at the latest, so 31 seconds are sure to contain
    // one. The single ridden step turned the head by about 0.07 at most, too little to pass for a
    // glance.
    for (float t = 0.0f; t < 31.0f; t += kDt) {
        Step(h, kDt);
        seen = std::fmax(seen, std::fabs(h->GetHeadTurn()));
    }
    EXPECT_FLOAT_EQ(h->GetChannel(ITEM_TPANIM_WALK).running, walkFrame);
    EXPECT_GE(seen, 0.25f) << "a glance turns the head at least a quarter";
    EXPECT_LE(seen, 1.0f);
    EXPECT_EQ(h->GetLastQueries(), h->GetLastReleases());
}

TEST_F(HorseTest, AMissingNeckOrHeadIsLoggedAndSkipped) {
    CItemProfile profile = HorseProfile(TEST_ART "RideHorseBare.j3d");
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    // The log is shared and may already hold such a line, so the test compares with the count from
    // before the step. One step has to add exactly one line for the neck.
    const int before = CountLogLines("BONE NOT FOUND! (HORSE, BONE = Neck)");
    Mount(0);
    h->SetSteering(CVehicle::STEER_RIGHT);
    Ride(0, 0, 0, 1, 0);
    Step(h, kDt);
    EXPECT_EQ(CountLogLines("BONE NOT FOUND! (HORSE, BONE = Neck)"), before + 1);
    EXPECT_GE(CountLogLines("BONE NOT FOUND! (HORSE, BONE = Head)"), 1);
    // Without the saddle node the rider keeps his place.
    EXPECT_EQ(hunter->GetHolder(), h);
}

TEST_F(HorseTest, TheStateSeatsARemoteRiderOnceAndRefusesWhatIsMalformed) {
    CItemProfile profile = HorseProfile();
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    CPhysicsBody* body = hunter->GetBody();
    CPhysicsState walking;
    body->CopyState(&walking);
    // The four malformed states are one byte short, have a NaN for x, have an infinite heading,
    // and have an occupied byte that is neither 0 nor 1. A refusal has to leave the hunter
    // unseated.
    for (const auto& bad : {HolderState(10, 0, 10, 0, 1, 16), HolderState(NAN, 0, 0, 0, 1),
                            HolderState(0, 0, 0, INFINITY, 1), HolderState(0, 0, 0, 0, 7)}) {
        EXPECT_EQ(h->SetNetState(Block(bad), static_cast<unsigned>(bad.size())), 0);
        EXPECT_EQ(hunter->GetHolder(), nullptr);
    }
    auto seated = HolderState(120, 0, -30, 90, 1);
    ASSERT_EQ(h->SetNetState(Block(seated), 17), 1);
    EXPECT_EQ(hunter->GetHolder(), h);
    EXPECT_EQ(h->IsActive(), 1);
    CPhysicsState riding;
    body->CopyState(&riding);
    EXPECT_EQ(riding.crouchLowersEye, 0) << "the horse's record, not the vehicle's";
    EXPECT_FLOAT_EQ(riding.bobBase, 0.75f);
    EXPECT_FLOAT_EQ(body->GetState()->maxWaterDepth, 10.0f);
    // A second occupied state arrives while he already rides. If it stored his record again, the
    // horse's record would replace the walking one, and the comparison after he gets off would
    // fail.
    auto again = HolderState(120, 0, -30, 45, 1);
    ASSERT_EQ(h->SetNetState(Block(again), 17), 1);
    auto off = HolderState(120, 0, -30, 45, 0);
    ASSERT_EQ(h->SetNetState(Block(off), 17), 1);
    EXPECT_EQ(hunter->GetHolder(), nullptr);
    CPhysicsState back;
    body->CopyState(&back);
    EXPECT_EQ(back.crouchLowersEye, walking.crouchLowersEye);
    EXPECT_FLOAT_EQ(back.bobBase, walking.bobBase);
    Step(h, kDt);
    unsigned size = 0;
    void* mine = h->GetNetState(&size);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(size, 17u);
    EXPECT_FLOAT_EQ(ReadStateFloat(static_cast<unsigned char*>(mine)), 120.0f);
    EXPECT_FLOAT_EQ(ReadStateFloat(static_cast<unsigned char*>(mine) + 8), -30.0f);
    EXPECT_EQ(static_cast<unsigned char*>(mine)[16], 0);
    // GetNetState hands over a FastAlloc block, which the caller has to free.
    FastFree(mine);
}

// Two bits of the hunter's movement word carry the steering: 0x0200 for left and 0x0400 for right,
// with 0x0600 as the mask for both. They are tested in both directions, from SetSteering to the
// word and from the word back to the steering.
TEST_F(HorseTest, TheMovementWordCarriesTheSteeringOnlyWhileRiding) {
    CItemProfile profile = HorseProfile();
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    h->SetSteering(CVehicle::STEER_RIGHT);
    EXPECT_EQ(hunter->GetMoveFlags() & 0x0600, 0) << "on foot the bits stay clear";
    hunter->SetMoveFlags(0x0200);
    EXPECT_EQ(h->GetSteering(), CVehicle::STEER_RIGHT) << "and are ignored on receipt";
    Mount(0);
    struct Row {
        int steering;
        unsigned short bits;
    } rows[] = {{CVehicle::STEER_LEFT, 0x0200}, {CVehicle::STEER_RIGHT, 0x0400}, {CVehicle::STEER_NONE, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.steering);
        h->SetSteering(r.steering);
        EXPECT_EQ(hunter->GetMoveFlags() & 0x0600, r.bits);
        // The steering is first moved to some other value, so that the check below passes only if
        // SetMoveFlags really set it.
        h->SetSteering(r.steering == CVehicle::STEER_NONE ? CVehicle::STEER_LEFT : CVehicle::STEER_NONE);
        hunter->SetMoveFlags(r.bits);
        EXPECT_EQ(h->GetSteering(), r.steering);
    }
    hunter->SetMoveFlags(0x0600);
    EXPECT_EQ(h->GetSteering(), CVehicle::STEER_RIGHT) << "right wins";
}

TEST_F(HorseTest, FreeLookTurnsTheRidersViewAsideButNotTheHorse) {
    CItemProfile profile = HorseProfile();
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    Mount(0);
    hunter->UpdateFirstPersonCamera();
    const float* view = hunter->GetViewDirection();
    // The values are copied because view points at the hunter's own direction, which the next
    // camera update overwrites.
    const float straight[3] = {view[0], view[1], view[2]};
    const float heading = hunter->GetBody()->GetYaw();
    h->SetFreeLookYaw(30.0f);
    hunter->UpdateFirstPersonCamera();
    const float cosine = straight[0] * view[0] + straight[1] * view[1] + straight[2] * view[2];
    // The angle comes from the dot product of two unit vectors. Rounding can lift that slightly
    // above 1, where acos gives NaN, hence the upper limit.
    EXPECT_NEAR(std::acos(std::fmin(1.0f, cosine)) * 180.0f / 3.1415927f, 30.0f, 0.1f);
    EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), heading);
    EXPECT_EQ(h->OnEnter(), 1);
    EXPECT_FLOAT_EQ(h->GetFreeLookYaw(), 0.0f) << "getting on looks ahead again";
}

TEST_F(HorseTest, EveryHoofFrameOfTheCycleStrikesOnceForTheLocalHunter) {
    CItemProfile profile = HorseProfile();
    CHorse* h = Make(&profile);
    ASSERT_NE(h, nullptr);
    harness.World().StartLocalHunt();
    ASSERT_NE(g_pGameClient, nullptr);
    // The hoof strikes are counted here for the local hunter, so the rider has to be made that
    // hunter first.
    g_pGameClient->SetLocalHunter(hunter);
    Mount(0);
    // Walking at the full walk speed: a frame of the 40-frame cycle a frame, hoofs at 8, 20, 32.
    int hits = 0;
    // At one frame a step, 80 steps run through two cycles of 40. The strikes fall at 8, 20, 32,
    // 48, 60 and 72, which makes 6.
    for (int i = 0; i < 80; ++i) {
        Ride(1, 0, 1, 1, 1.0f);
        Step(h, kDt);
        hits += h->GetLastHoofHits();
    }
    EXPECT_EQ(hits, 6);
    // The game client is global, so the pointer to this test's hunter is taken back before the
    // fixture goes away.
    g_pGameClient->SetLocalHunter(nullptr);
}

// A copy of a rider gets off where the owner's message put its body, as the vehicle's copy does.
TEST_F(HorseTest, AReplicaGetsOffAtThePlaceItsOwnerSent) {
    // The last ridden frame puts the copy at (-8, 87) and he gets off at (-20, 95), about 14.4
    // units further on. That is more than the 5 units allowed, so a copy left at its last ridden
    // place would fail.
    CItemProfile profile = HorseProfile();
    const float* at = nullptr;
    RideReplicaAndGetOff(harness, &profile, {-2.0f, 3.0f, 270.0f, -20.0f, 95.0f}, &at);
}
