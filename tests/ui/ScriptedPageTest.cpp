/*
 * Plays a scripted session against a hand-built page and checks the controls' state and what was
 * drawn. The script text is parsed into events, the null input applies those due in the current
 * frame, and Frame() then lets the page react. After that step the loop samples focus, the
 * recorded draw calls and the clicked control, so a click is logged under the frame number that
 * the script gives it. The test plays the part of the screen itself: it freezes the page and
 * starts the fade-out when the quit button reports a click. The checks after the loop compare the
 * collected histories and the final values.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "engine/backend/null/NullInput.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/Arrow.h"
#include "ui/Background.h"
#include "ui/Button.h"
#include "ui/Fade.h"
#include "ui/GlowImage.h"
#include "ui/Image.h"
#include "ui/InputBox.h"
#include "ui/MouseCursor.h"
#include "ui/NumberText.h"
#include "ui/ProgressBar.h"
#include "ui/SkillButton.h"
#include "ui/StaticText.h"

// A page with one control of each kind, run for a few hundred frames of scripted input as a
// screen runs it: fade in on entry, react to clicks, freeze and fade out on the quit button.
class ScriptedPageTest : public UiPageTest {
protected:
    template <class T>
    T* Add(T* control) {
        EXPECT_EQ(1, page->AddControl(control));
        return control;
    }
    // Gives the name of the first control that reports focus, or an empty string when none does.
    // The empty result is a real state here and has its own entry in the expected focus order.
    std::string FocusedName() const {
        for (int i = 0; i < page->GetControlCount(); ++i)
            if (page->GetControl(i)->IsFocused()) return page->GetControl(i)->GetName();
        return "";
    }
};

TEST_F(ScriptedPageTest, APageOfEveryKindRunsAScriptToItsFadeOut) {
    UI_REQUIRE_PAGE();
    const tagUIColor* c = UIColorTable;
    auto* background = new CBackground(page.get());
    ASSERT_EQ(1, background->Create("BACKGROUND", "Data\\Art2D\\Interface\\MainMenu.tga"));
    Add(background);
    auto* help = new CStaticText(page.get());
    ASSERT_EQ(1, help->Create("S_COMMENTS", X(705), Y(228), X(970), Y(531), "", c[UICOLOR_STATIC_TEXT], 1, 255));
    Add(help);
    auto* play = new CButton(page.get());
    ASSERT_EQ(1, play->Create("B_PLAY", X(41), Y(202), X(281), Y(245), "PLAY", c[UICOLOR_BUTTON_DISABLED],
                              c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 2, 255));
    // 0x19 is 25 in decimal, the key number the script presses at frame 140.
    play->AddHotkey(0x19);   // P
    play->SetHelp(help, "Start a hunt.");
    Add(play)->SetEnabled(1);
    // Both values go to the skill bar by address, and the points text gets the same pool. The Up
    // key at frame 45 therefore shows in these locals: pool goes from 3 to 2, stealth from 0.25 to
    // 0.26 and the skill from 25 to 26 points.
    int pool = 3;
    float stealth = 0.25f;
    auto* skill = new CSkillButton(page.get());
    ASSERT_EQ(1, skill->Create("B_STEALTH", X(442), Y(359), X(672), Y(380), "Stealth", 0, 100, 25, &pool, &stealth,
                               c[UICOLOR_SKILL_DISABLED], c[UICOLOR_SKILL_NON_FOCUSED], c[UICOLOR_SKILL_FOCUSED], 1, 255));
    Add(skill);
    auto* points = new CNumberText(page.get());
    ASSERT_EQ(1, points->Create("S_TOTAL_POINTS", X(573), Y(297), X(693), Y(319), &pool, c[UICOLOR_SKILL_FOCUSED], 1, 255));
    Add(points);
    auto* name = new CInputBox(page.get());
    ASSERT_EQ(1, name->Create("I_NAME", X(405), Y(299), X(617), Y(320), "", 30, c[UICOLOR_INPUT_DISABLED],
                              c[UICOLOR_INPUT_NON_FOCUSED], c[UICOLOR_INPUT_FOCUSED], 1, 255));
    Add(name);
    auto* count = new CInputBox(page.get());
    ASSERT_EQ(1, count->Create("I_MAX_PLAYERS", X(450), Y(326), X(562), Y(342), "10", 2, c[UICOLOR_INPUT_DISABLED],
                               c[UICOLOR_INPUT_NON_FOCUSED], c[UICOLOR_INPUT_FOCUSED], 1, 255));
    // With two characters allowed, 42 can be typed in full although it lies above the range; the
    // clamp then brings it down to 32.
    count->SetNumberRange(1, 32);
    Add(count);
    auto* picture = new CImage(page.get());
    ASSERT_EQ(1, picture->Create("S_PICTURE", "Data\\Art2D\\Interface\\Ribbon.tga", X(885), Y(510), X(1003), Y(623), 255, 1));
    Add(picture);
    auto* browser = new CGlowImage(page.get());
    ASSERT_EQ(1, browser->Create("LAUNCH_BROWSER", "Data\\Art2D\\Interface\\GameSpy.tga",
                                 "Data\\Art2D\\Interface\\GameSpy_glow.tga", "", X(136), Y(457), X(338), Y(488),
                                 c[UICOLOR_IMAGE_GLOW_ACTIVE], c[UICOLOR_IMAGE_GLOW_FOCUSED], 0, 1));
    browser->SetGlowOnHover(1);
    Add(browser);
    auto* arrow = new CArrow(page.get());
    ASSERT_EQ(1, arrow->Create("A_HUNTER_RIGHT", "Data\\Art2D\\Interface\\LR_Arrow.tga", X(717), Y(203), X(740), Y(242),
                               c[UICOLOR_ARROW], 0, 1, nullptr));
    Add(arrow);
    auto* bar = new CProgressBar(page.get());
    ASSERT_EQ(1, bar->Create("P_PROGRESS", 0.0f, X(68), X(956), Y(578), X(12), Y(48),
                             "Data\\Art2D\\Interface\\LoadingUnit.tga", nullptr, nullptr));
    Add(bar);
    auto* quit = new CButton(page.get());
    ASSERT_EQ(1, quit->Create("B_EXIT", X(840), Y(710), X(946), Y(751), "QUIT", c[UICOLOR_BUTTON_DISABLED],
                              c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 2, 255));
    Add(quit);
    auto* fade = new CFade(page.get());
    ASSERT_EQ(1, fade->Create("FADE", 0.25f, c[UICOLOR_FADE]));
    Add(fade);
    auto* mouse = new CMouseCursor(page.get());
    ASSERT_EQ(1, mouse->Create("MOUSE", "Data\\Art2D\\Cursors\\Pointer.tga", 1.0f, c[UICOLOR_MOUSE]));
    Add(mouse);
    page->EnsureFocus();

    // Each line is a frame number, a device or text, and its arguments, in rising frame order. In
    // "60 text  Hunter" the first space separates the argument and the second belongs to the typed
    // text, which gives "Kestrel Hunter". The two \b are real backspace characters that empty the
    // full number box before 42 is typed.
    const std::string script =
        "0 mouse 512 600\n"
        "20 mouse 160 223\n"          // over PLAY: its help shows
        "25 button 0 down\n26 button 0 up\n"
        "40 key 15 down\n41 key 15 up\n"   // Tab: the skill bar
        "45 key 200 down\n46 key 200 up\n" // Up: one point from the pool
        "50 key 15 down\n51 key 15 up\n"   // Tab: the name box
        "55 text Kestrel\n"
        "60 text  Hunter\n"
        "70 key 28 down\n71 key 28 up\n"   // Enter: the box is clicked
        "80 mouse 500 334\n81 button 0 down\n82 button 0 up\n"   // focus the number box
        "90 text 4x2\n"                     // "10" + "4": refused by the limit of 2
        "95 text \b\b42\n"
        "110 mouse 728 222\n111 button 0 down\n112 button 0 up\n"   // the arrow without a list
        "130 mouse 237 472\n"            // hover the browser badge: its glow
        "140 key 25 down\n141 key 25 up\n"   // P: the hotkey of PLAY
        "200 mouse 893 730\n201 button 0 down\n202 button 0 up\n";   // QUIT
    std::vector<tagScriptEvent> events;
    int bad = 0;
    ParseInputScript(script, events, &bad);
    // A line the parser rejects would shift the meaning of later checks, so the test stops here
    // before playing anything.
    ASSERT_EQ(0, bad);
    Input()->SetScript(events);

    fade->StartFadeIn();
    std::vector<std::pair<int, std::string>> clicks, focus;
    std::vector<std::string> typedShown;
    int opaqueFrame = -1, clearFrame = -1, lastFill = -1, frozenDraws = 0;
    // QUIT is pressed at frame 201 and the fade-out needs about 13 more frames, so 300 is a bound
    // for a fade that fails to finish; normally opaqueFrame ends the loop.
    for (int frame = 0; frame < 300 && opaqueFrame < 0; ++frame) {
        // The events of this frame have to be in place before Frame() runs the page, or each
        // reaction would be logged a frame late.
        Input()->BeginUpdate();
        Input()->ApplyFrame(frame);
        bar->SetValue(frame / 200.0f);
        Frame();
        if (clearFrame < 0 && fade->IsClear()) clearFrame = frame;
        const std::string focused = FocusedName();
        // Stores changes of focus rather than one entry per frame.
        if (focus.empty() || focus.back().second != focused) focus.push_back({frame, focused});
        // Picks out text in font 1 at the height of the name box. The points number lies at nearly
        // the same height, so its text may be collected too; that does no harm, as the list is
        // only searched for one string.
        for (const tagGrfxCall& call : Grfx()->calls)
            if (call.kind == tagGrfxCall::TEXT && call.texture == page->GetFont(1) && call.y > 290 && call.y < 320 &&
                (typedShown.empty() || typedShown.back() != call.text) && call.r != 0)
                typedShown.push_back(call.text);
        // Reset in every frame, so that the value checked at the end comes from the last frame
        // drawn and not from an earlier fill.
        lastFill = -1;
        for (const tagGrfxCall& call : Grfx()->calls)
            if (call.kind == tagGrfxCall::BLIT && call.texture == -1 && call.w == 1024) lastFill = call.alpha;
        // The freeze is set after the drawing of the click's frame, so counting starts one frame
        // later. The continue keeps clicks on a frozen page out of the list and the fade-out from
        // being started again.
        if (page->IsFrozen()) {
            ++frozenDraws;
            if (fade->IsOpaque()) opaqueFrame = frame;
            continue;
        }
        if (CControl* clicked = page->GetClickedControl()) {
            clicks.push_back({frame, clicked->GetName()});
            if (clicked == quit) {
                page->SetFrozen(1);
                fade->StartFadeOut();
            }
        }
    }

    // The fade-in cleared in its 0.25 s, the fade-out after the quit click reached opaque.
    EXPECT_GE(clearFrame, 12);
    // At 0.02 s a frame, 0.25 s is 12.5 frames; the bounds leave room for rounding at either end.
    EXPECT_LE(clearFrame, 14);
    ASSERT_GT(opaqueFrame, 0) << "the fade-out never completed";
    EXPECT_EQ(255, lastFill);
    EXPECT_GE(frozenDraws, 12);
    EXPECT_LE(frozenDraws, 15);

    // Clicks in order: PLAY by mouse, the name box by Enter, the number box by its second
    // press, the arrow, PLAY by its hotkey, QUIT.
    std::vector<std::string> names;
    for (const auto& c : clicks) names.push_back(c.second);
    // The press on I_MAX_PLAYERS at frame 81 adds no name here; it shows in the focus order
    // instead. Enter on the focused name box does count as a click.
    const std::vector<std::string> expected = {"B_PLAY", "I_NAME", "A_HUNTER_RIGHT", "B_PLAY", "B_EXIT"};
    EXPECT_EQ(expected, names);
    // The button goes down at 25 and up at 26, so PLAY reports its click on the press, not on the
    // release.
    EXPECT_EQ(25, clicks.front().first);

    // Focus: PLAY (first focusable), then by Tab the skill bar and the name box, the number
    // box by the mouse, then the quit button by its click.
    std::vector<std::string> focusNames;
    for (const auto& f : focus)
        if (focusNames.empty() || focusNames.back() != f.second) focusNames.push_back(f.second);
    // The empty name follows the press on the arrow, which leaves nothing focused. B_PLAY does not
    // come back after it, so the hotkey at frame 140 clicks PLAY without giving it the focus.
    const std::vector<std::string> focusExpected = {"B_PLAY", "B_STEALTH", "I_NAME", "I_MAX_PLAYERS", "", "B_EXIT"};
    EXPECT_EQ(focusExpected, focusNames);

    EXPECT_STREQ("Kestrel Hunter", name->GetText());
    EXPECT_STREQ("32", count->GetText()) << "42 clamped to the range 1..32";
    EXPECT_EQ(32, count->GetNumber());
    EXPECT_EQ(26, skill->GetPoints());
    EXPECT_EQ(2, pool);
    EXPECT_FLOAT_EQ(0.26f, stealth);
    // The pointer left PLAY at frame 80, yet its help text is still there at the end.
    EXPECT_EQ("Start a hunt.", help->GetText());
    // Searches the whole run, because by the last frame the focus has moved on to QUIT.
    EXPECT_NE(typedShown.end(), std::find(typedShown.begin(), typedShown.end(), "Kestrel Hunter*")) << "typed text with its caret";
    EXPECT_TRUE(fade->IsOpaque());
}
