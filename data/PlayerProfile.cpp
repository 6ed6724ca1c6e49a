#include "data/PlayerProfile.h"

CPlayerProfile::CPlayerProfile() {
    for (auto& pair : controls) pair[0] = pair[1] = -1;
}

int CPlayerProfile::GetLocation(int levelCount) const {
    return location >= 0 && location < levelCount ? location : 0;
}
