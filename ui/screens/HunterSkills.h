#pragma once
#include "data/HunterRecord.h"

// The names and help texts of the hunter's skills and weapon skills, as the hunter screens
// show them; the bar names are "B_" and the up-down names "S_" before the name in capitals.
struct tagSkillText {
    const char* name;
    const char* upperName;
    int fixed;   // 1: not raised on a hunter screen
    const char* help;
};
extern const tagSkillText HUNTER_SKILL_TEXTS[ABILITY_COUNT];
extern const tagSkillText WEAPON_SKILL_TEXTS[WEAPON_SKILL_COUNT];

// The description of a ready-made quick-hunt hunter: the first of the five first names that
// the record name holds (any case); null when it holds none.
const char* QuickHunterDescription(const char* recordName);
