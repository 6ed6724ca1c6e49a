/*
 * Drives a CControlEx panel of five rows through simulated keys and frames, and checks how its
 * controls and the integers bound to them follow each other. SetUp binds the rows to the fixture's
 * own fields, so a test can change either side and look at the other. Values pass from a control
 * to its integer during a frame and while that control has the focus; the opposite way goes
 * through RefreshValues. Most checks therefore depend on which cell was focused and on a frame
 * having run.
 */
#include <gtest/gtest.h>
#include <new>
#include "tests/ui/UiPageFixture.h"
#include "ui/CheckBox.h"
#include "ui/ControlEx.h"
#include "ui/KeyCapture.h"
#include "ui/Slider.h"
#include "ui/SpinList.h"
#include "ui/StaticText.h"
#include "ui/UIColorTable.h"

namespace {
constexpr int UP = 200, DOWN = 208, LEFT = 203, RIGHT = 205, KEYPAD_2 = 80;
const char* const TEXT_BOX = "Data\\Art2D\\Interface\\TextBox.tga";
const char* const CHECK_ON = "Data\\Art2D\\Interface\\CheckOn.tga";
const char* const CHECK_OFF = "Data\\Art2D\\Interface\\CheckOff.tga";

// A panel of rows: key, check, key, slider, spin list.
class SettingsPanelTest : public UiPageTest {
protected:
    // With a skip reason set, panel stays null; the tests begin with UI_REQUIRE_PAGE before they
    // touch it.
    void SetUp() override {
        UiPageTest::SetUp();
        if (!skipReason.empty()) return;
        // The colours are reset first because the panel and its rows are given entries of this
        // table.
        ResetUIColors();
        panel = new CControlEx(page.get());
        ASSERT_TRUE(panel->Create("CEX_TEST", X(35), X(395), Y(197), Y(26), UIColorTable[UICOLOR_BUTTON_NON_FOCUSED],
                                  UIColorTable[UICOLOR_BUTTON_FOCUSED], 1, 255, X(200)));
        ASSERT_TRUE(page->AddControl(panel));
        panel->SetEnabled(1);
        const tagUIColor& disabled = UIColorTable[UICOLOR_BUTTON_DISABLED];
        ASSERT_TRUE(panel->AddKeyItem("Move Forward", &keys[0], &keys[1], disabled, TEXT_BOX));
        ASSERT_TRUE(panel->AddCheckItem("Stereo", &flag, CHECK_ON, CHECK_OFF, disabled));
        ASSERT_TRUE(panel->AddKeyItem("Strafe", &keys[2], &keys[3], disabled, TEXT_BOX));
        ASSERT_TRUE(panel->AddSliderItem("Music", &percent, "Data\\Art2D\\Interface\\SliderOff.tga",
                                         "Data\\Art2D\\Interface\\SliderOn.tga", "Data\\Art2D\\Interface\\SliderBG.tga",
                                         CSlider::NO_SOUND));
        ASSERT_TRUE(panel->AddListItem("Bits", &bits));
        // Choices find their row by its label, so the list item has to be added before them. bits
        // is 8 here, which makes the second choice the selected one.
        ASSERT_TRUE(panel->AddListChoice("Bits", "16", 16));
        ASSERT_TRUE(panel->AddListChoice("Bits", "8", 8));
        Frame();
    }
    // Any column but 0 gives the second control, which is null for a check row. Focus and
    // ExpectFocus need a cell that exists.
    CControl* Cell(int row, int column) const {
        const CControlExItem& r = panel->GetRows()[static_cast<size_t>(row)];
        return column == 0 ? r.first : r.second;
    }
    // The frame lets the panel notice the new focus, and it also writes the focused control's
    // value to its integer.
    void Focus(int row, int column) {
        page->SetFocus(Cell(row, column));
        Frame();
    }
    void ExpectFocus(int row, int column) {
        EXPECT_TRUE(Cell(row, column)->IsFocused()) << "row " << row << " column " << column;
        EXPECT_EQ(panel->GetFocusedRow(), row);
    }

