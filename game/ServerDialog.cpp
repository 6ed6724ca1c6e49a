/*
 * Runs the text console of a dedicated server. CreateServerDialog closes the display, opens the
 * console and then changes to the level, while RefreshServerDialog lets the console handle its
 * input, copies new log lines and updates the shown fields. Input comes back through
 * ServerDialogProc, which ends the run or hands a chat line to the command code. The console, its
 * pumping flag and the count of copied log lines carry the state from one refresh to the next.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/ConnectRequest.h"
#include "platform/Cursor.h"
#include "platform/DialogWindow.h"
#include "platform/ServerConsole.h"
#include "platform/Window.h"
#include "session/GameServer.h"

namespace {
const char* const GAME_TYPE_NAMES[] = {"Single Player Hunt", "First Trophy Hunt", "Best Trophy Hunt", "Most Points Hunt"};
const char* const DASH_LINE = "-------------------------------------------------------------------------";   // 73
constexpr int LOG_PREFIX = 3;        // the level prefix of every engine log line
constexpr int CHAT_READ = 255;       // what the chat line is read up to
constexpr int CHAT_LIMIT = 129;      // what a chat line or command may hold
constexpr int PROGRESS_READ = 64;    // the shown progress is compared up to 63 characters
const char* const KICK_COMMAND = "/kick ";
constexpr size_t KICK_COMMAND_LENGTH = 6;

// The console lives for the rest of the run once a dedicated server opened it.
std::unique_ptr<CServerConsole> console;
// Set while the console handles its input, so that a refresh from inside that handling does not
// pump again.
bool pumping = false;

CPlayerProfile* CurrentPlayer(CDatabase* database) { return database ? database->GetPlayerProfile() : nullptr; }

// What the console's commands need of the network server. A hunt's server has no
// connections here, and a chat line is only written to the log, as the network server does
// on a dedicated server.
struct tagConnection {
    int clientId;
    CConnectRequest request;
};
std::vector<tagConnection> ServerConnections() { return {}; }
int ConnectedClientCount() { return static_cast<int>(ServerConnections().size()); }
void BroadcastText(const char* text, int) {
    // Passed as an argument, because a percent sign typed in the chat would otherwise be read as a
    // format.
    if (g_pLog) g_pLog->Normal("%s", text);
}

void ListPlayers() {
    if (!g_pLog) return;
    const std::vector<tagConnection> connections = ServerConnections();
    g_pLog->Normal("%s", DASH_LINE);
    g_pLog->Normal(" CONNECTED PLAYERS: %d", static_cast<int>(connections.size()));
    g_pLog->Normal("%s", DASH_LINE);
    for (const tagConnection& connection : connections)
        g_pLog->Normal("%s", FormatConnectionLine(connection.clientId, connection.request).c_str());
    g_pLog->Normal("%s", DASH_LINE);
}

void RunChatLine(CDialogWindow* dialog) {
    char text[CHAT_READ + 1];
    dialog->GetItemText(IDC_SERVER_CHAT, text, sizeof(text));
    // Ends the text after 129 characters, well inside the 256-byte buffer, before it is cut at the
    // first line break.
    text[CHAT_LIMIT] = 0;
    text[std::strcspn(text, "\r\n")] = 0;
    if (!text[0]) return;
    if (StrICmp(text, "/players") == 0) {
        ListPlayers();
    } else if (StrNICmp(text, KICK_COMMAND, KICK_COMMAND_LENGTH) == 0) {
        // The blank is part of the command, so "/kick Fox" gives "Fox", while "/kick" alone goes
        // out as chat.
        const char* name = text + KICK_COMMAND_LENGTH;
        if (!(g_pGameServer && g_pGameServer->KickPlayer(name)) && g_pLog)
            g_pLog->Error("Could not kick player \"%s\"!", name);
    } else {
        const std::string line = std::string("<SERVER> ") + text;
        BroadcastText(line.c_str(), 1);
    }
}

// The table covers 0 to 3; an index outside it, such as 4 for an invalid type, gives an empty
// text.
const char* GameTypeName(int gameType) {
    if (gameType < 0 || gameType >= static_cast<int>(sizeof(GAME_TYPE_NAMES) / sizeof(GAME_TYPE_NAMES[0]))) return "";
    return GAME_TYPE_NAMES[gameType];
}

const CLevelInfo* PlayerLevel(CDatabase* database, const CPlayerProfile* player) {
    if (!player || !database) return nullptr;
    // GetLocation is given the level count, so a database without levels is turned away first.
    const int count = database->GetLevelCount();
    if (count <= 0) return nullptr;
    return database->GetLevel(player->GetLocation(count));
}
}

std::string FormatConnectionLine(int clientId, const CConnectRequest& request) {
    // The name comes from the client: never read past its field, terminated or not.
    const int length = static_cast<int>(strnlen(request.name, sizeof(request.name)));
    char line[64];
    std::snprintf(line, sizeof(line), " <%d> %.*s", clientId, length, request.name);
    return line;
}

// Below 0, m is a number of players, so -3 shows (3); otherwise it is seconds. 754 seconds with a
// limit of 30 show "12min / 30min", and a limit of 0 leaves "12min". The sign is tested before
// mapOver, so a waiting match is not shown as over.
std::string FormatMatchProgress(float m, int mapOver, int timeLimit, int clients) {
    char text[96];
    if (m < 0.0f) {
        std::snprintf(text, sizeof(text), "waiting for players... (%d)", static_cast<int>(-m));
    } else if (!mapOver) {
        const int minutes = static_cast<int>(m / 60.0f);
        if (timeLimit != 0) std::snprintf(text, sizeof(text), "%dmin / %dmin", minutes, timeLimit);
        else std::snprintf(text, sizeof(text), "%dmin", minutes);
    } else {
        return clients > 0 ? "match is over, will begin in a few seconds." : "match is over, waiting for a client to begin.";
    }
    return text;
}

int ServerDialogProc(CDialogWindow* dialog, unsigned int message, long wParam, long) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const unsigned int notification = static_cast<unsigned int>((static_cast<unsigned long>(wParam) >> 16) & 0xFFFF);
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_CLOSE || (message == WM_COMMAND && id == IDC_SERVER_QUIT)) {
        // Closing the console and the quit command share this path: the run is stopped, and the
        // dialog is ended if it is a console.
        if (g_pGame) g_pGame->SetRunning(0);
        if (auto* shown = dynamic_cast<CServerConsole*>(dialog)) shown->End();
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (id == IDC_SERVER_CHAT) {
        // EN_VSCROLL is the one notification that runs the line; others count as handled and do
        // nothing.
        if (notification != EN_VSCROLL || !dialog) return 1;
        RunChatLine(dialog);
        // Emptied after the command has run, because RunChatLine reads its text from this field.
        dialog->SetItemText(IDC_SERVER_CHAT, "");
        return 1;
    }
    if (id == IDC_SET_SERVER_NAME || id == IDC_CHANGE_LOCATION || id == IDC_CHANGE_GAME_MODE) return 1;
    return 0;
}

int CGame::CreateServerDialog() {
    StopMusic(0);
    UnloadLevel(0);
    noRender = 1;
    // From here on there is no window: without the console nobody could stop the server,
    // so a failure ends the run.
    if (!g_pRender || !g_pRender->CloseDisplay()) {
        if (g_pLog) g_pLog->Error("Could not close the display for the dedicated-server console!");
        SetRunning(0);
        return 0;
    }
    // An existing dialog is kept, so the console and its quit signals are not set up a second
    // time.
    if (!serverDialog) {
        console.reset(CServerConsole::Create(&ServerDialogProc));
        if (!console) {
            if (g_pLog) g_pLog->Error("Could not open the dedicated-server console!");
            SetRunning(0);
            return 0;
        }
        serverDialog = console.get();
        CServerConsole::InstallQuitSignals();
        // The console shows the log on standard output; a second copy on the error
        // stream would only repeat it.
        if (g_pLog) g_pLog->SetOutputMode(g_pLog->GetOutputMode() & ~LOG_TO_STDERR);
    }
    RefreshServerDialog(1);
    ShowCursorFully();
    if (console && serverDialog == console.get()) console->Show();

    const CLevelInfo* level = PlayerLevel(database, CurrentPlayer(database));
    AnnounceLevelStart(level && level->folder ? level->folder : "");
    if (!ChangeLevel(nullptr)) return 0;
    return 1;
}

// With full 0 this handles what changes during play: input, log and progress. The name, level,
// game type and player counts are rewritten when full is set.
void CGame::RefreshServerDialog(int full) {
    if (!serverDialog) return;
    // The console's input is this dialog's message handling: it runs once a frame, here.
    if (auto* shown = dynamic_cast<CServerConsole*>(serverDialog); shown && !pumping) {
        pumping = true;
        shown->Pump();
        pumping = false;
    }

    if (g_pLog) {
        // The log text stays locked until UnlockText, so nothing in between may return early.
        CTextBuffer* text = g_pLog->LockText();
        const int count = text->GetLineCount();
        if (count != dialogLogLines) {
            for (int i = dialogLogLines; i < count; ++i) {
                const char* line = text->GetLine(i);
                if (!line) continue;   // no longer kept
                // A line shorter than the prefix is skipped to its end and not beyond: two
                // characters give a skip of 2 and an empty entry.
                const size_t skip = strnlen(line, LOG_PREFIX);
                serverDialog->AddListLine(IDC_SERVER_LOG, line + skip);
            }
            serverDialog->SetListCaret(IDC_SERVER_LOG, serverDialog->GetListCount(IDC_SERVER_LOG) - 1);
            dialogLogLines = count;
        }
        g_pLog->UnlockText();
    }

    CPlayerProfile* player = CurrentPlayer(database);
    if (full) {
        if (player) {
            // The length is bounded by the field, so a name that fills it without a terminator is
            // not read past its end.
            const std::string name(player->serverName, strnlen(player->serverName, sizeof(player->serverName)));
            serverDialog->SetItemText(IDC_SERVER_NAME, name.c_str());
            const CLevelInfo* level = PlayerLevel(database, player);
            serverDialog->SetItemText(IDC_SERVER_LOCATION, level && level->description ? level->description : "");
        }
        std::string type = GameTypeName(gameType);
        if (player && player->expertMode) type += " - Expert Mode";
        serverDialog->SetItemText(IDC_SERVER_GAME_TYPE, type.c_str());
        if (g_pGameServer) {
            const CServerInfo* info = g_pGameServer->GetServerInfo();
            char players[32];
            std::snprintf(players, sizeof(players), "%d / %d", static_cast<int>(info->players),
                          static_cast<int>(info->maxPlayers));
            serverDialog->SetItemText(IDC_SERVER_PLAYERS, players);
        }
    }

    if (!g_pGameServer) return;
    const std::string progress = FormatMatchProgress(g_pGameServer->GetMatchTime(), g_pGameServer->IsMapOver(),
                                                     player ? player->timeLimit : 0, ConnectedClientCount());
    char shownProgress[PROGRESS_READ];
    serverDialog->GetItemText(IDC_MATCH_PROGRESS, shownProgress, sizeof(shownProgress));
    // An unchanged text is not set again on each call. The longest fixed text has 45 characters,
    // so it fits the 63 that are compared.
    if (progress != shownProgress) serverDialog->SetItemText(IDC_MATCH_PROGRESS, progress.c_str());
}
