#include "game/PhysicsBody.h"
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include "engine/CollisionQueryResult.h"
#include "engine/OrvelModelInstance.h"
#include "engine/VectorMath.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"

namespace {
constexpr float kSlopeHoldAngle = 0.4712389f;    // 27 degrees
constexpr float kSlopeSpanAngle = 5.8119464f;    // 333 degrees
constexpr float kSubStep = 0.03333f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kDegree = 0.017453292f;   // DegreesToUVN's
// How far a gathered area reaches beyond the box of the step that gathered it: the boxes of a
// walking body's steps stay inside it for many frames, and it is kept over them while the level
// does not change (wider areas cost more to gather, fewer gathers save more).
constexpr float kAreaGrowth = 24.0f;
bool g_moveShortcuts = true;
bool g_restShortcuts = true;
// The playable area's four walls, facing in: at x = -extent, x = +extent, z = +extent, z = -extent.
constexpr float kLimitNormals[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Set(float v[3], float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Water area w of the level: its surface, when the area exists.
bool WaterSurface(int w, float* surface) {
    if (w < 0 || !g_pGame) return false;
    COrvelModelInstance* level = g_pGame->GetWorld();
    if (!level) return false;
    COrvelModelInstance* area = level->GetChild(w);
    if (!area) return false;
    *surface = area->GetSurfaceHeight();
    return true;
}
}  // namespace

void CPhysicsState::SetDefaults() {
    Set(position, 0, 0, 0);
    heading = 0.0f;
    minPitch = -90.0f;
    maxPitch = 90.0f;
    radius = 5.0f;
    eyeHeight = 17.0f;
    headRoom = 3.0f;
    stepHeight = 10.0f;
    maxSpeed = 50.0f;
    crouchSpeedFactor = 0.25f;
    crouchLowersEye = 1;
    acceleration = 10.0f;
    friction = 6.0f;
    slideOnSlopes = 1;
    jumpSpeed = 100.0f;
    gravityScale = 1.0f;
    eyeOffset = 0.0f;
    stepRate = 1.5f;
    swayBase = 0.25f;
    swayBySpeed = 0.25f;
    swayByCrouch = 0.5f;
    bobBase = 0.5f;
    bobBySpeed = 0.5f;
    bobByCrouch = 0.25f;
    landingRecovery = 4.0f;
    landingDip = 2.0f;
    queryModel = -1;
    queryFlag = 1;
    frozen = 0;
    freeMoving = 0;
    gravity = 1;
    snapToGround = 0;
    driven = 0;
    noCollision = 0;
    avoidDeepWater = 0;
    maxWaterDepth = 5.0f;
    Set(spare, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Free helpers

void ClipVelocity(const float in[3], const float normal[3], float out[3], float overbounce) {
    float d = VectorDot(in, normal);
    if (d < 0) d = d * overbounce;
    else d = d / overbounce;
    for (int i = 0; i < 3; ++i) out[i] = in[i] - d * normal[i];
}

void ApplyFriction(float velocity[3], float friction, float dt) {
    const float s = std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]);
    float n = s - s * friction * dt;
    if (n < 0) n = 0;
    if (s != 0.0f) VectorScale(velocity, n / s);
}

void Accelerate(float velocity[3], const float direction[3], float wishedSpeed, float acceleration, float dt) {
    const float add = wishedSpeed - VectorDot(velocity, direction);
    if (add < 0) return;
    float step = acceleration * dt * wishedSpeed;
    if (step > add) step = add;
    for (int i = 0; i < 3; ++i) velocity[i] += step * direction[i];
}

// ---------------------------------------------------------------------------------------------
// Body

CPhysicsBody::CPhysicsBody(CFPSPhysics* physicsWorld) : world(physicsWorld) {
    state.SetDefaults();
    savedState = state;
    Reset();
}

CPhysicsBody::~CPhysicsBody() {
    ReleaseQuery();
    Wake();
    ForgetLastStep();
}

void CPhysicsBody::Reset() {
    id = -1;
    ownerId = -1;
    Set(position, 0, 0, 0);
    Set(velocity, 0, 0, 0);
    yaw = 0.0f;
    pitch = 0.0f;
    fallSpeed = 0.0f;
    jumpSpeedNow = 0.0f;
    onGround = 0;
    wasOnGround = 0;
    landingAmount = 0.0f;
    jumping = 0;
    jumpHeld = 1;
    Set(groundNormal, 0, 1, 0);
    walkPhase = 0.5f;
    crouchAmount = 0.0f;
    stuck = 0;
    Set(stuckPoint, 0, 0, 0);
    ceilingHit = 0;
    Set(pushDirection, 0, 0, 0);
    ReleaseQuery();
    Wake();
    ForgetLastStep();
    Set(eyePosition, 0, 0, 0);
    MatrixIdentity(eyeOrientation);
    ClearControls();
    worldEdgeHit = 0;
    deepWaterHit = 0;
    Set(slopePush, 0, 0, 0);
    MarkDrawnHere();
}

void CPhysicsBody::MarkDrawnHere() {
    VectorCopy(previousPosition, position);
    VectorCopy(drawnPosition, position);
    VectorCopy(previousEye, eyePosition);
    VectorCopy(drawnEye, eyePosition);
}

void CPhysicsBody::Interpolate(float fraction) {
    const float f = fraction > 0.0f ? (fraction < 1.0f ? fraction : 1.0f) : 0.0f;
    for (int i = 0; i < 3; ++i) {
        drawnPosition[i] = previousPosition[i] + (position[i] - previousPosition[i]) * f;
        drawnEye[i] = previousEye[i] + (eyePosition[i] - previousEye[i]) * f;
    }
}

void CPhysicsBody::SetState(const CPhysicsState& value) {
    state = value;
    yaw = state.heading;
    VectorCopy(position, state.position);
    MarkDrawnHere();
}

void CPhysicsBody::CopyState(CPhysicsState* out) const {
    if (out) *out = state;
}

void CPhysicsBody::SetPosition(const float p[3]) {
    if (!p) return;
    VectorCopy(position, p);
    MarkDrawnHere();
}

void CPhysicsBody::SetVelocity(const float v[3]) {
    if (v) VectorCopy(velocity, v);
}

void CPhysicsBody::ClearVelocity() { VectorClear(velocity); }

void CPhysicsBody::SetEyeOffset(const float p[3]) {
    if (!p) return;
    VectorCopy(eyePosition, p);
    VectorCopy(previousEye, p);
    VectorCopy(drawnEye, p);
}

void CPhysicsBody::SetEyeOrientation(const float m[9]) {
    if (m) MatrixCopy(eyeOrientation, m);
}

void CPhysicsBody::SetPushDirection(const float d[3]) {
    if (d) VectorCopy(pushDirection, d);
}

float CPhysicsBody::GetControl(int channel) const {
    return channel >= 0 && channel < PHYS_CHANNEL_COUNT ? controls[channel] : 0.0f;
}

void CPhysicsBody::SetControl(int channel, float value) {
    if (channel >= 0 && channel < PHYS_CHANNEL_COUNT) controls[channel] = value;
}

void CPhysicsBody::ClearControls() {
    for (float& c : controls) c = 0.0f;
}

int CPhysicsBody::Step(float dt) { return Step(dt, 1.0f); }

void CPhysicsBody::Turn(float share) {
    if (state.frozen || state.driven) return;
    yaw = yaw - controls[PHYS_TURN] * 0.25f * share;
    yaw = std::fmod(yaw, 360.0f);
    if (yaw < 0) yaw += 360.0f;
    if (yaw >= 360.0f) yaw = 0.0f;   // a tiny negative remainder rounds up to a whole turn
    pitch = Clamp(pitch + controls[PHYS_LOOK] * 0.25f * share, state.minPitch, state.maxPitch);
}

void CPhysicsBody::TakeStepRecord(tagStepRecord* out, float stepTime, float turnShare) const {
    static_assert(std::is_standard_layout_v<CPhysicsBody>, "the motion values are found by their offsets");
    static_assert(offsetof(CPhysicsBody, previousPosition) - offsetof(CPhysicsBody, position) == sizeof(out->motion),
                  "the motion values lie together, from position to slopePush");
    static_assert(offsetof(CPhysicsBody, drawnEye) + sizeof(drawnEye) - offsetof(CPhysicsBody, previousPosition) == 12 * 4,
                  "only the four vectors a step writes from its places follow them");
    static_assert(sizeof(tagStepRecord) == 8 + sizeof(out->motion), "the record has no padding: it is compared byte for byte");
    out->stepTime = stepTime;
    // The share only scales the turn and look channels: with both at zero it changes nothing.
    out->turnShare = controls[PHYS_TURN] == 0.0f && controls[PHYS_LOOK] == 0.0f ? 0.0f : turnShare;
    std::memcpy(out->motion, position, sizeof out->motion);
}

bool CPhysicsBody::SameParams() {
    static_assert(sizeof(tagStepParams) == sizeof(CPhysicsState) + sizeof(CPhysicsLimits),
                  "the parameters have no padding: they are compared byte for byte");
    const CPhysicsLimits limits = world ? world->Limits() : CPhysicsLimits{};
    if (paramsKept && std::memcmp(&stepParams.state, &state, sizeof state) == 0 &&
        std::memcmp(&stepParams.limits, &limits, sizeof limits) == 0)
        return true;
    std::memcpy(&stepParams.state, &state, sizeof state);
    stepParams.limits = limits;
    paramsKept = true;
    return false;
}

bool CPhysicsBody::SameGround(const CCollisionQueryResult* a, const CCollisionQueryResult* b) {
    auto same = [](const std::vector<float>& x, const std::vector<float>& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0);
    };
    for (; a && b; a = a->next, b = b->next)
        if (a->kind != b->kind || !same(a->triangles, b->triangles) || !same(a->normals, b->normals)) return false;
    return !a && !b;
}

void CPhysicsBody::DropGround(CCollisionQueryResult** held) {
    CCollisionQueryResult* q = *held;
    *held = nullptr;
    // A kept cut is held by the last step and by the step that took it up again.
    if (!q || q == query || q == stepSlots[0].ground || q == stepSlots[1].ground || q == restSteps[0].ground ||
        q == restSteps[1].ground)
        return;
    ReleaseCQR(q);
}

void CPhysicsBody::Wake() {
    resting = 0;
    restNext = 0;
    for (tagRestStep& step : restSteps) {
        DropGround(&step.ground);
    }
}

void CPhysicsBody::ForgetLastStep() {
    lastStepKept = 0;
    tagRestStep& last = stepSlots[lastSlot];
    DropGround(&last.ground);
}

bool CPhysicsBody::SameRecord(const tagStepRecord& a, const tagStepRecord& b) {
    // The motion values first, where steps mostly differ.
    constexpr size_t kMotion = offsetof(tagStepRecord, motion);
    static_assert(kMotion + sizeof(a.motion) == sizeof(tagStepRecord), "the motion values come last");
    return std::memcmp(a.motion, b.motion, sizeof a.motion) == 0 && std::memcmp(&a, &b, kMotion) == 0;
}

int CPhysicsBody::Step(float dt, float turnShare) {
    if (!(dt > 0.0f)) return 1;
    if (state.frozen) {
        MarkDrawnHere();   // held still: drawn where it stands
        return 1;
    }
    // A step is a function of the record and of the level's triangles around the body (no
    // other body, no clock): the same record on the same ground gives the same step again.
    // Taken straight into the slot the last step does not hold, which keeps it if this step
    // is kept as the last.
    tagRestStep& current = stepSlots[1 - lastSlot];
    const tagStepRecord& before = current.from;
    TakeStepRecord(&current.from, dt, turnShare);
    const bool sameParams = SameParams();
    const unsigned int frame = world ? world->GetFrame() : 0;
    if (resting) {
        const tagRestStep& next = restSteps[restNext];
        if (!sameParams || !SameRecord(before, next.from)) {
            Wake();
        } else {
            // The level changes only between frames: the ground is compared once a frame.
            bool same = frame != 0 && frame == restFrame;
            if (!same) {
                same = true;
                for (int i = 0; same && i < resting; ++i) {
                    const float* box = restSteps[i].box;
                    CCollisionQueryResult* now =
                        state.noCollision ? nullptr : world->QueryCollisionBox(box, box + 3, state.queryModel, state.queryFlag);
                    same = SameGround(now, restSteps[i].ground);
                    if (now) ReleaseCQR(now);
                }
                if (same) restFrame = frame;
            }
            if (same) {
                // What the step did: its places kept as a run step keeps them.
                VectorCopy(previousPosition, position);
                VectorCopy(previousEye, eyePosition);
                std::memcpy(position, next.to.motion, sizeof next.to.motion);
                VectorCopy(drawnPosition, position);
                VectorCopy(drawnEye, eyePosition);
                restNext = (restNext + 1) % resting;
                return 1;
            }
            Wake();
        }
    }
    const float worldGravity = world ? world->Limits().gravity : 100.0f;
    VectorCopy(previousPosition, position);
    VectorCopy(previousEye, eyePosition);

    // Turning and the wished direction.
    float wish[3] = {0, 0, 0};
    if (!state.driven) {
        Turn(turnShare);
        if (onGround || state.freeMoving) {
            const float* h = HeadingFrame();
            wish[2] = controls[PHYS_FORWARD] - controls[PHYS_BACKWARD];
            wish[0] = controls[PHYS_RIGHT] - controls[PHYS_LEFT];
            if (state.freeMoving) wish[1] = controls[PHYS_UP] - controls[PHYS_DOWN];
            VectorNormalize(wish);
            VectorMulMatrix(wish, h);
        }
        VectorAdd(wish, pushDirection);
        VectorNormalize(wish);
    }

    // Ground steeper than 27 degrees pushes the body downhill.
    VectorClear(slopePush);
    if (onGround && state.slideOnSlopes) {
        const float a = std::acos(Clamp(groundNormal[1], -1.0f, 1.0f));
        if (a > kSlopeHoldAngle) {
            const float f = (a - kSlopeHoldAngle) / kSlopeSpanAngle;
            Set(slopePush, groundNormal[0], 0.0f, groundNormal[2]);
            VectorNormalize(slopePush);
            VectorScale(slopePush, f * state.maxSpeed * 3.0f);
            VectorAdd(velocity, slopePush);
        }
    }

    // A grounded body is pressed down at the full fall speed, so it follows the ground.
    if (onGround) {
        jumping = 0;
        fallSpeed = state.gravity ? worldGravity * state.gravityScale : 0.0f;
    }

    // One jump per press, from the ground, fully standing.
    const int pressed = controls[PHYS_JUMP] != 0.0f ? 1 : 0;
    int trigger = 0;
    if (pressed && !jumpHeld) {
        trigger = 1;
        jumpHeld = 1;
    } else {
        jumpHeld = pressed;
    }
    if (!jumping && onGround && trigger && crouchAmount == 0.0f) {
        jumping = 1;
        jumpSpeedNow = state.jumpSpeed;
        fallSpeed = 0.0f;
    }
    if (jumping) {
        jumpSpeedNow -= state.jumpSpeed * 4.0f * dt;
        if (jumpSpeedNow <= 0.0f || ceilingHit) {
            jumpSpeedNow = 0.0f;
            jumping = 0;
        }
    }

    // Falling: the world's gravity value is also the largest fall speed.
    if (!onGround && !jumping && state.gravity) {
        const float g = worldGravity * state.gravityScale;
        fallSpeed += 2.0f * g * dt;
        if (fallSpeed > g) fallSpeed = g;
    }

    crouchAmount += controls[PHYS_CROUCH] != 0.0f ? 4.0f * dt : -4.0f * dt;
    crouchAmount = Clamp(crouchAmount, 0.0f, 1.0f);
    float speedFactor = controls[PHYS_SPEED];
    if (crouchAmount != 0.0f) speedFactor *= state.crouchSpeedFactor;

    if (!state.driven) {
        if (onGround || state.freeMoving) ApplyFriction(velocity, state.friction, dt);
        Accelerate(velocity, wish, speedFactor * state.maxSpeed, state.acceleration, dt);
    }

    QueryCollision(dt);
    worldEdgeHit = 0;
    deepWaterHit = 0;

    // Sub-steps of at most 1/30 s keep the bisection short at low frame rates.
    float remaining = dt;
    for (float piece = NextSubStep(&remaining); piece > 0.0f; piece = NextSubStep(&remaining)) {
        float before[3];
        VectorCopy(before, position);
        if (!MoveAndSlide(piece)) {
            VectorCopy(position, before);
            if (stuck) {
                // Pushed straight away from what holds it.
                Set(velocity, position[0] - stuckPoint[0], 0.0f, position[2] - stuckPoint[2]);
                VectorNormalize(velocity);
                VectorScale(velocity, state.maxSpeed);
            }
        }
    }

    if (!state.driven) {
        float r = state.maxSpeed != 0.0f ? Length(velocity) / state.maxSpeed : 0.0f;
        r = Clamp(r, 0.0f, 1.0f);
        walkPhase += dt * r * state.stepRate;
        while (walkPhase > 1.0f) walkPhase -= 1.0f;
        landingAmount -= dt * state.landingRecovery;
        if (landingAmount < 0) landingAmount = 0;
        if (onGround && !wasOnGround) landingAmount = 1.0f;
        const float sway = (std::fabs(0.5f - walkPhase) * 2.0f - 0.5f) *
                           (r * state.swayBySpeed + state.swayBase + crouchAmount * state.swayByCrouch);
        // The roll comes first, about the view's own forward axis.
        EyeFrame(sway);
        const float bob = std::fabs(std::cos(walkPhase * kTwoPi)) *
                          (r * state.bobBySpeed + state.bobBase + crouchAmount * state.bobByCrouch);
        const float crouchDrop = state.crouchLowersEye ? crouchAmount * state.eyeHeight * 0.3f : 0.0f;
        VectorCopy(eyePosition, position);
        eyePosition[1] = eyePosition[1] - (bob + crouchDrop + landingAmount * state.landingDip) + state.eyeOffset;
    }
    wasOnGround = onGround;
    VectorCopy(drawnPosition, position);
    VectorCopy(drawnEye, eyePosition);

    if (world) {
        // The step in its slot: its box and its ground (the query, which it now holds).
        std::memcpy(current.box, queryBox, sizeof current.box);
        DropGround(&current.ground);
        current.ground = query;
        query = nullptr;
        ForgetPreparedQuery();
        auto keep = [&](tagRestStep* out) {
            *out = current;
            current.ground = nullptr;
        };
        tagRestStep& last = stepSlots[lastSlot];
        const tagStepRecord& after = current.to;
        TakeStepRecord(&current.to, dt, turnShare);
        const bool back = g_restShortcuts && SameRecord(before, after);
        if (back) {
            // At rest: this step gives back what it started from.
            Wake();
            ForgetLastStep();
            keep(&restSteps[0]);
            resting = 1;
            restFrame = frame;
        } else if (g_restShortcuts && lastStepKept && sameParams && SameRecord(after, last.from) &&
                   SameRecord(before, last.to)) {
            // At rest in two steps: back to where the step before started.
            Wake();
            restSteps[0] = last;
            last.ground = nullptr;
            ForgetLastStep();
            keep(&restSteps[1]);
            resting = 2;
            restFrame = lastStepFrame == frame ? frame : 0;
        } else {
            // This step is the last one now; the slot of the one before is free again.
            DropGround(&last.ground);
            lastSlot = 1 - lastSlot;
            lastStepKept = 1;
            lastStepFrame = frame;
        }
    }
    ReleaseQuery();
    return 1;
}

const float* CPhysicsBody::HeadingFrame() {
    // A function of the yaw alone: made again only when it turned.
    if (!headingKept || std::memcmp(&headingYaw, &yaw, sizeof yaw) != 0) {
        // DegreesToUVN(0, -yaw, 0) takes the zero angles' sines as 0 and their cosines as 1,
        // and a zero heading's sine as the angle itself: the same frame from the one sine and
        // cosine it needs.
        const float a = -yaw * kDegree;
        if (!g_moveShortcuts) DegreesToUVN(0.0f, -yaw, 0.0f, heading);
        else if (a == 0.0f) SinCosToUVN(0.0f, 1.0f, a, 1.0f, 0.0f, 1.0f, heading);
        else SinCosToUVN(0.0f, 1.0f, std::sin(a), std::cos(a), 0.0f, 1.0f, heading);
        headingYaw = yaw;
        headingKept = true;
    }
    return heading;
}

void CPhysicsBody::EyeFrame(float sway) {
    // DegreesToUVN(pitch, -yaw, sway) takes a zero angle's sine as the angle itself and its
    // cosine as 1, and the heading's frame keeps the yaw's sine and cosine exactly (rows 2.0 and
    // 2.2 are -sine and cosine times 1): with no pitch and no sway (an animal's eye) the same
    // frame is made from them without a sine or cosine worked out again.
    const float p = pitch * kDegree, r = sway * kDegree;
    if (!(g_moveShortcuts && p == 0.0f && r == 0.0f)) {
        DegreesToUVN(pitch, -yaw, sway, eyeOrientation);
        return;
    }
    const float* h = HeadingFrame();
    SinCosToUVN(p, 1.0f, -h[6], h[8], r, 1.0f, eyeOrientation);
}

float CPhysicsBody::NextSubStep(float* remaining) {
    if (!remaining || !(*remaining > 0.0f)) return 0.0f;
    const float piece = *remaining > kSubStep ? kSubStep : *remaining;
    *remaining -= piece;
    return piece;
}

// ---------------------------------------------------------------------------------------------
// Collision

void CPhysicsBody::QueryCollision(float dt) {
    ReleaseQuery();
    if (state.noCollision || !world) return;
    const float reach = Length(velocity) * dt;
    const float margin = reach + 1.0f + (state.eyeHeight > state.radius ? state.eyeHeight : state.radius);
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = position[i] - margin;
        hi[i] = position[i] + margin;
    }
    std::memcpy(queryBox, lo, sizeof lo);
    std::memcpy(queryBox + 3, hi, sizeof hi);
    const unsigned int frame = world->GetFrame();
    if (g_moveShortcuts && frame != 0) {
        // This frame's area when it holds the box (Cut asks), else gathered again around it; an
        // area that could not be gathered this frame is not asked for again.
        const bool kept = areaFrame == frame && (!area.IsValid() || area.GetModel() == state.queryModel);
        uint64_t picked = 0;
        // The last step's cut, still held by it, serves again when this cut picks the same
        // triangles of the same area: its rays are ready as they were.
        const uint64_t keep = raysQuery && lastStepKept && stepSlots[lastSlot].ground == raysQuery ? raysPicked : 0;
        bool cut = kept && area.Cut(lo, hi, &query, &picked, keep);
        if (!cut && (!kept || area.IsValid())) {
            areaFrame = frame;
            // In a new frame the last area, while it holds the box, is gathered again over its
            // own box: the scene keeps it as it is when nothing it read has changed.
            if (!kept && area.IsValid() && area.GetModel() == state.queryModel && area.Holds(lo, hi)) {
                float box[6];
                std::memcpy(box, area.GetBox(), sizeof box);
                if (world->GatherCollisionArea(box, box + 3, state.queryModel, &area))
                    cut = area.Cut(lo, hi, &query, &picked, keep);
            }
            if (!cut) {
                float grownLo[3], grownHi[3];
                for (int i = 0; i < 3; ++i) {
                    grownLo[i] = lo[i] - kAreaGrowth;
                    grownHi[i] = hi[i] + kAreaGrowth;
                }
                world->GatherCollisionArea(grownLo, grownHi, state.queryModel, &area);   // invalid when it cannot
                cut = area.Cut(lo, hi, &query, &picked, keep);
            }
        }
        if (cut && !query) {
            query = raysQuery;
            preparedFor = query;
            queryRays.Resume();
            return;
        }
        if (cut) {
            // The rays prepared for the last cut hold for one that picked the same triangles.
            preparedFor = query;
            if (picked == raysPicked) queryRays.PrepareSame(query);
            else queryRays.Prepare(query);
            raysPicked = picked;
            raysQuery = query;
            return;
        }
    }
    query = world->QueryCollisionBox(lo, hi, state.queryModel, state.queryFlag);
    PrepareQuery();
}

