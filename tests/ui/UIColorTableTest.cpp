/*
 * The tests give short colour texts to ParseUIColors together with a table already filled from the
 * built-in colours, then compare entries to see what was overwritten and what was left alone.
 * Parser tests use a local table, so they share no state. The last test goes through LoadUIColors
 * instead, which reads a file in the headless engine's folder and fills the global UIColorTable,
 * so it resets that table before and after its work.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "engine/Disk.h"
#include "tests/support/HeadlessEngine.h"
#include "ui/UIColorTable.h"

namespace {

// The text is a std::string and is passed on with its size, so a case may hold zero bytes in the
// middle.
struct tagParseCase {
    const char* what;
    std::string text;
    int ok;
    int index;          // entry to check on success (-1: none)
    tagUIColor color;
};

bool Same(const tagUIColor& a, const tagUIColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

tagUIColor Built(int index) { return GetBuiltInUIColor(index); }

}  // namespace

TEST(UIColorTableTest, EntriesOverTheBuiltInTable) {
    // Both long texts are well formed apart from their length. The value still holds exactly four
    // numbers, so only the 300 blanks inside it can make the parser refuse it.
    const std::string longKey(300, 'K');
    const std::string longValue = "1," + std::string(300, ' ') + "2,3,4";
    // In the rounding case 127.6 becomes 128 and 127.4 becomes 127, while 256 keeps only its low
    // byte, 0, and -1 becomes 255. The zero byte case needs the explicit length 14, since a plain
    // literal would end after FADE. The high byte literal is split after \xFF because the F and A
    // of FADE would otherwise be read as more hex digits.
    const tagParseCase cases[] = {
        {"only comments and blanks", "// nothing\n/* still\nnothing */ \t\n", 1, 0, Built(0)},
        {"a spaced entry", "BUTTON_FOCUSED { 1, 2, 3, 4 } // green", 1, 0, {1, 2, 3, 4}},
        {"any letter case", "tips_Text{9,8,7,6}", 1, UICOLOR_TIPS_TEXT, {9, 8, 7, 6}},
        {"no blanks at all", "MOUSE{10,20,30,40}FADE{1,1,1,1}", 1, UICOLOR_FADE, {1, 1, 1, 1}},
        {"text before the brace", "ARROW   anything here { 5, 6, 7, 8 }", 1, UICOLOR_ARROW, {5, 6, 7, 8}},
        {"rounding and the low 8 bits", "STATIC_TEXT { 127.6, 127.4, 256, -1 }", 1, UICOLOR_STATIC_TEXT, {128, 127, 0, 255}},
        {"text after a number is ignored", "STATIC_TEXT { 12abc, 3 , 4x, 5 }", 1, UICOLOR_STATIC_TEXT, {12, 3, 4, 5}},
        {"the last entry wins", "FADE{1,2,3,4} FADE{5,6,7,8}", 1, UICOLOR_FADE, {5, 6, 7, 8}},
        {"comments between and after entries", "FADE/*x*/{1,2,3,4}/* y */ // z", 1, UICOLOR_FADE, {1, 2, 3, 4}},
        {"a comment removed inside a key", "FA/* split */DE{1,2,3,4}", 1, UICOLOR_FADE, {1, 2, 3, 4}},
        {"zero bytes are blanks", std::string("FADE\0{1,2,3,4}", 14), 1, UICOLOR_FADE, {1, 2, 3, 4}},
        {"high bytes are blanks", "\xA0\xFF" "FADE\x80{1,2,3,4}", 1, UICOLOR_FADE, {1, 2, 3, 4}},
        {"three numbers", "FADE { 1, 2, 3 }", 0, -1, {}},
        {"five numbers", "FADE { 1, 2, 3, 4, 5 }", 0, -1, {}},
        {"an unknown key", "FADE{1,2,3,4} SHADOW{1,2,3,4}", 0, -1, {}},
        {"an open block comment", "FADE{1,2,3,4} /* no end", 0, -1, {}},
        {"an equals sign before the brace", "FADE = {1,2,3,4}", 0, -1, {}},
        {"no closing brace", "FADE {1,2,3,4", 0, -1, {}},
        {"a key without a brace", "FADE", 0, -1, {}},
        {"a key too long for the reader", longKey + "{1,2,3,4}", 0, -1, {}},
        {"a value too long for the reader", "FADE{" + longValue + "}", 0, -1, {}},
    };
    for (const tagParseCase& c : cases) {
        // Each case starts from a fresh copy, so an entry set by one case cannot make a later one
        // pass.
        tagUIColor table[UICOLOR_COUNT];
        for (int i = 0; i < UICOLOR_COUNT; ++i) table[i] = Built(i);
        const char* why = nullptr;
        const int ok = ParseUIColors(c.text.data(), c.text.size(), table, &why);
        EXPECT_EQ(c.ok, ok) << c.what;
        if (ok && c.index >= 0) {
            EXPECT_TRUE(Same(c.color, table[c.index])) << c.what;
        }
        // A refused text must give a reason and leave every entry as it was, including those set
        // by good entries before the bad one.
        if (!ok) {
            EXPECT_NE(nullptr, why) << c.what;
            for (int i = 0; i < UICOLOR_COUNT; ++i) EXPECT_TRUE(Same(Built(i), table[i])) << c.what << ": entry " << i;
        }
    }
}

