#pragma once
#include "items/Weapon.h"

// A lever-action rifle: one cartridge per pass of the loading loop; trigger and lever poses in
// shots, the lever and its pump sound in reloads.
class CLeverRifle : public CWeapon {
public:
    explicit CLeverRifle(CHunter* owner) : CWeapon(owner) {}
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_LEVER_RIFLE : CWeapon::GetType(level); }
    void Reload() override { StartReload(); }
    int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) override {
        return ProcessHitWithSplash(query, segmentStart, distance);
    }
    void AnimateShoot() override;
    void AnimateReload() override;

private:
    float ownLastShootFrame = -1.0f;
};
