/*
 * Takes the local player into a hunt and out of it again. Start resets the hunt's state, Connect
 * opens the link and creates the network client, and AwaitServerStartMsg then pumps both until the
 * outcome is known. Refusal, a failed level and a restart reach that wait as flags set through
 * this class, while a level the server names is loaded by OnLevelRequested, which answers with the
 * ready message. Stop clears the hunt away and can keep the link for another one. A client with a
 * local server never connects.
 */
#include "session/GameClient.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "engine/Time.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/ConnectRequest.h"
#include "net/NetClient.h"
#include "ui/UserInterface.h"

namespace {
constexpr int KEY_ESCAPE = 1;
constexpr float CONNECT_TIMEOUT = 120.0f;
constexpr int WAIT_SLEEP_MS = 33;

COrvelNetClient* EngineClient() { return g_pRender ? g_pRender->GetNetClient() : nullptr; }

// The waits run between game frames, so the input state is refreshed here; otherwise the key test
// would work on old data.
int EscapeDown() {
    if (g_pRender) g_pRender->UpdateInput();
    return g_pInput && g_pInput->KeyRead(KEY_ESCAPE) ? 1 : 0;
}

// 0 once the player has closed the window: the wait gives up, and the game's next frame
// sees the close and ends.
int PumpWindow() {
    if (!g_pOrvel || g_pOrvel->PumpMessages()) return 1;
    if (g_pLog) g_pLog->Error("The window was closed while waiting for the server.");
    return 0;
}

// The result points into the profile's own string, so it must be used before the name or the
// profile changes. A missing game, database or profile gives an empty name.
const char* CurrentPlayerName() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
    return player ? player->name.c_str() : "";
}
}  // namespace

CGameClient::CGameClient(int hasLocalServer) : host(hasLocalServer ? 1 : 0) {}

CGameClient::~CGameClient() { Stop(0); }

int CGameClient::Start() {
    state = PLAY_OVER;
    pauseLatch = 0;
    fadeIn = 1.0f;
    fadeOut = 0.0f;
    huntWarningCountdown = 0.0f;
    huntWarning[0] = 0;
    cheatUsed = 0;
    banner[0] = 0;
    StopAmbientSounds();
    InitViewRange();
    InitDifficultyParams();
    if (!CreateQuadtree()) return 0;
    refused = 0;
    levelRequestFailed = 0;
    return 1;
}

void CGameClient::InitViewRange() {
    switch (g_Config.dayTransition) {
    case 1: dayLightPeriod = 15.0f; break;
    case 2: dayLightPeriod = 10.0f; break;
    default: dayLightPeriod = 20.0f; break;
    }
}

void CGameClient::StopAmbientSounds() {
    // Going through the members' addresses lets the loop reset the members themselves. -1 marks a
    // loop that is not playing, so a second call stops nothing.
    for (int* channel : {&ambience, &windLoop, &rainLoop}) {
        if (*channel >= 0 && g_pSndfx) g_pSndfx->StopPlayback(*channel);
        *channel = -1;
    }
}

void CGameClient::SetFrameTime(float run, float previousRun, float frame) {
    runTime = run;
    previousRunTime = previousRun;
    frameTime = frame;
}

// ---------------------------------------------------------------------------------------------
// Connection

int CGameClient::Connect(const char* address, const char* password) {
    if (host) return 0;
    refused = 0;
    levelRequestFailed = 0;
    COrvelNetClient* transport = EngineClient();
    if (!transport) return 0;
    CConnectRequest request;
    request.Set(CurrentPlayerName(), password);
    unsigned char block[CConnectRequest::SIZE];
    request.Write(block);
    if (!transport->Connect(address ? address : "", block, CConnectRequest::SIZE)) return 0;

    const float start = GetTime();
    while (!connected) {
        if (EscapeDown()) return 0;
        if (!PumpWindow()) return 0;
        transport->Receive();
        transport->Send();
        if (transport->IsConnected()) {
            connected = 1;
            break;
        }
        // Tested after the connected check, so a link that comes up in the last round still
        // counts.
        if (GetTime() - start > CONNECT_TIMEOUT) {
            if (g_pLog) g_pLog->Error("*** CONNECTING TIME-OUT!");
            return 0;
        }
        SleepMs(WAIT_SLEEP_MS);
    }

    // A failure from here on leaves the link up; CloseConnection, or Stop without keeping the
    // connection, takes down the link and the client object.
    netClient = new (std::nothrow) CNetClient;
    if (!netClient) return 0;
    if (!netClient->Init()) {
        if (g_pLog) g_pLog->Error("*** ERROR RETURNED WHILE INITIALIZING \"CNetClient\" ***");
        return 0;
    }
    return 1;
}