// The table is shared by both interfaces; a file that fails after some good entries must not
// leave it half overwritten.
TEST(UIColorTableTest, AFileThatFailsPartWayChangesNothing) {
    tagUIColor table[UICOLOR_COUNT];
    for (int i = 0; i < UICOLOR_COUNT; ++i) table[i] = Built(i);
    const std::string text = "BUTTON_FOCUSED{1,2,3,4}\nMOUSE{5,6,7,8}\nFADE{1,2}\n";
    // The reason argument is left out here, so the parser must also work for callers that do not
    // ask for it.
    EXPECT_EQ(0, ParseUIColors(text.data(), text.size(), table));
    EXPECT_TRUE(Same(Built(UICOLOR_BUTTON_FOCUSED), table[UICOLOR_BUTTON_FOCUSED]));
    EXPECT_TRUE(Same(Built(UICOLOR_MOUSE), table[UICOLOR_MOUSE]));
}

// Kept as meant: where a key should stand, a stray delimiter ends the list like the end of
// the text (the entries before it count, what follows is not read).
TEST(UIColorTableTest, AStrayDelimiterEndsTheList) {
    tagUIColor table[UICOLOR_COUNT];
    for (int i = 0; i < UICOLOR_COUNT; ++i) table[i] = Built(i);
    // The second closing brace stands where a key is expected, so FADE counts and MOUSE keeps its
    // built-in colour.
    const std::string text = "FADE{1,2,3,4} } MOUSE{5,6,7,8}";
    EXPECT_EQ(1, ParseUIColors(text.data(), text.size(), table));
    EXPECT_TRUE(Same(tagUIColor{1, 2, 3, 4}, table[UICOLOR_FADE]));
    EXPECT_TRUE(Same(Built(UICOLOR_MOUSE), table[UICOLOR_MOUSE]));
}

TEST(UIColorTableTest, TheFileIsReadThroughTheGameFoldersAndFailuresAreLogged) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    ResetUIColors();
    // The bundled file loads.
    EXPECT_EQ(1, LoadUIColors());

    const std::string path = engine.Folder().File("Data/Art2D/Interface/UIColors.txt");
    // An output stream creates the file but not its folders, so these must exist before the first
    // write.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next load.
    auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };

    write("MOUSE { 1, 2, 3, 4 }");
    EXPECT_EQ(1, LoadUIColors());
    EXPECT_TRUE(Same(tagUIColor{1, 2, 3, 4}, UIColorTable[UICOLOR_MOUSE]));

    write("MOUSE { 9, 9, 9, 9 } FADE { 1 }");
    EXPECT_EQ(0, LoadUIColors());
    // The failed load keeps the colour of the previous successful load, not the built-in one.
    EXPECT_TRUE(Same(tagUIColor{1, 2, 3, 4}, UIColorTable[UICOLOR_MOUSE]));

    write("");
    EXPECT_EQ(0, LoadUIColors());
    EXPECT_EQ(0, LoadUIColors("Data\\Art2D\\Interface\\NoSuchColors.txt"));
    const std::string log = engine.Log();
    EXPECT_NE(std::string::npos, log.find("the file is empty"));
    EXPECT_NE(std::string::npos, log.find("NoSuchColors.txt"));
    EXPECT_NE(std::string::npos, log.find("exactly four numbers"));
    // The table outlives the engine object, so colours loaded here would otherwise reach later
    // tests in the same process.
    ResetUIColors();
}
