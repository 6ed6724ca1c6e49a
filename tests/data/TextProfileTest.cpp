/*
 * Tests the text profile parser from its small scanning functions up to reading a file from disk.
 * A small profile kind is defined here for the reader: ReadBuffer finds a section and calls
 * ParseTestSection, which passes the section text to one of three statement functions, and these
 * store values in a TestRecord. A statement function returns the place where the next statement
 * starts, or null to stop the read, normally after setting a reason. Read() wraps one such run and
 * returns the result, the log lines and the record together.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "data/TextProfile.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "tests/support/TempUserFolder.h"

namespace {
// A small profile kind with every statement form and value kind.
struct TestRecord {
    // The start values are ones no test text uses, so a check can tell a field that was never
    // written from one that was set to zero or to an empty text.
    std::string name = "<unset>", title = "<unset>";
    float speed = -1;
    int count = -1, enabled = -1;
    float list[3] = {-1, -1, -1};
    int listCount = -1;
    std::vector<std::string> names;
    std::string model[2] = {"<unset>", "<unset>"};
    float weight[2][2] = {{-1, -1}, {-1, -1}};
    float actionSpeed[2] = {-1, -1};
    std::vector<std::string> sectionsRead;
};

const char* const genders[] = {"MALE", "FEMALE"};
const char* const dayTimes[] = {"DAY", "NIGHT"};
const char* const actions[] = {"WALK", "RUN"};

// The reader passes the record on as an untyped pointer, so this cast is right only for reads
// started with a TestRecord.
TestRecord& R(void* record) { return *static_cast<TestRecord*>(record); }

// Tries one keyword after another; ParseStatement gives null when the text is not that statement.
// The whole keyword has to match, so "names = v;" is not taken by the test for "name". A statement
// that matches nothing, or that was refused for its length, reaches the end and is reported there.
char* GeneralStatement(CTextProfileReader& reader, void* record, char* st) {
    char value[PROFILE_VALUE_MAX + 1];
    char* next;
    if ((next = ParseStatement(st, "name", value))) { R(record).name = value; return next; }
    if ((next = ParseStatement(st, "speed", value))) { ParseReal(value, &R(record).speed); return next; }
    if ((next = ParseStatement(st, "count", value))) { R(record).count = ParseInteger(value); return next; }
    if ((next = ParseStatement(st, "enabled", value))) {
        if (!ParseBoolean(value, &R(record).enabled)) {
            reader.SetError(st, " <- USE \"TRUE\" OR \"FALSE\".");
            return nullptr;
        }
        return next;
    }
    if ((next = ParseStatement(st, "list", value))) {
        // The maximum of 3 is the size of the list array. A count outside two to three gives -1,
        // which must not be stored as the count.
        const int n = ParseRealList(value, R(record).list, 2, 3);
        if (n < 0) {
            reader.SetError(st, " <- TWO OR THREE REAL VALUES REQUIRED AS ARGUMENT");
            return nullptr;
        }
        R(record).listCount = n;
        return next;
    }
    if ((next = ParseStatement(st, "names", value))) {
        // The list replaces whatever names held before; it does not add to it.
        if (ParseStringList(value, R(record).names) == 0) {
            reader.SetError(st, " <- AT LEAST ONE NAME IS REQUIRED AS ARGUMENT");
            return nullptr;
        }
        return next;
    }
    if ((next = ParseStatement(st, "title", value))) { R(record).title = value; return next; }
    // Gives up without setting an error, to reach the log line the reader writes when it has no
    // reason to show.
    if ((next = ParseStatement(st, "quiet", value))) return nullptr;   // fails without a reason
    // Also reached when a known keyword had too long a value; the log then has to show the length
    // as the reason instead of an unknown variable.
    reader.SetUnknownVariable(st);
    return nullptr;
}

// Same scheme for statements with one or two indices. The index names are turned into array
// positions by FindProfileName, whose negative result has to be caught before it is used on model
// or weight.
char* TableStatement(CTextProfileReader& reader, void* record, char* st) {
    char value[PROFILE_VALUE_MAX + 1], first[PROFILE_NAME_MAX + 1], second[PROFILE_NAME_MAX + 1];
    char* next;
    if ((next = ParseIndexedStatement(st, "model", value, first))) {
        const int g = FindProfileName(first, genders, 2);
        if (g < 0) {
            reader.SetError(st, " <- UNKNOWN GENDER");
            return nullptr;
        }
        R(record).model[g] = value;
        return next;
    }
    if ((next = ParseDoubleIndexedStatement(st, "weight", value, first, second))) {
        const int t = FindProfileName(first, dayTimes, 2);
        if (t < 0) {
            // The string with the list of names is a temporary. It lives until the call has
            // returned, long enough for the pointer from c_str().
            reader.SetError(st, MakeNameListReason(" <- UNKNOWN DAY TIME (valid day times are: ", dayTimes, 2).c_str());
            return nullptr;
        }
        const int g = FindProfileName(second, genders, 2);
        if (g < 0) {
            reader.SetError(st, " <- UNKNOWN GENDER");
            return nullptr;
        }
        // The first index is the time of day and the second the gender, so weight[NIGHT][FEMALE]
        // is stored in weight[1][1].
        ParseReal(value, &R(record).weight[t][g]);
        return next;
    }
    reader.SetUnknownVariable(st);
    return nullptr;
}

// The section name has already chosen the action. The reader gives its position in the actions
// table, 0 for WALK and 1 for RUN, which is a valid index because actionSpeed has as many entries
// as that table.
char* ActionStatement(CTextProfileReader& reader, void* record, char* st) {
    char value[PROFILE_VALUE_MAX + 1];
    if (char* next = ParseStatement(st, "speed", value)) {
        ParseReal(value, &R(record).actionSpeed[reader.GetSectionSubIndex()]);
        return next;
    }
    reader.SetUnknownVariable(st);
    return nullptr;
}

// Called once per section, with its position in testSections. indexName is null for a section
// without an index; otherwise it is the spelling of the table, so action[walk] is noted as
// "action:WALK". GetSectionName gives the spelling of the file instead.
int ParseTestSection(CTextProfileReader& reader, void* record, char* text, int section, const char* indexName) {
    // Noted before the statements are parsed, so a section that fails is in the list too.
    R(record).sectionsRead.push_back(indexName ? std::string("action:") + indexName : reader.GetSectionName());
    switch (section) {
        case 0: return reader.ParseSection(text, record, GeneralStatement);
        case 1: return reader.ParseSection(text, record, TableStatement);
        case 2: return reader.ParseSection(text, record, ActionStatement);
    }
    return 0;
}

// The order sets the section numbers used in the switch of ParseTestSection; moving a row means
// changing the cases as well. The last row is the indexed kind and names its two allowed indices.
const CTextProfileReader::Section testSections[] = {
    {"general", 0},
    {"table", 0},
    {"action", 1, actions, 2},
};

struct ReadResult {
    int ok = 0;
    std::vector<std::string> log;
    TestRecord record;
};

// Keeps the level prefix, because the tests check whether a message is an error ("E: ") or a
// warning ("W: "). The lines are copied before the buffer is unlocked.
std::vector<std::string> LogLines(CLog& log) {
    std::vector<std::string> lines;
    CTextBuffer* text = log.LockText();
    for (int i = 0; i < text->GetLineCount(); ++i) lines.push_back(text->GetLine(i));
    log.UnlockText();
    return lines;
}

ReadResult Read(const std::string& text) {
    // One reader serves all calls, so the tests also show that a section name or an error from one
    // read does not leak into the next.
    static CTextProfileReader reader(testSections, 3, ParseTestSection);
    ReadResult result;
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    // The size is passed along instead of relying on a terminator, so a text with a NUL byte
    // inside is handed over complete.
    result.ok = reader.ReadBuffer("test.txt", text.data(), static_cast<int>(text.size()), &result.record, &log);
    result.log = LogLines(log);
    return result;
}

// The two lines a bad statement leaves in the log: first the section, then the statement with its
// reason.
std::vector<std::string> ErrorAt(const char* section, const std::string& error) {
    return {std::string("E: READING(test.txt): Error found at section \"") + section + "\":", "E: -> " + error};
}
}

// Covers the scanners that return a place in the text. The expected results are offsets into the
// same buffer.
TEST(TextProfileTokenizer, BlanksWordsAndSearches) {
    // Control characters and bytes above 127 count as blanks, just like spaces, tabs and line
    // ends.
    char blanks[] = " \t\r\n\xA0\x01x";
    EXPECT_STREQ(SkipBlanks(blanks), "x");
    char empty[] = "";
    EXPECT_EQ(SkipBlanks(empty), empty);

    struct TrimCase {
        const char* in;
        // A text that is one single blank is left as it is; the other texts lose their trailing
        // blanks.
        const char* out;
    } trims[] = {{"abc \t\xFF", "abc"}, {" ", " "}, {"a", "a"}, {"", ""}, {"a b  ", "a b"}};
    for (const auto& c : trims) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        TrimValue(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }

    char word[] = "abc=1";
    EXPECT_EQ(FindWordEnd(word), word + 3);
    // The literal is split because c and d are hexadecimal digits and would otherwise become part
    // of the escape.
    char high[] = "ab\xE9" "cd";
    EXPECT_EQ(FindWordEnd(high), high + 2);
    char delimiter[] = "=x";
    // A text that starts with a delimiter has no word, which gives null and not an empty word at
    // the start.
    EXPECT_EQ(FindWordEnd(delimiter), nullptr);
    EXPECT_EQ(FindWordEnd(empty), nullptr);

    char brace[] = "name other {";
    // The search passes over the second word and finds the brace at offset 11. In the next text a
    // ";" comes first and ends the search with null.
    EXPECT_EQ(FindCharBeforeDelimiter(brace, '{'), brace + 11);
    char blocked[] = "ab;{";
    EXPECT_EQ(FindCharBeforeDelimiter(blocked, '{'), nullptr);
    char equals[] = "a [x] = b";
    EXPECT_EQ(FindCharBeforeDelimiter(equals, '='), equals + 6);
    char close[] = "a;b}";
    // Unlike the search above, the plain one does not stop at ";", so it finds the brace at offset
    // 3.
    EXPECT_EQ(FindChar(close, '}'), close + 3);
    EXPECT_EQ(FindChar(close, 'x'), nullptr);
    // A tab ends a line just as a line break does.
    char line[] = "abc\tdef";
    EXPECT_EQ(FindLineEnd(line), line + 3);
}

TEST(TextProfileTokenizer, StripComments) {
    struct Case {
        const char* in;
        int ok;
        const char* out;
    } cases[] = {
        {"a//b\nc", 1, "a\nc"},
        {"a//b\tc", 1, "a\tc"},          // a tab ends a line comment
        {"a// x\xE9y", 1, "a\xE9y"},     // so does a high byte
        {"a/*b*/c", 1, "ac"},
        {"a/*b*//*c*/d", 1, "ad"},       // a comment right after a comment
        {"a/*b*///c\nd", 1, "a\nd"},
        {"/*/ x */y", 1, "y"},
        {"a/b*c", 1, "a/b*c"},
        {"x = http://host;\ny", 1, "x = http:\ny"},
        {"a/*b", 0, ""},
        {"a//b", 1, "a"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(StripComments(buffer), c.ok) << c.in;
        // After an unclosed block comment only the return value counts; what is left in the buffer
        // is not defined by this test.
        if (c.ok) {
            EXPECT_STREQ(buffer, c.out) << c.in;
        }
    }
}

