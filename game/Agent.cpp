/*
 * Ties one scene model to one physics body and keeps the model standing where the body is. Create
 * adds the body first and the model second, and Release gives both back; each ends by telling the
 * registry. AdvanceTime must come before UpdateAfterPhysics in a frame, because easing towards the
 * ground slope uses the frame time it stores. UpdateAfterPhysics takes the speed from the body's
 * velocity and then places the model, unless nothing the pose depends on has changed. Splashes,
 * hurt marks and visibility work from the same body and model and do without whichever is absent.
 */
#include "game/Agent.h"
#include <cmath>
#include <cstring>
#include <new>
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

const char* const AGENT_TYPE_NAMES[AGENT_TYPE_COUNT] = {"Base", "Animal", "Hunter", "Bird", "Fish", "Duck"};

namespace {
// One switch shared by all agents, not a setting of each.
bool g_poseShortcuts = true;
constexpr float kRadToDeg = 57.29578f;
const char* const kSplashModel = "Data\\CommonFX\\WaterSplash\\Splash.j3d";
const char* const kHurtMark = "Data\\CommonFX\\Blood\\Hurt.tga";

float Rand01() { return static_cast<float>(OrvelRand()) / 32767.0f; }

// The terms are worked out before any is stored, so out may be the same array as a or b.
void Cross(const float a[3], const float b[3], float out[3]) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// right = up x forward, forward = right x up, from the up row and the forward row.
void RebuildFromUp(float m[9]) {
    // The up row is kept as given and must already have unit length. Up (0,1,0) with forward
    // (0,0,1) gives right (1,0,0), and forward comes out unchanged.
    Cross(m + 3, m + 6, m);
    VectorNormalize(m);
    Cross(m, m + 3, m + 6);
    VectorNormalize(m + 6);
}
}  // namespace

void RollAboutForward(float m[9], float degrees) {
    float r[9], out[9];
    DegreesToUVN(0.0f, 0.0f, degrees, r);
    // The roll acts in the frame's own axes first.
    MatrixMul(r, m, out);
    MatrixCopy(m, out);
}

// The derived part is already gone here, so an overriding Release is not reached; a derived class
// must free its own things in its own destructor.
CAgent::~CAgent() { CAgent::Release(); }

void CAgent::Hit(const float*, float, float, CAgent*, int) {}

const char* CAgent::GetTypeName() {
    const int type = GetType(-1);
    return type >= 0 && type < AGENT_TYPE_COUNT ? AGENT_TYPE_NAMES[type] : AGENT_TYPE_NAMES[AGENT_BASE];
}

void CAgent::TellRegistry() {
    if (registry) registry->NoteAgentParts(this);
}

// Without a model file a body alone counts as success. A failure after the body was added leaves
// the parts made so far in the agent, for Release to give back.
int CAgent::Create(const CPhysicsState& state, const char* modelFile) {
    // The registry learns the body and model the agent ends with, whichever step fails.
    struct CTell {
        CAgent* agent;
        ~CTell() { agent->TellRegistry(); }
    } tell{this};
    CFPSPhysics* physics = g_pGame ? g_pGame->GetPhysics() : nullptr;
    if (!physics) return 0;
    body = new (std::nothrow) CPhysicsBody(physics);
    if (!body) return 0;
    body->SetState(state);
    bodyId = physics->AddBody(body);
    // A body the physics world did not take still belongs to the agent and is deleted here. Once
    // added, it is given up through RemoveBody instead.
    if (bodyId < 0) {
        delete body;
        body = nullptr;
        return 0;
    }
    body->SetOwnerId(id);
    if (!modelFile) return 1;
    if (!g_pRender) return 0;
    tagModelDesc desc;
    desc.file = modelFile;
    VectorCopy(desc.pos, state.position);
    MatrixIdentity(desc.orient);
    modelHandle = g_pRender->LoadModel(&desc);
    if (modelHandle < 0) return 0;
    modelInstance = g_pRender->GetModelInstance(modelHandle);
    if (!modelInstance) return 0;
    skeleton = static_cast<COrvelSkeleton*>(modelInstance->GetComponent(0));
    // Component 0 is a skeleton only for this kind of instance; for others the pointer is dropped
    // before anything reads through it.
    if (modelInstance->GetKind() != KIND_MODEL) skeleton = nullptr;
    return skeleton ? 1 : 0;
}

