/*
 * Binds a profile's animations to the owner's hands, hangs the item's model on them and poses
 * them. Init fills anims and maps, PoseHands turns a share of an animation into two frames and a
 * blend, and PlayHandFrames hands these to the skeleton. Release undoes both the binding and the
 * link.
 */
#include "items/HandItem.h"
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
#include "game/AttachmentSet.h"
#include "game/Globals.h"
#include "game/MediaHelpers.h"
#include "items/ItemAnims.h"

int CHandItem::Init(CItemProfile* itemProfile, int index) {
    if (!CItem::Init(itemProfile, index) || !profile) return 0;
    COrvelSkeleton* hands = owner ? owner->GetHandsSkeleton() : nullptr;
    if (!hands || !g_pRender) return 1;
    return BindItemAnims(profile, hands, anims, maps);
}

void CHandItem::Release() {
    FreeItemAnims(owner ? owner->GetHandsSkeleton() : nullptr, anims, maps);
    UnlinkHandModel(owner ? owner->GetHandsInstance() : nullptr);
}

// Can be called on every update: it does nothing while a link exists or raiseProgress is still 0,
// and tries again after a failure.
int CHandItem::LinkHandModel(COrvelModelInstance* hands, int fileSlot) {
    if (handLink >= 0 || raiseProgress == 0.0f || !hands || profile->helper.empty()) return 0;
    const char* model = GetFileName(fileSlot);
    int node = -1;
    if (model && hands->GetNodePosition(profile->helper.c_str(), nullptr, &node))
        handLink = AttachChildModel(hands, model, node, 32, new CAttachmentSet(0));
    if (handLink < 0) handLink = -1;
    return handLink >= 0 ? 1 : 0;
}

void CHandItem::UnlinkHandModel(COrvelModelInstance* hands) {
    if (hands && handLink >= 0) hands->DetachChild(handLink);
    handLink = -1;
}

void CHandItem::PoseHands(int anim, float t, const char* action) {
    COrvelResource* animation = anims[anim];
    if (!animation) return;
    const int n = animation->GetCount();
    // With 31 frames, t = 0.25 gives g = 7.5: frames 7 and 8 blended by half. At t = 1 both frames
    // are 30, the last one, so the pose does not wrap to the start.
    float g = t * static_cast<float>(n > 0 ? n - 1 : 0);
    if (!std::isfinite(g)) g = 0.0f;
    int a = FloatFloorToInt(g);
    if (a > n - 1) a = n - 1;
    if (a < 0) a = 0;
    const int b = a + 1 < n - 1 ? a + 1 : (n > 0 ? n - 1 : 0);
    float blend = g - static_cast<float>(a);
    blend = blend < 0.0f ? 0.0f : blend > 1.0f ? 1.0f : blend;
    PlayHandFrames(anim, static_cast<float>(a), static_cast<float>(b), blend, action);
}

void CHandItem::PlayHandFrames(int anim, float f0, float f1, float fraction, const char* action) {
    COrvelSkeleton* skeleton = owner ? owner->GetHandsSkeleton() : nullptr;
    // An animation that was never bound is skipped silently; only a failed play is logged.
    if (!skeleton || !anims[anim] || !maps[anim]) return;
    if (!skeleton->PlayAnimation(maps[anim], anims[anim], f0, f1, fraction, 1.0f) && g_pLog)
        g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = %s)", profile ? profile->name.c_str() : "",
                      action);
}
