#pragma once
#include <string>

// One player's result at the end of a map (sent in MatchResults).
struct CPlayerResult {
    int id = 0;                 // engine client id; 9999999 for the listen server's player
    std::string name;
    int trophies = 0;
    std::string bestTrophy;     // species of the best trophy; empty when none
    int bestTrophyPoints = 0;   // its points plus its nine bonus values
    int gender = 2;             // 0 male, 1 female, 2 none
    float weight = 0.0f;        // pounds
    int totalPoints = 0;
};
