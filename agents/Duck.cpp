/*
 * Steers a duck over water deep enough for it, makes it dive now and then, and lets it sink once
 * hit. The state runs one way through duckState: 3 swimming, 0 sinking, 2 lying on the bottom. Hit
 * or SetAction takes it from 3 to 0, and Think takes it from 0 to 2. Think turns the chosen
 * direction into body controls, while UpdateAfterPhysics plays the animation and starts dives,
 * which UpdateAnimation ends. Init has to succeed first, because it fills the two depths that
 * Think and ProbeSwimDirection work with.
 */
#include "agents/Duck.h"
#include <cmath>
#include <new>
#include <string>
#include "data/BoneTranslation.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "engine/Systems.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "session/GameClient.h"

namespace {
// Writes the surface height on success and leaves it untouched on false, so callers test the
// result before reading it.
bool SurfaceAt(const float p[3], float* surface) {
    if (!g_pGame || !g_pGame->GetWorld()) return false;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    if (!area) return false;
    *surface = area->GetSurfaceHeight();
    return true;
}
}  // namespace

CDuck::~CDuck() { CAgent::Release(); }

// A negative level gives the most specific type, which is how the error messages below index
// AGENT_TYPE_NAMES.
int CDuck::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_DUCK;
    return CAnimal::GetType(level);
}

// Sounds are ignored, so a noise changes neither the course nor the state.
void CDuck::HearSound(const float*, int, CAgent*, float) {}

// Tests one point 50 units ahead: it must lie inside the physics limits, over a water area, and
// over enough depth. With the surface at 100 and the ground at 60 the depth is 40, which passes
// while minimumWaterDepth is below 40.
int CDuck::ProbeSwimDirection(const float d[3]) {
    if (!body || !g_pGame || !d) return 0;
    const float* at = body->GetPosition();
    const float p[3] = {at[0] + 50.0f * d[0], at[1], at[2] + 50.0f * d[2]};
    CPhysicsLimits limits;
    if (g_pGame->GetPhysics()) g_pGame->GetPhysics()->GetLimits(&limits);
    if (p[0] < -limits.xExtent || p[0] > limits.xExtent || p[2] < -limits.zExtent || p[2] > limits.zExtent) return 0;
    float surface = 0.0f;
    if (!SurfaceAt(p, &surface)) return 0;
    return surface - g_pGame->GetTerrainHeight(p[0], p[2], 0) > minimumWaterDepth ? 1 : 0;
}

void CDuck::Think() {
    if (!body || !g_pGame) return;
    const float dt = frameTime;
    // Controls are cleared before any branch, so a duck that gets no new ones below keeps none
    // from the previous call.
    body->ClearControls();
    if (!remote && duckState == 3) {
        // The kept direction is probed again on each call, since the duck moves between calls. A
        // failure forces a new choice just below, except during a dive, when the duck merely stops
        // pushing forward.
        if (!ProbeSwimDirection(swimDirection)) directionValid = 0;
        if (!diving && (!directionValid || !(clock < duckNextDirectionTime))) {
            duckNextDirectionTime = clock + 2.0f + 2.0f * Rand01();
            directionValid = 0;
            // Each try overwrites swimDirection. The twelfth is taken without a probe and leaves
            // directionValid at 0, so the duck turns towards it without going forward, and the
            // next call outside a dive chooses again.
            for (int i = 0; i < 12; ++i) {
                float d[3] = {2.0f * Rand01() - 1.0f, 0.0f, 0.0f};
                d[2] = 2.0f * Rand01() - 1.0f;
                VectorNormalize(d);
                VectorCopy(swimDirection, d);
                if (i < 11 && ProbeSwimDirection(d)) {
                    directionValid = 1;
                    break;
                }
            }
        }
        AvoidMapBorders(swimDirection);
        float pitch = 0.0f, heading = 0.0f;
        VectorToAngles(swimDirection, &pitch, &heading);
        const float yaw = body->GetYaw();
        AngleDiff(&heading, yaw, 1);
        const float turned = Approach(yaw, heading, 2.5f * dt);
        // The control carries the step with its sign reversed: if easing moves the yaw from 10 to
        // 12, PHYS_TURN gets -8.
        body->SetControl(PHYS_TURN, (yaw - turned) * 4.0f);
        body->SetControl(PHYS_SPEED, 1.0f);
        // The body swims along its own heading, which lags behind the new direction while it
        // turns: it goes forward only while that way holds water too, or it would swim ashore.
        float facing[3];
        AnglesToVector(0.0f, yaw, facing);
        facing[1] = 0.0f;
        if (directionValid && ProbeSwimDirection(facing)) body->SetControl(PHYS_FORWARD, 1.0f);
    }
    // Replicas come here too, although they skip the steering above.
    if (duckState == 3) {
        HoldInWater(swimDepth);
        return;
    }
    if (duckState != 0) return;
    // Sinks by one unit per unit of frameTime; the new height takes effect at SetPosition, after
    // it has been held to the bottom.
    float p[3] = {body->GetPosition()[0], body->GetPosition()[1] - dt, body->GetPosition()[2]};
    // The free-moving body of a swimmer meets no ground of its own: it lies on the bottom once
    // its eye point reaches the eye height above the ground.
    const float bottom = g_pGame->GetTerrainHeight(p[0], p[2], 0) + body->GetState()->eyeHeight;
    if (p[1] < bottom) p[1] = bottom;
    body->SetPosition(p);
    if (body->IsOnGround() || p[1] <= bottom) {
        duckState = 2;
        alignToGround = 1;
    }
}

