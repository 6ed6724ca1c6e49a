// The weapon's shoot, reload and third-person animations and its spent casings.
#include <cmath>
#include "agents/Hunter.h"
#include "data/DatabaseModelLists.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "engine/Numbers.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/Weapon.h"

namespace {
// The weapon's movement animations and the hunter's body channels they follow.
constexpr int kMovementAnims[5] = {ITEM_TPANIM_WALK, ITEM_TPANIM_RUN, ITEM_TPANIM_CROUCH, ITEM_TPANIM_STOP, ITEM_TPANIM_TURN};
// Units per second along the direction of the throw node. EjectCasing adds the owner's own
// velocity on top.
constexpr float kCasingSpeed = 8.0f;
// Seconds after ejectTime at which the alpha begins to drop by 1 per second, so a casing lasts
// about 11 seconds in all.
constexpr float kCasingFadeAfter = 10.0f;
constexpr float kCasingRestHeight = 1.0f;
}  // namespace

// Turns the time left in shotTimer into a position t from 0 to 1 and derives the hands pose, the
// pump phase and the casing event from it. With a latency of 2 s and 0.5 s left, t is 0.75, and a
// 41-frame animation stands at x = 40 x 0.75 = 30.
void CWeapon::AnimateShoot() {
    if (shotTimer == 0.0f || !profile || !owner) return;
    const float latency = profile->Get(ITEM_USE_LATENCY);
    const float t = latency > 0.0f ? (latency - shotTimer) / latency : 1.0f;
    // The third-person animation stands in for the frame count, so the frame events below still
    // work without a first-person one.
    COrvelResource* animation = fpAnims[ITEM_ANIM_SHOOT] ? fpAnims[ITEM_ANIM_SHOOT] : tpAnims[ITEM_TPANIM_SHOOT];
    const float x = LastFrameOf(animation) * t;
    // A frame that went back means a new shot. Starting over at -1 lets even an eject frame of 0
    // count as crossed.
    if (x < lastShootFrame) lastShootFrame = -1.0f;
    if (COrvelSkeleton* hands = owner->GetHandsSkeleton())
        PlayAt(hands, fpMaps[ITEM_ANIM_SHOOT], fpAnims[ITEM_ANIM_SHOOT], t, 1.0f, "SHOOT");
    const float first = profile->Get(ITEM_SHOOT_FIRST_FRAME), last = profile->Get(ITEM_SHOOT_LAST_FRAME);
    // Outside the window the phase keeps its last value. With frames 10 to 30, x = 15 gives 0.25.
    if (first <= x && x <= last) shootPhase = last > first ? (x - first) / (last - first) : 0.0f;
    const float eject = profile->Get(ITEM_SHELL_EJECT_FRAME);
    // True only on the step that crosses the frame: with eject at 12, going from 11.4 to 12.3 sets
    // the flag. PostRender then makes the casing.
    if (x >= eject && lastShootFrame < eject) casingPending = 1;
    // UpdateWorld copies the phase into previousShootPhase, so this catches the step on which the
    // phase leaves 0. Without that copy the sound would repeat on each call.
    if (previousShootPhase == 0.0f && shootPhase != 0.0f && GetFileName(ITEM_FILE_SOUND_PUMP)) {
        PlaySound(ITEM_FILE_SOUND_PUMP);
        MakeNoise(NOISE_WEAPON_RELOAD);
    }
    if (COrvelModelInstance* model = GetModelByCamera())
        if (shootPhase != 0.0f)
            model->SetAnimationTime(static_cast<float>(model->GetAnimationFrameCount() - 1) * shootPhase);
    // Stored last, because both the restart test and the eject test need the frame of the previous
    // call.
    lastShootFrame = x;
}

