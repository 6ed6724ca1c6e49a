/*
 * Drives a four-wheeled holder and keeps it on the ground. UpdateControl reads the driver's keys
 * and mouse, ComputeControl turns them into body control channels, and the steering side is kept
 * for the wheels and the driver's head. UpdateWorld runs UpdatePhysics, which settles the position
 * on the surface, tilts the up vector and places the wheels against the same collision result. The
 * driver is posed after that, because his seat node moves with the model. OnEnter and OnLeave pair
 * the sounds, smoke and water limit, while SetNetState seats or unseats the owner from a received
 * state.
 */
#include "items/Vehicle.h"
#include <cmath>
#include "agents/Hunter.h"
#include "data/ControlActions.h"
#include "data/ItemProfile.h"
#include "engine/CollisionQueryResult.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Sndfx.h"
#include "engine/Systems.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HolderState.h"
#include "items/ItemAnims.h"
#include "items/StateBytes.h"
#include "session/GameClient.h"

namespace {
float g_placed[3];   // GetPlacedPosition's buffer, shared by every vehicle and horse

void Cross(const float a[3], const float b[3], float out[3]) {
    // The result is complete before the first write, so out may be one of the inputs.
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

// The constants that set one wheel apart. The left wheels are mounted turned by 270 degrees
// instead of 90, so their spin sign is reversed to roll the same way; side moves the ground ray
// out to the wheel's own side.
struct tagWheelRow {
    const char* node;
    float yaw;
    int steers;
    float spinSign, side;
    int front;
};
// The row order is the index order of wheels, drops and spin.
const tagWheelRow WHEEL_ROWS[CVehicle::WHEEL_COUNT] = {
    {"Wheel_FR", 90.0f, 1, 1.0f, 1.0f, 1},
    {"Wheel_FL", 270.0f, 1, -1.0f, -1.0f, 1},
    {"Wheel_RR", 90.0f, 0, 1.0f, 1.0f, 0},
    {"Wheel_RL", 270.0f, 0, -1.0f, -1.0f, 0},
};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Released through one place, so each result is released exactly once.
void ReleaseResult(CCollisionQueryResult*& result, int* count) {
    if (!result) return;
    ReleaseCQR(result);
    result = nullptr;
    ++*count;
}
}  // namespace

bool CVehicle::IsDriven() const { return owner && owner->GetHolder() == this; }

int CVehicle::Init(CItemProfile* itemProfile, int index) {
    if (!CHunterHolder::Init(itemProfile, index) || !profile) return 0;
    // The shift is applied to the place the base Init left, before the models are created there.
    position[0] += 50.0f;
    up[0] = 0.0f, up[1] = 1.0f, up[2] = 0.0f;
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        drops[w] = 0.0f;
        // Each wheel starts at a random whole angle from 0 to 359.
        spin[w] = static_cast<float>(OrvelRand() % 360);
    }
    steerAngle = 0.0f;
    if (!CreateModels()) return 0;
    COrvelSkeleton* skeleton = owner ? owner->GetSkeleton() : nullptr;
    // Without a skeleton or renderer there is nothing to bind and Init goes on; a failed binding
    // makes it fail.
    if (skeleton && g_pRender && !BindItemAnims(profile, skeleton, bodyAnims, bodyMaps)) return 0;
    // Settles the new vehicle at once, so its models do not stay at the raw spot until the first
    // world update. It needs the models created above.
    UpdatePhysics();
    occupied = 0;
    return 1;
}

void CVehicle::Release() {
    FreeItemAnims(owner ? owner->GetSkeleton() : nullptr, bodyAnims, bodyMaps);
    ReleaseModels();
}

// Returns the handle, or a negative value when nothing was loaded. A valid handle can still come
// with a null instance, so callers test both. The model starts unrotated; UpdatePhysics turns it
// later.
int CVehicle::ModelDesc(const char* file, COrvelModelInstance** out) {
    *out = nullptr;
    if (!file || !g_pRender) return -1;
    tagModelDesc desc;
    desc.file = file;
    VectorCopy(desc.pos, position);
    MatrixIdentity(desc.orient);
    const int handle = g_pRender->LoadModel(&desc);
    if (handle >= 0) *out = g_pRender->GetModelInstance(handle);
    return handle;
}

