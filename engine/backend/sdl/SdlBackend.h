#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include "engine/backend/Backend.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlGrfx.h"
#include "engine/backend/sdl/SdlInput.h"
#include "engine/backend/sdl/SdlSndfx.h"

struct SDL_Window;
class CGlContext;

// A window on SDL2 with an OpenGL renderer, SDL_mixer sound and SDL input.
// Drawing may come from the main thread and from the interface's progress threads: every
// drawing entry takes one lock (CDrawLock), and each thread draws with its own GL context.
class CSdlBackend : public CBackend {
public:
    CSdlBackend();
    ~CSdlBackend() override;
    CSdlBackend(const CSdlBackend&) = delete;
    CSdlBackend& operator=(const CSdlBackend&) = delete;

    // A display is there: DISPLAY or WAYLAND_DISPLAY is set and SDL's video starts.
    static int IsDisplayAvailable();

    const char* GetName() const override { return "sdl"; }
    int Init(const tagOrvelSettings& settings, int fullScreen) override;
    CGrfx* GetGrfx() override { return &grfx; }
    CSndfx* GetSndfx() override { return &sndfx; }
    CInput* GetInput() override { return &input; }
    int PumpEvents(int frameNumber) override;
    void UpdateInput() override;
    void UpdateSound() override { sndfx.Update(); }
    int BeginScene() override;
    void EndScene() override;
    void Present() override;
    void RenderScene(COrvelWorld* world, int scene) override;
    int SaveScreenshot(const char* hostPath) override;   // JPEG of the back buffer
    void CloseDisplay() override;
    void ShowCursor(int show) override;
    // A changed video mode resizes the window; a changed sound mode reopens the device.
    int ApplyMode(int group, const tagOrvelSettings& next, float* progress) override;

    // Changes the window to another video mode (640x480, 800x600, 1024x768, ...).
    int SetVideoMode(int width, int height, int fullScreen);
    int GetVideoWidth() const { return videoWidth; }
    int GetVideoHeight() const { return videoHeight; }
    int GetColourBits() const { return colourBits; }
    int IsFullScreen() const { return fullScreen; }
    SDL_Window* GetWindow() const { return window; }
    CSdlInput& GetSdlInput() { return input; }
    CSdlSndfx& GetSdlSndfx() { return sndfx; }
    const CGlRenderer& GetRenderer() const { return renderer; }

    // The video mode's place in the drawable: pixels of the mode times scale, offset.
    struct tagLayout { int drawableWidth = 0, drawableHeight = 0; float scale = 1, offsetX = 0, offsetY = 0; };
    tagLayout GetLayout() const;

    // Holds the drawing lock with the calling thread's GL context current (context is
    // null when there is no window). Recursive.
    class CDrawLock {
    public:
        explicit CDrawLock(CSdlBackend& backend);
        ~CDrawLock();
        CDrawLock(const CDrawLock&) = delete;
        CDrawLock& operator=(const CDrawLock&) = delete;
        CGlContext* context = nullptr;
    private:
        CSdlBackend& backend;
    };
    void Begin2D(CGlContext& context);   // 2-D state in pixels of the video mode

    // A drawing thread ends: its context goes with it.
    void ReleaseThreadContext();

private:
    CGlContext* ContextOfThisThread();
    void UpdateLayout();
    int PollEvents();

    CSdlGrfx grfx{*this};
    CSdlSndfx sndfx;
    CSdlInput input;
    CGlRenderer renderer;

    SDL_Window* window = nullptr;
    std::recursive_mutex drawMutex;
    CGlContext* mainContext = nullptr;
    std::thread::id mainThread;
    std::map<std::thread::id, CGlContext*> threadContexts;   // the other drawing threads
    int videoInitialised = 0;
    int videoWidth = 800, videoHeight = 600, colourBits = 32, fullScreen = 0;
    tagLayout layout;
    int closed = 0;
    int displayClosed = 0;
    int sceneCount = 0;
};
