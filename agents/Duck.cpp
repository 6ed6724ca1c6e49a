#include "agents/Duck.h"
#include <new>
#include "engine/OrvelModelInstance.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"

CDuck::~CDuck() { CAgent::Release(); }

int CDuck::GetType(int level) {
    if (level < 0 || level == 2) return AGENT_DUCK;
    return CAnimal::GetType(level);
}

void CDuck::HearSound(const float*, int, CAgent*, float) {}

// The steering and dives come later; until then a duck holds its place on the water.
void CDuck::Think() {
    if (!body) return;
    body->ClearControls();
    if (duckState != 3 || !g_pGame || !g_pGame->GetWorld()) return;
    float p[3] = {body->GetPosition()[0], body->GetPosition()[1], body->GetPosition()[2]};
    const float ground = g_pGame->GetTerrainHeight(p[0], p[2], 0);
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    if (!area) return;
    p[1] = area->GetSurfaceHeight() - swimDepth;
    if (p[1] < ground + 2.0f) p[1] = ground + 1.0f;
    body->SetPosition(p);
}

int CDuck::Init(const CAnimalInitRecord& record) {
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
    nextDiveTime = clock + 30.0f + 30.0f * Rand01();
    diving = 0;
    return 1;
}
