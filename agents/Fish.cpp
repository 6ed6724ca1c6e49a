#include "agents/Fish.h"
#include <new>
#include "engine/OrvelModelInstance.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"

CFish::~CFish() { CAgent::Release(); }

int CFish::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_FISH;
    return CAnimal::GetType(level);
}

void CFish::HearSound(const float*, int, CAgent*, float) {}

// The steering comes later; until then a fish holds its depth where it was placed.
void CFish::Think() {
    if (!body) return;
    body->ClearControls();
    if (swimState != 2 || !g_pGame || !g_pGame->GetWorld()) return;
    float p[3] = {body->GetPosition()[0], body->GetPosition()[1], body->GetPosition()[2]};
    const float g = g_pGame->GetTerrainHeight(p[0], p[2], 0) + 1.0f;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    if (!area) return;
    p[1] = area->GetSurfaceHeight() - swimDepth;
    if (p[1] < g + 1.0f) p[1] = g;
    body->SetPosition(p);
}

int CFish::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    sizeFactor = 1.0f;
    CPhysicsState state;
    SetAnimalMovementDefaults(&state, *profile, remote);
    state.maxSpeed = profile->maxVelocity / 0.36f;
    state.freeMoving = 1;
    state.gravity = 0;
    state.eyeHeight = 1.5f;
    state.headRoom = 1.5f;
    state.position[0] = init.x;
    state.position[1] = g_pGame->GetTerrainHeight(init.x, init.z, 0) + 1.5f;
    state.position[2] = init.z;
    if (!Create(state, profile->modelFiles[init.gender].c_str())) return 0;
    UpdateOrientation();
    swimDepth = (profile->minHeight + Rand01() * (profile->maxHeight - profile->minHeight)) * 10.0f;
    minimumWaterDepth = profile->minWaterHeightAllowed * 10.0f;
    modelInstance->SetCallback(new (std::nothrow) CAttachmentSet(20));
    modelInstance->SetAnimation("swim");
    modelInstance->SetAnimationSpeed(3.0f);
    return 1;
}
