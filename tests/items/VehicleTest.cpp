/*
 * Checks the vehicle in two layers. The driving arithmetic, which is controls, chassis tilt and
 * engine pitch, is run through static functions that take their whole state as arguments and need
 * no world. The rest gives a vehicle to a hunter in the item harness and steps it or feeds it
 * state blocks, watching where it stands, how its wheels hang and which physics record the
 * driver's body holds. A seated state swaps that record for the vehicle's, and an empty one gives
 * the walking record back.
 */
#include <cmath>
#include "engine/Memory.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "items/StateBytes.h"
#include "items/Vehicle.h"
#include "tests/items/HolderCases.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 30.0f;

// The model can be swapped for one that lacks some nodes. The values are not all in world units:
// the radius 1.5 reaches the driver's record as 15, and the velocity 36 as 100, that is 36 / 3.6 *
// 10. The height adjustment of 2 is used as it stands.
CItemProfile VehicleProfile(const char* model = TEST_ART "ATV.j3d") {
    CItemProfile p;
    p.type = ITEM_VEHICLE;
    p.name = "Test ATV";
    p.files[ITEM_FILE_MODEL] = model;
    p.files[ITEM_FILE_WHEEL] = TEST_ART "Wheel.j3d";
    p.files[ITEM_FILE_SMOKE] = TEST_ART "Smoke.j3d";
    p.reals[ITEM_RADIUS] = 1.5f;
    p.reals[ITEM_MAX_VELOCITY] = 36.0f;
    p.reals[ITEM_ACCELERATION] = 300.0f;
    p.reals[ITEM_FRICTION] = 4.0f;
    p.reals[ITEM_HEIGHT_ADJUST] = 2.0f;
    p.reals[ITEM_FRONT_WHEEL_MIN_HEIGHT] = 0.5f;
    p.reals[ITEM_FRONT_WHEEL_MAX_HEIGHT] = 3.0f;
    p.reals[ITEM_REAR_WHEEL_MIN_HEIGHT] = 0.5f;
    p.reals[ITEM_REAR_WHEEL_MAX_HEIGHT] = 3.0f;
    p.reals[ITEM_WHEEL_RADIUS] = 3.0f;
    p.reals[ITEM_WHEEL_WIDTH] = 1.0f;
    p.reals[ITEM_TURN_ANGLE] = 60.0f;
    p.reals[ITEM_MAX_WATER_HEIGHT] = 6.0f;
    p.reals[ITEM_PITCH_MIN] = -40.0f;
    p.reals[ITEM_PITCH_MAX] = 40.0f;
    return p;
}

class VehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter(0.0f, 0.0f, 0, 1);
    }
    // Returns null when the item could not be given, so each test asserts on the result before
    // using it.
    CVehicle* Make(CItemProfile* p) { return static_cast<CVehicle*>(Give(hunter, p)); }
    CItemHarness harness;
    CHunter* hunter = nullptr;
};
}  // namespace

