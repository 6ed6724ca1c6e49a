#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/EngineTypes.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/InputBox.h"
#include "ui/ListBox.h"
#include "ui/LocationMap.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"
#include "ui/screens/Screen.h"

namespace {
constexpr int KEY_ENTER = 0x1C, KEY_ESCAPE = 1, KEY_Y = 0x15, KEY_N = 0x31, MOUSE_LEFT = 0xF0;

// The menus in front of a database with the bundled levels and no player yet; the session
// answers as a single-player start that succeeds.
class MenuJourneyTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        game->database = new CDatabase;
        ASSERT_GT(game->database->LoadLevels("Data\\Levels"), 0);
        CUserInterface::DefaultJobs().startSession = [this](const char*, const char*, std::atomic<float>* p) {
            ++sessions;
            if (p) p->store(1.0f);
            return SESSION_OK;
        };
        CUserInterface::DefaultJobs().stopGame = [this] { ++stops; };
    }

    CDatabase* Db() const { return game->database; }
    CFade* Fade() const { return dynamic_cast<CFade*>(Find("FADE")); }

    // Frames until the current screen's fade-in is over (its page runs); two at least, so
    // that the page has seen its keys up.
    void UntilRunning(int limit = 60) {
        Frames(2);
        for (int i = 0; i < limit && !(Fade() && Fade()->IsClear() && !Page()->IsFrozen()); ++i) Frame();
    }
    // The pointer is the last thing drawn, at the mouse.
    int PointerDrawnLastAt(int x, int y) const {
        const auto& calls = Grfx()->calls;
        return !calls.empty() && calls.back().kind == tagGrfxCall::BLIT && calls.back().x == static_cast<float>(x) &&
               calls.back().y == static_cast<float>(y);
    }
    void Click(int x, int y) {
        MouseAt(x, y);
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frame();
    }
    // Runs the screen with the mouse resting at (x, y) and checks the pointer each frame.
    void CheckPointer(int x, int y, const char* screen) {
        MouseAt(x, y);
        for (int i = 0; i < 3; ++i) {
            Frame();
            EXPECT_TRUE(PointerDrawnLastAt(x, y)) << screen;
        }
    }
    void AddProfile(const char* name) {
        ASSERT_TRUE(Find("B_ADD_NEW") && Find("B_ADD_NEW")->IsFocused());
        Press(KEY_ENTER);
        ASSERT_EQ(ActiveGroup(), 5);
        EXPECT_TRUE(Find("I_PLAYER_NAME")->IsFocused());
        Input()->Type(name);
        Frames(2);
        Click(418, 421);   // OK
    }

    int sessions = 0, stops = 0;
};
}  // namespace

