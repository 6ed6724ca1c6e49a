/*
 * Feeds whole command lines to ParseCommandLine and compares the settings, the full-screen flag
 * and the warnings that come back. The start mode decides what else is read: joining a server
 * shuts out the hosting options, and these count only with a valid game type. Numbers outside
 * their range move to the nearest bound, long texts are cut, and an option name inside another
 * option's value has no effect. The full-screen pointer may be null and the list of warnings may
 * be left out.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "game/StartSettings.h"

namespace {
// One command line and the settings it must give. The rows are filled by position and most fields
// are plain integers, so swapping two fields here would still compile and silently check the wrong
// values.
struct tagLineCase {
    const char* name;
    const char* line;
    // 1 unless -windowed stands as a word of its own.
    int fullScreen;
    // 0 opens the menus, 1 joins a server, 2 follows from a valid game type, and 3 from a valid
    // game type with -dedicated.
    int32_t startMode;
    // 1, 2 and 3 can also be written first, best and most. A word that is none of these leaves 4
    // here while the start mode stays 0.
    int32_t gameType;
    // 8 when hosting without the option, otherwise held within 1..32.
    int32_t maxPlayers;
    int32_t timeLimit;
    // Held within 6..17, with 6 when the option is absent.
    int32_t firstDayHour;
    int32_t gameTimeMultiplier;
    int32_t noVehicles;
    const char* serverName;
    // Filled for a joining player as well as for a host, unlike the server name, which is a
    // hosting option.
    const char* password;
};

// Hosting fields stay zero whenever no valid game type was given.
const tagLineCase LINE_CASES[] = {
    {"empty line: menus, full screen, hosting fields untouched", "", 1, 0, 0, 0, 0, 0, 0, 0, "", ""},
    {"windowed flag", "-windowed", 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
    {"join excludes every hosting option", "-connect:10.0.0.1 -gametype:best -dedicated -maxplayers:5 -novehicles",
     1, 1, 0, 0, 0, 0, 0, 0, "", ""},
    {"join takes its password", "-connect:10.0.0.1 -password:secret", 1, 1, 0, 0, 0, 0, 0, 0, "", "secret"},
    {"game type by number", "-gametype:2", 1, 2, 2, 8, 0, 6, 10, 0, "", ""},
    {"game type by word, any case", "-gametype:BEST", 1, 2, 2, 8, 0, 6, 10, 0, "", ""},
    {"first and most", "-gametype:first -dedicated", 1, 3, 1, 8, 0, 6, 10, 0, "", ""},
    {"invalid game type starts the menus, ignores -dedicated", "-gametype:fast -dedicated -maxplayers:4",
     1, 0, 4, 0, 0, 0, 0, 0, "", ""},
    {"maxplayers 0 clamps to 1", "-gametype:1 -maxplayers:0", 1, 2, 1, 1, 0, 6, 10, 0, "", ""},
    {"maxplayers 99 clamps to 32", "-gametype:1 -maxplayers:99", 1, 2, 1, 32, 0, 6, 10, 0, "", ""},
    {"first day hour 20 clamps to 17", "-gametype:1 -firstdayhour:20", 1, 2, 1, 8, 0, 17, 10, 0, "", ""},
    {"game time multiplier 0 clamps to 1", "-gametype:1 -gametimemul:0", 1, 2, 1, 8, 0, 6, 1, 0, "", ""},
    {"time limit -5 clamps to 0", "-gametype:1 -timelimit:-5", 1, 2, 1, 8, 0, 6, 10, 0, "", ""},
    {"time limit 1500 clamps to 999", "-gametype:1 -timelimit:1500", 1, 2, 1, 8, 999, 6, 10, 0, "", ""},
    {"text that is no number counts as 0, then clamps", "-gametype:3 -maxplayers:many", 1, 2, 3, 1, 0, 6, 10, 0, "", ""},
    // An option name inside another option's value switches nothing.
    {"option name inside a value", "-gametype:1 -servername:Fast-novehicles", 1, 2, 1, 8, 0, 6, 10, 0,
     "Fast-novehicles", ""},
    {"flag only as a word of its own", "-gametype:1 -novehicles", 1, 2, 1, 8, 0, 6, 10, 1, "", ""},
    {"windowed inside a value is no flag", "-name:x-windowed", 1, 0, 0, 0, 0, 0, 0, 0, "", ""},
    // Nor does one inside a quoted value, blanks or not.
    {"connect inside a quoted name joins nothing", "-name:\"Bob -connect:10.0.0.9\"", 1, 0, 0, 0, 0, 0, 0, 0, "", ""},
    {"a flag inside a quoted server name", "-gametype:1 -servername:\"Elk Ridge -novehicles\"", 1, 2, 1, 8, 0, 6, 10, 0,
     "Elk Ridge -novehicles", ""},
    {"the flag after the quoted name", "-gametype:1 -servername:\"Elk Ridge\" -novehicles", 1, 2, 1, 8, 0, 6, 10, 1,
     "Elk Ridge", ""},
};
}

TEST(CommandLine, TableOfCases) {
    for (const auto& c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        CStartSettings s;
        std::memset(&s, 0x5A, sizeof(s));   // the parser must zero it first
        // A value the parser does not produce, so a flag it failed to write would be noticed.
        int fullScreen = -1;
        ParseCommandLine(c.line, &s, &fullScreen);
        EXPECT_EQ(fullScreen, c.fullScreen);
        EXPECT_EQ(s.startMode, c.startMode);
        EXPECT_EQ(s.gameType, c.gameType);
        EXPECT_EQ(s.maxPlayers, c.maxPlayers);
        EXPECT_EQ(s.timeLimit, c.timeLimit);
        EXPECT_EQ(s.firstDayHour, c.firstDayHour);
        EXPECT_EQ(s.gameTimeMultiplier, c.gameTimeMultiplier);
        EXPECT_EQ(s.noVehicles, c.noVehicles);
        EXPECT_STREQ(s.serverName, c.serverName);
        EXPECT_STREQ(s.password, c.password);
    }
}

TEST(CommandLine, HostingFlagsAndTextsOfAValidGameType) {
    CStartSettings s;
    ParseCommandLine("-gametype:most -dedicated -servername:Moose -password:pw -nogamespy -huntersingps "
                     "-kickpeopleshooters -randommaps -firstmap:Lake -snowandrain -dangerousanimals -expertmode",
                     &s, nullptr);
    EXPECT_EQ(s.startMode, START_DEDICATED);
    EXPECT_EQ(s.gameType, 3);
    EXPECT_STREQ(s.serverName, "Moose");
    EXPECT_STREQ(s.password, "pw");
    EXPECT_STREQ(s.firstMap, "Lake");
    // Seven flags are on the line and each has to add its 1; a single one missed gives 6.
    EXPECT_EQ(s.noPublish + s.showHunters + s.autoKick + s.randomMaps + s.snowAndRain + s.dangerousAnimals +
                  s.expertMode,
              7);
    // Its flag is the one not given, so it must stay 0 beside the seven that are set.
    EXPECT_EQ(s.noVehicles, 0);
}

TEST(CommandLine, TextsAreBoundedAndTheNameCleaned) {
    const std::string longName(40, 'n');
    const std::string longPassword(20, 'p');
    const std::string longAddress(200, 'a');
    CStartSettings s;
    // The joined string lives only until this statement ends. The checks below read the settings'
    // own copies, not the command line.
    ParseCommandLine(("-name:" + longName + " -connect:" + longAddress + " -password:" + longPassword).c_str(), &s,
                     nullptr);
    // Of 40 characters 30 are kept, of 200 the first 127, and of 20 the first 10. Measuring the
    // length also relies on the cut texts being terminated.
    EXPECT_EQ(std::strlen(s.playerName), 30u);
    EXPECT_EQ(std::strlen(s.serverAddress), 127u);
    EXPECT_EQ(std::strlen(s.password), 10u);

    ParseCommandLine("-name:\"Big*Buck\"", &s, nullptr);
    EXPECT_STREQ(s.playerName, "Big Buck");   // a character no file name may hold becomes a blank
}

TEST(CommandLine, EachValueNotTakenAsWrittenIsWarnedOf) {
    const std::string longName(40, 'n');
    // The lists are compared whole, so number, wording and order of the warnings matter. Hosting
    // rows need -gametype:1, or their other options would not be read. Text that is no number
    // counts as 0 and is then clamped, yet gives one warning, not a second one for the range. The
    // password warning leaves out the value, so that a password is not repeated in the output.
    const struct {
        std::string line;
        std::vector<std::string> warnings;
    } cases[] = {
        {"-gametype:1 -maxplayers:12 -timelimit:30 -servername:Elk", {}},
        {"-gametype:1 -maxplayers:abc", {"-maxplayers:abc is not a number: 1 is used."}},
        {"-gametype:1 -maxplayers:99 -timelimit:5000",
         {"-maxplayers:99 is out of 1..32: 32 is used.", "-timelimit:5000 is out of 0..999: 999 is used."}},
        {"-gametype:1 -servername:" + longName,
         {"-servername:\"" + longName + "\" is longer than 30 characters: \"" + longName.substr(0, 30) + "\" is used."}},
        {"-gametype:1 -password:averylongsecret", {"-password: is longer than 10 characters: it is cut."}},
        {"-gametype:1 -firstdayhour:3 -gametimemul:x",
         {"-firstdayhour:3 is out of 6..17: 6 is used.", "-gametimemul:x is not a number: 1 is used."}},
        {"-gametype:fast", {"-gametype:fast is none of 1, 2, 3, first, best, most: the menus start."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CStartSettings s;
        std::vector<std::string> warnings;
        ParseCommandLine(c.line.c_str(), &s, nullptr, &warnings);
        EXPECT_EQ(warnings, c.warnings);
    }
    // The help has to spell the option as the parser reads it.
    EXPECT_NE(std::string(CommandLineHelp()).find("-maxplayers:N"), std::string::npos);
}
