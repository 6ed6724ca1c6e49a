/*
 * Checks the readers of two text files, the loading tips and the credits, and then the scrolling
 * credits control. The parsing tests hand strings straight to static methods and compare the
 * lines, the count of cut lines and the chosen fonts. The control tests write a real file into the
 * engine's folder, create the control on a page and step frames while advancing a clock by hand.
 * What was drawn is then read from the recorded text calls, so font and colour can be checked for
 * each frame.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "engine/Random.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/ControlManager.h"
#include "ui/CreditsText.h"
#include "ui/UIColorTable.h"
#include "ui/screens/LoadingScreen.h"

namespace {
// ParseTips takes a length with the data and returns how many lines it had to cut. Callers that
// don't care about the count leave the pointer null.
std::vector<CLoadingScreen::tagTip> Tips(const std::string& text, int* cut = nullptr) {
    std::vector<CLoadingScreen::tagTip> tips;
    const int n = CLoadingScreen::ParseTips(text.data(), text.size(), tips);
    if (cut) *cut = n;
    return tips;
}
}  // namespace

// An empty line ends a tip, and several in a row count as one separator. Without a final line
// break the whole last tip is lost: "three" is missing from the second case.
TEST(TipsFile, TipsAreRunsOfLinesAndTheLastNeedsALineBreak) {
    struct {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> tips;
    } cases[] = {
        {"three tips ending with a line break", "one\n\ntwo\n\nthree\n", {{"one"}, {"two"}, {"three"}}},
        {"the same without it", "one\n\ntwo\n\nthree", {{"one"}, {"two"}}},
        {"a tip of two lines", "first line\nsecond line\n\nnext\n", {{"first line", "second line"}, {"next"}}},
        {"carriage returns", "one\r\n\r\ntwo\r\n", {{"one"}, {"two"}}},
        {"runs of empty lines", "\n\none\n\n\n\ntwo\n\n", {{"one"}, {"two"}}},
        {"nothing but breaks", "\n\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tips = Tips(c.text);
        // The sizes must agree before the loop, which indexes the expected tips by the parsed
        // count.
        ASSERT_EQ(tips.size(), c.tips.size());
        for (size_t i = 0; i < tips.size(); ++i) EXPECT_EQ(tips[i], c.tips[i]);
    }
    // The break goes between the lines only, not after the last.
    EXPECT_EQ(CLoadingScreen::JoinTip({"first line", "second line"}), "first line\nsecond line");
}

// A line keeps at most 511 characters and the rest is dropped, not carried over to a new line. So
// 600 and 512 characters both end at 511, the tip still has three lines, and two cuts are counted.
TEST(TipsFile, LongLinesAreCutOnce) {
    int cut = 0;
    const auto tips = Tips(std::string(600, 'a') + "\n" + std::string(512, 'b') + "\nshort\n\n", &cut);
    ASSERT_EQ(tips.size(), 1u);
    ASSERT_EQ(tips[0].size(), 3u);
    EXPECT_EQ(tips[0][0].size(), 511u);
    EXPECT_EQ(tips[0][1].size(), 511u);
    EXPECT_EQ(tips[0][2], "short");
    EXPECT_EQ(cut, 2);
}

// The first and last tips get 4096 values each and the three between them 8192 each. The edges
// match scaling to 0..4 and rounding: 4095 * 4 / 32767 is just under 0.5 and gives 0, while 4096
// is just over and gives 1.
TEST(TipsFile, FiveTipsShareTheRandomRangeInBands) {
    struct {
        int from, to, tip;
    } bands[] = {{0, 4095, 0}, {4096, 12287, 1}, {12288, 20479, 2}, {20480, 28671, 3}, {28672, 32767, 4}};
    for (const auto& band : bands) {
        EXPECT_EQ(CLoadingScreen::ChooseTip(5, band.from), band.tip) << band.from;
        EXPECT_EQ(CLoadingScreen::ChooseTip(5, band.to), band.tip) << band.to;
    }
    // A single tip is chosen even at the top of the range, and an empty list gives -1 instead of
    // an index.
    EXPECT_EQ(CLoadingScreen::ChooseTip(1, 32767), 0);
    EXPECT_EQ(CLoadingScreen::ChooseTip(0, 100), -1);
    // The seeded generator chooses the same tip on every machine.
    OrvelSrand(1234);
    // Seeding again with the same number must replay the same first choice.
    const int first = CLoadingScreen::ChooseTip(5, OrvelRand());
    OrvelSrand(1234);
    EXPECT_EQ(CLoadingScreen::ChooseTip(5, OrvelRand()), first);
}

TEST(CreditsFile, LinesAndMarkers) {
    std::vector<std::string> lines;
    // Unlike the tips, the credits keep empty lines and a last line without a break. The return
    // value counts cut lines, and each call replaces what the vector held.
    EXPECT_EQ(CCreditsText::SplitLines("a\r\nb\n", 5, lines), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", ""}));   // the empty last line counts
    CCreditsText::SplitLines("a\nb", 3, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
    const std::string longLine(700, 'x');
    // The limit is 511 characters here too, with the surplus dropped and one cut reported.
    EXPECT_EQ(CCreditsText::SplitLines(longLine.data(), longLine.size(), lines), 1);
    EXPECT_EQ(lines[0].size(), 511u);

    // Leading markers are read until the first other character: ">" raises the font, "<" lowers it
    // and "*" makes a heading. The font stays within 0 to 2, so ">>>" from 1 stops at 2. A marker
    // inside the text, as in "a<b", is plain text.
    struct {
        const char* line;
        int fontBefore, fontAfter, heading;
        const char* text;
    } cases[] = {
        {">*TITLE", 1, 2, 1, "TITLE"},   {"<<small", 2, 0, 0, "small"}, {"<smaller", 0, 0, 0, "smaller"},
        {">>>big", 1, 2, 0, "big"},      {"plain", 1, 1, 0, "plain"},   {"*<heading", 1, 0, 1, "heading"},
        {"a<b", 1, 1, 0, "a<b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Starting the heading at -1 shows that ReadMarkers writes it even when there is no "*".
        int font = c.fontBefore, heading = -1;
        const std::string line = c.line;
        const size_t start = CCreditsText::ReadMarkers(line, &font, &heading);
        EXPECT_EQ(font, c.fontAfter);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(line.substr(start), c.text);
    }
}

namespace {
// The credits text on a page, drawn frame by frame.
class CreditsTextTest : public UiPageTest {
protected:
    // The file has to exist before Create, which reads it. Binary mode keeps the line breaks
    // exactly as the test gives them.
    CCreditsText* Make(const std::string& text) {
        const std::string path = engine->Folder().File("Data/Credits.txt");
        std::filesystem::create_directories(engine->Folder().File("Data"));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        auto* credits = new CCreditsText(page.get());
        EXPECT_EQ(credits->Create("CREDITS", X(214), Y(146), X(808), Y(584), UIColorTable[UICOLOR_LIST_SEL_FOCUSED],
                                  "Data\\Credits.txt"),
                  1);
        EXPECT_EQ(page->AddControl(credits), 1);
        return credits;
    }
    // The font of each drawn line this frame (the text call in the line's own colour).
    std::map<std::string, int> FontsOfLines() const {
        std::map<std::string, int> fonts;
        // For a text call the texture field holds the font. The test on red leaves out calls for
        // the same line in a darker colour.
        for (const tagGrfxCall& c : Texts())
            if (c.r >= 200 && !c.text.empty()) fonts[c.text] = c.texture;
        return fonts;
    }
};
}  // namespace

TEST_F(CreditsTextTest, EachLineKeepsOneFontWhileItScrolls) {
    UI_REQUIRE_PAGE();
    // A marker's font carries on to the lines after it. Starting at 1, the six lines get 1, 2, 2,
    // 1, 1 and 2.
    CCreditsText* credits = Make("plain first\n>*BIG HEADING\nbig after it\n<medium line\nmedium too\n>big again\n");
    // Each text collects every font it was drawn in, so a set of one means the font never changed
    // during the scroll.
    std::map<std::string, std::set<int>> seen;
    int frames = 0;
    // The cap ends the test if the control never finishes. At 0.03 s a frame, 14 s of scrolling
    // takes about 470 frames.
    while (!credits->IsFinished() && frames < 2000) {
        Frame();
        for (const auto& [text, font] : FontsOfLines()) seen[text].insert(font);
        ++frames;
        clock->Advance(0.03);
    }
    EXPECT_TRUE(credits->IsFinished());
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [text, fonts] : seen) EXPECT_EQ(fonts.size(), 1u) << text;
    // A pass that stopped after a ">" line must not start the next one in the big font.
    EXPECT_EQ(*seen["plain first"].begin(), page->GetFont(1));
    EXPECT_EQ(*seen["BIG HEADING"].begin(), page->GetFont(2));
    EXPECT_EQ(*seen["big after it"].begin(), page->GetFont(2));
    EXPECT_EQ(*seen["medium line"].begin(), page->GetFont(1));
    EXPECT_EQ(*seen["big again"].begin(), page->GetFont(2));
    EXPECT_GT(frames, 100);   // about 14 s of scrolling at 0.04 screens a second
}

TEST_F(CreditsTextTest, AHeadingGlowsAtTheMiddleAndLinesStartBelowTheWindow) {
    UI_REQUIRE_PAGE();
    CCreditsText* credits = Make("*HEADING\n");
    Frame();
    EXPECT_TRUE(TextsOf("HEADING").empty());   // it starts below the window
    // The sum of the colour parts serves as brightness. Its peak over the whole passage has to
    // exceed the base colour, wherever in the window it occurs.
    int brightest = 0;
    for (int i = 0; i < 2000 && !credits->IsFinished(); ++i) {
        Frame();
        for (const tagGrfxCall& c : TextsOf("HEADING")) brightest = std::max(brightest, c.r + c.g + c.b);
        clock->Advance(0.01);
    }
    const tagUIColor base = UIColorTable[UICOLOR_LIST_SEL_FOCUSED];
    EXPECT_GT(brightest, base.r + base.g + base.b);
}

TEST_F(CreditsTextTest, AMissingOrEmptyFileFailsTheControl) {
    UI_REQUIRE_PAGE();
    CCreditsText missing(page.get());
    EXPECT_EQ(missing.Create("C", 0, 0, 1, 1, UIColorTable[0], "Data\\NoSuchCredits.txt"), 0);
    const std::string path = engine->Folder().File("Data/Empty.txt");
    std::filesystem::create_directories(engine->Folder().File("Data"));
    // Opening for writing and closing at once leaves a file of zero bytes. It exists, but has to
    // fail Create just as a missing one does.
    std::fclose(std::fopen(path.c_str(), "wb"));
    CCreditsText empty(page.get());
    EXPECT_EQ(empty.Create("C", 0, 0, 1, 1, UIColorTable[0], "Data\\Empty.txt"), 0);
}