// Each row gives the keys, the speed and the ramp so far, and expects the control channels and the
// new ramp. While a turn key is down the ramp grows by 4 * dt, here 0.2, so 0.5 becomes 0.7. The
// yaw is the ramp times the turn angle of 60 times the square of the speed ratio, with its sign
// flipped when rolling backward: a full ramp at half speed gives 0.25 * 60 = 15.
TEST(VehicleControl, TheControlTable) {
    using In = CVehicle::tagDriveInput;
    struct Row {
        const char* what;
        In in;
        // The velocity matters here for its sign, the ratio for how strongly the vehicle turns;
        // the ramp is the value left by the previous call.
        float velocity, ratio, ramp;
        // Channels 0 and 1 carry forward and backward, 7 the yaw and 8 the pitch.
        float ch0, ch1, ch7, ch8;
        // Set even when the vehicle stands still and does not yaw, as the row with ratio 0 shows:
        // the ramp still climbs to 0.7.
        int steering;
        float rampAfter, freeLook;
    };
    // The inputs below are copied from this one, so the turning and mouse rows also drive forward
    // and expect 1 in channel 0.
    In fwd;
    fwd.forward = 1;
    In both = fwd;
    both.backward = 1;
    In back;
    back.backward = 1;
    In right = fwd;
    right.turnRight = 1;
    In left = fwd;
    left.moveLeft = 1;
    In mouse = fwd;
    mouse.useMouse = 1;
    mouse.mouseX = 5;
    mouse.mouseY = 2;
    mouse.mouseSpeed = 36;   // scale 1.0
    // The same mouse movement as above, but it now turns the view and not the vehicle; the
    // steering ramp drops from 0.6 to 0.
    In look = mouse;
    look.freeLook = 1;
    In down = fwd;
    down.lookDown = 1;
    const float dt = 0.05f;
    const Row rows[] = {
        {"forward", fwd, 10, 1, 0, 1, 0, 0, 0, CVehicle::STEER_NONE, 0, 0},
        {"both keys drive forward", both, 10, 1, 0, 1, 0, 0, 0, CVehicle::STEER_NONE, 0, 0},
        {"backward", back, -10, 1, 0, 0, 1, 0, 0, CVehicle::STEER_NONE, 0, 0},
        {"no yaw standing still", right, 0, 0, 0.5f, 1, 0, 0, 0, CVehicle::STEER_RIGHT, 0.7f, 0},
        {"right at full speed", right, 10, 1, 0.5f, 1, 0, 0.7f * 60, 0, CVehicle::STEER_RIGHT, 0.7f, 0},
        {"by the square of the speed ratio", right, 10, 0.5f, 1, 1, 0, 0.25f * 60, 0, CVehicle::STEER_RIGHT, 1, 0},
        {"rolling back flips it", right, -10, 1, 1, 1, 0, -60, 0, CVehicle::STEER_RIGHT, 1, 0},
        {"left", left, 10, 1, 1, 1, 0, -60, 0, CVehicle::STEER_LEFT, 1, 0},
        {"mouse steers and pitches", mouse, 10, 1, 0, 1, 0, 0.2f * 60, 2, CVehicle::STEER_RIGHT, 0.2f, 0},
        {"free look never steers", look, 10, 1, 0.6f, 1, 0, 0, 2, CVehicle::STEER_NONE, 0, 1.25f},
        {"look down pitches by the ramp", down, 10, 1, 0.5f, 1, 0, 0, 0.7f * 8, CVehicle::STEER_NONE, 0.7f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto out = CVehicle::ComputeControl(r.in, r.velocity, r.ratio, dt, 60.0f, r.ramp, 0.0f);
        EXPECT_FLOAT_EQ(out.channels[0], r.ch0);
        EXPECT_FLOAT_EQ(out.channels[1], r.ch1);
        // Held at 1 in every row, whatever the input.
        EXPECT_FLOAT_EQ(out.channels[6], 1.0f);
        EXPECT_NEAR(out.channels[7], r.ch7, 1e-3f);
        EXPECT_NEAR(out.channels[8], r.ch8, 1e-3f);
        EXPECT_EQ(out.steering, r.steering);
        EXPECT_NEAR(out.ramp, r.rampAfter, 1e-5f);
        EXPECT_NEAR(out.freeLookYaw, r.freeLook, 1e-5f);
    }
    // The ramp builds at 4 per second to 1 and falls to 0 at once.
    float ramp = 0.0f;
    // Each call's ramp is fed into the next. Ten calls of 0.2 would reach 2, so the result shows
    // the cap at 1.
    for (int i = 0; i < 10; ++i) ramp = CVehicle::ComputeControl(right, 10, 1, dt, 60, ramp, 0).ramp;
    EXPECT_FLOAT_EQ(ramp, 1.0f);
    EXPECT_FLOAT_EQ(CVehicle::ComputeControl(fwd, 10, 1, dt, 60, ramp, 0).ramp, 0.0f);
    // Free look stays within 45 degrees.
    float yaw = 0.0f;
    look.mouseX = 100;
    // A mouse movement of 5 gave 1.25 above, so in proportion 100 adds 25 a call; five calls would
    // pass 45 well before the end if nothing held them.
    for (int i = 0; i < 5; ++i) yaw = CVehicle::ComputeControl(look, 10, 1, dt, 60, 0, yaw).freeLookYaw;
    EXPECT_FLOAT_EQ(yaw, 45.0f);
}

// On level ground the up vector must stay exactly vertical, without drift. On a 45 degree slope
// the chassis does not lean all the way: it comes to rest at 26.565 degrees, whose tangent is 0.5,
// half that of the ground's normal.
TEST(VehicleControl, TheChassisSettlesOnTheGroundNormal) {
    float up[3] = {0, 1, 0};
    const float flat[3] = {0, 1, 0};
    for (int i = 0; i < 100; ++i) CVehicle::TiltTowards(up, flat, kDt);
    EXPECT_FLOAT_EQ(up[0], 0.0f);
    EXPECT_FLOAT_EQ(up[1], 1.0f);
    const float slope[3] = {0.70710678f, 0.70710678f, 0};
    // Ten seconds of steps, long enough for the tilt to stop changing.
    for (int i = 0; i < 300; ++i) CVehicle::TiltTowards(up, slope, kDt);
    EXPECT_NEAR(std::atan2(up[0], up[1]) * 180.0f / 3.1415927f, 26.565f, 0.05f);
}

TEST(VehicleControl, TheEngineLoopRisesToHalfAgainAtFullSpeed) {
    struct Row {
        unsigned base;
        float ratio;
        unsigned hz;
    } rows[] = {{22050, 0, 22050}, {22050, 1, 33075}, {11025, 1, 16537}, {22050, 0.5f, 27562}};
    for (const Row& r : rows) EXPECT_EQ(CVehicle::EngineFrequency(r.base, r.ratio), r.hz) << r.base << " " << r.ratio;
}

TEST_F(VehicleTest, ItIsParkedBesideTheStartOnTheGroundWithItsWheelsHungOnTheSuspension) {
    CItemProfile profile = VehicleProfile();
    CVehicle* v = Make(&profile);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(-1), ITEM_VEHICLE);
    // The argument selects the level of the type: -1 asks for the item's own, 1 for the holder
    // type it is built on.
    EXPECT_EQ(v->GetType(1), ITEM_HUNTER_HOLDER);
    EXPECT_EQ(v->IsActive(), 0);
    const float* at = v->GetPlacedPosition();
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(at[0], 50.0f);
    EXPECT_NEAR(at[1], 2.0f, 1e-3f);   // the ground at 0, raised by HeightAdjust
    EXPECT_FLOAT_EQ(at[2], 0.0f);
    // Two seconds of steps let the tilt and the suspension settle before they are measured.
    for (int i = 0; i < 60; ++i) Step(v, kDt);
    EXPECT_EQ(v->GetLastQueries(), v->GetLastReleases()) << "every query result released exactly once";
    EXPECT_NEAR(v->GetUp()[1], 1.0f, 1e-5f);
    // Node 3 above the origin, ground 2 below it: ray from 3 - 0.5 down hits at 4.5, the drop is
    // 4.5 - (3 - 0.5) = 2, within 0.5..3.
    for (int w = 0; w < CVehicle::WHEEL_COUNT; ++w) EXPECT_NEAR(v->GetSuspensionDrop(w), 2.0f, 1e-3f) << w;
    float wheel[3];
    ASSERT_TRUE(v->GetWheel(CVehicle::WHEEL_FR)->GetPosition(wheel));
    EXPECT_NEAR(wheel[0], 43.0f, 1e-3f);   // parked facing 180: its right side is -x
    // The node is 3 above an origin at 2, so at 5; less the drop of 2 that leaves 3, which is the
    // wheel's radius, so the wheel just touches the ground at 0.
    EXPECT_NEAR(wheel[1], 3.0f, 1e-3f);
    EXPECT_EQ(v->GetSteerAngle(), 0.0f);
}

