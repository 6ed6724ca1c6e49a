#include "session/GameClient.h"
#include <cstdio>
#include <cstring>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"

CGameClient::CGameClient(int hasLocalServer) : host(hasLocalServer ? 1 : 0) {}

CGameClient::~CGameClient() = default;

// The client cannot start a hunt: starting answers 0, as a start that fails does.
int CGameClient::Start() {
    state = PLAY_OVER;
    return 0;
}

// The client has no transport: connecting is refused.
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

// A frame counts down a pending kick; the client draws nothing and has no traffic.
void CGameClient::Frame() {
    if (kickCountdown >= 0.0f) {
        kickCountdown -= frameTime;
        if (kickCountdown < 0.0f) StartFadeOut();
    }
}

// No network client carries the notice (a nameless server notice, a leading Esc); the
// countdown runs.
void CGameClient::AnnounceKickAfterShooting() {
    if (kickCountdown > 0.0f) return;
    const CPlayerProfile* player = g_pGame && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetPlayerProfile() : nullptr;
    char text[128];
    std::snprintf(text, sizeof text, "@\"%s\" will be kicked after shooting another hunter.",
                  player ? player->name.c_str() : "");
    text[0] = 27;
    if (g_pLog) g_pLog->Normal("%s", text + 1);
    kickCountdown = 4.0f;
}
void CGameClient::DrawOverlay() {}
void CGameClient::Receive() {}
void CGameClient::Send() {}

void CGameClient::SetFrameTime(float run, float previousRun, float frame) {
    runTime = run;
    previousRunTime = previousRun;
    frameTime = frame;
}

// The client makes no hunter: spawning fails as a failed spawn does.
int CGameClient::SpawnLocalHunter() { return 0; }

// There is no fade to draw: it is complete at once.
void CGameClient::StartFadeOut() { state = PLAY_OVER; }

// A message goes to the player's history; no message lines are drawn.
void CGameClient::ShowMessage(const char* text, int) {
    if (g_pGame) g_pGame->LogMessage(text);
}

// No in-game box shows the text: it is kept (one at a time) and logged, so that the
// player's history holds it.
void CGameClient::SetCenterMessage(const char* text) {
    if (!text || centerMessage[0]) return;
    std::snprintf(centerMessage, sizeof(centerMessage), "%s", text);
    centerMessageTimer = 2.0f;
    if (g_pLog) g_pLog->Normal("%s", centerMessage);
}

void CGameClient::DrawCenterMessage(int font, int alpha, const char* text) {
    if (!g_pGrfx || !text || !text[0]) return;
    int w = 0, h = 0, sh = 0;
    g_pGrfx->GetVideoMode(&w, &h, &sh);
    // Lines are split at line feeds and centred; the block is centred vertically.
    char lines[8][256];
    int count = 0, tallest = 0;
    const char* p = text;
    while (*p && count < 8) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::snprintf(lines[count], sizeof(lines[count]), "%.*s", static_cast<int>(n < 255 ? n : 255), p);
        int lw = 0, lh = 0;
        g_pGrfx->GetTextSize(font, &lw, &lh, lines[count]);
        if (lh > tallest) tallest = lh;
        ++count;
        p = end ? end + 1 : p + n;
    }
    int y = (h - tallest * count) / 2;
    for (int i = 0; i < count; ++i) {
        int lw = 0, lh = 0;
        g_pGrfx->GetTextSize(font, &lw, &lh, lines[i]);
        const float x = static_cast<float>((w - lw) / 2);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                g_pGrfx->DrawTextA(font, x + static_cast<float>(dx), static_cast<float>(y + dy), 0, 0, 0, alpha, lines[i]);
        g_pGrfx->DrawTextA(font, x, static_cast<float>(y), 255, 255, 0, alpha, lines[i]);
        y += tallest;
    }
}

// The level's material map is not read: no material, so no ground sound.
const char* CGameClient::GetGroundMaterial(const float*) { return nullptr; }

// Ground marks are not drawn: nothing is kept.
void CGameClient::AddGroundMark(const float*, const float*, float, float, int) {}
