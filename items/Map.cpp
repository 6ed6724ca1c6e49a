/*
 * Drives a hand-held unit by a view level that slides between 0 (in the hands) and 1 (at the
 * eyes). Use only flips the wanted state; Update moves the level by the frame time and then poses
 * the hands from it. Raising and lowering wait until the level is exactly 0 again, a value the
 * clamp at the lower end makes sure of.
 */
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

int CMap::Use(int held) {
    if (held || !IsRaised()) return 0;
    viewOn = viewOn ? 0 : 1;
    return 1;
}

int CMap::Update() {
    if (!owner || !profile) return 1;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    if (IsLowered()) {
        UnlinkHandModel(hands);
        return 1;
    }
    if (LinkHandModel(hands, ITEM_FILE_INSTANCE_MODEL)) {
        COrvelModelInstance* unit = hands->GetChild(handLink);
        auto* screen = unit ? static_cast<COrvelSkeleton*>(unit->GetComponent(0)) : nullptr;
        if (screen && g_pGame) screen->SetTexture(0, g_pGame->GetMapTexture());
    }
    // A lowering waits until the unit is back down from the eyes.
    if (viewLevel == 0.0f) UpdateRaise();
    if (!IsRaised()) {
        // Remembers that the next raise must set the first frame once, because the pose code at
        // the end does nothing at view level 0.
        posePending = 1;
        viewOn = 0;
    } else if (posePending) {
        posePending = 0;
        PlayHandFrames(ITEM_ANIM_CHANGE_ITEM, 0.0f, 0.0f, 0.0f, "CHANGE_ITEM");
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
    // The level picks two neighbouring frames and the part between them. With 31 frames, last is
    // 30 and level 0.55 gives x = 16.5, so frames 16 and 17 at 0.5; at level 1 both are 30.
    if (owner->GetHandsSkeleton() && viewLevel != 0.0f && change) {
        const int last = change->GetCount() - 1 > 0 ? change->GetCount() - 1 : 0;
        const float x = viewLevel * static_cast<float>(last);
        int f0 = FloatFloorToInt(x);
        f0 = f0 < 0 ? 0 : f0 > last ? last : f0;
        const int f1 = f0 + 1 < last ? f0 + 1 : last;
        float fraction = x - static_cast<float>(f0);
        fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
        PlayHandFrames(ITEM_ANIM_CHANGE_ITEM, static_cast<float>(f0), static_cast<float>(f1), fraction, "CHANGE_ITEM");
    }
    return 1;
}
