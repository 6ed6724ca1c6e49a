/*
 * Plays the intro movies one after the other in a blocking loop on a player made by the factory.
 * All state sits in one static record: the loop runs while playing is set, and window messages
 * reach the movie only while active is set. A skip key arrives through the message pump, inside
 * the loop, and ends it by clearing playing.
 */
#include "platform/IntroMovie.h"
#include <string>
#include "engine/Systems.h"
#include "engine/Time.h"
#include "platform/Window.h"

namespace {
// No movie decoder is available on Linux.
CMoviePlayer* NoPlayer() { return nullptr; }

struct tagMovieState {
    CMoviePlayer* player = nullptr;
    int playing = 0;
    int skipped = 0;
    int active = 0;
};
tagMovieState movie;
MoviePlayerFactory factory = &NoPlayer;
void (*messagePump)() = nullptr;

// The game window hands its messages to the movie only while a movie is active.
long RouteMovieMessage(void* window, unsigned int message, long wParam, long lParam) {
    if (!movie.active) return 0;
    return MovieWndProc(window, message, wParam, lParam);
}
}

void SetMoviePlayerFactory(MoviePlayerFactory newFactory) { factory = newFactory ? newFactory : &NoPlayer; }

void SetMovieMessagePump(void (*pump)()) { messagePump = pump; }

int IsMoviePlayerActive() { return movie.active; }

int InitMoviePlayer() {
    movie.player = factory();
    if (!movie.player) {
        // Even without a player this is needed, to clear active and detach the window procedure
        // that PlayIntroMovie has already set.
        ReleaseMoviePlayer();
        return 0;
    }
    return 1;
}

int PlayMovie(const char* path) {
    if (!movie.player || !path) return 0;
    if (!movie.player->RenderFile(path)) return 0;
    if (!movie.player->SetOwner(g_hWnd)) return 0;
    if (!movie.player->Run()) return 0;
    movie.playing = 1;
    while (movie.playing) {
        int code = 0;
        bool complete = false;
        if (movie.player->GetEvent(&code) && code == MOVIE_EVENT_COMPLETE) {
            movie.playing = 0;
            complete = true;
        }
        // Takes at most one event per pass and waits 100 ms between passes, but not after the
        // completion event.
        if (!complete) SleepMs(100);
        if (messagePump) messagePump();
    }
    return 1;
}

void StopMovie() {
    if (movie.player) movie.player->Stop();
    // Ends PlayMovie's loop. The player is not deleted here, as this can run from the pump inside
    // that loop; ReleaseMoviePlayer does it afterwards.
    movie.playing = 0;
    movie.active = 0;
}

void ReleaseMoviePlayer() {
    if (movie.player) {
        movie.player->Hide();
        delete movie.player;
        movie.player = nullptr;
    }
    movie.active = 0;
    SetMovieWindowProc(nullptr);
}

long MovieWndProc(void*, unsigned int message, long wParam, long) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE)) {
        movie.skipped = 1;
        StopMovie();
    }
    return 0;
}

int PlayIntroMovie(const char* path) {
    // Clears a skip left from the previous movie, which would otherwise make this one answer 0.
    movie = tagMovieState{};
    movie.playing = 1;
    movie.active = 1;
    SetMovieWindowProc(&RouteMovieMessage);
    if (!InitMoviePlayer()) return 0;
    const int played = PlayMovie(path);
    ReleaseMoviePlayer();
    return played == 1 && movie.skipped ? 0 : 1;
}

int PlayIntroMovies(const char* folder) {
    const std::string base = folder ? folder : "";
    // A skipped first movie and a missing player both end here, so the second is not tried.
    if (!PlayIntroMovie((base + "Pellucor.avi").c_str())) return 1;
    PlayIntroMovie((base + "Imprint.avi").c_str());
    return 2;
}
