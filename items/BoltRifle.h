#pragma once
#include "items/Weapon.h"

// A bolt-action rifle: one cartridge per pass of the loading loop; the bolt opens and closes
// in reloads and shots, and holds the used case until it is thrown out.
class CBoltRifle : public CWeapon {
public:
    explicit CBoltRifle(CHunter* owner) : CWeapon(owner) {}
    ~CBoltRifle() override { CBoltRifle::Release(); }
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_BOLT_RIFLE : CWeapon::GetType(level); }
    void Release() override;
    void Reload() override { StartReload(); }
    int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) override {
        return ProcessHitWithSplash(query, segmentStart, distance);
    }
    void AnimateShoot() override;
    void AnimateReload() override;

    int GetFirstPersonCaseLink() const { return fpCaseLink; }
    int GetThirdPersonCaseLink() const { return tpCaseLink; }

private:
    // Clears a case link when the model it was made on is gone (the weapon was put away).
    void CheckCaseLink(COrvelModelInstance* model, int* link, int* modelHandle);

    float ownLastShootFrame = -1.0f;
    int fpCaseLink = -1;
    int tpCaseLink = -1;
    int fpCaseModel = -1;   // handle of the weapon model each case sits on
    int tpCaseModel = -1;
};
