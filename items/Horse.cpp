/*
 * Runs a horse that a hunter can ride: its controls, ground contact, gaits, hoof sounds and idle
 * life. While ridden, UpdateControl turns input into the body's control channels and a steering
 * direction; UpdateWorld then settles the model, picks a gait from those channels, blends the
 * animations and seats the rider on the model. Horse and rider play matching animations from the
 * same frame numbers, each on its own skeleton. The weights and frame counters in channels carry
 * over from one update to the next, and so does headTurn, which steering and idle glances share.
 */
#include "items/Horse.h"
#include <cmath>
#include <string>
#include "agents/Hunter.h"
#include "data/ControlActions.h"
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
#include "engine/Systems.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"

namespace {
// The channels with a horse animation, and the rider channel each one drives.
constexpr int HORSE_CHANNELS[5] = {ITEM_TPANIM_WALK, ITEM_TPANIM_TROT, ITEM_TPANIM_RUN, ITEM_TPANIM_STOP, ITEM_TPANIM_TURN};
// Whatever is not one of the first four yields the turn channel, so pass only values from
// HORSE_CHANNELS.
constexpr int RiderChannel(int c) {
    return c == ITEM_TPANIM_WALK   ? ITEM_TPANIM_HUNTER_WALK
           : c == ITEM_TPANIM_TROT ? ITEM_TPANIM_HUNTER_TROT
           : c == ITEM_TPANIM_RUN  ? ITEM_TPANIM_HUNTER_RUN
           : c == ITEM_TPANIM_STOP ? ITEM_TPANIM_HUNTER_STOP
                                   : ITEM_TPANIM_HUNTER_TURN;
}
// Hoof frames of the gaits.
constexpr int WALK_HOOFS[3] = {8, 20, 32};
constexpr int TROT_HOOFS[2] = {12, 24};
constexpr int RUN_HOOFS[1] = {5};
constexpr int TURN_HOOFS[2] = {5, 19};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
float Draw01() { return static_cast<float>(OrvelRand()) / 32767.0f; }

// A map whose skeleton is still there is removed through that skeleton; otherwise only its memory
// is freed. The pointer is cleared in both cases, so a second Release finds nothing to free.
void FreeMap(COrvelSkeleton* skeleton, tagBoneMap*& map) {
    if (map) {
        if (skeleton) skeleton->RemoveAnimation(map);
        else FastFree(map);
    }
    map = nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

int CHorse::Init(CItemProfile* itemProfile, int index) {
    if (!CHunterHolder::Init(itemProfile, index) || !profile || !g_pRender) return 0;
    // Shifts the horse 50 units along x from the place the base class gave it.
    position[0] += 50.0f;
    up[0] = 0.0f, up[1] = 1.0f, up[2] = 0.0f;
    if (ModelDesc(GetFileName(ITEM_FILE_MODEL), &modelInstance) < 0 || !modelInstance) return 0;
    modelSkeleton = modelInstance->GetSkeleton();
    riderSkeleton = owner ? owner->GetSkeleton() : nullptr;
    if (!riderSkeleton || !modelSkeleton) return 0;
    // All ten animation names must be present before any is bound, since a gait without its rider
    // part could not be played.
    for (const int c : HORSE_CHANNELS)
        if (profile->tpAnims[c].empty() || profile->tpAnims[RiderChannel(c)].empty()) return 0;
    const int order[10] = {ITEM_TPANIM_WALK,        ITEM_TPANIM_TROT,        ITEM_TPANIM_RUN,         ITEM_TPANIM_STOP,
                           ITEM_TPANIM_TURN,        ITEM_TPANIM_HUNTER_WALK, ITEM_TPANIM_HUNTER_TROT, ITEM_TPANIM_HUNTER_RUN,
                           ITEM_TPANIM_HUNTER_STOP, ITEM_TPANIM_HUNTER_TURN};
    for (const int c : order) {
        // Relies on the numbering of the channels: the rider's all come at or after
        // ITEM_TPANIM_HUNTER_WALK, the horse's before it.
        const bool rider = c >= ITEM_TPANIM_HUNTER_WALK;
        // The animations are looked up by name and not loaded here, so one without a resource
        // makes Init fail.
        COrvelResource* res = g_pRender->GetResourceObject(g_pRender->GetResourceByName(profile->tpAnims[c].c_str()));
        if (!res) return 0;
        tagBoneMap* map = (rider ? riderSkeleton : modelSkeleton)->AddAnimation(res, 0, nullptr);
        (rider ? riderRes : horseRes)[c] = res;
        (rider ? riderMaps : horseMaps)[c] = map;
        // Maps bound before a failure stay in the arrays, where Release finds them.
        if (!map) return 0;
    }
    UpdatePhysics();
    occupied = 0;
    // The model owns its attachment set from here on.
    modelInstance->SetCallback(new CAttachmentSet(0));
    headTurn = 0.0f;
    steeringFlag = 0;
    // The first snort comes 15 to 65 from now and the first glance 10 to 30, so several horses do
    // not act in step.
    nextIdleSound = time + 15.0f + Draw01() * 50.0f;
    nextGlance = time + 10.0f + Draw01() * 20.0f;
    headTurnRate = 1.0f;
    return 1;
}

void CHorse::Release() {
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        FreeMap(modelInstance ? modelSkeleton : nullptr, horseMaps[c]);
        // The owner's skeleton may have been replaced since Init. The stored pointer is then only
        // compared, not used, and the map's memory is freed directly.
        FreeMap(owner && owner->GetSkeleton() == riderSkeleton ? riderSkeleton : nullptr, riderMaps[c]);
        horseRes[c] = riderRes[c] = nullptr;
    }
    riderSkeleton = nullptr;
    // The models go last, because the horse's maps are removed through the model's skeleton, which
    // must still exist.
    ReleaseModels();
}

// ---------------------------------------------------------------------------------------------
// Riding

void CHorse::GetPhysicsSettings(CPhysicsState* state) {
    if (!state) return;
    CVehicle::GetPhysicsSettings(state);
    // Crouch means walking pace on a horse, so it must not lower the eye. These values override
    // what CVehicle set just before.
    state->crouchLowersEye = 0;
    state->stepRate = 1.5f;
    state->swayBase = 0.35f;
    state->swayBySpeed = 0.25f;
    state->swayByCrouch = 0.5f;
    state->bobBase = 0.75f;
    state->bobBySpeed = 1.5f;
    state->bobByCrouch = 0.25f;
    state->landingRecovery = 4.0f;
    state->landingDip = 2.0f;
}

// Works from its arguments alone, so the caller stores the results. Forward wins over backward
// when both are held.
CHorse::tagRideOutput CHorse::ComputeRideControl(const tagDriveInput& in, float crouch, float speed, float dt,
                                                 float turnAngle, float ramp, float freeLookYaw) {
    tagRideOutput out;
    out.channels[5] = crouch;
    out.channels[6] = speed;
    out.channels[0] = in.forward ? 1.0f : 0.0f;
    if (out.channels[0] == 0.0f) {
        out.channels[1] = in.backward ? 1.0f : 0.0f;
        if (out.channels[1] != 0.0f) out.channels[5] = 1.0f;   // backing up always walks
    }
    // Walking forces the speed channel to 1, the same value that means a run without crouch;
    // ChooseGait therefore has to look at crouch first.
    if (out.channels[5] != 0.0f) out.channels[6] = 1.0f;
    const bool mouseSteers = in.useMouse && !in.freeLook;
    const bool held = in.lookUp || in.lookDown || in.turnRight || in.turnLeft || in.moveRight || in.moveLeft ||
                      (mouseSteers && in.mouseX != 0.0f);
    // Turning by key or mouse builds up over a quarter of a second: at dt = 0.05 the ramp grows by
    // 0.2 an update, and it falls to 0 at once when nothing is held.
    out.ramp = held ? (ramp + 4.0f * dt < 1.0f ? ramp + 4.0f * dt : 1.0f) : 0.0f;
    float s = 0.0f;
    out.steering = STEER_NONE;
    if (in.turnRight || in.moveRight || (mouseSteers && in.mouseX > 0.0f)) {
        s = turnAngle;
        out.steering = STEER_RIGHT;
    }
    if (in.turnLeft || in.moveLeft || (mouseSteers && in.mouseX < 0.0f)) {
        s -= turnAngle;
        out.steering = STEER_LEFT;
    }
    const float mouseScale = in.mouseSpeed / 40.0f + 0.1f;
    out.freeLookYaw = freeLookYaw;
    // During free look the mouse turns the view and not the horse. With mouseSpeed 20 the scale is
    // 0.6, so a mouseX of 10 adds 1.5, within 45 to either side.
    if (in.freeLook) out.freeLookYaw = Clamp(freeLookYaw + in.mouseX * mouseScale * 0.25f, -45.0f, 45.0f);
    out.channels[7] = out.ramp * s;
    float p = 0.0f;
    if (in.lookDown) p += 8.0f;
    if (in.lookUp) p -= 8.0f;
    float q = in.useMouse ? in.mouseY * mouseScale : 0.0f;
    if (in.useMouse && in.invertMouse) q = -q;
    // Only the keys' pitch is ramped; mouse pitch acts in full at once.
    out.channels[8] = out.ramp * p + q;
    return out;
}

void CHorse::UpdateControl() {
    if (!owner || !profile || !g_pGame) return;
    CPhysicsBody* body = owner->GetBody();
    if (!body) return;
    owner->UpdateFatigue();
    owner->UpdateToggles();
    const tagDriveInput in = ReadDriveInput();
    // The ramp is kept between updates as the owner's turn rate: read here, stored again at the
    // end.
    const tagRideOutput out = ComputeRideControl(in, body->GetControl(PHYS_CROUCH), body->GetControl(PHYS_SPEED), frameTime,
                                                 profile->Get(ITEM_TURN_ANGLE), owner->GetTurnRate(), freeLookYaw);
    for (int channel : {0, 1, 5, 6, 7, 8}) body->SetControl(channel, out.channels[channel]);
    steering = out.steering;
    SetFreeLookYaw(out.freeLookYaw);
    owner->SetTurnRate(out.ramp);
}

// The speed the rider asks for, reduced while crouched. UpdateWorld divides the real speed ratio
// by it to pace the gait animations.
float CHorse::GetForwardSpeed(const CPhysicsBody* body) {
    if (!body) return 0.0f;
    float v = body->GetControl(PHYS_SPEED);
    if (body->IsCrouched()) v *= body->GetState()->crouchSpeedFactor;
    return v;
}

int CHorse::OnEnter() {
    SetFreeLookYaw(0.0f);
    occupied = 1;
    // The horse's own water limit applies while it is ridden; OnLeave gives the hunter's back.
    if (owner) owner->SetMaxWaterDepth(profile ? profile->Get(ITEM_MAX_WATER_HEIGHT) : 0.0f);
    return 1;
}

void CHorse::OnLeave() {
    if (owner) owner->RestoreMaxWaterDepth();
    occupied = 0;
}

// ---------------------------------------------------------------------------------------------
// Ground and tilt

void CHorse::UpdatePhysics() {
    lastQueries = lastReleases = 0;
    // Nothing has been queried yet at this point, so leaving here owes no release.
    if (!profile || !g_pRender || !g_pGame) return;
    const bool ridden = IsRidden();
    if (ridden) owner->SetFieldOfView(60.0f);
    float n[3] = {0.0f, 1.0f, 0.0f};
    // The query result is held until the model has been placed and tilted, then given back at the
    // end. The normal in n starts straight up, which is the tilt used if it is not changed.
    CCollisionQueryResult* result = SettleOnGround(ridden, n);
    if (modelInstance) modelInstance->SetPosition(position);
    float m[9];
    TiltOrientation(n, m);
    if (modelInstance) modelInstance->SetOrientation(m);
    ReleaseQuery(result);
}

// ---------------------------------------------------------------------------------------------
// Animation channels

void CHorse::BlendAnimation(int channel, float in, float out) {
    // The chosen channel rises and every other one falls, each kept within 0 and 1. At a rate of 2
    // and dt = 0.1 a gait gains 0.2 an update and is full after five, while the previous one fades
    // away beneath it.
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        float& w = channels[c].weight;
        w = c == channel ? (w + in < 1.0f ? w + in : 1.0f) : (w - out > 0.0f ? w - out : 0.0f);
    }
}

