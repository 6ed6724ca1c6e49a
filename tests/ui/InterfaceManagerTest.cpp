/*
 * Tests how the interface manager moves between screens: opening, requesting and leaving them, the
 * quit box, the music choice, level requests and the menu background. Each test starts an
 * interface from the fixture, opens a screen and steps frames of 20 ms, then compares screen,
 * mode, page group or recorded draw calls. Many effects arrive a frame or more after their cause,
 * so the number of frames between steps is part of what is tested. Table-driven tests reset ui
 * after each case, while the game object lives on through the whole test.
 */
#include <gtest/gtest.h>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "game/Globals.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/MenuBackground.h"
#include "ui/screens/Screen.h"

namespace {
constexpr int KEY_ESC = 1, KEY_Y = 0x15, KEY_N = 0x31;
}

TEST_F(InterfaceTest, SettingTheCurrentScreenAgainChangesNothing) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_MAIN_MENU), 1);
    CControlManager* page = Page();
    ASSERT_NE(page, nullptr);
    game->musicRequest = -5;   // no track: a music choice would overwrite it
    // A second entry would show in one of three places: a new page object, an overwritten music
    // request, or the login of the main menu as its own previous screen.
    EXPECT_EQ(ui->SetScreen(SCREEN_MAIN_MENU), 1);
    EXPECT_EQ(Page(), page);
    EXPECT_EQ(game->musicRequest, -5);
    EXPECT_EQ(ui->GetPreviousScreen(), SCREEN_NONE);
}

TEST_F(InterfaceTest, EscapeOpensTheQuitBoxOnlyWhereThereIsOne) {
    struct {
        const char* name;
        int screen;
        int freeze;    // the page is frozen
        int boxOpen;   // the quit box is open already
        int opens;
    } cases[] = {
        {"a menu page", SCREEN_MAIN_MENU, 0, 0, 1},
        {"a frozen page", SCREEN_MAIN_MENU, 1, 0, 0},
        {"the box already open", SCREEN_MAIN_MENU, 0, 1, 0},
        {"the in-game box", SCREEN_IN_GAME, 0, 0, 0},
        {"the splash page", SCREEN_SPLASH, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeInterface();
        // Set for all cases, though it matters to the in-game screen, which takes its message and
        // buttons from here. It comes before OpenScreen so that the page finds it when it is
        // built.
        ui->SetInGameMessage("CONFIRMATION", "Do you want to quit this hunt?", "YES", "NO", SCREEN_QUIT, SCREEN_HUNT);
        ASSERT_EQ(ui->OpenScreen(c.screen), 1);
        Frames(2);
        ASSERT_NE(Page(), nullptr);
        if (c.freeze) Page()->SetFrozen(1);
        // The box is opened by a real key press and Escape is released again, so the press under
        // test below is a new one.
        if (c.boxOpen) {
            Key(KEY_ESC, 1);
            Frame();
            Key(KEY_ESC, 0);
            ASSERT_EQ(ActiveGroup(), 1);
        }
        const int before = ActiveGroup();
        Key(KEY_ESC, 1);
        Frame();
        Key(KEY_ESC, 0);
        // Counts a change into group 1, not the state itself. With the box already open, before is
        // 1 and the expression is false, which matches opens = 0.
        EXPECT_EQ(ActiveGroup() == 1 && before != 1, c.opens == 1);
        if (c.boxOpen) {
            EXPECT_EQ(ActiveGroup(), 1);
        }
        if (c.screen == SCREEN_SPLASH) {
            EXPECT_EQ(Find("QUIT_MSGBOX_B1"), nullptr);
        }
        ui.reset();
    }
}

TEST_F(InterfaceTest, EscapeStillHeldWhenNoIsAnsweredOpensTheBoxAgain) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
    Frames(2);
    Key(KEY_ESC, 1);
    Frame();
    ASSERT_EQ(ActiveGroup(), 1);
    Key(KEY_N, 1);
    // Escape is still down while N is answered. NO closes the box, the held Escape opens it again,
    // and the group reads 1 as if nothing had happened.
    Frames(2);   // the hotkey fires in the overlay pass; the next frame answers NO
    EXPECT_EQ(ActiveGroup(), 1);
    Key(KEY_N, 0);
    Key(KEY_ESC, 0);
    Frame();
    // With both keys released first, the same answer now closes the box for good. Press gives two
    // frames and the extra one lets the answer settle.
    Press(KEY_N);
    Frame();
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(ui->GetScreen(), SCREEN_LOGIN);
}

