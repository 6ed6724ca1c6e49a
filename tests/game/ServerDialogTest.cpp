/*
 * Drives the dedicated server's dialog from both ends: messages go into ServerDialogProc as a
 * window would send them, and RefreshServerDialog carries the log and the match state back into
 * the dialog's items, where the tests read them. Log lines reach the list on a refresh, so a test
 * that expects new lines has to refresh first. The code under test works through the globals
 * g_pGame, g_pGameServer and g_pLog, so the fixture sets the first two before a test and clears
 * them after it. Most of the dialog tests use a plain CDialogWindow; the last two put a real
 * console in its place.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/ConnectRequest.h"
#include "platform/DialogWindow.h"
#include "platform/ServerConsole.h"
#include "platform/Window.h"
#include "session/GameServer.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/SteppedClock.h"

namespace {
// The rule around the player list. With nobody connected the closing rule follows the heading's
// rule directly, so two of them stand in a row.
const std::string DASHES(73, '-');

// A dedicated server's game object with its dialog, a current player and the hunt's server.
class ServerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Ok());
        game = std::make_unique<CGame>();
        g_pGame = game.get();
        game->database = new CDatabase;
        // AddPlayer hands back an id, and the player must be selected before GetPlayerProfile can
        // return it as the current one.
        game->database->SelectPlayer(game->database->AddPlayer("Host"));
        player = game->database->GetPlayerProfile();
        ASSERT_NE(player, nullptr);
        game->gameType = GAME_MOST_POINTS;
        game->netMode = NET_DEDICATED;
        game->noRender = 1;
        game->serverDialog = &dialog;
        g_pGameServer = new CGameServer;
        g_pGameServer->ResetTimers();   // as a level load does: the warm-up begins
        // Without this the lines logged during the set-up would turn up as new ones in the first
        // test that counts list lines.
        game->RefreshServerDialog(1);   // takes the log so far
    }
    void TearDown() override {
        delete g_pGameServer;
        g_pGameServer = nullptr;
        // The dialog belongs to the fixture, so the game lets go of it before it is destroyed.
        game->serverDialog = nullptr;
        // g_pGame still points to the game while its destructor runs, and is cleared afterwards.
        game.reset();
        g_pGame = nullptr;
        // A quit request is state of the whole process: left standing after a test raised SIGTERM,
        // it would stop the game of a later test.
        CServerConsole::ClearQuitRequest();
    }
    // Enter in the chat line with that text; answers the list lines the command added.
    std::vector<std::string> Enter(const std::string& text) {
        dialog.SetItemText(IDC_SERVER_CHAT, text.c_str());
        // The chat line reports Enter as EN_VSCROLL, packed together with the control's id. A
        // result of 1 means the message was handled.
        EXPECT_EQ(ServerDialogProc(&dialog, WM_COMMAND, MakeCommandParam(IDC_SERVER_CHAT, EN_VSCROLL), 0), 1);
        return NewListLines();
    }
    // Counts the list before a partial refresh and returns what was appended behind that point, so
    // lines from earlier steps don't get in the way.
    std::vector<std::string> NewListLines() {
        const int before = dialog.GetListCount(IDC_SERVER_LOG);
        game->RefreshServerDialog(0);
        std::vector<std::string> lines;
        for (int i = before; i < dialog.GetListCount(IDC_SERVER_LOG); ++i) lines.push_back(dialog.GetListLine(IDC_SERVER_LOG, i));
        return lines;
    }
    std::string Text(int id) const {
        char text[256];
        dialog.GetItemText(id, text, sizeof(text));
        return text;
    }

    CHeadlessEngine engine;
    // Time stands still at 100 seconds unless a test advances it, which keeps the warm-up
    // countdown at a known value.
    CSteppedClock clock{100.0};
    std::unique_ptr<CGame> game;
    CDialogWindow dialog;
    CPlayerProfile* player = nullptr;
};
}

TEST_F(ServerDialogTest, TheChatLineCommands) {
    struct tagCase {
        std::string line;
        std::vector<std::string> logged;
    };
    const std::string longText(200, 'a');
    // "/players" is a command when it is the whole line, in any case; with a word behind it, it is
    // plain chat. "/kick " needs its blank and takes the rest as it stands, so a second blank
    // becomes part of the name. Of 200 characters 129 are kept, text after a line break is
    // dropped, and an empty line logs nothing.
    const tagCase cases[] = {
        {"/PLAYERS", {DASHES, " CONNECTED PLAYERS: 0", DASHES, DASHES}},
        {"/players", {DASHES, " CONNECTED PLAYERS: 0", DASHES, DASHES}},
        {"/players now", {"<SERVER> /players now"}},
        // The session's stand-in server has no connections, so nobody answers to a name;
        // the error names exactly what came after "/kick ".
        {"/Kick Bob", {"Could not kick player \"Bob\"!"}},
        {"/KICK  Bob Smith", {"Could not kick player \" Bob Smith\"!"}},
        {"say /kick Bob", {"<SERVER> say /kick Bob"}},
        {"/kick", {"<SERVER> /kick"}},
        {longText, {"<SERVER> " + longText.substr(0, 129)}},
        {"first line\r\nsecond line", {"<SERVER> first line"}},
        {"", {}},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        EXPECT_EQ(Enter(c.line), c.logged);
        EXPECT_EQ(Text(IDC_SERVER_CHAT), "");   // the chat line is emptied
    }
}

TEST_F(ServerDialogTest, OnlyEnterInTheChatLineRunsIt) {
    dialog.SetItemText(IDC_SERVER_CHAT, "/players");
    // The notice an edit control sends while its text changes. It counts as handled but must not
    // run the line, or a half-typed command would be carried out.
    const unsigned int EN_CHANGE = 0x0300;
    EXPECT_EQ(ServerDialogProc(&dialog, WM_COMMAND, MakeCommandParam(IDC_SERVER_CHAT, EN_CHANGE), 0), 1);
    EXPECT_TRUE(NewListLines().empty());
    EXPECT_EQ(Text(IDC_SERVER_CHAT), "/players");

    EXPECT_EQ(ServerDialogProc(&dialog, WM_INITDIALOG, 0, 0), 1);
    for (int hidden : {IDC_SET_SERVER_NAME, IDC_CHANGE_LOCATION, IDC_CHANGE_GAME_MODE})
        EXPECT_EQ(ServerDialogProc(&dialog, WM_COMMAND, MakeCommandParam(hidden, BN_CLICKED), 0), 1);
    // An unknown control and an unknown message give 0, not handled, unlike the hidden buttons
    // above, which are accepted without effect.
    EXPECT_EQ(ServerDialogProc(&dialog, WM_COMMAND, MakeCommandParam(1234, BN_CLICKED), 0), 0);
    EXPECT_EQ(ServerDialogProc(&dialog, WM_KEYDOWN, 0, 0), 0);
    EXPECT_EQ(game->running, 1);
}

TEST_F(ServerDialogTest, QuitAndCloseEndTheRun) {
    for (unsigned int message : {static_cast<unsigned int>(WM_COMMAND), static_cast<unsigned int>(WM_CLOSE)}) {
        // Set again for both messages, since the first one clears it and the second check would
        // then pass without proving anything.
        game->running = 1;
        const long param = message == WM_COMMAND ? MakeCommandParam(IDC_SERVER_QUIT, BN_CLICKED) : 0;
        EXPECT_EQ(ServerDialogProc(&dialog, message, param, 0), 1);
        EXPECT_EQ(game->running, 0);
    }
}

TEST_F(ServerDialogTest, PlayerNamesAreReadWithinTheirField) {
    CConnectRequest request;
    request.Set("Bob", "");
    EXPECT_EQ(FormatConnectionLine(3, request), " <3> Bob");
    // A name that fills its whole field without a terminator (as a client may send it).
    std::memset(request.name, 'Z', sizeof(request.name));
    // Filled as well, so that a read running on from the name into the password would show as P in
    // the line and not end at a zero by luck.
    std::memset(request.password, 'P', sizeof(request.password));
    EXPECT_EQ(FormatConnectionLine(12, request), " <12> " + std::string(sizeof(request.name), 'Z'));
}

TEST_F(ServerDialogTest, MatchProgressTexts) {
    struct tagCase {
        float matchTime;
        int mapOver, timeLimit, clients;
        const char* text;
    };
    // A negative time is the warm-up, shown as whole seconds with the fraction cut: -42.7 gives 42
    // and -0.4 gives 0, whatever the number of clients. From 0 on, whole minutes count: 125 s is
    // 2min and 59.9 s is 0min. A time limit of 0 drops the second part. Once the map is over the
    // time no longer matters, and the number of clients picks the text.
    const tagCase cases[] = {
        {-42.7f, 0, 20, 0, "waiting for players... (42)"},
        {-60.0f, 0, 20, 3, "waiting for players... (60)"},
        {-0.4f, 0, 20, 0, "waiting for players... (0)"},
        {125.0f, 0, 20, 0, "2min / 20min"},
        {125.0f, 0, 0, 0, "2min"},
        {59.9f, 0, 15, 0, "0min / 15min"},
        {0.0f, 0, 20, 0, "0min / 20min"},
        {1300.0f, 1, 20, 2, "match is over, will begin in a few seconds."},
        {1300.0f, 1, 20, 0, "match is over, waiting for a client to begin."},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.matchTime);
        EXPECT_EQ(FormatMatchProgress(c.matchTime, c.mapOver, c.timeLimit, c.clients), c.text);
    }
}

TEST_F(ServerDialogTest, RefreshShowsTheServerAndChangesOnlyWhatChanged) {
    std::snprintf(player->serverName, sizeof(player->serverName), "%s", "Deer Camp");
    player->timeLimit = 20;
    game->RefreshServerDialog(1);
    EXPECT_EQ(Text(IDC_SERVER_NAME), "Deer Camp");
    EXPECT_EQ(Text(IDC_SERVER_GAME_TYPE), "Most Points Hunt");
    EXPECT_EQ(Text(IDC_SERVER_PLAYERS), "0 / 0");
    // The clock has not moved since SetUp reset the timers, so the countdown still stands at 60.
    EXPECT_EQ(Text(IDC_MATCH_PROGRESS), "waiting for players... (60)");

    player->expertMode = 1;
    game->gameType = GAME_FIRST_TROPHY;
    game->RefreshServerDialog(0);   // not full: the game type stays
    EXPECT_EQ(Text(IDC_SERVER_GAME_TYPE), "Most Points Hunt");
    game->RefreshServerDialog(1);
    EXPECT_EQ(Text(IDC_SERVER_GAME_TYPE), "First Trophy Hunt - Expert Mode");

    // With no new log lines and the same progress, neither the list nor the progress is touched.
    const int progressSets = dialog.GetSetCount(IDC_MATCH_PROGRESS);
    const int lines = dialog.GetListCount(IDC_SERVER_LOG);
    const int caret = dialog.GetListCaret(IDC_SERVER_LOG);
    for (int i = 0; i < 3; ++i) game->RefreshServerDialog(0);
    // The number of writes is compared because writing the same text again would not show in the
    // text itself.
    EXPECT_EQ(dialog.GetSetCount(IDC_MATCH_PROGRESS), progressSets);
    EXPECT_EQ(dialog.GetListCount(IDC_SERVER_LOG), lines);
    EXPECT_EQ(dialog.GetListCaret(IDC_SERVER_LOG), caret);

    // The location is the description of the player's level; one outside the table is the first.
    if (game->database->LoadLevels("Data\\Levels") > 0) {
        // Reached only when level files are found; otherwise this part is skipped and the test
        // still passes.
        const CLevelInfo* first = game->database->GetLevel(0);
        player->location = 99;
        game->RefreshServerDialog(1);
        EXPECT_EQ(Text(IDC_SERVER_LOCATION), first->description ? first->description : "");
    }

    g_pLog->Normal("Bob joined.");
    EXPECT_EQ(NewListLines(), (std::vector<std::string>{"Bob joined."}));
    // A new line moves the caret to the end of the list, which keeps the newest line in view.
    EXPECT_EQ(dialog.GetListCaret(IDC_SERVER_LOG), dialog.GetListCount(IDC_SERVER_LOG) - 1);
}

TEST_F(ServerDialogTest, ShortLogLinesAreNotReadPastTheirEnd) {
    CTextBuffer* text = g_pLog->LockText();
    text->AddLine("");
    text->AddLine("N:");
    text->AddLine("N: ok");
    g_pLog->UnlockText();
    // The list shows a line without its first three characters: "N: ok" becomes "ok". A line with
    // two or none has nothing left to show and gives an empty entry. The text is unlocked before
    // this refresh reads it.
    EXPECT_EQ(NewListLines(), (std::vector<std::string>{"", "", "ok"}));
}

TEST_F(ServerDialogTest, AFirstLevelThatFailsLeavesAServerThatCanBeQuit) {
    // The real console on the process's own input and output, as a dedicated server opens it.
    game->serverDialog = nullptr;
    game->SelectMusic(0, 1);
    EXPECT_EQ(game->CreateServerDialog(), 0);   // the level stand-in does not load
    EXPECT_EQ(game->noRender, 1);
    EXPECT_EQ(game->musicTrack, 3);             // the music stopped at once
    // The failed level does not take the console down with it: the dialog stays and the game keeps
    // running, so the operator can read the log and quit.
    ASSERT_NE(game->serverDialog, nullptr);
    EXPECT_EQ(game->running, 1);
    // The console shows the log on standard output; the error stream no longer repeats it.
    EXPECT_EQ(g_pLog->GetOutputMode() & LOG_TO_STDERR, 0);

    // The handler runs before raise returns and merely leaves a request; the refresh that follows
    // finds it and ends the run. Had CreateServerDialog installed no handler, the signal would end
    // the test process here.
    std::raise(SIGTERM);
    game->RefreshServerDialog(0);
    EXPECT_EQ(game->running, 0);
}

TEST_F(ServerDialogTest, AConsoleServerTakesPlayersFromItsInputAndStopsOnSigterm) {
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    char* buffer = nullptr;
    size_t size = 0;
    // The stream keeps its text in buffer and size, which are valid only after a flush or a close.
    // The buffer has to be freed by hand.
    std::FILE* output = open_memstream(&buffer, &size);
    ASSERT_NE(output, nullptr);
    {
        CServerConsole console(input[0], output, 0, &ServerDialogProc);
        game->serverDialog = &console;
        std::snprintf(player->serverName, sizeof(player->serverName), "%s", "Deer Camp");
        game->RefreshServerDialog(1);
        console.Show();
        CServerConsole::InstallQuitSignals();

        // Nothing is in the pipe yet, so this frame also shows that the console does not wait for
        // input.
        ASSERT_EQ(game->Frame(), 1);
        const std::string typed = "/players\nhello\n";
        // Both lines arrive in one write, and the console has to take them apart at the line
        // breaks.
        ASSERT_EQ(::write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        int frames = 0;
        for (; frames < 5; ++frames) {
            clock.Advance(0.04);
            ASSERT_EQ(game->Frame(), 1);
        }
        std::raise(SIGTERM);
        clock.Advance(0.04);
        EXPECT_EQ(game->Frame(), 0);
        // Cleared before the block ends, as the console is destroyed there. The output stream is
        // closed later because the console writes to it.
        game->serverDialog = nullptr;
    }
    std::fflush(output);
    // Copied before the stream is closed and its buffer freed.
    const std::string shown(buffer, size);
    std::fclose(output);
    std::free(buffer);
    ::close(input[0]);
    ::close(input[1]);
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(shown.rfind("Kestrelmark 2003 - Dedicated Server\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("Server name: Deer Camp\n"), std::string::npos);
    // The seconds are left out, since the clock advances during the test.
    EXPECT_NE(shown.find("Match progress: waiting for players... ("), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n CONNECTED PLAYERS: 0\n"), std::string::npos);
    EXPECT_NE(shown.find("\n<SERVER> hello\n"), std::string::npos);
    EXPECT_NE(shown.find("\nStopping the server.\n"), std::string::npos);
}
