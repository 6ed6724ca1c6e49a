#include "session/GameClient.h"
#include "game/Game.h"
#include "game/Globals.h"

CGameClient::CGameClient(int hasLocalServer) : host(hasLocalServer ? 1 : 0) {}

CGameClient::~CGameClient() = default;

// The session issue builds the client; until then starting fails as its failure road does.
int CGameClient::Start() {
    state = PLAY_OVER;
    return 0;
}

// No transport yet: the engine refuses to start connecting.
int CGameClient::Connect(const char*, const char*) { return 0; }

// With no connection the wait ends as a lost connection does.
int CGameClient::AwaitServerStartMsg() {
    restartRequested = 0;
    return AWAIT_CONNECTION_LOST;
}

void CGameClient::RequestRestart() { restartRequested = 1; }

void CGameClient::Stop(int) {
    if (g_pGame) {
        g_pGame->RemoveAllAgents();
        g_pGame->UnloadLevel(1);
    }
    state = PLAY_OVER;
    localHunter = nullptr;
}

// The client's own frame logic, drawing and traffic arrive with the session issue.
void CGameClient::Frame() {}
void CGameClient::DrawOverlay() {}
void CGameClient::Receive() {}
void CGameClient::Send() {}

void CGameClient::SetFrameTime(float run, float previousRun, float frame) {
    runTime = run;
    previousRunTime = previousRun;
    frameTime = frame;
}

// No hunter class yet: spawning fails as its failure road does.
int CGameClient::SpawnLocalHunter() { return 0; }

// No fade to draw yet: it is complete at once.
void CGameClient::StartFadeOut() { state = PLAY_OVER; }

// The message lines arrive with the session issue; the history is kept already.
void CGameClient::ShowMessage(const char* text, int) {
    if (g_pGame) g_pGame->LogMessage(text);
}
