#include <gtest/gtest.h>
#include <string>
#include "tests/ui/UiPageFixture.h"
#include "ui/NumberText.h"
#include "ui/StaticText.h"

class TextTest : public UiPageTest {
protected:
    // A text 0.25 of the screen wide (256 pixels), small font.
    CStaticText* AddText(const char* text, int widthPixels = 256) {
        page->RemoveControl("S_TEXT");
        auto* t = new CStaticText(page.get());
        EXPECT_EQ(1, t->Create("S_TEXT", X(100), Y(100), X(100 + widthPixels - 1), Y(300), text,
                               UIColorTable[UICOLOR_STATIC_TEXT], 0, 0));
        EXPECT_EQ(1, page->AddControl(t));
        return t;
    }
    int Width(const std::string& text) {
        int w = 0, h = 0;
        Grfx()->GetTextSize(page->GetFont(0), &w, &h, text.c_str());
        return w;
    }
    // Characters of the small font per line of a 256-pixel text, counting trailing blanks.
    int PerLine() { return 256 / Width("x"); }
};

// Kept as meant: every word keeps its trailing blank, also the last one of a line and of the
// text, so the drawn text ends in a blank.
TEST_F(TextTest, WrappingBreaksBetweenWordsOnly) {
    UI_REQUIRE_PAGE();
    const int n = PerLine();
    const std::string longWord(n + 5, 'w');
    const std::string fits(n / 2 - 1, 'a');   // two of them with their blanks fit a line
    const std::string wide(n / 2 + 1, 'b');   // two of them do not
    struct Case { const char* what; std::string text, wrapped; };
    const Case cases[] = {
        {"a line break gives two lines", "one\ntwo", "one \ntwo "},
        {"a carriage return adds nothing", "one\r\ntwo", "one  \ntwo "},
        {"two blanks keep two blanks", "a  b", "a  b "},
        {"words that fit stay on one line", fits + " " + fits, fits + " " + fits + " "},
        {"the word that does not fit starts a new line", wide + " " + wide, wide + " \n" + wide + " "},
        {"a long word after another stands on its own line", "go " + longWord, "go \n" + longWord + " "},
        // Mended: a first word wider than the text is not preceded by an empty line.
        {"a long first word opens no empty line", longWord + " go", longWord + " \ngo "},
        {"an empty text draws nothing", "", ""},
    };
    for (const Case& c : cases) {
        CStaticText* t = AddText(c.text.c_str());
        EXPECT_EQ(c.wrapped, t->GetWrappedText()) << c.what;
    }
}

TEST_F(TextTest, TheSameTextIsNotWrappedAgainButOneInAnotherCaseIs) {
    UI_REQUIRE_PAGE();
    CStaticText* t = AddText("Hello World");
    page->SetFrozen(1);   // nothing else touches it
    const std::string first = t->GetWrappedText();
    t->SetText("Hello World");
    EXPECT_EQ(first, t->GetWrappedText());
    t->SetText("hello world");
    EXPECT_EQ("hello world ", t->GetWrappedText());
}

// Long texts from data and the network: 511 characters whose wrapping adds line breaks, and
// single words far over the old 126-character word limit, are kept whole.
TEST_F(TextTest, LongTextsAndWordsAreKeptWhole) {
    UI_REQUIRE_PAGE();
    std::string text;
    while (text.size() < 511) text += "word ";
    text.resize(511);
    CStaticText* t = AddText(text.c_str());
    std::string unwrapped = t->GetWrappedText();
    size_t breaks = 0;
    for (char& c : unwrapped)
        if (c == '\n') ++breaks;
    EXPECT_GT(breaks, 5u);
    EXPECT_GT(t->GetWrappedText().size(), 511u);
    const std::string huge(2000, 'z');
    t = AddText(("a " + huge + " b").c_str());
    EXPECT_EQ("a \n" + huge + " \nb ", t->GetWrappedText());
    Frame();
    EXPECT_EQ(1u, TextsOf(t->GetWrappedText()).size());
}

TEST_F(TextTest, BothCentringFlagsCentreTheBlock) {
    UI_REQUIRE_PAGE();
    CStaticText* t = AddText("one\ntwo");
    t->SetCenteredHorizontally(1);
    t->SetCenteredVertically(1);
    Frame();
    auto calls = TextsOf("one \ntwo ");
    ASSERT_EQ(1u, calls.size());
    int w = 0, h = 0;
    Grfx()->GetTextSize(page->GetFont(0), &w, &h, "one \ntwo ");
    EXPECT_EQ((100 + 355 - w) >> 1, calls[0].x);
    EXPECT_EQ((page->ToPixelY(Y(100) + Y(300)) - h) >> 1, calls[0].y);
}

TEST_F(TextTest, ANumberStaysRightAlignedAsItGrows) {
    UI_REQUIRE_PAGE();
    int credits = 9;
    auto* n = new CNumberText(page.get());
    ASSERT_EQ(1, n->Create("T_CREDITS", X(100), Y(100), X(300), Y(130), &credits, UIColorTable[UICOLOR_STATIC_TEXT], 1, 0));
    page->AddControl(n);
    Frame();
    ASSERT_EQ(1u, TextsOf("9").size());
    const tagGrfxCall nine = TextsOf("9")[0];
    credits = 10;
    Frame();
    ASSERT_EQ(1u, TextsOf("10").size());
    const tagGrfxCall ten = TextsOf("10")[0];
    int w9 = 0, w10 = 0, h = 0;
    Grfx()->GetTextSize(page->GetFont(1), &w9, &h, "9");
    Grfx()->GetTextSize(page->GetFont(1), &w10, &h, "10");
    EXPECT_EQ(300 - w9, nine.x);
    EXPECT_EQ(300 - w10, ten.x);
    EXPECT_LT(ten.x, nine.x);
    n->SetValuePointer(nullptr);
    Frame();
    EXPECT_TRUE(Texts().empty());
}

TEST_F(TextTest, TextsAreDrawnLiterally) {
    UI_REQUIRE_PAGE();
    AddText("100% %s %n");
    Frame();
    EXPECT_EQ(1u, TextsOf("100% %s %n ").size());
}
