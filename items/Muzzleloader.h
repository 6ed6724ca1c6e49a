#pragma once
#include "items/Weapon.h"

// A muzzle-loading rifle: the trigger spends the charge and the ball leaves at a frame of the
// shot animation, with the flash and the smoke at the muzzle; a ramrod rides on the weapon and
// strokes during the reload, which shows the powder and then the ball in the hand and loads
// the weapon at its end. It throws no casing.
class CMuzzleloader : public CWeapon {
public:
    explicit CMuzzleloader(CHunter* owner) : CWeapon(owner) {}
    ~CMuzzleloader() override { CMuzzleloader::DetachScope(); }
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_MUZZLELOADER : CWeapon::GetType(level); }
    int Update() override;
    int Use(int held) override;
    void Reload() override { StartReload(); }
    int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) override {
        return ProcessHitWithSplash(query, segmentStart, distance);
    }
    void AnimateShoot() override;
    void AnimateReload() override;
    void DetachScope() override;   // also takes the ramrods off

    int IsShotPending() const { return shotDone ? 0 : 1; }
    int GetFirstPersonRamrodLink() const { return fpRamrodLink; }
    int GetThirdPersonRamrodLink() const { return tpRamrodLink; }

private:
    // The ball leaves: kick, smoke, sound, bullet and noise, once per press.
    void Fire();

    float ownLastShootFrame = -1.0f;
    int fpRamrodLink = -1;
    int tpRamrodLink = -1;
    int shotDone = 1;    // 0 from the press until the ball has left
    int flashDone = 1;   // 0 from the press until the flash was placed
};
