/*
 * Tests the list box and the two lists built on it, the spin list and the location list. Lists are
 * put on a headless page with known row texts and data words, driven with keys and clicks, and
 * checked through their indices, the recorded draw calls and the played sounds. Positions are
 * worked out from h, the height of a row in the page's small font, so the tests do not depend on
 * one font size. Drawing is more than output here: it counts the rows that fit and clamps the top
 * index, so many tests run a frame before they press a key.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/ui/UiPageFixture.h"
#include "ui/Button.h"
#include "ui/ControlText.h"
#include "ui/Image.h"
#include "ui/ListBox.h"
#include "ui/LocationList.h"
#include "ui/SpinList.h"

namespace {
constexpr int KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_PRIOR = 0xC9, KEY_NEXT = 0xD1, KEY_ENTER = 0x1C;
}

// Lists on the recorded 2-D calls of the headless engine, at 1024 x 768 (design pixels are
// screen pixels). Row height h is measured from the page's small font.
class ListBoxTest : public UiPageTest {
protected:
    void SetUp() override {
        UiPageTest::SetUp();
        if (!page) return;
        int w = 0;
        // Measured with the list's own sample text, so h is the same row height the list works
        // with.
        Grfx()->GetTextSize(page->GetFont(0), &w, &h, CListBox::ROW_HEIGHT_TEXT);
        ASSERT_GT(h, 0);
    }
    // A list at x 100..400 whose pixel height (bottom - top + 1) is the given one.
    template <class T = CListBox>
    T* AddList(const char* name, int pixelHeight, int rows, int left = 100, int right = 400) {
        auto* list = new T(page.get());
        const tagUIColor* c = UIColorTable;
        // Top and bottom edges both belong to the list, hence the -1: a height of 50 from y 100
        // ends at 149.
        EXPECT_EQ(1, list->Create(name, X(left), Y(100), X(right), Y(100 + pixelHeight - 1), c[UICOLOR_LIST_DISABLED],
                                  c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                                  c[UICOLOR_LIST_SEL_FOCUSED], 0, 0));
        // Data words start at 1000, so a data word cannot be mistaken for a row index in a check.
        for (int i = 0; i < rows; ++i) list->AddItem(("Row " + std::to_string(i)).c_str(), 1000 + i);
        EXPECT_EQ(1, page->AddControl(list));
        list->SetEnabled(1);
        return list;
    }
    std::vector<std::string> DrawnTexts() const {
        std::vector<std::string> out;
        for (const tagGrfxCall& c : Texts()) out.push_back(c.text);
        return out;
    }
    // Room for exactly ten rows.
    int TenRows() const { return 10 * h + h / 2; }

    int h = 0;
};

TEST_F(ListBoxTest, PageKeysMoveTheViewByEightAndSoundOnEveryPress) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", TenRows(), 25);
    page->SetFocus(list);
    Frame();
    ASSERT_EQ(10, list->GetPageSize());
    struct Step { int key, top; };
    // Page Down stops at the last full page (25 - 10) at once.
    const Step steps[] = {{KEY_NEXT, 8}, {KEY_NEXT, 15}, {KEY_NEXT, 15}, {KEY_PRIOR, 7}, {KEY_PRIOR, 0}, {KEY_PRIOR, 0}};
    for (const Step& s : steps) {
        ClearSounds();
        Press(s.key);
        EXPECT_EQ(s.top, list->GetTopIndex()) << "key " << s.key;
        EXPECT_EQ(1, Played(UISOUND_KEYPRESS)) << "key " << s.key;
        // Rows are drawn from the top index on, so the first recorded text names the top row.
        EXPECT_EQ("Row " + std::to_string(s.top), DrawnTexts().front());
        EXPECT_EQ(-1, list->GetSelection()) << "the page keys leave the selection alone";
    }

    // With 3 rows and room for 10, the last full page would start at -7; the top index has to stay
    // at 0. The list sits at x 500 so that it does not cover the first one.
    CListBox* few = AddList("L_FEW", TenRows(), 3, 500, 800);
    page->SetFocus(few);
    Press(KEY_NEXT);
    EXPECT_EQ(0, few->GetTopIndex());
}

TEST_F(ListBoxTest, SortOrdersBySortKeyThenByTextWithoutCase) {
    UI_REQUIRE_PAGE();
    struct Row { int key; const char* text; };
    struct Case { std::vector<Row> in, out; };
    // Each pair holds the rows as added and the rows expected after sorting. The key decides
    // first, so "zz" with key -1 comes before "Bear". Among equal keys the text beginning with
    // byte 0xE9 comes after "Zed", so high bytes must rank above the letters.
    const Case cases[] = {
        {{{1, "b"}, {0, "B"}, {0, "a"}}, {{0, "a"}, {0, "B"}, {1, "b"}}},
        {{{0, "moose"}, {0, "Bear"}, {0, "caribou"}, {-1, "zz"}}, {{-1, "zz"}, {0, "Bear"}, {0, "caribou"}, {0, "moose"}}},
        {{{0, "ab"}, {0, "a"}, {0, "AB"}}, {{0, "a"}, {0, "ab"}, {0, "AB"}}},
        // Rows equal but for case end where the exchange sort leaves them.
        {{{0, "b"}, {0, "B"}, {0, "a"}}, {{0, "a"}, {0, "B"}, {0, "b"}}},
        {{{0, "b"}, {0, "a"}, {0, "B"}}, {{0, "a"}, {0, "b"}, {0, "B"}}},
        {{{2, "x"}, {0, "\xE9t\xE9"}, {0, "Zed"}}, {{0, "Zed"}, {0, "\xE9t\xE9"}, {2, "x"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        CListBox list(page.get());
        // The data word is the row's index in the input, which lets the check below find where a
        // sorted row came from.
        for (size_t i = 0; i < c.in.size(); ++i) list.AddItem(c.in[i].text, static_cast<int>(i), c.in[i].key);
        list.SetSelection(1);
        // Rows that compare equal do not keep their input order. For b, B, a the first place
        // exchanges b with a, giving a, B, b; B and b then compare equal and stay, although b was
        // added first.
        list.Sort();
        ASSERT_EQ(static_cast<int>(c.out.size()), list.GetItemCount());
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_STREQ(c.out[i].text, list.GetItemText(static_cast<int>(i)));
            EXPECT_EQ(c.out[i].key, list.GetItemSortKey(static_cast<int>(i)));
            // The data word travels with its row.
            EXPECT_STREQ(c.in[list.GetItemData(static_cast<int>(i))].text, list.GetItemText(static_cast<int>(i)));
        }
        // An empty list has no row 1, so the selection made above was ignored there.
        if (!c.out.empty()) {
            EXPECT_EQ(1, list.GetSelection()) << "the selection index stays";
        }
    }
}

TEST_F(ListBoxTest, UpAndDownFromNoSelectionAndAtTheEnds) {
    UI_REQUIRE_PAGE();
    // A sound is expected exactly where the selection moves: at either end, and in an empty list,
    // the key changes nothing and stays silent.
    struct Case { const char* what; int rows, selection, key, selected, sounds; };
    const Case cases[] = {
        {"Up from none", 5, -1, KEY_UP, 0, 1},
        {"Down from none", 5, -1, KEY_DOWN, 0, 1},
        {"Down in the middle", 5, 2, KEY_DOWN, 3, 1},
        {"Up in the middle", 5, 2, KEY_UP, 1, 1},
        {"Down at the last row", 5, 4, KEY_DOWN, 4, 0},
        {"Up at the first row", 5, 0, KEY_UP, 0, 0},
        {"Up in an empty list", 0, -1, KEY_UP, -1, 0},
        {"Down in an empty list", 0, -1, KEY_DOWN, -1, 0},
        {"Up from a stale selection", 3, 7, KEY_UP, 0, 1},
    };
    for (const Case& c : cases) {
        // Takes away the list of the previous case so that the name is free again; in the first
        // case there is nothing to remove.
        page->RemoveControl("L_KEYS");
        CListBox* list = AddList("L_KEYS", TenRows(), c.rows);
        list->SetSelection(c.selection);
        if (c.selection >= c.rows) {
            // A stale selection: rows removed after it was made.
            for (int i = 0; i < 10; ++i) list->AddItem("extra", i);
            // SetSelection ignores an index beyond the rows, so row 7 of 3 cannot be chosen
            // directly. Ten extra rows make 13, row 7 is selected, and removing the ten again
            // leaves the selection pointing past the end.
            list->SetSelection(c.selection);
            for (int i = 0; i < 10; ++i) list->RemoveItemAt(list->GetItemCount() - 1);
        }
        page->SetFocus(list);
        Frame();
        ClearSounds();
        Press(c.key);
        EXPECT_EQ(c.selected, list->GetSelection()) << c.what;
        EXPECT_EQ(c.sounds, Played(UISOUND_KEYPRESS)) << c.what;
    }
    EXPECT_EQ(0, CListBox(page.get()).SelectPrevious()) << "an empty list reports no move";
}

TEST_F(ListBoxTest, DownScrollsTheSelectionIntoViewAndTheTopIndexIsClamped) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", TenRows(), 25);
    page->SetFocus(list);
    // Row 9 is the last of the ten drawn rows, 0 to 9. One step down selects row 10, and the view
    // has to move by one, to 1 to 10, to show it.
    list->SetSelection(9);
    Frame();
    Press(KEY_DOWN);
    EXPECT_EQ(10, list->GetSelection());
    EXPECT_EQ(1, list->GetTopIndex());
    list->SetTopIndex(20);
    EXPECT_EQ(20, list->GetTopIndex());
    // SetTopIndex takes 20 as given; it is the next draw that cuts it to 15, the last full page of
    // 25 rows at 10 a page.
    Frame();
    EXPECT_EQ(15, list->GetTopIndex());
    list->SetSelection(3);
    // Row 3 lies above the view that starts at 15, so it becomes the top row.
    list->ScrollToSelection();
    EXPECT_EQ(3, list->GetTopIndex());
    list->SetSelection(24);
    // Row 24 lies below the view, so it becomes the bottom row: 24 - 10 + 1 = 15.
    list->ScrollToSelection();
    EXPECT_EQ(15, list->GetTopIndex());

    // Before its first Draw a list has drawn no rows: a step down keeps the selected row on
    // top instead of scrolling past it.
    CListBox fresh(page.get());
    for (int i = 0; i < 25; ++i) fresh.AddItem("r", i);
    fresh.SetSelection(5);
    EXPECT_EQ(1, fresh.SelectNext());
    EXPECT_EQ(6, fresh.GetSelection());
    EXPECT_EQ(6, fresh.GetTopIndex());
}

TEST_F(ListBoxTest, ClicksSelectTheRowUnderTheMouseOrTheLastRowBelowIt) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", TenRows(), 4);
    CListBox* empty = AddList("L_EMPTY", TenRows(), 0, 500, 800);
    Frame();
    ClearSounds();
    // The middle of row 2, counted from 0: two whole rows and half of the third below the top
    // edge.
    Click(200, 100 + 2 * h + h / 2);
    EXPECT_EQ(2, list->GetSelection());
    EXPECT_TRUE(list->IsFocused());
    EXPECT_EQ(0, Played(UISOUND_CHANGE_FOCUS)) << "a list focused by a click says nothing";
    // Eight rows down is past the four rows but still inside the box, which has room for ten.
    MouseAt(200, 100 + 8 * h);
    // The button is pressed by hand and not with Click, so that the clicked control can be read in
    // the frame of the press, before the release frame runs.
    Key(0xF0, 1);
    Frame();
    EXPECT_EQ(list, page->GetClickedControl());
    EXPECT_EQ(3, list->GetSelection()) << "below the last row names the last row";
    Key(0xF0, 0);
    Frame();
    Click(600, 100 + h);
    MouseAt(600, 100 + h);
    Key(0xF0, 1);
    Frame();
    EXPECT_EQ(empty, page->GetClickedControl()) << "an empty list still reports the click";
    EXPECT_EQ(-1, empty->GetSelection());
    Key(0xF0, 0);
    Frame();
}

TEST_F(ListBoxTest, ASelectionLeftStaleByARemoveOrAClearNamesNoRow) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", TenRows(), 5);
    list->SetSelection(4);
    EXPECT_EQ(1004, list->GetSelectedData());
    // Row 4 was the last, so the selection now points one past the end. The index is kept as it
    // is, and the data lookups answer -1 for it.
    list->RemoveItemAt(4);
    EXPECT_EQ(4, list->GetSelection()) << "removing does not move the selection";
    EXPECT_EQ(-1, list->GetSelectedData());
    EXPECT_EQ(-1, list->GetItemData(4));
    EXPECT_EQ(-1, list->GetItemData(-2));
    // An index outside the rows, too high or negative, removes nothing, so four rows remain.
    list->RemoveItemAt(17);
    list->RemoveItemAt(-1);
    EXPECT_EQ(4, list->GetItemCount());
    // The data words left are 1000, 1002 and 1003. A second removal of 1001 finds nothing and
    // returns 0, and 1003 is now at index 2.
    EXPECT_EQ(1, list->RemoveItemByData(1001));
    EXPECT_EQ(0, list->RemoveItemByData(1001));
    EXPECT_EQ(0, list->SelectByData(1001));
    EXPECT_EQ(1, list->SelectByData(1003));
    EXPECT_EQ(2, list->GetSelection());
    list->Clear();
    EXPECT_EQ(0, list->GetItemCount());
    EXPECT_EQ(-1, list->GetSelectedData());
    Frame();
    EXPECT_EQ(0, list->GetRowsDrawn());
    // Clear keeps the old selection index too. The list is empty, so 7 is refused and the 2 from
    // before is still there.
    list->SetSelection(7);
    EXPECT_EQ(2, list->GetSelection()) << "an index beyond the rows is ignored";
}

TEST_F(ListBoxTest, EveryAlignmentStopsAtTheBottomEdge) {
    UI_REQUIRE_PAGE();
    struct Case { int alignment, pixelHeight, drawn; };
    // At a height of 5 * h the fifth row would end one pixel below the bottom edge, so 4 rows are
    // drawn; five more pixels let it in.
    const Case cases[] = {
        {0, 5 * h, 4}, {0, 5 * h + 5, 5},
        {1, 5 * h, 4}, {1, 5 * h + 5, 5},
        {2, 5 * h, 4}, {2, 5 * h + 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(c.alignment) + ", height " + std::to_string(c.pixelHeight));
        page->RemoveControl("L_ALIGN");
        CListBox* list = AddList("L_ALIGN", c.pixelHeight, 12);
        list->SetCenteredHorizontally(c.alignment);
        Frame();
        // The page size is 5 at both heights, while the number of rows drawn differs. The two
        // values must not be used for each other.
        EXPECT_EQ(5, list->GetPageSize());
        EXPECT_EQ(c.drawn, list->GetRowsDrawn());
        const auto texts = Texts();
        ASSERT_EQ(static_cast<size_t>(c.drawn), texts.size());
        for (int i = 0; i < c.drawn; ++i) {
            int w = 0, th = 0;
            Grfx()->GetTextSize(page->GetFont(0), &w, &th, texts[i].text.c_str());
            // Alignment 0 starts at the left edge, 100; 1 centres on 250, the middle of 100 and
            // 400, with half the width rounded down; 2 ends at the right edge, 400.
            const float expectedX = c.alignment == 0 ? 100.0f : c.alignment == 1 ? 250.0f - (w >> 1) : 400.0f - w;
            EXPECT_EQ(expectedX, texts[i].x);
            EXPECT_EQ(100.0f + i * h, texts[i].y);
            EXPECT_LE(texts[i].y + h, 100 + c.pixelHeight - 1);
        }
        // A Down at the last drawn row scrolls by one.
        page->SetFocus(list);
        list->SetSelection(c.drawn - 1);
        // At the lower height the step goes from row 3 to row 4. Scrolling by the page size of 5
        // would leave row 4 out of sight with the top at 0, so the count of drawn rows has to be
        // used: 4 - 4 + 1 = 1.
        Press(KEY_DOWN);
        EXPECT_EQ(1, list->GetTopIndex());
    }
}

TEST_F(ListBoxTest, TextsAreCutToFitFromAnyLength) {
    UI_REQUIRE_PAGE();
    int cw = 0, ch = 0;
    Grfx()->GetTextSize(page->GetFont(0), &cw, &ch, "W");
    ASSERT_GT(cw, 1);
    const std::string longText(5000, 'W');
    // Room for 10 characters and a bit: the cut keeps the longest part that fits.
    CListBox* list = AddList("L_CUT", TenRows(), 0, 100, 100 + 10 * cw + cw / 2);
    // With cw = 10 the box is 105 pixels wide: ten letters take 100 and fit, eleven would take
    // 110.
    list->AddItem(longText.c_str(), 1);
    list->AddItem("100% sure", 2);
    // Half a letter wide, so not even one character fits in this list.
    CListBox* narrow = AddList("L_NARROW", TenRows(), 0, 600, 600 + cw / 2);
    narrow->AddItem("Wide", 1);
    narrow->AddItem("W", 2);
    Frame();
    std::vector<std::string> inList, inNarrow;
    // The lists start at x 100 and x 600, so x 500 tells their texts apart.
    for (const tagGrfxCall& c : Texts()) (c.x < 500 ? inList : inNarrow).push_back(c.text);
    ASSERT_EQ(2u, inList.size());
    EXPECT_EQ(std::string(10, 'W'), inList[0]);
    EXPECT_EQ("100% sure", inList[1]) << "a % is literal text";
    ASSERT_EQ(2u, inNarrow.size()) << "a row too narrow for its first character still takes its row";
    EXPECT_EQ("", inNarrow[0]);
    EXPECT_EQ("", inNarrow[1]);
    EXPECT_EQ(2, narrow->GetRowsDrawn());
    EXPECT_EQ(longText, list->GetItemText(0)) << "the row keeps its whole text";
}

TEST_F(ListBoxTest, RowColoursFollowTheStateSelectionAndSortKey) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_COLOURS", TenRows(), 0);
    // Rows a and c share the data word 7, and b alone has a sort key. Colour follows the selected
    // data word, so selecting a also colours c.
    list->AddItem("a", 7);
    list->AddItem("b", 8, 1);
    list->AddItem("c", 7);
    auto colourOf = [&](const char* text) {
        const auto calls = TextsOf(text);
        EXPECT_EQ(1u, calls.size()) << text;
        // A text that was not drawn gives an empty colour, so the comparison fails without
        // indexing an empty result.
        return calls.empty() ? std::vector<int>{} : std::vector<int>{calls[0].r, calls[0].g, calls[0].b, calls[0].alpha};
    };
    auto bytes = [](const tagUIColor& c) { return std::vector<int>{c.r, c.g, c.b, c.a}; };
    // Keeps the mouse off the list, so that no row is highlighted while the plain colours are
    // checked.
    MouseAt(900, 700);
    Frame();
    // Green ends at 0x39, which is 57, or 60 less than 117; red and blue end at 0.
    EXPECT_EQ((std::vector<int>{0x00, 0x39, 0x00, 0xFF}), colourOf("b")) << "a sort key dims by 60";
    list->SetSelection(0);
    Frame();
    EXPECT_EQ(bytes(UIColorTable[UICOLOR_LIST_SEL_NON_FOCUSED]), colourOf("a"));
    EXPECT_EQ(bytes(UIColorTable[UICOLOR_LIST_SEL_NON_FOCUSED]), colourOf("c")) << "same data word, same colour";
    page->SetFocus(list);
    // One pixel into row 2, which is c. It is not the selected row but has its data word, so it
    // gets the focused selection colour with the highlight added.
    MouseAt(200, 100 + 2 * h + 1);
    Frame();
    tagUIColor hovered = ControlText::Highlighted(UIColorTable[UICOLOR_LIST_SEL_FOCUSED], page->GetHighlightOffset());
    EXPECT_EQ(bytes(hovered), colourOf("c"));
    // Disabled as a box over the page disables it: locked, so the group pass keeps it so.
    list->SetLocked(1);
    list->SetEnabled(0);
    Grfx()->ClearCalls();
    // Updates the page directly on a cleared record, so the colours read below come from this pass
    // alone. Row b has the same dimmed colour as when it was enabled.
    page->Update();
    EXPECT_EQ(bytes(UIColorTable[UICOLOR_LIST_DISABLED]), colourOf("a"));
    EXPECT_EQ((std::vector<int>{0, 0x39, 0, 0xFF}), colourOf("b"));
}

TEST_F(ListBoxTest, EnterMovesTheFocusOnWithoutPressingTheNextButton) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", TenRows(), 3);
    auto* button = new CButton(page.get());
    ASSERT_EQ(1, button->Create("B_NEXT", X(500), Y(500), X(600), Y(540), "NEXT", UIColorTable[UICOLOR_BUTTON_DISABLED],
                                UIColorTable[UICOLOR_BUTTON_NON_FOCUSED], UIColorTable[UICOLOR_BUTTON_FOCUSED], 1, 0));
    ASSERT_EQ(1, page->AddControl(button));
    button->SetEnabled(1);
    page->SetFocus(list);
    Frame();
    Key(KEY_ENTER, 1);
    // Focus passes to the button while Enter is still down. The button must not take that same
    // press as its own, nor the release in the later frame.
    Frame();
    EXPECT_TRUE(button->IsFocused());
    EXPECT_EQ(nullptr, page->GetClickedControl());
    Key(KEY_ENTER, 0);
    Frame();
    EXPECT_EQ(nullptr, page->GetClickedControl());
}

// ---------------------------------------------------------------- spin lists

TEST_F(ListBoxTest, ASpinListStepsOnClicksAndWrapsWithoutReportingAClick) {
    UI_REQUIRE_PAGE();
    auto* spin = new CSpinList(page.get());
    const tagUIColor* c = UIColorTable;
    ASSERT_EQ(1, spin->CreateSpin("L_SPIN", X(100), Y(100), X(300), Y(130), c[UICOLOR_LIST_DISABLED],
                                  c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 0, 0));
    for (const char* t : {"Low", "Medium", "High"}) spin->AddItem(t, 0);
    ASSERT_EQ(1, page->AddControl(spin));
    spin->SetEnabled(1);
    // Starts on the last of the three rows, so the first real step has to wrap from 2 to 0.
    spin->SetSelection(2);
    Frame();
    ClearSounds();
    Click(200, 115);
    EXPECT_TRUE(spin->IsFocused());
    EXPECT_EQ(2, spin->GetSelection()) << "the focusing click only focuses";
    EXPECT_EQ(1, Played(UISOUND_CHANGE_FOCUS));
    EXPECT_EQ(0, Played(UISOUND_KEYPRESS));
    MouseAt(200, 115);
    // The spin list already has the focus from the click above, so this press steps. It is held by
    // hand to read the clicked control within the press frame.
    Key(0xF0, 1);
    Frame();
    EXPECT_EQ(0, spin->GetSelection());
    EXPECT_EQ(1, Played(UISOUND_KEYPRESS));
    EXPECT_EQ(nullptr, page->GetClickedControl()) << "the wrap reports no click";
    auto shown = TextsOf("Low");
    ASSERT_EQ(1u, shown.size());
    int w = 0, th = 0;
    Grfx()->GetTextSize(page->GetFont(0), &w, &th, "Low");
    // The text is centred on the middle of the box: x 200 between 100 and 300, y 115 between 100
    // and 130, with half sizes rounded down.
    EXPECT_EQ(200 - (w >> 1), shown[0].x);
    EXPECT_EQ(115 - (th >> 1), shown[0].y);
    Key(0xF0, 0);
    Frame();
    // From row 0 this is an ordinary step to row 1, without a wrap.
    Click(200, 115);
    EXPECT_EQ(1, spin->GetSelection());

    spin->Clear();
    spin->AddItem("Only", 0);
    spin->SetSelection(0);
    ClearSounds();
    // With a single row, wrapping would lead back to the same row; the click makes no step and no
    // sound.
    Click(200, 115);
    EXPECT_EQ(0, spin->GetSelection());
    EXPECT_EQ(0, Played(UISOUND_KEYPRESS)) << "one row ignores clicks";
}

// ---------------------------------------------------------------- location lists

TEST_F(ListBoxTest, ALocationListShowsTheSelectedRowsPicture) {
    UI_REQUIRE_PAGE();
    // Created without a file. The list gets a pointer to it as its last argument and sets its
    // picture from the selected row.
    auto* picture = new CImage(page.get());
    ASSERT_EQ(1, picture->Create("S_LOCATION", "", X(600), Y(100), X(900), Y(300), 0, 0));
    ASSERT_EQ(1, page->AddControl(picture));
    auto* list = new CLocationList(page.get());
    const tagUIColor* c = UIColorTable;
    ASSERT_EQ(1, list->Create("L_LOCATIONS", X(100), Y(100), X(400), Y(100 + TenRows()), c[UICOLOR_LIST_DISABLED],
                              c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                              c[UICOLOR_LIST_SEL_FOCUSED], 1, 255, picture));
    list->AddItem("Pine Lake", 0, "Data\\Art2D\\Interface\\Ribbon.tga");
    list->AddItem("Bear Creek", 1, "Data\\Art2D\\Interface\\Tips.tga");
    list->AddItem("Aspen Ridge", 2, "Data\\Art2D\\Interface\\Ribbon.tga");
    ASSERT_EQ(1, page->AddControl(list));
    list->SetEnabled(1);

    // The order becomes Aspen Ridge, Bear Creek, Pine Lake, with the pictures Ribbon, Tips,
    // Ribbon.
    list->Sort();
    EXPECT_STREQ("Aspen Ridge", list->GetItemText(0));
    EXPECT_STREQ("Data\\Art2D\\Interface\\Ribbon.tga", list->GetItemPicture(0));
    EXPECT_STREQ("Data\\Art2D\\Interface\\Tips.tga", list->GetItemPicture(1)) << "pictures move with their rows";
    list->SetSelection(1);
    EXPECT_STREQ("Data\\Art2D\\Interface\\Tips.tga", picture->GetFileName().c_str());
    EXPECT_GE(picture->GetTexture(), 0);
    list->SetSelection(0);
    const int texture = picture->GetTexture();
    // Pine Lake uses the same file as Aspen Ridge, so the texture number has to stay as it was.
    list->SetSelection(2);   // the same picture
    EXPECT_EQ(texture, picture->GetTexture()) << "the same picture is not reloaded";
    // Beyond the three rows, so the selection and the picture stay as they are.
    list->SetSelection(9);
    EXPECT_STREQ("Data\\Art2D\\Interface\\Ribbon.tga", picture->GetFileName().c_str());

    // Bear Creek has data word 1. After it goes, index 0 is Aspen Ridge; removing that leaves Pine
    // Lake, which must still have its own picture.
    EXPECT_EQ(1, list->RemoveItemByData(1));
    list->RemoveItemAt(0);
    EXPECT_STREQ("Pine Lake", list->GetItemText(0));
    EXPECT_STREQ("Data\\Art2D\\Interface\\Ribbon.tga", list->GetItemPicture(0));
    list->Clear();
    EXPECT_STREQ("", list->GetItemPicture(0));

    // The picture goes with its page before the list: the list forgets it.
    list->AddItem("Pine Lake", 0, "Data\\Art2D\\Interface\\Tips.tga");
    ASSERT_EQ(1, page->RemoveControl("S_LOCATION"));
    EXPECT_EQ(nullptr, list->GetPicture());
    // Selecting a row normally changes the picture. With the picture gone, this call and the click
    // below must do without it.
    list->SetSelection(0);
    Click(200, 100 + h / 2);
    EXPECT_EQ(0, list->GetSelection());
}