// Keeps two counters: frame stays inside the animation and picks the pose, while running goes on
// without wrapping, so that CountHoofHits sees unbroken motion across a loop.
CHorse::tagFrames CHorse::AdvanceChannel(tagChannel& c, int frameCount, float step, int loop) {
    tagFrames out;
    c.previousFrame = c.frame;
    c.previousRunning = c.running;
    c.frame += step;
    c.running += step;
    if (!std::isfinite(c.frame)) c.frame = 0.0f;
    // Both ends of the step are reset together, otherwise the jump to 0 would count as hoof hits.
    if (!std::isfinite(c.running)) c.running = c.previousRunning = 0.0f;
    // An animation without frames stays at frame 0 rather than taking fmod by 0.
    if (frameCount <= 0) {
        c.frame = 0.0f;
        return out;
    }
    const float n = static_cast<float>(frameCount);
    const int last = frameCount - 1;
    if (loop) {
        c.frame = std::fmod(c.frame, n);
        if (c.frame < 0.0f) c.frame += static_cast<float>(last);
    } else {
        c.frame = Clamp(c.frame, 0.0f, static_cast<float>(last));
    }
    int f0 = FloatFloorToInt(c.frame);
    f0 = f0 < 0 ? 0 : f0 > last ? last : f0;
    int f1 = f0 + 1;
    // A loop blends its last frame into its first: with 30 frames, 29.5 gives frames 29 and 0 at
    // half each. Without a loop both are the last frame.
    if (f1 > last) f1 = loop ? 0 : last;
    out.f0 = f0;
    out.f1 = f1 < 0 ? 0 : f1 > last ? last : f1;
    out.fraction = Clamp(c.frame - static_cast<float>(f0), 0.0f, 1.0f);
    return out;
}