int CVehicle::CreateModels() {
    // A loaded second wheel stands for models already created, so a repeated call loads nothing.
    if (wheels[1]) return 1;
    // Clears what an earlier, broken-off attempt left behind before loading again.
    ReleaseModels();
    if (ModelDesc(GetFileName(ITEM_FILE_MODEL), &modelInstance) < 0 || !modelInstance) return 0;
    modelSkeleton = static_cast<COrvelSkeleton*>(modelInstance->GetComponent(0));
    for (COrvelModelInstance*& wheel : wheels)
        if (ModelDesc(GetFileName(ITEM_FILE_WHEEL), &wheel) < 0 || !wheel) return 0;
    // The models own their attachment sets from here on.
    modelInstance->SetCallback(new CAttachmentSet(20));
    for (COrvelModelInstance* wheel : wheels) wheel->SetCallback(new CAttachmentSet(20));
    float seat[3], at[3];
    if (modelInstance->GetNodePosition("@hunter", seat, nullptr) && modelInstance->GetPosition(at)) {
        // The model is still unrotated here, so the difference of two world points is also the
        // offset in the model's own axes. UpdateWorld relies on that when it turns the offset with
        // the model.
        for (int k = 0; k < 3; ++k) seatOffset[k] = seat[k] - at[k];
        seatOffset[1] -= 1.0f;
    }
    return 1;
}

void CVehicle::ReleaseModels() {
    auto drop = [](COrvelModelInstance*& model) {
        if (model && g_pRender) g_pRender->ReleaseModel(model->GetModelHandle());
        model = nullptr;
    };
    drop(modelInstance);
    for (COrvelModelInstance*& wheel : wheels) drop(wheel);
    drop(alternate);
    modelSkeleton = nullptr;
    // The child indices belong to the model just released and would mean nothing on the next one.
    loopChild = smokeChild = -1;
}

int CVehicle::CreateAlternateModel() {
    const char* file = GetFileName(ITEM_FILE_ALTERNATE_MODEL);
    // A vehicle without an alternate model is no failure: it returns 1 and the normal model stays
    // visible.
    if (!file || alternate) return 1;
    if (ModelDesc(file, &alternate) < 0 || !alternate) {
        alternate = nullptr;
        return 0;
    }
    // Must follow the load, since SetModelsVisible refuses to hide anything while alternate is
    // null.
    SetModelsVisible(0);
    return 1;
}

void CVehicle::ReleaseAlternateModel() {
    if (!alternate) return;
    if (g_pRender) g_pRender->ReleaseModel(alternate->GetModelHandle());
    // Cleared before the call below, so the normal models come back whatever the argument.
    alternate = nullptr;
    SetModelsVisible(1);
}

void CVehicle::SetModelsVisible(int visible) {
    // Without the alternate model, hiding the body and wheels would leave nothing to see.
    if (!alternate) visible = 1;
    const float alpha = visible ? 1.0f : 0.0f;
    if (modelInstance) modelInstance->SetAlpha(alpha);
    for (COrvelModelInstance* wheel : wheels)
        if (wheel) wheel->SetAlpha(alpha);
}

void CVehicle::UpdateModelShadows() {
    // The flag is 0 just for a driver in first person; in other views and when nobody drives it is
    // 1.
    const int flag = IsDriven() && owner->IsFirstPersonCamera() ? 0 : 1;
    auto set = [flag](COrvelModelInstance* model) {
        auto* skeleton = model && model->GetKind() == KIND_MODEL ? static_cast<COrvelSkeleton*>(model->GetComponent(0)) : nullptr;
        if (skeleton) skeleton->SetShadowFlag(flag);
    };
    set(modelInstance);
    for (COrvelModelInstance* wheel : wheels) set(wheel);
}