TEST_F(InterfaceTest, YesFadesOutBeforeTheQuitScreenEndsTheMenus) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
    Frames(2);
    Press(KEY_ESC);
    ASSERT_EQ(ActiveGroup(), 1);
    // Press runs two frames: the hotkey fires in the first and YES is answered in the second, so
    // the screen is already leaving when the next line looks.
    Press(KEY_Y);
    ASSERT_EQ(ui->GetScreenState(), STATE_LEAVING);
    ASSERT_TRUE(Page()->IsFrozen());
    auto* fade = dynamic_cast<CFade*>(Find("FADE"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(ui->GetScreen(), SCREEN_LOGIN);   // not at once
    int frames = 0;
    // The limit of 100 frames ends the loop if the fade does not finish; the screen check after it
    // then fails instead of the test hanging.
    while (ui->GetScreen() == SCREEN_LOGIN && frames < 100) {
        EXPECT_EQ(ui->GetMode(), UI_ACTIVE);
        Frame();
        ++frames;
    }
    // 0.25 s at 0.02 s a frame is 12.5 frames. The lower bound of 10 leaves some slack for the
    // point at which the fade began.
    EXPECT_GE(frames, 10);   // 0.25 s of fade at 20 ms a frame
    EXPECT_EQ(ui->GetScreen(), SCREEN_QUIT);
    EXPECT_EQ(ui->GetScreenControls(), nullptr);
    // Becoming the current screen does not end the menus yet; the quit screen needs one frame of
    // its own to set UI_QUIT.
    Frame();
    EXPECT_EQ(ui->GetMode(), UI_QUIT);
    EXPECT_EQ(ui->HasFatalError(), 0);
}

TEST_F(InterfaceTest, TheHuntAndQuitScreensHaveNoPageAndSetTheirModes) {
    struct {
        int screen, mode;
    } cases[] = {{SCREEN_HUNT, UI_HAND_OVER}, {SCREEN_QUIT, UI_QUIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(c.screen), 1);
        EXPECT_EQ(ui->GetScreenObject(), nullptr);
        EXPECT_EQ(ui->GetScreenControls(), nullptr);
        Frame();
        EXPECT_EQ(ui->GetMode(), c.mode);
        int fills = 0;
        // Adds 1 for a fill and 0 for another kind of call. The hunt screen is expected to fill
        // once and the quit screen not at all.
        for (const tagGrfxCall& call : Grfx()->calls) fills += call.kind == tagGrfxCall::FILL;
        EXPECT_EQ(fills, c.screen == SCREEN_HUNT ? 1 : 0);
        ui.reset();
    }
}

TEST_F(InterfaceTest, EveryScreenEnteredChoosesItsMusic) {
    // A rank of -1 means no notice is set, and a loop of -1 means the loop flag is not checked. A
    // new rank or a grand slam turns the menu track into track 2 without looping, as login with
    // rank 4 shows, but the hunt screen keeps track 3 even with a rank waiting.
    struct {
        int screen;
        int rank, grandSlam;
        int track, loop;
    } cases[] = {
        {SCREEN_LOGIN, -1, 0, 0, 1},      {SCREEN_TROPHY_ROOM, -1, 0, 1, 1}, {SCREEN_STATS, -1, 0, 1, 1},
        {SCREEN_CREDITS, -1, 0, 1, 1},    {SCREEN_HUNT, -1, 0, 3, -1},       {SCREEN_QUIT, -1, 0, 3, -1},
        {SCREEN_IN_GAME, -1, 0, 3, -1},   {SCREEN_LOGIN, 4, 0, 2, 0},        {SCREEN_TROPHY_ROOM, -1, 1, 2, 0},
        {SCREEN_HUNT, 4, 0, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen << " rank " << c.rank << " slam " << c.grandSlam);
        MakeInterface();
        if (c.rank >= 0) ui->SetNewRankNotice(c.rank);
        if (c.grandSlam) ui->SetGrandSlamNotice();
        ui->SetInGameMessage("A", "B", "OK", "", SCREEN_HUNT, SCREEN_HUNT);
        // The game object is shared by the cases, so the flag is reset here; otherwise a value
        // left by the previous case could satisfy the check.
        game->musicLoop = -1;
        ASSERT_EQ(ui->OpenScreen(c.screen), 1);
        EXPECT_EQ(game->musicRequest, c.track);
        if (c.loop >= 0) {
            EXPECT_EQ(game->musicLoop, c.loop);
        }
        ui.reset();
    }
}

TEST_F(InterfaceTest, AScreenThatCannotBeMadeLeavesThePreviousOneWorking) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
    Frames(20);
    CControlManager* page = Page();
    ui->SetRequestedScreen(-7);   // a screen that cannot be made
    // The request is acted on in Render, which reports the failure with 0. Screen and page must be
    // the same as before, and the frames below show that the page was not left frozen or half way
    // through leaving.
    EXPECT_EQ(ui->Render(), 0);
    EXPECT_EQ(ui->GetScreen(), SCREEN_LOGIN);
    EXPECT_EQ(Page(), page);
    Frames(20);
    EXPECT_EQ(ui->GetMode(), UI_ACTIVE);
    EXPECT_FALSE(Page()->IsFrozen());
    Press(KEY_ESC);
    EXPECT_EQ(ActiveGroup(), 1);   // the player can still leave
}

