/*
 * Checks what an input box accepts, stores, reports and draws. Characters typed through the
 * fixture reach the focused box in the next Frame, where they are filtered by kind, length and
 * width. A call to SetNumberRange makes a box numeric, which changes the filter, the alignment and
 * the steps. The text and the number can differ for a moment, because GetNumber clamps when it is
 * read while the text is corrected only by a later Draw.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include "tests/ui/UiPageFixture.h"
#include "ui/Button.h"
#include "ui/InputBox.h"

class InputBoxTest : public UiPageTest {
protected:
    // A box 300 pixels wide at (100, 100), medium font, focused.
    CInputBox* AddBox(const char* name, const char* text = "", int maximumLength = -1, int y = 100) {
        auto* b = new CInputBox(page.get());
        EXPECT_EQ(1, b->Create(name, X(100), Y(y), X(400), Y(y + 25), text, maximumLength,
                               UIColorTable[UICOLOR_INPUT_DISABLED], UIColorTable[UICOLOR_INPUT_NON_FOCUSED],
                               UIColorTable[UICOLOR_INPUT_FOCUSED], 1, 255));
        EXPECT_EQ(1, page->AddControl(b));
        b->SetEnabled(1);
        // Each new box takes the focus, so a test with several boxes must set it back to the one
        // it wants to type in.
        page->SetFocus(b);
        return b;
    }
    void Type(const char* text) {
        // The whole string is queued and handled in a single frame, however long it is.
        Input()->Type(text);
        Frame();
    }
    // Clock at a phase of the caret's second: 0.0 .. 0.25 hidden, 0.25 .. 0.75 shown.
    void CaretPhase(double phase) {
        const double now = clock->Now();
        // Aiming at the next whole second keeps the step positive for any phase: from 3.9 to phase
        // 0.1 the target is 4.1 and the clock moves 0.2 s.
        clock->Advance(std::floor(now) + 1.0 + phase - now);
    }
};

// Kept as meant: a number out of range shows for the frame it was typed in and is corrected
// by the next Draw, so the player sees what was typed before it snaps to the range.
TEST_F(InputBoxTest, ANumericBoxClampsFromTheNextFrame) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_MAX_PLAYERS");
    b->SetNumberRange(1, 16);
    Type("1");
    Type("9");
    EXPECT_STREQ("19", b->GetText());
    // The number is already in range while the text still shows 19.
    EXPECT_EQ(16, b->GetNumber());
    Frame();
    EXPECT_STREQ("16", b->GetText());
}

TEST_F(InputBoxTest, AnEmptyNumericBoxStaysEmptyAndReadsAsTheClampedZero) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_TIME_LIMIT");
    b->SetNumberRange(5, 999);
    Frames(2);
    // Draw must leave an empty text alone; writing the 5 into it would stop the player from
    // clearing the box to type a new number.
    EXPECT_STREQ("", b->GetText());
    EXPECT_EQ(5, b->GetNumber());
}

TEST_F(InputBoxTest, StepsChangeANumericBoxOnly) {
    UI_REQUIRE_PAGE();
    CInputBox* n = AddBox("I_N", "16");
    n->SetNumberRange(1, 16);
    // A step is not held to the range itself: 16 becomes 17 and the next Draw brings it back. The
    // step down then starts from the corrected 16.
    EXPECT_EQ(1, n->StepUp());
    EXPECT_STREQ("17", n->GetText());
    Frame();
    EXPECT_STREQ("16", n->GetText());
    EXPECT_EQ(1, n->StepDown());
    EXPECT_STREQ("15", n->GetText());
    // This box never gets a number range, so steps report 0 and leave the text as it is.
    CInputBox* t = AddBox("I_T", "abc", -1, 200);
    EXPECT_EQ(0, t->StepUp());
    EXPECT_EQ(0, t->StepDown());
    EXPECT_STREQ("abc", t->GetText());
}

TEST_F(InputBoxTest, CharactersAreRefusedByKindLengthAndWidth) {
    UI_REQUIRE_PAGE();
    struct Case { const char* what; int numeric; int maximumLength; std::string typed; std::string text; };
    const Case cases[] = {
        {"numeric refuses letters, signs and blanks", 1, -1, "1a-2 +3", "123"},
        {"codes from 128 up are refused everywhere", 0, -1, "a\xC3\xA9z\x7F", "az\x7F"},
        {"control codes are refused", 0, -1, "a\x01\tb", "ab"},
        {"the 13th character is refused with a limit of 12", 0, 12, "abcdefghijklm", "abcdefghijkl"},
        {"backspace removes the last character", 0, -1, "abc\b\bd", "ad"},
        {"backspace on an empty text does nothing", 0, -1, "\b\bx", "x"},
    };
    for (const Case& c : cases) {
        // The name is used again for each case, so the box of the case before has to go first.
        page->RemoveControl("I_BOX");
        CInputBox* b = AddBox("I_BOX", "", c.maximumLength);
        // The full int range leaves clamping nothing to change, so the case tests the character
        // filter alone.
        if (c.numeric) b->SetNumberRange(INT_MIN, INT_MAX);
        Type(c.typed.c_str());
        EXPECT_EQ(c.text, b->GetText()) << c.what;
    }
}

TEST_F(InputBoxTest, WithoutALimitTheWidthStopsTyping) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_BOX");
    Type(std::string(200, 'm').c_str());   // many characters in one frame, as a script types them
    int w = 0, h = 0;
    Grfx()->GetTextSize(page->GetFont(1), &w, &h, b->GetText());
    tagTextureInfo info;
    Grfx()->GetTextureInfo(page->GetFont(1), &info);
    EXPECT_LT(w, 300);
    // The lower bound shows that typing was not stopped too early: the text ends within two
    // character cells of the 300-pixel box.
    EXPECT_GE(w + 2 * info.cellWidth, 300);
}

TEST_F(InputBoxTest, SetTextKeepsAtMost255Characters) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_BOX");
    b->SetFocused(0);
    const std::string huge(1000, 'x');
    b->SetText(huge.c_str());
    EXPECT_EQ(255u, std::string(b->GetText()).size());
    page->SetFocus(b);
    // 0.5 is the middle of the shown phase, so the caret is certain to be drawn.
    CaretPhase(0.5);
    Frame();   // the caret is drawn after 255 characters without trouble
    EXPECT_EQ(10u, TextsOf(std::string(255, 'x') + "*").size());   // outline and text
    Type("y");
    EXPECT_EQ(255u, std::string(b->GetText()).size());
}

TEST_F(InputBoxTest, GetNumberSaturatesInsteadOfOverflowing) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_BOX");
    struct Case { const char* text; int number; };
    const Case cases[] = {
        {"42", 42}, {"  -17x", -17}, {"+8", 8}, {"", 0}, {"abc", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        b->SetText(c.text);
        EXPECT_EQ(c.number, b->GetNumber()) << c.text;
    }
    // The range applies after the saturation: the huge values become INT_MAX and INT_MIN first and
    // then 100 and 0.
    b->SetNumberRange(0, 100);
    b->SetText("99999999999999999999");
    EXPECT_EQ(100, b->GetNumber());
    b->SetText("-99999999999999999999");
    EXPECT_EQ(0, b->GetNumber());
}

TEST_F(InputBoxTest, EnterMovesTheFocusOnAndTheRestOfTheTypingFollowsIt) {
    UI_REQUIRE_PAGE();
    CInputBox* first = AddBox("I_FIRST", "", -1, 100);
    auto* ok = new CButton(page.get());
    ok->Create("B_OK", X(100), Y(150), X(200), Y(180), "OK", UIColorTable[0], UIColorTable[1], UIColorTable[2], 1, 0);
    page->AddControl(ok);
    ok->SetEnabled(1);
    // The button stands between the boxes but cannot take the focus, so Enter passes over it.
    ok->SetCanFocus(0);
    CInputBox* second = AddBox("I_SECOND", "", -1, 200);
    page->SetFocus(first);
    // The focus moves in the middle of the queue: "ab" goes to the first box, and "cd", typed in
    // the same frame, to the second.
    Type("ab\rcd");
    EXPECT_STREQ("ab", first->GetText());
    EXPECT_STREQ("cd", second->GetText());
    EXPECT_TRUE(second->IsFocused());
    Type("\r");   // wraps to the first box
    EXPECT_TRUE(first->IsFocused());
}

TEST_F(InputBoxTest, TheFirstPressOnlyFocusesAndTheSecondClicks) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_BOX");
    // AddBox has focused the box, which would turn the first press into a click.
    b->SetFocused(0);
    ClearSounds();
    Click(200, 110);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(1, Played(UISOUND_CHANGE_FOCUS));
    MouseAt(200, 110);
    Key(0xF0, 1);
    Frame();
    // Checked while the button is still down, since this press lands on a box that already has the
    // focus.
    EXPECT_EQ(b, page->GetClickedControl());
    Key(0xF0, 0);
}

TEST_F(InputBoxTest, TheCaretBlinksAndIsNeverPartOfTheText) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_BOX", "name");
    struct Case { double phase; const char* drawn; };
    for (const Case& c : {Case{0.1, "name"}, Case{0.3, "name*"}, Case{0.7, "name*"}, Case{0.8, "name"}}) {
        CaretPhase(c.phase);
        // The record is emptied so that only the texts of this one Update are counted.
        Grfx()->ClearCalls();
        page->Update();
        EXPECT_EQ(10u, TextsOf(c.drawn).size()) << c.phase;
        EXPECT_STREQ("name", b->GetText());
    }
    // Without the focus the caret stays away even in the shown phase.
    b->SetFocused(0);
    CaretPhase(0.5);
    Frame();
    EXPECT_EQ(10u, TextsOf("name").size());
}

TEST_F(InputBoxTest, ANumericBoxIsRightAligned) {
    UI_REQUIRE_PAGE();
    CInputBox* b = AddBox("I_BOX", "12");
    b->SetNumberRange(0, 99);
    // An unfocused box draws no caret, so the text found is just the digits.
    b->SetFocused(0);
    Frame();
    int w = 0, h = 0;
    Grfx()->GetTextSize(page->GetFont(1), &w, &h, "12");
    // The right edge of the box is at 400, so the text starts its own width to the left of that.
    EXPECT_EQ(400 - w, TextsOf("12").back().x);
}