CHorse::tagFrames CHorse::AdvanceAnimations(int channel, float step, int loop) {
    if (channel < 0 || channel >= CHANNEL_COUNT) return {};
    const int count = horseRes[channel] ? horseRes[channel]->GetCount() : 0;
    return AdvanceChannel(channels[channel], count, step, loop);
}

void CHorse::PlayChannel(int channel, const tagFrames& frames, float weight) {
    const float f0 = static_cast<float>(frames.f0), f1 = static_cast<float>(frames.f1);
    if (modelSkeleton && horseMaps[channel]) modelSkeleton->PlayAnimation(horseMaps[channel], horseRes[channel], f0, f1, frames.fraction, weight);
    const int rider = RiderChannel(channel);
    COrvelSkeleton* skeleton = owner ? owner->GetSkeleton() : nullptr;
    // The rider's maps belong to the skeleton bound in Init, so they are played only while the
    // owner still has that one.
    if (IsRidden() && skeleton && skeleton == riderSkeleton && riderMaps[rider])
        skeleton->PlayAnimation(riderMaps[rider], riderRes[rider], f0, f1, frames.fraction, weight);
}

CHorse::tagGait CHorse::ChooseGait(int ridden, const float ch[4], int steeringFlag) {
    tagGait g;
    const bool moving = ch[0] != 0.0f || ch[1] != 0.0f;
    if (ridden && moving) {
        // Backing up plays the gait in reverse, as the direction multiplies the frame step in
        // UpdateWorld.
        g.direction = ch[0] != 0.0f ? 1.0f : -1.0f;
        g.fadeIn = g.fadeOut = 2.0f;
        // Crouch is tested before speed because a walking horse also has speed 1 and would
        // otherwise run.
        if (ch[2] != 0.0f) {
            g.channel = ITEM_TPANIM_WALK;
            g.hoofFrames = WALK_HOOFS, g.hoofCount = 3, g.sound = "Walk", g.variants = 2, g.noiseKind = 0;
        } else if (ch[3] == 1.0f) {
            g.channel = ITEM_TPANIM_RUN;
            g.hoofFrames = RUN_HOOFS, g.hoofCount = 1, g.sound = "Run", g.variants = 2, g.noiseKind = 2;
        } else {
            g.channel = ITEM_TPANIM_TROT;
            g.hoofFrames = TROT_HOOFS, g.hoofCount = 2, g.sound = "Walk", g.variants = 2, g.noiseKind = 1;
        }
    } else if (ridden && steeringFlag) {
        g.channel = ITEM_TPANIM_TURN;
        g.fadeIn = 2.0f, g.fadeOut = 1.0f;
        g.hoofFrames = TURN_HOOFS, g.hoofCount = 2, g.sound = "Walk", g.variants = 2, g.noiseKind = 0;
    } else {
        g.channel = ITEM_TPANIM_STOP;
        g.fadeIn = g.fadeOut = 1.0f;
    }
    return g;
}