// The duration is reduced by skill before the position is taken: a reload time of 4 s at skill 1
// becomes 2 s, so 0.5 s left gives t = 0.75. reloadTimer must count down from that same reduced
// length. When the method returns early, reloadFrame keeps its old value.
void CWeapon::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    const float r = ReducedBySkill(profile->Get(ITEM_RELOAD_TIME));
    const float t = r > 0.0f ? (r - reloadTimer) / r : 1.0f;
    PlayAt(owner->GetHandsSkeleton(), fpMaps[ITEM_ANIM_RELOAD], fpAnims[ITEM_ANIM_RELOAD], t, 1.0f, "RELOAD");
    reloadFrame = LastFrameOf(fpAnims[ITEM_ANIM_RELOAD]) * t;
}

// Layers three things on the body in order: the movement channels, the aim pose, then the shot. p
// is the raise progress and scales each weight, so the poses blend in as the weapon comes up.
void CWeapon::AnimateThirdPerson(float p) {
    COrvelSkeleton* body = owner ? owner->GetSkeleton() : nullptr;
    if (!body || !profile) return;
    for (int channel = 0; channel < 5; ++channel) {
        const int a = kMovementAnims[channel];
        COrvelResource* animation = tpAnims[a];
        const CHunterAnimState* record = owner->GetAnimationRecord(channel);
        if (!animation || !tpMaps[a] || !record) continue;
        // The hunter's own animation of the channel sets the scale; none (or no frames) gives 0.
        COrvelResource* own = owner->modelLists ? owner->modelLists->animations[channel] : nullptr;
        const int ownFrames = own ? own->GetCount() : 0;
        const float n = LastFrameOf(animation);
        // Keeps the weapon's animation in step with the hunter's own, whatever their lengths.
        // Frame 5 of the hunter's 20 with n = 40 gives x = 10.
        float x = ownFrames > 0 ? n * (record->frame / static_cast<float>(ownFrames)) : 0.0f;
        if (!std::isfinite(x)) x = 0.0f;
        int f0 = FloatFloorToInt(x);
        if (f0 < 0) f0 = 0;
        if (f0 > static_cast<int>(n)) f0 = static_cast<int>(n);
        // Movement loops, so the frame after the last one is 0. The shot below holds its last
        // frame instead.
        const int f1 = f0 + 1 > static_cast<int>(n) ? 0 : f0 + 1;
        float blend = x - static_cast<float>(f0);
        blend = blend < 0.0f ? 0.0f : blend > 1.0f ? 1.0f : blend;
        // Channel 0 ignores the recorded weight and stays at full strength as the base for the
        // other channels.
        float weight = (channel == 0 ? 1.0f : record->weight) * p;
        if (!std::isfinite(weight)) weight = 0.0f;
        if (!body->PlayAnimation(tpMaps[a], animation, static_cast<float>(f0), static_cast<float>(f1), blend, weight) &&
            g_pLog)
            g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = %s)", profile->name.c_str(),
                          ITEM_TPANIM_NAMES[a]);
    }
    if (aimProgress != 0.0f && tpAnims[ITEM_TPANIM_AIM]) {
        // The weight is full from an aim progress of 0.25 on, while the frame itself follows the
        // progress over its whole range.
        float w = 4.0f * aimProgress;
        w = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
        previousTpAimFrame = tpAimFrame;
        tpAimFrame = LastFrameOf(tpAnims[ITEM_TPANIM_AIM]) * aimProgress;
        PlayAt(body, tpMaps[ITEM_TPANIM_AIM], tpAnims[ITEM_TPANIM_AIM], aimProgress, w * p, "TP_AIM");
    }
    // The shot pose holds full weight while pending, then fades out within a third of a second.
    if (!tpShotPending) {
        tpShotWeight -= 3.0f * frameTime;
        tpShotWeight = tpShotWeight < 0.0f ? 0.0f : tpShotWeight > 1.0f ? 1.0f : tpShotWeight;
    } else {
        tpShotWeight = 1.0f;
    }
    COrvelResource* shoot = tpAnims[ITEM_TPANIM_SHOOT];
    if (tpShotWeight != 0.0f && shoot && tpMaps[ITEM_TPANIM_SHOOT]) {
        const float latency = profile->Get(ITEM_USE_LATENCY);
        // Once shotTimer is 0, t is 1, so the fade-out holds the last frame.
        const float t = latency > 0.0f ? (latency - shotTimer) / latency : 1.0f;
        const float n = LastFrameOf(shoot);
        float x = n * t;
        if (!std::isfinite(x)) x = 0.0f;
        int f0 = FloatFloorToInt(x);
        if (f0 < 0) f0 = 0;
        if (f0 > static_cast<int>(n)) f0 = static_cast<int>(n);
        int f1 = f0 + 1;
        // Reaching the last frame ends the pending state, and the fade starts on the next call.
        // With n = 30 and x = 30, f1 would be 31 and is held at 30.
        if (f1 > static_cast<int>(n)) {
            tpShotPending = 0;
            f1 = static_cast<int>(n);
        }
        float blend = x - static_cast<float>(f0);
        blend = blend < 0.0f ? 0.0f : blend > 1.0f ? 1.0f : blend;
        if (!body->PlayAnimation(tpMaps[ITEM_TPANIM_SHOOT], shoot, static_cast<float>(f0), static_cast<float>(f1), blend,
                                 p * tpShotWeight) &&
            g_pLog)
            g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = TP_SHOOT)", profile->name.c_str());
    }
}