    CControlEx* panel = nullptr;
    // The panel holds pointers to these fields, so a test sees a write-back here directly.
    int keys[4] = {17, 200, 184, -1};
    int flag = 1, percent = 40, bits = 8;
};
}  // namespace

TEST_F(SettingsPanelTest, RowsAreMadeFromTheirBoundValues) {
    UI_REQUIRE_PAGE();
    ASSERT_EQ(panel->GetRows().size(), 5u);
    EXPECT_EQ(Cell(0, 0)->GetValue(), 17);
    EXPECT_EQ(Cell(0, 1)->GetValue(), 200);
    EXPECT_EQ(Cell(1, 0)->GetValue(), 1);
    EXPECT_EQ(Cell(1, 1), nullptr);
    // The slider works in 0..1 while the bound integer is a percentage: 40 shows as 0.4.
    EXPECT_FLOAT_EQ(static_cast<CSlider*>(Cell(3, 0))->GetValue(), 0.4f);
    EXPECT_EQ(static_cast<CSpinList*>(Cell(4, 0))->GetSelectedData(), 8);
    EXPECT_EQ(panel->AddListChoice("Music", "x", 1), 0);   // not a spin-list row
    EXPECT_EQ(panel->SetItemValue("Move Forward", 3), 0);   // key rows never match
    EXPECT_EQ(panel->SetItemValue("Stereo", 0), 1);
    EXPECT_EQ(Cell(1, 0)->GetValue(), 0);
    EXPECT_EQ(flag, 1) << "showing a value does not write it";
    EXPECT_EQ(panel->SetItemValue("Nothing", 1), 0);
}

TEST_F(SettingsPanelTest, ArrowKeysWalkRowsAndColumnsAndWrap) {
    UI_REQUIRE_PAGE();
    Focus(0, 0);
    Press(UP);
    ExpectFocus(4, 0);   // first row up to the last
    Press(DOWN);
    ExpectFocus(0, 0);   // last row down to the first
    Press(RIGHT);
    ExpectFocus(0, 1);
    Press(LEFT);
    ExpectFocus(0, 0);
    Press(KEYPAD_2);
    ExpectFocus(1, 0);
    Press(RIGHT);   // a check row keeps its box, column 1
    ExpectFocus(1, 0);
    // The panel moves its column to 1 although the row has no second control. That remembered
    // column decides where the next DOWN lands.
    EXPECT_EQ(panel->GetFocusedColumn(), 1);
    Press(DOWN);    // into a key row: its second field
    ExpectFocus(2, 1);
    Focus(4, 0);
    Press(RIGHT);   // the spin list keeps the focus
    ExpectFocus(4, 0);
    Press(UP);
    ExpectFocus(3, 0);
}

TEST_F(SettingsPanelTest, AHeldKeyDoesNotRepeatAndAKeyHeldAtCreationIsNoPress) {
    UI_REQUIRE_PAGE();
    Focus(1, 0);
    Key(DOWN, 1);
    // Four frames with the key held move the focus one row, from 1 to 2; a repeat would have
    // carried it further. The release gets a frame of its own so that the next part starts with
    // the key up.
    Frames(4);
    ExpectFocus(2, 0);
    Key(DOWN, 0);
    Frame();

    // UP goes down before the second panel exists. Its focus is put on row 1, so taking the held
    // key for a press would move it to row 0 and the check on B would fail.
    Key(UP, 1);
    auto* other = new CControlEx(page.get());
    ASSERT_TRUE(other->Create("CEX_OTHER", X(500), X(900), Y(197), Y(26), UIColorTable[UICOLOR_BUTTON_NON_FOCUSED],
                              UIColorTable[UICOLOR_BUTTON_FOCUSED], 1, 255, X(200)));
    ASSERT_TRUE(page->AddControl(other));
    int a = 1, b = 0;
    ASSERT_TRUE(other->AddCheckItem("A", &a, CHECK_ON, CHECK_OFF, UIColorTable[UICOLOR_BUTTON_DISABLED]));
    ASSERT_TRUE(other->AddCheckItem("B", &b, CHECK_ON, CHECK_OFF, UIColorTable[UICOLOR_BUTTON_DISABLED]));
    page->SetFocus(other->GetRows()[1].first);
    Frames(2);
    EXPECT_TRUE(other->GetRows()[1].first->IsFocused());
    Key(UP, 0);
}

