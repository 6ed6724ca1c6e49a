#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <enet/enet.h>
#include <algorithm>
#include <atomic>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Strings.h"
#include "engine/backend/null/NullGrfx.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/MultiplayerScript.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/ProgramInstance.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"
#include "ui/ControlManager.h"
#include "ui/screens/LocationScreen.h"

namespace {
using journey::CScript;
using programinstance::CInstance;
using programinstance::FreePort;

// The row of "Moose River Flats" in the location list and the list's row height.
const journey::CLevelLayout& MooseRow() {
    static const journey::CLevelLayout layout("Moose River Flats");
    return layout;
}

// A login that adds a profile and selects it, then MULTIPLAYER.
void LoginToMultiplayer(CScript& s, const char* name) {
    s.At(120);
    s.Key("0x1C");   // ADD NEW
    s.Wait(20);
    s.Text(name);
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    s.Key("0x1C");   // SELECT
    s.Wait(60);
    journey::Multiplayer(s);
    s.Wait(60);
}

// The locker's road on: its NEXT. (The locker screen is another part's; these are its only steps.)
void PassTheLocker(CScript& s) {
    s.Click(846, 664);   // locker: NEXT
    s.Wait(20);
    s.Key("0x0F");   // the no-weapon box: Tab to YES
    s.Key("0x1C");   // and Enter
    s.Wait(60);
}

// The lobby's second row: the first "(quick-hunt)" hunter after the default campaign hunter.
void ChooseFirstQuickHunter(CScript& s, int rowHeight) {
    s.ClickScreen(CScript::X(600), CScript::Y(160) + rowHeight + rowHeight / 2);
    s.Wait(5);
}

// The host: a new profile, LAUNCH SERVER as "Elk Ridge" with password "pw", First Trophy and
// 4 players, the first location, the lobby and locker into the hunt; it stays in the hunt
// until the test gives `leave`, then goes with Escape and Y, BACK, QUIT and Y. A dedicated
// host stays in its console until the test stops it.
enum { HOST_MENUS, HOST_COMMAND_LINE, HOST_DEDICATED };

std::string HostScript(CInstance& host, const std::string& leave, int kind = HOST_MENUS) {
    const int rowHeight = MooseRow().rowHeight, row = MooseRow().level.row;
    CScript s;
    if (kind == HOST_COMMAND_LINE) {
        s.At(120);
        s.Key("0x1C");   // ADD NEW
        s.Wait(20);
        s.Text("Hal");
        s.Wait(10);
        s.Click(418, 421);   // OK
        s.Wait(20);
        s.Key("0x1C");   // SELECT: a command-line host goes to the launch screen
        s.Wait(60);
        s.Click(846, 664);   // NEXT
    } else {
        LoginToMultiplayer(s, "Hal");
        s.Key("0x1C");   // LAUNCH SERVER has the focus
        s.Wait(60);
        journey::LaunchServer(s, "Elk Ridge", kind == HOST_MENUS ? "pw" : nullptr, "4", kind == HOST_DEDICATED);
    }
    s.Wait(60);
    s.ClickScreen(CScript::X(150), CScript::Y(154) + rowHeight * row + rowHeight / 2);
    s.Wait(5);
    s.Click(846, 664);   // location: NEXT
    if (kind == HOST_DEDICATED) return s.text;   // the dedicated server runs its console; the test ends it
    s.Hold(host.Cue("Screen 20 entered."));   // the level loaded: the lobby
    s.Wait(60);
    s.Key("0x1C");   // the message of the day: OK
    s.Wait(20);
    ChooseFirstQuickHunter(s, rowHeight);
    s.Click(846, 664);   // lobby: NEXT
    s.Wait(60);
    PassTheLocker(s);
    s.Click(846, 664);   // start position: HUNT
    s.Hold(host.Cue("Screen 14 entered."));
    s.Wait(100);
    s.Hold(leave);
    s.Key("1");      // Escape in the hunt
    s.Wait(20);
    s.Key("0x15");   // Y
    s.Hold(host.Cue("Screen 11 entered."));
    s.Wait(60);
    s.Click(893, 730);   // multiplayer: BACK
    s.Wait(60);
    s.Click(893, 730);   // main menu: QUIT
    s.Wait(20);
    s.Key("0x15");
    s.Wait(200);
    s.Close();
    return s.text;
}

// The client: a new profile, JOIN LOCAL GAME, JOIN the first server found (with the password
// when one is given), the message of the day, NEXT through the lobby and locker into the hunt
// for the given frames, then out as the host goes.
enum { JOIN_LOCAL, JOIN_INTERNET, JOIN_COMMAND_LINE };

std::string ClientScript(CInstance& client, const char* password, int huntFrames, int kind = JOIN_LOCAL) {
    const int rowHeight = MooseRow().rowHeight;
    CScript s;
    if (kind == JOIN_COMMAND_LINE) {
        s.At(120);
        s.Key("0x1C");   // ADD NEW
        s.Wait(20);
        s.Text("Cal");
        s.Wait(10);
        s.Click(418, 421);   // OK
        s.Wait(20);
        s.Key("0x1C");   // SELECT: "-connect:" goes to the connecting screen
    } else {
        LoginToMultiplayer(s, "Cal");
        if (kind == JOIN_INTERNET) {
            journey::JoinInternetGame(s);
            s.Wait(60);
            s.Click(685, 596);   // SEARCH: the favourites panel
            s.Wait(20);
            s.ClickScreen(CScript::X(400), CScript::Y(151) + rowHeight + rowHeight / 2);   // "10.0.0.9"
            s.Wait(5);
            s.Click(581, 644);   // REMOVE
            s.Wait(5);
            s.Click(196, 644);   // SELECT the one left
        } else {
            journey::JoinLocalGame(s);
        }
        // The server's answer comes when it comes: JOIN once it is listed.
        journey::JoinListed(s, client.Cue("Join: listed"), password);
    }
    s.Hold(client.Cue("Screen 20 entered."));   // connected and loaded: the lobby
    s.Wait(60);
    s.Key("0x1C");   // the message of the day: OK
    s.Wait(60);
    ChooseFirstQuickHunter(s, rowHeight);
    s.Click(846, 664);   // lobby: NEXT
    s.Wait(60);
    PassTheLocker(s);
    s.Click(846, 664);   // start position: HUNT
    s.Hold(client.Cue("Screen 14 entered."));
    s.Wait(huntFrames);
    s.Key("1");
    s.Wait(20);
    s.Key("0x15");
    s.Hold(client.Cue("Screen 11 entered."));
    s.Wait(60);
    s.Click(893, 730);   // multiplayer: BACK
    s.Wait(60);
    s.Click(893, 730);   // QUIT
    s.Wait(20);
    s.Key("0x15");
    s.Wait(200);
    s.Close();
    return s.text;
}

// How long a step of a run may take at most: the runs go by cues, these only bound a stuck one.
constexpr double START_SECONDS = 200.0, RUN_SECONDS = 250.0;
}  // namespace

