/*
 * Turns one command-line string into a block of start settings. ParseCommandLine zeroes the block
 * and then settles the start mode step by step: an address to connect to ends the work early, a
 * missing or unknown game type leaves the menus, and otherwise the hosting options are read.
 * Numbers and most texts go through two helpers that force a value into its range or field and
 * report what they changed. The help text repeats those ranges and lengths, so both have to be
 * changed together.
 */
#include "game/StartSettings.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/PlayerName.h"
#include "engine/Strings.h"

namespace {
using Warnings = std::vector<std::string>;

void Warn(Warnings* warnings, const std::string& line) {
    if (warnings) warnings->push_back(line);
}

// Absent: the default; present: its leading number (text that is no number counts as 0),
// then clamped.
// A value that was not taken as written is warned of.
int32_t ReadNumber(const char* line, const char* option, int32_t absent, int32_t lo, int32_t hi, Warnings* warnings) {
    char buffer[32];
    if (!GetStringParm(line, option, buffer, sizeof(buffer))) return absent;
    char* end = nullptr;
    // A number too large for long comes back from strtol as the largest long, so the clamp still
    // ends at hi.
    const long written = std::strtol(buffer, &end, 10);
    // A number must use up the whole text. "12abc" yields 12 but is warned of, and "abc" yields 0,
    // which -maxplayers: raises to 1 instead of taking its default of 8.
    const bool number = end != buffer && *end == 0;
    const int32_t value = static_cast<int32_t>(std::clamp<long>(written, lo, hi));
    if (!number)
        Warn(warnings, std::string(option) + buffer + " is not a number: " + std::to_string(value) + " is used.");
    else if (written != value)
        Warn(warnings, std::string(option) + buffer + " is out of " + std::to_string(lo) + ".." + std::to_string(hi) +
                           ": " + std::to_string(value) + " is used.");
    return value;
}

// A text option cut to its field; a cut is warned of (a password's text is never shown).
void ReadText(const char* line, const char* option, char* out, int limit, bool secret, Warnings* warnings) {
    // The option is read twice, into this large buffer and then into the field; a field text
    // shorter than the full one means it was cut.
    char full[1024];
    if (!GetStringParm(line, option, full, sizeof(full))) {
        out[0] = 0;
        return;
    }
    GetStringParm(line, option, out, limit);
    if (std::strlen(full) <= std::strlen(out)) return;
    // The limit includes the terminator: 11 for a password leaves 10 characters.
    const std::string cut = std::to_string(limit - 1);
    if (secret) Warn(warnings, std::string(option) + " is longer than " + cut + " characters: it is cut.");
    else Warn(warnings, std::string(option) + "\"" + full + "\" is longer than " + cut + " characters: \"" + out + "\" is used.");
}

// 1, 2, 3 or the words first, best, most; anything else is invalid.
int32_t ReadGameType(const char* text) {
    // A word gives 0 here and falls through to the comparisons. Parsing stops at the first
    // character that is no digit, so "2x" counts as 2.
    const int number = std::atoi(text);
    if (number >= 1 && number <= 3) return number;
    if (StrICmp(text, "first") == 0) return 1;
    if (StrICmp(text, "best") == 0) return 2;
    if (StrICmp(text, "most") == 0) return 3;
    return GAME_TYPE_INVALID;
}
}

