#include "game/StartSettings.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "data/PlayerName.h"
#include "engine/Strings.h"

namespace {
// Absent: the default; present: atoi (text that is no number counts as 0), then clamped.
int32_t ReadNumber(const char* line, const char* option, int32_t absent, int32_t lo, int32_t hi) {
    char buffer[32];
    int32_t value = absent;
    if (GetStringParm(line, option, buffer, sizeof(buffer))) value = std::atoi(buffer);
    return std::clamp(value, lo, hi);
}

// 1, 2, 3 or the words first, best, most; anything else is invalid.
int32_t ReadGameType(const char* text) {
    const int number = std::atoi(text);
    if (number >= 1 && number <= 3) return number;
    if (StrICmp(text, "first") == 0) return 1;
    if (StrICmp(text, "best") == 0) return 2;
    if (StrICmp(text, "most") == 0) return 3;
    return GAME_TYPE_INVALID;
}
}

void ParseCommandLine(const char* line, CStartSettings* out, int* fullScreen) {
    if (!out) return;
    std::memset(out, 0, sizeof(*out));
    if (!line) line = "";

    if (fullScreen) *fullScreen = HasCommandLineFlag(line, "-windowed") ? 0 : 1;

    GetStringParm(line, "-name:", out->playerName, sizeof(out->playerName) - 1);
    SanitizeName(out->playerName);

    if (GetStringParm(line, "-connect:", out->serverAddress, sizeof(out->serverAddress))) {
        out->startMode = START_JOIN;
        GetStringParm(line, "-password:", out->password, 11);
        return;   // joining excludes every hosting option
    }

    char typeText[32];
    if (!GetStringParm(line, "-gametype:", typeText, sizeof(typeText))) return;
    out->gameType = ReadGameType(typeText);
    if (out->gameType == GAME_TYPE_INVALID) return;   // the menus start; hosting options unread

    out->startMode = HasCommandLineFlag(line, "-dedicated") ? START_DEDICATED : START_LISTEN;
    GetStringParm(line, "-servername:", out->serverName, 31);
    out->maxPlayers = ReadNumber(line, "-maxplayers:", 8, 1, 32);
    GetStringParm(line, "-password:", out->password, 11);
    out->noPublish = HasCommandLineFlag(line, "-nogamespy");
    out->timeLimit = ReadNumber(line, "-timelimit:", 0, 0, 999);
    out->showHunters = HasCommandLineFlag(line, "-huntersingps");
    out->autoKick = HasCommandLineFlag(line, "-kickpeopleshooters");
    out->noVehicles = HasCommandLineFlag(line, "-novehicles");
    out->randomMaps = HasCommandLineFlag(line, "-randommaps");
    GetStringParm(line, "-firstmap:", out->firstMap, sizeof(out->firstMap));
    out->firstDayHour = ReadNumber(line, "-firstdayhour:", 6, 6, 17);
    out->gameTimeMultiplier = ReadNumber(line, "-gametimemul:", 10, 1, 30);
    out->snowAndRain = HasCommandLineFlag(line, "-snowandrain");
    out->dangerousAnimals = HasCommandLineFlag(line, "-dangerousanimals");
    out->expertMode = HasCommandLineFlag(line, "-expertmode");
}
