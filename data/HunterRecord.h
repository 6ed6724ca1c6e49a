#pragma once
#include <string>
#include <vector>
#include "data/HunterStats.h"
#include "data/TrophyRecord.h"

enum : int { ABILITY_TRACKING = 0, ABILITY_HARDINESS, ABILITY_STEALTH, ABILITY_PRESENCE, ABILITY_RESPONSIBILITY, ABILITY_COUNT };
enum : int { WEAPON_SKILL_RIFLE = 0, WEAPON_SKILL_SHOTGUN, WEAPON_SKILL_CROSSBOW, WEAPON_SKILL_BOW, WEAPON_SKILL_COUNT };

// Hunter ranks, from "Tenderfoot" (0) to "Master Hunter" (9), and the rank values they start at.
constexpr int HUNTER_RANK_COUNT = 10;
extern const char* const HUNTER_RANK_NAMES[HUNTER_RANK_COUNT];
extern const int HUNTER_RANK_THRESHOLDS[HUNTER_RANK_COUNT];
const char* GetHunterRankName(int rank);   // "" outside 0..9

// One hunter of a player: a campaign character or a ready-made quick-hunt character.
class CHunterRecord {
public:
    std::string name;
    std::string model;                   // one of the hunter profile's model names
    int skillPoints = 0;                 // unspent
    float abilities[ABILITY_COUNT] = {0, 0, 0, 0, 0};   // each 0..1
    float weaponSkills[WEAPON_SKILL_COUNT] = {0, 0, 0, 0};
    int credits = 0;
    int hunts = 0;
    std::vector<std::string> items;      // item names owned
    std::vector<int> selectedItems;      // indexes into items packed for the next hunt
    std::vector<CTrophyRecord> trophies;
    int isQuickHunter = 0;

    CHunterStats GetStats() const;
    void SetStats(const CHunterStats& stats);
    // skillPoints x 0.01 plus the abilities: below 1.0 the level adds its beginner groups.
    float GetSkillTotal() const;
};