// ---------------------------------------------------------------------------------------------
// Hoofs

int CHorse::CountHoofHits(const tagChannel& c, int frameCount, const int* hoofFrames, int count) {
    // Counts the hoof frames passed by the latest step, in either direction. With 40 frames, a
    // step from 47 to 48.5 has base 40; hoof frame 8 then lies at 48 and counts once. Each
    // interval leaves out its starting end, so a frame landed on exactly is not counted again by
    // the next step, and a step of 0 gives no hits.
    if (frameCount <= 0 || !hoofFrames) return 0;
    const float n = static_cast<float>(frameCount);
    const float base = n * std::floor(c.running / n);
    int hits = 0;
    for (int i = 0; i < count; ++i) {
        const float h = base + static_cast<float>(hoofFrames[i]);
        if ((c.previousRunning < h && h <= c.running) || (c.running < h && h <= c.previousRunning)) ++hits;
    }
    return hits;
}

void CHorse::UpdateFootsteps(int channel, const int* hoofFrames, int count, const char* gait, int variants, int noiseKind) {
    lastHoofHits = 0;
    if (!g_pGame || channel < 0 || channel >= CHANNEL_COUNT) return;
    // Noise is made on every update of a moving or turning gait, whether or not a hoof lands; only
    // the sound and the marks below wait for a hit.
    if (!g_pGameClient || !g_pGameClient->IsNoFearMode()) g_pGame->MakeNoise(position, noiseKind, nullptr);
    if (!g_pGameClient || !g_pGameClient->GetLocalHunter()) return;
    const int frames = horseRes[channel] ? horseRes[channel]->GetCount() : 0;
    lastHoofHits = CountHoofHits(channels[channel], frames, hoofFrames, count);
    if (!lastHoofHits) return;
    const float point[3] = {position[0], g_pGame->GetTerrainHeight(position[0], position[2], 0) + 0.01f, position[2]};
    if (const char* material = g_pGameClient->GetGroundMaterial(point)) {
        // The variant becomes the digit before the extension: 0 gives 1 and 1 gives 2. A single
        // digit is written, so variants must not exceed 9.
        const int variant = variants > 0 ? OrvelRand() % variants : 0;
        const std::string file = std::string("Data\\Animals\\Common\\Sounds\\Footsteps\\") + gait + material +
                                 static_cast<char>('1' + variant) + ".wav";
        Play3DSound(file.c_str(), position, 1.0f);
    }
    float skills[SKILL_COUNT] = {};
    g_pGameClient->GetLocalHunter()->GetSkills(skills);
    // The local hunter's tracking skill decides how many marks appear: about a quarter of the hits
    // at skill 0, three quarters at skill 1.
    if (Draw01() > 0.25f + 0.5f * skills[SKILL_TRACKING] || !modelInstance) return;
    float at[3], m[9];
    if (!modelInstance->GetPosition(at)) return;
    modelInstance->GetOrientation(m);
    // Successive marks fall 2 units to one side and then the other along the model's first axis,
    // like left and right hoofs.
    const float shift = hoofSide == 1 ? 2.0f : -2.0f;
    hoofSide = hoofSide == 1 ? -1 : 1;
    for (int k = 0; k < 3; ++k) at[k] += shift * m[k];
    const char* mark = GetFileName(ITEM_FILE_FOOTSTEP_MARK);
    const int resource = mark && g_pRender ? g_pRender->GetResourceByName(mark) : -1;
    g_pGameClient->PlayPositionalSound(at, m, 1.5f, 180.0f, resource);
}