void CAgent::Release() {
    if (modelHandle >= 0) {
        if (g_pRender) g_pRender->ReleaseModel(modelHandle);
        modelHandle = -1;
    }
    modelInstance = nullptr;
    skeleton = nullptr;
    if (g_pRender)
        for (int& splash : splashes) {
            if (splash >= 0) g_pRender->ReleaseModel(splash);
            splash = -1;
        }
    if (bodyId >= 0) {
        CFPSPhysics* physics = g_pGame ? g_pGame->GetPhysics() : nullptr;
        // Removes the body only if the physics world still has this very object under the id, so
        // another body in that slot is left alone.
        if (physics && physics->GetBody(bodyId) == body) physics->RemoveBody(bodyId);
        bodyId = -1;
    }
    body = nullptr;
    // Comes last, so that the registry finds the body and model already cleared.
    TellRegistry();
}

void CAgent::AdvanceTime(float dt) {
    frameTime = dt;
    clock += dt;
}

int CAgent::UpdateAfterPhysics() {
    UpdateSpeed();
    UpdateOrientation();
    return 1;
}

void CAgent::UpdateSpeed() {
    if (!body) return;
    const float maxSpeed = body->GetState()->maxSpeed;
    // Avoids a division by zero below; the speeds and ratios keep their old values.
    if (maxSpeed == 0.0f) return;
    previousSpeed = speed;
    previousSpeedRatio = speedRatio;
    const float* v = body->GetVelocity();
    speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (speed < 0.0f) speed = 0.0f;
    if (speed > maxSpeed) speed = maxSpeed;
    // Velocity (3,0,4) with a maximum of 10 gives speed 5 and ratio 0.5.
    speedRatio = speed / maxSpeed;
    if (speedRatio < 0.0f) speedRatio = 0.0f;
    if (speedRatio > 1.0f) speedRatio = 1.0f;
    // Snaps values next to the ends onto them, so exact comparisons with 0 or the maximum work.
    // The ratio has its own, wider margin at the top: with a maximum of 10, speed 9.995 stays as
    // it is while its ratio becomes 1.
    if (speed > maxSpeed - 0.0001f) speed = maxSpeed;
    else if (speed < 0.0001f) speed = 0.0f;
    if (speedRatio > 0.999f) speedRatio = 1.0f;
    else if (speedRatio < 0.0001f) speedRatio = 0.0f;
}

void CAgent::SetShortcuts(bool on) { g_poseShortcuts = on; }
bool CAgent::Shortcuts() { return g_poseShortcuts; }

// Compares bytes, so 0 and -0 count as different, which costs only a recalculation. The caller
// must have checked modelInstance.
bool CAgent::PoseUnchanged(const tagPoseInputs& inputs) {
    if (!havePose || std::memcmp(&inputs, &lastPose, sizeof(inputs)) != 0) return false;
    // Nothing else may have moved the model since.
    float m[9], p[3];
    modelInstance->GetOrientation(m);
    modelInstance->GetPosition(p);
    return std::memcmp(m, lastOrientation, sizeof(m)) == 0 && std::memcmp(p, lastPosition, sizeof(p)) == 0;
}

