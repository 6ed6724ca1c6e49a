#pragma once

// The game window's messages. On Linux the engine's backend owns the real window; its
// events reach the game as these messages, and the rules of the original window
// procedure stay in one place.
enum : unsigned int {
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_KEYDOWN = 0x0100,
    WM_SYSCOMMAND = 0x0112,
};

enum : unsigned long {
    SC_SIZE = 0xF000,
    SC_MOVE = 0xF010,
    SC_MAXIMIZE = 0xF030,
    SC_KEYMENU = 0xF100,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};

// The game window. Opened unless the program is a command-line dedicated server; the
// handle is a token the engine receives (its own window is the one shown).
void* CreateGameWindow(int fullScreen);
void DestroyGameWindow(void* window);

// The window procedure: WM_CLOSE posts the quit message; in full screen the size, move,
// maximise, key-menu, screen-saver and monitor-power system commands are swallowed (1);
// every other message goes first to the engine, then to the default handling (0).
long WindowProc(void* window, unsigned int message, long wParam, long lParam);

// A movie window takes the messages while the intro movies play, before the engine exists.
void SetMovieWindowProc(long (*proc)(void* window, unsigned int message, long wParam, long lParam));

// The quit message of the message loop.
void PostQuitMessage(int code);
int IsQuitPosted();
int GetQuitCode();
void ClearQuitMessage();