// Writes the driving record over the one passed in; fields not named here keep the caller's
// values. Sway, bob and landing movement are zeroed so that the walking motion does not carry over
// to the driver.
void CVehicle::GetPhysicsSettings(CPhysicsState* state) {
    if (!state || !profile) return;
    state->minPitch = profile->Get(ITEM_PITCH_MIN);
    state->maxPitch = profile->Get(ITEM_PITCH_MAX);
    state->radius = profile->Get(ITEM_RADIUS) * 10.0f;
    state->eyeHeight = 25.0f;
    state->stepHeight = 20.0f;
    // The division rescales the profile's speed: a value of 36 becomes 100.
    state->maxSpeed = profile->Get(ITEM_MAX_VELOCITY) / 0.36f;
    state->acceleration = profile->Get(ITEM_ACCELERATION);
    state->friction = profile->Get(ITEM_FRICTION);
    state->slideOnSlopes = 0;
    state->eyeOffset = profile->Get(ITEM_EXTRA_CAM_HEIGHT);
    state->stepRate = 0.0f;
    state->swayBase = state->swayBySpeed = state->swayByCrouch = 0.0f;
    state->bobBase = state->bobBySpeed = state->bobByCrouch = 0.0f;
    state->landingRecovery = 0.0f;
    state->landingDip = 0.0f;
}

// Works from its arguments alone and returns everything, so the caller must store ramp and
// freeLookYaw and pass them in again next frame.
CVehicle::tagDriveOutput CVehicle::ComputeControl(const tagDriveInput& in, float forwardVelocity, float speedRatio,
                                                  float dt, float turnAngle, float ramp, float freeLookYaw) {
    tagDriveOutput out;
    out.channels[0] = in.forward ? 1.0f : 0.0f;
    if (out.channels[0] == 0.0f) out.channels[1] = in.backward ? 1.0f : 0.0f;
    // While free look is held the mouse turns the view and no longer steers.
    const bool mouseSteers = in.useMouse && !in.freeLook;
    const bool steeringHeld = in.lookUp || in.lookDown || in.turnRight || in.turnLeft || in.moveRight || in.moveLeft ||
                              (mouseSteers && in.mouseX != 0.0f);
    // Steering builds up over a quarter of a second: at dt = 0.05 the ramp grows by 0.2 a frame up
    // to 1. Letting go of all the listed inputs drops it to 0 at once. The look keys share this
    // ramp.
    out.ramp = steeringHeld ? (ramp + 4.0f * dt < 1.0f ? ramp + 4.0f * dt : 1.0f) : 0.0f;
    out.channels[6] = 1.0f;
    float s = 0.0f;
    out.steering = STEER_NONE;
    if (in.turnRight || in.moveRight || (mouseSteers && in.mouseX > 0.0f)) {
        s += turnAngle;
        out.steering = STEER_RIGHT;
    }
    // Right and left together cancel in s, but the steering side ends up left because this test
    // comes second.
    if (in.turnLeft || in.moveLeft || (mouseSteers && in.mouseX < 0.0f)) {
        s -= turnAngle;
        out.steering = STEER_LEFT;
    }
    // A mouse speed of 36 gives a scale of 1, and a speed of 0 still leaves 0.1.
    const float mouseScale = in.mouseSpeed / 40.0f + 0.1f;
    out.freeLookYaw = freeLookYaw;
    // At scale 1 a mouse movement of 20 turns the view 5 degrees, up to 45 either side. Without
    // the key the old angle is passed on unchanged.
    if (in.freeLook) out.freeLookYaw = Clamp(freeLookYaw + in.mouseX * mouseScale * 0.25f, -45.0f, 45.0f);
    // In reverse the turn is mirrored, as with a real car's front wheels.
    if (forwardVelocity < 0.0f) s = -s;
    // The squared ratio means a standing vehicle cannot turn. With a turn angle of 40, ramp 0.5
    // and half speed, the result is 0.5 * 40 * 0.25 = 5.
    out.channels[7] = out.ramp * s * speedRatio * speedRatio;
    float p = 0.0f;
    if (in.lookDown) p += 8.0f;
    if (in.lookUp) p -= 8.0f;
    float r = in.useMouse ? in.mouseY * mouseScale : 0.0f;
    if (in.useMouse && in.invertMouse) r = -r;
    // The ramp softens the look keys alone; mouse movement is added at full strength, and
    // inversion affects only the mouse.
    out.channels[8] = out.ramp * p + r;
    return out;
}

