#include "session/GameServer.h"

CGameServer::CGameServer() = default;
CGameServer::~CGameServer() = default;

// The session issue builds the server; until then starting fails as its failure road does.
int CGameServer::Start() { return 0; }

// No network server yet: the failure road of a port that cannot be opened.
int CGameServer::Init(const char*) { return 0; }

// Nothing started, so a frame has nothing to do.
void CGameServer::Update() {}
void CGameServer::ReceiveAll() {}
void CGameServer::SendAll() {}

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
