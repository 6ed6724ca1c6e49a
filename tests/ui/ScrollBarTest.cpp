#include <gtest/gtest.h>
#include <string>
#include "tests/ui/UiPageFixture.h"
#include "ui/ListBox.h"
#include "ui/ScrollBar.h"

// The scroll bar on the recorded 2-D calls: its thumb is the one plain rectangle (texture -1)
// of the frame.
class ScrollBarTest : public UiPageTest {
protected:
    void SetUp() override {
        UiPageTest::SetUp();
        if (!page) return;
        int w = 0;
        Grfx()->GetTextSize(page->GetFont(0), &w, &h, CListBox::ROW_HEIGHT_TEXT);
        ASSERT_GT(h, 0);
    }
    CListBox* AddList(const char* name, int left, int right, int rows) {
        auto* list = new CListBox(page.get());
        const tagUIColor* c = UIColorTable;
        EXPECT_EQ(1, list->Create(name, X(left), Y(100), X(right), Y(100 + 10 * h + h / 2 - 1), c[UICOLOR_LIST_DISABLED],
                                  c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                                  c[UICOLOR_LIST_SEL_FOCUSED], 0, 0));
        for (int i = 0; i < rows; ++i) list->AddItem(std::to_string(i).c_str(), i);
        EXPECT_EQ(1, page->AddControl(list));
        list->SetEnabled(1);
        return list;
    }
    // A bar at x 410..420 whose track is trackPixels high from y 100.
    CScrollBar* AddBar(CListBox* list, int trackPixels = 201) {
        auto* bar = new CScrollBar(page.get());
        const tagUIColor* c = UIColorTable;
        EXPECT_EQ(1, bar->Create("VB_ROWS", X(410), Y(100), X(420), Y(100 + trackPixels - 1), c[UICOLOR_LIST_DISABLED],
                                 c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, list));
        EXPECT_EQ(1, page->AddControl(bar));
        bar->SetEnabled(1);
        return bar;
    }
    tagGrfxCall Thumb() const {
        const auto all = Blits(-1);
        EXPECT_EQ(1u, all.size());
        return all.empty() ? tagGrfxCall{} : all.front();
    }
    int h = 0;
};

TEST_F(ScrollBarTest, TheThumbShowsTheVisiblePartAndTheTopIndex) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", 100, 400, 40);
    CScrollBar* bar = AddBar(list);
    MouseAt(900, 700);
    Frame();
    ASSERT_EQ(10, list->GetPageSize());
    list->SetTopIndex(15);
    Frame();
    EXPECT_EQ(50, bar->GetThumbHeight());
    EXPECT_EQ(76, bar->GetThumbOffset()) << "151 x 15 / 30 = 75.5, to the even neighbour";
    const tagGrfxCall t = Thumb();
    EXPECT_EQ(410.0f, t.x);
    EXPECT_EQ(176.0f, t.y);
    EXPECT_EQ(11.0f, t.w);
    EXPECT_EQ(50.0f, t.h);
    EXPECT_EQ(0, t.blend);
    EXPECT_EQ(UIColorTable[UICOLOR_LIST_NON_FOCUSED].g, t.g);

    struct Case { int rows, track, thumb; };
    const Case cases[] = {
        {8, 201, 201},      // every row fits: the whole track
        {0, 201, 201},      // no rows count as all shown
        {100000, 201, 10},  // a long list: never below 10 pixels
        {100000, 6, 6},     // a track shorter than that: a thumb that fits it
    };
    for (const Case& c : cases) {
        page->RemoveControl("VB_ROWS");
        page->RemoveControl("L_ROWS");
        CListBox* l = AddList("L_ROWS", 100, 400, c.rows);
        CScrollBar* b = AddBar(l, c.track);
        Frame();
        l->SetTopIndex(c.rows);
        Frame();
        EXPECT_EQ(c.thumb, b->GetThumbHeight()) << c.rows << " rows, track " << c.track;
        const tagGrfxCall thumb = Thumb();
        EXPECT_GE(thumb.y, 100.0f);
        EXPECT_LE(thumb.y + thumb.h, 100.0f + c.track) << "nothing drawn below the track";
    }
}

