/*
 * Sets default controls at construction and checks the location index.
 */
#include "data/PlayerProfile.h"

CPlayerProfile::CPlayerProfile() {
    SetDefaultControls(controls);
}

int CPlayerProfile::GetLocation(int levelCount) const {
    return location >= 0 && location < levelCount ? location : 0;
}