TEST_F(InterfaceTest, AScreenTheGameCannotOpenEndsTheProgramWithAReason) {
    MakeInterface();
    // Unlike the failed request in the test above, a direct OpenScreen that fails is fatal: it
    // sets the error flag, switches to UI_QUIT and logs the screen number.
    EXPECT_EQ(ui->OpenScreen(40), 0);
    EXPECT_EQ(ui->HasFatalError(), 1);
    EXPECT_EQ(ui->GetMode(), UI_QUIT);
    EXPECT_NE(engine->Log().find("Could not open screen 40"), std::string::npos);
}

TEST_F(InterfaceTest, ALevelRequestSwitchesToTheLoadingScreenOrLoadsThere) {
    int loads = 0;
    CUserInterface::DefaultJobs().onLevelRequested = [&loads](const char*, const float*, int) { return ++loads; };
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_HUNT_SUMMARY), 1);
    const float values[3] = {1.0f, 2.0f, 3.0f};
    // The request is accepted and stored, but the job has not run and the screen has not changed
    // until the next frame ends.
    EXPECT_EQ(ui->RequestLevelLoad("Moose River Flats", values, 1), 1);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(ui->GetScreen(), SCREEN_HUNT_SUMMARY);
    Frame();
    EXPECT_EQ(ui->GetScreen(), SCREEN_TIPS);   // at the end of the frame
    EXPECT_EQ(ui->GetLevelRequest().name, "Moose River Flats");
    EXPECT_EQ(ui->GetLevelRequest().values[2], 3.0f);
    ui->SetJobFinished(0);
    // Made while the loading screen is current, this request runs the job inside the call. The job
    // returns the new count, 1, and GetJobResult hands that same value back.
    EXPECT_EQ(ui->RequestLevelLoad("Next", values, 0), 1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(ui->IsProgressStopped(), 1);
    EXPECT_EQ(ui->GetJobResult(), 1);
}

TEST_F(InterfaceTest, TheBackgroundIsDrawnOnMenusOnlyAndReleasedAtShutdown) {
    MakeInterface(1);
    EXPECT_EQ(ui->GetBackground(), nullptr);
    // Replaces the interface made with noBackground = 1; this one has a background to examine.
    MakeInterface(0);
    ASSERT_NE(ui->GetBackground(), nullptr);
    // Both handles are taken now because the background object is gone after Shutdown, and the
    // model has to be looked up by number to see that it was released.
    const int texture = ui->GetBackground()->GetBackgroundTexture();
    const int model = ui->GetBackground()->GetMooseModel();
    ASSERT_GE(texture, 0);
    ASSERT_NE(g_pRender->GetModelInstance(model), nullptr);
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
    Frame();
    EXPECT_EQ(Blits(texture), 1);
    ui->Shutdown();
    EXPECT_EQ(g_pRender->GetModelInstance(model), nullptr);
    EXPECT_EQ(ui->GetBackground(), nullptr);
}

TEST_F(InterfaceTest, TheSplashLeadsToTheMainMenuOnlyForACurrentPlayerInTheMenus) {
    struct {
        const char* name;
        int player, startMode, next;
    } cases[] = {
        {"no player", 0, START_MENUS, SCREEN_LOGIN},
        {"a player, started for the menus", 1, START_MENUS, SCREEN_MAIN_MENU},
        {"a player, started to join", 1, START_JOIN, SCREEN_LOGIN},
        {"a player, started to host", 1, START_LISTEN, SCREEN_LOGIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so that a player added by an earlier case does not count
        // as the current one in a later case.
        delete game->database;
        game->database = new CDatabase;
        if (c.player) game->database->SelectPlayer(game->database->AddPlayer("Tester"));
        game->GetSettings()->startMode = c.startMode;
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_SPLASH), 1);
        // Up to 200 frames, or 4 s on the stepped clock, for the splash to run out by itself.
        EXPECT_TRUE(FramesUntilScreen(c.next));
        ui.reset();
    }
}
