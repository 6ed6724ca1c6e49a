/*
 * Moves a fish below the surface of a water area and handles its death. Think clears the controls,
 * keeps or picks a direction that ProbeSwimDirection accepts, turns toward it, and then sets the
 * height from the water surface. Hit, or SetAction on a replica, takes swimState from 2 to 0. From
 * then on Think only rolls the fish over and lets it rise, until no water is found around it and
 * the state becomes 1.
 */
#include "agents/Fish.h"
#include <new>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "engine/Systems.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "session/GameClient.h"

namespace {
// The surface of the water area at a point, when there is one.
bool SurfaceAt(const float p[3], float* surface) {
    // Leaves *surface untouched on failure, so callers must test the result before using it. The
    // index from FindWaterAt doubles as a child index of the world; a negative one means there is
    // no water at the point.
    if (!g_pGame || !g_pGame->GetWorld()) return false;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    if (!area) return false;
    *surface = area->GetSurfaceHeight();
    return true;
}
}  // namespace

CFish::~CFish() { CAgent::Release(); }

int CFish::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_FISH;
    return CAnimal::GetType(level);
}

void CFish::HearSound(const float*, int, CAgent*, float) {}

int CFish::ProbeSwimDirection(const float d[3]) {
    if (!body || !g_pGame || !d) return 0;
    const float* at = body->GetPosition();
    // Only x and z move, so the probe tests the water column 30 units away whatever the fish's own
    // depth. From 10 units inside xExtent, heading straight along +x, the point lands 20 units
    // outside and is refused.
    const float p[3] = {at[0] + 30.0f * d[0], at[1], at[2] + 30.0f * d[2]};
    CPhysicsLimits limits;
    if (g_pGame->GetPhysics()) g_pGame->GetPhysics()->GetLimits(&limits);
    if (p[0] < -limits.xExtent || p[0] > limits.xExtent || p[2] < -limits.zExtent || p[2] > limits.zExtent) return 0;
    float surface = 0.0f;
    if (!SurfaceAt(p, &surface)) return 0;
    // The bound is inclusive: a surface at 100 over ground at 60 is 40 deep and passes a minimum
    // of 40.
    return surface - g_pGame->GetTerrainHeight(p[0], p[2], 0) >= minimumWaterDepth ? 1 : 0;
}

void CFish::Think() {
    if (!body || !g_pGame) return;
    const float dt = frameTime;
    body->ClearControls();
    // A replica is not steered here, but the depth hold and the death roll further down still run
    // for it.
    if (!remote && swimState == 2) {
        if (!ProbeSwimDirection(swimDirection)) directionValid = 0;
        if (!directionValid || !(clock < fishNextDirectionTime)) {
            fishNextDirectionTime = clock + 1.0f + Rand01();
            directionValid = 0;
            // The twelfth direction is kept without being probed. directionValid then stays 0, so
            // the fish turns but gets no forward control, and the next Think searches again
            // without waiting for the timer.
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
        body->SetControl(PHYS_TURN, (yaw - turned) * 4.0f);
        body->SetControl(PHYS_SPEED, 1.0f);
        // The body swims along its own heading, which lags behind the new direction while it
        // turns: it goes forward only while that way holds water too, or it would swim ashore.
        float facing[3];
        AnglesToVector(0.0f, yaw, facing);
        facing[1] = 0.0f;
        if (directionValid && ProbeSwimDirection(facing)) body->SetControl(PHYS_FORWARD, 1.0f);
    }
    float p[3] = {body->GetPosition()[0], body->GetPosition()[1], body->GetPosition()[2]};
    float surface = 0.0f;
    if (swimState == 2) {
        const float g = g_pGame->GetTerrainHeight(p[0], p[2], 0) + 1.0f;
        if (SurfaceAt(p, &surface)) {
            p[1] = surface - swimDepth;
            if (p[1] < g + 1.0f) p[1] = g;
            body->SetPosition(p);
        }
        return;
    }
    // Both dead states roll: at 20 degrees a second, going from 0 to 90 takes 4.5 seconds.
    if (roll < 90.0f) roll = roll + 20.0f * dt < 90.0f ? roll + 20.0f * dt : 90.0f;
    if (swimState != 0) return;
    if (g_pGame->FindWaterAt(p, 0.0f) < 0) {
        swimState = 1;
        UpdateWaterSplash(1);
    } else if (SurfaceAt(p, &surface)) {
        // The carcass rises one unit a second, and only while it is below the surface.
        if (surface > p[1]) p[1] += dt;
        body->SetPosition(p);
    }
}

int CFish::UpdateAfterPhysics() {
    UpdateSpeed();
    UpdateVisibility();
    UpdateOrientation();
    UpdateSwimAnimation();
    return 1;
}

// Restarted once it has stopped: restarting it while it plays would hold it on its first frame.
void CFish::UpdateSwimAnimation() {
    if (swimState != 2 || !modelInstance || modelInstance->IsAnimationPlaying()) return;
    modelInstance->SetAnimation("swim");
    modelInstance->SetAnimationSpeed(3.0f);
}

void CFish::Hit(const float*, float damage, float distance, CAgent* shooter, int) {
    if (swimState != 2) return;
    swimState = 0;
    currentAction = ANIMAL_ACTION_DIE;
    if (modelInstance) {
        // UpdateSwimAnimation ignores a dead fish, so nothing there restarts the swim after this
        // jump in time.
        modelInstance->SetAnimationTime(1.5f);
        (void)modelInstance->GetAnimationTime();
    }
    if (groupId == id) ElectGroupLeader();
    // A replica dies here at once. The hit is queued for the network only when a local hunter
    // fired it; a hit by a remote shooter is not sent from this machine.
    if (remote && shooter && !shooter->IsRemote())
        if (CNetClient* client = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr)
            client->QueueAnimalHit(remoteId, 0, damage, distance);
}

void CFish::SetAction(int action) {
    // A replica already killed by Hit has the die action set, so a later death message changes
    // nothing.
    if (!remote || action != ANIMAL_ACTION_DIE || currentAction == ANIMAL_ACTION_DIE) return;
    swimState = 0;
    currentAction = ANIMAL_ACTION_DIE;
    if (modelInstance) {
        modelInstance->SetAnimationTime(1.5f);
        (void)modelInstance->GetAnimationTime();
    }
}

int CFish::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    if (!CreateSwimmer(&swimDepth, &minimumWaterDepth)) return 0;
    modelInstance->SetAnimation("swim");
    modelInstance->SetAnimationSpeed(3.0f);
    return 1;
}
