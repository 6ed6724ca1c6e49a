#include "agents/Duck.h"
#include <new>
#include "engine/OrvelModelInstance.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "engine/Systems.h"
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
    if (duckState == 3) HoldInWater(swimDepth);
}

int CDuck::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    if (!CreateSwimmer(&swimDepth, &minimumWaterDepth)) return 0;
    nextDiveTime = clock + 30.0f + 30.0f * Rand01();
    diving = 0;
    return 1;
}
