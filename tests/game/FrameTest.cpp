/*
 * Runs CGame::Frame against a headless engine and a clock that moves only when the test advances
 * it or the game sleeps, so frame times and sleeps can be checked exactly. The first tests cover
 * pacing in normal and dialog mode, the next ones how the play state and the interface mode steer
 * the loop, and the last ones the screenshot key. Frame returns 1 to go on and 0 to end the
 * program, with HasFatalError telling a failure from a normal end. The game, client and server are
 * reached through globals, so a test that creates a session has to see it gone before it ends.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "platform/DialogWindow.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/SteppedClock.h"
#include "ui/UserInterface.h"

namespace {
// A game object in front of the headless engine, stepped by a clock the test moves.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Ok());
        game = std::make_unique<CGame>();
        g_pGame = game.get();
    }
    // The game goes first, while g_pGame still points to it and the engine, clock and dialog still
    // exist. The game holds a plain pointer to the dialog, so the dialog must outlive it.
    void TearDown() override {
        game.reset();
        g_pGame = nullptr;
    }
    // One frame from "now": the first frame starts the pacing.
    void FirstFrame() {
        // Later frames are measured from this one. The sleeps are cleared so that a test sees only
        // those of its own frames.
        ASSERT_EQ(game->Frame(), 1);
        ASSERT_EQ(game->GetFrameTime(), 0.0f);
        clock.ClearSleeps();
    }
    // Call this before FirstFrame, so that the pacing starts in dialog mode. The fixture keeps
    // ownership of the dialog.
    void DialogMode() {
        dialog = std::make_unique<CDialogWindow>();
        game->noRender = 1;
        game->serverDialog = dialog.get();
    }

    CHeadlessEngine engine;
    CSteppedClock clock{100.0};
    std::unique_ptr<CGame> game;
    std::unique_ptr<CDialogWindow> dialog;
};
}

TEST_F(FrameTest, FirstFrameHasNoTime) {
    // Time that passes before the first frame must not count as a frame, or loading would show up
    // as a long step.
    clock.Advance(5.0);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_EQ(game->GetFrameTime(), 0.0f);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(FrameTest, ShortFramesSleepOneMillisecondUntilTheMinimum) {
    FirstFrame();
    // 4 ms have passed and the minimum is about 6.67 ms, so sleeps of 1 ms lead to 5, 6 and then 7
    // ms.
    clock.Advance(0.004);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{1, 1, 1}));
    EXPECT_NEAR(game->GetFrameTime(), 0.007f, 1e-4);
    EXPECT_GE(game->GetFrameTime(), 0.00667f);

    clock.ClearSleeps();
    clock.Advance(0.02);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_NEAR(game->GetFrameTime(), 0.02f, 1e-5);
}

TEST_F(FrameTest, AStallIsClampedToATenthInNormalMode) {
    FirstFrame();
    clock.Advance(2.0);
    ASSERT_EQ(game->Frame(), 1);
    // Two seconds are cut to 0.1, so a stall can't move the game by one huge step.
    EXPECT_EQ(game->GetFrameTime(), 0.1f);
}

TEST_F(FrameTest, NormalModeRunsAtMostAboutOneHundredFiftyFrames) {
    FirstFrame();
    const double start = clock.Now();
    // The test never advances the clock here, so the time comes from the sleeps alone: seven of 1
    // ms a frame, about 1.05 seconds for 150 frames.
    for (int i = 0; i < 150; ++i) ASSERT_EQ(game->Frame(), 1);
    EXPECT_GE(clock.Now() - start, 150 * 0.00667);
}

TEST_F(FrameTest, DialogModeSleepsTheRestLessOneAndClampsAtOneSecond) {
    DialogMode();
    FirstFrame();
    clock.Advance(0.010);
    ASSERT_EQ(game->Frame(), 1);
    // 23 ms left: sleep 22; then 1 ms left twice (FloatToInt of 1.33 and 0.33 below 3): sleep 1.
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{22, 1, 1}));
    // The sleeps bring the 10 ms to 34 ms, just over the 33.33 ms minimum.
    EXPECT_GE(game->GetFrameTime(), 0.033333f);

    clock.Advance(2.0);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_EQ(game->GetFrameTime(), 1.0f);
}

TEST_F(FrameTest, DialogModeHoldsAboutThirtyFramesASecond) {
    DialogMode();
    FirstFrame();
    const double start = clock.Now();
    int frames = 0;
    while (clock.Now() - start < 10.0) {
        ASSERT_EQ(game->Frame(), 1);
        ++frames;
    }
    // With sleeps of 32, 1 and 1 ms a frame takes 34 ms, which gives about 295 frames in ten
    // seconds. The upper bound is 300 frames of 33.33 ms plus the one that crosses the end.
    EXPECT_GE(frames, 280);
    EXPECT_LE(frames, 301);
}

TEST_F(FrameTest, LowPerformanceWarningFollowsSlowFrames) {
    DialogMode();
    FirstFrame();
    char text[65];
    clock.Advance(0.04);
    ASSERT_EQ(game->Frame(), 1);
    dialog->GetItemText(1015, text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(dialog->GetSetCount(1015), 0);   // set only when the text changes

    // A frame of 0.04 seconds is fast enough and one of 0.3 is too slow, so the limit lies between
    // them. The second slow frame keeps the text and must not set it again; the return to 0.04
    // clears it, which makes the second set.
    clock.Advance(2.0);
    ASSERT_EQ(game->Frame(), 1);
    dialog->GetItemText(1015, text, sizeof(text));
    EXPECT_STREQ(text, "WARNING: Low performance.");

    clock.Advance(0.3);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_EQ(dialog->GetSetCount(1015), 1);

    clock.Advance(0.04);
    ASSERT_EQ(game->Frame(), 1);
    dialog->GetItemText(1015, text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(dialog->GetSetCount(1015), 2);
}

TEST_F(FrameTest, TheWindowClosedInTheMenusEndsTheLoopAtThatFramesEnd) {
    ASSERT_EQ(game->StartInterface(0), 1);
    const int first = g_pRender->GetFrameNumber();
    std::vector<tagScriptEvent> script(1);
    script[0].kind = tagScriptEvent::CLOSE;
    // The event is tied to the renderer's frame number, not to time, so the closing frame is known
    // exactly.
    script[0].frame = first + 10;
    engine.Input()->SetScript(script);
    int frames = 0;
    while (game->Frame()) {
        clock.Advance(0.02);
        // Keeps a lost close event from looping forever.
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(g_pRender->GetFrameNumber(), first + 10);   // the close frame still ran whole
    EXPECT_EQ(game->HasFatalError(), 0);
    EXPECT_EQ(g_pRender->BeginFrame(), 0);                // and every frame after it ends at once
}

TEST_F(FrameTest, MenusQuitEndsTheLoop) {
    ASSERT_EQ(game->StartInterface(0), 1);
    game->menuInterface->SetMode(UI_QUIT);
    // Quitting is a normal end: Frame gives 0 without a fatal error.
    EXPECT_EQ(game->Frame(), 0);
    EXPECT_EQ(game->HasFatalError(), 0);
}

TEST_F(FrameTest, AFailingHunterSpawnEndsTheProgramWithAReason) {
    ASSERT_EQ(game->StartInterface(0), 1);
    g_pGameClient = new CGameClient(1);
    game->menuInterface->SetMode(UI_HAND_OVER);
    // UI_HAND_OVER makes the next frame pass control from the menus to the hunt, and that is where
    // the hunter is spawned. The failure must end the loop, set the fatal flag and leave its
    // reason in the log.
    g_pGameClient->SetPlayState(PLAY_PAUSED);   // the menus hold the started client
    EXPECT_EQ(game->Frame(), 0);
    EXPECT_EQ(game->HasFatalError(), 1);
    EXPECT_NE(engine.Log().find("Could not spawn the local hunter"), std::string::npos);
    game->StopGame();
}

TEST_F(FrameTest, AFinishedHuntOpensTheMenuThatFitsTheMode) {
    // The network mode decides first. In single player, huntMode 1 goes to the quick hunt screen,
    // and with huntMode 0 two new trophies are enough to choose the trophy room over the campaign
    // screen.
    struct {
        const char* name;
        int netMode, trophies, huntMode, screen;
    } cases[] = {
        {"multiplayer", NET_LISTEN_HOST, 0, 0, SCREEN_MULTIPLAYER},
        {"campaign with trophies", NET_SINGLE, 2, 0, SCREEN_TROPHY_ROOM},
        {"campaign", NET_SINGLE, 0, 0, SCREEN_CAMPAIGN},
        {"quick hunt", NET_SINGLE, 0, 1, SCREEN_QUICK_HUNT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->netMode = c.netMode;
        game->newTrophyCount = c.trophies;
        game->huntMode = c.huntMode;
        game->newRank = 3;
        game->grandSlamPending = 1;
        g_pGameServer = new CGameServer;
        g_pGameClient = new CGameClient(1);
        // PLAY_OVER makes one frame delete both session objects and open the menus, so the test
        // doesn't free what it allocated.
        g_pGameClient->SetPlayState(PLAY_OVER);
        ASSERT_EQ(game->Frame(), 1);
        EXPECT_EQ(g_pGameClient, nullptr);
        EXPECT_EQ(g_pGameServer, nullptr);
        ASSERT_NE(game->menuInterface, nullptr);
        EXPECT_EQ(game->menuInterface->GetScreen(), c.screen);
        // The first page shows the grand slam; the rank waits for its OK.
        EXPECT_EQ(game->menuInterface->HasGrandSlamNotice(), 0);
        // Both awards have moved from the game to the menus, so the game's own fields are back at
        // -1 and 0 and can't announce them twice.
        EXPECT_EQ(game->menuInterface->IsAwardBoxShowing(), 1);
        EXPECT_EQ(game->menuInterface->GetNewRankNotice(), 3);
        EXPECT_EQ(game->newRank, -1);
        EXPECT_EQ(game->grandSlamPending, 0);
        // The next case must start without menus, or it could read this one's screen.
        game->StopInterface();
    }
}

TEST_F(FrameTest, LeavingTheHuntFromTheHuntBoxFadesOut) {
    g_pGameClient = new CGameClient(1);
    g_pGameClient->SetPlayState(PLAY_RUNNING);
    ASSERT_EQ(game->StartInterface(1), 1);
    // In the hunt, UI_QUIT closes the box and starts the fade, while in the menus the same mode
    // ends the program. Frame therefore still returns 1.
    game->huntInterface->SetMode(UI_QUIT);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_EQ(game->huntInterface, nullptr);
    ASSERT_NE(g_pGameClient, nullptr);
    EXPECT_EQ(g_pGameClient->GetState(), PLAY_RUNNING);   // the fade-out runs a quarter second
    int frames = 0;
    for (; frames < 40 && g_pGameClient; ++frames) {
        clock.Advance(0.02);
        ASSERT_EQ(game->Frame(), 1);
    }
    EXPECT_EQ(g_pGameClient, nullptr);   // the frame that ends the fade opens the menus
    // A quarter second in steps of 20 ms takes about 13 frames; 12 leaves room for rounding, and
    // the loop gives up at 40.
    EXPECT_GE(frames, 12);
    EXPECT_NE(game->menuInterface, nullptr);
}

TEST_F(FrameTest, WhilePausedARemoteClientsHuntClockRuns) {
    game->netMode = NET_INTERNET_CLIENT;
    g_pGameClient = new CGameClient(0);
    g_pGameClient->SetPlayState(PLAY_PAUSED);
    FirstFrame();
    // 0.05 seconds lies between the minimum and the 0.1 clamp, so the whole step reaches the hunt
    // time although the client is paused.
    clock.Advance(0.05);
    ASSERT_EQ(game->Frame(), 1);
    EXPECT_NEAR(game->GetHuntTime(), 0.05f, 1e-5);
    game->StopGame();
}

namespace {
class ScreenshotTest : public FrameTest {
protected:
    std::string Shot(int n) const {
        char name[32];
        std::snprintf(name, sizeof(name), "Scrshots/KM2003-%03d.jpg", n);
        return engine.Folder().File(name);
    }
    // Holds the key for the given number of frames, then runs one more with it up. Without that
    // last frame the game would not see the release, and the next press would count as the same
    // one.
    void Press(int frames = 1) {
        engine.Input()->SetKey(0x44, 1);
        for (int i = 0; i < frames; ++i) {
            clock.Advance(0.02);
            ASSERT_EQ(game->Frame(), 1);
        }
        engine.Input()->SetKey(0x44, 0);
        clock.Advance(0.02);
        ASSERT_EQ(game->Frame(), 1);
    }
};
}

TEST_F(ScreenshotTest, TakesTheFirstFreeNumberAndOnePerPress) {
    std::filesystem::create_directories(engine.Folder().File("Scrshots"));
    // Numbers 0 to 2 are taken, so the search stops at 3 and screenshotNumber moves on to 4, which
    // the second press uses.
    for (int n = 0; n < 3; ++n) std::ofstream(Shot(n)) << "x";
    game->screenshotKeyDown = 0;
    Press(3);   // held for three frames: one picture
    EXPECT_TRUE(std::filesystem::exists(Shot(3)));
    EXPECT_FALSE(std::filesystem::exists(Shot(4)));
    EXPECT_EQ(game->screenshotNumber, 4);
    EXPECT_NE(engine.Log().find("Screenshot \"Scrshots\\KM2003-003.jpg\" saved."), std::string::npos);
    Press();
    EXPECT_TRUE(std::filesystem::exists(Shot(4)));
}

TEST_F(ScreenshotTest, AKeyHeldAtStartShootsOnlyAfterARelease) {
    std::filesystem::create_directories(engine.Folder().File("Scrshots"));
    Press(2);   // screenshotKeyDown starts at 1
    EXPECT_FALSE(std::filesystem::exists(Shot(0)));
    // The frame with the key up at the end of the first Press cleared the flag, so this press
    // takes picture 0.
    Press();
    EXPECT_TRUE(std::filesystem::exists(Shot(0)));
}

TEST_F(ScreenshotTest, WithoutTheFolderEveryPressLogsAndTheNumberStays) {
    // With the folder absent, saving fails and the number is not used up: both presses try 000,
    // and the same line is logged twice.
    game->screenshotKeyDown = 0;
    Press();
    Press();
    EXPECT_EQ(game->screenshotNumber, 0);
    const std::string log = engine.Log();
    const std::string line = "Could not save screenshot \"Scrshots\\KM2003-000.jpg\".";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(line, first + 1), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(engine.Folder().File("Scrshots")));
}
