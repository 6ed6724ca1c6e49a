/*
 * Plays the question box shown during a hunt: keys, clicks and Enter pick a button, and the button
 * decides the next screen and the mode the interface ends in. The message and its hotkeys are set
 * after MakeInterface and before OpenScreen. A hotkey first freezes the page and the screen
 * changes in the following frame, so the tests count frames closely. The last fixture removes the
 * box pictures to check the way out when no box can be built.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"

namespace {
constexpr int KEY_ESC = 1, KEY_Y = 0x15, KEY_N = 0x31;

// The in-hunt interface with the hunt's quit question.
class InGameBoxTest : public InterfaceTest {
protected:
    void OpenQuitQuestion() {
        MakeInterface(1);
        // The two screens belong to the two buttons in order: YES leads to SCREEN_QUIT and NO to
        // SCREEN_HUNT. The hotkeys below name a button by index, 0 or 1, so Escape answers the
        // same as N.
        ui->SetInGameMessage("CONFIRMATION", "Do you want to quit this hunt?", "YES", "NO", SCREEN_QUIT, SCREEN_HUNT);
        ui->AddInGameHotkey(KEY_Y, 0);
        ui->AddInGameHotkey(KEY_N, 1);
        ui->AddInGameHotkey(KEY_ESC, 1);
        ASSERT_EQ(ui->OpenScreen(SCREEN_IN_GAME), 1);
    }
};
}  // namespace

TEST_F(InGameBoxTest, YesLeavesTheHuntNoAndEscapeGoOnOneFrameAfterTheKey) {
    struct {
        int key, screen, mode;
    } cases[] = {{KEY_Y, SCREEN_QUIT, UI_QUIT}, {KEY_N, SCREEN_HUNT, UI_HAND_OVER}, {KEY_ESC, SCREEN_HUNT, UI_HAND_OVER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        OpenQuitQuestion();
        Frames(2);
        Key(c.key, 1);
        Frame();
        EXPECT_FALSE(Page()->IsFrozen());   // the buttons act on the release
        Key(c.key, 0);
        Frame();   // the overlay pass sees the release and freezes the box
        EXPECT_EQ(ui->GetScreen(), SCREEN_IN_GAME);
        EXPECT_TRUE(Page()->IsFrozen());
        Frame();   // the next frame requests the button's screen
        EXPECT_EQ(ui->GetScreen(), c.screen);
        Frame();
        EXPECT_EQ(ui->GetMode(), c.mode);
        EXPECT_EQ(Find("QUIT_MSGBOX_B1"), nullptr);
        // Each case starts from a new interface, so the old one goes before OpenQuitQuestion
        // builds the next.
        ui.reset();
    }
}

TEST_F(InGameBoxTest, TheEscapeThatOpenedTheBoxDoesNothingUntilPressedAgain) {
    // Escape is already down before the interface exists, as when that key brought up the box.
    Key(KEY_ESC, 1);
    OpenQuitQuestion();
    Frames(5);
    EXPECT_EQ(ui->GetScreen(), SCREEN_IN_GAME);
    EXPECT_FALSE(Page()->IsFrozen());
    EXPECT_NE(ActiveGroup(), 1);   // and it never opens the quit box here
    // Letting go of the held key must not count as an answer; only the full press after it does.
    Key(KEY_ESC, 0);
    Frame();
    Press(KEY_ESC);
    Frame();
    EXPECT_EQ(ui->GetScreen(), SCREEN_HUNT);
}

TEST_F(InGameBoxTest, AClickChoosesOnTheReleaseWithinTheSameFrame) {
    OpenQuitQuestion();
    Frames(2);
    MouseAt(428, 438);   // the middle of YES
    Frame();
    Key(0xF0, 1);
    Frame();
    EXPECT_FALSE(Page()->IsFrozen());   // not on the press
    Key(0xF0, 0);
    // Unlike a hotkey, which needs one more frame after its release, the click has already changed
    // the screen here.
    Frame();
    EXPECT_EQ(ui->GetScreen(), SCREEN_QUIT);
}

TEST_F(InGameBoxTest, EnterChoosesTheFocusedFirstButton) {
    MakeInterface(1);
    ui->SetInGameMessage("End of the Day", "Evening has arrived and it's time to get back to camp.", "End Hunt", "",
                         SCREEN_QUIT, SCREEN_HUNT);
    ui->AddInGameHotkey(KEY_ESC, 0);
    ui->AddInGameHotkey(KEY_N, 1);   // button 2 has no caption: its keys go nowhere
    ASSERT_EQ(ui->OpenScreen(SCREEN_IN_GAME), 1);
    EXPECT_EQ(Find("INGAME_MSGBOX_B2"), nullptr);
    Frames(2);
    Press(KEY_N);
    Frame();
    EXPECT_EQ(ui->GetScreen(), SCREEN_IN_GAME);
    Press(0x1C);
    EXPECT_EQ(ui->GetScreen(), SCREEN_QUIT);
}

namespace {
// The bundled data without the message box pictures.
class BrokenBoxTest : public InterfaceTest {
protected:
    BrokenBoxTest() {
        // mkdtemp writes the final name into its argument, so the pattern must be a writable
        // array. The mirror is built in the constructor, which gtest runs before SetUp.
        char pattern[] = "/tmp/km-box-XXXXXX";
        folder = ::mkdtemp(pattern) ? pattern : "";
        MirrorGameDataWithout(folder + "/Game",
                              {"Data/Art2D/Interface/MessageBox1.tga", "Data/Art2D/Interface/MessageBox2.tga"});
    }
    ~BrokenBoxTest() override {
        // With an error_code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string GameFolder() const override { return folder + "/Game"; }
    std::string folder;
};
}  // namespace

TEST_F(BrokenBoxTest, ABoxThatCannotBeBuiltTakesTheRoadOfItsLastButton) {
    struct {
        const char* button2;
        int mode;
    } cases[] = {{"NO", UI_HAND_OVER}, {"", UI_QUIT}};
    // With two buttons the last is NO, whose SCREEN_HUNT ends in UI_HAND_OVER. With an empty
    // second caption the only button is End Hunt, whose SCREEN_QUIT ends in UI_QUIT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button2);
        MakeInterface(1);
        ui->SetInGameMessage("CONFIRMATION", "Leave?", c.button2[0] ? "YES" : "End Hunt", c.button2, SCREEN_QUIT,
                             SCREEN_HUNT);
        // The missing box is no error to the caller: opening still reports 1 and the answer is
        // taken by itself.
        EXPECT_EQ(ui->OpenScreen(SCREEN_IN_GAME), 1);
        EXPECT_EQ(ui->HasFatalError(), 0);
        Frame();
        EXPECT_EQ(ui->GetMode(), c.mode);
        ui.reset();
    }
    EXPECT_NE(engine->Log().find("The in-game box could not be shown"), std::string::npos);
}