// The driver's keys and mouse this frame; the horse reads them the same way.
CVehicle::tagDriveInput CVehicle::ReadDriveInput() {
    tagDriveInput in;
    in.forward = g_pGame->IsActionActive(ACTION_MOVE_FORWARD) ? 1 : 0;
    in.backward = g_pGame->IsActionActive(ACTION_MOVE_BACKWARD) ? 1 : 0;
    in.moveLeft = g_pGame->IsActionActive(ACTION_MOVE_LEFT) ? 1 : 0;
    in.moveRight = g_pGame->IsActionActive(ACTION_MOVE_RIGHT) ? 1 : 0;
    in.turnLeft = g_pGame->IsActionActive(ACTION_TURN_LEFT) ? 1 : 0;
    in.turnRight = g_pGame->IsActionActive(ACTION_TURN_RIGHT) ? 1 : 0;
    in.lookUp = g_pGame->IsActionActive(ACTION_LOOK_UP) ? 1 : 0;
    in.lookDown = g_pGame->IsActionActive(ACTION_LOOK_DOWN) ? 1 : 0;
    in.useMouse = g_pGame->IsActionActive(ACTION_USE_MOUSE) ? 1 : 0;
    in.invertMouse = g_pGame->IsActionActive(ACTION_INVERT_MOUSE) ? 1 : 0;
    in.freeLook = g_pGame->IsActionActive(ACTION_VEHICLE_FREE_LOOK) ? 1 : 0;
    // This action is read as a number, not as on or off like the others.
    in.mouseSpeed = static_cast<float>(g_pGame->IsActionActive(ACTION_MOUSE_SPEED));
    in.mouseX = g_pInput ? static_cast<float>(g_pInput->KeyRead(0xF4)) : 0.0f;
    in.mouseY = g_pInput ? static_cast<float>(g_pInput->KeyRead(0xF5)) : 0.0f;
    return in;
}

void CVehicle::UpdateControl() {
    if (!owner || !profile || !g_pGame) return;
    CPhysicsBody* body = owner->GetBody();
    if (!body) return;
    owner->UpdateFatigue();
    const tagDriveInput in = ReadDriveInput();
    float m[9];
    DegreesToUVN(0.0f, -body->GetYaw(), 0.0f, m);
    // The velocity along the body's forward direction; its sign tells ComputeControl whether the
    // vehicle rolls backwards.
    const float along = VectorDot(body->GetVelocity(), m + 6);
    const tagDriveOutput out = ComputeControl(in, along, owner->GetSpeedRatio(), frameTime, profile->Get(ITEM_TURN_ANGLE),
                                              owner->GetTurnRate(), freeLookYaw);
    // Backward is cleared while forward is held, so both keys together drive forwards.
    for (int channel : {0, 1, 6, 7, 8}) body->SetControl(channel, out.channels[channel]);
    steering = out.steering;
    SetFreeLookYaw(out.freeLookYaw);
    // The owner's turn rate is where the steering ramp lives between frames; it was read back as
    // an argument above.
    owner->SetTurnRate(out.ramp);
}

void CVehicle::TiltTowards(float u[3], const float groundNormal[3], float dt) {
    // Doubling the height part flattens the slope the vehicle takes on: a normal of (0.6, 0.8, 0)
    // leans about 37 degrees, but the target leans only about 21.
    float n[3] = {groundNormal[0], groundNormal[1] * 2.0f, groundNormal[2]};
    VectorNormalize(n);
    const float a = SafeAcos(VectorDot(u, n)) / 3.1415927f * 180.0f;
    // The step is 6a + 5 degrees a second, faster for larger angles: with a = 10 and dt = 0.02 it
    // is 1.3 degrees, so k = 0.13. The clamp below stops a long frame from overshooting, and a = 0
    // avoids the division.
    float k = a != 0.0f ? (6.0f * a + 5.0f) * dt / a : 0.0f;
    k = Clamp(k, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) u[i] = (1.0f - k) * u[i] + k * n[i];
    VectorNormalize(u);
}

unsigned CVehicle::EngineFrequency(unsigned base, float speedRatio) {
    // Full speed adds half the base: 22050 becomes 33075. A negative ratio adds nothing.
    int add = FloatToInt(speedRatio * static_cast<float>(base / 2));
    if (add < 0) add = 0;
    return base + static_cast<unsigned>(add);
}

