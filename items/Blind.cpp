/*
 * Adapts the tripod's set-up to a hide the hunter stands in, replacing the seat height, the slope
 * sliding and the stance.
 */
#include "items/Blind.h"
#include "agents/Hunter.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"

int CBlind::SetUp() {
    if (!CTripod::SetUp()) return 0;
    shadowControl = 0;
    // The hunter stands on the ground inside the blind.
    CPhysicsBody* body = owner->GetBody();
    // Raises only the height: ground at 12 and an eye height of 1.7 give 13.7, and without a body
    // the ground height.
    seatPoint[1] = g_pGame->GetTerrainHeight(seatPoint[0], seatPoint[2], 0) + (body ? body->GetState()->eyeHeight : 0.0f);
    return 1;
}

void CBlind::GetPhysicsSettings(CPhysicsState* state) {
    if (state) state->slideOnSlopes = 0;
}

void CBlind::UpdateControl() {
    CPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    if (!body) return;
    body->SetControl(PHYS_CROUCH, 1.0f);
    body->SetControl(PHYS_SPEED, 0.0f);
}
