#include "data/HunterRecord.h"

CHunterStats CHunterRecord::GetStats() const {
    CHunterStats stats;
    stats.skillPoints = skillPoints;
    for (int i = 0; i < ABILITY_COUNT; ++i) stats.abilities[i] = abilities[i];
    for (int i = 0; i < WEAPON_SKILL_COUNT; ++i) stats.weaponSkills[i] = weaponSkills[i];
    return stats;
}

void CHunterRecord::SetStats(const CHunterStats& stats) {
    skillPoints = stats.skillPoints;
    for (int i = 0; i < ABILITY_COUNT; ++i) abilities[i] = stats.abilities[i];
    for (int i = 0; i < WEAPON_SKILL_COUNT; ++i) weaponSkills[i] = stats.weaponSkills[i];
}

float CHunterRecord::GetSkillTotal() const {
    float total = static_cast<float>(skillPoints) * 0.01f;
    for (int i = 0; i < ABILITY_COUNT; ++i) total += abilities[i];
    return total;
}