void CVehicle::UpdatePhysics() {
    lastQueries = lastReleases = 0;
    if (!profile || !g_pRender || !g_pGame) return;
    const bool driven = IsDriven();
    if (driven) {
        // The alternate model is for the local driver in first person; any other view or a remote
        // driver gets the normal model back.
        if (owner->IsFirstPersonCamera() && !owner->IsRemote()) CreateAlternateModel();
        else ReleaseAlternateModel();
        owner->SetFieldOfView(60.0f);
        // A driven vehicle makes noise at most once every two seconds, and not at all in no-fear
        // mode.
        if ((!g_pGameClient || !g_pGameClient->IsNoFearMode()) && !(time < nextNoiseTime) && owner->GetBody()) {
            nextNoiseTime = time + 2.0f;
            g_pGame->MakeNoise(owner->GetBody()->GetPosition(), NOISE_VEHICLE, owner);
        }
    } else {
        ReleaseAlternateModel();
    }

    float n[3] = {0.0f, 1.0f, 0.0f};
    CCollisionQueryResult* result = SettleOnGround(driven, n);
    // The body has to be moved and turned before PlaceWheels, which reads the wheel nodes from it.
    if (modelInstance) modelInstance->SetPosition(position);
    if (alternate) alternate->SetPosition(position);

    float m[9];
    TiltOrientation(n, m);
    if (modelInstance) modelInstance->SetOrientation(m);
    if (alternate) alternate->SetOrientation(m);
    // The wheels are hidden while the alternate model is shown, so placing them is skipped.
    if (!alternate) PlaceWheels(result, m);
    // The result is held until the wheels have traced against it, and is given back here on every
    // path that reaches this point.
    ReleaseQuery(result);
}

// Traces straight down and sets the height to the ground plus the profile's adjustment. n is
// written on a hit and otherwise keeps the caller's value. The returned result may be null or may
// hold no hit; the caller must release it.
CCollisionQueryResult* CVehicle::SettleOnGround(bool held, float n[3]) {
    const float adjust = profile->Get(ITEM_HEIGHT_ADJUST);
    CCollisionQueryResult* result = nullptr;
    const float down[3] = {0.0f, -1.0f, 0.0f};
    for (int pass = 0; pass < 2; ++pass) {
        const float r = profile->Get(ITEM_RADIUS) * 10.0f + adjust + 10.0f;
        const float lo[3] = {position[0] - r, position[1] - r, position[2] - r};
        const float hi[3] = {position[0] + r, position[1] + r, position[2] + r};
        result = g_pRender->QueryCollisionBox(lo, hi, -1, 1);
        if (result) ++lastQueries;
        float hitPoint[3], hitNormal[3], d = 0.0f;
        if (result && RaytraceCQR(result, position, down, hitPoint, hitNormal, &d)) {
            // d is the distance down to the ground: with d = 8 and an adjustment of 5 the vehicle
            // sinks by 3 and ends 5 above it.
            position[1] -= d - adjust;
            VectorCopy(n, hitNormal);
            break;
        }
        // A driven vehicle that finds no ground keeps its height instead of jumping to the
        // terrain.
        if (held) break;
        // An undriven one is put on the terrain and traced once more, since the first box may have
        // been too far from the ground. That first result is released before the second query
        // replaces it.
        position[1] = g_pGame->GetTerrainHeight(position[0], position[2], 0) + adjust;
        if (pass == 0) ReleaseResult(result, &lastReleases);
    }
    return result;
}

void CVehicle::TiltOrientation(const float n[3], float m[9]) {
    // Starts from the level heading, then rebuilds the other axes around the tilted up vector:
    // side is up cross forward, and forward is side cross up. The three stay at right angles and
    // the vehicle still points along its heading.
    DegreesToUVN(0.0f, -heading, 0.0f, m);
    TiltTowards(up, n, frameTime);
    VectorCopy(m + 3, up);
    Cross(up, m + 6, m);
    VectorNormalize(m);
    Cross(m, up, m + 6);
    VectorNormalize(m + 6);
}

void CVehicle::ReleaseQuery(CCollisionQueryResult*& result) { ReleaseResult(result, &lastReleases); }