int CDuck::UpdateAfterPhysics() {
    UpdateSpeed();
    UpdateVisibility();
    UpdateOrientation();
    UpdateAnimation();
    UpdateBloodPool();
    if (!IsDead()) UpdateWaterSplash(0);
    // A dive needs its animation to end it: without DIVE animations the duck never dives, where
    // it would otherwise stay slow and stop choosing directions for the rest of the hunt.
    if (duckState == 3 && clock > nextDiveTime) {
        if (IsActionAvailable(ANIMAL_ACTION_DIVE) && profile && body) {
            diving = 1;
            // The dive speed stays until UpdateAnimation reaches the end of the dive. For a
            // maxVelocity of 3.6 it is about 0.67, against 10 afterwards.
            body->GetState()->maxSpeed = profile->maxVelocity / 5.36f;
        }
        // Set even when no dive could start, so the next attempt is 30 to 60 seconds away and not
        // on the next update.
        nextDiveTime = clock + 30.0f + 30.0f * Rand01();
    }
    if (!IsDead() && profile && body) {
        const bool calls = init.gender != GENDER_FEMALE || !profile->randomSoundOnlyMale;
        const std::string& file = profile->soundFiles[ANIMAL_SOUND_RANDOM];
        if (calls && !file.empty()) {
            // Zero means not yet scheduled: the first pass just picks a time, so the first call is
            // heard after 10 to 20 seconds.
            if (nextRandomVoiceTime == 0.0f) {
                nextRandomVoiceTime = clock + 10.0f + 10.0f * Rand01();
            } else if (clock > nextRandomVoiceTime) {
                Play3DSound(file.c_str(), body->GetPosition(), soundVolumeFactor);
                nextRandomVoiceTime = clock + 10.0f + 10.0f * Rand01();
            }
        }
    }
    return 1;
}

// An unseen duck counts as success, with nothing played and nothing logged. Callers must have
// checked boneRecord and the action's first resource, since both are used here without a test.
int CDuck::ApplyLayer(int action, float frameA, float frameB, float blend, float weight, const char* label) {
    if (!visible) return 1;
    tagBoneMap* map = boneRecord->animationIds[action].empty() ? nullptr : boneRecord->animationIds[action][0];
    if (PlayBoneAnimation(map, boneRecord->resources[action][0], frameA, frameB, blend, weight)) return 1;
    if (g_pLog)
        g_pLog->Error("APPLYING ANIMATION BONES ERROR! (AGENT = %s, ACTION = %s)", AGENT_TYPE_NAMES[GetType(-1)], label);
    return 0;
}

