#pragma once
#include "items/Weapon.h"

// A single-shot rifle: its action stays open while it is empty; loads through the loop.
class CSingleShotRifle : public CWeapon {
public:
    explicit CSingleShotRifle(CHunter* owner) : CWeapon(owner) {}
    int GetType(int level) override {
        return level < 0 || level == 2 ? ITEM_SINGLE_SHOT_RIFLE : CWeapon::GetType(level);
    }
    int Update() override;
    void Reload() override { StartReload(); }
    int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) override {
        return ProcessHitWithSplash(query, segmentStart, distance);
    }
    void AnimateShoot() override;
    void AnimateReload() override;

private:
    float ownLastShootFrame = -1.0f;
};