// A missing holder counts as permission to animate. The phase is copied even while the weapon is
// lowered, and it must come after AnimateShoot has compared the two values.
int CWeapon::UpdateWorld() {
    if (!IsLowered() && owner) {
        CHunterHolder* holder = owner->GetHolder();
        if (!holder || holder->AllowsWalking() == 1) AnimateThirdPerson(raiseProgress);
    }
    previousShootPhase = shootPhase;
    return 1;
}

// The flag is cleared even when EjectCasing gives up early, so a shot yields at most one casing
// and is not retried.
int CWeapon::PostRender() {
    if (casingPending) {
        EjectCasing();
        casingPending = 0;
    }
    return 1;
}

void CWeapon::EjectCasing() {
    const char* file = GetFileName(ITEM_FILE_MODEL_USED_BULLET);
    if (!file || !owner || !g_pRender) return;
    const int firstPerson = IsFirstPerson();
    COrvelModelInstance* source = nullptr;
    // The casing leaves the model that matches the camera; the nodes of the other model are not
    // tried.
    if (owner->GetHandsInstance() && firstPerson) source = GetFirstPersonModel();
    else if (owner->GetModelInstance() && !firstPerson) source = GetThirdPersonModel();
    if (!source) return;
    // Both nodes first: a casing is placed only when it can also be thrown.
    tagNodeRecord port, throwNode;
    if (!source->GetNodePosition("@bullet", &port) || !source->GetNodePosition("@bullet_dir", &throwNode)) return;
    tagModelDesc desc;
    desc.file = file;
    VectorCopy(desc.pos, port.pos);
    float forward[3], up[3], right[3];
    VectorCopy(forward, port.dir);
    VectorNormalize(forward);
    VectorCopy(up, port.up);
    // Right is up x forward, and up is then rebuilt as forward x right, which makes the three axes
    // perpendicular even when the node's up is tilted. Forward (0,0,1) and up (0,1,0) give right
    // (1,0,0).
    right[0] = up[1] * forward[2] - up[2] * forward[1];
    right[1] = up[2] * forward[0] - up[0] * forward[2];
    right[2] = up[0] * forward[1] - up[1] * forward[0];
    VectorNormalize(right);
    // If up is parallel to forward there is no right axis, and the description keeps its default
    // orientation.
    if (VectorDot(right, right) > 0.0f && VectorDot(forward, forward) > 0.0f) {
        up[0] = forward[1] * right[2] - forward[2] * right[1];
        up[1] = forward[2] * right[0] - forward[0] * right[2];
        up[2] = forward[0] * right[1] - forward[1] * right[0];
        for (int i = 0; i < 3; ++i) {
            desc.orient[i] = right[i];
            desc.orient[3 + i] = up[i];
            desc.orient[6 + i] = forward[i];
        }
    }
    const int handle = g_pRender->LoadModel(&desc);
    COrvelModelInstance* casingModel = handle >= 0 ? g_pRender->GetModelInstance(handle) : nullptr;
    if (!casingModel) {
        if (handle >= 0) g_pRender->ReleaseModel(handle);
        return;
    }
    // Hidden from the start behind a scope, so it does not flash up before UpdateCasings first
    // sets its alpha.
    if (firstPerson && fpScopeLink >= 0) casingModel->SetAlpha(0.0f);
    CCasingRecord casing;
    VectorCopy(casing.position, desc.pos);
    float throwDirection[3];
    VectorCopy(throwDirection, throwNode.dir);
    VectorNormalize(throwDirection);
    const float* velocity = owner->GetBody() ? owner->GetBody()->GetVelocity() : nullptr;
    // A throw along (1,0,0) from an owner moving at (0,0,3) starts at (8,0,3).
    for (int i = 0; i < 3; ++i) casing.velocity[i] = kCasingSpeed * throwDirection[i] + (velocity ? velocity[i] : 0.0f);
    casing.ejectTime = time;
    casing.model = handle;
    casings.push_back(casing);
}

