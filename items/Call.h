#pragma once
#include "items/HandItem.h"

// The hand-held game call, and the base of every lure (scent, scent killer, food bait, the
// electronic call): the call model in the hand, the first-person animations, the use timer and
// its sound, and the pass that tells the animals of the profile's CallAnimals about a lure.
// Every lure reports type Call at level 1.
class CCall : public CHandItem {
public:
    explicit CCall(CHunter* owner) : CHandItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_CALL : CItem::GetType(level); }
    int Update() override;
    // 1 when the call sounded. held is not looked at: a held key calls again whenever ready.
    int Use(int held) override;

    float GetUseTimer() const { return useTimer; }
    int GetUseSound() const { return useSound; }

    // How a notification pass measures and shapes its range.
    enum : int {
        PASS_FULL_3D = 0,     // full distance, strength d / R (the hand-held call)
        PASS_HORIZONTAL = 1,  // horizontal distance, strength d / R (the electronic call)
        PASS_WIND = 2,        // horizontal distance, range shaped by the wind, strength d / E
    };
    // Tells every living animal of the listed species within MaxRange x 10 of at that this lure
    // calls it; kind 0 approach, 1 feed. Only the machine simulating the owner does this.
    void NotifyAnimals(const float at[3], int mode, int kind);
    // The share of a smell range the wind can take away; 0 without AI settings.
    static float GetWindInfluence();

protected:
    // The readiness test shared by every lure: a local owner needs the item raised and the use
    // timer at 0; a relayed use of a remote owner skips both. Sets the timer on success.
    int StartUse();
    // Plays SOUND_USE at the owner's body; the handle, or -1.
    int PlayUseSound();
    const float* OwnerPosition() const;

    float useTimer = 0.0f;
    int useSound = -1;
};