TEST_F(SettingsPanelTest, OnlyTheFocusedControlIsWrittenBackAndTheLabelShowsIt) {
    UI_REQUIRE_PAGE();
    // The slider changes without having the focus, so a frame leaves percent at 40. Once it is
    // focused, the frame inside Focus writes 0.9 as 90.
    static_cast<CSlider*>(Cell(3, 0))->SetValue(0.9f);
    Frame();
    EXPECT_EQ(percent, 40);
    Focus(3, 0);
    EXPECT_EQ(percent, 90);
    Frame();
    // The label's own colour is drawn last, over its outline.
    // The label's own colour is drawn last, over its outline.
    const auto labelRed = [this](const std::string& label) {
        int red = -1;
        // rfind from position 0 is a prefix test, so text after the label does not matter. Later
        // matches replace earlier ones, and -1 means that the label was not drawn.
        for (const tagGrfxCall& t : Texts())
            if (t.text.rfind(label, 0) == 0) red = t.r;
        return red;
    };
    EXPECT_EQ(labelRed("Music"), UIColorTable[UICOLOR_BUTTON_FOCUSED].r);
    EXPECT_EQ(labelRed("Stereo"), UIColorTable[UICOLOR_BUTTON_NON_FOCUSED].r);
    Focus(4, 0);
    static_cast<CSpinList*>(Cell(4, 0))->SelectByData(16);
    Frame();
    EXPECT_EQ(bits, 16);
}

TEST_F(SettingsPanelTest, SliderValuesAreWrittenAsRoundedPercentages) {
    UI_REQUIRE_PAGE();
    // 0.996 is 99.6 percent and goes up to 100. 0.125 is exactly 12.5 and becomes 12, so this tie
    // must not be rounded up.
    const struct {
        float value;
        int expected;
    } cases[] = {{0.5f, 50}, {0.996f, 100}, {0.125f, 12}, {0.0f, 0}, {1.0f, 100}};
    // Without the focus on the slider no value in the table would reach percent.
    Focus(3, 0);
    for (const auto& c : cases) {
        static_cast<CSlider*>(Cell(3, 0))->SetValue(c.value);
        Frame();
        EXPECT_EQ(percent, c.expected) << c.value;
    }
}

TEST_F(SettingsPanelTest, RefreshValuesCopiesTheBoundIntegersAndHidingReachesEveryRow) {
    UI_REQUIRE_PAGE();
    // No frame runs from here to the checks, so no write-back can put a control's old value over
    // these integers.
    keys[0] = 30;
    flag = 0;
    percent = 75;
    bits = 16;
    panel->RefreshValues();
    EXPECT_EQ(Cell(0, 0)->GetValue(), 30);
    EXPECT_EQ(Cell(1, 0)->GetValue(), 0);
    EXPECT_FLOAT_EQ(static_cast<CSlider*>(Cell(3, 0))->GetValue(), 0.75f);
    EXPECT_EQ(static_cast<CSpinList*>(Cell(4, 0))->GetSelectedData(), 8) << "spin lists are not refreshed";
    panel->SetVisible(0);
    panel->SetEnabled(0);
    // The second control is left out of the loop because a check row has none.
    for (const CControlExItem& row : panel->GetRows()) {
        EXPECT_FALSE(row.first->IsVisible());
        EXPECT_FALSE(row.first->IsEnabled());
        EXPECT_FALSE(row.labelControl->IsVisible());
    }
}
