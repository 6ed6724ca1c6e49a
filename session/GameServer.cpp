/*
 * Runs a hosted match: it opens and closes the network server, admits and removes clients, and
 * keeps the match clock. Init starts the engine's server before its own CNetServer, and Stop goes
 * by active and reporting to take them down again. SetFrameTime has to come before Update, because
 * the countdown, the password window and the map change count with the values it stores. Update
 * handles disconnections before it accepts anyone, so a place that has just come free can be taken
 * in the same call, and then decides whether to end the map or load the next one.
 */
#include "session/GameServer.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "data/Database.h"
#include "data/PlayerName.h"
#include "data/PlayerProfile.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/OrvelNetServer.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/ConnectRequest.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "session/GameClient.h"
#include "session/GameSpyControl.h"

namespace {
// The match clock starts this far below zero in multiplayer; a negative matchTime means the
// warm-up is still running.
constexpr float WARM_UP = -60.0f;
constexpr float END_COUNTDOWN = 5.0f;
constexpr float NEXT_MAP_DELAY = 30.0f;
constexpr int ADDRESS_ROOM = 512;

COrvelNetServer* EngineServer() { return g_pRender ? g_pRender->GetNetServer() : nullptr; }

CPlayerProfile* Profile() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    return db ? db->GetPlayerProfile() : nullptr;
}

// Also 0 without a game object, so code behind this test may use g_pGame directly.
int IsMultiplayer() { return g_pGame && g_pGame->GetGameType() != GAME_SINGLE; }

// The one master-server reporting object of the process (the server is a singleton).
CGameSpyControl& Reporting() {
    // Created on first use, so a server that never publishes does not construct it.
    static CGameSpyControl control;
    return control;
}
}  // namespace

CGameServer::CGameServer() = default;

CGameServer::~CGameServer() { Shutdown(); }

// Takes the port from the environment if the whole text is a number from 1 to 65535. "8080" is
// used; "80a" and "70000" are reported and replaced by the default, and an unset or empty variable
// gives the default without a warning.
int CGameServer::ServerPort() {
    const char* text = std::getenv("KESTRELMARK_PORT");
    if (!text || !*text) return DEFAULT_PORT;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (*end || port < 1 || port > 65535) {
        if (g_pLog) g_pLog->Warning("KESTRELMARK_PORT \"%s\" is no port number; the server uses %d.", text, DEFAULT_PORT);
        return DEFAULT_PORT;
    }
    return static_cast<int>(port);
}

// Reads the message of the day into motd, cut to 255 characters and a terminator. On failure motd
// is left empty, so no old text survives. An empty file counts as success.
int CGameServer::LoadMOTD(const char* fileName) {
    motd[0] = 0;
    CDisk disk;
    const int file = disk.Open(fileName, CDisk::MODE_READ);
    if (file < 0) return 0;
    int size = disk.GetSize(file);
    if (size > 256) {
        if (g_pLog) g_pLog->Warning("*** Your \"MOTD.TXT\" is too long (%d bytes). Please limit it to %d chars.", size, 255);
        size = 256;
    }
    if (size < 0) size = 0;
    const int ok = size == 0 || disk.Read(file, motd, size);
    disk.Close(file);
    if (!ok) {
        motd[0] = 0;
        return 0;
    }
    // A text of 256 bytes or more fills the buffer, so its last byte gives way to the terminator.
    motd[size < 256 ? size : 255] = 0;
    return 1;
}

// The result of LoadMOTD is ignored on purpose of the flow: without the file the match starts with
// an empty message. The game's buffer must be at least as large as motd, since the whole array is
// copied.
int CGameServer::Start() {
    LoadMOTD("MOTD.TXT");
    if (g_pGame) {
        std::memcpy(g_pGame->GetMOTD(), motd, sizeof(motd));
        g_pGame->RandomizeWind(1);
    }
    return 1;
}

// Each failure before active is set undoes the steps already taken, so a later Init can begin
// afresh. A second call while active is refused and leaves the running server alone.
int CGameServer::Init(const char* serverName) {
    if (active) return 0;
    COrvelNetServer* server = EngineServer();
    if (!server || !server->Start(serverName ? serverName : "", ServerPort(), 0)) return 0;
    netServer = new (std::nothrow) CNetServer;
    if (!netServer) {
        server->Stop();
        return 0;
    }
    if (!netServer->Init()) {
        if (g_pLog) g_pLog->Error("*** ERROR RETURNED WHILE INITIALIZING \"CNetServer\" ***");
        delete netServer;
        netServer = nullptr;
        server->Stop();
        return 0;
    }
    // Set before the reporting starts: if that fails, Init returns 0 but Stop can still take down
    // both servers.
    active = 1;
    const CPlayerProfile* profile = Profile();
    if (profile && profile->publish) {
        if (!Reporting().Init()) {
            if (g_pLog) g_pLog->Error("*** ERROR RETURNED WHILE INITIALIZING \"CGameSpyControl\" ***");
            return 0;
        }
        reporting = 1;
    }
    return 1;
}

