#include "items/HunterHolder.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"

int CHunterHolder::IsHunterShadowVisible() {
    if (profile && profile->IsSet(ITEM_HUNTER_WITHOUT_SHADOW)) return 0;
    COrvelModelInstance* model = GetModel();
    if (!model) return 1;
    auto* skeleton = model->GetKind() == KIND_MODEL ? static_cast<COrvelSkeleton*>(model->GetComponent(0)) : nullptr;
    return skeleton ? skeleton->GetShadowFlag() : 1;
}
