/*
 * Checks how a page hands focus, clicks, keys, help text and drawing to its controls, and what it
 * does with groups, removal and freezing. Tests place controls in design pixels, set raw key and
 * mouse states, run frames and then look at the page. A press is seen only when a frame runs, so
 * the clicked control has to be read between the frame of the press and the frame of the release.
 * Controls join the group that is active when they are added, which is why the order of
 * SetActiveGroup and the Add calls matters.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/Button.h"
#include "ui/Fade.h"
#include "ui/StaticText.h"

namespace {

// A control that counts what the page hands it.
class CProbe : public CControl {
public:
    explicit CProbe(CControlManager* c) : CControl(c) {}
    int ActsOnFocusClick() override { return actsOnFocusClick; }
    int WantsInputUnfocused() override { return wantsUnfocused; }
    // Marks itself clicked, as the page's clicked control is found through that mark and not
    // through the handler call.
    void OnLeftClick() override { ++left; SetClicked(1); }
    void OnEnter() override { ++enter; }
    void OnSpace() override { ++space; }
    void OnMouseHeld() override { ++held; }
    void Draw() override { ++draws; }
    // By default a probe takes the click that focuses it and gets no input while unfocused; tests
    // change these two before sending any events.
    int actsOnFocusClick = 1, wantsUnfocused = 0;
    int left = 0, enter = 0, space = 0, held = 0, draws = 0;
};

}  // namespace

// Adds small helpers to the page fixture. The page owns a control once AddControl has accepted it,
// so the pointers returned here are good only until the control is removed or the page is reset.
class ControlManagerTest : public UiPageTest {
protected:
    // A button at design pixels (x, y) to (x + 100, y + 40), enabled.
    CButton* AddButton(const char* name, int x, int y, CControlManager* on = nullptr) {
        CControlManager* p = on ? on : page.get();
        auto* b = new CButton(p);
        EXPECT_EQ(1, b->Create(name, X(x), Y(y), X(x + 100), Y(y + 40), name, UIColorTable[UICOLOR_BUTTON_DISABLED],
                               UIColorTable[UICOLOR_BUTTON_NON_FOCUSED], UIColorTable[UICOLOR_BUTTON_FOCUSED], 1, 255));
        EXPECT_EQ(1, p->AddControl(b));
        b->SetEnabled(1);
        return b;
    }
    CProbe* AddProbe(const char* name, int x, int y) {
        auto* c = new CProbe(page.get());
        c->Create(name, X(x), Y(y), X(x + 100), Y(y + 40));
        EXPECT_EQ(1, page->AddControl(c));
        c->SetEnabled(1);
        return c;
    }
    // Joins the names of all focused controls in page order. Two controls focused at once would
    // give a string such as "AB", so comparing with a single name also proves that nothing else
    // has the focus.
    std::string Focused() const {
        std::string names;
        for (int i = 0; i < page->GetControlCount(); ++i)
            if (page->GetControl(i)->IsFocused()) names += page->GetControl(i)->GetName();
        return names;
    }
};

TEST_F(ControlManagerTest, TabAndShiftTabWalkTheFocusableEnabledControlsAndWrap) {
    UI_REQUIRE_PAGE();
    AddButton("A", 0, 0);
    auto* text = new CStaticText(page.get());
    text->Create("T", X(0), Y(100), X(100), Y(140), "label", UIColorTable[UICOLOR_STATIC_TEXT], 0, 0);
    page->AddControl(text);
    AddButton("B", 0, 200);
    AddButton("C", 0, 300)->SetCanFocus(0);
    AddButton("D", 0, 400);

    struct Step { int shift; const char* focused; };
    // The page holds A, T, B, C, D, but T is a plain label and C refuses the focus, so the walk is
    // A, B, D. With no focus at the start the first Tab takes A; the fourth wraps from D to A, and
    // Shift+Tab then wraps from A back to D.
    const Step steps[] = {{0, "A"}, {0, "B"}, {0, "D"}, {0, "A"}, {1, "D"}, {1, "B"}, {1, "A"}, {1, "D"}};
    for (const Step& s : steps) {
        // Shift is set before Tab is pressed and stays down through the press, since the direction
        // depends on its state at that moment.
        Key(0x2A, s.shift);
        Press(0x0F);
        EXPECT_EQ(s.focused, Focused()) << "after " << (s.shift ? "Shift+Tab" : "Tab");
    }
    Key(0x2A, 0);
}

TEST_F(ControlManagerTest, TabWithNoFocusableControlUnfocusesAndStillPlaysTheFocusSound) {
    UI_REQUIRE_PAGE();
    CButton* a = AddButton("A", 0, 0);
    page->SetFocus(a);
    a->SetLocked(1);
    a->SetEnabled(0);   // disabling drops the focus
    EXPECT_EQ("", Focused());
    a->SetFocused(1);   // a screen may still hand it the focus
    // Sounds from the setup are dropped here, so the one counted below can only come from the Tab
    // press.
    ClearSounds();
    Press(0x0F);
    EXPECT_EQ("", Focused());
    EXPECT_EQ(1, Played(UISOUND_CHANGE_FOCUS));
}

TEST_F(ControlManagerTest, KeysHeldWhileThePageIsMadeAreNoPressUntilReleasedOnce) {
    UI_REQUIRE_PAGE();
    // The left mouse button, Enter, Space and Tab in turn. The pointer rests on A, so a mouse
    // press that got through would click it, just as Enter or Space would through the focus.
    for (int code : {0xF0, 0x1C, 0x39, 0x0F}) {
        SCOPED_TRACE(code);
        page.reset();
        MouseAt(50, 20);
        // The key has to go down between dropping the old page and making the new one; pressed any
        // later, it would be an ordinary press.
        Key(code, 1);
        page = NewPage();
        CButton* a = AddButton("A", 0, 0);
        AddButton("B", 0, 100);
        page->SetFocus(a);
        for (int i = 0; i < 3; ++i) {
            Frame();
            EXPECT_EQ(nullptr, page->GetClickedControl());
            EXPECT_EQ("A", Focused());
        }
        Key(code, 0);
        Frame();   // the release of a key held at creation is no event either
        EXPECT_EQ(nullptr, page->GetClickedControl());
        EXPECT_EQ("A", Focused());
        // After one full release the same key counts again: Tab moves on to B, the others click A.
        Key(code, 1);
        Frame();
        if (code == 0x0F) {
            EXPECT_EQ("B", Focused());
        } else {
            EXPECT_EQ(a, page->GetClickedControl());
        }
        // Released so that the next code starts with no other key down.
        Key(code, 0);
    }
}

TEST_F(ControlManagerTest, ClickingAButtonFocusesAndClicksItInOneFrameAndEmptySpaceUnfocuses) {
    UI_REQUIRE_PAGE();
    CButton* a = AddButton("A", 100, 100);
    AddButton("B", 100, 200);
    MouseAt(150, 120);
    Key(0xF0, 1);
    Frame();
    EXPECT_EQ("A", Focused());
    EXPECT_EQ(a, page->GetClickedControl());
    Key(0xF0, 0);
    Frame();
    EXPECT_EQ(nullptr, page->GetClickedControl());
    // No control lies at this point, so the click takes the focus from A without giving it to
    // another.
    Click(600, 600);
    EXPECT_EQ("", Focused());
}

TEST_F(ControlManagerTest, AnEdgeOfTheRectangleIsInside) {
    UI_REQUIRE_PAGE();
    CButton* a = AddButton("A", 256, 192);   // 0.25, 0.25 .. exactly representable edges
    // The button covers 256 to 356 across and 192 to 232 down. Both corners count as inside, while
    // one pixel further left (255) or down (233) is outside.
    for (auto [x, y, inside] : std::vector<std::tuple<int, int, int>>{
             {256, 192, 1}, {356, 232, 1}, {255, 200, 0}, {300, 233, 0}}) {
        MouseAt(x, y);
        Frame();
        EXPECT_EQ(inside, a->IsHover()) << x << "," << y;
    }
}

TEST_F(ControlManagerTest, ActOnReleaseClicksWhenTheButtonComesUpEvenOffTheControl) {
    UI_REQUIRE_PAGE();
    CButton* a = AddButton("A", 100, 100);
    a->SetActOnRelease(1);
    MouseAt(150, 120);
    Key(0xF0, 1);
    Frame();
    // The press only gives the focus. The click waits for the release and goes to the control that
    // was pressed, wherever the pointer is by then.
    EXPECT_EQ(nullptr, page->GetClickedControl());
    EXPECT_EQ("A", Focused());
    MouseAt(700, 700);
    Key(0xF0, 0);
    Frame();
    EXPECT_EQ(a, page->GetClickedControl());
}

TEST_F(ControlManagerTest, AControlThatDoesNotActOnTheFocusClickOnlyTakesTheFocus) {
    UI_REQUIRE_PAGE();
    CProbe* p = AddProbe("P", 100, 100);
    p->actsOnFocusClick = 0;
    ClearSounds();
    Click(150, 120);
    EXPECT_EQ("P", Focused());
    // The first click is used up by the focus change, so the handler has not run. The second finds
    // P already focused and gets through.
    EXPECT_EQ(0, p->left);
    EXPECT_EQ(1, Played(UISOUND_CHANGE_FOCUS));
    Click(150, 120);
    EXPECT_EQ(1, p->left);
}

TEST_F(ControlManagerTest, AGroupComingBackGetsItsFocusAtOnceAndIsEnabledOneFrameLater) {
    UI_REQUIRE_PAGE();
    AddButton("A", 100, 100);
    CButton* b = AddButton("B", 100, 200);
    page->SetFocus(b);
    // B's focus is remembered for group 0 at this switch. YES and NO are added while group 5 is
    // active and so belong to it.
    page->SetActiveGroup(5);
    CButton* yes = AddButton("YES", 400, 400);
    AddButton("NO", 400, 500);
    Frame();
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_EQ("", Focused());   // disabling dropped it
    page->SetFocus(yes);
    Frame();
    page->SetActiveGroup(0);
    // Checked before any frame has run: the switch itself restores the focus.
    EXPECT_EQ("B", Focused());
    EXPECT_FALSE(yes->IsEnabled() && yes->IsLocked());
    // Kept as meant: the first group pass only unlocks the screen's controls and the next one
    // enables them, so for one frame after a box closes a press reaches none of them. Not
    // even B, which holds the restored focus: a disabled control takes no events.
    MouseAt(150, 120);
    Key(0xF0, 1);
    Frame();
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_EQ(nullptr, page->GetClickedControl());
    EXPECT_EQ("B", Focused());
    Key(0xF0, 0);
    Frame();
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_FALSE(yes->IsEnabled());
    Click(150, 120);
    EXPECT_EQ("A", Focused());
    MouseAt(150, 120);
    Key(0xF0, 1);
    Frame();
    // The click mark has to be read while the button is still down, hence the separate key calls
    // in place of Click.
    EXPECT_EQ(page->FindControl("A"), page->GetClickedControl());
    Key(0xF0, 0);
}

TEST_F(ControlManagerTest, HideWithGroupShowsAndHidesAndRemovalKeepsTheOthersSettings) {
    UI_REQUIRE_PAGE();
    AddButton("A", 100, 100);
    page->SetActiveGroup(5);
    auto* box = new CButton(page.get());
    box->Create("BOX", X(400), Y(400), X(500), Y(440), "BOX", UIColorTable[0], UIColorTable[1], UIColorTable[2], 1, 0);
    // The second argument ties the box's visibility to its group. EXTRA is added without it.
    page->AddControl(box, 1);
    auto* extra = new CButton(page.get());
    extra->Create("EXTRA", X(400), Y(500), X(500), Y(540), "X", UIColorTable[0], UIColorTable[1], UIColorTable[2], 1, 0);
    page->AddControl(extra);
    page->SetActiveGroup(0);
    // EXTRA is removed while its group is inactive, and by a name in other case. BOX must still be
    // hidden now and shown again with group 5.
    EXPECT_EQ(1, page->RemoveControl("extra"));
    // Two frames, because a returning group is unlocked in the first and enabled in the second.
    Frames(2);
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(page->FindControl("A")->IsEnabled());
    page->SetActiveGroup(5);
    Frames(2);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_FALSE(page->FindControl("A")->IsEnabled());
}

TEST_F(ControlManagerTest, ADuplicateNameInAnyCaseIsRefused) {
    UI_REQUIRE_PAGE();
    AddButton("B_OK", 0, 0);
    auto* second = new CButton(page.get());
    // Calls the base class's Create directly, as only a name and a rectangle are needed to test
    // the name check.
    second->CControl::Create("b_ok", 0, 0, 0.1f, 0.1f);
    EXPECT_EQ(0, page->AddControl(second));
    delete second;   // the caller still owns it
    EXPECT_EQ(1, page->GetControlCount());
    EXPECT_EQ(0, page->RemoveControl("missing"));
}

// Removing a control must leave no pointer to it anywhere: help targets of other controls,
// the remembered focus of a group, the clicked control. (Run under ASan to see the fault.)
TEST_F(ControlManagerTest, RemovingAControlLeavesNoPointerToIt) {
    UI_REQUIRE_PAGE();
    auto* help = new CStaticText(page.get());
    help->Create("S_HELP", X(600), Y(100), X(900), Y(300), "", UIColorTable[UICOLOR_STATIC_TEXT], 0, 0);
    page->AddControl(help);
    CButton* a = AddButton("A", 100, 100);
    a->SetHelp(help, "Help for A");
    MouseAt(150, 120);
    Frame();
    EXPECT_EQ("Help for A", help->GetText());
    EXPECT_EQ(1, page->RemoveControl("S_HELP"));
    // A outlives its help target, so the page has to clear A's pointer when it removes the text.
    EXPECT_EQ(nullptr, a->GetHelpTarget());
    Frames(2);   // hovering A again writes nowhere

    // The remembered focus of a group.
    page->SetActiveGroup(5);
    CButton* yes = AddButton("YES", 400, 400);
    page->SetFocus(yes);
    // Leaving group 5 stores YES as the focus to restore. It is then removed while inactive, so
    // coming back must find no stale entry.
    page->SetActiveGroup(0);
    EXPECT_EQ(1, page->RemoveControl("YES"));
    page->SetActiveGroup(5);   // must not touch the deleted button
    EXPECT_EQ(std::string::npos, Focused().find("YES"));

    // The clicked control.
    page->SetActiveGroup(0);
    // Lets A become enabled again; before that it would take no click.
    Frames(2);
    Click(150, 120);
    Key(0xF0, 1);
    Frame();
    ASSERT_EQ(a, page->GetClickedControl());
    // No frame runs between this release and the removal. One would clear the clicked control by
    // itself, and the null check below would prove nothing.
    Key(0xF0, 0);
    EXPECT_EQ(1, page->RemoveControl("A"));
    EXPECT_EQ(nullptr, page->GetClickedControl());
}

TEST_F(ControlManagerTest, AFrozenPageDrawsItsOverlaysOncePerFrame) {
    UI_REQUIRE_PAGE();
    auto* fade = new CFade(page.get());
    ASSERT_EQ(1, fade->Create("FADE", 0.25f, UIColorTable[UICOLOR_FADE]));
    page->AddControl(fade);
    fade->SetLevel(0.5f);
    Frame();
    EXPECT_EQ(1, static_cast<int>(Blits(-1).size()));
    page->SetFrozen(1);
    Frame();
    ASSERT_EQ(1, static_cast<int>(Blits(-1).size())) << "the veil would be drawn twice (visibly darker)";
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(128, Blits(-1)[0].alpha);
    // A frozen page without an overlay pass still shows them.
    Grfx()->ClearCalls();
    // Update is called alone here, so the frozen page has to draw the fade itself. The calls were
    // cleared first to keep the last frame's blit out of the count.
    page->Update();
    EXPECT_EQ(1, static_cast<int>(Blits(-1).size()));
}

TEST_F(ControlManagerTest, AFrozenPageKeepsItsClickedControlAndTakesNoInput) {
    UI_REQUIRE_PAGE();
    CButton* a = AddButton("A", 100, 100);
    MouseAt(150, 120);
    Key(0xF0, 1);
    Frame();
    ASSERT_EQ(a, page->GetClickedControl());
    // Frozen before the release is seen, so the three frames that follow must not treat it as the
    // end of the click.
    page->SetFrozen(1);
    Key(0xF0, 0);
    Frames(3);
    EXPECT_EQ(a, page->GetClickedControl());
    Input()->Type("abc");
    Frame();
    ASSERT_NE(nullptr, Input()->GetLine()->CharRead());   // typed text is left alone
    // Empties the line that the frozen page left unread.
    Input()->GetLine()->Clear();
}

TEST_F(ControlManagerTest, ThePagesFontsAreReleasedWithIt) {
    UI_REQUIRE_PAGE();
    // These pages come and go while the fixture's page still holds the same resources. That page
    // has to go too before a lookup can fail; a single reference left by any of the 21 would keep
    // a font or sound loaded.
    for (int i = 0; i < 20; ++i) NewPage().reset();
    page.reset();
    for (const char* font : CControlManager::FONT_FILES)
        EXPECT_LT(g_pRender->GetResourceByName(font), 0) << font << " is still loaded";
    for (const char* sound : CControlManager::SOUND_FILES)
        EXPECT_LT(g_pRender->GetResourceByName(sound), 0) << sound << " is still loaded";
}

TEST_F(ControlManagerTest, FontsFollowTheVideoWidth) {
    UI_REQUIRE_PAGE();
    struct Case { int width, height; int index[3]; };
    // At 640 wide the two smaller sizes share font 0 and the largest uses font 1; from 800 up each
    // size has its own.
    const Case cases[] = {{640, 480, {0, 0, 1}}, {800, 600, {0, 1, 2}}, {1024, 768, {0, 1, 2}}};
    for (const Case& c : cases) {
        Grfx()->SetVideoMode(c.width, c.height, 32);
        // Made after the mode is set, because the fixture's own page was created before it.
        auto p = NewPage();
        for (int size = 0; size < 3; ++size) {
            EXPECT_EQ(c.index[size], p->GetFontIndex(size)) << c.width << " size " << size;
            EXPECT_GT(p->GetFontHeight(size), 2);
        }
    }
}

TEST_F(ControlManagerTest, HelpTextIsWrittenWhileHoveredOnlyByVisibleEnabledControls) {
    UI_REQUIRE_PAGE();
    auto* help = new CStaticText(page.get());
    help->Create("S_HELP", X(600), Y(100), X(900), Y(300), "", UIColorTable[UICOLOR_STATIC_TEXT], 0, 0);
    page->AddControl(help);
    CButton* a = AddButton("A", 100, 100);
    CButton* b = AddButton("B", 100, 200);
    a->SetHelp(help, "about A");
    b->SetHelp(help, "about B");
    MouseAt(150, 120);
    Frame();
    EXPECT_EQ("about A", help->GetText());
    b->SetVisible(0);
    MouseAt(150, 220);
    Frame();
    // Hovering the hidden B neither writes its help nor clears the old text, so A's words stay.
    EXPECT_EQ("about A", help->GetText());
    b->SetVisible(1);
    // The mouse has not moved: showing B under the pointer is enough for its help to appear.
    Frame();
    EXPECT_EQ("about B", help->GetText());
}

TEST_F(ControlManagerTest, AProgressFrameDrawsEverythingOnceAndLeavesInputAndSoundAlone) {
    UI_REQUIRE_PAGE();
    CProbe* p = AddProbe("P", 100, 100);
    auto* fade = new CFade(page.get());
    fade->Create("FADE", 0.25f, UIColorTable[UICOLOR_FADE]);
    page->AddControl(fade);
    fade->SetLevel(1.0f);
    Frame();
    Input()->Type("xyz");
    // Typed text and a Tab press are both waiting when the progress frame is drawn. An ordinary
    // frame would act on the Tab and play the focus sound.
    Key(0x0F, 1);
    ClearSounds();
    Grfx()->ClearCalls();
    const int before = p->draws;
    page->DrawProgressFrame();
    EXPECT_EQ(before + 1, p->draws);
    EXPECT_EQ(1, static_cast<int>(Blits(-1).size()));
    ASSERT_NE(nullptr, Input()->GetLine()->CharRead());
    EXPECT_STREQ("xyz", Input()->GetLine()->CharRead());
    EXPECT_EQ(0, Played(UISOUND_CHANGE_FOCUS));
    Key(0x0F, 0);
    Input()->GetLine()->Clear();
}

TEST_F(ControlManagerTest, HandlersSeeOnePressUnlessConsumed) {
    UI_REQUIRE_PAGE();
    CProbe* a = AddProbe("A", 100, 100);
    CProbe* b = AddProbe("B", 100, 100);   // same place
    // Neither probe can take the focus, so they get events only because they ask for input while
    // unfocused. They lie on the same spot, and one handling the press does not keep it from the
    // other.
    a->wantsUnfocused = b->wantsUnfocused = 1;
    a->SetCanFocus(0);
    b->SetCanFocus(0);
    MouseAt(150, 120);
    Press(0xF0);
    EXPECT_EQ(1, a->left);
    EXPECT_EQ(1, b->left);
    Press(0x1C);
    EXPECT_EQ(1, a->enter);
    EXPECT_EQ(1, b->enter);
    // The earlier mouse press already counted one held frame, so the two frames here bring the
    // total to three.
    Key(0xF0, 1);
    Frame();
    Frame();
    EXPECT_EQ(3, a->held);   // the press frame and the two held ones
    Key(0xF0, 0);
}