void CGameServer::Stop() {
    if (!active) return;
    // CNetServer goes before the engine's server, the reverse of the order in Init.
    delete netServer;
    netServer = nullptr;
    if (COrvelNetServer* server = EngineServer()) server->Stop();
    active = 0;
    if (reporting) {
        Reporting().Shutdown();
        reporting = 0;
    }
}

// The engine collects its network data first, then CNetServer works through it. SendAll runs the
// other way round, so what Update produces can go out in the same call.
int CGameServer::ReceiveAll() {
    if (COrvelNetServer* server = active ? EngineServer() : nullptr) server->Receive();
    if (netServer && !netServer->Receive()) return 0;
    return 1;
}

int CGameServer::SendAll() {
    int ok = 1;
    if (netServer && !netServer->Update()) ok = 0;
    // Sends even if Update failed; the failure is only reported in the return value.
    if (COrvelNetServer* server = active ? EngineServer() : nullptr) server->Send();
    return ok;
}

void CGameServer::SetFrameTime(float now, float previous, float frame) {
    clock = now;
    previousClock = previous;
    frameTime = frame;
}

void CGameServer::ResetTimers() {
    endCountdownOn = 0;
    matchTime = IsMultiplayer() ? WARM_UP : 0.0f;
    mapOver = 0;
}

// Works only in GAME_FIRST_TROPHY. A further call during the countdown changes nothing, so it
// cannot be prolonged.
void CGameServer::StartEndCountdown() {
    if (!g_pGame || g_pGame->GetGameType() != GAME_FIRST_TROPHY || endCountdownOn) return;
    endCountdownOn = 1;
    endCountdown = END_COUNTDOWN;
}

// Counts the clients that were not refused. The host's own player is not included;
// UpdateServerInfo adds him.
int CGameServer::CountPlayers() const {
    if (!netServer) return 0;
    int players = 0;
    for (const auto& entry : netServer->GetClientMap())
        if (!entry.second->IsRefused()) ++players;
    return players;
}

// Starts at a random level and walks on, wrapping at the end, to the first one without the
// "dont_rand_this_map" property. With five levels, a start at 3 and levels 3 and 4 marked, the
// result is 0. If all are marked the random start is used after all; without levels the result is
// 0.
int CGameServer::ChooseRandomLevel() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const int count = db ? db->GetLevelCount() : 0;
    if (count <= 0) return 0;
    const int first = OrvelRand() % count;
    int i = first;
    for (int n = count; n > 0; --n) {
        const CLevelInfo* level = db->GetLevel(i);
        bool marked = false;
        for (int p = 0; level && p < level->propertyCount; ++p) {
            const char* name = level->propertyNames ? level->propertyNames[p] : nullptr;
            if (name && StrICmp(name, "dont_rand_this_map") == 0) marked = true;
        }
        if (!marked) return i;
        i = (i + 1) % count;
    }
    return first;
}

// Advances the match by one frame. It returns 0 if ending the map or loading the next level fails.
int CGameServer::Update() {
    UpdateServerInfo();
    ProcessDisconnections();
    AcceptNewClient();
    if (IsMultiplayer()) {
        if (!mapOver) {
            // While the end countdown runs, the time limit and the hour are not looked at.
            if (endCountdownOn) {
                endCountdown -= frameTime;
                if (endCountdown <= 0.0f && !EndMap()) return 0;
            } else {
                const CPlayerProfile* profile = Profile();
                // The limit is set in minutes and compared in seconds: 30 gives 1800. Zero means
                // no limit, and the negative clock of the warm-up cannot reach one.
                const float limit = static_cast<float>(profile ? profile->timeLimit : 0) * 60.0f;
                if ((limit != 0.0f && matchTime >= limit) || g_pGame->GetHour() == LAST_HUNTING_HOUR) {
                    if (!EndMap()) return 0;
                }
            }
        } else if (g_pGame->GetNetMode() == NET_DEDICATED && netServer && netServer->GetClientCount() > 0 &&
                   clock > nextMapTime) {
            // Reached only on a dedicated server, with at least one client connected and the delay
            // set by EndMap over.
            CPlayerProfile* profile = Profile();
            CDatabase* db = g_pGame->GetDatabase();
            if (profile && db) {
                // The choice is stored in the profile, so it replaces the location set there.
                if (profile->randomMaps) profile->location = ChooseRandomLevel();
                const CLevelInfo* level = db->GetLevel(profile->location);
                g_pGame->AnnounceLevelStart(level && level->folder ? level->folder : "");
                if (!g_pGame->ChangeLevel(nullptr)) {
                    // Tried again later, not announced again every frame.
                    if (g_pLog)
                        g_pLog->Error("SERVER: The next level (%s) could not be loaded; trying again in 30 seconds.",
                                      level && level->description ? level->description : "?");
                    nextMapTime = clock + NEXT_MAP_DELAY;
                    return 0;
                }
            }
        }
    }
    matchTime += frameTime;
    if (matchTime < 0.0f && netServer) {
        // Without a game client there is no host player to wait for. Once all players have their
        // hunters, the rest of the warm-up is skipped.
        const int hostReady = g_pGameClient ? g_pGameClient->GetLocalHunter() != nullptr : 1;
        if (netServer->AllClientsHaveHunters() && hostReady) matchTime = 0.0f;
    }
    if (reporting) Reporting().Think();
    return 1;
}

