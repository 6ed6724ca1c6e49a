#pragma once
#include <string>
#include "engine/OrvelConfig.h"

class CGrfx;
class CSndfx;
class CInput;
class COrvelWorld;
struct tagOrvelSettings;

// What a backend gives the engine: the device objects and the window's life.
// Two exist: null (no window, no sound, input from a script) and sdl.
// It also carries out changed engine settings (video, sound, textures, shadows).
class CBackend : public COrvelConfigTarget {
public:
    virtual ~CBackend() = default;
    virtual const char* GetName() const = 0;
    virtual int Init(const tagOrvelSettings& settings, int fullScreen) = 0;   // 1 on success
    // Why Init failed, in one line for the log; empty when it did not fail.
    const std::string& GetInitProblem() const { return initProblem; }
    virtual CGrfx* GetGrfx() = 0;
    virtual CSndfx* GetSndfx() = 0;
    virtual CInput* GetInput() = 0;

    // Window and input events of one frame; 0 once the window was closed.
    virtual int PumpEvents(int frameNumber) = 0;
    virtual void UpdateInput() = 0;
    virtual void UpdateSound() = 0;
    virtual int BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;
    virtual void RenderScene(COrvelWorld* world, int scene) = 0;
    virtual int SaveScreenshot(const char* hostPath) = 0;   // 1 on success
    virtual void CloseDisplay() = 0;
    virtual void ShowCursor(int show) = 0;
    // Another thread is about to draw (1) or has stopped (0); from the main thread.
    virtual void ShareDrawing(int) {}
    // Default: the values are only stored.
    int ApplyMode(int, const tagOrvelSettings&, float* progress) override {
        if (progress) *progress = 1.0f;
        return 1;
    }

protected:
    std::string initProblem;
};

// KESTRELMARK_VIDEO decides: "null", "sdl", or sdl when a display is there. Without a
// display the null backend stands in only for an input script (KESTRELMARK_SCRIPT) or a
// dedicated server (noDisplay); otherwise nothing is made and problem (when given) says why.
CBackend* CreateBackend(int noDisplay, std::string* problem = nullptr);

// DISPLAY or WAYLAND_DISPLAY is set; why (when given) says otherwise.
int DisplayVariablesSet(std::string* why = nullptr);

// The one line a player sees when the game has no display for its window; why: the cause.
std::string NoDisplayMessage(const std::string& why);