// The copy for an error message ends after the first ";" or before a line break or a high byte,
// whichever comes first. A longer text is cut to PROFILE_ERROR_MAX characters, so the buffer needs
// one more for the terminator.
TEST(TextProfileTokenizer, CopyErrorLine) {
    char out[PROFILE_ERROR_MAX + 1];
    CopyErrorLine(out, "key = v; next = w;");
    EXPECT_STREQ(out, "key = v;");
    CopyErrorLine(out, "key = v\nmore;");
    EXPECT_STREQ(out, "key = v");
    CopyErrorLine(out, "k\xE9y = 1;");
    EXPECT_STREQ(out, "k");
    const std::string longText(400, 'x');
    CopyErrorLine(out, longText.c_str());
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(PROFILE_ERROR_MAX));
}

// Runs the three statement forms against texts that match or nearly match. A match returns the
// place after the ";" and fills value and indices with the blanks around them trimmed. Keywords
// are compared without regard to case, and a missing ";" means no match.
TEST(TextProfileTokenizer, StatementForms) {
    struct Case {
        const char* text;
        int form;   // 0 simple, 1 indexed, 2 doubly indexed
        const char* keyword;
        const char* value;   // null: not this statement
        const char* first;
        const char* second;
        const char* rest;
    } cases[] = {
        {"  NAME = value ;rest", 0, "name", "value", "", "", "rest"},
        {"name=v;", 0, "name", "v", "", "", ""},
        {"names = v;", 0, "name", nullptr, "", "", ""},
        {"name [x] = v;", 0, "name", "v", "", "", ""},   // everything up to "=" is skipped
        {"name v;", 0, "name", nullptr, "", "", ""},
        {"name = a = b { c\n d ;", 0, "name", "a = b { c\n d", "", "", ""},
        {"name = ;", 0, "name", "", "", "", ""},
        {"name = v", 0, "name", nullptr, "", "", ""},
        {"name = \"quoted\";", 0, "name", "\"quoted\"", "", "", ""},
        {"model[MALE]=m;x", 1, "model", "m", "MALE", "", "x"},
        {"Model[ MALE  ] = m;", 1, "MODEL", "m", "MALE", "", ""},
        {"model [MALE]=m;", 1, "model", nullptr, "", "", ""},
        {"model=m;", 1, "model", nullptr, "", "", ""},
        {"model[MALE] m;", 1, "model", nullptr, "", "", ""},
        {"model[]=m;", 1, "model", "m", "", "", ""},
        {"model[a;b]=c;", 1, "model", "c", "a;b", "", ""},
        {"w[DAY][MALE]=1;", 2, "w", "1", "DAY", "MALE", ""},
        {"w[DAY] x [MALE]=1;", 2, "w", "1", "DAY", "MALE", ""},
        {"w[ DAY ][ MALE ]=1;", 2, "w", "1", "DAY", " MALE", ""},   // leading blanks stay in the second
        {"w[DAY]=1;", 2, "w", nullptr, "", "", ""},
        {"w[DAY][MALE]1;", 2, "w", nullptr, "", "", ""},
        {"w[DAY][MALE]=1", 2, "w", nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        char text[128];
        std::strcpy(text, c.text);
        // The marker shows that a statement that does not match leaves the caller's value alone,
        // which matters because the statement functions reuse one buffer for all their keywords.
        char value[PROFILE_VALUE_MAX + 1] = "<untouched>";
        // The index texts start out empty, so the forms that do not fill them can go through the
        // same comparison. They are not checked when there is no match.
        char first[PROFILE_NAME_MAX + 1] = "", second[PROFILE_NAME_MAX + 1] = "";
        char* next = c.form == 0   ? ParseStatement(text, c.keyword, value)
                     : c.form == 1 ? ParseIndexedStatement(text, c.keyword, value, first)
                                   : ParseDoubleIndexedStatement(text, c.keyword, value, first, second);
        if (!c.value) {
            EXPECT_EQ(next, nullptr) << c.text;
            EXPECT_STREQ(value, "<untouched>") << c.text;
            continue;
        }
        ASSERT_NE(next, nullptr) << c.text;
        EXPECT_STREQ(value, c.value) << c.text;
        EXPECT_STREQ(first, c.first) << c.text;
        EXPECT_STREQ(second, c.second) << c.text;
        EXPECT_STREQ(next, c.rest) << c.text;
    }
}

// Tests both sides of each limit: 255 characters fit in a value and 127 in an index, and one more
// is refused, not cut. The buffers have one extra place for the terminator.
TEST(TextProfileTokenizer, BoundsAreRefused) {
    char value[PROFILE_VALUE_MAX + 1], index[PROFILE_NAME_MAX + 1];
    std::string fits = "name = " + std::string(255, 'v') + ";";
    EXPECT_NE(ParseStatement(fits.data(), "name", value), nullptr);
    EXPECT_EQ(std::strlen(value), 255u);
    // The blank before the ";" would be trimmed, so the value proper has 256 characters, one too
    // many.
    std::string tooLong = "name = " + std::string(256, 'v') + " ;";
    EXPECT_EQ(ParseStatement(tooLong.data(), "name", value), nullptr);
    std::string indexFits = "m[" + std::string(127, 'i') + "] = v;";
    EXPECT_NE(ParseIndexedStatement(indexFits.data(), "m", value, index), nullptr);
    std::string indexLong = "m[" + std::string(128, 'i') + "] = v;";
    EXPECT_EQ(ParseIndexedStatement(indexLong.data(), "m", value, index), nullptr);
}

// Covers comma lists and the single value parsers. An empty item between two commas counts, as 0
// or as an empty string, but a trailing comma adds nothing. A wrong number of items gives -1.
TEST(TextProfileTokenizer, ValueLists) {
    struct RealCase {
        const char* text;
        int minimum, maximum, count;
        float values[3];
    } reals[] = {
        {"1,2,3", 1, 3, 3, {1, 2, 3}},
        {"1,,3", 1, 3, 3, {1, 0, 3}},
        {"1.5, 2", 2, 2, 2, {1.5f, 2}},
        {"1,2,", 1, 3, 2, {1, 2}},   // a trailing comma adds nothing
        {"2,5", 1, 3, 2, {2, 5}},    // a decimal comma makes two values
        {"1,2,3,4", 1, 3, -1, {}},
        {"5", 2, 3, -1, {}},
        {"", 0, 3, 0, {}},
        {"abc", 1, 1, 1, {0}},
    };
    for (const auto& c : reals) {
        // The list is parsed from a writable copy, since the table holds literals that must not be
        // changed.
        char text[32];
        std::strcpy(text, c.text);
        float out[3] = {-9, -9, -9};
        EXPECT_EQ(ParseRealList(text, out, c.minimum, c.maximum), c.count) << c.text;
        // For a count of -1 the loop does not run, so nothing is said about the values after a
        // refusal.
        for (int i = 0; i < c.count; ++i) EXPECT_FLOAT_EQ(out[i], c.values[i]) << c.text;
    }

    struct StringCase {
        const char* text;
        std::vector<std::string> out;
    } strings[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"", {}},
        {" x \xA0", {"x"}},
    };
    for (const auto& c : strings) {
        char text[32];
        std::strcpy(text, c.text);
        // The old entry has to be gone afterwards, even when the new list is empty.
        std::vector<std::string> out = {"previous"};
        EXPECT_EQ(ParseStringList(text, out), static_cast<int>(c.out.size())) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }

    int flag = -1;
    EXPECT_EQ(ParseBoolean("TrUe", &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ParseBoolean("false", &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ParseBoolean("yes", &flag), 0);
    // The fraction is cut off, so 12.9 gives 12, and a text without a number gives 0.
    EXPECT_EQ(ParseInteger("12.9"), 12);
    EXPECT_EQ(ParseInteger("none"), 0);
    // The caller supplies the opening bracket in the prefix; the function adds the names and the
    // closing one.
    EXPECT_EQ(MakeNameListReason(" <- X (valid: ", genders, 2), " <- X (valid: MALE, FEMALE)");
}

// Covers messages about the file as a whole. An empty text is an error, but one with only blanks
// and comments is read without complaint. A stray ";" gives a warning and still returns 1,
// although what follows it is not read: the rest of the file when it stands between sections, the
// rest of the section when it stands between statements.
TEST(TextProfileReader, FileLevelMessages) {
    struct Case {
        std::string text;
        int ok;
        std::vector<std::string> log;
    } cases[] = {
        {"", 0, {"E: READING(test.txt): Profile is empty!"}},
        {"  \n // only a comment\n /* block */ \t", 1, {}},
        {"general", 0, {"E: READING(test.txt): Missing \"{\" to open section \"general\"."}},
        {"general = {name=a;}", 0, {"E: READING(test.txt): Missing \"{\" to open section \"general\"."}},
        {"general ; {name=a;}", 0, {"E: READING(test.txt): Missing \"{\" to open section \"general\"."}},
        {"general { name = a;", 0, {"E: READING(test.txt): Missing \"}\" to close section \"general\"."}},
        {"weather { }", 0, {"E: READING(test.txt): Unknown section \"weather\"."}},
        {"/* open general{}", 0, {"E: READING(test.txt): Syntax error on comments!"}},
        {"action{speed=1;}", 0, {"E: READING(test.txt): Unknown section \"action\"."}},
        {"action [WALK]{speed=1;}", 0, {"E: READING(test.txt): Unknown section \"action\"."}},
        {"action[JUMP]{speed=1;}", 0, {"E: READING(test.txt): Unknown section \"action[JUMP]\"."}},
        {"general{quiet = 1;}", 0, {"E: READING(test.txt): Error found at section \"general\"."}},
        {"general{name=a;}  ;  ", 1, {}},   // nothing left unread: no warning
        {"general{name=a;};table{model[MALE]=m;}", 1,
         {"W: READING(test.txt): Stray \";\" where a section name was expected; the sections after it were not read."}},
        {"general{name=a;;speed=2;}table{model[MALE]=m;}", 1,
         {"W: READING(test.txt): Stray \";\" in section \"general\"; the statements after it were not read."}},
    };
    for (const Case& c : cases) {
        const ReadResult r = Read(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.log, c.log) << c.text;
    }
}

// Reads one text with all section kinds and mixed spelling. Words between a section name and its
// brace are ignored.
TEST(TextProfileReader, StatementsStoreTheirValues) {
    ReadResult r = Read("GeNeRaL extra words {name = Moose Bull ;speed=2.5;count = 12.9;enabled = TRUE;"
                        "list = 1, 2,3; names = a, b ,c;title [x] = y;}\n"
                        "table{model[ female ] = f.j3d;model[MALE]=m.j3d; weight[NIGHT][FEMALE] = 4.5;}"
                        "action[walk]{speed=1;} ACTION[Run]{ speed = 2 ; }");
    // The last log line is shown when the read fails; back() must not be called on an empty log.
    ASSERT_EQ(r.ok, 1) << (r.log.empty() ? "" : r.log.back());
    EXPECT_TRUE(r.log.empty());
    const TestRecord& t = r.record;
    EXPECT_EQ(t.name, "Moose Bull");
    EXPECT_FLOAT_EQ(t.speed, 2.5f);
    EXPECT_EQ(t.count, 12);
    EXPECT_EQ(t.enabled, 1);
    EXPECT_EQ(t.listCount, 3);
    EXPECT_FLOAT_EQ(t.list[2], 3.0f);
    EXPECT_EQ(t.names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.title, "y");   // a simple keyword skips to "="
    EXPECT_EQ(t.model[0], "m.j3d");
    EXPECT_EQ(t.model[1], "f.j3d");
    EXPECT_FLOAT_EQ(t.weight[1][1], 4.5f);
    // An entry no statement named still has its start value, so the indices did not hit a
    // neighbour.
    EXPECT_FLOAT_EQ(t.weight[0][0], -1.0f);
    EXPECT_FLOAT_EQ(t.actionSpeed[0], 1.0f);
    EXPECT_FLOAT_EQ(t.actionSpeed[1], 2.0f);
    // The first two names are spelled as in the file, while the action names come from the table
    // in capitals.
    EXPECT_EQ(t.sectionsRead, (std::vector<std::string>{"GeNeRaL", "table", "action:WALK", "action:RUN"}));
}

TEST(TextProfileReader, GrammarEdgeCases) {
    // A tab inside a line comment ends it; the rest of the line is read.
    EXPECT_FLOAT_EQ(Read("general{ // note\tspeed = 3;\n}").record.speed, 3.0f);
    // "//" inside a value drops the rest of the line; the value runs on to the next ";".
    ReadResult r = Read("general{ name = a//b;\n speed = 2;}");
    EXPECT_EQ(r.ok, 1);
    // Taking out the comment also removes the ";" after b, so the value ends only at the one after
    // 2.
    EXPECT_EQ(r.record.name, "a\n speed = 2");
    EXPECT_FLOAT_EQ(r.record.speed, -1.0f);
    // Two block comments with nothing between them.
    EXPECT_EQ(Read("/*a*//*b*/general{name=a;}").record.name, "a");
    // A byte above 127 is a blank: skipped and trimmed around a value.
    EXPECT_EQ(Read("general{\xA0name\xA0=\xA0" "abc\xA0;}").record.name, "abc");
    // A decimal comma: a real keeps the integer part, a list gets two values.
    r = Read("general{speed = 2,5; list = 2,5;}");
    EXPECT_FLOAT_EQ(r.record.speed, 2.0f);
    EXPECT_EQ(r.record.listCount, 2);
    // A NUL byte inside the file reads as a blank.
    const char withNul[] = "general{name=a;\0speed=2;}";
    // The length keeps the NUL inside the text and drops only the literal's own terminator; built
    // from the pointer alone, the string would end after "name=a;".
    r = Read(std::string(withNul, sizeof(withNul) - 1));
    EXPECT_EQ(r.ok, 1);
    EXPECT_FLOAT_EQ(r.record.speed, 2.0f);
    // Two statements with no blank between, and ";" directly before "}".
    r = Read("general{name=a;speed=4;}table{model[MALE]=x;}");
    EXPECT_EQ(r.record.name, "a");
    EXPECT_FLOAT_EQ(r.record.speed, 4.0f);
    EXPECT_EQ(r.record.model[0], "x");
    // Stray ";" between sections ends the file: the later section is not read.
    r = Read("general{name=a;};table{model[MALE]=m;}");
    EXPECT_EQ(r.record.model[0], "<unset>");
    // Stray ";" between statements ends the section only.
    r = Read("general{name=a;;speed=2;}table{model[MALE]=m;}");
    EXPECT_FLOAT_EQ(r.record.speed, -1.0f);
    EXPECT_EQ(r.record.model[0], "m");
    // Values stored before a failing statement stay in the record.
    r = Read("general{name=kept; bogus = 1;}");
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.record.name, "kept");
}

// Each text has one bad statement, and the log has to show that statement followed by the reason.
// A missing ";" matches no keyword, so it is reported as an unknown variable. For an indexed
// section the message shows the index as well, as in action[RUN].
TEST(TextProfileReader, BadStatementsGiveTheirReason) {
    struct Case {
        std::string text;
        const char* section;
        std::string error;
    } cases[] = {
        {"general{ name= x }", "general", "name= x  <- UNKNOWN VARIABLE"},
        {"general{name=a;speed=2}", "general", "speed=2 <- UNKNOWN VARIABLE"},
        {"general{name = a}b;}", "general", "name = a <- UNKNOWN VARIABLE"},   // "}" in a value ends the section
        {"general{na\xE9me = x;}", "general", "na <- UNKNOWN VARIABLE"},        // a high byte ends the key
        {"general{enabled = maybe;}", "general", "enabled = maybe; <- USE \"TRUE\" OR \"FALSE\"."},
        {"general{list = 1;}", "general", "list = 1; <- TWO OR THREE REAL VALUES REQUIRED AS ARGUMENT"},
        {"general{names = ;}", "general", "names = ; <- AT LEAST ONE NAME IS REQUIRED AS ARGUMENT"},
        {"table{model [MALE] = m;}", "table", "model [MALE] = m; <- UNKNOWN VARIABLE"},
        {"table{model[CHILD] = c;}", "table", "model[CHILD] = c; <- UNKNOWN GENDER"},
        {"table{weight[NIGHT][ FEMALE] = 1;}", "table", "weight[NIGHT][ FEMALE] = 1; <- UNKNOWN GENDER"},
        {"table{weight[NOON][MALE]=1;}", "table",
         "weight[NOON][MALE]=1; <- UNKNOWN DAY TIME (valid day times are: DAY, NIGHT)"},
        {"table{model[MALE] = m;\n weight = 1;}", "table", "weight = 1; <- UNKNOWN VARIABLE"},
        {"action[RUN]{speed=1; jump = 2;}", "action[RUN]", "jump = 2; <- UNKNOWN VARIABLE"},
    };
    for (const Case& c : cases) {
        const ReadResult r = Read(c.text);
        EXPECT_EQ(r.ok, 0) << c.text;
        EXPECT_EQ(r.log, ErrorAt(c.section, c.error)) << c.text;
    }
}

TEST(TextProfileReader, OverlongTextsAreRefusedWithAReason) {
    // A value of 255 characters fits; one more is refused and named as such.
    ReadResult r = Read("general{name = " + std::string(255, 'v') + ";}");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.record.name.size(), 255u);

    r = Read("general{name = " + std::string(256, 'v') + ";}");
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.record.name, "<unset>");
    // The next line reads the second entry, so the test has to stop here if the reason was not
    // logged.
    ASSERT_EQ(r.log.size(), 2u);
    // Takes off the prefix so that the limit is compared with the error text alone.
    const std::string error = r.log[1].substr(std::strlen("E: -> "));
    EXPECT_LE(error.size(), static_cast<size_t>(PROFILE_ERROR_MAX));
    // The statement is shown from its beginning, shortened with dots, and the reason follows
    // uncut. Searching backwards from position 0 is a test for "starts with".
    EXPECT_EQ(error.rfind("name = vvv", 0), 0u);
    EXPECT_NE(error.find("...") , std::string::npos);
    EXPECT_EQ(error.substr(error.size() - std::strlen(PROFILE_REASON_VALUE_TOO_LONG)), PROFILE_REASON_VALUE_TOO_LONG);

    r = Read("table{model[" + std::string(128, 'M') + "] = m;}");
    EXPECT_EQ(r.ok, 0);
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_NE(r.log[1].find(PROFILE_REASON_INDEX_TOO_LONG), std::string::npos);

    // A long unknown statement: the reason stays whole at the end of the error text.
    r = Read("general{" + std::string(300, 'k') + " = 1;}");
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_LE(r.log[1].size() - std::strlen("E: -> "), static_cast<size_t>(PROFILE_ERROR_MAX));
    // The reason is exactly 20 characters long, counting its leading blank.
    EXPECT_EQ(r.log[1].substr(r.log[1].size() - 20), " <- UNKNOWN VARIABLE");

    // A section name longer than a name may be is unknown, shown cut to the bound.
    r = Read(std::string(200, 's') + "{}");
    // The name of 200 characters is shown with its first 127, the same limit an index has.
    EXPECT_EQ(r.log, (std::vector<std::string>{"E: READING(test.txt): Unknown section \"" + std::string(127, 's') + "\"."}));
}

