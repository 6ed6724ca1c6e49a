/*
 * Holds the rank tables and the conversions between a hunter record and its compact stats block.
 * GetStats and SetStats copy the same fields in opposite directions, so a field added to one
 * belongs in the other.
 */
#include "data/HunterRecord.h"

const char* const HUNTER_RANK_NAMES[HUNTER_RANK_COUNT] = {
    "Tenderfoot", "City Slicker", "Camp Cook", "Weekend Hunter", "Outdoorsman",
    "Kestrelmark", "Tracker",     "Guide",     "Mountain Man",   "Master Hunter",
};
// Parallel to the names: rank 3, "Weekend Hunter", starts at 160.
const int HUNTER_RANK_THRESHOLDS[HUNTER_RANK_COUNT] = {0, 80, 120, 160, 200, 240, 280, 320, 360, 400};

const char* GetHunterRankName(int rank) {
    return rank >= 0 && rank < HUNTER_RANK_COUNT ? HUNTER_RANK_NAMES[rank] : "";
}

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

// Weapon skills do not count. With 30 unspent points and five abilities of 0.1 the total is 0.3 +
// 0.5 = 0.8.
float CHunterRecord::GetSkillTotal() const {
    float total = static_cast<float>(skillPoints) * 0.01f;
    for (int i = 0; i < ABILITY_COUNT; ++i) total += abilities[i];
    return total;
}