// Tells whether an address has used up its wrong passwords within the time window. Entries are
// added in clock order, so the oldest are at the front and removing from there is enough. An
// address with no entries left is taken out of the map.
int CGameServer::PasswordAttemptsExhausted(const std::string& address) {
    auto it = wrongPasswords.find(address);
    if (it == wrongPasswords.end()) return 0;
    std::vector<float>& times = it->second;
    while (!times.empty() && clock - times.front() >= PASSWORD_WINDOW) times.erase(times.begin());
    if (times.empty()) {
        wrongPasswords.erase(it);
        return 0;
    }
    return static_cast<int>(times.size()) >= PASSWORD_ATTEMPTS ? 1 : 0;
}

void CGameServer::RecordWrongPassword(const std::string& address) { wrongPasswords[address].push_back(clock); }

int CGameServer::ReadConnectRequest(const unsigned char* data, int length, CConnectRequest* out) {
    if (!data || !out) return 0;
    // The length is compared before the second byte is read, so a block of one byte is refused
    // without looking past it.
    if (length < 1 || data[0] != 3 || length != CConnectRequest::SIZE || data[1] != 0) return 0;
    if (!out->Read(data, length)) return 0;   // ends both text fields, the password with the last byte
    // Done before the name reaches the log or the other players.
    SanitizeName(out->name);
    return 1;
}

// Takes at most one waiting connection per call and returns 1 if there is none. The checks run in
// order: request format, ban, free place, password. A connection turned away for good is dropped
// by its id, as the engine has already accepted it.
int CGameServer::AcceptNewClient() {
    if (!netServer) return 0;
    COrvelNetServer* server = EngineServer();
    if (!server) return 0;
    unsigned char block[CConnectRequest::SIZE] = {0};
    char address[ADDRESS_ROOM] = {0};
    int length = 0;
    const int id = server->AcceptClient(block, &length, CConnectRequest::SIZE, 0, address);
    if (id < 0) return 1;
    // Ends the text even if the address fills the whole buffer.
    address[ADDRESS_ROOM - 1] = 0;
    CConnectRequest request;
    if (!ReadConnectRequest(block, length, &request)) {
        server->DropClient(id);
        if (g_pLog) g_pLog->Debug("SERVER: Client with wrong game version disconnected by server.");
        return 0;
    }
    if (netServer->IsBanned(address)) {
        server->DropClient(id);
        if (g_pLog) g_pLog->Debug("SERVER: Banned client disconnected by server (%s).", request.name);
        return 0;
    }
    const CPlayerProfile* profile = Profile();
    const int maxPlayers = profile ? profile->maxPlayers : 0;
    // Refused connections only wait for their notice: they hold no player's place.
    if (CountPlayers() >= maxPlayers) {
        server->DropClient(id);
        if (g_pLog) g_pLog->Debug("SERVER: Max clients hit (%d). Client \"%s\" Disconnected by server.", maxPlayers, request.name);
        return 0;
    }
    int refused = 0;
    // An empty password in the profile leaves the server open; otherwise the comparison ignores
    // letter case.
    if (profile && profile->password[0] && StrICmp(profile->password, request.password) != 0) {
        // Asked only after a wrong password, so earlier failures do not keep out a player who now
        // types the right one.
        if (PasswordAttemptsExhausted(address)) {
            server->DropClient(id);
            if (g_pLog)
                g_pLog->Debug("SERVER: Too many wrong passwords from this address. Client \"%s\" Disconnected by server.",
                              request.name);
            return 0;
        }
        RecordWrongPassword(address);
        if (g_pLog) g_pLog->Debug("SERVER: Client using wrong password. Client \"%s\" Disconnected by server.", request.name);
        // The connection is not dropped here: AddClient receives the mark, and CountPlayers leaves
        // such a client out.
        refused = 1;
    }
    if (!netServer->AddClient(id, request, refused, address)) {
        server->DropClient(id);
        if (g_pLog) g_pLog->Debug("SERVER: Error while connecting new client. Client \"%s\" Disconnected by server.", request.name);
        return 0;
    }
    if (g_pLog) g_pLog->Normal("SERVER: Player \"%s\" is connected.", request.name);
    return 1;
}