// The menus part of the milestone: a new player adds his profile, chooses the quick hunt, a
// location, hour and speed, the loading screen starts the single-player session, he packs the
// rifle in the locker and the pin he drags on the map is remembered for the level and handed
// over; every screen of the road draws the pointer last.
TEST_F(MenuJourneyTest, FromTheLoginToAStartedSinglePlayerHunt) {
    ASSERT_GT(Db()->LoadItemProfiles("Data\\Items", "Profile.txt", nullptr, 0.0f), 0);
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
    UntilRunning();
    CheckPointer(600, 600, "login");
    EXPECT_FALSE(Find("B_SELECT")->IsEnabled());
    AddProfile("A/n");
    ASSERT_NE(Db()->GetPlayer("A n"), nullptr) << "the name is cleaned as it is typed";
    EXPECT_TRUE(Find("B_SELECT")->IsFocused());
    Frame();
    Press(KEY_ENTER);   // SELECT
    ASSERT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU));
    EXPECT_EQ(Db()->GetPlayerProfile()->name, "A n");
    EXPECT_EQ(game->GetNetMode(), NET_SINGLE);
    UntilRunning();
    EXPECT_TRUE(Find("B_CAMPAIGN")->IsFocused());
    CheckPointer(500, 100, "main menu");
    Click(161, 297);   // QUICK HUNT
    ASSERT_TRUE(FramesUntilScreen(SCREEN_QUICK_HUNT));
    EXPECT_EQ(game->GetHuntMode(), 1);
    EXPECT_EQ(ui->GetHunterListFlag(), 1);
    UntilRunning();
    CheckPointer(900, 80, "quick hunt");
    EXPECT_TRUE(Find("B_NEXT")->IsFocused());
    Press(KEY_ENTER);
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCATION));
    UntilRunning();
    CheckPointer(700, 60, "location");

    // Moose River Flats, 7 am, speed 10, through the controls' own list protocol.
    auto* levels = dynamic_cast<CListBox*>(Find("L_LOCATIONS"));
    ASSERT_NE(levels, nullptr);
    int moose = -1;
    for (int i = 0; i < levels->GetItemCount(); ++i)
        if (std::string(levels->GetItemText(i)) == "Moose River Flats") moose = i;
    ASSERT_GE(moose, 0);
    levels->SetSelection(moose);
    dynamic_cast<CListBox*>(Find("L_START_TIME"))->SelectByData(7);
    dynamic_cast<CListBox*>(Find("L_GAME_TIME"))->SelectByData(10);
    Frame();
    const int level = levels->GetSelectedData();
    EXPECT_EQ(Db()->GetPlayerProfile()->location, level);
    Click(846, 664);   // NEXT
    ASSERT_TRUE(FramesUntilScreen(SCREEN_TIPS));
    EXPECT_EQ(Db()->GetPlayerProfile()->firstDayHour, 7);
    EXPECT_EQ(Db()->GetPlayerProfile()->gameTimeMultiplier, 10.0f);
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCKER, 400));
    EXPECT_EQ(sessions, 1);

    // The level the session loaded.
    game->levelIndex = level;
    game->cellSize = 10.0f;
    game->mapCellsX = 2000;
    game->mapCellsZ = 1000;
    UntilRunning();
    CheckPointer(300, 500, "locker");
    // The Firearms category, then two presses on its first slot pack the rifle.
    for (int i = 0; i < 3; ++i) Click(1005, 157);
    Click(837, 228);
    Click(837, 228);
    const CHunterRecord* hunter = Db()->GetCurrentHunt();
    ASSERT_NE(hunter, nullptr);
    ASSERT_EQ(hunter->selectedItems.size(), 1u);
    EXPECT_EQ(hunter->items[static_cast<size_t>(hunter->selectedItems[0])], "Bolt-Action .30-06");
    Click(846, 664);   // NEXT
    ASSERT_TRUE(FramesUntilScreen(SCREEN_CHOOSE_MAP_LOCATION));
    UntilRunning();
    CheckPointer(100, 700, "start position");
    EXPECT_TRUE(Find("B_NEXT")->IsFocused());
    // Drag the pin to the map's bottom-right corner and beyond: it stops 150 m inside.
    MouseAt(500, 300);
    Frame();
    Key(MOUSE_LEFT, 1);
    Frames(2);
    MouseAt(1000, 700);
    Frames(2);
    Key(MOUSE_LEFT, 0);
    Frame();
    auto* map = dynamic_cast<CLocationMap*>(Find("POS_SELECT"));
    ASSERT_NE(map, nullptr);
    EXPECT_NEAR(map->GetU(), 0.925f, 1e-4f);
    EXPECT_NEAR(map->GetV(), 0.85f, 1e-4f);
    Click(846, 664);   // HUNT
    ASSERT_TRUE(FramesUntilScreen(SCREEN_HUNT));
    const auto& kept = Db()->GetPlayerProfile()->startPositions;
    ASSERT_EQ(kept.count(level), 1u);
    EXPECT_NEAR(kept.at(level).x, 0.925f, 1e-4f);
    EXPECT_NEAR(kept.at(level).z, 0.85f, 1e-4f);
    Frame();
    EXPECT_EQ(ui->GetMode(), UI_HAND_OVER);
    EXPECT_EQ(stops, 0);
}

// Y and N answer the login's delete box; clicks while a screen fades out change nothing.
TEST_F(MenuJourneyTest, TheDeleteBoxAnswersToItsKeysAndFadesIgnoreClicks) {
    Db()->AddPlayer("Bob");
    Db()->AddPlayer("Cy");
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
    UntilRunning();
    EXPECT_TRUE(Find("B_SELECT")->IsFocused());
    for (int key : {KEY_N, KEY_Y}) {
        Click(545, 416);   // DELETE
        ASSERT_EQ(ActiveGroup(), 6);
        Frame();
        Press(key);
        Frame();
        EXPECT_EQ(ActiveGroup(), 0);
        EXPECT_EQ(Db()->players.size(), key == KEY_N ? 2u : 1u);
    }
    Click(545, 303);    // SELECT: the fade-out starts
    ASSERT_TRUE(Page()->IsFrozen());
    const int current = Db()->currentPlayerId;
    Click(545, 358);    // ADD NEW during the fade
    EXPECT_NE(ActiveGroup(), 5);
    EXPECT_EQ(Db()->currentPlayerId, current);
    EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU));
}

