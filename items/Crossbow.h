#pragma once
#include "items/Bow.h"

// The crossbow: it aims and shoots as the bow does, but after each shot it is cocked over the
// reload time while the hands play the RELOAD animation; its string and bolt follow that
// animation's frame, and once cocked it comes up to aim by itself when the hunter stands still.
class CCrossbow : public CBow {
public:
    // What the crossbow shows: the string and the bolt.
    enum EStringLook : int { STRING_NONE = 0, STRING_FRONT, STRING_SIDES };
    enum EBoltLook : int { BOLT_NONE = 0, BOLT_IN_HAND, BOLT_ON_CROSSBOW };

    explicit CCrossbow(CHunter* owner) : CBow(owner) {}
    ~CCrossbow() override { CCrossbow::Release(); }

    int GetType(int level) override { return level < 0 || level == 3 ? ITEM_CROSSBOW : CBow::GetType(level); }
    void Release() override;
    int Update() override;
    int UpdateWorld() override { return CBow::UpdateWorld(); }
    void AnimateReload() override;   // the cocking
    void ResetStrings() override;    // the loaded look
    void UpdateStrings() override;
    void AttachTopString() override {}
    void AttachStrings() override {}
    void AttachArrowToHand() override {}
    void DetachStrings() override {}
    void DetachArrowModel() override {}

    // The looks; each keeps what already matches.
    void AttachFrontString();
    void AttachSideStrings();
    void AttachBolt();
    void AttachBoltToHand();
    void DetachBolts();

    int GetStringLook() const { return stringLook; }
    int GetBoltLook() const { return boltLook; }
    int IsCocking() const { return reloadTimer != 0.0f ? 1 : 0; }

private:
    // 1 when the looks were made on the crossbow models attached now.
    int LooksCurrent() const;
    void NoteModels();
    // Drops the links of looks made on crossbow models that are gone.
    void ForgetStaleLooks();

    int boltLinks[2] = {-1, -1};      // the bolt lying on each crossbow model
    int stringLook = STRING_NONE;
    int boltLook = BOLT_NONE;
    int lookModels[2] = {-1, -1};     // handles of the crossbow models the looks were made on
    int cocking = 0;
};
