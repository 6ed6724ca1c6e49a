/*
 * Drives the multiplayer menu, launch, join and lobby screens frame by frame with simulated
 * clicks, keys and hand-built server answers. The fixture replaces the interface's session start
 * and stop jobs with counters, so a test chooses the outcome through sessionResult and then reads
 * back the address and password that were handed over. The game and its player profile outlive the
 * interface, so a test can reset ui, open a screen again and see what was stored. Network settings
 * are global, so the fixture saves them, points searches at loopback and puts them back
 * afterwards.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <enet/enet.h>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "platform/UrlOpener.h"
#include "session/GameClient.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/InputBox.h"
#include "ui/ListBox.h"
#include "ui/RadioGroup.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"
#include "ui/screens/JoinGameScreen.h"
#include "ui/screens/Screen.h"

namespace {
// Mouse buttons go through the same Key call as keyboard keys, so all three codes share one number
// space.
constexpr int KEY_ENTER = 0x1C, KEY_Y = 0x15, MOUSE_LEFT = 0xF0;

// Builds the 76-byte status record that a server's answer carries. Each count gets a single byte,
// so values above 255 would wrap. Status(1, 4, 1, 4) is listed as "Moose River Flats - First
// Trophy Hunt - 1/4 (PASSWORD REQUIRED)", while flags of 0 describe a server without a password.
std::vector<unsigned char> Status(int gameType, int flags, unsigned players, unsigned maximum) {
    std::vector<unsigned char> s(76, 0);
    s[0] = 3;
    s[2] = static_cast<unsigned char>(gameType);
    s[3] = static_cast<unsigned char>(flags);
    s[4] = static_cast<unsigned char>(players);
    s[8] = static_cast<unsigned char>(maximum);
    // The 17 characters are copied without a terminator; the zero fill of the vector ends the name
    // at byte 29.
    std::memcpy(s.data() + 12, "Moose River Flats", 17);
    return s;
}

// The multiplayer screens in front of a database with one player; the session start and
// stop are the test's and counted.
class MultiplayerScreensTest : public InterfaceTest {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so members need values
    // that can be cleaned up from the start.
    void SetUp() override {
        InterfaceTest::SetUp();
        game->database = new CDatabase;
        ASSERT_GT(game->database->LoadLevels("Data\\Levels"), 0);
        game->database->SelectPlayer(game->database->AddPlayer("Ann"));
        // Stands in for the real session start. A null address or password is recorded as
        // "(null)", which keeps it distinct from an empty string. Progress is set to 1.0 at once,
        // and the result is whatever the test put in sessionResult before the click.
        CUserInterface::DefaultJobs().startSession = [this](const char* address, const char* password,
                                                            std::atomic<float>* p) {
            ++sessions;
            lastAddress = address ? address : "(null)";
            lastPassword = password ? password : "(null)";
            if (p) p->store(1.0f);
            return sessionResult;
        };
        CUserInterface::DefaultJobs().stopGame = [this] { ++stops; };
        saved = CNetConfig::Get();
        // The screens' own searches never broadcast: they go to a port this test holds and
        // that answers nothing.
        enet_initialize();
        // The zeroed address has port 0, so the bind lets the system pick a free port, and reading
        // the address back gives the number for the search settings. The socket stays open for the
        // whole test so that no other program can take the port and answer.
        silent = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        ASSERT_EQ(enet_socket_bind(silent, &address), 0);
        ASSERT_EQ(enet_socket_get_address(silent, &address), 0);
        CNetConfig::Get().lanSearchHost = "127.0.0.1";
        CNetConfig::Get().lanSearchPort = address.port;
    }
    // The socket is still ENET_SOCKET_NULL when SetUp stopped before creating it. The client
    // object is deleted here because the disconnect test leaves its last one in the global.
    void TearDown() override {
        if (silent != ENET_SOCKET_NULL) enet_socket_destroy(silent);
        CNetConfig::Get() = saved;
        delete g_pGameClient;
        g_pGameClient = nullptr;
        InterfaceTest::TearDown();
    }
    CPlayerProfile* Profile() const { return game->database->GetPlayerProfile(); }
    CFade* Fade() const { return dynamic_cast<CFade*>(Find("FADE")); }
    CListBox* List(const char* name) const { return dynamic_cast<CListBox*>(Find(name)); }
    CInputBox* Box(const char* name) const { return dynamic_cast<CInputBox*>(Find(name)); }
    // A missing control, or one of another type, gives "(none)", so a comparison fails with a
    // readable message instead of crashing on a null pointer.
    std::string Text(const char* name) const {
        auto* text = dynamic_cast<CStaticText*>(Find(name));
        return text ? text->GetText() : std::string("(none)");
    }
    // Null unless the join screen is the current one, and the tests use the result unchecked, so
    // call it only while that screen is open.
    CJoinGameScreen* Join() const { return dynamic_cast<CJoinGameScreen*>(ui->GetScreenObject()); }
    // Reuses an existing interface; a test that wants a fresh one calls ui.reset() first. The
    // ASSERT returns from this helper only, not from the calling test.
    void Open(int screen) {
        if (!ui) MakeInterface();
        ASSERT_EQ(ui->OpenScreen(screen), 1);
        ui->SetScreenState(STATE_ENTERED);
        UntilRunning();
    }
    // Waits until the fade is below 0.8 and the page accepts input, then runs twelve more frames
    // to settle. It gives up silently after limit frames, so with the default it runs at most 2 +
    // 60 + 12 = 74. Without a FADE control the early exit is never taken.
    void UntilRunning(int limit = 60) {
        Frames(2);
        for (int i = 0; i < limit && !(Fade() && Fade()->GetLevel() < 0.8f && !Page()->IsFrozen()); ++i) Frame();
        Frames(12);
    }
    // A click in design pixels of the 1024 x 768 grid (the fixture's video mode).
    void Click(int x, int y) {
        // Moving, pressing and releasing each get their own frame, so the interface sees every
        // state; within a single frame the press could be lost.
        MouseAt(x, y);
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frame();
    }
    void ClickControl(const char* name) {
        CControl* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        float l, t, r, b;
        control->GetRect(&l, &t, &r, &b);
        // The rectangle is in fractions of the screen. The centre is (l + r) / 2 * 1024, hence the
        // factor 512, and likewise 384 for the height of 768. A control from 0.25 to 0.75 across
        // is clicked at x = 512.
        Click(static_cast<int>((l + r) * 512.0f), static_cast<int>((t + b) * 384.0f));
    }
    // The text goes to the input device and not to a named box, so the intended box must already
    // be taking the keyboard.
    void TypeInto(const char* text) {
        Input()->Type(text);
        Frames(2);
    }

    int sessions = 0, stops = 0, sessionResult = SESSION_OK;
    std::string lastAddress, lastPassword;
    CNetConfig saved;
    ENetSocket silent = ENET_SOCKET_NULL;
};
}  // namespace

// LAUNCH SERVER leaves the mode at NET_SINGLE, since the choice between listen and dedicated host
// is made on the launch screen itself.
TEST_F(MultiplayerScreensTest, TheMenuSetsTheNetModeAndAFailingBrowserKeepsTheGame) {
    struct {
        const char* button;
        int netMode, screen;
    } cases[] = {{"B_JOIN_LOCAL_GAME", NET_LAN_CLIENT, SCREEN_JOIN_GAME},
                 {"B_JOIN_INTERNET_GAME", NET_INTERNET_CLIENT, SCREEN_JOIN_GAME},
                 {"B_LAUNCH_SERVER", NET_SINGLE, SCREEN_LAUNCH_SERVER},
                 {"B_BACK", NET_SINGLE, SCREEN_MAIN_MENU}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Mode and interface are both reset, so one button's result cannot pass for the next
        // one's.
        game->netMode = NET_SINGLE;
        ui.reset();
        Open(SCREEN_MULTIPLAYER);
        EXPECT_TRUE(Find("B_LAUNCH_SERVER")->IsFocused());
        ClickControl(c.button);
        ASSERT_TRUE(FramesUntilScreen(c.screen));
        EXPECT_EQ(game->netMode, c.netMode);
    }
    int opened = 0;
    // The comma expression returns 0 after counting, which reports a failed opening.
    SetUrlOpener([&](const char*) { return ++opened, 0; });
    ui.reset();
    Open(SCREEN_MULTIPLAYER);
    ClickControl("LAUNCH_GAMESPY");
    Frames(30);
    EXPECT_EQ(ui->GetScreen(), SCREEN_MULTIPLAYER) << "no page set, or a failing opener, keeps the menu";
    EXPECT_FALSE(Page()->IsFrozen());
    // The opener refers to a local variable, so it must be removed before the test returns.
    SetUrlOpener(nullptr);
}

TEST_F(MultiplayerScreensTest, LaunchServerStoresTheFormOnEveryWayOutAndShowsAFailedStart) {
    Open(SCREEN_LAUNCH_SERVER);
    EXPECT_TRUE(Find("B_NEXT")->IsFocused());
    EXPECT_EQ(dynamic_cast<CRadioGroup*>(Find("RG_GAME_TYPE"))->GetSelected(), 2);
    EXPECT_TRUE(Box("I_PASSWORD")->IsMasked());
    EXPECT_STREQ(Box("I_SERVER_NAME")->GetText(), "Unnamed Hunt");
    Box("I_SERVER_NAME")->SetText("Elk Ridge");
    Box("I_PASSWORD")->SetText("pw");
    Box("I_MAX_PLAYERS")->SetText("4");
    dynamic_cast<CRadioGroup*>(Find("RG_GAME_TYPE"))->Select(0);
    Frames(2);
    EXPECT_EQ(TextsOf("pw"), 0) << "the password is drawn masked";
    EXPECT_GT(TextsOf("**"), 0);
    // The result has to be set before the click, because the job returns it when the screen starts
    // the session.
    sessionResult = SESSION_SERVER_FAILED;
    ClickControl("B_NEXT");
    Frames(30);
    EXPECT_EQ(ui->GetScreen(), SCREEN_LAUNCH_SERVER);
    EXPECT_EQ(ActiveGroup(), 5);
    EXPECT_EQ(Text("ERROR_MSGBOX_TEXT"), "Could not start server!");
    // A failed start is followed by one stop, and the form has already reached the profile and the
    // game by then.
    EXPECT_EQ(stops, 1);
    EXPECT_STREQ(Profile()->serverName, "Elk Ridge");
    EXPECT_EQ(game->netMode, NET_LISTEN_HOST);
    EXPECT_EQ(game->GetGameType(), GAME_FIRST_TROPHY);
    Press(KEY_ENTER);   // OK of the box
    Frames(2);
    EXPECT_EQ(ActiveGroup(), 0);
    sessionResult = SESSION_OK;
    ClickControl("B_NEXT");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCATION));
    // One failed and one successful attempt make two.
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(Profile()->maxPlayers, 4);
    EXPECT_STREQ(Profile()->password, "pw");
    EXPECT_EQ(engine->Log().find("pw\""), std::string::npos);

    // BACK keeps what was typed and ticked too.
    game->netMode = NET_SINGLE;
    ui.reset();
    Open(SCREEN_LAUNCH_SERVER);
    EXPECT_STREQ(Box("I_SERVER_NAME")->GetText(), "Elk Ridge");
    // An empty number field is stored as 0.
    Box("I_TIME_LIMIT")->SetText("");
    Find("C_DEDICATED")->SetValue(1);
    ClickControl("B_BACK");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_MULTIPLAYER));
    EXPECT_EQ(Profile()->timeLimit, 0);
    EXPECT_EQ(Profile()->dedicated, 1);
    EXPECT_EQ(game->netMode, NET_DEDICATED);
    // BACK stores the form but starts no session, so the count is unchanged.
    EXPECT_EQ(sessions, 2);
}

// Answers are fed straight into the screen, so the row layout and the password box are tested
// without a server.
TEST_F(MultiplayerScreensTest, JoinIsEnabledWithASelectionAndAskesForThePassword) {
    game->netMode = NET_LAN_CLIENT;
    Open(SCREEN_JOIN_GAME);
    EXPECT_TRUE(Find("B_SEARCH")->IsFocused());
    EXPECT_FALSE(Find("B_JOIN")->IsEnabled());
    const std::vector<unsigned char> open = Status(1, 0, 1, 4), locked = Status(1, 4, 1, 4);
    ASSERT_EQ(Join()->TakeAnswer(open.data(), 76, "10.0.0.5:23456", "Open Camp"), 1);
    // One byte short of the full record, so the answer is refused and adds no rows.
    ASSERT_EQ(Join()->TakeAnswer(locked.data(), 75, "10.0.0.6:23456", "Short"), 0);
    ASSERT_EQ(Join()->TakeAnswer(locked.data(), 76, "10.0.0.7:23456", "Elk Ridge"), 1);
    Frame();
    // Each accepted server takes two rows, so two servers give four, and row 2 is the first row of
    // the second server. The first row is selected without a click, which is what enables JOIN.
    EXPECT_EQ(List("L_SERVERS")->GetItemCount(), 4);
    EXPECT_EQ(List("L_SERVERS")->GetSelection(), 0);
    EXPECT_TRUE(Find("B_JOIN")->IsEnabled());
    EXPECT_STREQ(List("L_SERVERS")->GetItemText(2), "Elk Ridge (10.0.0.7:23456)");

    // SEARCH again: the rows go, the data words of new rows continue.
    ClickControl("B_SEARCH");
    Frame();
    EXPECT_EQ(List("L_SERVERS")->GetItemCount(), 0);
    EXPECT_FALSE(Find("B_JOIN")->IsEnabled());
    ASSERT_EQ(Join()->TakeAnswer(locked.data(), 76, "10.0.0.7:23456", "Elk Ridge"), 1);
    // The two servers of the first search used 0 and 1, so this one gets 2 even though the list
    // was emptied. Row 1 carries the same number as row 0, which is how either row leads to the
    // same server.
    EXPECT_EQ(List("L_SERVERS")->GetItemData(1), 2);
    List("L_SERVERS")->SetSelection(1);   // the second row joins the same server
    // A password typed earlier is offered again in the box; clearing it disables OK until
    // something is typed.
    ui->SetTypedJoinPassword("old");
    ClickControl("B_JOIN");
    EXPECT_EQ(ActiveGroup(), 7);
    EXPECT_STREQ(Box("PASSWD_MSGBOX_TEXT_INPUT")->GetText(), "old");
    EXPECT_TRUE(Box("PASSWD_MSGBOX_TEXT_INPUT")->IsMasked());
    Box("PASSWD_MSGBOX_TEXT_INPUT")->SetText("");
    Frames(2);
    EXPECT_FALSE(Find("PASSWD_MSGBOX_B1")->IsEnabled());
    TypeInto("pw");
    EXPECT_TRUE(Find("PASSWD_MSGBOX_B1")->IsEnabled());
    Click(428, 438);   // OK, where the program runs click it
    ASSERT_TRUE(FramesUntilScreen(SCREEN_TIPS));
    EXPECT_EQ(ui->GetJoinAddress(), "10.0.0.7:23456");
    EXPECT_EQ(ui->GetJoinPassword(), "pw");

    // A server without the password flag is joined with none.
    ui.reset();
    Open(SCREEN_JOIN_GAME);
    ASSERT_EQ(Join()->TakeAnswer(open.data(), 76, "10.0.0.5:23456", "Open Camp"), 1);
    EXPECT_EQ(ui->GetTypedJoinPassword(), "");
}

TEST_F(MultiplayerScreensTest, TheFavoritesPanelAddsRemovesSelectsAndIsWrittenOnLeaving) {
    {
        std::filesystem::create_directories(engine->Folder().File("Profiles"));
        // Binary mode keeps the mixed line ends exactly as written on every platform. The
        // enclosing block closes the stream, so the file is complete before the screen opens.
        std::ofstream out(engine->Folder().File("Profiles/Favorites.txt"), std::ios::binary);
        out << "127.0.0.1\r\n\n10.0.0.9\n";
    }
    game->netMode = NET_INTERNET_CLIENT;
    Open(SCREEN_JOIN_GAME);
    EXPECT_EQ(List("L_SERVERS")->GetItemCount(), 0);
    EXPECT_FALSE(Find("B_FAV_SELECT")->IsVisible());
    // For an Internet client SEARCH opens the favourites panel, where a local search would clear
    // the list and ask again.
    ClickControl("B_SEARCH");
    Frame();
    ASSERT_EQ(ActiveGroup(), 5);
    EXPECT_TRUE(Find("B_FAV_SELECT")->IsVisible());
    EXPECT_FLOAT_EQ(Fade()->GetLevel(), 0.75f);
    // The file has three lines, but the empty one makes no row.
    ASSERT_EQ(List("L_FAVORITES")->GetItemCount(), 2);
    EXPECT_STREQ(List("L_FAVORITES")->GetItemText(0), "127.0.0.1") << "the carriage return is dropped";
    List("L_FAVORITES")->SetSelection(1);
    ClickControl("B_FAV_REMOVE");
    EXPECT_EQ(List("L_FAVORITES")->GetItemCount(), 1);
    // Removing the last row moves the selection back to the row that remains.
    EXPECT_EQ(List("L_FAVORITES")->GetSelection(), 0);
    ClickControl("B_FAV_ADD");
    ASSERT_EQ(ActiveGroup(), 6);
    Frame();
    EXPECT_FALSE(Find("ADDRESS_MSGBOX_B1")->IsEnabled());
    ClickControl("ADDRESS_MSGBOX_B2");
    EXPECT_EQ(ActiveGroup(), 5);
    List("L_FAVORITES")->SetSelection(0);
    ClickControl("B_FAV_SELECT");
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_FLOAT_EQ(Fade()->GetLevel(), 0.0f);
    // An address saved without a port gets 23456 appended when it is selected.
    EXPECT_EQ(Join()->GetSearchAddress(), "127.0.0.1:23456");
    ClickControl("B_BACK");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_MULTIPLAYER));
    std::ifstream in(engine->Folder().File("Profiles/Favorites.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "127.0.0.1\n");
}

// The screen before the lobby decides whether the message appears, so this test goes through
// OpenScreen and SetScreen by hand instead of using Open.
TEST_F(MultiplayerScreensTest, TheLobbyShowsTheMessageOfTheDayOnlyFromTheConnectingScreen) {
    // The percent signs would be expanded, or worse, if the message were ever used as a format
    // string.
    std::strcpy(game->GetMOTD(), "Welcome to Elk Ridge. %s %n are drawn as they are.");
    game->netMode = NET_LAN_CLIENT;
    // A negative hunt time is the countdown to the start: -60 is shown as 60 seconds.
    game->huntTime = -60.0f;
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_TIPS), 1);
    ASSERT_EQ(ui->SetScreen(SCREEN_CHOOSE_HUNTER), 1);
    UntilRunning();
    EXPECT_EQ(ActiveGroup(), 6);
    EXPECT_EQ(Text("MOTD_MSGBOX_TEXT"), "Welcome to Elk Ridge. %s %n are drawn as they are.");
    EXPECT_EQ(Text("S_CONNECTING"), "Game will begin in 60 seconds.");
    ClickControl("MOTD_MSGBOX_B1");
    EXPECT_EQ(ActiveGroup(), 0);
    // The rows: the default campaign hunter, then the five quick-hunt hunters.
    CListBox* hunters = List("L_HUNTERS");
    ASSERT_GE(hunters->GetItemCount(), 2);
    EXPECT_EQ(hunters->GetSelection(), 0);
    hunters->SetSelection(1);
    Frame();
    EXPECT_EQ(game->GetHuntMode(), 1);
    // The campaign hunter takes row 0, so list row 1 is quick hunter 0.
    EXPECT_EQ(Profile()->quickHunter, 0);
    EXPECT_NE(std::string(hunters->GetItemText(1)).find(" (quick-hunt)"), std::string::npos);
    ClickControl("B_NEXT");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCKER));
    EXPECT_EQ(Profile()->lobbyRow, 1);

    ui.reset();
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_HUNT_SUMMARY), 1);
    ASSERT_EQ(ui->SetScreen(SCREEN_CHOOSE_HUNTER), 1);
    UntilRunning();
    // Coming from the hunt summary, the box is not merely hidden: its controls do not exist. The
    // selection below comes from the lobbyRow stored by NEXT.
    EXPECT_EQ(Find("MOTD_MSGBOX_B1"), nullptr);
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(List("L_HUNTERS")->GetSelection(), 1);

    // A message that fills its whole field, without its end, is shown to 255 characters.
    std::memset(game->GetMOTD(), 'm', 256);
    ui.reset();
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_TIPS), 1);
    ASSERT_EQ(ui->SetScreen(SCREEN_CHOOSE_HUNTER), 1);
    EXPECT_EQ(Text("MOTD_MSGBOX_TEXT"), std::string(255, 'm'));
    // Ends the string again, so that later readers of the field do not run past it.
    game->GetMOTD()[0] = 0;
}

TEST_F(MultiplayerScreensTest, TheLobbysDisconnectBoxSpeaksToHostAndClient) {
    // The mode stays the same for both cases; the wording follows the host flag given to the
    // client object.
    game->netMode = NET_LISTEN_HOST;
    struct {
        int host;
        const char* text;
    } cases[] = {{1, "This will close the server and disconnect all clients. Are you sure you want to disconnect?"},
                 {0, "This will disconnect from the server. Are you sure you want to disconnect?"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        delete g_pGameClient;
        g_pGameClient = new CGameClient(c.host);
        stops = 0;
        ui.reset();
        Open(SCREEN_CHOOSE_HUNTER);
        ClickControl("B_BACK");
        ASSERT_EQ(ActiveGroup(), 5);
        EXPECT_EQ(Text("DISCONNECT_MSGBOX_TEXT"), c.text);
        // The focus is on the second button, so Enter would not confirm by accident, while the Y
        // key answers yes directly.
        EXPECT_TRUE(Find("DISCONNECT_MSGBOX_B2")->IsFocused());
        Press(KEY_Y);
        ASSERT_TRUE(FramesUntilScreen(SCREEN_MULTIPLAYER));
        EXPECT_EQ(stops, 1);
    }
}

// A real server on loopback: the join screen's local search finds it, JOIN asks for its
// password, and the connecting screen is asked to join that address with it.
TEST_F(MultiplayerScreensTest, TheLocalSearchFindsALoopbackServerAndJoinsItWithThePassword) {
    CNetConfig& config = CNetConfig::Get();
    config.bindHost = "127.0.0.1";
    config.lanSearchHost = "127.0.0.1";
    // A short interval lets the search ask many times within the five seconds, so a single lost
    // packet does not fail the test.
    config.searchResendInterval = 0.05;
    CEnetServer server;
    ASSERT_EQ(server.Start("Elk Ridge", 0, 0), 1);
    // The port is known once the server has started, and it must replace the fixture's silent port
    // before the screen opens and begins searching.
    config.lanSearchPort = server.GetPort();
    const std::vector<unsigned char> status = Status(1, 4, 1, 4);
    server.SetServerStatus(status.data(), 76);
    const std::string address = "127.0.0.1:" + std::to_string(server.GetPort());

    game->netMode = NET_LAN_CLIENT;
    // Open is not used here because its frames would run without server.Receive(), leaving the
    // requests unanswered.
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_JOIN_GAME), 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Server and screen share this thread, so each turn lets the server read requests and then the
    // screen read answers. The loop ends at two rows, one server's worth, or after five seconds.
    while (List("L_SERVERS")->GetItemCount() < 2 && std::chrono::steady_clock::now() < end) {
        server.Receive();
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(List("L_SERVERS")->GetItemCount(), 2);
    EXPECT_EQ(std::string(List("L_SERVERS")->GetItemText(0)), "Elk Ridge (" + address + ")");
    EXPECT_STREQ(List("L_SERVERS")->GetItemText(1),
                 "   - Moose River Flats - First Trophy Hunt - 1/4 (PASSWORD REQUIRED)");
    UntilRunning();
    // Relies on the automatic selection of the first row, as nothing is selected by hand.
    ClickControl("B_JOIN");
    ASSERT_EQ(ActiveGroup(), 7);
    TypeInto("pw");
    ClickControl("PASSWD_MSGBOX_B1");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_TIPS));
    // The limit is raised to 400 frames for the connecting screen. The replaced job reports
    // success at once, so the address and password below are what the screen passed on, not proof
    // of a connection.
    ASSERT_TRUE(FramesUntilScreen(SCREEN_CHOOSE_HUNTER, 400));
    EXPECT_EQ(lastAddress, address);
    EXPECT_EQ(lastPassword, "pw");
    server.Stop();
}
