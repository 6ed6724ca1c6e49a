#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The start options, built from the command line and later by the multiplayer launch
// screen. 520 bytes; it starts zeroed, and fields the parser does not reach stay so.
struct CStartSettings {
    char playerName[32];
    int32_t startMode;            // 0 menus, 1 join, 2 listen host, 3 dedicated server
    char serverAddress[128];      // host, optionally ":port"
    int32_t gameType;             // 1 first, 2 best, 3 most trophy hunt; 4 after an invalid value
    char serverName[32];
    int32_t maxPlayers;           // 1..32
    char password[12];
    int32_t noPublish;            // 1: not reported to the master server
    int32_t timeLimit;            // minutes, 0..999, 0 = none
    int32_t showHunters;
    int32_t autoKick;
    int32_t noVehicles;
    int32_t randomMaps;
    char firstMap[260];           // text matched against level descriptions
    int32_t firstDayHour;         // 6..17
    int32_t gameTimeMultiplier;   // 1..30
    int32_t snowAndRain;
    int32_t dangerousAnimals;
    int32_t expertMode;
};
static_assert(sizeof(CStartSettings) == 520, "the start settings block is 520 bytes");

enum : int32_t {
    START_MENUS = 0,
    START_JOIN = 1,
    START_LISTEN = 2,
    START_DEDICATED = 3,
    GAME_TYPE_INVALID = 4,
};

// Fills out (zeroed first) from the one command-line string. fullScreen (may be null)
// becomes 0 with "-windowed", else 1. Options count only at the start of the line or
// after a blank and outside quoted values, so an option name inside another option's value
// switches nothing. Each value not taken as written (clamped, no number, cut to its field,
// an unknown game type) adds one line to warnings (may be null).
void ParseCommandLine(const char* commandLine, CStartSettings* out, int* fullScreen,
                      std::vector<std::string>* warnings = nullptr);

// The options, one a line, as --help prints them.
const char* CommandLineHelp();