// Brings the head back to straight without overshooting: 0.03 with a step of 0.05 becomes 0, not
// -0.02.
void CHorse::UpdateTurn() {
    const float step = frameTime * headTurnRate;
    if (headTurn > 0.0f) headTurn = headTurn - step > 0.0f ? headTurn - step : 0.0f;
    else if (headTurn < 0.0f) headTurn = headTurn + step < 0.0f ? headTurn + step : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// The frame

int CHorse::UpdateWorld() {
    if (!CHunterHolder::UpdateWorld()) return 0;
    const bool ridden = IsRidden();
    // A horse without a rider is not steered: its idle glances go on after he got off.
    if (!ridden) steering = STEER_NONE;
    UpdatePhysics();
    if (modelInstance && modelSkeleton) modelSkeleton->SetShadowFlag(ridden ? 0 : 1);
    const float dt = frameTime;

    if (steering == STEER_NONE || !ridden) {
        // A running glance holds the head, so it is not drawn back until the glance is over.
        if (!(glanceLeft > 0.0f)) UpdateTurn();
        steeringFlag = 0;
    } else {
        steeringFlag = 1;
        headTurnRate = 2.0f;
        // Full turn is reached from straight in half a second; the rate set above makes the return
        // just as quick.
        headTurn = Clamp(headTurn + (steering == STEER_RIGHT ? 2.0f : -2.0f) * dt, -1.0f, 1.0f);
    }

    CPhysicsBody* body = ridden ? owner->GetBody() : nullptr;
    float ch[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (body) ch[0] = body->GetControl(PHYS_FORWARD), ch[1] = body->GetControl(PHYS_BACKWARD),
              ch[2] = body->GetControl(PHYS_CROUCH), ch[3] = body->GetControl(PHYS_SPEED);
    // A horse without a rider has no body here, so it always gets the standing channel.
    const tagGait gait = ChooseGait(body != nullptr, ch, steeringFlag);
    BlendAnimation(gait.channel, gait.fadeIn * dt, gait.fadeOut * dt);
    // Hits are counted from the step taken in the previous update, because the channels advance
    // only further down.
    if (gait.sound) UpdateFootsteps(gait.channel, gait.hoofFrames, gait.hoofCount, gait.sound, gait.variants, gait.noiseKind);
    else lastHoofHits = 0;
    float g = gait.direction;

    // Standing is played first and at full weight, whatever its blended weight, as the base pose
    // under the other channels.
    PlayChannel(ITEM_TPANIM_STOP, AdvanceAnimations(ITEM_TPANIM_STOP, 30.0f * dt, 1), 1.0f);
    PlayChannel(ITEM_TPANIM_TURN, AdvanceAnimations(ITEM_TPANIM_TURN, 30.0f * dt * g, 1), channels[ITEM_TPANIM_TURN].weight);
    float q = 0.0f;
    const float forward = body ? GetForwardSpeed(body) : 0.0f;
    // Paces the legs by the real speed: if the rider asks for 2 and the ratio is 1, q is 0.5 and
    // the gait runs at 15 frames a second instead of 30. A horse that is blocked stops moving its
    // legs.
    if (body && forward != 0.0f) q = owner->GetSpeedRatio() / forward;
    if (!std::isfinite(q)) q = 0.0f;
    g *= Clamp(q, 0.0f, 1.0f);
    // All three gaits advance even at weight 0, so one that is fading in or out keeps moving.
    for (const int c : {ITEM_TPANIM_WALK, ITEM_TPANIM_TROT, ITEM_TPANIM_RUN})
        PlayChannel(c, AdvanceAnimations(c, 30.0f * dt * g, 1), channels[c].weight);

    if (ridden && modelInstance) {
        tagNodeRecord node;
        // The rider's model takes the node's place and direction after the horse has been settled
        // and posed in this update, so he does not trail behind it.
        COrvelModelInstance* rider = owner->GetModelInstance();
        if (rider && modelInstance->GetNodePosition("@Hunter", &node)) {
            float m[9];
            CreateUVNFromDirUp(node.dir, node.up, m);
            rider->SetPosition(node.pos);
            rider->SetOrientation(m);
        }
    }

    const char* snort = GetFileName(ITEM_FILE_SOUND_USE);
    if (time > nextIdleSound && snort) {
        const float* at = GetPlacedPosition();
        Play3DSound(snort, at ? at : position, 1.0f);
        nextIdleSound = time + 15.0f + Draw01() * 50.0f;
    }
    if (time > nextGlance) {
        nextGlance = time + 10.0f + Draw01() * 20.0f;
        glanceLeft = 2.0f + 2.0f * Draw01();
        glanceTarget = (2.0f * Draw01() - 1.0f) * 0.75f;
        // Pushes the target away from 0 so that each glance is visible. A draw of 0.9 gives 0.6
        // and then 0.85; the size always lies between 0.25 and 1.
        glanceTarget += glanceTarget >= 0.0f ? 0.25f : -0.25f;
    }
    if (glanceLeft > 0.0f) {
        glanceLeft -= dt;
        // The glance time runs down while the horse is steered too, but the head then follows the
        // steering.
        if (steering == STEER_NONE) {
            if (glanceLeft < 0.0f) headTurnRate = 1.0f;
            if (glanceTarget > 0.0f) headTurn = std::fmin(std::fmin(headTurn + dt, 1.0f), glanceTarget);
            else headTurn = std::fmax(std::fmax(headTurn - dt, -1.0f), glanceTarget);
        }
    }

    if (modelSkeleton && headTurn != 0.0f) {
        float turn[9];
        // headTurn runs from -1 to 1, so a glance at 0.85 sets 8.5 degrees. The bones are turned
        // after the animations have been played.
        DegreesToUVN(0.0f, headTurn * 10.0f, 0.0f, turn);
        for (const char* name : {"Neck", "Head"}) {
            const int bone = modelSkeleton->FindBone(name);
            if (bone >= 0) modelSkeleton->SetBoneRotation(bone, turn);
            else if (g_pLog) g_pLog->Error("BONE NOT FOUND! (HORSE, BONE = %s)", name);
        }
    }
    return 1;
}
