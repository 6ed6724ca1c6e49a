/*
 * Ties a profile's animations to a skeleton through two parallel arrays, one of resources and one
 * of bone maps. The maps must be freed while the skeleton pointer is still valid or already null.
 */
#include "items/ItemAnims.h"
#include "data/ItemProfile.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "game/Globals.h"

int BindItemAnims(const CItemProfile* profile, COrvelSkeleton* skeleton, COrvelResource* anims[], tagBoneMap* maps[]) {
    for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
        // An unnamed slot is skipped without being written, so the arrays must arrive filled with
        // nulls; otherwise FreeItemAnims would free a stray pointer.
        if (profile->anims[i].empty()) continue;
        anims[i] = g_pRender->GetResourceObject(g_pRender->GetResourceByName(profile->anims[i].c_str()));
        maps[i] = anims[i] ? skeleton->AddAnimation(anims[i], 0, nullptr) : nullptr;
        if (!maps[i]) {
            if (g_pLog)
                g_pLog->Error("Item \"%s\" could not translate bones for animation %d.", profile->name.c_str(), i);
            return 0;
        }
    }
    return 1;
}

void FreeItemAnims(COrvelSkeleton* skeleton, COrvelResource* anims[], tagBoneMap* maps[]) {
    for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
        if (maps[i]) {
            if (skeleton) skeleton->RemoveAnimation(maps[i]);
            else
                FastFree(maps[i]);
        }
        maps[i] = nullptr;
        anims[i] = nullptr;
    }
}
