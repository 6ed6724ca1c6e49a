#include "agents/Duck.h"
#include <new>
#include "data/BoneTranslation.h"
#include "engine/OrvelModelInstance.h"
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

int CDuck::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_DUCK;
    return CAnimal::GetType(level);
}

void CDuck::HearSound(const float*, int, CAgent*, float) {}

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
    body->ClearControls();
    if (!remote && duckState == 3) {
        if (!ProbeSwimDirection(swimDirection)) directionValid = 0;
        if (!diving && (!directionValid || !(clock < duckNextDirectionTime))) {
            duckNextDirectionTime = clock + 2.0f + 2.0f * Rand01();
            directionValid = 0;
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
        if (directionValid) body->SetControl(PHYS_FORWARD, 1.0f);
    }
    if (duckState == 3) {
        HoldInWater(swimDepth);
        return;
    }
    if (duckState != 0) return;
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
    if (!IsDead()) UpdateWaterSplash(0);
    // A dive needs its animation to end it: without DIVE animations the duck never dives, where
    // it would otherwise stay slow and stop choosing directions for the rest of the hunt.
    if (duckState == 3 && clock > nextDiveTime) {
        if (IsActionAvailable(ANIMAL_ACTION_DIVE) && profile && body) {
            diving = 1;
            body->GetState()->maxSpeed = profile->maxVelocity / 5.36f;
        }
        nextDiveTime = clock + 30.0f + 30.0f * Rand01();
    }
    if (diving && duckState == 3 && boneRecord && !boneRecord->resources[ANIMAL_ACTION_DIVE].empty() && profile) {
        COrvelResource* dive = boneRecord->resources[ANIMAL_ACTION_DIVE][0];
        const float fps = profile->actions[ANIMAL_ACTION_DIVE].animFPS;
        CAnimationState& s = primaryStates[ANIMAL_ACTION_DIVE];
        const int n = dive ? dive->GetCount() : 0;
        // An AnimFPS of 0 holds the frame rather than stepping by infinity.
        const float step = fps > 0.0f ? 900.0f / fps * frameTime : 0.0f;
        s.previousFramePosition = s.framePosition;
        s.framePosition += step;
        if (n > 0 && s.framePosition + 1.0f > static_cast<float>(n - 1)) {
            diving = 0;
            s.framePosition = 0.0f;
            if (body) body->GetState()->maxSpeed = profile->maxVelocity / 0.36f;
        }
    }
    if (!IsDead() && profile && body) {
        const bool calls = init.gender != GENDER_FEMALE || !profile->randomSoundOnlyMale;
        const std::string& file = profile->soundFiles[ANIMAL_SOUND_RANDOM];
        if (calls && !file.empty()) {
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

void CDuck::Hit(const float*, float damage, float distance, CAgent* shooter, int) {
    if (duckState != 3) return;
    duckState = 0;
    currentAction = ANIMAL_ACTION_DIE;
    if (groupId == id) ElectGroupLeader();
    if (remote && shooter && !shooter->IsRemote())
        if (CNetClient* client = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr)
            client->QueueAnimalHit(remoteId, 0, damage, distance);
}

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
