/*
 * Takes a bird from its first flight to its death on the ground. Think steers it at a fixed height
 * over the terrain and sends it into swoops at water; UpdateAfterPhysics then advances the
 * animation layers. The two share flightState: 3 is flying, 0 falling and 2 lying. StartFall
 * leaves 3, and UpdateFlightAnimation goes from 0 to 2 on landing and reports the death, so a hit
 * alone does not kill. Contact with water in Think starts the swoop animation, which in turn
 * attaches the catch.
 */
#include "agents/Bird.h"
#include <cmath>
#include <new>
#include "agents/BloodPoolGrowth.h"
#include "data/BoneTranslation.h"
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/FPSPhysics.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "net/NetClient.h"
#include "session/GameClient.h"
#include "game/PhysicsBody.h"

CBird::~CBird() { CAgent::Release(); }

// Level 2 and negative levels name the bird; other levels get the answer of CAnimal, including
// level 1, by which ElectGroupLeader picks group members.
int CBird::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_BIRD;
    return CAnimal::GetType(level);
}

// Deliberately empty: a noise changes nothing in a bird's flight.
void CBird::HearSound(const float*, int, CAgent*, float) {}

namespace {
// Cosine ease from 0 to 1, flat at both ends, so heights and pitches built on it start and stop
// without a jerk.
float Ease(float f) { return (1.0f - std::cos(3.14159265f * f)) * 0.5f; }
// Goes up to 1 at the middle and back to 0: 0.25 gives 0.5, 0.5 gives 1, 0.75 gives 0.5.
float RiseFall(float f) { return f < 0.5f ? Ease(2.0f * f) : 1.0f - Ease(2.0f * f - 1.0f); }
}  // namespace

// Tests only whether a point 500 units ahead lies within the map; height and obstacles play no
// part. The result is also left in probeRatio as 1 or 0.
int CBird::ProbeDirection(const float d[3]) {
    if (!body || !g_pGame || !d) return 0;
    CPhysicsLimits limits;
    if (g_pGame->GetPhysics()) g_pGame->GetPhysics()->GetLimits(&limits);
    const float* p = body->GetPosition();
    const float x = p[0] + 500.0f * d[0], z = p[2] + 500.0f * d[2];
    const int inside = -limits.xExtent < x && x < limits.xExtent && -limits.zExtent < z && z < limits.zExtent;
    probeRatio = inside ? 1.0f : 0.0f;
    return inside;
}

// Samples five points from 500 to 700 units ahead along the bird's yaw, the stretch where a swoop
// runs at its lowest. All five must lie in the same water area, so a narrow pond or a gap of land
// rules the swoop out.
int CBird::WaterAhead() const {
    if (!body || !g_pGame) return 0;
    float ahead[3];
    AnglesToVector(0.0f, body->GetYaw(), ahead);
    const float* p = body->GetPosition();
    int area = -1;
    for (int i = 0; i < 5; ++i) {
        const float d = 500.0f + 50.0f * static_cast<float>(i);
        float q[3] = {p[0] + ahead[0] * d, 0.0f, p[2] + ahead[2] * d};
        q[1] = g_pGame->GetTerrainHeight(q[0], q[2], 0) + 0.1f;
        const int w = g_pGame->FindWaterAt(q, 0.0f);
        if (w < 0 || (area >= 0 && w != area)) return 0;
        area = w;
    }
    return 1;
}

// Height over the terrain by distance flown: down over 500 units, level to 750, up again until
// 1250. With a baseHeight of 10 and a flightAltitude of 360 the level stretch is at 21.7, and
// halfway down, at 250, the height is 190.85.
float CBird::SwoopHeight(float d) const {
    const float skim = baseHeight + 11.7f;
    if (d <= 500.0f) {
        const float e = Ease(d / 500.0f);
        return flightAltitude * (1.0f - e) + skim * e;
    }
    if (d <= 750.0f) return skim;
    const float f = d < 1250.0f ? (d - 750.0f) / 500.0f : 1.0f;
    const float e = Ease(f);
    return skim * (1.0f - e) + flightAltitude * e;
}