// The bare model has no node for the rear left wheel and none for the smoke, but the front right
// wheel still has its own and hangs as usual. A missing node must affect only the part that needs
// it.
TEST_F(VehicleTest, AWheelWithoutItsNodeKeepsItsLastPlaceAndNoSmokeNodeMeansNoSmoke) {
    CItemProfile profile = VehicleProfile(TEST_ART "ATVBare.j3d");
    CVehicle* v = Make(&profile);
    ASSERT_NE(v, nullptr);
    float before[3], after[3];
    ASSERT_TRUE(v->GetWheel(CVehicle::WHEEL_RL)->GetPosition(before));
    for (int i = 0; i < 10; ++i) Step(v, kDt);
    ASSERT_TRUE(v->GetWheel(CVehicle::WHEEL_RL)->GetPosition(after));
    // Compared exactly, because the wheel must not be moved at all.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(before[k], after[k]);
    EXPECT_NEAR(v->GetSuspensionDrop(CVehicle::WHEEL_FR), 2.0f, 1e-3f);
    EXPECT_EQ(v->OnEnter(), 1);
    // Entering succeeds without smoke, and -1 means that no smoke model is attached; leaving must
    // cope with that too.
    EXPECT_EQ(v->GetSmokeChild(), -1);
    v->OnLeave();
}

