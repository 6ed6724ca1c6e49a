#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "engine/backend/Backend.h"
#include "engine/backend/sdl/GlPage.h"
#include "engine/backend/sdl/SdlPresent.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlGrfx.h"
#include "engine/backend/sdl/SdlInput.h"
#include "engine/backend/sdl/SdlSndfx.h"

struct SDL_Window;
class CGlContext;

// A window on SDL2 with an OpenGL renderer, SDL_mixer sound and SDL input.
// Drawing may come from the main thread and from the interface's progress threads: every
// drawing entry takes one lock (CDrawLock). There is one GL context, current in one thread
// at a time (a window's surface may be bound in one thread only). The main thread keeps it
// between its draws, which costs nothing; while drawing is shared (ShareDrawing) it hands the
// context back at the end of each outermost lock, as every other thread always does, so a
// progress thread can draw while the main thread is blocked in the middle of a frame.
class CSdlBackend : public CBackend {
public:
    CSdlBackend();
    ~CSdlBackend() override;
    CSdlBackend(const CSdlBackend&) = delete;
    CSdlBackend& operator=(const CSdlBackend&) = delete;

    // A display is there: DISPLAY or WAYLAND_DISPLAY is set and SDL's video starts on a
    // driver that shows something. why (when given) says what is missing.
    static int IsDisplayAvailable(std::string* why = nullptr);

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
    void ShareDrawing(int on) override;
    // A changed video mode resizes the window; a changed sound mode reopens the device.
    int ApplyMode(int group, const tagOrvelSettings& next, float* progress) override;

    // Changes the window to another video mode (640x480, 800x600, 1024x768, ...).
    int SetVideoMode(int width, int height, int fullScreen);
    int GetVideoWidth() const { return videoWidth; }
    int GetVideoHeight() const { return videoHeight; }
    int GetColourBits() const { return colourBits; }   // of the window's buffers: 16 or 32
    int GetSamples() const { return samples; }         // anti-alias samples per pixel; 0 none
    int IsFullScreen() const { return fullScreen; }
    SDL_Window* GetWindow() const { return window; }
    CSdlInput& GetSdlInput() { return input; }
    CSdlSndfx& GetSdlSndfx() { return sndfx; }
    const CGlRenderer& GetRenderer() const { return renderer; }
    int GetWantedSwapInterval() const { return wantedSwapInterval; }   // 1 with "vsync" on
    int GetSwapInterval() const { return swapInterval; }               // what the driver took
    CGlContext* GetGlContext() const { return glContext; }

    // The video mode's place in the drawable: pixels of the mode times scale, offset.
    struct tagLayout { int drawableWidth = 0, drawableHeight = 0; float scale = 1, offsetX = 0, offsetY = 0; };
    tagLayout GetLayout() const;

    // Holds the drawing lock with the GL context current in the calling thread (context is
    // null when there is no window). Recursive. A lock taken from outside the backend may
    // draw with GL itself: the frame drawn so far is put on the window first, and the rest of
    // the frame is drawn straight to it. The backend's own drawing takes the INNER lock.
    class CDrawLock {
    public:
        enum tagInner { INNER };
        explicit CDrawLock(CSdlBackend& backend);
        CDrawLock(CSdlBackend& backend, tagInner);
        ~CDrawLock();
        CDrawLock(const CDrawLock&) = delete;
        CDrawLock& operator=(const CDrawLock&) = delete;
        CGlContext* context = nullptr;
    private:
        CSdlBackend& backend;
    };
    void Begin2D(CGlContext& context);   // 2-D state in pixels of the video mode
    // A 2-D item of the frame (CSdlGrfx, with the lock held): kept for the page, or drawn.
    void Draw2D(const CGlPage::tagItem& item, const CGlContext::tag2DVertex* vertices, int count);

