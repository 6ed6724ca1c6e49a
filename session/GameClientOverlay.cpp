/*
 * Draws the client's flat layer over the scene and runs the chat line. ShowMessage cuts a notice
 * into lines that fit the wrap width and stamps them with the time; DrawMessages shows them under
 * the chat line and removes the expired ones. ProcessChatInput edits the same chatLine that
 * DrawMessages displays, and on Enter gives it to the server when this process hosts one,
 * otherwise to the network client. DrawOverlay sets the painting order: glare, agents, messages,
 * banner, and last the two black fades, which therefore cover everything drawn before them.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "data/ConfigBlock.h"
#include "data/ControlActions.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "engine/Time.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
constexpr float MESSAGE_LIFETIME = 8.0f;
// Counted without the terminator: the last accepted character lands at index 127 and the zero at
// 128, so chatLine needs room for 129 bytes.
constexpr size_t CHAT_LIMIT = 128;

int FontId(int resource) { return g_pRender ? g_pRender->GetTextureId(resource) : -1; }
int MediumFont() { return g_pGame ? FontId(g_pGame->GetMediumFont()) : -1; }

// Without a graphics system the size is 800 by 600, so layout arithmetic still has usable numbers.
void ScreenSize(int* w, int* h) {
    int bits = 0;
    *w = 800;
    *h = 600;
    if (g_pGrfx) g_pGrfx->GetVideoMode(w, h, &bits);
}

// The wrap width is 440/640 of the screen width: 550 pixels on a screen 800 wide. Notices and
// typed chat share it.
int WrapWidth() {
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    return FloatToInt(static_cast<float>(w) / 640.0f * 440.0f);
}

// Gives 0 without a graphics system; ShowMessage then breaks lines by length alone, and chat input
// stops only at CHAT_LIMIT.
int TextWidth(int font, const char* text) {
    int tw = 0, th = 0;
    if (g_pGrfx) g_pGrfx->GetTextSize(font, &tw, &th, text);
    return tw;
}

// The shadow (first offset at full alpha, the other three at half), then the text.
void DrawShadowed(int font, float x, float y, int shadowAlpha, int r, int g, int b, int alpha, const char* text) {
    g_pGrfx->DrawTextA(font, x - 1, y - 1, 0, 0, 0, shadowAlpha, text);
    const int half = shadowAlpha >> 1;
    g_pGrfx->DrawTextA(font, x + 1, y + 1, 0, 0, 0, half, text);
    g_pGrfx->DrawTextA(font, x - 1, y + 1, 0, 0, 0, half, text);
    g_pGrfx->DrawTextA(font, x + 1, y - 1, 0, 0, 0, half, text);
    g_pGrfx->DrawTextA(font, x, y, r, g, b, alpha, text);
}

// "/kick " in any letter case, the blank included.
int IsKickCommand(const char* line) {
    static const char prefix[] = "/kick ";
    // A line shorter than the prefix fails at its own terminator, so nothing behind it is read.
    for (int i = 0; prefix[i]; ++i)
        if (AsciiLower(line[i]) != prefix[i]) return 0;
    return 1;
}

void PlayMessageSound() {
    if (!g_pRender || !g_pSndfx) return;
    const int sound = g_pRender->GetSoundId(g_pRender->GetResourceByName("Data\\Sounds\\Msg.wav"));
    if (sound < 0) return;
    tagPlaybackSettings playback{};
    playback.volume = VolumeToAttenuation();
    g_pSndfx->Playback(sound, &playback);
}
}  // namespace

// Wraps one notice into entries of the message list. All entries of one call share the same time,
// so they fade and expire together. The flag picks the colour in DrawMessages and how the history
// is written. A null text is treated as empty: it adds no line, but the sound still plays.
void CGameClient::ShowMessage(const char* text, int flag) {
    const char* source = text ? text : "";
    if (g_pLog) g_pLog->Normal("[MSG] %s", source);
    const float now = GetTime();
    const int font = MediumFont();
    const int wrap = WrapWidth();
    auto finish = [&](const std::string& line) {
        CMessageLine entry;
        SafeCopy(entry.text, line.c_str(), sizeof(entry.text));
        entry.time = now;
        entry.flag = flag;
        messages.push_back(entry);
        // Notices with flag 1 enter the history here, piece by piece as wrapped; the others enter
        // it once, unwrapped, at the end of ShowMessage.
        if (flag == 1 && g_pGame) g_pGame->LogMessage(entry.text);
    };
    // Lines break between any two characters, where the width reaches the wrap width.
    std::string line;
    for (const char* p = source; *p; ++p) {
        line.push_back(*p);
        // The character that made the line too wide is taken back and opens the next line. The
        // size test leaves at least one character per line; without it a very wide character would
        // store an empty entry.
        if (line.size() > 1 && TextWidth(font, line.c_str()) >= wrap) {
            line.pop_back();
            finish(line);
            line.assign(1, *p);
        } else if (line.size() >= 255) {
            // A line of 255 characters is closed even if it is still narrow, with the current
            // character kept in it.
            finish(line);
            line.clear();
        }
    }
    if (!line.empty()) finish(line);
    // The history keeps every notice too (the player's record of the hunt).
    if (flag != 1 && g_pGame && source[0]) g_pGame->LogMessage(source);
    PlayMessageSound();
}

void CGameClient::DrawMessages() {
    if (!g_pGrfx || !g_pGame) return;
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    const int font = MediumFont();
    // At 800 by 600 the text starts at (144, 40). Both values scale with the screen except the
    // fixed 16 pixels.
    const float x = static_cast<float>(FloatToInt(static_cast<float>(w) / 800.0f * 128.0f + 16.0f));
    float y = static_cast<float>(FloatToInt(static_cast<float>(h) / 600.0f * 40.0f));
    const float lineHeight = static_cast<float>(g_pGame->GetMediumFontHeight());
    if (chatActive) {
        std::string text = "> ";
        text += chatLine;
        // The cosine is negative from 0.25 to 0.75 of each time unit, so the star is visible half
        // the time and blinks.
        if (std::cos(2.0f * 3.14159265f * GetTime()) < 0.0f) text += "*";
        DrawShadowed(font, x, y, 255, 255, 255, 32, 255, text.c_str());
        y += lineHeight;
    }
    const float now = GetTime();
    // The loop header has no increment because erasing moves the next entry into slot i. Expired
    // entries take no height, so the later ones move up.
    for (size_t i = 0; i < messages.size();) {
        const float age = (now - messages[i].time) / MESSAGE_LIFETIME;
        if (age >= 1.0f) {
            messages.erase(messages.begin() + static_cast<long>(i));
            continue;
        }
        // Nothing fades during the first nine tenths of the lifetime. After that the shadow fades
        // evenly, while the text, at twice the shadow's alpha capped at 255, stays full until the
        // shadow is half gone. At age 0.975 the fade is 0.75, the shadow 64 and the text 128.
        const float fade = age < 0.9f ? 0.0f : (age - 0.9f) * 10.0f;
        const int a = 255 - FloatToInt(fade * 255.0f);
        const int alpha = 2 * a < 255 ? 2 * a : 255;
        if (messages[i].flag == 1) DrawShadowed(font, x, y, a, 165, 212, 255, alpha, messages[i].text);
        else DrawShadowed(font, x, y, a, 70, 163, 255, alpha, messages[i].text);
        y += lineHeight;
        ++i;
    }
}

void CGameClient::DrawCenterMessage(int font, int alpha, const char* text) {
    if (!g_pGrfx || !text) return;
    // While paused only the banner is shown.
    if (banner[0] && std::strcmp(text, banner) != 0) return;
    if (!text[0]) return;
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    std::vector<std::string> lines;
    // Splits at each line feed and keeps empty pieces, so "A\n\nB" gives three lines with a blank
    // one between.
    for (const char* p = text;;) {
        const char* end = std::strchr(p, '\n');
        lines.emplace_back(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        if (!end) break;
        p = end + 1;
    }
    int tallest = 0;
    std::vector<int> widths(lines.size()), heights(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        g_pGrfx->GetTextSize(font, &widths[i], &heights[i], lines[i].c_str());
        if (heights[i] > tallest) tallest = heights[i];
    }
    // Centres the block as if each line had the tallest height: three lines of 20 on a screen 600
    // high start at 270.
    int y = (h - tallest * static_cast<int>(lines.size())) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float x = static_cast<float>((w - widths[i]) / 2);
        // Nine black copies, shifted by -1 to 1 in both directions, form an outline; the yellow
        // text must come after them.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                g_pGrfx->DrawTextA(font, x + static_cast<float>(dx), static_cast<float>(y + dy), 0, 0, 0, alpha,
                                   lines[i].c_str());
        g_pGrfx->DrawTextA(font, x, static_cast<float>(y), 255, 255, 0, alpha, lines[i].c_str());
        y += heights[i];
    }
}

int CGameClient::DrawOverlay() {
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    // Sun glare: a light the camera looks into whitens the screen, less in strong wind and
    // towards dawn and dusk.
    if (g_pGame && g_pGrfx && g_pRender) {
        if (COrvelTerrain* terrain = g_pGame->GetTerrain()) {
            const int lights = terrain->GetLightCount();
            for (int i = 0; i < lights; ++i) {
                COrvelModelInstance* light = terrain->GetLight(i);
                if (!light || light->GetGlareStrength() == 0.0f) continue;
                const float gust = g_pGame->GetWindGust();
                // Full glare up to a gust of 0.5, then falling evenly: 0.5 at a gust of 0.75 and 0
                // at 1.
                const float g = gust > 0.5f ? 1.0f - 2.0f * (gust - 0.5f) : 1.0f;
                // Set before the facing test, so the light's own model dims in the wind even when
                // the camera looks elsewhere.
                light->SetAlpha(g);
                float lo[9], co[9];
                light->GetOrientation(lo);
                g_pRender->GetCameraOrientation(co);
                // The negated dot product of the two third rows: 1 when they are exactly opposed,
                // 0 or less when the light cannot glare.
                const float c = -(lo[6] * co[6] + lo[7] * co[7] + lo[8] * co[8]);
                if (c <= 0.0f) continue;
                float r = 0, gr = 0, b = 0, intensity = 0;
                light->GetLightColour(&r, &gr, &b, &intensity);
                // The high power confines the glare to a narrow cone: a c of 0.9 leaves about
                // 0.034. The three weights turn the light's colour into one brightness.
                float v = std::pow(c, 32.0f) * (0.212671f * r + 0.71516f * gr + 0.072169f * b) * intensity;
                // The day factor is 1 at a day fraction of 0.5 and 0 at both ends. The wind factor
                // is cubed, so a g of 0.5 leaves an eighth.
                v *= g * g * g * (1.0f - 2.0f * std::fabs(0.5f - g_pGame->GetDayFraction()));
                if (v < 0.0f) v = 0.0f;
                if (v > 1.0f) v = 1.0f;
                if (v != 0.0f) g_pGrfx->Blit2D(-1, 0, 0, W, H, FloatToInt(255.0f * v), 0, 255, 255, 255, 0, nullptr, 1);
            }
        }
    }
    UpdateVote();
    if (g_pGame) g_pGame->DrawAgents();
    DrawMessages();
    CheatToggles();
    if (banner[0] && g_pGame) DrawCenterMessage(FontId(g_pGame->GetBigFont()), 200, banner);
    if (g_pGrfx) {
        // A fade of 1 is fully black and 0 draws nothing. SpawnLocalHunter sets fadeIn to 1.
        if (fadeIn != 0.0f) g_pGrfx->Blit2D(-1, 0, 0, W, H, FloatToInt(255.0f * fadeIn), 0, 0, 0, 0, 0, nullptr, 0);
        if (fadeOut != 0.0f) g_pGrfx->Blit2D(-1, 0, 0, W, H, FloatToInt(255.0f * fadeOut), 0, 0, 0, 0, 0, nullptr, 0);
    }
    return 1;
}

// Opens, edits and closes the chat line. Key reading is switched on just for the moment of
// fetching the typed characters, stays off between calls while the chat is open, and is switched
// on again on closing.
void CGameClient::ProcessChatInput() {
    if (!g_pInput || !g_pGame) return;
    if (!chatActive && g_pGame->IsActionActive(ACTION_SEND_MESSAGE) && !g_pGame->GetInterface()) {
        chatActive = 1;
        chatLine[0] = 0;
        // Pending keys are thrown away and the call ends, so the key that opened the chat does not
        // become its first character.
        g_pInput->ClearKeyMap();
        g_pInput->SetKeyReadingStatus(0);
        g_pInput->GetLine()->Clear();
        return;
    }
    if (!chatActive) return;
    g_pInput->SetKeyReadingStatus(1);
    const char* typed = g_pInput->GetLine()->CharRead();
    // Copied before Clear, so the loop below does not depend on what the input line holds
    // afterwards.
    std::string chars = typed ? typed : "";
    g_pInput->GetLine()->Clear();
    g_pInput->SetKeyReadingStatus(0);
    const int font = MediumFont();
    const int wrap = WrapWidth();
    for (char ch : chars) {
        const int c = static_cast<unsigned char>(ch);
        if (c == 8) {
            const size_t n = std::strlen(chatLine);
            if (n) chatLine[n - 1] = 0;
        } else if (c == 13 || c == 27) {
            // Enter (13) sends and Escape (27) discards; both close the chat, and characters left
            // over from the same read are dropped.
            if (c == 13 && chatLine[0]) {
                if (g_pGameServer) {
                    if (IsKickCommand(chatLine)) {
                        // Skips the six characters of "/kick "; the whole rest, blanks included,
                        // is the name.
                        const char* name = chatLine + 6;
                        if (!g_pGameServer->KickPlayer(name)) {
                            char text[300];
                            std::snprintf(text, sizeof(text), "Could not kick player \"%s\"!", name);
                            ShowMessage(text, 0);
                        }
                    } else if (CNetServer* server = g_pGameServer->GetNetServer()) {
                        CDatabase* db = g_pGame->GetDatabase();
                        const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
                        char text[512];
                        std::snprintf(text, sizeof(text), "[%s] %s", player ? player->name.c_str() : "", chatLine);
                        server->BroadcastText(text, 1);
                    }
                } else if (netClient) {
                    netClient->QueueChatLine(chatLine);
                }
            }
            chatActive = 0;
            g_pInput->ClearKeyMap();
            g_pInput->GetLine()->Clear();
            g_pInput->SetKeyReadingStatus(1);
            return;
        } else if (c >= 32 && c <= 127) {
            const size_t n = std::strlen(chatLine);
            // Continues rather than stops, so a backspace later in the same read still works on a
            // full line.
            if (n >= CHAT_LIMIT) continue;
            chatLine[n] = ch;
            chatLine[n + 1] = 0;
            // A character that pushes the line past the wrap width is taken back. Only chatLine is
            // measured, without the "> " that DrawMessages puts before it.
            if (TextWidth(font, chatLine) > wrap) chatLine[n] = 0;
        }
    }
}