// Layers are applied in the order swim, neck and head, dive, death. Frame positions advance
// whether or not the duck is visible, so a dive also ends out of sight and the speed is restored.
void CDuck::UpdateAnimation() {
    const float dt = frameTime;
    if (!IsDead()) {
        if (clock > nextHeadTurnTime) {
            nextHeadTurnTime = clock + 1.0f + 3.0f * Rand01();
            headYawTarget = (2.0f * Rand01() - 1.0f) * 45.0f;
        }
    } else {
        headYawTarget = 0.0f;
    }
    headYaw = Approach(headYaw, headYawTarget, 5.0f * dt);
    if (!boneRecord || !profile) return;
    auto has = [this](int action) { return !boneRecord->resources[action].empty() && boneRecord->resources[action][0]; };
    // A rate of 0 frames a second holds the frame.
    auto rate = [this](int action) {
        // A larger animFPS plays slower: 30 gives 30 frames a second, 60 gives 15.
        const float fps = profile->actions[action].animFPS;
        return fps > 0.0f ? 900.0f / fps : 0.0f;
    };
    // Splits a position into two neighbouring frames and a blend between them. With last 9,
    // position 9.25 gives frames 9 and 0 with blend 0.25 when wrapping, and 9 and 9 when not.
    auto frames = [](int last, float position, bool wrap, int* f0, int* f1, float* t) {
        *f0 = FloatFloorToInt(position);
        *f0 = *f0 < 0 ? 0 : (*f0 > last ? last : *f0);
        *f1 = *f0 + 1;
        if (*f1 > last) *f1 = wrap ? 0 : last;
        *f1 = *f1 < 0 ? 0 : (*f1 > last ? last : *f1);
        const float f = position - static_cast<float>(*f0);
        *t = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    };
    // framePosition wraps at n while runningFrames keeps growing: with n 20, a step of 1 from 19.5
    // leaves framePosition at 0.5.
    auto advance = [](CAnimationState& s, float step, float n) {
        s.previousFramePosition = s.framePosition;
        s.framePosition += step;
        s.previousRunningFrames = s.runningFrames;
        s.runningFrames += step;
        s.framePosition = n > 0.0f ? std::fmod(s.framePosition, n) : 0.0f;
        if (!std::isfinite(s.framePosition)) s.framePosition = 0.0f;
    };

    if (duckState == 3 && has(ANIMAL_ACTION_SWIM)) {
        const int n = boneRecord->resources[ANIMAL_ACTION_SWIM][0]->GetCount();
        const float gait = profile->actions[ANIMAL_ACTION_SWIM].speed;
        float pace = 1.0f;
        // A Speed of 0 leaves the pace out, as the land animals' blend does.
        if (gait != 0.0f) {
            // Paddling slows with the duck but does not exceed the animation's own rate:
            // speedRatio 0.5 with a gait of 0.8 gives a pace of 0.625.
            pace = speedRatio / gait;
            pace = pace < 0.0f ? 0.0f : (pace > 1.0f ? 1.0f : pace);
        }
        CAnimationState& s = primaryStates[ANIMAL_ACTION_SWIM];
        advance(s, rate(ANIMAL_ACTION_SWIM) * pace * dt, static_cast<float>(n));
        int f0, f1;
        float t;
        frames(n - 1 > 0 ? n - 1 : 0, s.framePosition, true, &f0, &f1, &t);
        ApplyLayer(ANIMAL_ACTION_SWIM, static_cast<float>(f0), static_cast<float>(f1), t, 1.0f, "SWIM");
    }

    if (visible && skeleton) {
        static const char* const kNeck[4] = {"Neck", "Neck1", "Neck2", "Neck3"};
        int bones[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            bones[i] = skeleton->FindBone(kNeck[i]);
            if (bones[i] >= 0) ++count;
        }
        float m[9];
        for (int i = 0; i < 4; ++i) {
            if (bones[i] < 0) continue;
            // The neck bones found share half of the yaw and the head takes the other half. A yaw
            // of 40 over four bones gives 5 each and 20 for the head. Reaching this line means at
            // least one bone was found, so count is not zero.
            DegreesToUVN(0.0f, headYaw * 0.5f / static_cast<float>(count), 0.0f, m);
            SetBoneRotation(bones[i], m);
        }
        const int head = skeleton->FindBone("Head");
        if (head >= 0) {
            DegreesToUVN(0.0f, headYaw * 0.5f, 0.0f, m);
            SetBoneRotation(head, m);
        }
        // Neck1 to Neck3 may be absent without a message; the share is then split among fewer
        // bones.
        for (const char* missing : {bones[0] < 0 ? "Neck" : nullptr, head < 0 ? "Head" : nullptr})
            if (missing && g_pLog)
                g_pLog->Error("BONE NOT FOUND! (AGENT = %s, FILENAME = %s, BONE = %s)", AGENT_TYPE_NAMES[GetType(-1)],
                              modelInstance ? modelInstance->GetFileName() : "", missing);
    }

    if (diving && duckState == 3 && has(ANIMAL_ACTION_DIVE)) {
        const int n = boneRecord->resources[ANIMAL_ACTION_DIVE][0]->GetCount();
        const int last = n - 1 > 0 ? n - 1 : 0;
        CAnimationState& s = primaryStates[ANIMAL_ACTION_DIVE];
        advance(s, rate(ANIMAL_ACTION_DIVE) * dt, static_cast<float>(n));
        int f0, f1;
        float t;
        frames(last, s.framePosition, true, &f0, &f1, &t);
        // The dive ends on reaching the last frame, before the animation wraps: with 20 frames, at
        // position 19. A single-frame animation ends at once.
        if (f0 + 1 > last) {
            diving = 0;
            s.framePosition = 0.0f;
            if (body) body->GetState()->maxSpeed = profile->maxVelocity / 0.36f;
        } else {
            ApplyLayer(ANIMAL_ACTION_DIVE, static_cast<float>(f0), static_cast<float>(f1), t, 1.0f, "DIVE");
        }
    }

    if (duckState != 3 && has(ANIMAL_ACTION_DIE)) {
        const int n = boneRecord->resources[ANIMAL_ACTION_DIE][0]->GetCount();
        const int last = n - 1 > 0 ? n - 1 : 0;
        deathFramePosition += rate(ANIMAL_ACTION_DIE) * dt;
        if (!std::isfinite(deathFramePosition)) deathFramePosition = 0.0f;
        // The death pose fades in over the first third of the animation: with 30 frames, position
        // 5 gives weight 0.5 and position 10 gives 1.
        float w = n > 0 ? 3.0f * deathFramePosition / static_cast<float>(n) : 1.0f;
        deathWeight = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
        if (deathFramePosition < static_cast<float>(n)) {
            int f0 = FloatFloorToInt(deathFramePosition);
            f0 = f0 < 0 ? 0 : (f0 > last ? last : f0);
            int f1 = f0 + 1 > last ? last - 1 : f0 + 1;
            f1 = f1 < 0 ? 0 : (f1 > last ? last : f1);
            float t = deathFramePosition - static_cast<float>(f0);
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            ApplyLayer(ANIMAL_ACTION_DIE, static_cast<float>(f0), static_cast<float>(f1), t, deathWeight, "DIE[HIT]");
        }
    }
}

// One hit is enough whatever the damage, and later hits are ignored because the state has left 3.
// A replica hit by a local shooter falls here at once and the hit is also queued for the server.
void CDuck::Hit(const float*, float damage, float distance, CAgent* shooter, int) {
    if (duckState != 3) return;
    duckState = 0;
    currentAction = ANIMAL_ACTION_DIE;
    if (groupId == id) ElectGroupLeader();
    if (remote && shooter && !shooter->IsRemote())
        if (CNetClient* client = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr)
            client->QueueAnimalHit(remoteId, 0, damage, distance);
}

// Replicas accept death and no other action. A repeated death is dropped, so a duck already on the
// bottom is not set sinking again.
void CDuck::SetAction(int action) {
    if (!remote || action != ANIMAL_ACTION_DIE || currentAction == ANIMAL_ACTION_DIE) return;
    duckState = 0;
    currentAction = ANIMAL_ACTION_DIE;
}

int CDuck::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    if (!CreateSwimmer(&swimDepth, &minimumWaterDepth)) return 0;
    nextDiveTime = clock + 30.0f + 30.0f * Rand01();
    diving = 0;
    return 1;
}