// Turning travel into a spin angle means dividing by the radius. With a radius of 0 and no travel
// that would be 0 / 0, and a NaN would stay in the angle from then on.
TEST_F(VehicleTest, AZeroWheelRadiusDoesNotSpinTheWheelsIntoNaN) {
    CItemProfile profile = VehicleProfile();
    profile.reals[ITEM_WHEEL_RADIUS] = 0.0f;
    CVehicle* v = Make(&profile);
    ASSERT_NE(v, nullptr);
    hunter->SetHolder(v);
    for (int i = 0; i < 5; ++i) Step(v, kDt);
    hunter->SetHolder(nullptr);
    for (int w = 0; w < CVehicle::WHEEL_COUNT; ++w) EXPECT_TRUE(std::isfinite(v->GetSpinAngle(w)));
}

TEST_F(VehicleTest, TheStateSeatsOrUnseatsTheDriverAndRefusesWhatIsMalformed) {
    CItemProfile profile = VehicleProfile();
    CVehicle* v = Make(&profile);
    ASSERT_NE(v, nullptr);
    CPhysicsBody* body = hunter->GetBody();
    ASSERT_NE(body, nullptr);
    CPhysicsState walking;
    // Taken on foot, before any state arrives, to compare with what he gets back at the end.
    body->CopyState(&walking);

    // Refused: nothing changes.
    for (const auto& bad :
         {HolderState(10, 0, 10, 0, 1, 16), HolderState(10, 0, 10, 0, 1, 18), HolderState(NAN, 0, 0, 0, 1),
          HolderState(1e9f, 0, 0, 0, 1), HolderState(0, 0, 0, INFINITY, 1), HolderState(0, 0, 0, 0, 2)}) {
        // The bad blocks are one byte short, one byte long, not a number, far outside the world,
        // infinite in heading, and occupied by 2. Each must be turned down before anything is
        // applied, so the hunter stays on foot and the vehicle at x 50.
        EXPECT_EQ(v->SetNetState(Block(bad), static_cast<unsigned>(bad.size())), 0);
        EXPECT_EQ(hunter->GetHolder(), nullptr);
        EXPECT_FLOAT_EQ(v->GetPlacedPosition()[0], 50.0f);
    }
    // An empty state is accepted, not treated as malformed.
    EXPECT_EQ(v->SetNetState(nullptr, 0), 1);

    // Occupied 0: parked where the state says, the hunter on foot.
    auto empty = HolderState(100, 0, -40, 90, 0);
    ASSERT_EQ(v->SetNetState(Block(empty), 17), 1);
    EXPECT_EQ(hunter->GetHolder(), nullptr);
    Step(v, kDt);
    EXPECT_FLOAT_EQ(v->GetPlacedPosition()[0], 100.0f);

    // Occupied 1: seated with the vehicle's record and its entry effects.
    auto seated = HolderState(100, 0, -40, 90, 1);
    ASSERT_EQ(v->SetNetState(Block(seated), 17), 1);
    EXPECT_EQ(hunter->GetHolder(), v);
    EXPECT_EQ(v->IsActive(), 1);
    CPhysicsState driving;
    body->CopyState(&driving);
    // The vehicle's own record: radius 15 and speed 100 come from the profile's 1.5 and 36.
    EXPECT_FLOAT_EQ(driving.eyeHeight, 25.0f);
    EXPECT_FLOAT_EQ(driving.radius, 15.0f);
    EXPECT_FLOAT_EQ(driving.maxSpeed, 100.0f);
    EXPECT_FLOAT_EQ(driving.stepRate, 0.0f);
    EXPECT_FLOAT_EQ(body->GetYaw(), 90.0f);
    // The smoke is attached on entering, so a state that seats the driver must go through the same
    // entry as a driver who gets on himself.
    EXPECT_GE(v->GetSmokeChild(), 0);

    // A second occupied state keeps the walking record he will get back.
    auto again = HolderState(100, 0, -40, 45, 1);
    // He is already seated, so his body now holds the driving record. Saving it again here would
    // lose the walking one, and the eye height checked below would be the vehicle's 25.
    ASSERT_EQ(v->SetNetState(Block(again), 17), 1);
    auto off = HolderState(100, 0, -40, 45, 0);
    ASSERT_EQ(v->SetNetState(Block(off), 17), 1);
    EXPECT_EQ(hunter->GetHolder(), nullptr);
    EXPECT_EQ(v->IsActive(), 0);
    CPhysicsState back;
    body->CopyState(&back);
    EXPECT_FLOAT_EQ(back.eyeHeight, walking.eyeHeight);
    EXPECT_FLOAT_EQ(back.maxSpeed, walking.maxSpeed);

    // The state it gives: 17 bytes, its place and occupied.
    unsigned size = 0;
    // The block belongs to the caller, who frees it with FastFree. It holds x, y, z and heading as
    // floats, then the occupied byte at 16, which is 0 now that he has got off.
    void* mine = v->GetNetState(&size);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(size, 17u);
    EXPECT_FLOAT_EQ(ReadStateFloat(static_cast<unsigned char*>(mine)), 100.0f);
    EXPECT_EQ(static_cast<unsigned char*>(mine)[16], 0);
    FastFree(mine);
}