// Controls are cleared and set anew each frame. Decisions on swoops and direction are made only
// for birds that are not remote; height keeping, gliding, water contact and the release of the
// catch run for both.
void CBird::Think() {
    if (!body || !g_pGame) return;
    const float dt = frameTime;
    body->ClearControls();
    const bool flying = flightState == 3;
    const float* at = body->GetPosition();
    // Height is set directly, not reached by lift, so the bird follows the terrain's contour. A
    // swoop is left out because it sets its own height below.
    if (flying && !IsSwooping()) {
        const float p[3] = {at[0], g_pGame->GetTerrainHeight(at[0], at[2], 1) + flightAltitude, at[2]};
        body->SetPosition(p);
        if (clock >= nextGlideTime) {
            glideLength = 10.0f + Rand01() * 10.0f;
            glideLeft = glideLength;
            // The pause of 10 to 20 seconds counts from the end of this glide, so two glides
            // cannot overlap.
            nextGlideTime = clock + glideLength + 10.0f + Rand01() * 10.0f;
        }
    }
    glideLeft = glideLeft - dt > 0.0f ? glideLeft - dt : 0.0f;
    if (!remote) {
        // Looks for water every 3 seconds, and not while a catch is still being carried.
        if (flying && !IsSwooping() && IsActionAvailable(ANIMAL_ACTION_ATTACK) && catchHandle < 0) {
            waterCheckTimer -= dt;
            if (waterCheckTimer <= 0.0f) {
                waterCheckTimer = 3.0f;
                if (WaterAhead()) {
                    currentAction = ANIMAL_ACTION_ATTACK;
                    touchedWater = 0;
                    swoopWeight = 0.0f;
                    // The whole swoop is measured as distance from this point, so its shape does
                    // not depend on speed or frame rate.
                    VectorCopy(swoopStart, body->GetPosition());
                }
            }
        }
        if (IsSwooping()) {
            const float d = Distance2D(swoopStart, body->GetPosition());
            if (d >= 1250.0f) {
                // ANIMAL_ACTION_COUNT stands for no action; it ends the swoop and lets the normal
                // height keeping take over in the next frame.
                currentAction = ANIMAL_ACTION_COUNT;
            } else {
                swoopHeight = SwoopHeight(d);
                // The pitch peaks at 45 in the middle of the descent, at 250 units, and is back to
                // 0 at 500. The climb mirrors it with -45 at 1000.
                if (d <= 500.0f) body->SetPitch(RiseFall(d / 500.0f) * 45.0f);
                else if (d > 750.0f) body->SetPitch(RiseFall((d - 750.0f) / 500.0f) * -45.0f);
                const float* q = body->GetPosition();
                const float p[3] = {q[0], g_pGame->GetTerrainHeight(q[0], q[2], 1) + swoopHeight, q[2]};
                body->SetPosition(p);
            }
        }
        if (flying) {
            // A new direction is taken every 10 to 20 seconds, or at once when the present one
            // would leave the map within 500 units.
            if (clock >= birdNextDirectionTime) {
                birdNextDirectionTime = clock + 10.0f + Rand01() * 10.0f;
                FindFreeDirection(flightDirection, 0);
            } else if (!ProbeDirection(flightDirection)) {
                FindFreeDirection(flightDirection, 0);
            }
            body->SetControl(PHYS_SPEED, 1.0f);
            body->SetControl(PHYS_FORWARD, 1.0f);
            AvoidMapBorders(flightDirection);
        }
        float pitch = 0.0f, heading = 0.0f;
        VectorToAngles(flightDirection, &pitch, &heading);
        const float yaw = body->GetYaw();
        AngleDiff(&heading, yaw, 1);
        const float turned = Approach(yaw, heading, dt);
        if (flightState == 2) spin = 0.0f;
        // No turn is set during a swoop, which keeps the bird on the line WaterAhead has sampled.
        // The spin from StartFall is added here to make a falling bird rotate, and is zeroed once
        // it lies.
        if (!IsSwooping()) body->SetControl(PHYS_TURN, (yaw - turned) * 4.0f + spin);
    }
    // Detects the water by height and place, with 0.1 to spare over the lowest swoop height. The
    // flag makes it happen once per swoop, and the animation starts from its first frame.
    if (IsSwooping() && !touchedWater) {
        const float* q = body->GetPosition();
        const float ground = g_pGame->GetTerrainHeight(q[0], q[2], 1);
        const float below[3] = {q[0], ground - 0.1f, q[2]};
        if (q[1] - ground <= baseHeight + 11.7f + 0.1f && g_pGame->IsOnWater(below, 0.0f)) {
            touchedWater = 1;
            swoopWeight = 0.0f;
            swoopAnimationTime = 0.0f;
        }
    }
    if (IsSwooping() && touchedWater && boneRecord) {
        const auto& list = boneRecord->resources[ANIMAL_ACTION_ATTACK];
        const float last = !list.empty() && list[0] ? static_cast<float>(list[0]->GetCount() - 1) : 0.0f;
        // The weight reaches 1 in a third of a second and drains as fast after the last frame. It
        // must rise here first, because UpdateFlightAnimation advances swoopAnimationTime only
        // while the weight is not zero.
        const float k = 3.0f * dt;
        if (swoopAnimationTime < last) swoopWeight = swoopWeight + k > 1.0f ? 1.0f : swoopWeight + k;
        else swoopWeight = swoopWeight - k < 0.0f ? 0.0f : swoopWeight - k;
    }
    // The catch is carried for 120 seconds. A bird that is falling keeps it until it has landed.
    if (flightState != 0 && catchHandle >= 0 && clock - catchTime >= 120.0f) {
        if (modelInstance) modelInstance->DetachChild(catchHandle);
        catchHandle = -1;
    }
}