void CVehicle::PlaceWheels(CCollisionQueryResult* result, const float m[9]) {
    if (!modelInstance) return;
    // The wheel's circumference, used to turn distance into angle: 2 units rolled on a
    // circumference of 20 is 36 degrees.
    float c = profile->Get(ITEM_WHEEL_RADIUS) * 6.2831855f;
    const bool driven = IsDriven();
    float target = 0.0f;
    if (driven) {
        // A wheel without a radius does not spin rather than dividing by zero.
        float step = c > 0.0f ? owner->GetMoveSpeed() * frameTime / c * 360.0f : 0.0f;
        // Spin adds up from frame to frame, so one non-finite step would spoil the angle for good.
        if (!std::isfinite(step)) step = 0.0f;
        if (CPhysicsBody* body = owner->GetBody()) {
            float h[9];
            DegreesToUVN(0.0f, -body->GetYaw(), 0.0f, h);
            // The spin follows the sign of the velocity along the body's heading, so the wheels
            // turn backwards in reverse.
            if (VectorDot(body->GetVelocity(), h + 6) < 0.0f) step = -step;
        }
        for (float& a : spin) a = std::fmod(a + step, 360.0f);
        target = steering == STEER_RIGHT ? 16.0f : steering == STEER_LEFT ? -16.0f : 0.0f;
    }
    // With nobody driving the target is 0 and the front wheels ease back to straight, while the
    // spin angles stay as they are.
    steerAngle = Approach(steerAngle, target, 5.0f * frameTime);
    const float radius = profile->Get(ITEM_WHEEL_RADIUS), width = profile->Get(ITEM_WHEEL_WIDTH);
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        const tagWheelRow& row = WHEEL_ROWS[w];
        tagNodeRecord node;
        // A body model without this wheel's node leaves the wheel where it was.
        if (!wheels[w] || !modelInstance->GetNodePosition(row.node, &node)) continue;
        float frame[9], turn[9], orientation[9];
        CreateUVNFromDirUp(node.dir, node.up, frame);
        // Spin and steering are turns relative to the node's own frame, so they follow the tilt of
        // the body.
        DegreesToUVN(row.spinSign * spin[w], row.yaw + (row.steers ? steerAngle : 0.0f), 0.0f, turn);
        MatrixMul(frame, turn, orientation);
        const float lo = profile->Get(row.front ? ITEM_FRONT_WHEEL_MIN_HEIGHT : ITEM_REAR_WHEEL_MIN_HEIGHT);
        const float hi = profile->Get(row.front ? ITEM_FRONT_WHEEL_MAX_HEIGHT : ITEM_REAR_WHEEL_MAX_HEIGHT);
        // Without ground under the wheel it hangs at its full drop.
        float goal = hi;
        if (result) {
            float start[3], dir[3] = {-up[0], -up[1], -up[2]}, hitPoint[3], hitNormal[3], d = 0.0f;
            // The ray starts at the smallest drop below the node, moved sideways by the wheel's
            // width. With lo = 1, radius 4 and d = 6 the ground is 7 below the node, so the goal
            // is 6 - (4 - 1) = 3, which leaves the hub one radius above the ground.
            for (int k = 0; k < 3; ++k) start[k] = node.pos[k] - lo * up[k] + row.side * width * m[k];
            if (RaytraceCQR(result, start, dir, hitPoint, hitNormal, &d)) goal = Clamp(d - (radius - lo), lo, hi);
        }
        // The drop is eased towards its goal, so a bump does not make the wheel jump in one frame.
        drops[w] = Approach(drops[w], goal, 20.0f * frameTime);
        float at[3];
        for (int k = 0; k < 3; ++k) at[k] = node.pos[k] - drops[w] * up[k];
        wheels[w]->SetPosition(at);
        wheels[w]->SetOrientation(orientation);
    }
}