TEST_F(ScrollBarTest, DraggingScrollsAndStopsAtBothEnds) {
    UI_REQUIRE_PAGE();
    CListBox* list = AddList("L_ROWS", 100, 400, 40);
    CScrollBar* bar = AddBar(list);
    list->SetSelection(2);
    Frame();
    MouseAt(415, 110);
    Key(0xF0, 1);
    Frame();
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_TRUE(list->IsFocused()) << "a press on the bar focuses its list";
    EXPECT_EQ(2, list->GetSelection()) << "and is no row click";
    EXPECT_EQ(0, bar->GetThumbOffset()) << "the thumb does not jump to the pointer";

    MouseAt(415, 186);   // 76 pixels down
    Frame();
    EXPECT_EQ(76, bar->GetThumbOffset());
    EXPECT_EQ(15, list->GetTopIndex());
    MouseAt(600, 760);   // far below, and off the bar: the drag goes on
    Frame();
    EXPECT_EQ(150, bar->GetThumbOffset());
    EXPECT_EQ(300.0f, Thumb().y + Thumb().h) << "the thumb's bottom stops at the bar's bottom edge";
    Frame();
    EXPECT_EQ(30, list->GetTopIndex());
    MouseAt(600, 0);
    Frame();
    EXPECT_EQ(0, bar->GetThumbOffset());
    EXPECT_EQ(100.0f, Thumb().y);
    Frame();
    EXPECT_EQ(0, list->GetTopIndex());
    Key(0xF0, 0);
    Frame();
    EXPECT_FALSE(bar->IsDragging());

    // A list whose rows all fit does not move.
    list->Clear();
    for (int i = 0; i < 8; ++i) list->AddItem("x", i);
    MouseAt(415, 150);
    Key(0xF0, 1);
    Frame();
    MouseAt(415, 250);
    Frame();
    EXPECT_EQ(0, bar->GetThumbOffset());
    EXPECT_EQ(0, list->GetTopIndex());
    Key(0xF0, 0);
    Frame();
}

TEST_F(ScrollBarTest, ThreeListsAreKeptInStep) {
    UI_REQUIRE_PAGE();
    CListBox* a = AddList("L_NAMES", 100, 200, 40);
    CListBox* b = AddList("L_TROPHIES", 210, 300, 40);
    CListBox* c = AddList("L_POINTS", 310, 400, 40);
    CScrollBar* bar = AddBar(a);
    bar->AttachList(b);
    bar->AttachList(c);
    Frame();
    b->SetTopIndex(3);
    Frame();
    Click(250, 100 + h + h / 2);   // the second visible row of the middle list: row 4
    for (CListBox* list : {a, b, c}) {
        EXPECT_EQ(4, list->GetSelection()) << list->GetName();
        EXPECT_EQ(3, list->GetTopIndex()) << list->GetName();
    }
    // Dragging moves them all.
    MouseAt(415, 110);
    Key(0xF0, 1);
    Frame();
    MouseAt(415, 186);
    Frame();
    Key(0xF0, 0);
    Frame();
    // From top 3 (offset 15) by 76 pixels: offset 91 of 151 over 30 rows.
    for (CListBox* list : {a, b, c}) EXPECT_EQ(18, list->GetTopIndex()) << list->GetName();

    // A list the page removes is dropped by the bar.
    ASSERT_EQ(1, page->RemoveControl("L_TROPHIES"));
    EXPECT_EQ(2, bar->GetListCount());
    ASSERT_EQ(1, page->RemoveControl("L_NAMES"));
    ASSERT_EQ(1, page->RemoveControl("L_POINTS"));
    EXPECT_EQ(0, bar->GetListCount());
    Frame();
    EXPECT_EQ(201, bar->GetThumbHeight()) << "a bar with no list shows a full thumb";
}