void CPhysicsBody::PrepareQuery() {
    preparedFor = query;
    queryRays.Prepare(query);
    raysPicked = 0;
    raysQuery = nullptr;
}

void CPhysicsBody::ReleaseQuery() {
    DropGround(&query);
    ForgetPreparedQuery();
}

void CPhysicsBody::ForgetPreparedQuery() {
    // The walls and rays point into the result's triangles, which its next user refills.
    preparedFor = nullptr;
    moveWallCount = 0;
    queryRays.Forget();
}

void CPhysicsBody::SetMoveShortcuts(bool on) { g_moveShortcuts = on; }

void CPhysicsBody::SetRestShortcuts(bool on) { g_restShortcuts = on; }

int CPhysicsBody::MoveAndSlide(float time) {
    stuck = 0;
    int iterations = 16;
    int zeroMoves = 0;
    float remaining = time;
    for (;;) {
        if (remaining <= 0.001f) return 1;
        float normal[3] = {0, 0, 0}, point[3] = {0, 0, 0}, used = 0.0f;
        if (!TraceMove(position, state.radius, velocity, remaining, normal, point, &used)) return 0;
        if (used == remaining) return 1;
        // Walls change only the horizontal motion.
        const float vy = velocity[1];
        velocity[1] = 0.0f;
        ClipVelocity(velocity, normal, velocity, 1.001f);
        velocity[1] = vy;
        if (used <= 0.001f) ++zeroMoves;
        else zeroMoves = 0;
        if (zeroMoves >= 6) {
            stuck = 1;
            VectorCopy(stuckPoint, point);
            return 0;
        }
        remaining -= used;
        if (--iterations <= 0) return 0;
    }
}