// Two instances of the real program over loopback, both from the menus: the host launches
// "Elk Ridge" with a password; the client finds it by the local search, joins with the
// password, sees the message of the day and both go through lobby and locker into the hunt.
TEST(MultiplayerProgramRun, AListenHostAndAClientMeetFromTheMenus) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    CInstance host(port), client(port);
    const std::string clientDone = host.Signal("client-done");
    std::ofstream(host.Folder().File("MOTD.TXT")) << "Welcome to Elk Ridge.";
    host.Start(HostScript(host, clientDone));
    ASSERT_TRUE(host.WaitForLog("Screen 14 entered.", START_SECONDS)) << host.Log();
    client.Start(ClientScript(client, "pw", 300));
    EXPECT_EQ(client.Wait(RUN_SECONDS), 0) << client.Log();
    host.Give(clientDone);
    EXPECT_EQ(host.Wait(RUN_SECONDS), 0) << host.Log();

    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string clientLog = client.Log(), hostLog = host.Log();
    EXPECT_NE(clientLog.find("Join: listed \"Elk Ridge (" + address + ")\" \"   - "), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find(" - First Trophy Hunt - 1/4 (PASSWORD REQUIRED)\""), std::string::npos) << clientLog;
    const std::vector<int> hostExpected = {0, 1, 2, 11, 12, 8, 21, 20, 9, 19, 14};
    const std::vector<int> clientExpected = {0, 1, 2, 11, 13, 21, 20, 9, 19, 14};
    std::vector<int> hostScreens = journey::ScreensOf(hostLog), clientScreens = journey::ScreensOf(clientLog);
    ASSERT_GE(hostScreens.size(), hostExpected.size()) << hostLog;
    ASSERT_GE(clientScreens.size(), clientExpected.size()) << clientLog;
    EXPECT_EQ(std::vector<int>(hostScreens.begin(), hostScreens.begin() + hostExpected.size()), hostExpected) << hostLog;
    EXPECT_EQ(std::vector<int>(clientScreens.begin(), clientScreens.begin() + clientExpected.size()), clientExpected)
        << clientLog;
    EXPECT_EQ(hostLog.find("pw\""), std::string::npos) << "the password is never logged";
}

