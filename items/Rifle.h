#pragma once
#include "items/Weapon.h"

// A rifle that reloads by swapping its clip: out at ClipOutFrame, in (and full) at ClipInFrame.
class CRifle : public CWeapon {
public:
    explicit CRifle(CHunter* owner) : CWeapon(owner) {}
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_RIFLE : CWeapon::GetType(level); }
    void Reload() override { StartReload(); }
    int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) override {
        return ProcessHitWithSplash(query, segmentStart, distance);
    }
    void AnimateReload() override;
};