// Takes the controls away from a falling bird over four seconds, instead of stopping it in the
// air: one second after the hit they are scaled by 0.75. On the ground they are cleared, and in
// both cases the pitch returns to level.
void CBird::UpdateWoundedState() {
    if (!body || flightState == 3) return;
    if (flightState == 2) {
        body->ClearControls();
    } else {
        float k = (clock - fallStartTime) / 4.0f;
        k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
        for (int channel = 0; channel < PHYS_CHANNEL_COUNT; ++channel)
            body->SetControl(channel, body->GetControl(channel) * (1.0f - k));
    }
    body->SetPitch(Approach(body->GetPitch(), 0.0f, 20.0f * frameTime));
}

int CBird::UpdateAfterPhysics() {
    UpdateSpeed();
    UpdateVisibility();
    UpdateRoll();
    UpdateOrientation();
    UpdateFlightAnimation();
    UpdateBloodPool();
    // A cryTime of -1 means not yet scheduled, so the first pass only sets a time. Later cries
    // follow at intervals of 15 to 45 seconds.
    if (flightState == 3 && clock > cryTime) {
        if (cryTime != -1.0f && profile && body && !profile->soundFiles[ANIMAL_SOUND_SCREAM].empty())
            Play3DSound(profile->soundFiles[ANIMAL_SOUND_SCREAM].c_str(), body->GetPosition(), 1.0f);
        cryTime = clock + 15.0f + Rand01() * 30.0f;
    }
    return 1;
}

int CBird::Landed() {
    if (flightState != 0 || !body || !g_pGame) return 0;
    if (body->IsOnGround()) return 1;
    // The free-moving body meets no ground of its own: it is down once its eye point reaches
    // the eye height above the ground, and is kept there.
    const float* p = body->GetPosition();
    // With ground at 40 and an eye height of 10 the limit is 50: a bird at 51 is still falling,
    // one at 48 is lifted to 50 and counts as landed.
    const float bottom = g_pGame->GetTerrainHeight(p[0], p[2], 0) + body->GetState()->eyeHeight;
    if (p[1] > bottom) return 0;
    if (p[1] < bottom) {
        const float q[3] = {p[0], bottom, p[2]};
        body->SetPosition(q);
    }
    return 1;
}

// Blends one animation into the pose between two neighbouring frames. In a loop of 20 frames, time
// 19.4 blends frame 19 into frame 0 by 0.4; without looping it holds frame 19. The caller must
// have checked that the entry exists, because the resource is indexed without a test.
int CBird::ApplyLayer(int action, int entry, float time, int frames, bool looping, float weight, const char* phase) {
    const int last = frames - 1 > 0 ? frames - 1 : 0;
    int f0 = FloatFloorToInt(time);
    f0 = f0 < 0 ? 0 : (f0 > last ? last : f0);
    int f1 = f0 + 1;
    if (f1 > last) f1 = looping ? 0 : last;
    float t = time - static_cast<float>(f0);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const auto& maps = boneRecord->animationIds[action];
    tagBoneMap* map = static_cast<size_t>(entry) < maps.size() ? maps[static_cast<size_t>(entry)] : nullptr;
    if (PlayBoneAnimation(map, boneRecord->resources[action][static_cast<size_t>(entry)], static_cast<float>(f0),
                          static_cast<float>(f1), t, weight))
        return 1;
    if (g_pLog) {
        const char* name = currentAction >= 0 && currentAction < ANIMAL_ACTION_COUNT ? ANIMAL_ACTION_NAMES[currentAction] : "none";
        g_pLog->Error("APPLYING ANIMATION BONES ERROR! (AGENT = %s, ACTION = %s%s)", AGENT_TYPE_NAMES[GetType(-1)], name, phase);
    }
    return 0;
}

