/*
 * Checks button captions, colours, hotkeys and skill bars by driving a page frame by frame and
 * reading back what it drew, clicked and played. The Add helpers create a control, hand it to the
 * fixture's page and enable it. The tests then change keys, mouse or state, let the page process
 * that, and compare the recorded text calls, the clicked control, the sound count or the variables
 * a skill bar writes to.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "tests/ui/UiPageFixture.h"
#include "ui/Button.h"
#include "ui/SkillButton.h"

class ButtonTest : public UiPageTest {
protected:
    // The name doubles as the caption, so TextsOf(name) finds its draws. The box runs from 100,100
    // to 300,140, which puts its centre at 200,120, the point the caption and hover checks use.
    CButton* AddButton(const char* name, int outline = 255) {
        auto* b = new CButton(page.get());
        EXPECT_EQ(1, b->Create(name, X(100), Y(100), X(300), Y(140), name, UIColorTable[UICOLOR_BUTTON_DISABLED],
                               UIColorTable[UICOLOR_BUTTON_NON_FOCUSED], UIColorTable[UICOLOR_BUTTON_FOCUSED], 1,
                               outline));
        EXPECT_EQ(1, page->AddControl(b));
        b->SetEnabled(1);
        return b;
    }
    // The caption in its own colour: the last text call of the caption.
    tagGrfxCall Caption(const char* text) {
        auto all = TextsOf(text);
        EXPECT_FALSE(all.empty());
        // No call records a failure above and yields a default one, as back() needs a vector that
        // is not empty.
        return all.empty() ? tagGrfxCall{} : all.back();
    }
};

TEST_F(ButtonTest, TheCaptionIsCentredWithANineFoldOutline) {
    UI_REQUIRE_PAGE();
    AddButton("PLAY");
    Frame();
    auto calls = TextsOf("PLAY");
    // Nine black outline draws come first and the coloured caption last, ten calls in one frame.
    ASSERT_EQ(10u, calls.size());
    int w = 0, h = 0;
    Grfx()->GetTextSize(page->GetFont(1), &w, &h, "PLAY");
    const tagGrfxCall& c = calls.back();
    // The shift halves in whole pixels: a width of 51 puts the left edge at 200 - 25 = 175.
    EXPECT_EQ(200 - (w >> 1), c.x);
    EXPECT_EQ(120 - (h >> 1), c.y);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(0, calls[i].r + calls[i].g + calls[i].b);
        EXPECT_EQ(255, calls[i].alpha);
        EXPECT_LE(std::abs(calls[i].x - c.x), 1.0f);
        EXPECT_LE(std::abs(calls[i].y - c.y), 1.0f);
    }
}

TEST_F(ButtonTest, ColoursFollowTheStateAndTheHoverHighlightStopsAt255) {
    UI_REQUIRE_PAGE();
    CButton* b = AddButton("PLAY");
    struct Case { const char* what; int focus, hover, canFocus; int r, g, b, outlines; };
    // Hovering adds 32 to each channel, so 47,117,39 becomes 79,149,71. On the focused green
    // 0,255,0 the middle channel is already full and stays at 255 instead of wrapping. A button
    // that cannot take focus draws its caption once, in black, with no outline.
    const Case cases[] = {
        {"normal", 0, 0, 1, 47, 117, 39, 9},
        {"focused", 1, 0, 1, 0, 255, 0, 9},
        {"focused and hovered", 1, 1, 1, 0x20, 0xFF, 0x20, 9},
        {"hovered", 0, 1, 1, 47 + 32, 117 + 32, 39 + 32, 9},
        {"cannot focus, hovered", 0, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One button serves all cases, so each pass sets focus, hover and canFocus anew. The point
        // 200,120 lies inside it, 900,700 outside.
        b->SetCanFocus(c.canFocus);
        if (c.focus) page->SetFocus(b);
        else b->SetFocused(0);
        MouseAt(c.hover ? 200 : 900, c.hover ? 120 : 700);
        Frame();
        const tagGrfxCall call = Caption("PLAY");
        EXPECT_EQ(c.r, call.r) << c.what;
        EXPECT_EQ(c.g, call.g) << c.what;
        EXPECT_EQ(c.b, call.b) << c.what;
        EXPECT_EQ(255, call.alpha) << c.what;
        EXPECT_EQ(c.outlines + 1, static_cast<int>(TextsOf("PLAY").size())) << c.what;
    }
}

TEST_F(ButtonTest, OutlineAlphaIsClamped) {
    UI_REQUIRE_PAGE();
    for (auto [given, stored] : {std::pair{-5, 0}, std::pair{300, 255}, std::pair{77, 77}}) {
        // The outline alpha is given at creation, so each value needs a new button under the same
        // name.
        page->RemoveControl("B");
        AddButton("B", given);
        Frame();
        auto calls = TextsOf("B");
        // A stored alpha of 0 drops the nine outline draws and leaves the caption alone. The first
        // call is an outline only when the alpha is not 0.
        EXPECT_EQ(stored ? 10u : 1u, calls.size()) << given;
        if (stored) {
            EXPECT_EQ(stored, calls.front().alpha);
        }
    }
}

TEST_F(ButtonTest, AHotkeyHeldWhenTheButtonIsMadeFiresOnlyAfterARelease) {
    UI_REQUIRE_PAGE();
    for (int release : {0, 1}) {
        SCOPED_TRACE(release ? "act on release" : "act on press");
        page->RemoveControl("YES");
        // The key is down before the button exists, so neither the held frames nor the first
        // release may click. The second press does, or its release when the button acts on
        // release.
        Key(0x15, 1);   // Y
        CButton* b = AddButton("YES");
        b->SetActOnRelease(release);
        b->AddHotkey(0x15);
        Frames(3);
        Key(0x15, 0);
        Frame();
        EXPECT_EQ(nullptr, page->GetClickedControl());
        ClearSounds();
        Key(0x15, 1);
        Frame();
        EXPECT_EQ(release ? nullptr : b, page->GetClickedControl());
        Key(0x15, 0);
        Frame();
        EXPECT_EQ(release ? b : nullptr, page->GetClickedControl());
        // Sounds were cleared before the second press, so this counts press and release together:
        // one click sound in either mode.
        EXPECT_EQ(1, Played(UISOUND_BUTTON_CLICK));
    }
}

TEST_F(ButtonTest, AHotkeyNeedsTheButtonEnabledAndDrawn) {
    UI_REQUIRE_PAGE();
    CButton* b = AddButton("YES");
    b->AddHotkey(0x15);
    Frame();
    b->SetLocked(1);   // a disabled box button, still shown
    b->SetEnabled(0);
    Frame();   // the group pass unlocks it; lock again so it stays disabled
    b->SetLocked(1);
    b->SetEnabled(0);
    Key(0x15, 1);
    page->Update();
    EXPECT_EQ(nullptr, page->GetClickedControl());
    // Released between the phases, so that the next Key(0x15, 1) is a new press and not a held
    // key.
    Key(0x15, 0);
    page->Update();
    b->SetLocked(0);
    b->SetEnabled(1);
    b->SetVisible(0);   // a hidden button does not see its keys
    Key(0x15, 1);
    Frame();
    EXPECT_EQ(nullptr, page->GetClickedControl());
    Key(0x15, 0);
    Frame();
    b->SetVisible(1);
    Key(0x15, 1);
    Frame();
    EXPECT_EQ(b, page->GetClickedControl());
    Key(0x15, 0);
}

// ---------------------------------------------------------------- skill bars

class SkillButtonTest : public UiPageTest {
protected:
    // The points given here are also the floor for stepping down. A null pool makes points free,
    // and a null value leaves the bar without a skill value to write. Focus and one frame come
    // last, so that keys pressed by the test reach the bar.
    CSkillButton* AddBar(int points, int* pool, float* value, int maximum = 100) {
        auto* s = new CSkillButton(page.get());
        EXPECT_EQ(1, s->Create("B_STEALTH", X(100), Y(300), X(400), Y(330), "Stealth", 0, maximum, points, pool, value,
                               UIColorTable[UICOLOR_SKILL_DISABLED], UIColorTable[UICOLOR_SKILL_NON_FOCUSED],
                               UIColorTable[UICOLOR_SKILL_FOCUSED], 1, 255));
        EXPECT_EQ(1, page->AddControl(s));
        s->SetEnabled(1);
        page->SetFocus(s);
        Frame();
        return s;
    }
};

TEST_F(SkillButtonTest, StepsFollowThePoolTheFloorAndTheMaximum) {
    UI_REQUIRE_PAGE();
    struct Case { const char* what; int points; int pool; bool hasPool; int key; int points2; int pool2; };
    // A rise is limited by both the pool and the maximum: page up from 95 with 3 in the pool gives
    // 98 and leaves 0. Without a pool only the maximum of 100 stops it.
    const Case cases[] = {
        {"empty pool cannot rise", 10, 0, true, 0xC8, 10, 0},
        {"no pool rises freely", 10, 0, false, 0xC8, 11, 0},
        {"no pool stops at the maximum", 100, 0, false, 0xC8, 100, 0},
        {"never below the given points", 10, 5, true, 0xD0, 10, 5},
        {"page up by ten", 50, 20, true, 0xC9, 60, 10},
        {"page up with a short pool", 95, 3, true, 0xC9, 98, 0},
        {"keypad 8 raises", 10, 1, true, 0x48, 11, 0},
        {"a negative pool is no points to spend", 10, -3, true, 0xC8, 10, -3},
    };
    for (const Case& c : cases) {
        page->RemoveControl("B_STEALTH");
        // The bar spends through the pointer, so each case works on a copy and the table stays as
        // written.
        int pool = c.pool;
        CSkillButton* s = AddBar(c.points, c.hasPool ? &pool : nullptr, nullptr);
        ClearSounds();
        Press(c.key);
        EXPECT_EQ(c.points2, s->GetPoints()) << c.what;
        EXPECT_EQ(c.pool2, pool) << c.what;
        // The key sound belongs to a real change; a refused step is silent.
        EXPECT_EQ(c.points2 != c.points ? 1 : 0, Played(UISOUND_KEYPRESS)) << c.what;
    }
}

TEST_F(SkillButtonTest, AStepDownReturnsAPointAndStopsAtTheFloor) {
    UI_REQUIRE_PAGE();
    int pool = 2;
    float value = 0.1f;
    CSkillButton* s = AddBar(10, &pool, &value);
    Press(0xC8);
    Press(0xC8);
    EXPECT_EQ(12, s->GetPoints());
    EXPECT_EQ(0, pool);
    // The value is points over maximum: 12 of 100 gives 0.12.
    EXPECT_FLOAT_EQ(0.12f, value);
    // Page down asks for ten, but only the two points above the floor of 10 come back, so the pool
    // returns to 2.
    Press(0xD1);   // page down: back to the floor only
    EXPECT_EQ(10, s->GetPoints());
    EXPECT_EQ(2, pool);
    EXPECT_FLOAT_EQ(0.10f, value);
}

// Showing a hunter must not round his skills: the value is written only when a step changes
// the points, neither while the bar is drawn nor when the page is deleted.
TEST_F(SkillButtonTest, ShowingAndClosingKeepsTheExactSkillValue) {
    UI_REQUIRE_PAGE();
    int pool = 5;
    float value = 0.123f;
    // 0.123 shows as 12 points. Writing those back would give 0.12, which the check below would
    // catch.
    AddBar(static_cast<int>(std::lround(value * 100.0f)), &pool, &value);
    Frames(5);
    // Deleted here and not at teardown, so that the checks below also cover closing.
    page.reset();
    EXPECT_FLOAT_EQ(0.123f, value);
    EXPECT_EQ(5, pool);
}

TEST_F(SkillButtonTest, AZeroMaximumWritesZero) {
    UI_REQUIRE_PAGE();
    float value = 0.5f;
    CSkillButton* s = AddBar(-1, nullptr, &value, 0);
    // The ratio 0 / 0 has no value, so the bar must write a plain 0. Starting from 0.5 shows that
    // a write took place.
    EXPECT_EQ(1, s->StepUp());   // -1 of 0 rises to 0 of 0
    EXPECT_FLOAT_EQ(0.0f, value);
}

TEST_F(SkillButtonTest, SourcesAreAskedAtEachStep) {
    UI_REQUIRE_PAGE();
    int pools[2] = {3, 7};
    float values[2] = {0.2f, 0.4f};
    int shown = 0;
    CSkillButton* s = AddBar(20, nullptr, nullptr);
    // Both callables capture by reference. Once shown is 1, the step takes a point from pools[1],
    // 7 to 6, and writes 0.21 to values[1], leaving the first pair alone.
    s->SetPoints(20, [&] { return &pools[shown]; }, [&] { return &values[shown]; });
    shown = 1;   // the list of hunters changed under the bar
    Press(0xC8);
    EXPECT_EQ(3, pools[0]);
    EXPECT_EQ(6, pools[1]);
    EXPECT_FLOAT_EQ(0.2f, values[0]);
    EXPECT_FLOAT_EQ(0.21f, values[1]);
}

TEST_F(SkillButtonTest, CaptionLeftPointsRightAligned) {
    UI_REQUIRE_PAGE();
    CSkillButton* s = AddBar(9, nullptr, nullptr);
    Frame();
    auto nine = TextsOf("9");
    ASSERT_FALSE(nine.empty());
    int w9 = 0, h = 0, w10 = 0;
    Grfx()->GetTextSize(page->GetFont(1), &w9, &h, "9");
    Grfx()->GetTextSize(page->GetFont(1), &w10, &h, "10");
    // Right alignment means the box's right edge, 400, minus the text width, so the start moves
    // when 9 becomes 10.
    EXPECT_EQ(400 - w9, nine.back().x);
    EXPECT_EQ(100, TextsOf("Stealth").back().x);
    s->StepUp();
    Frame();
    EXPECT_EQ(400 - w10, TextsOf("10").back().x);
}