// SELECT goes on by the start mode: the menus, connecting, or the launch server screen after
// the command line's match settings reached the profile.
TEST_F(MenuJourneyTest, SelectGoesOnByTheStartMode) {
    const int id = Db()->AddPlayer("Ann");
    struct {
        int mode;
        int next;
    } cases[] = {{START_MENUS, SCREEN_MAIN_MENU}, {START_JOIN, SCREEN_TIPS}, {START_LISTEN, SCREEN_LAUNCH_SERVER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        game->settings.startMode = c.mode;
        std::snprintf(game->settings.playerName, sizeof(game->settings.playerName), "%s", "ANN");
        std::snprintf(game->settings.serverName, sizeof(game->settings.serverName), "%s", "Test");
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_LOGIN), 1);
        UntilRunning();
        EXPECT_EQ(dynamic_cast<CListBox*>(Find("L_PLAYERS"))->GetSelectedData(), id);
        EXPECT_TRUE(Find("B_SELECT")->IsFocused());
        Press(KEY_ENTER);
        EXPECT_TRUE(Page()->IsFrozen()) << ui->GetScreenState();
        ASSERT_TRUE(FramesUntilScreen(c.next));
        if (c.mode == START_LISTEN) {
            EXPECT_STREQ(Db()->GetPlayerProfile()->serverName, "Test");
        }
        ui.reset();
    }
}

// A first hour and a speed the lists do not hold keep the profile's values on leaving.
TEST_F(MenuJourneyTest, ValuesTheSpinListsDoNotHoldAreKept) {
    Db()->SelectPlayer(Db()->AddPlayer("Ann"));
    Db()->GetPlayerProfile()->firstDayHour = 4;
    Db()->GetPlayerProfile()->gameTimeMultiplier = 15.0f;
    game->huntMode = 1;
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_LOCATION), 1);
    UntilRunning();
    Click(893, 730);   // BACK
    ASSERT_TRUE(FramesUntilScreen(SCREEN_QUICK_HUNT));
    EXPECT_EQ(Db()->GetPlayerProfile()->firstDayHour, 4);
    EXPECT_EQ(Db()->GetPlayerProfile()->gameTimeMultiplier, 15.0f);
}

// A profile without quick-hunt hunters shows an empty panel and no road on.
TEST_F(MenuJourneyTest, NoQuickHuntHunterLeavesNextDisabled) {
    Db()->SelectPlayer(Db()->AddPlayer("Ann"));
    Db()->GetPlayerProfile()->quickHunters.clear();
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_QUICK_HUNT), 1);
    UntilRunning();
    EXPECT_FALSE(Find("B_NEXT")->IsEnabled());
    Click(242, 685);   // the right arrow pages nothing
    Press(KEY_ENTER);
    Frames(20);
    EXPECT_EQ(ui->GetScreen(), SCREEN_QUICK_HUNT);
}

// Without a level extent the start point is neither stored nor handed over.
TEST_F(MenuJourneyTest, AStartPositionWithoutALevelKeepsTheStoredPoint) {
    Db()->SelectPlayer(Db()->AddPlayer("Ann"));
    game->levelIndex = 0;
    Db()->GetPlayerProfile()->startPositions[0] = {0.3f, 0.4f};
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_CHOOSE_MAP_LOCATION), 1);
    UntilRunning();
    auto* map = dynamic_cast<CLocationMap*>(Find("POS_SELECT"));
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->GetU(), 0.3f);
    Click(893, 730);   // BACK
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCKER));
    const CMapPosition kept = Db()->GetPlayerProfile()->startPositions[0];
    EXPECT_FLOAT_EQ(kept.x, 0.3f);
    EXPECT_FLOAT_EQ(kept.z, 0.4f);
    EXPECT_TRUE(std::isfinite(kept.x));
}