void ParseCommandLine(const char* line, CStartSettings* out, int* fullScreen, std::vector<std::string>* warnings) {
    if (!out) return;
    // Zero means START_MENUS, an empty text or a switch that is off, so the early returns below
    // leave the unread options in a defined state.
    std::memset(out, 0, sizeof(*out));
    if (!line) line = "";

    // Settled before the first early return that follows, so it also holds for joining and for the
    // menus.
    if (fullScreen) *fullScreen = HasCommandLineFlag(line, "-windowed") ? 0 : 1;

    ReadText(line, "-name:", out->playerName, sizeof(out->playerName) - 1, false, warnings);
    SanitizeName(out->playerName);

    // An address decides the mode at once, so -gametype: and -dedicated have no effect beside it.
    if (GetStringParm(line, "-connect:", out->serverAddress, sizeof(out->serverAddress))) {
        out->startMode = START_JOIN;
        ReadText(line, "-password:", out->password, 11, true, warnings);
        return;   // joining excludes every hosting option
    }

    char typeText[32];
    // Without a game type nothing is hosted, and -dedicated or -servername: alone change nothing.
    if (!GetStringParm(line, "-gametype:", typeText, sizeof(typeText))) return;
    out->gameType = ReadGameType(typeText);
    if (out->gameType == GAME_TYPE_INVALID) {
        Warn(warnings, std::string("-gametype:") + typeText + " is none of 1, 2, 3, first, best, most: the menus start.");
        return;   // the menus start; hosting options unread
    }

    out->startMode = HasCommandLineFlag(line, "-dedicated") ? START_DEDICATED : START_LISTEN;
    ReadText(line, "-servername:", out->serverName, 31, false, warnings);
    // The numbers are the default, the lowest and the highest value: no option gives 8, and 50
    // gives 32 with a warning.
    out->maxPlayers = ReadNumber(line, "-maxplayers:", 8, 1, 32, warnings);
    ReadText(line, "-password:", out->password, 11, true, warnings);
    out->noPublish = HasCommandLineFlag(line, "-nogamespy");
    out->timeLimit = ReadNumber(line, "-timelimit:", 0, 0, 999, warnings);
    out->showHunters = HasCommandLineFlag(line, "-huntersingps");
    out->autoKick = HasCommandLineFlag(line, "-kickpeopleshooters");
    out->noVehicles = HasCommandLineFlag(line, "-novehicles");
    out->randomMaps = HasCommandLineFlag(line, "-randommaps");
    ReadText(line, "-firstmap:", out->firstMap, sizeof(out->firstMap), false, warnings);
    out->firstDayHour = ReadNumber(line, "-firstdayhour:", 6, 6, 17, warnings);
    out->gameTimeMultiplier = ReadNumber(line, "-gametimemul:", 10, 1, 30, warnings);
    out->snowAndRain = HasCommandLineFlag(line, "-snowandrain");
    out->dangerousAnimals = HasCommandLineFlag(line, "-dangerousanimals");
    out->expertMode = HasCommandLineFlag(line, "-expertmode");
}

const char* CommandLineHelp() {
    // The adjacent literals join into one string with static lifetime, so the caller must not free
    // it.
    return "Usage: kestrelmark [options]\n"
           "  -windowed                 play in a window\n"
           "  -debug                    write debug lines to the log\n"
           "  -name:NAME                the player's name\n"
           "  -connect:HOST[:PORT]      join a server (with -password:TEXT)\n"
           "  -gametype:first|best|most host a game (1, 2 or 3); with:\n"
           "    -dedicated              a server without a window\n"
           "    -servername:NAME        up to 30 characters\n"
           "    -maxplayers:N           1..32, 8 when not given\n"
           "    -password:TEXT          up to 10 characters\n"
           "    -nogamespy              not reported to the master server\n"
           "    -timelimit:MINUTES      0..999, 0 = none\n"
           "    -huntersingps           show the hunters on the GPS\n"
           "    -kickpeopleshooters     kick a player who shoots another\n"
           "    -novehicles             no vehicles\n"
           "    -randommaps             the maps in random order\n"
           "    -firstmap:TEXT          the first level whose description holds TEXT\n"
           "    -firstdayhour:H         6..17, 6 when not given\n"
           "    -gametimemul:N          1..30, 10 when not given\n"
           "    -snowandrain            snow and rain\n"
           "    -dangerousanimals       animals that attack\n"
           "    -expertmode             expert mode\n"
           "  --help                    this text\n"
           "A value with blanks goes in double quotes: -servername:\"Elk Ridge\".\n"
           "Environment: KESTRELMARK_GAME (game folder), KESTRELMARK_HOME (user folder),\n"
           "KESTRELMARK_VIDEO (null or sdl), KESTRELMARK_SCRIPT (input script),\n"
           "KESTRELMARK_SEED (fixed seed of the world's draws).\n";
}