// Hangs the prey's male model on the bird's "@fish" node and starts the carrying time that Think
// checks. Does nothing while a catch is held. The handle is stored only after the attach has
// succeeded, so after a failure the bird stays free to swoop again.
void CBird::AttachCatch() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    if (catchHandle >= 0 || !modelInstance || !profile || !db) return;
    int node = -1;
    if (!modelInstance->GetNodePosition("@fish", nullptr, &node)) return;
    // The catch is the first prey the bird names; without one, or with an unknown name, there is
    // nothing to carry.
    if (profile->attack.empty()) return;
    CAnimalProfile* prey = db->GetAnimalProfile(profile->attack[0].c_str());
    if (!prey || prey->modelFiles[GENDER_MALE].empty()) return;
    const int child = modelInstance->AttachChild(prey->modelFiles[GENDER_MALE].c_str(), node, 0x20);
    if (child < 0) return;
    catchHandle = child;
    catchTime = clock;
    UpdateWaterSplash(0);
    if (body && !profile->soundFiles[ANIMAL_SOUND_SCREAM].empty())
        Play3DSound(profile->soundFiles[ANIMAL_SOUND_SCREAM].c_str(), body->GetPosition(), soundVolumeFactor);
}

// Applies the layers in order: flying, gliding, swoop, then hit, fall and ground. Times advance
// even when the bird is not visible and only the posing is skipped, so a catch, a landing or a
// death does not depend on being seen.
void CBird::UpdateFlightAnimation() {
    if (!boneRecord || !profile) return;
    const float dt = frameTime;
    // Gives 0 for a missing entry as well as an empty one, so each layer below is skipped by a
    // single test.
    auto count = [this](int action, int entry) {
        const auto& list = boneRecord->resources[action];
        return static_cast<size_t>(entry) < list.size() && list[static_cast<size_t>(entry)]
                   ? list[static_cast<size_t>(entry)]->GetCount()
                   : 0;
    };
    // An AnimFPS of 0 holds the frame.
    auto rate = [this, dt](int action) {
        // The number of frames to advance is 900 divided by AnimFPS, per second: 30 gives 30
        // frames a second, 60 gives 15.
        const float fps = profile->actions[action].animFPS;
        return fps > 0.0f ? 900.0f / fps * dt : 0.0f;
    };
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    auto wrap = [](float time, int frames) {
        const float n = static_cast<float>(frames);
        const float w = n > 0.0f ? std::fmod(time, n) : 0.0f;
        return std::isfinite(w) ? w : 0.0f;
    };

    if (const int n = count(ANIMAL_ACTION_FLY, 0)) {
        float step = rate(ANIMAL_ACTION_FLY);
        const float gait = profile->actions[ANIMAL_ACTION_FLY].speed;
        // A Speed of 0 leaves the pace out, as the land animals' blend does.
        if (gait != 0.0f) step *= clamp01(speedRatio / gait);
        flightAnimationTime[0] = wrap(flightAnimationTime[0] + step, n);
        if (visible) ApplyLayer(ANIMAL_ACTION_FLY, 0, flightAnimationTime[0], n, true, 1.0f, "");
        if (glideLeft != 0.0f) {
            if (const int g = count(ANIMAL_ACTION_FLY, 1)) {
                flightAnimationTime[1] = wrap(flightAnimationTime[1] + step, g);
                // The glide fades in during its first half and out during the second, at 1 per
                // second. As a glide lasts at least 10 seconds, it reaches full weight and is gone
                // again before the end.
                if (glideLeft > glideLength * 0.5f) glideWeight = glideWeight + dt > 1.0f ? 1.0f : glideWeight + dt;
                else glideWeight = glideWeight - dt < 0.0f ? 0.0f : glideWeight - dt;
                if (visible) ApplyLayer(ANIMAL_ACTION_FLY, 1, flightAnimationTime[1], g, true, glideWeight, "[GLIDE]");
            }
        }
    }

    if (swoopWeight != 0.0f) {
        if (const int n = count(ANIMAL_ACTION_ATTACK, 0)) {
            const float before = swoopAnimationTime;
            swoopAnimationTime += rate(ANIMAL_ACTION_ATTACK);
            // Compares the time before and after the step, so the catch is attached in the one
            // frame that passes 55, however long that frame is.
            if (before < 55.0f && swoopAnimationTime >= 55.0f) AttachCatch();
            if (visible) ApplyLayer(ANIMAL_ACTION_ATTACK, 0, swoopAnimationTime, n, false, swoopWeight, "[ATTACK]");
        }
    }

    if (flightState == 3) return;
    // The hit layer reaches full weight after a third of its length: with 30 frames, at frame 10.
    // Only then does the fall layer start. Without a hit animation the weight is 1 at once, or the
    // fall would never begin.
    if (const int n = count(ANIMAL_ACTION_DIE, 0)) {
        hitTime += rate(ANIMAL_ACTION_DIE);
        hitWeight = clamp01(hitTime / static_cast<float>(n) * 3.0f);
        if (hitTime < static_cast<float>(n) && visible) ApplyLayer(ANIMAL_ACTION_DIE, 0, hitTime, n, false, hitWeight, "[HIT]");
    } else {
        hitWeight = 1.0f;
    }
    if (hitWeight == 1.0f) {
        if (const int n = count(ANIMAL_ACTION_DIE, 1)) {
            const float step = rate(ANIMAL_ACTION_DIE);
            fallTime = wrap(fallTime + step, n);
            // Full weight comes after ten animation frames.
            fallWeight = clamp01(fallWeight + step * 0.1f);
            if (visible) ApplyLayer(ANIMAL_ACTION_DIE, 1, fallTime, n, true, fallWeight, "[FALL]");
        }
    }
    // Runs once per bird, since the state is changed at once and Landed answers only for state 0.
    // All that belongs to the impact is here: sound, noise to other agents and the blood pool.
    if (flightState != 2 && Landed()) {
        flightState = 2;
        alignToGround = 1;
        if (g_pRender && !profile->soundFiles[ANIMAL_SOUND_FALL_STOP].empty()) {
            tagModelDesc desc;
            desc.file = profile->soundFiles[ANIMAL_SOUND_FALL_STOP].c_str();
            VectorCopy(desc.pos, body->GetPosition());
            g_pRender->LoadModel(&desc);
        }
        if (g_pGame) g_pGame->MakeNoise(body->GetPosition(), 3, this);
        if (bloodPool < 0 && modelInstance) {
            const int child = modelInstance->AttachChild("Data\\CommonFX\\Blood\\Blood.lay", -1, 0x18);
            bloodPool = child >= 0 ? child : -2;
            if (COrvelModelInstance* pool = child >= 0 ? modelInstance->GetChild(child) : nullptr)
                pool->SetCallback(new (std::nothrow) CBloodPoolGrowth(modelInstance->GetBoundingRadius()));
        }
    }
    if (flightState != 2) return;
    const int n = count(ANIMAL_ACTION_DIE, 2);
    if (!n) {
        // Without a lying animation the bird dies as it lands.
        if (!deathReported && !remote) {
            deathReported = 1;
            Die(0, hitValue, hitKiller);
        }
        return;
    }
    const float last = static_cast<float>(n - 1);
    groundTime += rate(ANIMAL_ACTION_DIE);
    groundTime = groundTime < 0.0f ? 0.0f : (groundTime > last ? last : groundTime);
    // The clamp above lets a value that is not a number through, as both its comparisons are then
    // false.
    if (!std::isfinite(groundTime)) groundTime = 0.0f;
    groundWeight = clamp01(groundTime / static_cast<float>(n) * 3.0f);
    // Death is reported when the lying animation reaches its last frame, with the distance and
    // killer kept by Hit. The flag prevents a second report, and a remote bird reports none.
    if (groundTime >= last && !deathReported && !remote) {
        deathReported = 1;
        Die(0, hitValue, hitKiller);
    }
    if (visible) ApplyLayer(ANIMAL_ACTION_DIE, 2, groundTime, n, false, groundWeight, "[GROUND]");
}