    // Frames are drawn on a kept page: 1 (the default) in the back buffer where the driver
    // keeps it through a swap, else in a framebuffer of its own; 2 always in a framebuffer of
    // its own; 0 not at all (every frame drawn whole).
    void SetKeptPages(int how) { keptPages = how; }
    void SetPageStampRound(unsigned int n) { page.SetStampRound(n); }
    // On (the default): a scene view on a kept page is drawn again only where its pieces
    // moved; off: drawn whole and compared with the last frame's pixels.
    void SetMovedViews(int on) { movedViews = on; }
    int GetMovedViewDraws() const { return movedViewDraws; }   // views drawn so, so far
    // On (the default): such a view, the first over the page in the back buffer, is drawn
    // straight onto the page; off: into its layer, laid over the page.
    void SetDirectViews(int on) { directViews = on; }
    int GetDirectViewDraws() const { return directViewDraws; }   // views drawn onto the page so far
    int GetLateViewDraws() const { return lateViewDraws; }       // of them, drawn again whole into their layers
    int KeepsOnWindow() const { return windowKeeps; }
    int GetKeptFrames() const { return keptFrames; }   // frames put on the window from the page
    int GetPartPresents() const { return partPresents; }   // of them, shown by copying only what they redrew
    int GetPartCopies() const { return partCopies; }       // the copies those took
    const CGlPage& GetPage() const { return page; }
    // The video mode's part of the frame drawn so far (as SaveScreenshot saves it): RGB rows,
    // top first.
    int ReadFrame(std::vector<unsigned char>& rgb, int* width, int* height);

private:
    CGlContext* TakeContext();   // outermost lock held once: current here, or null
    void HandBackContext();      // with the lock held, from the thread it is current in
    void UpdateLayout();
    // A window and its GL context (current here) with these buffers, at the video mode.
    SDL_Window* OpenWindow(int bits, int samples, int x, int y, void** outContext);
    void ReadBuffers();   // colour depth and samples of the current context
    // Swaps the window for one with these buffers; with the old one kept when the display
    // cannot give them.
    int RemakeWindow(int bits, int samples);
    // Swap interval, anti-alias and the texture mode from the engine's settings.
    void ApplyDrawingSettings(const tagOrvelSettings& settings);
    void ApplyDrawingSettings(const tagOrvelSettings& settings, CGlContext& context);   // context current
    int PollEvents();
    // Frames on the kept page.
    enum { FRAME_NONE = 0, FRAME_DIRECT, FRAME_KEPT };
    bool Recording() const { return frameMode == FRAME_KEPT && !frameResolved; }
    void Execute(const CGlPage::tagItem& item, const CGlContext::tag2DVertex* vertices, CGlContext& context, const int* scissor);
    void DrawDirectly(CGlContext& context);   // what the page holds of this frame, to the window; the rest drawn there
    void Resolve(CGlContext& context);        // the page brought up to date and copied to the window
    // The drawable rectangle (bottom up) of what a view covers.
    void CoveredRect(const CGlRenderer::tagCoverage& c, int rect[4]) const;
    // A view drawn onto the page, drawn whole into its layer of slot as well (lock held).
    void LateView(COrvelWorld* world, int scene, const tagScreenMapping& m, int slot);
    int ProbeKeptBackBuffer();                // with the context current, at the start

    CSdlGrfx grfx{*this};
    CSdlSndfx sndfx;
    CSdlInput input;
    CGlRenderer renderer;

    SDL_Window* window = nullptr;
    std::recursive_mutex drawMutex;
    CGlContext* glContext = nullptr;
    std::thread::id contextThread;       // where the context is current; none when released
    std::condition_variable_any handedBack;
    int waiters = 0;                     // threads waiting for the context (under the lock)
    int sharing = 0;                     // ShareDrawing(1) calls not yet ended
    int takeFailed = 0;
    std::thread::id mainThread;
    int videoInitialised = 0;
    int videoWidth = 800, videoHeight = 600, colourBits = 32, fullScreen = 0;
    int samples = 0;
    int askedBits = 32, askedSamples = 0;   // what the window was made for
    tagLayout layout;
    int closed = 0;
    int displayClosed = 0;
    int sceneCount = 0;
    int swapInterval = 0, wantedSwapInterval = 0;
    int swapRefusalLogged = 0;
    CGlPage page;
    int keptPages = 1;
    int movedViews = 1;
    int movedViewDraws = 0;
    int directViews = 1;
    int directViewDraws = 0, lateViewDraws = 0;
    int frameMode = FRAME_NONE, frameResolved = 0;
    int layerCount = 0;       // scene views drawn this frame
    int frameWide = 0;        // this frame's views blended or covered much of the screen
    int keptFrames = 0;
    int windowKeeps = 0;      // the back buffer was seen to keep its pixels through a swap
    CSubPresent subPresent;   // the window's back buffer put on the screen in parts
    int partPresents = 0;
    int partCopies = 0;
    int presentKept = 0;      // this frame was drawn on the kept page: only what it redrew differs from the window
    int windowStale = 1;      // the window may not show the last frame (shown, exposed, resized): a whole swap next
    // Where the window's depth may not be at the far plane (drawable pixels, bottom up;
    // empty: nowhere), known only since a view drawn on the window cleared it whole. Only
    // such views write it while the page is kept on the window.
    int windowDepthKnown = 0;
    int windowDepthDirty[4] = {0, 0, 0, 0};
    // This frame's view drawn on the window, and the dirty part before it drew.
    int directDepthDrawn = 0;
    int directDepthBefore[4] = {0, 0, 0, 0};
    void ForgetWindowDepth() { windowDepthKnown = 0; directDepthDrawn = 0; }
    // The view drawn on the window goes where it moved: whether the depth there is far.
    bool DirectDepthFar(const int moved[4]);
    tagLayout pageLayout;     // the layout the page was drawn for
    int pageVideo[2] = {0, 0};
};