// The same client with a wrong password ends on the connecting screen's "Wrong password!"
// box, and its OK leads to the multiplayer menu.
TEST(MultiplayerProgramRun, AWrongPasswordEndsOnTheConnectingScreensBox) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    CInstance host(port), client(port);
    const std::string clientDone = host.Signal("client-done");
    std::ofstream(host.Folder().File("MOTD.TXT")) << "Welcome to Elk Ridge.";
    host.Start(HostScript(host, clientDone));
    ASSERT_TRUE(host.WaitForLog("Screen 14 entered.", START_SECONDS)) << host.Log();
    CScript s;
    LoginToMultiplayer(s, "Cal");
    journey::JoinLocalGame(s);
    journey::JoinListed(s, client.Cue("Join: listed"), "nope");
    s.Hold(client.Cue("Wrong password!"));
    s.Wait(20);
    s.Key("0x1C");   // the error box: OK
    s.Wait(60);
    s.Click(893, 730);   // multiplayer: BACK
    s.Wait(60);
    s.Click(893, 730);   // QUIT
    s.Wait(20);
    s.Key("0x15");
    s.Wait(200);
    s.Close();
    client.Start(s.text);
    EXPECT_EQ(client.Wait(RUN_SECONDS), 0) << client.Log();
    host.Give(clientDone);
    const std::string log = client.Log();
    EXPECT_NE(log.find("Wrong password!"), std::string::npos) << log;
    const std::vector<int> expected = {0, 1, 2, 11, 13, 21, 11, 2, 15};
    EXPECT_EQ(journey::ScreensOf(log), expected) << log;
    EXPECT_EQ(host.Wait(RUN_SECONDS), 0) << host.Log();
}

// The Internet variant: the favourites file written elsewhere (CR LF, an empty line), REMOVE
// of the second address and SELECT of the first list the server; JOIN connects, and the file
// holds the one address left.
TEST(MultiplayerProgramRun, TheInternetVariantJoinsAFavourite) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    CInstance host(port), client(port);
    const std::string clientDone = host.Signal("client-done");
    std::ofstream(host.Folder().File("MOTD.TXT")) << "Welcome to Elk Ridge.";
    host.Start(HostScript(host, clientDone));
    ASSERT_TRUE(host.WaitForLog("Screen 14 entered.", START_SECONDS)) << host.Log();
    const std::string favourite = "127.0.0.1:" + std::to_string(port);
    std::filesystem::create_directories(client.Folder().File("Profiles"));
    std::ofstream(client.Folder().File("Profiles/Favorites.txt"), std::ios::binary) << favourite << "\r\n\n10.0.0.9\n";
    client.Start(ClientScript(client, "pw", 300, JOIN_INTERNET));
    EXPECT_EQ(client.Wait(RUN_SECONDS), 0) << client.Log();
    host.Give(clientDone);
    EXPECT_EQ(host.Wait(RUN_SECONDS), 0) << host.Log();
    const std::string log = client.Log();
    EXPECT_NE(log.find("Join: listed \"Elk Ridge (" + favourite + ")\""), std::string::npos) << log;
    const std::vector<int> expected = {0, 1, 2, 11, 13, 21, 20, 9, 19, 14};
    const std::vector<int> screens = journey::ScreensOf(log);
    ASSERT_GE(screens.size(), expected.size()) << log;
    EXPECT_EQ(std::vector<int>(screens.begin(), screens.begin() + expected.size()), expected) << log;
    EXPECT_EQ(ReadTextFile(client.Folder().File("Profiles/Favorites.txt")), favourite + "\n");
}