// Reads through CDisk instead of from memory. A missing file and an empty one give different
// messages, and a path that differs only in case still finds the file.
TEST(TextProfileReader, ReadsThroughTheDisk) {
    // Set up before the first write and kept until the end of the test, as the files below are
    // written and read by relative paths.
    CTempUserFolder user;
    CTextProfileReader reader(testSections, 3, ParseTestSection);
    CDisk disk;
    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    TestRecord record;
    EXPECT_EQ(reader.ReadFile("Data\\Missing.txt", &record, &disk, &log), 0);
    ASSERT_EQ(CDisk::WriteFileAtomic("Data\\Empty.txt", "", 0), 1);
    EXPECT_EQ(reader.ReadFile("Data\\Empty.txt", &record, &disk, &log), 0);
    const std::string text = "general { speed = 7; }";
    ASSERT_EQ(CDisk::WriteFileAtomic("Data\\Test.txt", text.data(), static_cast<int>(text.size())), 1);
    EXPECT_EQ(reader.ReadFile("data\\TEST.txt", &record, &disk, &log), 1);
    EXPECT_FLOAT_EQ(record.speed, 7.0f);
    // The log has two lines only, because the third read succeeded and added nothing.
    EXPECT_EQ(LogLines(log), (std::vector<std::string>{"E: READING(Data\\Missing.txt): Profile not found!",
                                                       "E: READING(Data\\Empty.txt): Profile is empty!"}));
    // Without a log nothing is reported, and the error text stays readable.
    EXPECT_EQ(reader.ReadFile("Data\\Missing.txt", &record, &disk, nullptr), 0);
    // 13 is the length of the text without its terminator and has to be changed together with it.
    ASSERT_EQ(CDisk::WriteFileAtomic("Data\\Bad.txt", "general{x=1;}", 13), 1);
    EXPECT_EQ(reader.ReadFile("Data\\Bad.txt", &record, &disk, nullptr), 0);
    EXPECT_STREQ(reader.GetError(), "x=1; <- UNKNOWN VARIABLE");
    EXPECT_EQ(reader.ReadFile("Data\\Test.txt", &record, &disk, nullptr), 1);
    EXPECT_STREQ(reader.GetError(), "");   // cleared when a read begins
}