// Moves, fades and finally releases the casings. The index advances only when nothing was erased,
// because erasing shifts the next record into the same place.
void CWeapon::UpdateCasings() {
    const float dt = frameTime;
    const int hidden = IsFirstPerson() && fpScopeLink >= 0;
    for (size_t i = 0; i < casings.size();) {
        CCasingRecord& c = casings[i];
        if (time - c.ejectTime > kCasingFadeAfter) c.alpha -= dt;
        COrvelModelInstance* model = g_pRender ? g_pRender->GetModelInstance(c.model) : nullptr;
        // Kept apart from c.alpha so that hiding a casing behind the scope does not make it
        // expire.
        float shown = c.alpha;
        if (c.state == 0) {
            float next[3];
            for (int k = 0; k < 3; ++k) next[k] = c.position[k] + c.velocity[k] * dt;
            if (g_pGame) {
                const float ground = g_pGame->GetTerrainHeight(next[0], next[2], 0) + kCasingRestHeight;
                // Landing clamps the height and ends the motion for good. On terrain at 50, a next
                // height of 50.6 becomes 51.
                if (next[1] < ground) {
                    next[1] = ground;
                    c.state = 1;
                }
            }
            VectorCopy(c.position, next);
            if (model) model->SetPosition(c.position);
            const float v = std::sqrt(VectorDot(c.velocity, c.velocity));
            if (v != 0.0f) {
                // Drag takes 40% of the speed per second and keeps the direction: 8 becomes 7.68
                // after 0.1 s. The clamp stops a step above 2.5 s from reversing the motion.
                float slower = v - v * dt * 0.4f;
                if (slower < 0.0f) slower = 0.0f;
                VectorScale(c.velocity, slower / v);
            }
            // The downward acceleration itself grows, reaching its limit of 200 after 2 s. It
            // changes the velocity after the move, so it shows on the next step.
            c.fallRate += 100.0f * dt;
            if (c.fallRate > 200.0f) c.fallRate = 200.0f;
            c.velocity[1] -= c.fallRate * dt;
            if (hidden) shown = 0.0f;
        }
        if (model) model->SetAlpha(shown > 0.0f ? shown : 0.0f);
        if (c.alpha < 0.0f) {
            // The record holds the engine handle, so the model must be released before the record
            // goes.
            if (g_pRender) g_pRender->ReleaseModel(c.model);
            casings.erase(casings.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}
