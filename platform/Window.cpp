/*
 * Keeps one game window as a token and routes messages to whoever should answer them. Without the
 * engine they go to the movie procedure, or get 0; once it exists, closing and system commands are
 * settled here and the rest go to the engine. A close only sets the quit flag and code, which stay
 * until ClearQuitMessage.
 */
#include "platform/Window.h"
#include "engine/Orvel.h"
#include "engine/Systems.h"

namespace {
struct tagGameWindow {
    int fullScreen = 1;
};
tagGameWindow gameWindow;
int windowOpen = 0;
int quitPosted = 0;
int quitCode = 0;
long (*movieProc)(void*, unsigned int, long, long) = nullptr;
}

void* CreateGameWindow(int fullScreen) {
    gameWindow.fullScreen = fullScreen;
    windowOpen = 1;
    return &gameWindow;
}

void DestroyGameWindow(void* window) {
    if (window == &gameWindow) windowOpen = 0;
}

void SetMovieWindowProc(long (*proc)(void*, unsigned int, long, long)) { movieProc = proc; }

long WindowProc(void* window, unsigned int message, long wParam, long lParam) {
    if (!g_pOrvel) {
        if (movieProc) return movieProc(window, message, wParam, lParam);
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_SYSCOMMAND) {
        // Windows uses the low four bits of a system command itself, so 0xF012 must still match
        // SC_MOVE.
        const unsigned long command = static_cast<unsigned long>(wParam) & 0xFFF0UL;
        const bool swallowed = command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE ||
                               command == SC_KEYMENU || command == SC_SCREENSAVE || command == SC_MONITORPOWER;
        return (swallowed && g_bFullScreen) ? 1 : 0;
    }
    long result = 0;
    if (g_pOrvel->HandleWindowMessage(window, message, wParam, lParam, &result)) return result;
    return 0;
}

void PostQuitMessage(int code) {
    quitPosted = 1;
    quitCode = code;
}

int IsQuitPosted() { return quitPosted; }
int GetQuitCode() { return quitCode; }
void ClearQuitMessage() { quitPosted = 0; quitCode = 0; }
