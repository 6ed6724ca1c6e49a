#pragma once

// A movie player that shows a file in the game window. Linux has no player for the
// intro movies, so by default none can be created; tests install scripted ones.
class CMoviePlayer {
public:
    virtual ~CMoviePlayer() = default;
    virtual int RenderFile(const char* path) = 0;   // 1 when the file can be played
    virtual int SetOwner(void* window) = 0;         // 1 when the picture goes into that window, sized to it
    virtual int Run() = 0;                          // 1 when playback started (paused first, then run)
    virtual int GetEvent(int* code) = 0;            // 1 when an event was waiting (never waits)
    virtual void Stop() = 0;
    virtual void Hide() = 0;                        // the picture hidden and detached from the window
};

// Events of CMoviePlayer::GetEvent.
enum : int { MOVIE_EVENT_COMPLETE = 1 };

// Key codes that skip a movie.
enum : long { VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20 };

// Makes the players. Null, and the factory answering null, mean "no player can be created".
using MoviePlayerFactory = CMoviePlayer* (*)();
void SetMoviePlayerFactory(MoviePlayerFactory factory);
// Delivers the window messages waiting while a movie plays; none by default (no window
// events reach the game before the engine exists). Key presses go to WindowProc.
void SetMovieMessagePump(void (*pump)());

// Plays one movie. 1: go on with the next movie (it ended, or its file could not be
// played); 0: no player could be created, or Enter, Esc or Space skipped it.
int PlayIntroMovie(const char* path);
// The two intro movies in a folder ending in a backslash: the second only when the first
// answered 1. Answers how many were asked for (1 or 2).
int PlayIntroMovies(const char* folder);

// The player's pieces, in the order PlayIntroMovie uses them.
int InitMoviePlayer();       // 0 when no player could be created (everything released)
int PlayMovie(const char* path);   // 0 when it could not be started; else 1 once it ended or was stopped
void ReleaseMoviePlayer();
void StopMovie();
long MovieWndProc(void* window, unsigned int message, long wParam, long lParam);
int IsMoviePlayerActive();
