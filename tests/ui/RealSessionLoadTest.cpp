#include <gtest/gtest.h>
#include <stdlib.h>
#include <atomic>
#include <filesystem>
#include <string>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/EngineTypes.h"
#include "game/FPSPhysics.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullInput.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/ProgressBar.h"
#include "ui/StaticText.h"

// The loading screen and the in-game box in front of the game's own session: the general
// files loaded, a player on "Moose River Flats" and the real jobs behind the screen.
namespace {
constexpr int KEY_ESC = 1, KEY_ENTER = 0x1C, KEY_Y = 0x15, KEY_N = 0x31;

class RealSessionTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        CUserInterface::DefaultJobs() = CUserInterface::GameJobs();
        game->database = new CDatabase;
        game->physics = new CFPSPhysics;
        std::atomic<float> progress{0.0f};
        ASSERT_EQ(game->LoadGeneralFiles(&progress), 1) << engine->Log();
        CDatabase* db = game->database;
        db->SelectPlayer(db->AddPlayer("Tester"));
        profile = db->GetPlayerProfile();
        ASSERT_NE(profile, nullptr);
        profile->location = -1;
        for (int i = 0; i < db->GetLevelCount(); ++i)
            if (db->GetLevel(i)->description && std::string(db->GetLevel(i)->description) == "Moose River Flats")
                profile->location = i;
        ASSERT_GE(profile->location, 0);
        game->netMode = NET_SINGLE;
        game->SetGameType(GAME_SINGLE);
        game->levelSeed = 2024;
    }
    void TearDown() override {
        ui.reset();
        if (game) {
            game->StopInterface();
            game->StopGame();
            game->RemoveAllAgents();
            game->UnloadLevel(0);
        }
        InterfaceTest::TearDown();
    }
    // From the location screen into the loading screen, as the hunt set-up goes.
    void EnterLoading() {
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_LOCATION), 1);
        ui->ChangeScreen(SCREEN_TIPS);
        Frame();
        if (location >= -1) profile->location = location;
        ASSERT_EQ(ui->GetScreen(), SCREEN_TIPS);
    }
    // One frame of the in-hunt interface, as the game drives it over a running hunt.
    void HuntFrame() {
        Grfx()->ClearCalls();
        game->frameTime = 0.02f;
        game->huntInterface->Process();
        game->huntInterface->Render();
        clock->Advance(0.02);
    }
    // One frame of the game client with Escape down or up.
    void ClientFrame() {
        clock->Advance(0.02);
        g_pGameClient->SetFrameTime(0.0f, 0.0f, 0.02f);
        g_pGameClient->Frame();
    }

    CPlayerProfile* profile = nullptr;
    int location = -2;   // the location screen keeps the list's level; -2 leaves it
};
}  // namespace

TEST_F(RealSessionTest, ASinglePlayerLoadShowsATipAndTheBarAndGoesToTheLocker) {
    EnterLoading();
    auto* tip = dynamic_cast<CStaticText*>(Find("S_TIP"));
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->GetText().empty());
    auto* bar = dynamic_cast<CProgressBar*>(Find("P_PROGRESS"));
    ASSERT_NE(bar, nullptr);
    int sawFullBar = 0, sawTipDrawn = 0;
    for (int i = 0; i < 300 && ui->GetScreen() == SCREEN_TIPS; ++i) {
        Frame();
        if (ui->GetScreen() != SCREEN_TIPS) break;
        sawFullBar |= bar->GetValue() == 1.0f;
        for (const tagGrfxCall& c : Grfx()->calls)
            sawTipDrawn |= (c.kind == tagGrfxCall::TEXT || c.kind == tagGrfxCall::TEXT_FS) && c.text.size() > 8 &&
                           tip->GetText().rfind(c.text.substr(0, 8), 0) == 0;   // its first wrapped line
    }
    EXPECT_EQ(ui->GetScreen(), SCREEN_LOCKER) << engine->Log();
    EXPECT_TRUE(sawFullBar);
    EXPECT_TRUE(sawTipDrawn);
    EXPECT_EQ(ui->GetJobResult(), 1);
    EXPECT_EQ(game->GetLevelIndex(), profile->location);
    EXPECT_GT(game->GetAgentMap()->size(), 0u);
    ASSERT_NE(g_pGameClient, nullptr);
    EXPECT_EQ(g_pGameClient->GetState(), PLAY_PAUSED);
    EXPECT_EQ(g_pGameClient->GetNetClient(), nullptr);   // single player has no network client
}