// Builds the frame in a fixed order: heading, ground slope, roll, then the offsets along the
// finished rows. Row 0 is right, row 1 up and row 2 forward.
void CAgent::UpdateOrientation() {
    if (!modelInstance || !body) return;
    // A resting animal's pose is the same frame after frame: it is worked out again only
    // when something it is made from changed.
    tagPoseInputs inputs;
    // Gives the byte comparison defined contents throughout, and leaves lowest at 0 when there is
    // no animator.
    std::memset(&inputs, 0, sizeof(inputs));
    inputs.scale = 1.0f;
    modelInstance->GetScale(&inputs.scale);
    inputs.yaw = body->GetYaw();
    inputs.alignToGround = alignToGround;
    inputs.onGround = body->IsOnGround() ? 1 : 0;
    VectorCopy(inputs.groundNormal, body->GetGroundNormal());
    // This is the axis before the frame's easing. While the tilt is still moving, the next frame
    // sees another value and works the pose out again.
    VectorCopy(inputs.upAxis, upAxis);
    inputs.frameTime = frameTime;
    inputs.groundAlignFactor = groundAlignFactor;
    inputs.roll = roll;
    VectorCopy(inputs.drawn, body->GetDrawnPosition());
    inputs.eyeHeight = body->GetState()->eyeHeight;
    if (COrvelAnimator* animator = modelInstance->GetAnimator(1)) inputs.lowest = animator->GetLowestHeight();
    inputs.heightOffset = heightOffset;
    inputs.forwardOffset = forwardOffset;
    inputs.sideOffset = sideOffset;
    if (PoseUnchanged(inputs)) return;

    const float scale = inputs.scale;
    float m[9];
    if (g_poseShortcuts) HeadingToUVN(-inputs.yaw, m);
    else DegreesToUVN(0.0f, -inputs.yaw, 0.0f, m);

    if (alignToGround) {
        // Off the ground the target is straight up, so the model levels out.
        float n[3] = {0.0f, 1.0f, 0.0f};
        if (inputs.onGround) VectorCopy(n, inputs.groundNormal);
        float cosine = VectorDot(upAxis, n);
        // Rounding can carry the dot product just past 1, where acos returns NaN.
        if (cosine > 1.0f) cosine = 1.0f;
        if (cosine < -1.0f) cosine = -1.0f;
        const float theta = std::acos(cosine) * kRadToDeg;
        // The turn slows as the gap closes, and the constant 5 lets it finish. A gap of 10 degrees
        // gives rate 65; with frameTime 0.02 that is 1.3 degrees, so f = 0.13. At 0.05 degrees f
        // exceeds 1 and is cut to 1, which completes the turn.
        const float rate = theta * 6.0f + 5.0f;
        float f = theta != 0.0f ? rate * frameTime / theta : 0.0f;
        if (f < 0.0f) f = 0.0f;
        if (f > 1.0f) f = 1.0f;
        float up[3];
        for (int i = 0; i < 3; ++i) up[i] = (1.0f - f) * upAxis[i] + f * n[i];
        VectorNormalize(up);
        VectorCopy(upAxis, up);
        VectorCopy(m + 3, up);
        RebuildFromUp(m);
        // Blends between an upright frame (0) and the full slope (1). upAxis keeps the full tilt,
        // so the easing is not affected by the factor.
        if (groundAlignFactor != 1.0f) {
            float upright[9];
            CreateUVNFromVector(m + 6, upright);
            for (int i = 0; i < 3; ++i) m[3 + i] = (1.0f - groundAlignFactor) * upright[3 + i] + groundAlignFactor * m[3 + i];
            VectorNormalize(m + 3);
            RebuildFromUp(m);
        }
    }
    // Applied after upAxis was stored, so the roll never feeds back into the easing.
    if (roll != 0.0f) RollAboutForward(m, roll);

    float p[3];
    VectorCopy(p, inputs.drawn);   // between the last two physics steps, as drawn
    p[1] -= inputs.eyeHeight;
    // Raises the model so that its lowest point ends heightOffset above the ground point, in model
    // units. With offset 0.1, lowest -0.4 and scale 2 the lift is 1.0.
    const float lift = (heightOffset - inputs.lowest) * scale;
    for (int i = 0; i < 3; ++i) {
        p[i] += lift * m[3 + i];
        // Subtracted, so a positive forwardOffset moves the model backwards along its forward row.
        p[i] -= scale * forwardOffset * m[6 + i];
        p[i] += scale * sideOffset * m[i];
    }
    // Both at once: the scene enters the model where it now stands while it is at hand.
    modelInstance->SetPlacement(m, p);

    lastPose = inputs;
    // Read back rather than copied from m and p, so the next comparison is with what the instance
    // itself reports.
    modelInstance->GetOrientation(lastOrientation);
    modelInstance->GetPosition(lastPosition);
    havePose = true;
}

