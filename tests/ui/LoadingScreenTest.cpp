/*
 * Runs the loading screen over whole frames, with callbacks that count their calls and return a
 * chosen result in place of the session and level work. A test sets the net mode and the callbacks
 * first; Enter then builds the interface and brings it to SCREEN_TIPS, where the result leads to
 * the next screen or to an error box. The callbacks sit in a shared set of defaults and refer to
 * variables of the test, so they must not run once those variables are gone. The last test uses
 * the game's own level callbacks on real data instead.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/EngineTypes.h"
#include "game/FPSPhysics.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/ProgressJob.h"
#include "ui/StaticText.h"

namespace {
constexpr int KEY_ENTER = 0x1C;

// The loading screen in front of a database with the bundled levels and one player, the
// session answering as each case says.
class LoadingScreenTest : public InterfaceTest {
protected:
    // A failed ASSERT here keeps the test body from running, so no case starts without levels or
    // without a selected player's profile.
    void SetUp() override {
        InterfaceTest::SetUp();
        game->database = new CDatabase;
        ASSERT_GT(game->database->LoadLevels("Data\\Levels"), 0);
        game->database->SelectPlayer(game->database->AddPlayer("Tester"));
        ASSERT_NE(game->database->GetPlayerProfile(), nullptr);
    }
    void TearDown() override {
        // The hook is static and outlasts the fixture: left at a version that returns 0, it would
        // still apply to the progress jobs of later tests.
        CProgressJob::StartHook() = nullptr;
        InterfaceTest::TearDown();
    }
    // Enters the loading screen the way the game does: from the location screen, or from the
    // hunt summary through the server's level request.
    void Enter(int fromSummary) {
        MakeInterface();
        if (fromSummary) {
            ASSERT_EQ(ui->OpenScreen(SCREEN_HUNT_SUMMARY), 1);
            const float values[3] = {1, 1, 1};
            ui->RequestLevelLoad("Moose River Flats", values, 0);
        } else {
            ASSERT_EQ(ui->OpenScreen(SCREEN_LOCATION), 1);
            ui->ChangeScreen(SCREEN_TIPS);
        }
        // The route has asked for the change by now; one frame must be enough for it to happen,
        // and both routes must then be on the same screen. A failed ASSERT returns from this
        // helper, not from the test that called it.
        Frame();
        ASSERT_EQ(ui->GetScreen(), SCREEN_TIPS);
    }
    std::string ErrorText() const {
        // The cast gives null both for a control that is not there and for one that is no static
        // text, so either case compares as "(none)" and fails with a readable message instead of a
        // crash.
        auto* text = dynamic_cast<CStaticText*>(Find("ERROR_MSGBOX_TEXT"));
        return text ? text->GetText() : "(none)";
    }
};
}  // namespace

// A row's answer feeds all three callbacks that report a result, and the counters at the end tell
// which of them the net mode picked. In "host without a location" the answer is 1, a success, yet
// the error is expected: location -1 must be refused before the level callback runs.
TEST_F(LoadingScreenTest, EachNetModeRoutesTheSessionsAnswer) {
    struct {
        const char* name;
        int netMode;
        int fromSummary;
        int location;
        int answer;   // the session's result, or the level load's for hosts and next maps
        const char* text;   // the error box's text; null for success
        int next;
    } cases[] = {
        {"single player loads", NET_SINGLE, 0, 0, SESSION_OK, nullptr, SCREEN_LOCKER},
        {"single player level fails", NET_SINGLE, 0, 0, SESSION_LEVEL_FAILED, "Could not load level!", SCREEN_LOCATION},
        {"single player startup fails", NET_SINGLE, 0, 0, SESSION_STARTUP_ERROR, "Game startup error!", SCREEN_LOCATION},
        {"LAN client connects", NET_LAN_CLIENT, 0, 0, SESSION_OK, nullptr, SCREEN_CHOOSE_HUNTER},
        {"no server answers", NET_LAN_CLIENT, 0, 0, SESSION_CONNECT_FAILED, "Could not connect to server!", SCREEN_MULTIPLAYER},
        {"cancelled", NET_INTERNET_CLIENT, 0, 0, SESSION_CANCELLED, "Canceled by user!", SCREEN_MULTIPLAYER},
        {"wrong password", NET_INTERNET_CLIENT, 0, 0, SESSION_WRONG_PASSWORD, "Wrong password!", SCREEN_MULTIPLAYER},
        {"listen host loads", NET_LISTEN_HOST, 0, 1, 1, nullptr, SCREEN_CHOOSE_HUNTER},
        {"dedicated host loads", NET_DEDICATED, 0, 2, 1, nullptr, SCREEN_HUNT},
        {"host level fails", NET_LISTEN_HOST, 0, 0, 0, "Could not load the selected level.", SCREEN_MULTIPLAYER},
        {"host without a location", NET_LISTEN_HOST, 0, -1, 1, "Could not load the selected level.", SCREEN_MULTIPLAYER},
        {"host beyond the levels", NET_DEDICATED, 0, 99, 1, "Could not load the selected level.", SCREEN_MULTIPLAYER},
        {"next map loads", NET_INTERNET_CLIENT, 1, 0, 1, nullptr, SCREEN_CHOOSE_HUNTER},
        {"next map fails", NET_LAN_CLIENT, 1, 0, 0, "Could not load the selected level.", SCREEN_MULTIPLAYER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->netMode = c.netMode;
        // The callbacks capture these by reference, and a count left over from the row before
        // would break the exact comparisons below.
        int sessions = 0, levels = 0, announced = 0, requests = 0, stops = 0;
        // Through the reference the assignments change the defaults themselves. They come before
        // Enter, which creates the interface and opens the screen that needs them.
        tagInterfaceJobs& jobs = CUserInterface::DefaultJobs();
        jobs.startSession = [&](const char*, const char*, std::atomic<float>* p) {
            ++sessions;
            p->store(0.5f);
            return c.answer;
        };
        // The comma operator counts the call first and then yields the row's answer.
        jobs.changeLevel = [&](std::atomic<float>*) { return ++levels, c.answer; };
        jobs.announceLevelStart = [&](const char*) { return ++announced, 1; };
        jobs.onLevelRequested = [&](const char*, const float*, int) { return ++requests, c.answer; };
        jobs.stopGame = [&] { ++stops; };
        Enter(c.fromSummary);
        // After the location screen, which keeps its list's level in the profile while shown.
        game->database->GetPlayerProfile()->location = c.location;
        const int hosts = c.netMode == NET_LISTEN_HOST || c.netMode == NET_DEDICATED;
        if (!c.text) {
            EXPECT_TRUE(FramesUntilScreen(c.next)) << "still on " << ui->GetScreen();
            EXPECT_EQ(stops, 0);
        } else {
            // The frame in which the job ends is not fixed, so the wait is for the box's group.
            // The limit of 100 frames turns a box that never comes into a failed ASSERT instead of
            // an endless loop.
            for (int i = 0; i < 100 && ActiveGroup() != 5; ++i) Frame();
            ASSERT_EQ(ActiveGroup(), 5);
            EXPECT_EQ(ErrorText(), c.text);
            EXPECT_EQ(stops, 1);   // the session is stopped before the box shows
            EXPECT_NE(Find("MOUSE"), nullptr);
            Frames(2);   // the box's group comes back over two group passes
            // The press is held over one frame and no frame follows the release, so the press
            // alone has to close the box and reach the next screen.
            Key(KEY_ENTER, 1);
            Frame();
            Key(KEY_ENTER, 0);
            EXPECT_EQ(ui->GetScreen(), c.next);
        }
        // Hosts and arrivals from the summary open no session. For "next map loads" the counts are
        // sessions 0, requests 1, announced 0 and levels 0; for "dedicated host loads" they are 0,
        // 0, 1 and 1.
        EXPECT_EQ(sessions, !hosts && !c.fromSummary ? 1 : 0);
        EXPECT_EQ(requests, c.fromSummary ? 1 : 0);
        // Location 99 is outside as long as fewer than 100 levels are bundled. With it, as with
        // -1, neither the announcement nor the level load may happen.
        const int validLocation = c.location >= 0 && c.location < game->database->GetLevelCount();
        EXPECT_EQ(announced, hosts && validLocation ? 1 : 0);
        EXPECT_EQ(levels, hosts && validLocation ? 1 : 0);
        // The interface goes before the counters that its callbacks write to leave scope.
        ui.reset();
    }
}

// Net mode alone does not decide: an internet client gets the notice when it comes from the
// location screen, but not from the summary, where a level request takes the place of the connect.
TEST_F(LoadingScreenTest, TheConnectingNoticeIsForRemoteClientsOnly) {
    struct {
        int netMode, fromSummary, shown;
    } cases[] = {
        {NET_SINGLE, 0, 0}, {NET_LAN_CLIENT, 0, 1}, {NET_INTERNET_CLIENT, 0, 1},
        {NET_LISTEN_HOST, 0, 0}, {NET_INTERNET_CLIENT, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "net mode " << c.netMode << " from the summary " << c.fromSummary);
        game->netMode = c.netMode;
        Enter(c.fromSummary);
        Frame();   // the screen's first frame
        CControl* notice = Find("T_CONNECTING");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->IsVisible(), c.shown);
        int drawn = 0;   // as wrapped by the text control
        // With start position 0, rfind matches a prefix only, so the call holding the beginning of
        // the wrapped text counts however the rest is split into lines.
        for (const tagGrfxCall& call : Grfx()->calls)
            drawn += call.kind == tagGrfxCall::TEXT && call.text.rfind("Connecting to server, press ESC", 0) == 0;
        EXPECT_EQ(drawn > 0, c.shown == 1);
        ui.reset();
    }
}

TEST_F(LoadingScreenTest, TheScreenShowsATipAndEscapeOpensNoQuitBox) {
    game->netMode = NET_SINGLE;
    Enter(0);
    auto* tip = dynamic_cast<CStaticText*>(Find("S_TIP"));
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->GetText().empty());
    EXPECT_EQ(Find("QUIT_MSGBOX_B1"), nullptr);
    EXPECT_EQ(ui->GetScreenControls(), nullptr);
}

TEST_F(LoadingScreenTest, ALevelNamedDuringTheConnectIsLoadedInsideTheJob) {
    game->netMode = NET_INTERNET_CLIENT;
    // Both start at -1, which neither check accepts, so a session callback that was never run
    // cannot pass for a success.
    int stoppedDuringJob = -1, requestResult = -1;
    CUserInterface::DefaultJobs().onLevelRequested = [](const char*, const float*, int) { return 1; };
    CUserInterface::DefaultJobs().startSession = [&](const char*, const char*, std::atomic<float>*) {
        const float values[3] = {0, 0, 0};
        // The request is made inside the session callback, while the job is still under way. It
        // must return 1 there and then, and the running progress must not count as stopped.
        requestResult = ui->RequestLevelLoad("Pine Lake", values, 0);
        stoppedDuringJob = ui->IsProgressStopped();
        return SESSION_OK;
    };
    Enter(0);
    EXPECT_TRUE(FramesUntilScreen(SCREEN_CHOOSE_HUNTER));
    EXPECT_EQ(requestResult, 1);
    EXPECT_EQ(stoppedDuringJob, 0);
}

TEST_F(LoadingScreenTest, WithoutAProgressThreadTheJobStillRunsAndNothingIsStopped) {
    CProgressJob::StartHook() = [] { return 0; };
    game->netMode = NET_SINGLE;
    int stops = 0, sessions = 0;
    CUserInterface::DefaultJobs().stopGame = [&] { ++stops; };
    CUserInterface::DefaultJobs().startSession = [&](const char*, const char*, std::atomic<float>*) {
        return ++sessions, SESSION_OK;
    };
    Enter(0);
    EXPECT_TRUE(FramesUntilScreen(SCREEN_LOCKER));
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(stops, 0);
}

// The game's own jobs on the bundled data: a dedicated host loads "Moose River Flats" with
// its animals behind the loading screen and goes on to the hunt.
TEST_F(LoadingScreenTest, AHostLoadsTheBundledLevelBehindTheScreen) {
    const tagInterfaceJobs real = CUserInterface::GameJobs();
    CUserInterface::DefaultJobs().announceLevelStart = real.announceLevelStart;
    CUserInterface::DefaultJobs().changeLevel = real.changeLevel;
    // The fixture's player goes with its database. LoadGeneralFiles fills the empty one, and a new
    // player has to be added and selected before there is a profile to hold the location.
    delete game->database;
    game->database = new CDatabase;
    game->physics = new CFPSPhysics;
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1) << engine->Log();
    CDatabase* db = game->database;
    db->SelectPlayer(db->AddPlayer("Host"));
    CPlayerProfile* profile = db->GetPlayerProfile();
    ASSERT_NE(profile, nullptr);
    profile->location = -1;
    // The level is found by its description, not by a fixed index, and -1 remains if none matches.
    // The null check comes first because a std::string must not be built from a null pointer.
    for (int i = 0; i < db->GetLevelCount(); ++i)
        if (db->GetLevel(i)->description && std::string(db->GetLevel(i)->description) == "Moose River Flats")
            profile->location = i;
    ASSERT_GE(profile->location, 0);
    game->netMode = NET_DEDICATED;
    game->levelSeed = 2024;
    Enter(0);
    EXPECT_TRUE(FramesUntilScreen(SCREEN_HUNT, 300)) << engine->Log();
    EXPECT_EQ(game->GetLevelIndex(), profile->location);
    EXPECT_GT(game->GetAgentMap()->size(), 0u);
    EXPECT_EQ(ui->GetJobResult(), 1);
    // The interface whose job loaded the level goes first, then the animals, then the level
    // itself.
    ui.reset();
    game->RemoveAllAgents();
    game->UnloadLevel(0);
}