int CVehicle::UpdateWorld() {
    if (!CHunterHolder::UpdateWorld()) return 0;
    const bool driven = IsDriven();
    // Clears the last driver's steering side once the seat is empty.
    if (!driven) steering = STEER_NONE;
    // Runs before the driver is posed: the seat node below must already be at this frame's place
    // and tilt.
    UpdatePhysics();
    UpdateModelShadows();
    if (!driven || !modelInstance) return 1;
    COrvelSkeleton* skeleton = owner->GetSkeleton();
    const float ratio = owner->GetSpeedRatio();
    if (skeleton) {
        float seat[3];
        if (modelInstance->GetNodePosition("@hunter", seat, nullptr)) seat[1] -= 1.0f;
        else modelInstance->GetPosition(seat);
        float orientation[9];
        modelInstance->GetOrientation(orientation);
        if (COrvelModelInstance* body = owner->GetModelInstance()) {
            body->SetPosition(seat);
            body->SetOrientation(orientation);
        }
        COrvelResource* sit = bodyAnims[ITEM_ANIM_SIT];
        if (sit && bodyMaps[ITEM_ANIM_SIT]) {
            const int count = sit->GetCount();
            const int last = count > 0 ? count - 1 : 0;
            // The sit animation runs at 15 frames a second at full speed and stands still with the
            // vehicle.
            sitFrame += 15.0f * frameTime * ratio;
            // An animation without frames stays at its first rather than taking fmod by 0.
            sitFrame = count > 0 ? std::fmod(sitFrame, static_cast<float>(count)) : 0.0f;
            if (!std::isfinite(sitFrame)) sitFrame = 0.0f;
            int f0 = FloatFloorToInt(sitFrame);
            f0 = f0 < 0 ? 0 : f0 > last ? last : f0;
            // The last frame blends into the first to close the loop: with 8 frames, a sitFrame of
            // 7.25 mixes frames 7 and 0 by 0.25.
            int f1 = f0 + 1 > last ? 0 : f0 + 1;
            const float fraction = Clamp(sitFrame - static_cast<float>(f0), 0.0f, 1.0f);
            if (!skeleton->PlayAnimation(bodyMaps[ITEM_ANIM_SIT], sit, static_cast<float>(f0), static_cast<float>(f1), fraction,
                                         1.0f) &&
                g_pLog)
                g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = SIT)", profile->name.c_str());
        }
        // The head turns into the bend by up to 45 degrees at full speed, and less when slower.
        const float target = steering == STEER_RIGHT ? ratio * 45.0f : steering == STEER_LEFT ? ratio * -45.0f : 0.0f;
        headYaw = Approach(headYaw, target, 3.0f * frameTime);
        const int bone = skeleton->FindBone("Head");
        if (bone >= 0) {
            float turn[9];
            DegreesToUVN(0.0f, headYaw, 0.0f, turn);
            skeleton->SetBoneRotation(bone, turn);
        } else if (g_pLog) {
            COrvelModelInstance* model = owner->GetModelInstance();
            g_pLog->Error("BONE NOT FOUND! (AGENT = %s, FILENAME = %s, BONE = %s)", owner->GetTypeName(),
                          model ? model->GetFileName() : "", "Head");
        }
    }
    if (g_pGameClient && loopChild >= 0) {
        COrvelModelInstance* loop = modelInstance->GetChild(loopChild);
        // The loop sound's child is gone, so the index is dropped and not asked for again.
        if (!loop) {
            loopChild = -1;
        } else {
            const char* file = GetFileName(ITEM_FILE_SOUND_LOOP);
            tagSound* sound = file && g_pSndfx ? g_pSndfx->GetSound(g_pRender->GetSoundIdByName(file)) : nullptr;
            // The pitch is worked out from the sound's own frequency each frame, so the raises do
            // not pile up.
            if (sound) loop->SetSoundFrequency(EngineFrequency(sound->frequency, ratio));
        }
    }
    if (!owner->IsRemote() && owner->IsFirstPersonCamera() &&
        (seatOffset[0] != 0.0f || seatOffset[1] != 0.0f || seatOffset[2] != 0.0f) && g_pRender) {
        // Moves the camera by the seat offset, turned from the model's axes into world axes, so
        // the eye leans with the vehicle.
        float camera[3], orientation[9];
        g_pRender->GetCameraPosition(camera);
        modelInstance->GetOrientation(orientation);
        for (int k = 0; k < 3; ++k)
            camera[k] += seatOffset[0] * orientation[k] + seatOffset[1] * orientation[3 + k] + seatOffset[2] * orientation[6 + k];
        g_pRender->SetCameraPosition(camera);
    }
    return 1;
}

