#pragma once

class COrvelWorld;
class CLog;
class CDisk;
class CGrfx;
class CSndfx;
class CInput;

// The engine's objects, handed to the game right after creation (copied in this order).
struct tagOrvelSystems {
    void* mainWindow = nullptr;
    void* secondWindow = nullptr;
    COrvelWorld* world = nullptr;
    CLog* log = nullptr;
    void* unused = nullptr;
    CDisk* disk = nullptr;
    CGrfx* grfx = nullptr;
    CSndfx* sndfx = nullptr;
    CInput* input = nullptr;
};

class COrvel {
public:
    virtual ~COrvel() = default;
    virtual tagOrvelSystems GetSystems() = 0;
    // Window messages are SDL events here; the backend handles them inside the frame calls.
    virtual int HandleWindowMessage(void* window, unsigned int message, long wParam, long lParam, long* result) = 0;
    // Keeps events flowing while the game blocks; 0 once the window has been closed.
    virtual int PumpMessages() = 0;
    virtual int Shutdown() = 0;        // the process exit code after the main loop
};

// applicationName "KM2003"; configFile "Orvel.cfg" or "Orvel_default.cfg"; baseFolder "Game".
// noDisplay 1: no window, no sound device (a dedicated server); the null backend.
// Otherwise the backend comes from KESTRELMARK_VIDEO ("null" or "sdl"; sdl when a display is there).
// Null on failure.
COrvel* CreateOrvel(const char* applicationName, const char* configFile, const char* baseFolder,
                    void* instance, void* window, void* window2, void* callback, int reserved,
                    int fullScreen, int noDisplay);
void DestroyOrvel(COrvel* orvel);
