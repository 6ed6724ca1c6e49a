#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/app/HuntPlayer.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/MultiplayerScript.h"
#include "tests/support/ProgramInstance.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"
#include "ui/ControlManager.h"
#include "ui/ListBox.h"
#include "ui/UserInterface.h"

// A First Trophy Hunt on Moose River Flats as a listen server with one client over loopback:
// the host (Ann) runs the program in this process, so that a small player can place her near
// a moose and shoot it as a person would; the client (Bob) is the program binary. Both come
// from the login of a fresh user folder through their menus into the hunt, by the command
// line's options or by the multiplayer menus alone; Ann takes the trophy, the match ends five
// seconds later (Bob is in the hunt by then), both show the summary with Ann as the winner,
// Bob's "gg" reaches Ann's message list, and Ann's LEAVE GAME ends both sessions.
//
// Each script holds for cues (log lines of either program, files the test writes), never for
// counts of frames that only a fast machine reaches.

namespace {
using journey::CScript;
using programinstance::CLogCues;

constexpr const char* SEED = "8";
constexpr const char* FRAME_TIME = "0.02";
constexpr float FRAME_SECONDS = 0.02f;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double DEADLINE_SECONDS = 1000.0;   // the sanitizer test timeout is 1200 s
#else
constexpr double DEADLINE_SECONDS = 250.0;    // the plain test timeout is 600 s
#endif
constexpr const char* GG_LINE = "[Bob] gg";

// What the host's player and summary page did, watched once a frame beside the player.
struct tagSummaryWatch {
    // Files written in the frame the host enters each screen, in their order: its script holds
    // for them one frame later, so that its road and its world run by its own frames alone.
    std::vector<std::pair<int, std::string>> screenCues;
    size_t nextScreenCue = 0;
    std::string carcassFile;   // written once the player waits at the carcass
    bool atCarcass = false;
    int firstFrame = -1;       // the frame the host first showed the summary
    std::string ggFile;        // written once the message list holds Bob's line
    bool sawGg = false;
    std::vector<std::string> messages;
};
tagSummaryWatch* g_watch = nullptr;

// The host's frames at most this many a second: its clocks (the day, the match's time limit)
// run by frames, and must not run out while the client, a program of its own, catches up.
constexpr int HOST_FRAMES_PER_SECOND = 250;

void PlayAndWatch(CNullInput* in, int frame) {
    static int last = -1;
    static std::chrono::steady_clock::time_point next;
    if (frame != last) {
        const auto now = std::chrono::steady_clock::now();
        if (last < 0 || now > next + std::chrono::milliseconds(100)) next = now;
        std::this_thread::sleep_until(next);
        next += std::chrono::microseconds(1000000 / HOST_FRAMES_PER_SECOND);
        last = frame;
    }
    if (g_watch && g_watch->nextScreenCue < g_watch->screenCues.size() && g_pGame && g_pGame->GetInterface() &&
        g_pGame->GetInterface()->GetScreen() == g_watch->screenCues[g_watch->nextScreenCue].first)
        std::ofstream(g_watch->screenCues[g_watch->nextScreenCue++].second) << "go";
    journey::Play(in, frame);
    if (g_watch && journey::g_player && journey::g_player->phase == 11 && !g_watch->atCarcass) {
        g_watch->atCarcass = true;
        std::ofstream(g_watch->carcassFile) << "go";
    }
    CUserInterface* ui = g_pGame ? g_pGame->GetInterface() : nullptr;
    if (!g_watch || !ui || ui->GetScreen() != SCREEN_HUNT_SUMMARY) return;
    CControlManager* page = ui->GetScreenControls();
    auto* list = page ? dynamic_cast<CListBox*>(page->FindControl("L_MSGS")) : nullptr;
    if (!list) return;
    if (g_watch->firstFrame < 0) g_watch->firstFrame = frame;
    g_watch->messages.clear();
    for (int i = 0; i < list->GetItemCount(); ++i) g_watch->messages.push_back(list->GetItemText(i));
    for (const std::string& line : g_watch->messages)
        if (line == GG_LINE && !g_watch->sawGg) {
            g_watch->sawGg = true;
            std::ofstream(g_watch->ggFile) << "go";
        }
}

// The login of a fresh user folder: ADD NEW with the name, OK, SELECT held for the cue.
void Login(CScript& s, const char* name, const std::string& selectCue) {
    s.At(120);
    s.Key("0x1C");   // ADD NEW has the focus on an empty list
    s.Wait(20);
    s.Text(name);
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    if (!selectCue.empty()) s.Hold(selectCue);
    s.Key("0x1C");   // SELECT
}

// After a screen's cue: its fade-in over.
void Entered(CScript& s, const std::string& cue) {
    s.Hold(cue);
    s.Wait(30);
}

// The lobby: the server's message of the day when it has one, the first quick-hunt hunter
// (the row after the profile's campaign hunter), who owns every item, and NEXT.
void Lobby(CScript& s, const journey::CLevelLayout& layout, const std::string& cue, bool motd) {
    Entered(s, cue);
    if (motd) {
        s.Key("0x1C");   // the message of the day: OK
        s.Wait(20);
    }
    s.ClickScreen(CScript::X(700), CScript::Y(160) + layout.rowHeight + layout.rowHeight / 2);
    s.Wait(5);
    s.Click(846, 664);
}

// The locker: the Firearms category, two presses on the rifle's slot pack it, NEXT.
void Locker(CScript& s, const std::string& cue) {
    Entered(s, cue);
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);
    s.Click(837, 228);
    s.Click(837, 228);
    s.Wait(5);
    s.Click(846, 664);
}

