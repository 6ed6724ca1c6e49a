#pragma once
#include <string>

// One trophy or award of a hunter. Started all zero, then filled by the trophy taking or the
// awards ("MASTER HUNTER", "GRAND SLAM").
class CTrophyRecord {
public:
    std::string species;      // animal profile name, or the award's name
    int gender = 0;           // 0 male, otherwise female
    float weight = 0.0f;      // pounds
    int credits = 0;
    std::string location;     // the level's display name
    std::string weapon;       // item names
    std::string scope;        // empty when none
    float distance = 0.0f;    // metres
    int status = 0;           // 0 stored; 4 deleted in the trophy room (still counts for the grand slam)
    // Scopeless, dangerous animal, clean kill, single shot rifle, compound bow, crossbow,
    // shotgun shot, recurve bow, muzzleloader.
    int bonuses[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char day = 0, month = 0, hour = 0, minute = 0, second = 0;   // local time; month 1..12
    int year = 0;             // 0: no date
};
