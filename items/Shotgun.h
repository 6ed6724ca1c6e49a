#pragma once
#include <map>
#include "items/Weapon.h"

// A pump shotgun: every shot is ShotsPerFire pellets, each with its own spread and path and
// its share of the energy. A struck animal counts one hit per struck object per shot, while
// every pellet deals its own damage. Shells load one at a time; the pump works in the reload.
class CShotgun : public CWeapon {
public:
    explicit CShotgun(CHunter* owner) : CWeapon(owner) { countsHitsPerShot = 0; }
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_SHOTGUN : CWeapon::GetType(level); }
    void Reload() override { StartReload(); }
    int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) override;
    int RegisterHit(COrvelRaycaster* query, CAgent* animal, float distance) override;
    void FireShot() override;
    void AnimateReload() override;

    // Pellets of one shot: ShotsPerFire to the nearest integer, none below 0.
    int GetPelletCount() const;

private:
    std::map<int, CAgent*> pellets;   // struck object id -> its agent, within one shot
};