void CAgent::UpdateVisibility() {
    if (!g_pGameClient || !modelInstance) {
        visible = 0;
        return;
    }
    if (modelInstance->IsVisible()) {
        visible = 1;
        return;
    }
    float p[3] = {0, 0, 0};
    modelInstance->GetPosition(p);
    // Twice the bounding radius also counts a model just outside the view as visible.
    visible = g_pRender && g_pRender->IsSphereVisible(p, 2.0f * modelInstance->GetBoundingRadius()) ? 1 : 0;
}

void CAgent::UpdateWaterSplash(int force) {
    if (!body || !g_pGame || !g_pRender) return;
    if (!force && clock <= nextSplashTime) return;
    const float r = Rand01() * 2.0f - 1.0f;
    // The next splash is due 0.1 to 0.3 after this one when moving, 0 to 1 when slow, for r from
    // -1 to 1. The time is set before water is looked for, so a dry try waits too.
    if (speed >= 1.0f) nextSplashTime = clock + 0.2f + r * 0.1f;
    else nextSplashTime = clock + 0.5f + r * 0.5f;
    float p[3];
    VectorCopy(p, body->GetPosition());
    p[1] -= body->GetState()->eyeHeight;
    if (force) p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0) + 0.1f;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* level = g_pGame->GetWorld();
    if (w < 0 || !level) return;
    COrvelModelInstance* area = level->GetChild(w);
    if (!area) return;
    tagModelDesc desc;
    desc.file = kSplashModel;
    desc.pos[0] = p[0];
    desc.pos[1] = area->GetSurfaceHeight() + 0.1f;
    desc.pos[2] = p[2];
    DegreesToUVN(0.0f, -((Rand01() * 2.0f - 1.0f) * 180.0f), 0.0f, desc.orient);
    // Splash models never end by themselves in our engine: an agent keeps its last few and
    // lets the oldest go, so wading does not fill the scene.
    if (splashes[nextSplash] >= 0) g_pRender->ReleaseModel(splashes[nextSplash]);
    // A failed load stores a negative handle, which the release check above treats as an empty
    // slot.
    splashes[nextSplash] = g_pRender->LoadModel(&desc);
    nextSplash = (nextSplash + 1) % SPLASH_COUNT;
}

void CAgent::AddHurtMark(COrvelRaycaster* hit, const char* texture) {
    if (!modelInstance || !hit || !g_pRender) return;
    CModelCallback* callback = modelInstance->GetCallback();
    CAttachmentSet* set = IsAttachmentSet(callback) ? static_cast<CAttachmentSet*>(callback) : nullptr;
    // A set of capacity 0 would remove the mark again at once, so none is projected.
    if (set && set->GetCapacity() == 0) return;
    if (!skeleton) return;
    float direction[3];
    VectorCopy(direction, hit->GetHitNormal());
    // The mark is projected into the surface, against its normal.
    VectorScale(direction, -1.0f);
    const int image = g_pRender->GetResourceByName(texture ? texture : kHurtMark, 1.0f);
    const int mark = skeleton->ProjectMark(hit->GetHitPosition(), 1.0f, direction, image, 1.0f);
    if (mark >= 0 && set) set->AddMark(mark);
}

// Extends the current velocity in a straight line: x = 10 moving at 2 gives 13 after 1.5. Without
// a body the result is the origin.
void CAgent::PredictPosition(float out[3], float seconds) const {
    if (!out) return;
    if (!body) {
        VectorClear(out);
        return;
    }
    for (int i = 0; i < 3; ++i) out[i] = body->GetPosition()[i] + body->GetVelocity()[i] * seconds;
}
