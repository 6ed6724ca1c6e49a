/*
 * Acts on the two clip frames of the reload by comparing the frame before and after the base class
 * step.
 */
#include "items/Rifle.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"

void CRifle::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    const float p = reloadFrame;
    CWeapon::AnimateReload();
    const float f = reloadFrame;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    if (Crossed(p, profile->Get(ITEM_CLIP_OUT_FRAME), f)) {
        // A clip already in the hand is kept; attaching another would overwrite its link.
        if (magazineLink < 0) magazineLink = AttachAtNode(hands, "clip", GetFileName(ITEM_FILE_MODEL_CLIP), 32);
        PlaySound(ITEM_FILE_SOUND_CLIP_OUT);
        MakeNoise(NOISE_WEAPON_RELOAD);
    }
    if (Crossed(p, profile->Get(ITEM_CLIP_IN_FRAME), f)) {
        DetachLink(hands, &magazineLink);
        // The whole magazine is filled here, before the animation has run out.
        loaded = capacity;
        PlaySound(ITEM_FILE_SOUND_CLIP_IN);
        MakeNoise(NOISE_WEAPON_RELOAD);
    }
}
