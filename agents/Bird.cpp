#include "agents/Bird.h"
#include <new>
#include "data/BoneTranslation.h"
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"

CBird::~CBird() { CAgent::Release(); }

int CBird::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_BIRD;
    return CAnimal::GetType(level);
}

void CBird::HearSound(const float*, int, CAgent*, float) {}

// The flight comes later; until then a bird hovers at its flight height over the ground.
void CBird::Think() {
    if (!body) return;
    body->ClearControls();
    if (flightState != 3 || !g_pGame) return;
    float p[3] = {body->GetPosition()[0], 0.0f, body->GetPosition()[2]};
    p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 1) + flightAltitude;
    body->SetPosition(p);
}

int CBird::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    sizeFactor = 1.0f;
    CPhysicsState state;
    SetAnimalMovementDefaults(&state, *profile, remote);
    state.position[0] = init.x;
    state.position[1] = 0.0f;
    state.position[2] = init.z;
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
        if (COrvelAnimator* animator = modelInstance->GetAnimator(1))
            if (const float* lowest = animator->GetLowestPoint()) modelBaseHeight = -lowest[1];
    }
    body->GetState()->eyeHeight = 10.0f;
    body->GetState()->headRoom = 0.0f;
    UpdateOrientation();
    bloodTrailLayer = g_pRender ? g_pRender->GetResourceByName("Data\\CommonFX\\Blood\\BloodTrail.lay") : -1;

    baseHeight = modelBaseHeight + 10.0f;
    flightAltitude = baseHeight + 350.0f;

    modelInstance->SetCallback(new (std::nothrow) CAttachmentSet(20));
    AnglesToVector(0.0f, Rand01() * 360.0f, flightDirection);
    flightDirection[1] = 0.0f;
    if (boneRecord && !boneRecord->resources[ANIMAL_ACTION_FLY].empty() && boneRecord->resources[ANIMAL_ACTION_FLY][0]) {
        const float last = static_cast<float>(boneRecord->resources[ANIMAL_ACTION_FLY][0]->GetCount() - 1);
        flightAnimationTime[0] = Rand01() * last;
        flightAnimationTime[1] = Rand01() * last;
    }
    return 1;
}
