/*
 * Draws a column of outlined text near the right screen edge and sounds a beep when the game hour
 * changes. DrawHUD places each line below the measured height of the one before, so the lines must
 * be drawn from top to bottom, and it calls Beep last. CentredLine measures the text and hands it
 * to DrawOutlined. The two Format functions only turn numbers into text and use no watch state.
 * Between frames only lastHour is kept.
 */
#include "items/Watch.h"
#include <cmath>
#include <cstdio>
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/NetClient.h"
#include "session/GameClient.h"

namespace {
const char* const PERIOD_NAMES[4] = {"dawn", "morning", "afternoon", "dusk"};

// Nine black copies around the text, then the text in its colour.
void DrawOutlined(int font, int x, int y, int r, int g, int b, const char* text, bool fs) {
    // The black copies have to go first, because the coloured text is laid over them and leaves
    // just a one-pixel rim showing.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (fs) g_pGrfx->DrawTextFS(font, static_cast<float>(x + dx), static_cast<float>(y + dy), 0, 0, 0, 255, text);
            else g_pGrfx->DrawTextA(font, static_cast<float>(x + dx), static_cast<float>(y + dy), 0, 0, 0, 255, text);
        }
    if (fs) g_pGrfx->DrawTextFS(font, static_cast<float>(x), static_cast<float>(y), r, g, b, 255, text);
    else g_pGrfx->DrawTextA(font, static_cast<float>(x), static_cast<float>(y), r, g, b, 255, text);
}

// Draws a line centred on cx at y; answers its height.
int CentredLine(int font, int cx, int y, int r, int g, int b, const char* text, bool fs) {
    int tw = 0, th = 0;
    if (fs) g_pGrfx->GetTextSizeFS(font, &tw, &th, text);
    else g_pGrfx->GetTextSize(font, &tw, &th, text);
    DrawOutlined(font, cx - tw / 2, y, r, g, b, text, fs);
    return th;
}
}  // namespace

// Hour 12 stays 12 and later hours lose 12: 12 and 5 give "12:05 PM", 18 and 30 give "6:30 PM".
void CWatch::FormatClock(char out[32], int hour, int minute) {
    if (hour < 12) std::snprintf(out, 32, "%d:%02d AM", hour, minute);
    else std::snprintf(out, 32, "%d:%02d PM", hour == 12 ? 12 : hour - 12, minute);
}

void CWatch::FormatCountdown(char out[32], float remaining, int* minutes, int* seconds) {
    // The whole seconds first: minutes and seconds taken from a fraction apart would show
    // "1:-1" just under a whole minute.
    int total = std::isfinite(remaining) && remaining > 0.0f ? FloatFloorToInt(remaining) : 0;
    // Keeps a negative result of the conversion from reaching the division below, where it would
    // give negative minutes and seconds.
    if (total < 0) total = 0;
    const int m = total / 60, s = total % 60;
    if (minutes) *minutes = m;
    if (seconds) *seconds = s;
    std::snprintf(out, 32, "%d:%02d", m, s);
}

int CWatch::GetTimeLimit() const {
    // On server side 1 the limit comes from the local player profile, otherwise from the net
    // client. If the source is absent the answer is 0, which DrawHUD shows as no limit.
    if (owner && owner->GetServerSide() == 1) {
        CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
        CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
        return player ? player->timeLimit : 0;
    }
    CNetClient* net = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr;
    return net ? net->GetTimeLimit() : 0;
}

void CWatch::Beep() {
    if (!g_Config.watchBeep || !g_pGame) return;
    const int hour = g_pGame->GetHour();
    // The first call only adopts the current hour, so the watch doesn't beep just because it has
    // started.
    if (lastHour < 0) lastHour = hour;
    if (hour == lastHour) return;
    // Stored before the sound is looked up, so a sound that can't be found is tried once per hour
    // and not on every frame.
    lastHour = hour;
    const char* file = GetFileName(ITEM_FILE_SOUND_USE);
    const int sound = file && g_pRender ? g_pRender->GetSoundIdByName(file) : -1;
    if (sound < 0 || !g_pSndfx) return;
    tagPlaybackSettings settings;   // plain and non-positional: all zero
    g_pSndfx->Playback(sound, &settings);
}

int CWatch::DrawHUD() {
    if (!g_pGrfx || !g_pGame || !g_pRender) return 1;
    int w = 0, h = 0, bits = 0;
    g_pGrfx->GetVideoMode(&w, &h, &bits);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The column is 76 units wide on an 800-unit screen, and the text is centred in it: 800 pixels
    // give 800 - 38 = 762, 1600 give 1600 - 76 = 1524.
    const int cx = w - FloatToInt(fw * 76.0f / 800.0f * 0.5f);
    const int y1 = FloatToInt(12.0f * fh / 600.0f) + FloatToInt(64.0f * fw / 800.0f);
    const int font = g_pRender->GetTextureId(g_pGame->GetSmallFont());

    char text[32];
    FormatClock(text, g_pGame->GetHour(), g_pGame->GetClockMinute());
    const int y2 = y1 + 2 + CentredLine(font, cx, y1, 255, 255, 255, text, true);
    const int period = g_pGame->GetDayPeriod();
    const int periodHeight =
        CentredLine(font, cx, y2, 192, 192, 192, PERIOD_NAMES[period >= 0 && period < 4 ? period : 0], false);
    // Twice the height of the period line leaves an empty line above the time limit.
    const int y3 = y2 + 4 + 2 * periodHeight;

    if (g_pGame->GetGameType() != 0 && !(g_pGame->GetHuntTime() < 0.0f)) {
        const int limit = GetTimeLimit();
        const int limitHeight = CentredLine(font, cx, y3, 255, 255, 255, limit > 0 ? "TIME LIMIT" : "NO TIME LIMIT", false);
        if (limit > 0) {
            int m = 0, s = 0;
            // The limit is in minutes and the hunt time in seconds: a limit of 10 at 575 seconds
            // leaves 25, shown as "0:25" in yellow, since the last 30 seconds drop the blue.
            FormatCountdown(text, 60.0f * static_cast<float>(limit) - g_pGame->GetHuntTime(), &m, &s);
            const bool late = m == 0 && s <= 30;
            CentredLine(font, cx, y3 + 2 + limitHeight, 255, 255, late ? 0 : 255, text, true);
        }
    }
    Beep();
    return 1;
}