// Shared by Hit and SetAction. Gravity, off since Init, is switched on; fallStartTime drives the
// loss of control in UpdateWoundedState, and spin, between -6 and 6, feeds the turn in Think.
void CBird::StartFall() {
    flightState = 0;
    currentAction = ANIMAL_ACTION_DIE;
    fallStartTime = clock;
    if (body) body->GetState()->gravity = 1;
    spin = (2.0f * Rand01() - 1.0f) * 6.0f;
    if (profile && body && !profile->soundFiles[ANIMAL_SOUND_SCREAM].empty())
        Play3DSound(profile->soundFiles[ANIMAL_SOUND_SCREAM].c_str(), body->GetPosition(), soundVolumeFactor);
}

// Counts only in flight, so the first hit decides and later ones change neither killer nor
// distance. Any valid damage brings the bird down.
void CBird::Hit(const float*, float damage, float distance, CAgent* shooter, int) {
    // A hit may come from a message: its distance becomes the death's value.
    if (flightState != 3 || !std::isfinite(distance) || !std::isfinite(damage)) return;
    StartFall();
    // A leader hands over its group as soon as it is hit, not when it dies on the ground.
    if (groupId == id) ElectGroupLeader();
    if (remote) {
        // Only the hit of a hunter played here is queued for the server; one by a remote shooter
        // is not sent again.
        if (shooter && !shooter->IsRemote())
            if (CNetClient* client = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr)
                client->QueueAnimalHit(remoteId, 0, damage, distance);
        return;
    }
    hitKiller = shooter ? shooter->GetId() : -1;
    hitValue = distance;
}

