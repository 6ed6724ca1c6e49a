#include "items/Map.h"
#include <cmath>
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"

int CMap::Init(CItemProfile* itemProfile, int index) {
    if (!CItem::Init(itemProfile, index) || !profile) return 0;
    COrvelSkeleton* hands = owner ? owner->GetHandsSkeleton() : nullptr;
    if (!hands || !g_pRender) return 1;
    for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
        if (profile->anims[i].empty()) continue;
        anims[i] = g_pRender->GetResourceObject(g_pRender->GetResourceByName(profile->anims[i].c_str()));
        maps[i] = anims[i] ? hands->AddAnimation(anims[i], 0, nullptr) : nullptr;
        if (!maps[i]) {
            if (g_pLog) g_pLog->Error("Item \"%s\" could not translate bones for animation %d.", profile->name.c_str(), i);
            return 0;
        }
    }
    return 1;
}

void CMap::Release() {
    COrvelSkeleton* hands = owner ? owner->GetHandsSkeleton() : nullptr;
    for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
        if (maps[i]) {
            if (hands) hands->RemoveAnimation(maps[i]);
            else FastFree(maps[i]);
        }
        maps[i] = nullptr;
        anims[i] = nullptr;
    }
    COrvelModelInstance* handsModel = owner ? owner->GetHandsInstance() : nullptr;
    if (handsModel && handLink >= 0) handsModel->DetachChild(handLink);
    handLink = -1;
}

int CMap::Use(int held) {
    if (held || !IsRaised()) return 0;
    viewOn = viewOn ? 0 : 1;
    return 1;
}

void CMap::Pose(float f0, float f1, float fraction) {
    COrvelSkeleton* skeleton = owner ? owner->GetHandsSkeleton() : nullptr;
    if (!skeleton || !anims[ITEM_ANIM_CHANGE_ITEM] || !maps[ITEM_ANIM_CHANGE_ITEM]) return;
    if (!skeleton->PlayAnimation(maps[ITEM_ANIM_CHANGE_ITEM], anims[ITEM_ANIM_CHANGE_ITEM], f0, f1, fraction, 1.0f) && g_pLog)
        g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = CHANGE_ITEM)", profile ? profile->name.c_str() : "");
}

int CMap::Update() {
    if (!owner || !profile) return 1;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    if (IsLowered()) {
        if (handLink >= 0 && hands) hands->DetachChild(handLink);
        handLink = -1;
        return 1;
    }
    if (handLink < 0 && raiseProgress != 0.0f && hands && !profile->helper.empty()) {
        const char* model = GetFileName(ITEM_FILE_INSTANCE_MODEL);
        int node = -1;
        if (model && hands->GetNodePosition(profile->helper.c_str(), nullptr, &node)) {
            handLink = AttachChildModel(hands, model, node, 32, new CAttachmentSet(0));
            if (handLink < 0) handLink = -1;
            COrvelModelInstance* unit = handLink >= 0 ? hands->GetChild(handLink) : nullptr;
            auto* screen = unit ? static_cast<COrvelSkeleton*>(unit->GetComponent(0)) : nullptr;
            if (screen && g_pGame) screen->SetTexture(0, g_pGame->GetMapTexture());
        }
    }
    // A lowering waits until the unit is back down from the eyes.
    if (viewLevel == 0.0f) UpdateRaise();
    if (!IsRaised()) {
        posePending = 1;
        viewOn = 0;
    } else if (posePending) {
        posePending = 0;
        Pose(0.0f, 0.0f, 0.0f);
    }
    // A zero time moves the view at once rather than by a division by zero.
    if (viewOn && viewLevel < 1.0f) {
        const float in = profile->Get(ITEM_SCOPE_IN_TIME);
        viewLevel = in > 0.0f ? viewLevel + frameTime / in : 1.0f;
        if (!(viewLevel < 1.0f)) viewLevel = 1.0f;
    } else if (!viewOn && viewLevel > 0.0f) {
        const float out = profile->Get(ITEM_SCOPE_OUT_TIME);
        viewLevel = out > 0.0f ? viewLevel - frameTime / out : 0.0f;
        if (!(viewLevel > 0.0f)) viewLevel = 0.0f;
    }
    COrvelResource* change = anims[ITEM_ANIM_CHANGE_ITEM];
    if (owner->GetHandsSkeleton() && viewLevel != 0.0f && change) {
        const int last = change->GetCount() - 1 > 0 ? change->GetCount() - 1 : 0;
        const float x = viewLevel * static_cast<float>(last);
        int f0 = FloatFloorToInt(x);
        f0 = f0 < 0 ? 0 : f0 > last ? last : f0;
        const int f1 = f0 + 1 < last ? f0 + 1 : last;
        float fraction = x - static_cast<float>(f0);
        fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
        Pose(static_cast<float>(f0), static_cast<float>(f1), fraction);
    }
    return 1;
}
