/*
 * Runs one pass of the main loop. Frame waits until enough time has gone by, sets frameTime, lets
 * Step simulate, exchange messages and draw, and then acts on what the hunt or the menus ended
 * with. Those changes of mode come after Step, so interfaces are not destroyed while Step is still
 * using them. A return of 0 from Frame tells the caller to stop.
 */
#include <cstdio>
#include <cstring>
#include "data/ConfigBlock.h"
#include "engine/Disk.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Time.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MediaHelpers.h"
#include "platform/DialogWindow.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "ui/UserInterface.h"
#include "data/Database.h"

namespace {
constexpr float MAX_FRAME_TIME = 0.1f;
constexpr float MIN_FRAME_TIME = 0.00667f;      // about 150 frames a second
constexpr float DIALOG_MAX_FRAME_TIME = 1.0f;
constexpr float DIALOG_FRAME_TIME = 0.033333f;  // about 30 frames a second
constexpr float LOW_PERFORMANCE_TIME = 0.25f;
constexpr int LOW_PERFORMANCE_CONTROL = 1015;
constexpr int KEY_SCREENSHOT = 0x44;            // F10
const char* const SCREENSHOT_NAME = "Scrshots\\KM2003-%03d.jpg";

void SavePlayers(CDatabase* database) {
    if (database) database->SavePlayers("Profiles\\");
}

int HasCurrentPlayer(CDatabase* database) {
    return database && database->GetPlayerProfile() ? 1 : 0;
}
}

// Measures the time since lastClock and sleeps until the frame is long enough. A first call, with
// lastClock at 0, goes on at once with a frame time of 0.
int CGame::Frame() {
    double now = 0.0;
    for (;;) {
        now = GetTimeDouble();
        if (lastClock == 0.0) {
            frameTime = 0.0f;
            break;
        }
        frameTime = static_cast<float>(now - lastClock);
        if (!noRender) {
            // After a long stall, such as a 5 second load, the game moves on by 0.1 seconds. The
            // rest is dropped, not caught up, because lastClock is set to the present time below.
            if (frameTime > MAX_FRAME_TIME) {
                frameTime = MAX_FRAME_TIME;
                break;
            }
            if (frameTime >= MIN_FRAME_TIME) break;
            SleepMs(1);
        } else {
            if (frameTime > DIALOG_MAX_FRAME_TIME) {
                frameTime = DIALOG_MAX_FRAME_TIME;
                break;
            }
            if (frameTime >= DIALOG_FRAME_TIME) break;
            // Sleeps a millisecond less than needed, since a sleep can last longer than asked, and
            // the loop then closes the gap. With 10 ms gone, about 23 are left and it sleeps 22.
            const int ms = FloatToInt((DIALOG_FRAME_TIME - frameTime) * 1000.0f);
            SleepMs(ms >= 3 ? ms - 1 : 1);
        }
    }
    lastClock = now;

    if (noRender && serverDialog) {
        char shown[65];
        serverDialog->GetItemText(LOW_PERFORMANCE_CONTROL, shown, sizeof(shown));
        // The threshold of 0.25 can be reached here because frames without rendering may last up
        // to 1 second, while drawn frames are cut at 0.1. The text is compared first, so the
        // control is set just when the warning appears or goes away.
        const char* wanted = frameTime >= LOW_PERFORMANCE_TIME ? "WARNING: Low performance." : "";
        if (std::strcmp(shown, wanted) != 0) serverDialog->SetItemText(LOW_PERFORMANCE_CONTROL, wanted);
    }

    if (!Step()) return 0;

    // A hunt is over: back to the menus that fit the mode.
    if (g_pGameClient && g_pGameClient->GetState() == PLAY_OVER) {
        StopGame();
        SavePlayers(database);
        int screen = SCREEN_MULTIPLAYER;
        if (netMode == NET_SINGLE) {
            if (newTrophyCount != 0) screen = SCREEN_TROPHY_ROOM;
            else screen = huntMode == 0 ? SCREEN_CAMPAIGN : SCREEN_QUICK_HUNT;
        }
        if (!StartInterface(0)) return EndWithError("The menus could not be opened after the hunt; the game cannot go on.");
        if (newRank >= 0) menuInterface->SetNewRankNotice(newRank);
        // The notices are used up here, so a later return to the menus does not show the same rank
        // or grand slam again.
        newRank = -1;
        if (grandSlamPending) {
            menuInterface->SetGrandSlamNotice();
            grandSlamPending = 0;
        }
        menuInterface->OpenScreen(screen);
    }

    // The menus ask to quit or hand over to the hunt.
    if (menuInterface && menuInterface->GetMode() != UI_ACTIVE) {
        if (menuInterface->GetMode() == UI_QUIT) {
            // The interface logged why it cannot go on; the program then ends with status 1.
            if (menuInterface->HasFatalError()) fatalError = 1;
            return 0;
        }
        SavePlayers(database);
        if (database) database->ValidatePlayerItems();
        if (g_pGameClient && !g_pGameClient->SpawnLocalHunter())
            return EndWithError("Could not spawn the local hunter; the hunt cannot start.");
        StopInterface();
        if (g_pGameClient) g_pGameClient->SetPlayState(PLAY_RUNNING);
        if (g_pGameServer && gameType != GAME_SINGLE && netMode == NET_DEDICATED && !CreateServerDialog())
            return EndWithError("Could not open the dedicated-server console; the server cannot go on.");
    }

    // The in-hunt boxes: leaving the hunt, or just closing the box.
    if (huntInterface && huntInterface->GetMode() != UI_ACTIVE) {
        if (huntInterface->GetMode() == UI_QUIT) {
            // With a client the hunt ends through a fade-out, and a later frame sees PLAY_OVER and
            // opens the menus. Without one there is nothing to fade, so the game stops at once.
            if (g_pGameClient) g_pGameClient->StartFadeOut();
            else StopGame();
        }
        StopInterface();
    }

    if (serverDialog) RefreshServerDialog(0);
    return running;
}