// A command-line host ("-gametype:first -servername:Test") goes through the launch screen,
// location, loading, lobby and locker into the hunt; a client started with "-connect:" goes
// through the connecting screen and the lobby after it.
TEST(MultiplayerProgramRun, ACommandLineHostAndAConnectClientMeet) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    CInstance host(port), client(port);
    const std::string clientDone = host.Signal("client-done");
    std::ofstream(host.Folder().File("MOTD.TXT")) << "Welcome.";
    host.Start(HostScript(host, clientDone, HOST_COMMAND_LINE), {"-debug", "-gametype:first", "-servername:Test"});
    ASSERT_TRUE(host.WaitForLog("Screen 14 entered.", START_SECONDS)) << host.Log();
    client.Start(ClientScript(client, nullptr, 300, JOIN_COMMAND_LINE),
                 {"-debug", "-connect:127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(client.Wait(RUN_SECONDS), 0) << client.Log();
    host.Give(clientDone);
    EXPECT_EQ(host.Wait(RUN_SECONDS), 0) << host.Log();
    const std::vector<int> hostExpected = {0, 1, 12, 8, 21, 20, 9, 19, 14};
    const std::vector<int> clientExpected = {0, 1, 21, 20, 9, 19, 14};
    const std::vector<int> hostScreens = journey::ScreensOf(host.Log()), clientScreens = journey::ScreensOf(client.Log());
    ASSERT_GE(hostScreens.size(), hostExpected.size()) << host.Log();
    ASSERT_GE(clientScreens.size(), clientExpected.size()) << client.Log();
    EXPECT_EQ(std::vector<int>(hostScreens.begin(), hostScreens.begin() + hostExpected.size()), hostExpected);
    EXPECT_EQ(std::vector<int>(clientScreens.begin(), clientScreens.begin() + clientExpected.size()), clientExpected);
}

// DEDICATED ticked on the launch screen: the host goes from the location screen to the hunt
// and runs its console; a client finds it by the local search and joins without a password.
TEST(MultiplayerProgramRun, ADedicatedHostFromTheMenusIsFoundAndJoined) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    CInstance host(port), client(port);
    host.Start(HostScript(host, "", HOST_DEDICATED));
    ASSERT_TRUE(host.WaitForLog("Screen 14 entered.", START_SECONDS)) << host.Log();
    client.Start(ClientScript(client, nullptr, 300));
    EXPECT_EQ(client.Wait(RUN_SECONDS), 0) << client.Log();
    const std::string log = client.Log();
    EXPECT_NE(log.find("Join: listed \"Elk Ridge (127.0.0.1:" + std::to_string(port) + ")\""), std::string::npos) << log;
    const std::vector<int> expected = {0, 1, 2, 11, 13, 21, 20, 9, 19, 14};
    const std::vector<int> screens = journey::ScreensOf(log);
    ASSERT_GE(screens.size(), expected.size()) << log;
    EXPECT_EQ(std::vector<int>(screens.begin(), screens.begin() + expected.size()), expected) << log;
    const std::vector<int> hostScreens = journey::ScreensOf(host.Log());
    const std::vector<int> hostExpected = {0, 1, 2, 11, 12, 8, 14};
    EXPECT_EQ(hostScreens, hostExpected) << host.Log();
    host.Stop();
    EXPECT_EQ(host.Wait(60.0), 0) << host.Log();
}