TEST_F(VehicleTest, ARemotePlayersVehicleStandsFiftyUnitsEastOfTheOrigin) {
    CHunter* remote = harness.MakeHunter(0.0f, 0.0f, 0, 1);
    remote->SetRemote(1);
    CItemProfile profile = VehicleProfile();
    auto* v = static_cast<CVehicle*>(Give(remote, &profile));
    ASSERT_NE(v, nullptr);
    const float* at = v->GetPlacedPosition();
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(at[0], 50.0f);
    // The height is taken from the terrain under the vehicle, at x 50, and not under the origin,
    // then raised by the adjustment of 2.
    EXPECT_NEAR(at[1], harness.Game()->GetTerrainHeight(50.0f, 0.0f, 0) + 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(at[2], 0.0f);
}

// A copy arriving seated: the driver sits down at the state's place at once, not where the
// vehicle was made, and the vehicle answers that place before its next frame.
TEST_F(VehicleTest, AnOccupiedStateSeatsTheDriverAtTheStatesPlace) {
    CHunter* remote = harness.MakeHunter(0.0f, 0.0f, 0, 1);
    remote->SetRemote(1);
    CItemProfile profile = VehicleProfile();
    auto* v = static_cast<CVehicle*>(Give(remote, &profile));
    ASSERT_NE(v, nullptr);
    ASSERT_FLOAT_EQ(v->GetPlacedPosition()[0], 50.0f);
    auto seated = HolderState(100, 0, -40, 90, 1);
    ASSERT_EQ(v->SetNetState(Block(seated), 17), 1);
    ASSERT_EQ(remote->GetHolder(), v);
    // Read before any step, so the place must come from the state itself and not from a later
    // update.
    const float* at = v->GetPlacedPosition();
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(at[0], 100.0f);
    EXPECT_FLOAT_EQ(at[2], -40.0f);
    const float* me = remote->GetBody()->GetPosition();
    // The place where the vehicle was made, 50, 0, is about 64 units from 100, -40, so a driver
    // seated there would fail the limit of 10.
    EXPECT_LT(std::hypot(me[0] - 100.0f, me[2] + 40.0f), 10.0f) << me[0] << " " << me[2];
    Step(v, kDt);
    // The next step must not pull the vehicle back to where it was made.
    EXPECT_LT(std::hypot(v->GetPlacedPosition()[0] - 100.0f, v->GetPlacedPosition()[2] + 40.0f), 10.0f);
}

// The copy of a driver gets off where its owner says he stands, on his sent height.
TEST_F(VehicleTest, AReplicaGetsOffAtThePlaceItsOwnerSent) {
    harness.Game()->SetMatchTime(1.0f);
    CItemProfile profile = VehicleProfile();
    const float* at = nullptr;
    RideReplicaAndGetOff(harness, &profile, {3.0f, 2.0f, 90.0f, 120.0f, 40.0f}, &at);
    // A fatal failure inside the helper ends only the helper, so the test has to stop here itself
    // before it reads through a pointer that may still be null.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FLOAT_EQ(at[1], 25.0f);
}