int CVehicle::OnEnter() {
    SetFreeLookYaw(0.0f);
    if (modelInstance) {
        // The start sound's index is not kept, while those of the loop and smoke are, because
        // OnLeave has to detach them.
        if (const char* start = GetFileName(ITEM_FILE_SOUND_START)) modelInstance->AttachChild(start, -1, 0);
        const char* loop = GetFileName(ITEM_FILE_SOUND_LOOP);
        loopChild = loop ? modelInstance->AttachChild(loop, -1, 0) : -1;
        if (loopChild < 0) loopChild = -1;
        int node = -1;
        const char* smoke = GetFileName(ITEM_FILE_SMOKE);
        // Without the exhaust node there is no smoke.
        smokeChild = smoke && modelInstance->GetNodePosition("smoke", nullptr, &node) && node >= 0
                         ? modelInstance->AttachChild(smoke, node, 0)
                         : -1;
        if (smokeChild < 0) smokeChild = -1;
    }
    occupied = 1;
    // The driving depth limit holds until OnLeave restores the owner's own.
    if (owner) owner->SetMaxWaterDepth(profile ? profile->Get(ITEM_MAX_WATER_HEIGHT) : 0.0f);
    return 1;
}

void CVehicle::OnLeave() {
    if (modelInstance) {
        if (const char* finish = GetFileName(ITEM_FILE_SOUND_FINISH)) modelInstance->AttachChild(finish, -1, 0);
        if (loopChild >= 0) modelInstance->DetachChild(loopChild);
        if (smokeChild >= 0) modelInstance->DetachChild(smokeChild);
    }
    // Forgotten after detaching, so a second call does not detach them again.
    loopChild = smokeChild = -1;
    if (owner) owner->RestoreMaxWaterDepth();
    occupied = 0;
}

float* CVehicle::GetPlacedPosition() {
    if (!modelInstance || !modelInstance->GetPosition(g_placed)) return nullptr;
    return g_placed;
}

// A vehicle has no carried state, so unlike the tripod it reports its place even without a model.
void* CVehicle::GetNetState(unsigned* size) {
    if (size) *size = 0;
    if (!size) return nullptr;
    return MakeHolderState(position, heading, IsDriven() ? 1 : 0, size);
}

void CVehicle::SeatOwner(const float point[3]) {
    CPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    if (!body) return;
    owner->SetHolder(this);
    // Saved before SetState, since this is the walking record that RestoreState brings back when
    // the driver gets out.
    body->SaveState();
    CPhysicsState state;
    body->CopyState(&state);
    GetPhysicsSettings(&state);
    body->SetState(state);
    body->ClearVelocity();
    body->ClearControls();
    float at[3] = {point[0], point[1], point[2]};
    // The height of the given point is not used: the body goes to the terrain plus the eye height
    // from the driving record.
    at[1] = (g_pGame ? g_pGame->GetTerrainHeight(at[0], at[2], 0) : 0.0f) + state.eyeHeight;
    body->SetPosition(at);
    body->SetYaw(GetHeading());
    EnterEffects();
}

int CVehicle::SetNetState(void* block, unsigned size) {
    if (!block) return 1;
    float p[3] = {0.0f, 0.0f, 0.0f}, h = 0.0f;
    int flag = 0;
    if (!TakeHolderState(block, size, p, &h, &flag)) {
        if (g_pLog) g_pLog->Error("Item \"%s\" refused a vehicle state of %u bytes.", profile ? profile->name.c_str() : "", size);
        return 0;
    }
    // For a vehicle without a driver these two fields are enough; the next UpdatePhysics moves the
    // models to them.
    VectorCopy(position, p);
    heading = h;
    const bool seated = IsDriven();
    if (flag && !seated && owner && owner->GetBody()) {
        // The model still stands where the item was made (a copy's is 50 units east of the
        // origin): it goes to the received place first, or the driver would sit down there.
        if (modelInstance) modelInstance->SetPosition(p);
        // The seat node, else the vehicle's place, else the received position.
        float point[3];
        VectorCopy(point, p);
        if (const float* placed = GetPlacedPosition()) VectorCopy(point, placed);
        if (modelInstance) modelInstance->GetNodePosition("@hunter", point, nullptr);
        SeatOwner(point);
    } else if (flag && seated) {
        // Seated already: a second seating would overwrite the walking record he keeps.
        owner->GetBody()->SetYaw(heading);
    } else if (!flag && seated) {
        // The sounds, smoke and water limit are undone while the owner is still the driver, then
        // the walking record returns and the seat is freed.
        OnLeave();
        if (owner->GetBody()) owner->GetBody()->RestoreState();
        owner->SetHolder(nullptr);
    }
    return 1;
}