// The summary of a Best Trophy Hunt: ranked columns, the winner and his trophy with its
// ribbon, the message log, the chat box's focus; LEAVE GAME in single play stops the session.
TEST_F(MenuJourneyTest, TheHuntSummaryRanksShowsTheWinnerAndLeaves) {
    Db()->SelectPlayer(Db()->AddPlayer("Ann"));
    CAnimalProfile moose;
    moose.name = "Moose";
    moose.trophyFiles[0] = "Data\\Animals\\Moose\\Trophy.j3d";
    moose.weightMax[0] = 1000.0f;
    Db()->animals[0] = moose;
    game->gameType = GAME_BEST_TROPHY;
    game->messageLog = {"one", "[Bob] gg"};
    CPlayerResult a, b;
    a.name = "Al";
    a.trophies = 1;
    a.bestTrophyPoints = 40;
    a.totalPoints = -3;
    b.name = "%s Bo";
    b.trophies = 2;
    b.bestTrophyPoints = 90;
    b.totalPoints = 250;
    b.bestTrophy = "Moose";
    b.gender = 0;
    b.weight = 1020.4f;
    MakeInterface();
    ui->SetPlayerResults({a, b});
    ASSERT_EQ(ui->OpenScreen(SCREEN_HUNT_SUMMARY), 1);
    UntilRunning();
    EXPECT_EQ(ui->GetPlayerResults().front().name, "%s Bo");
    auto text = [&](const char* name) {
        auto* control = dynamic_cast<CStaticText*>(Find(name));
        return control ? control->GetText() : std::string("(none)");
    };
    EXPECT_EQ(text("T_WINNER"), "%s Bo");
    EXPECT_EQ(text("T_TROPHY_INFO"), "Moose Male (1020 pounds)");
    EXPECT_NE(Find("I_RIBBON"), nullptr);
    auto* credits = dynamic_cast<CListBox*>(Find("L_CREDITS"));
    ASSERT_NE(credits, nullptr);
    EXPECT_STREQ(credits->GetItemText(0), "250");
    EXPECT_STREQ(credits->GetItemText(1), "Illegal");
    auto* messages = dynamic_cast<CListBox*>(Find("L_MSGS"));
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->GetItemCount(), 2);
    game->messageLog.push_back("three");
    Frame();
    EXPECT_EQ(messages->GetItemCount(), 3);
    EXPECT_TRUE(Find("I_CHAT")->IsFocused());
    CheckPointer(640, 200, "hunt summary");
    EXPECT_GT(TextsOf("%s Bo"), 0);   // the name drawn as it is
    Click(831, 730);   // LEAVE GAME
    ASSERT_TRUE(FramesUntilScreen(SCREEN_MULTIPLAYER));
    EXPECT_EQ(stops, 1);
}

// A host's BACK from the location and LEAVE GAME from the summary ask first: N keeps the
// screen and the options, Y closes the session (and, on the location, stores nothing).
TEST_F(MenuJourneyTest, TheDisconnectBoxesAnswerToYAndN) {
    Db()->SelectPlayer(Db()->AddPlayer("Ann"));
    game->netMode = NET_LISTEN_HOST;
    game->gameType = GAME_MOST_POINTS;
    g_pGameClient = new CGameClient(1);
    struct {
        int screen;
        int back;   // design point of BACK / LEAVE GAME
        int backY;
        int after;
    } cases[] = {{SCREEN_LOCATION, 893, 730, SCREEN_LAUNCH_SERVER}, {SCREEN_HUNT_SUMMARY, 831, 730, SCREEN_MULTIPLAYER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        stops = 0;
        Db()->GetPlayerProfile()->firstDayHour = 6;
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(c.screen), 1);
        UntilRunning();
        if (c.screen == SCREEN_LOCATION) dynamic_cast<CListBox*>(Find("L_START_TIME"))->SelectByData(9);
        for (int key : {KEY_N, KEY_Y}) {
            Click(c.back, c.backY);
            ASSERT_EQ(ActiveGroup(), 5);
            auto* text = dynamic_cast<CStaticText*>(Find("DISCONNECT_MSGBOX_TEXT"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText(),
                      "This will close the server and disconnect all clients. Are you sure you want to disconnect?");
            CheckPointer(512, 600, "disconnect box");
            Press(key);
            Frame();
            if (key == KEY_N) {
                EXPECT_EQ(ActiveGroup(), 0);
                EXPECT_FALSE(Page()->IsFrozen());
            }
        }
        ASSERT_TRUE(FramesUntilScreen(c.after));
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(Db()->GetPlayerProfile()->firstDayHour, 6);
        ui.reset();
    }
    delete g_pGameClient;
    g_pGameClient = nullptr;
}
