/*
 * The tests put real controls on the fixture's page, feed it mouse and key states, run frames and
 * read back values, focus, sounds and drawing calls. Helper methods create a control, add it to
 * the page and enable it, in that order. Positions are given in design pixels and turned into
 * fractions by X and Y. Sounds add up over frames, so a test clears them just before the action it
 * counts.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/ui/UiPageFixture.h"
#include "ui/CheckBox.h"
#include "ui/ListBox.h"
#include "ui/RadioGroup.h"
#include "ui/Slider.h"
#include "ui/UpDown.h"

namespace {
constexpr int KEY_RIGHT = 0xCD, KEY_LEFT = 0xCB, KEY_SPACE = 0x39, KEY_ENTER = 0x1C;
}

class ValueControlsTest : public UiPageTest {
protected:
    // The box is a 20 pixel square with its top left corner at x, y. It is handed to the page by
    // AddControl, and the tests do not delete it themselves.
    CCheckBox* AddCheckBox(const char* name, int x, int y, int checked) {
        auto* box = new CCheckBox(page.get());
        const tagUIColor* c = UIColorTable;
        EXPECT_EQ(1, box->Create(name, X(x), Y(y), X(x + 20), Y(y + 20), CCheckBox::CHECKED_FILE,
                                 CCheckBox::UNCHECKED_FILE, c[UICOLOR_CHECK_BOX_DISABLED],
                                 c[UICOLOR_CHECK_BOX_NON_FOCUSED], c[UICOLOR_CHECK_BOX_FOCUSED], 255, checked));
        EXPECT_EQ(1, page->AddControl(box));
        box->SetEnabled(1);
        return box;
    }
    // A slider whose track runs from x 200 to 400 at y 300, knob 20 pixels wide.
    CSlider* AddSlider(float value, int releaseSound) {
        // The track is 200 pixels long, so a mouse at x stands for the value (x - 200) / 200, and
        // x 250 gives 0.25.
        auto* slider = new CSlider(page.get());
        EXPECT_EQ(1, slider->Create("S_VOLUME", value, X(200), X(400), Y(300), X(20),
                                    "Data\\Art2D\\Interface\\SliderOff.tga", "Data\\Art2D\\Interface\\SliderOn.tga",
                                    "Data\\Art2D\\Interface\\SliderBG.tga", releaseSound));
        EXPECT_EQ(1, page->AddControl(slider));
        slider->SetEnabled(1);
        return slider;
    }
    // A frame of exactly the longest frame time, 0.1 s.
    void LongFrame() {
        // The step is well over the longest frame time, so the time that counts is cut to exactly
        // 0.1 s, whatever the frame before had added.
        clock->Advance(0.2);
        Frame();
    }
};

// ---------------------------------------------------------------- check boxes

TEST_F(ValueControlsTest, ACheckBoxTogglesOnSpaceAndTheLeftButtonOnly) {
    UI_REQUIRE_PAGE();
    CCheckBox* box = AddCheckBox("C_WIND", 100, 100, 0);
    struct Case { const char* what; int key, toggles; };
    const Case cases[] = {
        {"Space", KEY_SPACE, 1}, {"left button", 0xF0, 1}, {"Enter", KEY_ENTER, 0}, {"right button", 0xF1, 0},
    };
    // The mouse rests on the box for the button cases and the focus is on it for the key cases, so
    // one loop can test both.
    MouseAt(110, 110);
    page->SetFocus(box);
    Frame();
    for (const Case& c : cases) {
        // The value carries over from case to case: Space turns 0 into 1, the left button turns it
        // back to 0, and the other two leave it there.
        const int before = box->GetValue();
        ClearSounds();
        Press(c.key);
        EXPECT_EQ(c.toggles ? !before : before, box->GetValue()) << c.what;
        EXPECT_EQ(c.toggles, Played(UISOUND_BUTTON_CLICK)) << c.what;
        EXPECT_EQ(nullptr, page->GetClickedControl()) << c.what;
    }
    // The first click on an unfocused box focuses and toggles it.
    CCheckBox* other = AddCheckBox("C_MUSIC", 200, 100, 1);
    // This box starts checked, so one toggle gives 0 and the picture to look for below is the
    // unchecked one.
    Click(210, 110);
    EXPECT_TRUE(other->IsFocused());
    EXPECT_EQ(0, other->GetValue());
    Frame();
    // The first box is unchecked by now too, and it stands at x 100, so calls are picked by
    // position. The limit is 199 rather than 200 to let in pieces that start one pixel left of the
    // box.
    std::vector<tagGrfxCall> shown;
    for (const tagGrfxCall& call : Blits(other->GetUncheckedTexture()))
        if (call.x >= 199) shown.push_back(call);
    ASSERT_EQ(10u, shown.size()) << "outline and picture";
    // The picture covers both edge pixels, so a box from 200 to 220 is drawn 21 wide.
    EXPECT_EQ(21.0f, shown.back().w);
    // Hovering adds 0x20 to the green channel and stops at 255: 200 would give 232, and 240 would
    // give 255.
    EXPECT_EQ(UIColorTable[UICOLOR_CHECK_BOX_FOCUSED].g + 0x20 > 255 ? 255 : UIColorTable[UICOLOR_CHECK_BOX_FOCUSED].g + 0x20,
              shown.back().g) << "focused and hovered";
}

// ---------------------------------------------------------------- sliders

TEST_F(ValueControlsTest, AHeldKeyAcceleratesTheSlider) {
    UI_REQUIRE_PAGE();
    CSlider* slider = AddSlider(0.0f, CSlider::NO_SOUND);
    page->SetFocus(slider);
    // The mouse is kept away from the slider, so only the key can move the value.
    MouseAt(900, 700);
    LongFrame();
    ClearSounds();
    Key(KEY_RIGHT, 1);
    // The steps grow by 0.02 per frame, 0.02, 0.04, 0.06, 0.08 and 0.10, and then stay at 0.10.
    // With frames of 0.1 s that is a speed rising to one full track per second in the fifth frame.
    const float expected[] = {0.02f, 0.06f, 0.12f, 0.20f, 0.30f, 0.40f, 0.50f, 0.60f, 0.70f, 0.80f, 0.90f};
    for (float e : expected) {
        LongFrame();
        EXPECT_NEAR(e, slider->GetValue(), 1e-4);
    }
    EXPECT_LT(slider->GetValue(), 1.0f);
    LongFrame();
    // Adding up fractions may end a hair below 1, so this check allows a small error. One more
    // frame pushes the value against the end, where it must be exactly 1.
    EXPECT_NEAR(1.0f, slider->GetValue(), 1e-5) << "full in the twelfth frame";
    LongFrame();
    EXPECT_EQ(1.0f, slider->GetValue());
    EXPECT_EQ(1, Played(UISOUND_KEYPRESS)) << "one sound, at the press";
    // Three long frames take 0.3 s, enough for the slider to lose its speed. The first step to the
    // left is then the small one again, 1.0 - 0.02 = 0.98, not a full 0.10.
    Key(KEY_RIGHT, 0);
    LongFrame();
    LongFrame();
    LongFrame();   // braked to a stop within a quarter of a second
    Key(KEY_LEFT, 1);
    LongFrame();
    EXPECT_NEAR(0.98f, slider->GetValue(), 1e-4) << "starting slowly again";
    Key(KEY_LEFT, 0);
    LongFrame();
}

TEST_F(ValueControlsTest, DraggingTheKnobHoldsTheValueOnTheTrack) {
    UI_REQUIRE_PAGE();
    // The first round has a sound for the release and the second has none, and all else must be
    // the same. The cast gives both list elements one type.
    for (int sound : {static_cast<int>(UISOUND_SOUND_TEST), CSlider::NO_SOUND}) {
        // In the second round this takes away the slider of the first, so that the name is free
        // again. In the first round there is nothing to remove, so the result is not checked.
        page->RemoveControl("S_VOLUME");
        CSlider* slider = AddSlider(0.5f, sound);
        Frame();
        ClearSounds();
        // The value 0.5 puts the knob's centre at 200 + 0.5 * 200 = 300, so the press lands in its
        // middle and the knob follows the mouse without an offset.
        MouseAt(300, 300);
        Key(0xF0, 1);
        Frame();
        EXPECT_TRUE(slider->IsDragging());
        EXPECT_EQ(1, Played(UISOUND_KEYPRESS));
        MouseAt(250, 290);
        Frame();
        EXPECT_NEAR(0.25f, slider->GetValue(), 1e-3);
        // The drag goes on although the mouse has left the slider, and the value stops at the end
        // of the track.
        MouseAt(1000, 290);
        Frame();
        EXPECT_EQ(1.0f, slider->GetValue());
        const auto knob = Blits(slider->GetKnobTexture());
        ASSERT_EQ(1u, knob.size()) << "off the slider: the plain knob";
        // The knob is centred on its value, so at 1.0 its left edge is 400 - 20 / 2 = 390.
        EXPECT_EQ(390.0f, knob[0].x);
        MouseAt(10, 290);
        Frame();
        EXPECT_EQ(0.0f, slider->GetValue());
        Key(0xF0, 0);
        Frame();
        EXPECT_FALSE(slider->IsDragging());
        // The release sound belongs to the end of the drag and is played once, not for each change
        // of the value.
        EXPECT_EQ(sound == UISOUND_SOUND_TEST ? 1 : 0, Played(UISOUND_SOUND_TEST));
    }
}

TEST_F(ValueControlsTest, ASliderValueIsKeptOnItsTrack) {
    UI_REQUIRE_PAGE();
    CSlider* slider = AddSlider(1.5f, CSlider::NO_SOUND);   // a settings file that holds 150
    EXPECT_EQ(1.0f, slider->GetValue());
    slider->SetValue(-0.25f);
    EXPECT_EQ(0.0f, slider->GetValue());
    slider->SetValue(0.75f);
    EXPECT_EQ(0.75f, slider->GetValue());
    auto* missing = new CSlider(page.get());
    EXPECT_EQ(0, missing->Create("S_BAD", 0.5f, X(200), X(400), Y(300), X(20), "Data\\Art2D\\Interface\\None.tga",
                                 "Data\\Art2D\\Interface\\SliderOn.tga", nullptr, 4));
    // Create failed and the slider was never added to the page, so the test still owns it.
    delete missing;
}

// ---------------------------------------------------------------- up-downs

class UpDownTest : public ValueControlsTest {
protected:
    void SetUp() override {
        ValueControlsTest::SetUp();
        // The base class leaves the page null when it cannot be made. Returning here lets
        // UI_REQUIRE_PAGE in the test report the reason instead of crashing on a null page.
        if (!page) return;
        // The list comes first because the up-down takes it as its buddy in Create.
        list = new CListBox(page.get());
        const tagUIColor* c = UIColorTable;
        ASSERT_EQ(1, list->Create("L_HOURS", X(100), Y(100), X(300), Y(400), c[UICOLOR_LIST_DISABLED],
                                  c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                                  c[UICOLOR_LIST_SEL_FOCUSED], 0, 0));
        // The texts and values run from 0 to 19 like the indices, so a selection can be read
        // directly as an item number.
        for (int i = 0; i < 20; ++i) list->AddItem(std::to_string(i).c_str(), i);
        ASSERT_EQ(1, page->AddControl(list));
        list->SetEnabled(1);
        upDown = new CUpDown(page.get());
        ASSERT_EQ(1, upDown->Create("A_HOURS", CUpDown::PICTURE_FILE, X(310), Y(100), X(330), Y(139),
                                    c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED],
                                    255, list));
        ASSERT_EQ(1, page->AddControl(upDown));
        upDown->SetEnabled(1);
        // The mouse starts off both controls and a frame settles that, so the first hover in a
        // test is a real change.
        MouseAt(900, 700);
        Frame();
    }
    CListBox* list = nullptr;
    CUpDown* upDown = nullptr;
};

TEST_F(UpDownTest, ClicksStepTheBuddyAndFocusIt) {
    UI_REQUIRE_PAGE();
    // Up means towards lower indices: ten steps from 15 end at 5. The start is far enough from the
    // top that no step is lost.
    list->SetSelection(15);
    ClearSounds();
    MouseAt(320, 105);
    Press(0xF1);   // right: ten steps up
    EXPECT_EQ(5, list->GetSelection());
    EXPECT_TRUE(list->IsFocused());
    EXPECT_FALSE(upDown->IsFocused());
    EXPECT_EQ(11, Played(UISOUND_KEYPRESS)) << "one per step of the list and one for the up-down";
    MouseAt(320, 130);
    Press(0xF0);   // left, lower half: one step down
    EXPECT_EQ(6, list->GetSelection());
    // At the last item the step down changes nothing and the list adds no sound of its own, so of
    // the usual two only one is left.
    list->SetSelection(19);
    ClearSounds();
    Press(0xF0);
    EXPECT_EQ(19, list->GetSelection());
    EXPECT_EQ(1, Played(UISOUND_KEYPRESS)) << "a list's step answers 1 even at its end";
}

TEST_F(UpDownTest, ItFollowsItsBuddysStateAndMarksTheArrowUnderTheMouse) {
    UI_REQUIRE_PAGE();
    ClearSounds();
    MouseAt(320, 105);
    Frame();
    EXPECT_EQ(1, upDown->GetHoveredArrow());
    EXPECT_EQ(1, Played(UISOUND_CHANGE_FOCUS));
    // This gives the first mapped blit of the last frame, which is the marked arrow. With no such
    // call it returns an empty record, so the checks fail on values instead of reading a missing
    // element.
    auto mapped = [&] {
        for (const tagGrfxCall& c : Grfx()->calls)
            if (c.kind == tagGrfxCall::BLIT_MAPPED) return c;
        return tagGrfxCall{};
    };
    EXPECT_EQ(0.0f, mapped().src[1]);
    EXPECT_EQ(32.0f, mapped().src[3]);
    EXPECT_EQ(20.0f, mapped().h);
    MouseAt(320, 130);
    Frame();
    EXPECT_EQ(-1, upDown->GetHoveredArrow());
    // The lower arrow begins 20 pixels below the top of the control, 100 + 20, and takes its
    // picture from row 32 of the texture, where the upper one starts at row 0.
    EXPECT_EQ(120.0f, mapped().y);
    EXPECT_EQ(32.0f, mapped().src[1]);
    EXPECT_EQ(2, Played(UISOUND_CHANGE_FOCUS));
    // A frame with the mouse at rest adds no sound. Only a change of the marked arrow does, which
    // includes the change to none.
    Frame();
    EXPECT_EQ(2, Played(UISOUND_CHANGE_FOCUS));
    MouseAt(900, 700);
    Frame();
    EXPECT_EQ(3, Played(UISOUND_CHANGE_FOCUS)) << "leaving sounds once more";

    // A disabled buddy: the up-down is drawn disabled and ignores clicks.
    list->SetLocked(1);
    list->SetEnabled(0);
    list->SetSelection(4);
    MouseAt(320, 105);
    Key(0xF0, 1);
    // The page is updated directly, without the group pass of Frame, so the old drawing calls must
    // be cleared by hand.
    Grfx()->ClearCalls();
    page->Update();
    EXPECT_EQ(4, list->GetSelection());
    const auto whole = Blits(upDown->GetTexture());
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(UIColorTable[UICOLOR_BUTTON_DISABLED].g, whole.back().g);
    // The button is let go and the page sees it, so the click at the end is a new press and not
    // the old one still held.
    Key(0xF0, 0);
    page->Update();

    // The buddy removed by its page: the up-down steps nothing.
    list->SetLocked(0);
    ASSERT_EQ(1, page->RemoveControl("L_HOURS"));
    // The up-down must have let go of its buddy by itself. The test does not use its own list
    // pointer after the removal either.
    EXPECT_EQ(nullptr, upDown->GetBuddy());
    // No check follows: the click only has to run through without touching the removed list.
    Click(320, 105);
}

// ---------------------------------------------------------------- radio groups

class RadioGroupTest : public ValueControlsTest {
protected:
    CRadioGroup* MakeGroup(int addGroup = 1) {
        auto* group = new CRadioGroup(page.get());
        EXPECT_EQ(1, group->Create("RG_GAME_TYPE"));
        const tagUIColor* c = UIColorTable;
        // The options lie side by side at x 100, 140 and 180, each 20 wide, with the values 0, 1
        // and 2. AddOption puts their boxes on the page, where they can be found by the group's
        // name, an underscore and the value.
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(1, group->AddOption(v, X(100 + 40 * v), Y(100), X(120 + 40 * v), Y(120), CCheckBox::CHECKED_FILE,
                                          CCheckBox::UNCHECKED_FILE, c[UICOLOR_CHECK_BOX_DISABLED],
                                          c[UICOLOR_CHECK_BOX_NON_FOCUSED], c[UICOLOR_CHECK_BOX_FOCUSED], 255));
        if (addGroup) {
            EXPECT_EQ(1, page->AddControl(group));
        }
        return group;
    }
};

TEST_F(RadioGroupTest, OneOptionStaysCheckedAndTheCheckMovesByClicks) {
    UI_REQUIRE_PAGE();
    CRadioGroup* group = MakeGroup();
    ASSERT_NE(nullptr, page->FindControl("RG_GAME_TYPE_1"));
    EXPECT_EQ(-1, group->GetSelected());
    Click(110, 110);
    EXPECT_EQ(0, group->GetSelected());
    // A check box alone would toggle to unchecked here. The group has to put the check back, so a
    // click can move the check but not take it away.
    Click(110, 110);   // the checked option again
    EXPECT_EQ(0, group->GetSelected());
    EXPECT_EQ(1, group->GetOption(0)->GetValue());
    MouseAt(190, 110);
    Key(0xF0, 1);
    // Only the frame of the press has run at this point, so there is no later frame in which the
    // old option could be unchecked.
    Frame();
    EXPECT_EQ(2, group->GetSelected()) << "checked and the previous one unchecked in the same frame";
    EXPECT_EQ(0, group->GetOption(0)->GetValue());
    Key(0xF0, 0);
    Frame();
    group->Select(-1);
    Frame();
    EXPECT_EQ(-1, group->GetSelected()) << "unchecking all is not undone by the next Draw";
    group->Select(1);
    Frame();
    EXPECT_EQ(1, group->GetSelected());
}

TEST_F(RadioGroupTest, SelectBeforeTheFirstDrawWins) {
    UI_REQUIRE_PAGE();
    CRadioGroup* group = MakeGroup();
    group->Select(0);
    // No frame runs between the two calls, so the group cannot rely on its drawing pass to clear
    // option 0 in between.
    group->Select(2);
    Frame();
    EXPECT_EQ(2, group->GetSelected());
    EXPECT_EQ(0, group->GetOption(0)->GetValue());
    // An unknown value is ignored and does not uncheck the current option, unlike -1.
    group->Select(7);   // no such option
    Frame();
    EXPECT_EQ(2, group->GetSelected());
}

TEST_F(RadioGroupTest, OptionsAreThePagesControls) {
    UI_REQUIRE_PAGE();
    CRadioGroup* group = MakeGroup();
    const int controls = page->GetControlCount();
    const tagUIColor* c = UIColorTable;
    // The value 1 is already taken, so the option is refused although its place and pictures are
    // good.
    EXPECT_EQ(0, group->AddOption(1, X(300), Y(100), X(320), Y(120), CCheckBox::CHECKED_FILE, CCheckBox::UNCHECKED_FILE,
                                  c[0], c[0], c[0], 0));
    EXPECT_EQ(0, group->AddOption(5, X(300), Y(100), X(320), Y(120), "Data\\Art2D\\Interface\\None.tga",
                                  CCheckBox::UNCHECKED_FILE, c[0], c[0], c[0], 0));
    EXPECT_EQ(controls, page->GetControlCount()) << "no second box";
    group->SetOptionHelp(1, nullptr, "Most points wins.");
    EXPECT_EQ("Most points wins.", group->GetOption(1)->GetHelpText());
    // Tab goes from option to option, never to the unseen group.
    page->SetFocus(group->GetOption(2));
    // Tab is pressed on the last option, where the focus has to move on past the end of the group.
    Press(0x0F);
    EXPECT_FALSE(group->IsFocused());
    ASSERT_EQ(1, page->RemoveControl("RG_GAME_TYPE_1"));
    EXPECT_EQ(2, group->GetOptionCount());
    // Options are selected by value and not by position: two are left after the removal, yet 2
    // still names the last one.
    group->Select(2);
    Frame();
    EXPECT_EQ(2, group->GetSelected());
}