TEST_F(RealSessionTest, ALevelThatCannotLoadShowsTheErrorAndOkLeadsToTheLocation) {
    location = 99;   // no level of the bundled list
    EnterLoading();
    for (int i = 0; i < 200 && ActiveGroup() != 5; ++i) Frame();
    ASSERT_EQ(ActiveGroup(), 5) << engine->Log();
    auto* text = dynamic_cast<CStaticText*>(Find("ERROR_MSGBOX_TEXT"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Could not load level!");
    EXPECT_EQ(g_pGameClient, nullptr);   // the session was stopped before the box
    EXPECT_NE(Find("MOUSE"), nullptr);
    Frames(2);
    Key(KEY_ENTER, 1);
    Frame();
    Key(KEY_ENTER, 0);
    EXPECT_EQ(ui->GetScreen(), SCREEN_LOCATION);
}

TEST_F(RealSessionTest, TheHuntsQuitBoxAnsweredYesLeavesAndNoGoesOn) {
    struct {
        int key, screen;
    } cases[] = {{KEY_Y, SCREEN_QUIT}, {KEY_N, SCREEN_HUNT}};
    EnterLoading();
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCKER, 300)) << engine->Log();
    ui.reset();
    ASSERT_NE(g_pGameClient, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        g_pGameClient->SetPlayState(PLAY_RUNNING);
        Key(KEY_ESC, 1);
        ClientFrame();
        Key(KEY_ESC, 0);
        ASSERT_NE(game->huntInterface, nullptr);
        ASSERT_EQ(game->huntInterface->GetScreen(), SCREEN_IN_GAME);
        EXPECT_EQ(game->huntInterface->GetInGameMessage().caption, "CONFIRMATION");
        HuntFrame();
        HuntFrame();
        int drawn = 0;
        for (const tagGrfxCall& call : Grfx()->calls)
            drawn += (call.kind == tagGrfxCall::TEXT || call.kind == tagGrfxCall::TEXT_FS) && call.text.find("Do you want to quit") == 0;
        EXPECT_GT(drawn, 0);
        Key(c.key, 1);
        HuntFrame();
        Key(c.key, 0);
        for (int i = 0; i < 5 && game->huntInterface->GetScreen() == SCREEN_IN_GAME; ++i) HuntFrame();
        EXPECT_EQ(game->huntInterface->GetScreen(), c.screen);
        game->StopInterface();
    }
}

namespace {
// A client of a remote server whose address nobody answers: the connect wait runs in the
// loading screen's job and only Escape or a closed window ends it before its time-out.
class ConnectWaitTest : public RealSessionTest {
protected:
    void SetUp() override {
        RealSessionTest::SetUp();
        game->netMode = NET_LAN_CLIENT;
        game->SetGameType(GAME_MOST_POINTS);
    }
    // Runs the loading screen until the error box shows; the clock seconds the job took.
    double FailToConnect() {
        MakeInterface();
        ui->SetJoinAddress("127.0.0.1:9");
        EXPECT_EQ(ui->OpenScreen(SCREEN_JOIN_GAME), 1);
        ui->ChangeScreen(SCREEN_TIPS);
        const double start = clock->Now();
        for (int i = 0; i < 100 && ActiveGroup() != 5; ++i) Frame();
        EXPECT_EQ(ActiveGroup(), 5) << engine->Log();
        return clock->Now() - start;
    }
    std::string ErrorText() const {
        auto* text = dynamic_cast<CStaticText*>(Find("ERROR_MSGBOX_TEXT"));
        return text ? text->GetText() : "(none)";
    }
};
}  // namespace

TEST_F(ConnectWaitTest, EscapeGivesUpTheConnectionAndOkLeadsToTheMultiplayerMenu) {
    Key(KEY_ESC, 1);
    EXPECT_LT(FailToConnect(), 10.0);
    Key(KEY_ESC, 0);
    EXPECT_EQ(ErrorText(), "Could not connect to server!");
    Frames(2);
    Key(KEY_ENTER, 1);
    Frame();
    Key(KEY_ENTER, 0);
    EXPECT_EQ(ui->GetScreen(), SCREEN_MULTIPLAYER);
}

TEST_F(ConnectWaitTest, ClosingTheWindowEndsTheWaitAndThenTheGame) {
    tagScriptEvent close;
    close.kind = tagScriptEvent::CLOSE;
    close.frame = g_pRender->GetFrameNumber();
    Input()->SetScript({close});
    EXPECT_LT(FailToConnect(), 10.0);   // not the 120 s time-out
    EXPECT_EQ(ErrorText(), "Could not connect to server!");
    EXPECT_NE(engine->Log().find("The window was closed while waiting for the server."), std::string::npos);
    EXPECT_EQ(g_pRender->BeginFrame(), 0);   // the game's loop sees the close
}
