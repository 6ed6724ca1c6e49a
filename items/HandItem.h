#pragma once
#include "items/Item.h"

class COrvelResource;
class COrvelSkeleton;
struct tagBoneMap;

// The base of the items held in the first-person hands (binoculars, calls and lures, the GPS
// unit): the profile's hand animations bound to the owner's hands skeleton, and the item's model
// linked to the hands' helper node while it is out.
class CHandItem : public CItem {
public:
    explicit CHandItem(CHunter* owner) : CItem(owner) {}
    ~CHandItem() override { CHandItem::Release(); }

    // 0 when an animation of the profile cannot be bound to the hands (the factory then deletes
    // the item); an owner without hands binds none.
    int Init(CItemProfile* profile, int index) override;
    void Release() override;

    int GetHandLink() const { return handLink; }

protected:
    // Links the model of a file slot to the hands once the item has begun to come up; 1 when the
    // link was made in this call.
    int LinkHandModel(COrvelModelInstance* hands, int fileSlot);
    void UnlinkHandModel(COrvelModelInstance* hands);
    // Poses the hands at a share t (0..1) of an animation's frames.
    void PoseHands(int anim, float t, const char* action);
    // Poses the hands between two frames of an animation; a failure is logged with the action.
    void PlayHandFrames(int anim, float f0, float f1, float fraction, const char* action);

    int handLink = -1;
    COrvelResource* anims[6] = {};
    tagBoneMap* maps[6] = {};
};
