/*
 * Checks the engine's C-string helpers: case-blind search, command-line options and flags, bounded
 * copy, comparison, lowering and number parsing. The two command-line tests run tables of cases,
 * printing the line that fails; the others assert directly. Option and flag lookup keep the same
 * rule: a name counts only where a word of the line starts outside quotes, so text inside another
 * option's value can't switch anything on.
 */
#include <gtest/gtest.h>
#include <string>
#include "engine/Strings.h"

// The result points into the searched text at the match and runs to its end, so it keeps that
// text's own capitals.
TEST(Strings, StristrFindsWithoutCase) {
    EXPECT_STREQ(stristr("abc-Windowed x", "-windowed"), "-Windowed x");
    EXPECT_EQ(stristr("abc", "x"), nullptr);
    EXPECT_STREQ(stristr("Data\\Blood.LAY", "blood.lay"), "Blood.LAY");
    EXPECT_EQ(stristr(static_cast<const char*>(nullptr), "x"), nullptr);
}

TEST(Strings, GetStringParmTable) {
    struct Case {
        const char* line;
        const char* option;
        int limit;
        int found;
        const char* value;
    } cases[] = {
        {"", "-name:", 31, 0, ""},
        {"-name:Bob", "-name:", 31, 1, "Bob"},
        {"-windowed -NAME:Bob -debug", "-name:", 31, 1, "Bob"},
        {"-name:", "-name:", 31, 1, ""},
        {"-name:\"Big Bob\" -debug", "-name:", 31, 1, "Big Bob"},
        {"-name:\"unterminated value", "-name:", 31, 1, "unterminated value"},
        {"-name:abcdefghij", "-name:", 5, 1, "abcd"},   // limit is the buffer size
        // An option name inside another option's value is not the option.
        {"-servername:x-name:Evil", "-name:", 31, 0, ""},
        {"-servername:Fast", "-name:", 31, 0, ""},
        {"-servername:Fast -name:Al", "-name:", 31, 1, "Al"},
        {"-gametype:2\t-maxplayers:9", "-maxplayers:", 32, 1, "9"},
        // Nor is one inside a quoted value.
        {"-name:\"Bob -connect:10.0.0.9\"", "-connect:", 32, 0, ""},
        {"-name:\"Bob -connect:10.0.0.9\" -connect:1.2.3.4", "-connect:", 32, 1, "1.2.3.4"},
        {"\"-name:Al\"", "-name:", 32, 0, ""},
    };
    for (const Case& c : cases) {
        // Filled with junk so that a lookup that finds nothing must still empty the buffer, not
        // leave it alone.
        char buffer[64] = "junk";
        EXPECT_EQ(GetStringParm(c.line, c.option, buffer, c.limit), c.found) << c.line;
        EXPECT_STREQ(buffer, c.value) << c.line;
    }
}

TEST(Strings, FlagsMatchOnlyAsWholeOptions) {
    struct Case {
        const char* line;
        const char* flag;
        int expected;
    } cases[] = {
        {"-novehicles", "-novehicles", 1},
        {"-gametype:1 -NoVehicles -debug", "-novehicles", 1},
        {"-servername:Fast-novehicles", "-novehicles", 0},   // inside a value
        {"-servername:Fast -novehiclesX", "-novehicles", 0}, // a longer word
        {"-servername:\"Elk Ridge -novehicles\"", "-novehicles", 0},   // inside a quoted value
        {"-servername:\"Elk Ridge\" -novehicles", "-novehicles", 1},
        {"-name:\"open -debug", "-debug", 0},                          // an open quote runs to the end
        {"-name:Bob\"s -debug", "-debug", 1},                          // a quote inside a word is a character
        {"\"-debug\"", "-debug", 0},
        {"-debug:1", "-debug", 1},
        {"", "-debug", 0},
        {"-windowed", "", 0},
    };
    // A colon ends a flag's name, so -debug:1 sets -debug, while a further letter makes it another
    // word. An empty flag matches nothing.
    for (const Case& c : cases) EXPECT_EQ(HasCommandLineFlag(c.line, c.flag), c.expected) << c.line;
}

TEST(Strings, CopyCompareAndNumbers) {
    char small[4];
    // Four bytes hold three characters and the terminator.
    SafeCopy(small, "abcdef", sizeof(small));
    EXPECT_STREQ(small, "abc");
    SafeCopy(small, nullptr, sizeof(small));
    EXPECT_STREQ(small, "");

    EXPECT_EQ(StrICmp("Profile.TXT", "profile.txt"), 0);
    // Letters compare without case: by raw character codes "a" (97) would come after "B" (66).
    EXPECT_LT(StrICmp("a", "B"), 0);
    // An array, not a pointer to a literal, because StrLwr changes the text in place.
    char text[] = "MiXeD 123 \xC9";
    EXPECT_STREQ(StrLwr(text), "mixed 123 \xC9");   // only A..Z change

    EXPECT_DOUBLE_EQ(StrToDoubleC("  2.5xyz"), 2.5);
    // Parsing stops at the comma: only a point separates decimals.
    EXPECT_DOUBLE_EQ(StrToDoubleC("2,5"), 2.0);
    EXPECT_DOUBLE_EQ(StrToDoubleC("abc"), 0.0);
    EXPECT_EQ(StrToLongC(" -42.9"), -42);
    // Out-of-range numbers clamp to the 32-bit limits, they don't wrap.
    EXPECT_EQ(StrToLongC("99999999999"), 2147483647);
    EXPECT_EQ(StrToLongC("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(StrToLongC("x1"), 0);
}
