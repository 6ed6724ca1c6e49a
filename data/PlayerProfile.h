#pragma once
#include <map>
#include <string>
#include <vector>
#include "data/ControlActions.h"
#include "data/HunterRecord.h"

constexpr int PLAYER_ACTION_COUNT = CONTROL_ACTION_COUNT;
constexpr int PLAYER_PASSWORD_SIZE = 11;      // 10 characters and the NUL
constexpr int PLAYER_SERVER_NAME_SIZE = 33;   // 30 characters (the input's limit) and room to spare

// A start point chosen on a location map: fractions 0..1 of the map's width and height.
struct CMapPosition {
    float x = 0.0f;
    float z = 0.0f;
};

// One player at this computer. Fields from campaignHunter to expertMode form the options
// block of the player file.
class CPlayerProfile {
public:
    int selected = 0;                 // 1 when current at the last save
    std::string name = "Player";      // at most 30 characters once read from a file
    int campaignHunter = 0;
    int quickHunter = 0;
    int lobbyRow = -1;                // the lobby's hunter row of the last visit (not in the file)
    int location = 0;                 // index of the chosen level
    int spare1 = 0;
    int spare2 = 0;
    int snowAndRain = 1;
    int dangerousAnimals = 1;
    int firstDayHour = 6;
    float gameTimeMultiplier = 10.0f;
    int gameType = 2;                 // launch-screen order: 0 First Trophy, 1 Most Points, 2 Best Trophy
    int dedicated = 0;
    int showHunters = 0;
    int publish = 1;
    int randomMaps = 0;
    int timeLimit = 20;               // real minutes; 0 none
    int maxPlayers = 10;
    char password[PLAYER_PASSWORD_SIZE] = {0};
    char serverName[PLAYER_SERVER_NAME_SIZE] = "Unnamed Hunt";
    int autoKick = 0;
    int noVehicles = 0;
    int expertMode = 0;
    int controls[PLAYER_ACTION_COUNT][2];   // two key codes per action, -1 for none (defaults at construction)
    std::vector<CHunterRecord> campaignHunters;
    std::vector<CHunterRecord> quickHunters;
    std::map<int, CMapPosition> startPositions;   // per level index

    CPlayerProfile();   // the options of a new player and the default key pairs; no hunters
    // The chosen level when it lies in a table of that many levels, else 0.
    int GetLocation(int levelCount) const;
};

// A new player: "Player", the default options and keys, one default campaign hunter and
// the five quick-hunt characters.
void InitDefaultPlayer(CPlayerProfile* profile);
// A new campaign hunter: "Hunter" on model "Bob", 30 skill points, 1250 credits.
void InitDefaultHunter(CHunterRecord* record);
// Appends each ready-made quick-hunt character whose model the list does not hold yet.
void CreateQuickHunters(CPlayerProfile* profile);
