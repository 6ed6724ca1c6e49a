/*
 * Checks CGame outside the frame loop: its starting values, the switch between menus and hunt
 * interface, starting and stopping sessions, and Init for a joining player. The fixture builds the
 * headless engine before the game and publishes the game through g_pGame. Session objects live in
 * the globals g_pGameServer and g_pGameClient; which of them StartGame creates depends on netMode,
 * and StopGame removes them again.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/SteppedClock.h"
#include "ui/UserInterface.h"

namespace {
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Ok());
        game = std::make_unique<CGame>();
        g_pGame = game.get();
    }
    // The game is destroyed while g_pGame still points to it and before the engine, which as a
    // member goes after TearDown.
    void TearDown() override {
        game.reset();
        g_pGame = nullptr;
    }
    CHeadlessEngine engine;
    std::unique_ptr<CGame> game;
};
}

TEST(SessionResults, TextsAndTheWaitsMapping) {
    const char* texts[] = {"Succeeded.", "Game startup error!", "Could not start server!", "Could not load level!",
                           "Could not connect to server!", "Client disconnected by server!", "Wrong password!",
                           "Canceled by user!", "Missing level!"};
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(GetSessionResultText(i), texts[i]);
    // Codes outside 0 to 8 give an empty text, not a null pointer, so a caller can print the
    // result without a check.
    EXPECT_STREQ(GetSessionResultText(9), "");
    EXPECT_STREQ(GetSessionResultText(-1), "");

    // Each wait answer gets the text that is true of it; the server refuses only a wrong password.
    const struct { int wait, result; } map[] = {
        {AWAIT_STARTED, SESSION_OK},           {AWAIT_CANCELLED, SESSION_CANCELLED},
        {AWAIT_CONNECTION_LOST, SESSION_DISCONNECTED}, {AWAIT_REFUSED, SESSION_WRONG_PASSWORD},
        {AWAIT_LEVEL_FAILED, SESSION_LEVEL_FAILED},    {5, SESSION_STARTUP_ERROR},
        {-1, SESSION_STARTUP_ERROR},
    };
    for (const auto& m : map) EXPECT_EQ(SessionResultOfWait(m.wait), m.result) << m.wait;
}

TEST(GameObject, ConstructionValues) {
    // Built without an engine or g_pGame, so the constructor must not need either. The -1 values
    // mean that no scene or level is chosen yet.
    CGame game;
    EXPECT_EQ(game.huntScene, -1);
    EXPECT_EQ(game.levelIndex, -1);
    EXPECT_EQ(game.timeScale, 20.0f);
    EXPECT_EQ(game.firstDayHour, 6);
    EXPECT_EQ(game.GetHour(), 6);
    EXPECT_EQ(game.viewDistance, 1280.0f);
    EXPECT_EQ(game.huntMode, 2);
    EXPECT_EQ(game.screenshotKeyDown, 1);
    EXPECT_EQ(game.windStartDirection, 180.0f);
    EXPECT_EQ(game.GetWindVector()[2], 1.0f);
    EXPECT_EQ(game.running, 1);
    EXPECT_EQ(game.musicTrack, 3);
    EXPECT_EQ(game.musicLoop, 1);
    EXPECT_EQ(game.GetInterface(), nullptr);
    EXPECT_STREQ(game.GetMOTD(), "");
}

TEST_F(GameTest, OneInterfaceAtATime) {
    ASSERT_EQ(game->StartInterface(0), 1);
    ASSERT_NE(game->menuInterface, nullptr);
    EXPECT_EQ(game->GetInterface(), game->menuInterface);
    ASSERT_EQ(game->StartInterface(1), 1);   // closes the menus and their two scenes first
    EXPECT_EQ(game->menuInterface, nullptr);
    EXPECT_EQ(game->menuScene, -1);
    EXPECT_EQ(game->previewScene, -1);
    EXPECT_EQ(game->GetInterface(), game->huntInterface);
    game->StopInterface();
    EXPECT_EQ(game->GetInterface(), nullptr);
    EXPECT_EQ(game->huntScene, -1);
    // With the scenes of both interfaces closed, the renderer must be back on scene 0 and not on
    // one that is gone.
    EXPECT_EQ(g_pRender->GetActiveScene(), 0);
}

TEST_F(GameTest, MessageLogKeepsCopiesAndIgnoresNull) {
    char text[] = "A moose is near.";
    game->LogMessage(text);
    game->LogMessage(nullptr);
    // Changing the buffer after the call shows that the log holds its own text. The null line adds
    // no entry, so the size stays 1.
    text[0] = 'X';
    ASSERT_EQ(game->messageLog.size(), 1u);
    EXPECT_EQ(game->messageLog[0], "A moose is near.");
}

TEST_F(GameTest, ASinglePlayerSessionWithoutALevelToLoadFails) {
    game->LogMessage("old line");
    game->newRank = 4;
    // No level was chosen, so the start fails, yet the message log and the rank of the last hunt
    // are cleared all the same. StopGame must also cope with a session that got only this far.
    EXPECT_EQ(game->StartSession(nullptr, nullptr, nullptr), SESSION_LEVEL_FAILED);
    EXPECT_TRUE(game->messageLog.empty());
    EXPECT_EQ(game->newRank, -1);
    game->StopGame();
    EXPECT_EQ(g_pGameServer, nullptr);
    EXPECT_EQ(g_pGameClient, nullptr);
}

TEST_F(GameTest, AClientOfARemoteServerHasNoServerObject) {
    game->netMode = NET_INTERNET_CLIENT;
    game->StartGame();
    EXPECT_EQ(g_pGameServer, nullptr);
    ASSERT_NE(g_pGameClient, nullptr);
    EXPECT_EQ(g_pGameClient->IsHost(), 0);
    // Ends the first session before the mode changes, so that the null client below is the work of
    // the dedicated start: a server and no client.
    game->StopGame();
    game->netMode = NET_DEDICATED;
    game->StartGame();
    EXPECT_NE(g_pGameServer, nullptr);
    EXPECT_EQ(g_pGameClient, nullptr);
    game->StopGame();
}

TEST_F(GameTest, RestartClientOpensTheHuntSummaryWithTheResults) {
    std::vector<CPlayerResult> results(2);
    results[0].name = "Ann";
    results[1].name = "Bob";
    game->newRank = 2;
    ASSERT_EQ(game->RestartClient(results), 1);
    ASSERT_NE(game->menuInterface, nullptr);
    EXPECT_EQ(game->menuInterface->GetScreen(), SCREEN_HUNT_SUMMARY);
    EXPECT_EQ(game->menuInterface->GetPlayerResults().size(), 2u);
    // The new rank reached the interface, whose first page announces it.
    EXPECT_EQ(game->menuInterface->GetNewRankNotice(), -1);
    EXPECT_EQ(game->menuInterface->IsAwardBoxShowing(), 1);

    game->netMode = NET_DEDICATED;
    // Closes the summary from the first half, so that a menu found below could only come from the
    // second call. That call still returns 1, as having nothing to open is no failure.
    game->StopInterface();
    ASSERT_EQ(game->RestartClient(results), 1);
    EXPECT_EQ(game->menuInterface, nullptr);   // a dedicated server has no interface to restart
}

TEST_F(GameTest, LevelStartAnnouncementWaitsTwoSecondsIn33MillisecondSteps) {
    CSteppedClock clock;
    EXPECT_EQ(game->AnnounceLevelStart("Data\\Levels\\Lake\\level.ter"), 1);
    EXPECT_GE(clock.Now() - 100.0, 2.0);
    // 60 steps of 33 ms make 1.98 seconds, just short of two, so a 61st is needed and the wait
    // ends at 2.013. The stepped clock starts at 100, which is why that is subtracted above.
    EXPECT_EQ(clock.Sleeps().size(), 61u);
    for (int ms : clock.Sleeps()) EXPECT_EQ(ms, 33);
}

TEST_F(GameTest, WithNoServerThereIsNoStatus) {
    unsigned char status[76];
    // Nothing has started a server here. Both calls must answer 0 and not reach through the null
    // g_pGameServer.
    EXPECT_EQ(game->GetServerStatus(status), 0);
    EXPECT_EQ(game->GetServerFlags(), 0);
}

TEST(GameInit, AJoinAddressGetsTheDefaultPortAndKeepsItsOwn) {
    // Asks first whether Init can succeed in this setup, so that a failure names its cause instead
    // of showing up as a wrong address below.
    const std::string why = WhyInitFails();
    ASSERT_TRUE(why.empty()) << "CGame::Init cannot succeed: " << why;
    struct { const char* address; const char* expected; } cases[] = {
        {"1.2.3.4", "1.2.3.4:23456"},
        {"1.2.3.4:2000", "1.2.3.4:2000"},
    };
    for (const auto& c : cases) {
        // A fresh engine and game for each address, so nothing carries over. The game is declared
        // second and is therefore destroyed before the engine.
        CHeadlessEngine engine;
        CGame game;
        g_pGame = &game;
        CStartSettings settings{};
        settings.startMode = START_JOIN;
        std::strcpy(settings.serverAddress, c.address);
        std::strcpy(settings.password, "pw");
        ASSERT_EQ(game.Init(settings), 1);
        EXPECT_EQ(game.GetNetMode(), NET_INTERNET_CLIENT);
        EXPECT_EQ(game.menuInterface->GetJoinAddress(), c.expected);
        EXPECT_EQ(game.menuInterface->GetJoinPassword(), "pw");
        EXPECT_EQ(game.menuInterface->GetScreen(), SCREEN_SPLASH);
        // Shutdown runs while g_pGame is still set; the pointer is cleared afterwards because the
        // game is a local that ends with this pass.
        game.Shutdown();
        g_pGame = nullptr;
    }
}
