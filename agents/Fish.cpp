#include "agents/Fish.h"
#include <new>
#include "engine/OrvelModelInstance.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "engine/Systems.h"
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
    if (swimState == 2) HoldInWater(swimDepth);
}

int CFish::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    if (!CreateSwimmer(&swimDepth, &minimumWaterDepth)) return 0;
    modelInstance->SetAnimation("swim");
    modelInstance->SetAnimationSpeed(3.0f);
    return 1;
}