void CGameServer::ProcessDisconnections() {
    if (!netServer) return;
    COrvelNetServer* server = EngineServer();
    if (!server) return;
    // Empties the engine's queue in one call; a negative id means no more are waiting.
    for (int id = server->GetDisconnectedClient(); id >= 0; id = server->GetDisconnectedClient()) netServer->RemoveClient(id);
}

// Closes the current map. mapOver is set first, so Update does not end the same map again in the
// next frame, even if writing the log fails.
int CGameServer::EndMap() {
    mapOver = 1;
    if (netServer && !netServer->WriteEndOfMatchLog()) return 0;
    // Only a server without a local client clears the level itself and sets the time for the next
    // one. Agents go first, then the bodies and the level they stood in.
    if (!g_pGameClient && g_pGame) {
        g_pGame->RemoveAllAgents();
        if (g_pGame->GetPhysics()) g_pGame->GetPhysics()->RemoveAllBodies();
        g_pGame->UnloadLevel(1);
        if (g_pRender) g_pRender->FlushResources();
        nextMapTime = clock + NEXT_MAP_DELAY;
    }
    // Bans last for one map only.
    if (netServer) netServer->ClearBanList();
    return 1;
}

// Builds the public description of the server and sends it only when it has changed, so calling it
// every frame is cheap for the network.
void CGameServer::UpdateServerInfo() {
    if (!netServer || !g_pGame || !g_pGame->GetDatabase()) return;
    const CPlayerProfile* profile = Profile();
    CServerInfo info;
    info.gameType = static_cast<unsigned char>(g_pGame->GetGameType() & 3);
    if (profile) {
        if (profile->showHunters) info.flags |= CServerInfo::FLAG_GPS_HUNTERS;
        if (profile->dedicated) info.flags |= CServerInfo::FLAG_DEDICATED;
        if (profile->password[0]) info.flags |= CServerInfo::FLAG_PASSWORD;
        if (profile->noVehicles) info.flags |= CServerInfo::FLAG_NO_VEHICLES;
        if (profile->autoKick) info.flags |= CServerInfo::FLAG_AUTO_KICK;
        if (profile->expertMode) info.flags |= CServerInfo::FLAG_EXPERT;
        info.maxPlayers = profile->maxPlayers > 0 ? static_cast<unsigned int>(profile->maxPlayers) : 0u;
    }
    // The local client counts as one player: three clients, one of them refused, and a host give
    // 3.
    info.players = static_cast<unsigned int>(CountPlayers()) + (g_pGameClient ? 1u : 0u);
    const int level = g_pGame->GetLevelIndex();
    const CLevelInfo* entry = level >= 0 ? g_pGame->GetDatabase()->GetLevel(level) : nullptr;
    info.SetLevel(entry && entry->description ? entry->description : "(not loaded)");
    unsigned char next[CServerInfo::SIZE], current[CServerInfo::SIZE];
    info.Write(next);
    serverInfo.Write(current);
    // Compares the written bytes, which are exactly what clients would receive. The published flag
    // makes the first call send even if the data equal the initial values.
    if (published && std::memcmp(next, current, sizeof(next)) == 0) return;
    serverInfo = info;
    published = 1;
    if (COrvelNetServer* server = EngineServer()) server->SetServerStatus(next, CServerInfo::SIZE);
    g_pGame->RefreshServerDialog(1);
}

// Removes the player with this name and returns 0 if there is none, which the chat command reports
// to the host.
int CGameServer::KickPlayer(const char* name) {
    if (!netServer) return 0;
    const int id = netServer->FindClientByName(name);
    if (id < 0) return 0;
    CNetServerClient* client = netServer->GetClient(id);
    char text[CNetServer::MAX_TEXT + 64];
    std::snprintf(text, sizeof(text), "Player \"%s\" was kicked!", client ? client->GetPlayerName() : "");
    // Sent before the kick, while the player is still connected, so the notice can reach him as
    // well.
    netServer->BroadcastText(text, 0);
    netServer->KickClient(id);
    return 1;
}
