/*
 * Advances the hunting client by one step: Frame moves the connection, pause, scenery, dialog and
 * fade logic on by frameTime, and the other methods supply the pieces. State is shared through
 * countdown members and latches that remember whether a key was already down, so a held key acts
 * once. The order in Frame matters: the over and paused states return early, which freezes every
 * later timer. Dialogs go through OpenHuntBox, and a fade-out that reaches 1 sets PLAY_OVER, after
 * which Frame does little more than close the chat line.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MediaHelpers.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "ui/UserInterface.h"

namespace {
constexpr int KEY_ESCAPE = 1, KEY_Y = 21, KEY_P = 25, KEY_N = 49, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62;
constexpr int CHEAT_SCAN_LIMIT = 222;
constexpr float CHEAT_KEY_WINDOW = 4.0f;
constexpr float WARNING_DELAY = 2.0f;
constexpr float KICK_DELAY = 4.0f;
constexpr float FADE_OUT_RATE = 4.0f;

int KeyDown(int code) { return g_pInput && g_pInput->KeyRead(code) ? 1 : 0; }

// The returned pointer belongs to the profile's own string, so use it at once and do not keep it.
// Without a game, database or profile the result is an empty string.
const char* CurrentPlayerName() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
    return player ? player->name.c_str() : "";
}

CNetServer* HostNetServer() { return g_pGameServer ? g_pGameServer->GetNetServer() : nullptr; }
}  // namespace

// The letters K E S T R E L M A R K S, as scan codes.
const int CGameClient::CHEAT_SEQUENCE[12] = {37, 18, 31, 20, 19, 18, 38, 50, 30, 19, 37, 31};

// Drops the unsent draft and turns key reading back on. The chatActive test makes it cheap to call
// on every paused or finished frame.
void CGameClient::CloseChatLine() {
    if (!chatActive) return;
    chatActive = 0;
    if (g_pInput) {
        g_pInput->ClearKeyMap();
        g_pInput->GetLine()->Clear();
        g_pInput->SetKeyReadingStatus(1);
    }
}

void CGameClient::SetCenterMessage(const char* text) {
    // Zero means no warning is pending. A second text raised during the delay is ignored, so the
    // first one is what the dialog shows.
    if (!text || huntWarningCountdown != 0.0f) return;
    huntWarningCountdown = WARNING_DELAY;
    std::strncpy(huntWarning, text, sizeof(huntWarning));
    // strncpy writes no terminator when the text fills the buffer, so the last byte is set by
    // hand.
    huntWarning[sizeof(huntWarning) - 1] = 0;
}

void CGameClient::SetBannerText(const char* text) { SafeCopy(banner, text ? text : "", sizeof(banner)); }

void CGameClient::AnnounceKickAfterShooting() {
    // A running countdown blocks a repeat, so several shots within the delay send one notice and
    // do not extend the time.
    if (kickCountdown > 0.0f) return;
    char text[512];
    std::snprintf(text, sizeof(text), "@\"%s\" will be kicked after shooting another hunter.", CurrentPlayerName());
    text[0] = 27;   // the server relays an Esc-led line as a notice without a name
    if (netClient) netClient->QueueChatLine(text);
    kickCountdown = KICK_DELAY;
}

// Returns 1 only when the interface has started; callers then use GetInterface without a null
// test. On failure the hunt fades out, as there would be no box to answer.
int CGameClient::OpenHuntBox() {
    if (!g_pGame || !g_pGame->StartInterface(1)) {
        StartFadeOut();
        return 0;
    }
    return 1;
}

// Advances at most one letter per call. A wrong key or a pause longer than CHEAT_KEY_WINDOW starts
// the sequence again from the first letter.
void CGameClient::CheckCheatSequence() {
    if (cheatsUnlocked) return;
    if (cheatTimeLeft != 0.0f) {
        cheatTimeLeft -= frameTime;
        if (cheatTimeLeft <= 0.0f) {
            cheatTimeLeft = 0.0f;
            cheatPosition = 0;
        }
    }
    const int expected = CHEAT_SEQUENCE[cheatPosition];
    // The letter just accepted is usually still held when the next is awaited, so it must not
    // count as wrong. At position 1 the code expects 18 and tolerates 37; at position 0 there is
    // no earlier letter, hence -1.
    const int previous = cheatPosition > 0 ? CHEAT_SEQUENCE[cheatPosition - 1] : -1;
    int below = -1, above = -1;
    for (int code = 0; code <= CHEAT_SCAN_LIMIT; ++code) {
        if (code == expected || !KeyDown(code)) continue;
        if (code < expected && below < 0) below = code;
        if (code > expected && above < 0) above = code;
    }
    for (int key : {below, above}) {
        if (key >= 0 && key != previous) {
            cheatTimeLeft = 0.0f;
            cheatPosition = 0;
            return;
        }
    }
    if (!KeyDown(expected)) return;
    ++cheatPosition;
    cheatTimeLeft = CHEAT_KEY_WINDOW;
    // cheatPosition now stays at 12, one past the table. The early return on cheatsUnlocked
    // prevents that index from being read, so code that clears the flag must reset the position
    // too.
    if (cheatPosition >= 12) {
        cheatsUnlocked = 1;
        ShowMessage("It is happening!", 0);
        ShowMessage("Press F2, F3 and F4 to enjoy the cheat codes...", 0);
    }
}

// Each toggle flips on the press, not while the key is held. F2 and F3 also serve as vote keys,
// but here they act only in a single-player game with the cheats unlocked.
void CGameClient::CheatToggles() {
    struct {
        int key;
        int* toggle;
        int* latch;
        const char* on;
        const char* off;
    } toggles[] = {
        {KEY_F2, &noFear, &noFearLatch, "Animals now in \"no fear\" mode.", "\"No fear\" mode turned off."},
        {KEY_F3, &followAnimal, &followLatch, "Following the nearest animal. Use mouse to rotate.",
         "Stopped following the animal."},
        {KEY_F4, &superRadar, &radarLatch, "Super radar GPS enabled.", "Super radar GPS disabled."},
    };
    const int single = g_pGame && g_pGame->GetGameType() == GAME_SINGLE;
    for (auto& t : toggles) {
        const int down = KeyDown(t.key);
        if (down && !*t.latch && single && cheatsUnlocked) {
            *t.toggle = *t.toggle ? 0 : 1;
            // Set when a cheat is switched off as well as on, so it records use, not the present
            // state.
            cheatUsed = 1;
            ShowMessage(*t.toggle ? t.on : t.off, 0);
        }
        *t.latch = down;
    }
}

void CGameClient::UpdateVote() {
    if (vote.secondsLeft <= 0.0f) return;
    const int yesDown = KeyDown(KEY_F2), noDown = KeyDown(KEY_F3);
    if (yesDown && !voteYesLatch) {
        // A listen host has the server in its own process and votes on it directly, at most once.
        // A remote client sends the vote as a chat command instead.
        if (g_pGameServer) {
            if (CNetServer* server = HostNetServer(); server && !server->HasVoted(CNetServer::LISTEN_HOST_ID))
                server->CastVote(CNetServer::LISTEN_HOST_ID, 1);
        } else if (netClient) {
            netClient->QueueChatLine("/yes");
        }
    }
    voteYesLatch = yesDown;
    if (noDown && !voteNoLatch) {
        if (g_pGameServer) {
            if (CNetServer* server = HostNetServer(); server && !server->HasVoted(CNetServer::LISTEN_HOST_ID))
                server->CastVote(CNetServer::LISTEN_HOST_ID, 0);
        } else if (netClient) {
            netClient->QueueChatLine("/no");
        }
    }
    voteNoLatch = noDown;
    // Once either side has enough votes the clock stops and the panel is no longer drawn.
    if (vote.yes >= vote.required || vote.no >= vote.required) return;
    vote.secondsLeft -= frameTime;
    // The texts hold player names: they are formatted in as data, never used as a format.
    char text[1600];
    std::snprintf(text, sizeof(text),
                  "\"%s\" has called a vote.\n%s\n\nPress F2 for yes, and F3 for no.\nResult: Required(%d), Yes(%d), "
                  "No(%d).\n\nVoting will end in %ds.",
                  vote.caller.c_str(), vote.question.c_str(), vote.required, vote.yes, vote.no,
                  FloatFloorToInt(vote.secondsLeft));
    if (!g_pGrfx || !g_pRender || !g_pGame) return;
    const int font = g_pRender->GetTextureId(g_pGame->GetSmallFont());
    int w = 0, h = 0, bits = 0, tw = 0, th = 0;
    g_pGrfx->GetVideoMode(&w, &h, &bits);
    // The measured height centres the panel vertically: a 600-pixel screen and a 100-pixel text
    // give y = 250.
    g_pGrfx->GetTextSize(font, &tw, &th, text);
    DrawShadowText(4.0f, static_cast<float>((h - th) / 2), font, 165, 212, 255, text);
}

// Returns 0 only while a single-player hunt is paused, and 1 otherwise, even when the hunt is
// over.
int CGameClient::Frame() {
    // 1. A remote client whose connection dropped fades out, also from the over state.
    if (!host && !connected && fadeOut == 0.0f) {
        // A tiny positive value is enough to start the fade in step 9. The state must leave
        // PLAY_OVER, or the next test would return before reaching it. Once fadeOut is nonzero
        // this block does not run again.
        fadeOut = 0.00001f;
        state = PLAY_RUNNING;
    }
    // 2. Nothing runs while the hunt is over (or not begun).
    if (state == PLAY_OVER) {
        CloseChatLine();
        return 1;
    }
    const int gameType = g_pGame ? g_pGame->GetGameType() : GAME_SINGLE;
    if (gameType == GAME_SINGLE) {
        CheckCheatSequence();
        const int pDown = KeyDown(KEY_P);
        if (!pauseLatch && pDown && state != PLAY_OVER) {
            pauseLatch = 1;
            if (state == PLAY_PAUSED) {
                state = PLAY_RUNNING;
                SetBannerText("");
            } else {
                state = PLAY_PAUSED;
                SetBannerText("GAME PAUSED");
            }
        }
        if (!pDown) pauseLatch = 0;
        if (state == PLAY_PAUSED) {
            CloseChatLine();
            return 0;
        }
    } else if (kickCountdown >= 0.0f) {
        // A negative value means no kick is pending. Crossing below zero starts the fade once and
        // leaves the counter idle.
        kickCountdown -= frameTime;
        if (kickCountdown < 0.0f) StartFadeOut();
    }

    // 5. The world around the hunter: marks, wind, ground cover, weather, the day transition.
    if (g_pGame && g_pGame->GetWorld()) {
        UpdateFootstepMarks();
        UpdateWindSound();
        UpdateScene();
        UpdateWeather();
        if (COrvelTerrain* terrain = g_pGame->GetTerrain()) {
            const float gust = g_pGame->GetWindGust();
            // Gusts up to 0.5 leave the factor at 1, and stronger ones lower it: a gust of 0.9
            // gives g = 0.6 and h = 0.8.
            const float g = gust < 0.5f ? 1.0f : 1.0f - (gust - 0.5f);
            dayLightTimer += frameTime;
            // Subtracting the period, instead of setting zero, carries the overshoot into the next
            // cycle.
            if (dayLightTimer > dayLightPeriod) dayLightTimer -= dayLightPeriod;
            const float h = 0.5f * g + 0.5f;
            // A zero period would divide by zero, so it counts as a completed transition.
            float progress = dayLightPeriod > 0.0f ? dayLightTimer / dayLightPeriod : 1.0f;
            // One-shot request: this frame reports full progress, while the timer itself is left
            // alone.
            if (dayLightFullUpdate) {
                dayLightFullUpdate = 0;
                progress = 1.0f;
            }
            terrain->UpdateDayTransition(g_pGame->GetDayFraction(), progress, h, g, g, gust);
        }
    }

    // 6. Esc asks before quitting.
    if (KeyDown(KEY_ESCAPE) && fadeOut == 0.0f && g_pGame && !g_pGame->GetInterface()) {
        if (OpenHuntBox()) {
            CUserInterface* ui = g_pGame->GetInterface();
            ui->SetInGameMessage("CONFIRMATION", "Do you want to quit this hunt?", "YES", "NO", SCREEN_QUIT, SCREEN_HUNT);
            // The second argument picks the button, counted from 0: Y answers YES, while N and Esc
            // both answer NO.
            ui->AddInGameHotkey(KEY_Y, 0);
            ui->AddInGameHotkey(KEY_N, 1);
            ui->AddInGameHotkey(KEY_ESCAPE, 1);
            g_pGame->SetInterfaceScreen(SCREEN_IN_GAME);
        }
    }

    // 7. The responsible-hunting warning, 2 s after it was raised.
    if (huntWarningCountdown > 0.0f) {
        huntWarningCountdown -= frameTime;
        if (huntWarningCountdown <= 0.0f) {
            // Exactly zero is required here, because SetCenterMessage accepts a new warning only
            // at that value.
            huntWarningCountdown = 0.0f;
            if (OpenHuntBox()) {
                CUserInterface* ui = g_pGame->GetInterface();
                // Only the single-player box offers to end the hunt. Continue is therefore button
                // 1 there and button 0 otherwise, and the Esc hotkey follows it.
                if (gameType == GAME_SINGLE) {
                    ui->SetInGameMessage("Please Hunt Responsibly", huntWarning, "End Hunt", "Continue", SCREEN_QUIT,
                                         SCREEN_HUNT);
                    ui->AddInGameHotkey(KEY_ESCAPE, 1);
                } else {
                    ui->SetInGameMessage("Please Hunt Responsibly", huntWarning, "Continue", "", SCREEN_HUNT, SCREEN_HUNT);
                    ui->AddInGameHotkey(KEY_ESCAPE, 0);
                }
                g_pGame->SetInterfaceScreen(SCREEN_IN_GAME);
            }
        }
    }

    // 8. The end of the hunting day, once per client.
    if (gameType == GAME_SINGLE && g_pGame && g_pGame->GetHour() == LAST_HUNTING_HOUR && !endOfDayShown) {
        // Set before the box is opened, so a failed attempt, which already fades out, is not
        // repeated.
        endOfDayShown = 1;
        if (OpenHuntBox()) {
            CUserInterface* ui = g_pGame->GetInterface();
            ui->SetInGameMessage("End of the Day", "Evening has arrived and it's time to get back to camp.", "End Hunt", "",
                                 SCREEN_QUIT, SCREEN_QUIT);
            ui->AddInGameHotkey(KEY_ESCAPE, 0);
            g_pGame->SetInterfaceScreen(SCREEN_IN_GAME);
        }
    }

    // 9, 10. Fades; the fade-out ends the hunt.
    if (fadeIn > 0.0f) {
        fadeIn -= frameTime;
        if (fadeIn < 0.0f) fadeIn = 0.0f;
    }
    if (fadeOut > 0.0f) {
        // At rate 4 the fade lasts about a quarter of a second: a frame of 0.05 s adds 0.2.
        fadeOut += frameTime * FADE_OUT_RATE;
        if (fadeOut >= 1.0f) {
            fadeOut = 1.0f;
            state = PLAY_OVER;
            StopAmbientSounds();
        }
    }
    // Runs after the fades, so the frame that ends the hunt no longer takes chat input.
    if (gameType != GAME_SINGLE && state == PLAY_RUNNING) ProcessChatInput();
    return 1;
}
