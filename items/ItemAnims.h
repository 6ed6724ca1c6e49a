#pragma once

class CItemProfile;
class COrvelResource;
class COrvelSkeleton;
struct tagBoneMap;

// The animations an item's profile names (ITEM_ANIM_COUNT slots), bound to a skeleton of its
// owner: the hands for the hand-held items, the body for the holders.

// Binds each named animation to the skeleton; needs g_pRender. 0, logged, when one cannot be
// bound (the slots bound so far stay for FreeItemAnims).
int BindItemAnims(const CItemProfile* profile, COrvelSkeleton* skeleton, COrvelResource* anims[], tagBoneMap* maps[]);
// Frees each bound map through the skeleton that made it, or directly when it is gone, and
// clears both arrays.
void FreeItemAnims(COrvelSkeleton* skeleton, COrvelResource* anims[], tagBoneMap* maps[]);
