/*
 * Plays one music track at a time and fades it out before the next begins. The Select and Stop
 * methods mostly record a wish in musicRequest and musicTarget, and UpdateMusic, run each drawn
 * frame, moves musicLevel toward the target and changes the stream once the old track is silent.
 * musicTrack is the current track and musicPlaying tells whether its stream runs; the two differ
 * when the volume is 0 or a start failed.
 */
#include <algorithm>
#include "data/ConfigBlock.h"
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "game/Game.h"
#include "engine/Systems.h"

namespace {
// Serves both as the "no track" value and as the size of the file table, so real tracks are 0 to
// 2.
constexpr int TRACK_NONE = 3;
const char* const TRACK_FILES[TRACK_NONE] = {
    "Media\\Overture Country Blues.wav",
    "Media\\Trophy Room Waltz.wav",
    "Media\\Bonus Banjo.wav",
};
constexpr int TRACK_MENUS = 0, TRACK_TROPHY_ROOM = 1, TRACK_AWARD = 2;
constexpr float FADE_PER_SECOND = 0.5f;   // a full fade takes 2 seconds
constexpr float KEEP_ALIVE_PERIOD = 0.5f;
const char* const KEEP_ALIVE_SOUND = "Data\\Sounds\\Interface\\Void.wav";

// Screens whose music the interface decides.
enum : int {
    SCREEN_TROPHIES = 6,
    SCREEN_STATISTICS = 10,
    SCREEN_HUNT_RUNNING = 14,
    SCREEN_QUIT = 15,
    SCREEN_CREDITS = 16,
    SCREEN_IN_GAME_BOX = 18,
    SCREEN_EMPTY = 22,
};
}

void CGame::SetMusicAlwaysOn(int value) { musicAlwaysOn = value ? 1 : 0; }

void CGame::SelectMusic(int track, int loop) {
    if (track < 0 || track > TRACK_NONE) track = TRACK_NONE;
    if (musicTrack == TRACK_NONE) {
        musicLevel = 1.0f;
        musicTarget = 1.0f;
    } else {
        // Asking for the current track again cancels a fade-out under way; another track starts
        // one.
        musicTarget = track == musicTrack ? 1.0f : 0.0f;
    }
    musicRequest = track;
    musicLoop = loop;
}

// With fade set, the stream runs on until UpdateMusic finds the level at 0. Otherwise it stops
// here, and request and track agree, so UpdateMusic has nothing to change.
void CGame::StopMusic(int fade) {
    musicRequest = TRACK_NONE;
    if (fade) {
        musicTarget = 0.0f;
        return;
    }
    if (g_pSndfx) g_pSndfx->StopSoundStream(0);
    musicTrack = TRACK_NONE;
    musicTarget = 0.0f;
    musicLevel = 0.0f;
    musicPlaying = 0;
}

void CGame::SelectMusicForScreen(int screen, int awardPending) {
    switch (screen) {
    case SCREEN_HUNT_RUNNING:
    case SCREEN_QUIT:
    case SCREEN_IN_GAME_BOX:
    case SCREEN_EMPTY:
        // Returns before the award test, so a pending award does not start music on these screens.
        StopMusic(1);
        return;
    default:
        break;
    }
    if (awardPending) SelectMusic(TRACK_AWARD, 0);
    else if (screen == SCREEN_TROPHIES || screen == SCREEN_STATISTICS || screen == SCREEN_CREDITS)
        SelectMusic(TRACK_TROPHY_ROOM, 1);
    else
        SelectMusic(TRACK_MENUS, 1);
}

// musicTrack must be a real track here, as it indexes the file table; both callers check that it
// is not TRACK_NONE.
void CGame::StartMusicStream() {
    const char* file = TRACK_FILES[musicTrack];
    if (g_pSndfx && g_pSndfx->StartSoundStream(file, musicLoop)) {
        musicPlaying = 1;
        musicStartFailed = 0;
        return;
    }
    // The settings screen retries every frame: one line per failure is enough.
    if (!musicStartFailed && g_pLog) g_pLog->Error("*** Could not start sound stream \"%s\"!", file);
    musicStartFailed = 1;
}

void CGame::UpdateMusic() {
    const int volume = g_Config.musicVolume;
    const float step = frameTime * FADE_PER_SECOND;
    // min and max land exactly on the target, which the comparison with 0.0f below relies on. A
    // frame of 0.1 seconds moves the level by 0.05, so a full fade takes 20 such frames.
    if (musicLevel < musicTarget) musicLevel = std::min(musicLevel + step, musicTarget);
    else if (musicLevel > musicTarget) musicLevel = std::max(musicLevel - step, musicTarget);

    if (musicTrack != musicRequest && (musicLevel == 0.0f || musicTrack == TRACK_NONE)) {
        if (g_pSndfx) g_pSndfx->StopSoundStream(0);
        // The stream is gone: nothing is left for the keep-alive sound to keep alive.
        musicPlaying = 0;
        musicStartFailed = 0;
        musicTrack = musicRequest;
        musicLevel = 1.0f;
        musicTarget = 1.0f;
        if (musicTrack != TRACK_NONE) {
            // At volume 0 the track is noted but not started, unless musicAlwaysOn asks for a
            // silent stream.
            if (volume != 0 || musicAlwaysOn) StartMusicStream();
            if (g_pSndfx) g_pSndfx->SetStreamFade(1.0f, 0.0f);
        }
    }

    if (!musicAlwaysOn) {
        if (volume == 0 && musicPlaying) {
            musicPlaying = 0;
            if (g_pSndfx) g_pSndfx->StopSoundStream(0);
        }
    } else if (!musicPlaying && musicLevel != 0.0f && musicTrack != TRACK_NONE) {
        StartMusicStream();
        if (g_pSndfx) g_pSndfx->SetStreamFade(1.0f, 0.0f);
    }

    if (musicTrack != TRACK_NONE && g_pSndfx) {
        // Volume is a percentage: 80 at half fade gives 80 * 0.5 * 0.01 = 0.4.
        const float level = static_cast<float>(volume) * musicLevel * 0.01f;
        g_pSndfx->SetSoundStreamVolume(level);
        g_pSndfx->ChangeStreamVolume(level);
    }

    // While a stream runs, the sound is played again once more than half a second of runTime has
    // passed since the last time.
    if (musicPlaying && musicKeepAlive + KEEP_ALIVE_PERIOD < runTime) {
        musicKeepAlive = runTime;
        if (g_pRender && g_pSndfx) {
            const tagPlaybackSettings playback{};
            g_pSndfx->Playback(g_pRender->GetSoundId(g_pRender->GetResourceByName(KEEP_ALIVE_SOUND)), &playback);
        }
    }
}