int CPhysicsBody::TraceMove(float pos[3], float radius, const float vel[3], float time, float normalOut[3],
                            float pointOut[3], float* usedOut) {
    onGround = 0;
    ceilingHit = 0;
    float used = FLT_MAX;
    int budget = state.driven ? 16 : 64;
    float step = time;
    float t = time;
    float freePos[3] = {pos[0], pos[1], pos[2]};
    const float eye = state.eyeHeight;
    CPhysicsLimits limits;
    if (world) world->GetLimits(&limits);
    else limits.limitsOn = 0;
    auto answer = [&](int result) {
        if (usedOut) *usedOut = used;
        return result;
    };
    if (preparedFor != query) PrepareQuery();
    // The walls this move can meet, with their heights: the same on every pass.
    size_t wallRoom = 0;
    for (CCollisionQueryResult* r = query; r; r = r->next)
        if (r->kind == 0) wallRoom += static_cast<size_t>(r->GetNumTriangles());
    if (moveWalls.size() < wallRoom) {
        moveWalls.clear();   // grown empty: nothing kept is read again
        moveWalls.resize(wallRoom);
    }
    moveWallCount = 0;
    for (CCollisionQueryResult* r = query; r; r = r->next) {
        if (r->kind != 0) continue;
        const int n = r->GetNumTriangles();
        for (int i = 0; i < n; ++i) {
            const float* m = r->normals.data() + static_cast<size_t>(i) * 3;
            if (m[0] * vel[0] + m[1] * vel[1] + m[2] * vel[2] > 0.1f || std::fabs(m[1]) > 0.999f) continue;
            tagWallTriangle w;
            w.v = r->triangles.data() + static_cast<size_t>(i) * 9;
            w.m = m;
            const float y0 = w.v[1], y1 = w.v[4], y2 = w.v[7];
            if (y0 != y0 || y1 != y1 || y2 != y2) {
                w.low = -INFINITY;
                w.high = INFINITY;
            } else {
                w.low = y0 < y1 ? (y0 < y2 ? y0 : y2) : (y1 < y2 ? y1 : y2);
                w.high = y0 > y1 ? (y0 > y2 ? y0 : y2) : (y1 > y2 ? y1 : y2);
            }
            moveWalls[moveWallCount++] = w;
        }
    }

    // Which of the playable area's walls (kLimitNormals, in their order) the motion goes
    // toward: the same on every pass, worked out when a pass first asks.
    bool towardLimit[4] = {false, false, false, false};
    bool towardKnown = false;

    // The place a pass at time t tries, before the floor lifts it.
    const float rise = state.gravity ? jumpSpeedNow - fallSpeed : vel[1];
    auto place = [&](float at, float out[3]) {
        out[0] = pos[0] + at * vel[0];
        out[2] = pos[2] + at * vel[2];
        float dy = at * rise;
        if (dy > eye - 0.1f) dy = eye - 0.1f;
        out[1] = pos[1] + dy;
    };
    // Each value of a place is a rounded sum that never falls as its product grows, so once a
    // pass at t tries the very place a pass at 0 would, every t between tries it too. A pass is
    // a function of its place alone, so a body held there meets the same walls on every later
    // pass, which only go on halving t toward 0 until the tries run out (the answer below).
    float startGround = 0.0f;
    bool startGroundKnown = false;
    float settled[3] = {0, 0, 0};
    const bool settles = g_moveShortcuts && std::isfinite(rise) && std::isfinite(eye) && std::isfinite(pos[0]) &&
                         std::isfinite(pos[1]) && std::isfinite(pos[2]) && std::isfinite(vel[0]) && std::isfinite(vel[2]);
    if (settles) place(0.0f, settled);

    // The playable area's walls a pass may meet. A pass's x and z are those of place (the floor
    // moves only its height) at a t in [0, time], rounded sums that never fall as t grows, and
    // each distance below is a rounded sum that moves one way with them: a wall beyond the
    // radius at both ends of the move is beyond it at every pass.
    bool limitsNear = limits.limitsOn != 0;
    if (limitsNear && g_moveShortcuts) {
        float from[3], to[3];
        place(0.0f, from);
        place(time, to);
        if (std::isfinite(from[0]) && std::isfinite(from[2]) && std::isfinite(to[0]) && std::isfinite(to[2])) {
            const float xl = from[0] < to[0] ? from[0] : to[0], xh = from[0] < to[0] ? to[0] : from[0];
            const float zl = from[2] < to[2] ? from[2] : to[2], zh = from[2] < to[2] ? to[2] : from[2];
            limitsNear = !(xl + limits.xExtent > radius && limits.xExtent - xh > radius && limits.zExtent - zh > radius &&
                           zl + limits.zExtent > radius);
        }
    }

    for (;;) {
        float c[3];
        place(t, c);
        const bool atSettled = settles && std::memcmp(c, settled, sizeof c) == 0;

        // Floor: stand up onto it or climb the step; snap down onto it when asked.
        float hitPoint[3], hitNormal[3], h = 0.0f;
        if (query && queryRays.Trace(c, false, hitPoint, hitNormal, &h)) {
            // A floor exactly a step below the feet is climbed: the lower wall test lets it pass too.
            if (h < eye && eye - h <= state.stepHeight) {
                c[1] += eye - h;
                VectorCopy(groundNormal, hitNormal);
                onGround = 1;
            } else if (h >= eye && state.snapToGround) {
                c[1] -= h - eye;
                VectorCopy(groundNormal, hitNormal);
                onGround = 1;
            }
        }

        // Ceiling: ends a jump.
        const float head[3] = {c[0], c[1] - eye * 0.5f, c[2]};
        if (query && queryRays.Trace(head, true, hitPoint, hitNormal, &h) && h < eye * 0.5f + state.headRoom) ceilingHit = 1;

        // Walls from the triangles, cut at the eye and at the lowest height that cannot be stepped over.
        int found = 0;
        float best = 0.0f, contactNormal[3] = {0, 0, 0}, contactPoint[3] = {0, 0, 0};
        {
            const float slices[2] = {c[1], c[1] - eye + state.stepHeight};
            for (size_t wi = 0; wi < moveWallCount; ++wi) {
                const tagWallTriangle& wall = moveWalls[wi];
                const float* m = wall.m;
                const float* v = wall.v;
                for (float s : slices) {
                    // A cut needs a vertex above it and one not: none other gives two crossings.
                    if (!(wall.low <= s && wall.high > s)) continue;
                    // Exactly two edges cross it, in the order of the edges.
                    float cross[2][3];
                    int crossings = 0;
                    auto edge = [&](const float* a, const float* b) {
                        if ((a[1] > s) == (b[1] > s)) return;
                        const float k = (a[1] - s) / (a[1] - b[1]);
                        Set(cross[crossings], a[0] + (b[0] - a[0]) * k, c[1], a[2] + (b[2] - a[2]) * k);
                        ++crossings;
                    };
                    edge(v, v + 3);
                    edge(v + 3, v + 6);
                    if (crossings < 2) edge(v + 6, v);
                    if (crossings != 2) continue;
                    float q[3];
                    GetClosestPointOnLine(cross[0], cross[1], c, q);
                    const float d[3] = {c[0] - q[0], c[1] - q[1], c[2] - q[2]};
                    const float e = Length(d);
                    if (e > radius || (found && e >= best + 0.1f)) continue;
                    float w[3] = {m[0], 0.0f, m[2]};
                    VectorNormalize(w);
                    if (!found) {
                        found = 1;
                        best = e;
                        VectorCopy(contactNormal, w);
                        VectorCopy(contactPoint, q);
                    } else {
                        if (std::fabs(e - best) <= 0.2f) {
                            // Two walls of a corner push together.
                            VectorAdd(contactNormal, w);
                            VectorNormalize(contactNormal);
                        } else {
                            VectorCopy(contactNormal, w);
                        }
                        if (e < best) {
                            best = e;
                            VectorCopy(contactPoint, q);
                        }
                    }
                }
            }
        }

        // The limits of the playable area: four walls. The distance is measured inward, so a
        // body beyond a wall is held by it too.
        if (limits.limitsOn && (limitsNear || !(t >= 0.0f && t <= time))) {
            if (!towardKnown) {
                for (int wi = 0; wi < 4; ++wi) towardLimit[wi] = !(VectorDot(kLimitNormals[wi], vel) > 0.1f);
                towardKnown = true;
            }
            const float distances[4] = {c[0] + limits.xExtent, limits.xExtent - c[0], limits.zExtent - c[2],
                                        c[2] + limits.zExtent};
            for (int wi = 0; wi < 4; ++wi) {
                const float e = distances[wi];
                if (!towardLimit[wi] || e > radius) continue;
                float q[3] = {c[0], c[1], c[2]};
                if (wi < 2) q[0] = wi == 0 ? -limits.xExtent : limits.xExtent;
                else q[2] = wi == 2 ? limits.zExtent : -limits.zExtent;
                worldEdgeHit = 1;
                if (!found || e < best) {
                    found = 1;
                    best = e;
                    VectorCopy(contactNormal, kLimitNormals[wi]);
                    VectorCopy(contactPoint, q);
                }
            }
        }

        // Deep water, only when the move goes downhill.
        if (state.avoidDeepWater && !found && g_pGame) {
            const float g1 = g_pGame->GetTerrainHeight(c[0], c[2], 0);
            // The ground under the start, which stays for every pass.
            if (!startGroundKnown) startGround = g_pGame->GetTerrainHeight(pos[0], pos[2], 0);
            startGroundKnown = true;
            const float g0 = startGround;
            if (g0 > g1) {
                const float probe[3] = {c[0], g1 + 1.0f, c[2]};
                float surface = 0.0f;
                if (WaterSurface(g_pGame->FindWaterAt(probe, 0.0f), &surface) && surface - g1 > state.maxWaterDepth) {
                    Set(contactNormal, -vel[0], 0.0f, -vel[2]);
                    VectorNormalize(contactNormal);
                    VectorCopy(contactPoint, c);
                    found = 1;
                    deepWaterHit = 1;
                }
            }
        }

        if (found) {
            // Every later t lies in [0, t] while the halved steps add up to less than t.
            const bool heldHere = atSettled && t >= step;
            step *= 0.5f;
            if (--budget <= 0) {
                if (used == FLT_MAX) return answer(0);
                // The budget ran out after a free place was found: move there.
                VectorCopy(pos, freePos);
                return answer(1);
            }
            t -= step;
            VectorCopy(normalOut, contactNormal);
            VectorCopy(pointOut, contactPoint);
            if (heldHere) {
                // What the passes left would end with: the same contact until the budget runs out.
                if (used == FLT_MAX) return answer(0);
                VectorCopy(pos, freePos);
                return answer(1);
            }
            continue;
        }

        used = t;
        VectorCopy(freePos, c);
        if (t == time) {
            VectorCopy(pos, c);
            return answer(1);
        }
        step *= 0.5f;
        if (--budget <= 0) {
            VectorCopy(pos, c);
            return answer(1);
        }
        t += step;
    }
}
