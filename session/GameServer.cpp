#include "session/GameServer.h"
#include <cstring>
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/OrvelNetServer.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "data/Database.h"
#include "session/GameClient.h"

namespace {
constexpr int SERVER_PORT = 23456;

COrvelNetServer* EngineServer() { return g_pRender ? g_pRender->GetNetServer() : nullptr; }
}

CGameServer::CGameServer() = default;
CGameServer::~CGameServer() { Stop(); }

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
    if (!ok) { motd[0] = 0; return 0; }
    motd[size < 256 ? size : 255] = 0;
    return 1;
}

int CGameServer::Start() {
    LoadMOTD("MOTD.TXT");
    if (g_pGame) {
        std::memcpy(g_pGame->GetMOTD(), motd, sizeof(motd));
        g_pGame->RandomizeWind(1);
    }
    return 1;
}

// Starts the engine's network server. The game admits no connecting client (no admission,
// messages or scores): the transport closes them after its request time-out.
int CGameServer::Init(const char* serverName) {
    if (active) return 0;
    COrvelNetServer* server = EngineServer();
    if (!server || !server->Start(serverName ? serverName : "", SERVER_PORT, 0)) return 0;
    active = 1;
    return 1;
}

void CGameServer::Stop() {
    if (!active) return;
    if (COrvelNetServer* server = EngineServer()) server->Stop();
    active = 0;
}

// A frame keeps the status record; there is no match logic.
void CGameServer::Update() { UpdateServerInfo(); }

void CGameServer::UpdateServerInfo() {
    if (!active || !g_pGame || !g_pGame->database) return;
    const CPlayerProfile* profile = g_pGame->database->GetPlayerProfile();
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
    info.players = g_pGameClient ? 1u : 0u;   // no connections are admitted
    const int level = g_pGame->GetLevelIndex();
    const CLevelInfo* entry = level >= 0 ? g_pGame->database->GetLevel(level) : nullptr;
    info.SetLevel(entry && entry->description ? entry->description : "(not loaded)");
    unsigned char next[CServerInfo::SIZE], current[CServerInfo::SIZE];
    info.Write(next);
    serverInfo.Write(current);
    if (std::memcmp(next, current, sizeof(next)) == 0 && published) return;
    serverInfo = info;
    published = 1;
    if (COrvelNetServer* server = EngineServer()) server->SetServerStatus(next, CServerInfo::SIZE);
    g_pGame->RefreshServerDialog(1);
}

void CGameServer::ReceiveAll() {
    if (COrvelNetServer* server = active ? EngineServer() : nullptr) server->Receive();
}

void CGameServer::SendAll() {
    if (COrvelNetServer* server = active ? EngineServer() : nullptr) server->Send();
}

void CGameServer::SetFrameTime(float run, float previousRun, float frame) {
    runTime = run;
    previousRunTime = previousRun;
    frameTime = frame;
}

// Without a match there is no warm-up; the clock stands at 0.
void CGameServer::ResetTimers() { matchTime = 0.0f; }

float CGameServer::GetMatchTime() const { return matchTime; }

int CGameServer::IsMapOver() const { return 0; }

// Without the network server there are no connections: nobody answers to a name.
int CGameServer::KickPlayer(const char*) { return 0; }
