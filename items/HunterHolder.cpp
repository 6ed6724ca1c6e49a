/*
 * Gives a holder its place and lets it move with its occupant. Init stands it on the terrain under
 * the owner's spawn point. UpdateWorld then takes over the body's position and yaw, but only while
 * the owner's current holder is this one, so a holder he has left stays where it was.
 */
#include "items/HunterHolder.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

int CHunterHolder::IsHunterShadowVisible() {
    if (profile && profile->IsSet(ITEM_HUNTER_WITHOUT_SHADOW)) return 0;
    COrvelModelInstance* model = GetModel();
    if (!model) return 1;
    // Component 0 is cast to a skeleton only for KIND_MODEL; a model of another kind leaves the
    // shadow on.
    auto* skeleton = model->GetKind() == KIND_MODEL ? static_cast<COrvelSkeleton*>(model->GetComponent(0)) : nullptr;
    return skeleton ? skeleton->GetShadowFlag() : 1;
}

int CHunterHolder::Init(CItemProfile* itemProfile, int index) {
    if (!CItem::Init(itemProfile, index)) return 0;
    position[0] = owner ? owner->spawnX : 0.0f;
    position[2] = owner ? owner->spawnZ : 0.0f;
    const float adjust = profile ? profile->Get(ITEM_HEIGHT_ADJUST) : 0.0f;
    position[1] = (g_pGame ? g_pGame->GetTerrainHeight(position[0], position[2], 0) : 0.0f) + adjust;
    heading = 180.0f;
    return 1;
}

int CHunterHolder::UpdateWorld() {
    CPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    if (!body || owner->GetHolder() != this) return 1;
    VectorCopy(position, body->GetPosition());
    heading = body->GetYaw();
    return 1;
}