// Pins which texts count as a number. A text without one gives 0.0 and is accepted, and so is
// 1e-999, which is too small and becomes 0. Not a number, infinity, valid hexadecimal and values
// beyond the float range are refused. "0xg" passes because no hexadecimal digit follows, so only
// the 0 is read.
TEST(TextProfileGrammar, RealsAreDecimalNumbersOnly) {
    struct {
        const char* text;
        bool ok;
        float value;   // when ok
    } cases[] = {
        {" 2,5", true, 2.0f},           // the longest numeric prefix
        {"-1e2x", true, -100.0f},
        {"\t+.5", true, 0.5f},
        {"7.", true, 7.0f},
        {"3e", true, 3.0f},             // an exponent without digits is not part of the number
        {"1e-999", true, 0.0f},
        {"abc", true, 0.0f},            // no number gives 0.0
        {"", true, 0.0f},
        {"-", true, 0.0f},
        {"0xg", true, 0.0f},            // "0", then letters
        {"3.4028234e38", true, 3.4028234e38f},
        {"nan", false, 0},
        {"NaN(1)", false, 0},
        {" -inf", false, 0},
        {"Infinity", false, 0},
        {"0x10", false, 0},
        {"-0X.8p1", false, 0},
        {"1e39", false, 0},             // beyond the float range
        {"-1e999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value shows that a refused text leaves the caller's number unchanged.
        float v = 42.0f;
        EXPECT_EQ(ParseReal(c.text, &v), c.ok);
        EXPECT_FLOAT_EQ(v, c.ok ? c.value : 42.0f);
    }
    char list[] = "1, nan, 2";
    float values[3];
    // The list has three items, within the allowed one to three, so it is the nan alone that makes
    // the whole list fail.
    EXPECT_EQ(ParseRealList(list, values, 1, 3), -1);
}