// Takes over the action of a remote bird. Both cases require state 3, so a repeated death message
// does not restart the fall, and a falling bird cannot begin a swoop.
void CBird::SetAction(int action) {
    if (!remote) return;
    if (action == ANIMAL_ACTION_DIE && flightState == 3) {
        StartFall();
    } else if (action == ANIMAL_ACTION_ATTACK && !IsSwooping() && flightState == 3) {
        currentAction = ANIMAL_ACTION_ATTACK;
        touchedWater = 0;
        swoopWeight = 0.0f;
    }
}

void CBird::Die(int cause, float value, int killer) {
    CAnimal::Die(cause, value, killer);
    if (body) body->GetState()->slideOnSlopes = 0;
}

// Builds the body first, then reads the heights off the loaded model, because swoop and flight
// heights derive from them. Returns 0 when the common part or the creation fails.
int CBird::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    // All birds have the same size, so ElectGroupLeader picks the first member it meets in a flock
    // of birds.
    sizeFactor = 1.0f;
    CPhysicsState state;
    SetAnimalMovementDefaults(&state, *profile, remote);
    state.position[0] = init.x;
    // The height is only a start value; Think lifts the bird to its flight altitude in the first
    // frame of flight.
    state.position[1] = 0.0f;
    state.position[2] = init.z;
    // A maxVelocity of 36 becomes 100 units per second.
    state.maxSpeed = profile->maxVelocity / 0.36f;
    state.freeMoving = 1;
    state.gravity = 0;
    if (!Create(state, profile->modelFiles[init.gender].c_str())) return 0;

    // The model's "@die" node marks its base; without it, the lowest point of its box.
    float instancePosition[3] = {0, 0, 0};
    modelInstance->GetPosition(instancePosition);
    tagNodeRecord node;
    if (modelInstance->GetNodePosition("@die", &node)) {
        modelBaseHeight = node.pos[1] - instancePosition[1] - 0.7f;
    } else {
        modelBaseHeight = 0.0f;
        // The lowest point lies below the origin as a negative number: -12 gives a base height of
        // 12.
        if (COrvelAnimator* animator = modelInstance->GetAnimator(1))
            if (const float* lowest = animator->GetLowestPoint()) modelBaseHeight = -lowest[1];
    }
    body->GetState()->eyeHeight = 10.0f;
    body->GetState()->headRoom = 0.0f;
    UpdateOrientation();
    bloodTrailLayer = g_pRender ? g_pRender->GetResourceByName("Data\\CommonFX\\Blood\\BloodTrail.lay") : -1;

    // A model base of 5 gives a baseHeight of 15, a flight altitude of 365 and a lowest swoop
    // height of 26.7.
    baseHeight = modelBaseHeight + 10.0f;
    flightAltitude = baseHeight + 350.0f;

    modelInstance->SetCallback(new (std::nothrow) CAttachmentSet(20));
    AnglesToVector(0.0f, Rand01() * 360.0f, flightDirection);
    flightDirection[1] = 0.0f;
    // Random start frames keep birds that spawn together from beating their wings in step.
    if (boneRecord && !boneRecord->resources[ANIMAL_ACTION_FLY].empty() && boneRecord->resources[ANIMAL_ACTION_FLY][0]) {
        const float last = static_cast<float>(boneRecord->resources[ANIMAL_ACTION_FLY][0]->GetCount() - 1);
        flightAnimationTime[0] = Rand01() * last;
        flightAnimationTime[1] = Rand01() * last;
    }
    return 1;
}