// From the multiplayer menu: Escape, and Y in the quit box.
void Quit(CScript& s, const std::string& multiplayerCue) {
    Entered(s, multiplayerCue);
    s.Key("0x01");
    s.Wait(20);
    s.Key("0x15");
    s.Wait(400);
    s.Close();
}

// Sets every gate file when the run is past its deadline or the client ended too soon, so
// that the host's script runs out and the test fails with the reason rather than its timeout.
class CWatchdog {
public:
    CWatchdog(programinstance::CInstance* client, std::vector<std::string> gates)
        : client(client), gates(std::move(gates)) {}
    ~CWatchdog() { Finish(); }
    void Start() {
        thread = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(DEADLINE_SECONDS);
            while (!done) {
                if (std::chrono::steady_clock::now() > end) why = "the run took longer than its deadline";
                else if (client->Ended()) why = "the client ended before the host left";
                if (!why.empty()) {
                    for (const std::string& gate : gates) std::ofstream(gate) << "go";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    void Finish() {
        done = true;
        if (thread.joinable()) thread.join();
    }
    std::string why;   // read after Finish

private:
    programinstance::CInstance* client;
    std::vector<std::string> gates;
    std::thread thread;
    std::atomic<bool> done{false};
};

bool HasLine(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// The number of pounds in a "... (N pounds)" text, -1 when there is none.
int PoundsOf(const std::string& text) {
    const size_t end = text.find(" pounds)");
    const size_t open = text.rfind('(', end);
    if (end == std::string::npos || open == std::string::npos) return -1;
    return std::atoi(text.c_str() + open + 1);
}
// How the two programs come to the hunt: by the command line (the host "-gametype:first
// -servername:Test" to the launch screen, the client "-connect:" to the host's port), or by
// the multiplayer menus alone (the host launches "Elk Ridge" with a password and a message of
// the day, the client finds it by the local search and joins with the password).
enum class ERoad { COMMAND_LINE, MENUS };

constexpr const char* SERVER_NAME = "Elk Ridge";
constexpr const char* PASSWORD = "pw";
constexpr const char* MESSAGE_OF_THE_DAY = "Welcome to Elk Ridge.";

// What a run left behind.
struct tagListenHunt {
    int port = 0;
    tagProgramRun hosted;
    int clientExit = -1;
    std::string clientLog;
    std::string both;   // both logs, for the failure messages
    journey::tagPlayer player;
    tagSummaryWatch watch;
};

void RunListenHunt(ERoad road, tagListenHunt* run) {
    const bool menus = road == ERoad::MENUS;
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0) << "the bundled data has no Moose River Flats";
    ASSERT_GT(layout.rowHeight, 0);
    run->port = programinstance::FreePort();
    ASSERT_GT(run->port, 0);

    // The host's folder is made last: the program in this process takes the newest one.
    programinstance::CInstance client(run->port);
    CTempUserFolder cueFolder;
    CTempUserFolder host;
    const std::string clientLog = client.Folder().Path() + "/kestrelmark.log";
    if (menus) std::ofstream(host.File("MOTD.TXT")) << MESSAGE_OF_THE_DAY;

    // Cues, each program's in their order: the host's screens as its interface enters them,
    // the client's log lines.
    CLogCues clientCues(cueFolder.Path());
    std::vector<std::string> gates;
    auto hostCue = [&](int screen, const char* name) {
        gates.push_back(cueFolder.Path() + "/" + name);
        run->watch.screenCues.push_back({screen, gates.back()});
        return gates.back();
    };
    auto clientCue = [&](const char* text, const char* name) {
        gates.push_back(clientCues.Cue(clientLog, text, name));
        return gates.back();
    };
    const std::string h2 = menus ? hostCue(SCREEN_MAIN_MENU, "h2") : "";
    const std::string h11Menu = menus ? hostCue(SCREEN_MULTIPLAYER, "h11-menu") : "";
    const std::string h12 = hostCue(SCREEN_LAUNCH_SERVER, "h12");
    const std::string h8 = hostCue(SCREEN_LOCATION, "h8");
    const std::string h20 = hostCue(SCREEN_CHOOSE_HUNTER, "h20");
    const std::string h9 = hostCue(SCREEN_LOCKER, "h9");
    const std::string h17 = hostCue(SCREEN_HUNT_SUMMARY, "h17");
    const std::string h11 = hostCue(SCREEN_MULTIPLAYER, "h11");
    const std::string c2 = menus ? clientCue("Screen 2 entered.", "c2") : "";
    const std::string c11Menu = menus ? clientCue("Screen 11 entered.", "c11-menu") : "";
    const std::string cListed = menus ? clientCue("Join: listed", "c-listed") : "";
    const std::string c20 = clientCue("Screen 20 entered.", "c20");
    const std::string c9 = clientCue("Screen 9 entered.", "c9");
    const std::string c19 = clientCue("Screen 19 entered.", "c19");
    const std::string cHunter = clientCue("Local hunter spawned", "c-hunter");
    const std::string c17 = clientCue("Screen 17 entered.", "c17");
    const std::string c11 = clientCue("Screen 11 entered.", "c11");
    const std::string gg = cueFolder.Path() + "/gg";
    const std::string carcass = cueFolder.Path() + "/carcass";
    gates.push_back(gg);
    gates.push_back(carcass);

    // Ann: the login, the launch server's NEXT, the level, a quick-hunt hunter in the lobby,
    // the rifle packed in the locker; the player takes the start position once the warm-up is
    // over, shoots the moose and waits at the carcass until Bob's hunter stands in the hunt.
    // Bob comes only then: the world until the shot runs by Ann's frames alone, the same in
    // every run, and not by how soon a loaded machine brings Bob in.
    CScript hostScript;
    Login(hostScript, "Ann", "");
    if (menus) {
        Entered(hostScript, h2);
        journey::Multiplayer(hostScript);
        Entered(hostScript, h11Menu);
        hostScript.Key("0x1C");   // LAUNCH SERVER has the focus
        Entered(hostScript, h12);
        journey::LaunchServer(hostScript, SERVER_NAME, PASSWORD, "4");   // the server starts
    } else {
        Entered(hostScript, h12);
        hostScript.Key("0x1C");   // NEXT has the focus: the server starts
    }
    Entered(hostScript, h8);
    const int rowY = CScript::Y(154) + layout.rowHeight * layout.level.row + layout.rowHeight / 2;
    hostScript.ClickScreen(CScript::X(150), rowY);
    hostScript.Wait(5);
    hostScript.Click(846, 664);   // NEXT: loading
    Lobby(hostScript, layout, h20, menus);
    Locker(hostScript, h9);
    // -- the hunt is the player's; then the summary: LEAVE GAME and Y once Bob's line is in --
    Entered(hostScript, h17);
    hostScript.Hold(gg);
    hostScript.Wait(10);
    hostScript.Click(831, 730);   // LEAVE GAME
    hostScript.Wait(20);
    hostScript.Key("0x15");   // Y
    Quit(hostScript, h11);

    // Bob: the login; once Ann waits at the carcass, SELECT (connecting) or the join screen's
    // search, JOIN and the password; the lobby and the locker as Ann's, HUNT; in the summary
    // "gg"; out once Ann closed the server.
    CScript clientScript;
    if (menus) {
        Login(clientScript, "Bob", "");
        Entered(clientScript, c2);
        journey::Multiplayer(clientScript);
        Entered(clientScript, c11Menu);
        clientScript.Hold(carcass);
        journey::JoinLocalGame(clientScript);
        journey::JoinListed(clientScript, cListed, PASSWORD);
    } else {
        Login(clientScript, "Bob", carcass);
    }
    Lobby(clientScript, layout, c20, menus);
    Locker(clientScript, c9);
    Entered(clientScript, c19);
    clientScript.Click(846, 664);   // HUNT
    Entered(clientScript, c17);
    clientScript.Text("gg");
    clientScript.Wait(5);
    clientScript.Key("0x1C");   // Enter in the chat box, which has the focus
    Quit(clientScript, c11);

    journey::tagPlayer& player = run->player;
    player.mouseX = CScript::X(846);
    player.mouseY = CScript::Y(664);
    player.placeFrom = 0;
    player.placeGender = 0;   // a bull: the summary names a male trophy
    player.gate = cHunter;
    player.steps = nullptr;
    player.stepCount = 0;   // the script goes on after the hunt
    player.followUpFrames = 250;
    player.maxShots = 5;
    run->watch.ggFile = gg;
    run->watch.carcassFile = carcass;
    player.placeGate = h9;   // there already: the player places as the screen has faded in

    CWatchdog watchdog(&client, gates);
    clientCues.Start();
    if (menus) {
        client.Start(clientScript.text, {"-debug"});
    } else {
        // The address with the test's own port: a client's default port is the game's.
        client.Start(clientScript.text, {"-debug", "-connect:127.0.0.1:" + std::to_string(run->port)});
    }
    watchdog.Start();
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        env.Set("KESTRELMARK_SEED", SEED);
        env.Set("KESTRELMARK_HOME", host.Path());
        env.Set("KESTRELMARK_GAME", KM_GAME_DATA_DIR);
        env.Set("KESTRELMARK_PORT", std::to_string(run->port));
        env.Set("KESTRELMARK_SEARCH_HOST", "127.0.0.1");
        env.Set("HOME", host.Path());
        env.Set("XDG_DATA_HOME", host.Path() + "/data");
        journey::g_player = &player;
        journey::g_releases.clear();
        g_watch = &run->watch;
        CNullInput::SetFramePlayer(&PlayAndWatch);
        run->hosted = RunStartUpInProcess(host.Path(), menus ? "-debug" : "-debug -gametype:first -servername:Test",
                                          hostScript.text);
        CNullInput::SetFramePlayer(nullptr);
        g_watch = nullptr;
        journey::g_player = nullptr;
    }
    watchdog.Finish();
    run->clientExit = client.Wait(DEADLINE_SECONDS / 4);
    run->clientLog = client.Log();
    run->both = "\n--- host ---\n" + run->hosted.log + "\n--- client ---\n" + run->clientLog;
    const std::string state = "\nthe player: phase " + std::to_string(player.phase) + ", " +
                              std::to_string(player.shots) + " shots, moose " + std::to_string(player.mooseId) +
                              (player.why.empty() ? "" : ", " + player.why);
    ASSERT_TRUE(watchdog.why.empty()) << watchdog.why << state << run->both;
    ASSERT_TRUE(player.why.empty()) << player.why << run->both;
}

// What both roads end in: each program's screens in order and status 0, Ann's trophy with the
// match over five seconds later, both summaries with Ann the winner, Bob's chat in Ann's
// message list, and the end-of-match block with both players.
void CheckTheHunt(const tagListenHunt& run, const std::vector<int>& hostRoad, const std::vector<int>& clientRoad) {
    const tagProgramRun& hosted = run.hosted;
    const std::string& clientText = run.clientLog;
    const std::string& both = run.both;
    EXPECT_EQ(hosted.exitCode, 0) << both;
    EXPECT_EQ(run.clientExit, 0) << "the client did not end with status 0" << both;

    // The road of each through the menus, the hunt and the summary.
    EXPECT_EQ(journey::ScreensOf(hosted.log), hostRoad) << both;
    EXPECT_EQ(journey::ScreensOf(clientText), clientRoad) << both;
    EXPECT_TRUE(HasLine(hosted.log, "SERVER: Player \"Bob\" is connected.")) << both;

    // Ann's trophy, and the match over five seconds of game time later.
    ASSERT_GE(run.player.trophyFrame, 0) << both;
    ASSERT_GE(run.watch.firstFrame, 0) << both;
    const float afterTrophy = static_cast<float>(run.watch.firstFrame - run.player.trophyFrame) * FRAME_SECONDS;
    EXPECT_GE(afterTrophy, 5.0f) << both;
    EXPECT_LT(afterTrophy, 7.0f) << both;

    // Both summaries: Ann the winner with her bull.
    const std::string mark = "Hunt summary: winner Ann, trophy Moose Male (";
    const size_t hostAt = hosted.log.find(mark), clientAt = clientText.find(mark);
    ASSERT_NE(hostAt, std::string::npos) << both;
    ASSERT_NE(clientAt, std::string::npos) << both;
    const int pounds = PoundsOf(hosted.log.substr(hostAt, hosted.log.find('\n', hostAt) - hostAt));
    EXPECT_GT(pounds, 0) << both;
    EXPECT_EQ(PoundsOf(clientText.substr(clientAt, clientText.find('\n', clientAt) - clientAt)), pounds) << both;

    // Bob's chat in Ann's message list.
    std::string shown;
    for (const std::string& line : run.watch.messages) shown += "  " + line + "\n";
    EXPECT_TRUE(run.watch.sawGg) << "the host's message list:\n" << shown << both;

    // The end-of-match block names both players, Ann with her trophy.
    const size_t block = hosted.log.find(" E N D   O F   M A T C H   -   S E R V E R   L O G");
    ASSERT_NE(block, std::string::npos) << both;
    const std::string end = hosted.log.substr(block);
    EXPECT_TRUE(HasLine(end, " Location: Moose River Flats")) << end;
    const size_t ann = end.find("Player \"Ann\":"), bob = end.find("Player \"Bob\":");
    ASSERT_NE(ann, std::string::npos) << end;
    ASSERT_NE(bob, std::string::npos) << end;
    const std::string annLines = end.substr(ann, end.find("Player", ann + 1) - ann);
    EXPECT_TRUE(HasLine(annLines, "Trophys           : 1")) << end;
    EXPECT_TRUE(HasLine(annLines, "Best Trophy       : Moose (male, " + std::to_string(pounds) + " pounds)")) << end;
    const std::string bobLines = end.substr(bob, end.find("Player", bob + 1) - bob);
    EXPECT_TRUE(HasLine(bobLines, "Trophys           : 0")) << end;
}
}  // namespace

TEST(ListenHuntRun, TheHostTakesTheMooseAndBothShowTheSummaryWithTheClientsChatUntilTheHostLeaves) {
    tagListenHunt run;
    ASSERT_NO_FATAL_FAILURE(RunListenHunt(ERoad::COMMAND_LINE, &run));
    CheckTheHunt(run, {0, 1, 12, 8, 21, 20, 9, 19, 14, 17, 11, 15}, {0, 1, 21, 20, 9, 19, 14, 17, 11, 15});
}

// No network option on either command line: the host goes MULTIPLAYER and LAUNCH SERVER, the
// client MULTIPLAYER and JOIN LOCAL GAME, whose search (aimed at this machine) lists the
// server with its password flag; both see the message of the day in the lobby.
TEST(ListenHuntRun, FromTheMenusTheClientFindsElkRidgeJoinsWithThePasswordAndTheHostTakesTheMoose) {
    tagListenHunt run;
    ASSERT_NO_FATAL_FAILURE(RunListenHunt(ERoad::MENUS, &run));
    CheckTheHunt(run, {0, 1, 2, 11, 12, 8, 21, 20, 9, 19, 14, 17, 11, 15},
                 {0, 1, 2, 11, 13, 21, 20, 9, 19, 14, 17, 11, 15});
    const std::string listed = "Join: listed \"" + std::string(SERVER_NAME) + " (127.0.0.1:" +
                               std::to_string(run.port) + ")\" \"   - Moose River Flats - First Trophy Hunt - 1/4 " +
                               "(PASSWORD REQUIRED)\"";
    EXPECT_TRUE(HasLine(run.clientLog, listed)) << run.both;
    EXPECT_FALSE(HasLine(run.hosted.log, std::string(PASSWORD) + "\"")) << "the password is never logged";
}