// Simulates and draws one frame. Messages are received before the server, client and agents update
// and sent after them, so what goes out reflects this frame. A pause stops the clock, wind, server
// update and agents, but messages still flow. Returns 0 when the renderer cannot begin or end the
// frame.
int CGame::Step() {
    if (!g_pRender->BeginFrame()) return 0;
    const bool paused = g_pGameClient && g_pGameClient->GetState() == PLAY_PAUSED;

    if (!paused) UpdateClock();
    // Without a current player the wind stays as it is.
    if (!paused && HasCurrentPlayer(database)) UpdateWind();
    if (g_pGameServer) g_pGameServer->ReceiveAll();
    if (g_pGameClient) g_pGameClient->Receive();
    if (g_pGameServer && !paused) {
        g_pGameServer->Update();
        SetMatchTime(g_pGameServer->GetMatchTime());
    }
    if (g_pGameClient) {
        g_pGameClient->Frame();
        if (!g_pGameServer) huntTime += frameTime;   // a client of a remote server keeps its own clock
    }
    if (!paused) UpdateAgents(frameTime);
    if (g_pGameServer) g_pGameServer->SendAll();
    if (g_pGameClient) g_pGameClient->Send();

    // While paused, just the menu and preview scenes are updated, so menus over a paused hunt stay
    // alive. A negative scene number means there is no such scene.
    if (!paused) {
        g_pRender->UpdateScene(-1);
    } else {
        if (menuScene >= 0) g_pRender->UpdateScene(menuScene);
        if (previewScene >= 0) g_pRender->UpdateScene(previewScene);
    }
    if (!paused) PostRenderAgents();

    // Without rendering, the interfaces, music and screenshot key are skipped as well, but
    // presenting, input and sound are still served. If BeginScene refuses, the interfaces miss
    // this frame while the music fade goes on.
    if (!noRender) {
        if (g_pRender->BeginScene(1)) {
            if (menuInterface) menuInterface->Process();
            if (huntInterface) huntInterface->Process();
            g_pRender->RenderScene(menuScene >= 0 ? menuScene : 0);
            if (g_pGameClient && !menuInterface) g_pGameClient->DrawOverlay();
            if (menuInterface) menuInterface->Render();
            if (huntInterface) huntInterface->Render();
            g_pRender->EndScene();
        }
        UpdateMusic();
        SaveScreenshotKey();
    }

    g_pRender->PresentFrame();
    g_pRender->UpdateInput();
    g_pRender->UpdateSound();
    return g_pRender->EndFrame() ? 1 : 0;
}

// Acts on the change from up to down, so a held key saves one picture. Numbers already on disk are
// passed over: with 000 and 001 present, a count of 0 moves to 002, and to 3 after the save. A
// failed save keeps the number for the next try.
void CGame::SaveScreenshotKey() {
    const int down = g_pInput && g_pInput->KeyRead(KEY_SCREENSHOT) ? 1 : 0;
    if (down && !screenshotKeyDown) {
        char name[64];
        std::snprintf(name, sizeof(name), SCREENSHOT_NAME, screenshotNumber);
        while (FileExists(name)) {
            ++screenshotNumber;
            std::snprintf(name, sizeof(name), SCREENSHOT_NAME, screenshotNumber);
        }
        if (g_pRender->SaveScreenshot(name)) {
            const int sound = g_pRender->GetSoundId(g_pRender->GetResourceByName("Data\\Sounds\\Msg.wav"));
            tagPlaybackSettings playback{};
            playback.volume = VolumeToAttenuation();
            if (g_pSndfx) g_pSndfx->Playback(sound, &playback);
            g_pLog->Normal("Screenshot \"%s\" saved.", name);
            ++screenshotNumber;
        } else {
            char text[128];
            std::snprintf(text, sizeof(text), "Could not save screenshot \"%s\".", name);
            g_pLog->Error("%s", text);
            if (g_pGameClient) g_pGameClient->ShowMessage(text, 0);
        }
    }
    screenshotKeyDown = down;
}