int CGameClient::AwaitServerStartMsg() {
    // A restart asked for before this wait must not end it. The refused and levelRequestFailed
    // flags are left alone, since Start and Connect clear them.
    restartRequested = 0;
    COrvelNetClient* transport = EngineClient();
    if (!transport || !netClient) return AWAIT_CONNECTION_LOST;
    for (;;) {
        if (EscapeDown()) return AWAIT_CANCELLED;
        if (!PumpWindow()) return AWAIT_CANCELLED;
        // Data comes in through the transport to the network client and goes out from the client
        // to the transport, so an answer can leave in the round that brought the question.
        transport->Receive();
        if (!netClient->Receive()) return AWAIT_CONNECTION_LOST;
        if (!netClient->Send()) return AWAIT_CONNECTION_LOST;
        transport->Send();
        SleepMs(WAIT_SLEEP_MS);
        // The refusal and level checks stand before the link check, so a server that refuses and
        // then drops the link in the same round is reported as a refusal, not as a lost
        // connection.
        if (refused) return AWAIT_REFUSED;
        if (levelRequestFailed) return AWAIT_LEVEL_FAILED;
        // Both are needed: ready is sent by OnLevelRequested once the level has loaded, and the
        // welcome comes from the server. One alone keeps the wait going.
        if (netClient->IsReadySent() && netClient->IsWelcomed()) return AWAIT_STARTED;
        connected = transport->IsConnected() ? 1 : 0;
        if (!connected) return AWAIT_CONNECTION_LOST;
        if (restartRequested) return AWAIT_STARTED;
    }
}

void CGameClient::CloseConnection() {
    // A connection the server closed (a kick, a lost link) still leaves its network client.
    delete netClient;
    netClient = nullptr;
    if (!connected) return;
    connected = 0;
    if (COrvelNetClient* transport = EngineClient()) transport->Disconnect();
}

int CGameClient::Receive() {
    COrvelNetClient* transport = EngineClient();
    if (transport) transport->Receive();
    // Messages are handled before the link flag is refreshed, so what arrived ahead of a dropped
    // link is still processed. When the network client fails, connected keeps its old value.
    if (netClient && !netClient->Receive()) return 0;
    if (transport) connected = transport->IsConnected() ? 1 : 0;
    return 1;
}

int CGameClient::Send() {
    if (netClient && !netClient->Send()) return 0;
    if (COrvelNetClient* transport = EngineClient()) transport->Send();
    return 1;
}

int CGameClient::OnLevelRequested(const char* name, float viewDistance, float treeDensity, float timeScale,
                                  int firstHour) {
    int result = 0;
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const char* wanted = name ? name : "";
    if (db) {
        // The name only picks a level of the table; it never becomes a path.
        for (int i = 0; i < db->GetLevelCount(); ++i) {
            const CLevelInfo* level = db->GetLevel(i);
            if (!level || !level->folder || StrICmp(level->folder, wanted) != 0) continue;
            CUserInterface* ui = g_pGame->GetInterface();
            result = g_pGame->LoadLevel(i, viewDistance, treeDensity, timeScale, firstHour,
                                        ui ? ui->GetProgress() : nullptr);
            break;
        }
    }
    // An unknown name and a level that fails to load end alike: no ready message goes out, the
    // same error is logged and 0 is returned.
    if (result) {
        if (netClient) netClient->SendReady();
    } else if (g_pLog) {
        g_pLog->Error("*** LEVEL ASKED BY SERVER NOT FOUND! (%s)", wanted);
    }
    return result;
}

// The destructor runs this too, so it has to cope with missing engine objects and with a client
// that is already stopped.
void CGameClient::Stop(int keepConnection) {
    CloseChatLine();
    StopAmbientSounds();
    ClearSoundSources();
    DestroyQuadtree();
    messages.clear();
    // Blood marks are level instances the agents left; they go with the hunt. The handles
    // are collected first so that the walk stays valid.
    if (g_pRender) {
        std::vector<int> blood;
        for (COrvelModelInstance* inst = g_pRender->GetFirstModelInstance(); inst; inst = g_pRender->GetNextModelInstance())
            if (stristr(inst->GetFileName(), "Blood.lay")) blood.push_back(inst->GetModelHandle());
        for (int handle : blood) g_pRender->ReleaseModel(handle);
    }
    if (g_pGame) {
        // Agents go first, then the bodies still left, then the level, so no agent outlives the
        // world it stands in.
        g_pGame->RemoveAllAgents();
        if (g_pGame->GetPhysics()) g_pGame->GetPhysics()->RemoveAllBodies();
        g_pGame->UnloadLevel(1);
    }
    if (g_pRender) g_pRender->FlushResources();
    if (!keepConnection) CloseConnection();
    state = PLAY_OVER;
    localHunter = nullptr;
}

int CGameClient::SetVoteState(const char* caller, const char* question, int required, int yes, int no,
                              float secondsLeft) {
    // Null texts become empty, since a std::string may not be assigned from null. Each call
    // replaces the whole display, so the server's remaining time overrides the client's own
    // countdown.
    vote.caller = caller ? caller : "";
    vote.question = question ? question : "";
    vote.required = required;
    vote.yes = yes;
    vote.no = no;
    vote.secondsLeft = secondsLeft;
    return 1;
}
