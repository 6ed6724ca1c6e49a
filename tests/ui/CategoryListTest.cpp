/*
 * Drives a category list on a page with simulated keys and checks which rows it builds, how the
 * selection moves and when a press is ignored. The tests get their list from Make, which fills it
 * from a short-lived database, gives it the focus and runs one frame. The key tests then go
 * through Step and read back the selection and the sounds played. A test that needs a second list
 * replaces the page first.
 */
#include <gtest/gtest.h>
#include <string>
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/CategoryList.h"
#include "ui/UIColorTable.h"

namespace {
constexpr int UP = 0xC8, DOWN = 0xD0, LEFT = 0xCB, RIGHT = 0xCD, KEYPAD_5 = 0x4C, KEYPAD_4 = 0x4B;

class CategoryListTest : public UiPageTest {
protected:
    void SetUp() override {
        UiPageTest::SetUp();
        if (!skipReason.empty()) return;
        ResetUIColors();
    }
    CCategoryList* Make(std::initializer_list<const char*> categories) {
        CDatabase database;
        int id = 0;
        // Ids run from 0 in argument order, so the earlier of two spellings gets the lower id.
        for (const char* c : categories) database.items[id++].category = c;
        auto* list = new CCategoryList(page.get());
        const tagUIColor* c = UIColorTable;
        EXPECT_TRUE(list->Create("L_CATEGORIES", X(798), Y(150), X(991), Y(170), c[UICOLOR_LIST_DISABLED],
                                 c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                                 c[UICOLOR_LIST_SEL_FOCUSED], 1, 255));
        EXPECT_TRUE(page->AddControl(list));
        list->SetEnabled(1);
        // The database dies when Make returns, so the rows that tests read later have to stand
        // without it.
        list->Fill(&database);
        page->SetFocus(list);
        Frame();
        return list;
    }
    // A press: 1 when the list was the clicked control in the frame of the press.
    int Step(int key) {
        Key(key, 1);
        Frame();
        // Read before the key comes up, because the mark belongs to the frame of the press.
        const int clicked = page->GetClickedControl() && page->GetClickedControl()->GetType() == CONTROL_CATEGORY_LIST;
        Key(key, 0);
        Frame();
        return clicked;
    }
};
}  // namespace

TEST_F(CategoryListTest, TheFillKeepsOneRowPerCategoryInAnyCaseSortedAndSelectsNothing) {
    UI_REQUIRE_PAGE();
    CCategoryList* list = Make({"Firearms", "Bows", "", "bows", "ammunition", "FIREARMS"});
    // The empty category is dropped, and ids 1 and 3 (Bows, bows) share a row, as do 0 and 5
    // (Firearms, FIREARMS).
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_STREQ(list->GetItemText(0), "ammunition");
    EXPECT_STREQ(list->GetItemText(1), "Bows");   // as the lower item id spells it
    EXPECT_STREQ(list->GetItemText(2), "Firearms");
    EXPECT_EQ(list->GetSelection(), -1);
    EXPECT_TRUE(Texts().empty()) << "no row selected: nothing drawn";
}

TEST_F(CategoryListTest, StepKeysWalkRoundTheRowsAndMarkTheListClicked) {
    UI_REQUIRE_PAGE();
    CCategoryList* list = Make({"A", "B", "C"});
    // Each step starts from the row the last one left: Up from no selection takes row 2, then Down
    // wraps to 0.
    const struct {
        int key, expected;
    } steps[] = {{UP, 2}, {DOWN, 0}, {KEYPAD_5, 1}, {RIGHT, 2}, {RIGHT, 0}, {LEFT, 2}, {KEYPAD_4, 1}};
    for (const auto& s : steps) {
        ClearSounds();
        EXPECT_EQ(Step(s.key), 1) << s.key;
        EXPECT_EQ(list->GetSelection(), s.expected) << s.key;
        EXPECT_EQ(Played(0), 1) << s.key;
    }
    ASSERT_EQ(TextsOf("B").size(), 10u);   // nine outline draws and the text
    EXPECT_EQ(TextsOf("B").back().g, UIColorTable[UICOLOR_LIST_SEL_FOCUSED].g);
    EXPECT_EQ(list->SelectNext(), 1);
    EXPECT_EQ(list->GetSelection(), 2);
}

TEST_F(CategoryListTest, FromNoSelectionNextTakesTheFirstAndOneRowReselectsItself) {
    UI_REQUIRE_PAGE();
    CCategoryList* list = Make({"A", "B"});
    EXPECT_TRUE(Step(DOWN));
    EXPECT_EQ(list->GetSelection(), 0);
    page.reset();
    page = NewPage();
    CCategoryList* one = Make({"Only"});
    // Cleared after Make so that the count covers the two presses alone; the second reselects row
    // 0 and still sounds.
    ClearSounds();
    EXPECT_TRUE(Step(UP));
    EXPECT_EQ(one->GetSelection(), 0);
    EXPECT_TRUE(Step(DOWN));
    EXPECT_EQ(one->GetSelection(), 0);
    EXPECT_EQ(Played(0), 2);
}

TEST_F(CategoryListTest, WithoutRowsAHeldKeyOrADisabledListNothingHappens) {
    UI_REQUIRE_PAGE();
    CCategoryList* empty = Make({});
    ClearSounds();
    EXPECT_FALSE(Step(DOWN));
    EXPECT_EQ(empty->SelectPrevious(), 0);
    EXPECT_EQ(Played(0), 0);
    page.reset();
    page = NewPage();

    Key(DOWN, 1);   // held while the list is made
    CCategoryList* list = Make({"A", "B"});
    Frames(3);
    EXPECT_EQ(list->GetSelection(), -1);
    Key(DOWN, 0);
    Frame();
    // From row 1 of two, a Down that got through would wrap to 0.
    list->SetSelection(1);
    list->SetEnabled(0);
    Frame();
    EXPECT_FALSE(Step(DOWN));
    EXPECT_EQ(list->GetSelection(), 1);
}
