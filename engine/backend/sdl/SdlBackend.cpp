#define GL_GLEXT_PROTOTYPES 1
#include "engine/backend/sdl/SdlBackend.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>
#include "engine/OrvelConfig.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/Strings.h"
#include "platform/Cursor.h"

namespace {
// Draw locks the calling thread holds (the lock is recursive).
thread_local int t_drawDepth = 0;

int ValidMode(int width, int height) {
    return width >= 320 && height >= 240 && width <= 8192 && height <= 8192;
}

// SDL's offscreen and dummy drivers start without any display and show nothing: they count
// as a display only when SDL_VIDEODRIVER names them.
int DriverShowsNothing(std::string* why) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (StrICmp(driver, "offscreen") != 0 && StrICmp(driver, "dummy") != 0)) return 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && StrICmp(asked, driver) == 0) return 0;
    if (why) *why = std::string("SDL's \"") + driver + "\" video driver shows nothing";
    return 1;
}

// Samples per pixel for the "anti_alias" setting: 1 is the usual four, more is a count.
int WantedSamples(int antiAlias) { return antiAlias > 1 ? antiAlias : (antiAlias ? 4 : 0); }
}

CSdlBackend::CSdlBackend() = default;

CSdlBackend::~CSdlBackend() {
    sndfx.Close();
    std::lock_guard<std::recursive_mutex> lock(drawMutex);
    // Other threads hand the context back at the end of each lock, so it is free or the
    // main thread's here.
    if (glContext) {
        void* handle = glContext->GetHandle();
        if (SDL_GL_MakeCurrent(window, handle) != 0) {
            glContext->Abandon();
            page.Forget();
        } else {
            page.Release();
            renderer.Release(*glContext);
        }
        delete glContext;
        glContext = nullptr;
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(handle);
    }
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoInitialised) {
        SetCursorDevice(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

int CSdlBackend::IsDisplayAvailable(std::string* why) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x && *x) && !(wayland && *wayland)) {
        if (why) *why = "DISPLAY and WAYLAND_DISPLAY are not set";
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = std::string("the display \"") + (x && *x ? x : wayland) + "\" cannot be opened: " + SDL_GetError();
        return 0;
    }
    const int nothing = DriverShowsNothing(why);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nothing ? 0 : 1;
}

int CSdlBackend::Init(const tagOrvelSettings& settings, int full) {
    mainThread = std::this_thread::get_id();
    initProblem.clear();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        initProblem = std::string("SDL video cannot start: ") + SDL_GetError();
        return 0;
    }
    videoInitialised = 1;
    SetCursorDevice([](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); });
    if (std::string why; DriverShowsNothing(&why)) {
        initProblem = NoDisplayMessage(why);
        return 0;
    }
    videoWidth = ValidMode(settings.width, settings.height) ? settings.width : 800;
    videoHeight = ValidMode(settings.width, settings.height) ? settings.height : 600;
    colourBits = settings.colourBits == 16 ? 16 : 32;
    fullScreen = full ? 1 : 0;

    // Anti-alias and colour depth are properties of the window's buffers: a later change to
    // either makes the window anew (ApplyMode).
    const int bits = colourBits, wanted = WantedSamples(settings.antiAlias);
    SDL_GLContext gl = nullptr;
    window = OpenWindow(bits, wanted, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, &gl);
    if (!window && wanted) {
        // No multisampled visual: the picture without anti-alias rather than none.
        std::fprintf(stderr, "The display has no anti-aliased visual (%s); the window opens without anti-alias.\n", SDL_GetError());
        window = OpenWindow(bits, 0, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, &gl);
    }
    if (!window) {
        initProblem = std::string("The window cannot be opened: ") + SDL_GetError();
        return 0;
    }
    if (!gl) {
        initProblem = std::string("OpenGL cannot start: ") + SDL_GetError();
        return 0;
    }
    askedBits = bits;
    askedSamples = wanted;
    ReadBuffers();
    if (bits == 16 && colourBits != 16)
        std::fprintf(stderr, "The display has no 16-bit colour visual; the window runs at %d-bit colour.\n", colourBits);
    if (wanted && samples < wanted)
        std::fprintf(stderr, "The display gives %d anti-alias samples of the %d asked for.\n", samples, wanted);
    glContext = new CGlContext(gl);
    ApplyDrawingSettings(settings, *glContext);
    UpdateLayout();

    std::vector<tagScriptEvent> events;
    if (!LoadInputScriptFromEnvironment(events)) {
        initProblem = "the input script named by KESTRELMARK_SCRIPT cannot be read";
        SDL_GL_MakeCurrent(window, nullptr);
        return 0;
    }
    input.SetScript(std::move(events));

    sndfx.Open(settings.samplingRate, settings.stereo, settings.masterVolume);
    SDL_StartTextInput();
    if (fullScreen) SDL_SetRelativeMouseMode(SDL_TRUE);

    windowKeeps = ProbeKeptBackBuffer();
    subPresent.Open(window);
    // A black window until the game draws.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // The main thread keeps it until another thread needs it.
    contextThread = mainThread;
    return 1;
}

// Mesa's software rasteriser copies the back buffer to the window at a swap and keeps it:
// a kept page can then live in the back buffer itself. Seen, not assumed: two near-black
// frames must each still be there after their swap. Other drivers may hand back any buffer.
int CSdlBackend::ProbeKeptBackBuffer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return 0;
    int kept = 1;
    for (int shade : {3, 5}) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(shade / 255.0f, 1 / 255.0f, 2 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        unsigned char pixel[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        kept = kept && pixel[0] == shade && pixel[1] == 1 && pixel[2] == 2;
    }
    return kept;
}

SDL_Window* CSdlBackend::OpenWindow(int bits, int samples, int x, int y, void** outContext) {
    *outContext = nullptr;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, bits == 16 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, bits == 16 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, bits == 16 ? 5 : 8);
    // Shadows darken each pixel once with the stencil's help.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | (displayClosed ? SDL_WINDOW_HIDDEN : 0);
    // Full screen keeps the desktop's mode and scales the video mode into it. The window is
    // made the desktop's size at its corner from the start: without a window manager nobody
    // else would make it so, and the frame laid out for the desktop would be cropped.
    int w = videoWidth, h = videoHeight;
    SDL_DisplayMode desktop;
    if (fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            x = y = 0;
            w = desktop.w;
            h = desktop.h;
        }
    }
    SDL_Window* made = SDL_CreateWindow("Kestrelmark", x, y, w, h, flags);
    // Made current on this thread by its creation.
    if (made) *outContext = SDL_GL_CreateContext(made);
    return made;
}

void CSdlBackend::ReadBuffers() {
    int r = 0, g = 0, b = 0, buffers = 0, count = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &count);
    colourBits = r + g + b <= 16 ? 16 : 32;
    samples = buffers > 0 ? count : 0;
}

int CSdlBackend::RemakeWindow(int bits, int wanted) {
    if (!window || !glContext) return 0;
    CDrawLock lock(*this, CDrawLock::INNER);
    const char* what = wanted ? "anti-aliased " : "";
    if (!lock.context || t_drawDepth > 1) {
        // Drawing under way further up this thread keeps the context it holds.
        std::fprintf(stderr, "The window cannot be made anew while it is drawn to; the video mode stays as it was.\n");
        return 0;
    }
    lock.context->Flush2D();
    void* oldHandle = glContext->GetHandle();
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (!fullScreen) SDL_GetWindowPosition(window, &x, &y);
    void* gl = nullptr;
    SDL_Window* made = OpenWindow(bits, wanted, x, y, &gl);
    const int oldBits = colourBits, oldSamples = samples;
    int granted = made && gl;
    std::string why;
    if (granted) {
        ReadBuffers();
        granted = (bits == 16 ? colourBits == 16 : colourBits == 32) && (!wanted || samples >= wanted);
        why = "the nearest has " + std::to_string(colourBits) + "-bit colour and " + std::to_string(samples) + " samples";
    } else {
        why = SDL_GetError();
    }
    if (!granted) {
        if (gl) SDL_GL_DeleteContext(gl);
        if (made) SDL_DestroyWindow(made);
        SDL_GL_MakeCurrent(window, oldHandle);
        colourBits = oldBits;
        samples = oldSamples;
        std::fprintf(stderr, "The display has no %s%d-bit colour visual (%s); the window stays at %d-bit colour%s.\n", what, bits,
                     why.c_str(), colourBits, samples ? " with anti-alias" : " without anti-alias");
        return 0;
    }
    // The old context's textures and buffers go with it; the renderer and the texture cache
    // upload them again into the new one when they are next drawn.
    SDL_GL_MakeCurrent(window, oldHandle);
    page.Release();
    renderer.Release(*glContext);
    delete glContext;
    SDL_GL_MakeCurrent(made, gl);
    SDL_GL_DeleteContext(oldHandle);
    SDL_DestroyWindow(window);
    window = made;
    subPresent.Open(window);
    windowStale = 1;
    glContext = new CGlContext(gl);
    lock.context = glContext;
    contextThread = std::this_thread::get_id();
    askedBits = bits;
    askedSamples = wanted;
    if (fullScreen) SDL_SetRelativeMouseMode(SDL_TRUE);
    UpdateLayout();
    return 1;
}

void CSdlBackend::UpdateLayout() {
    if (!window) return;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (dw <= 0 || dh <= 0) { dw = videoWidth; dh = videoHeight; }
    tagLayout l;
    l.drawableWidth = dw;
    l.drawableHeight = dh;
    l.scale = std::min(static_cast<float>(dw) / videoWidth, static_cast<float>(dh) / videoHeight);
    if (l.scale <= 0) l.scale = 1;
    l.offsetX = std::floor((dw - videoWidth * l.scale) * 0.5f);
    l.offsetY = std::floor((dh - videoHeight * l.scale) * 0.5f);
    layout = l;
    // Mouse events come in window points, which may differ from drawable pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    const float points = ww > 0 ? static_cast<float>(dw) / ww : 1.0f;
    input.SetScreenMapping(l.offsetX / points, l.offsetY / points, l.scale / points, videoWidth, videoHeight);
}

CSdlBackend::tagLayout CSdlBackend::GetLayout() const { return layout; }

CGlContext* CSdlBackend::TakeContext() {
    if (!window || !glContext) return nullptr;
    const std::thread::id self = std::this_thread::get_id();
    if (contextThread == self) return glContext;
    if (contextThread != std::thread::id()) {
        // Current in a thread that holds no lock: it hands the context back at the end of its
        // next lock. A main thread that never draws again while it waits (drawing not shared)
        // costs this thread its drawing, not a hang.
        ++waiters;
        const bool handed = handedBack.wait_for(drawMutex, std::chrono::seconds(2),
                                                [this] { return contextThread == std::thread::id(); });
        --waiters;
        if (!handed) {
            if (!takeFailed) std::fprintf(stderr, "A drawing thread waited in vain for the OpenGL context.\n");
            takeFailed = 1;
            return nullptr;
        }
    }
    if (SDL_GL_MakeCurrent(window, glContext->GetHandle()) != 0) {
        // Said once: a context that cannot be taken fails every draw the same way.
        if (!takeFailed) std::fprintf(stderr, "The OpenGL context cannot be made current: %s\n", SDL_GetError());
        takeFailed = 1;
        return nullptr;
    }
    contextThread = self;
    return glContext;
}

void CSdlBackend::HandBackContext() {
    // Releasing flushes the drawing, so the next thread to take the context sees it done.
    if (glContext) glContext->Flush2D();
    SDL_GL_MakeCurrent(window, nullptr);
    contextThread = std::thread::id();
    handedBack.notify_all();
}

void CSdlBackend::ShareDrawing(int on) {
    std::lock_guard<std::recursive_mutex> lock(drawMutex);
    sharing = std::max(0, sharing + (on ? 1 : -1));
    if (on && window && glContext && contextThread == std::this_thread::get_id() && t_drawDepth == 0) HandBackContext();
}

CSdlBackend::CDrawLock::CDrawLock(CSdlBackend& b, tagInner) : backend(b) {
    backend.drawMutex.lock();
    // Taken at the outermost lock only, where the mutex is held once (a wait releases it).
    context = ++t_drawDepth == 1 ? backend.TakeContext()
                                 : (backend.contextThread == std::this_thread::get_id() ? backend.glContext : nullptr);
}

CSdlBackend::CDrawLock::CDrawLock(CSdlBackend& b) : CDrawLock(b, INNER) {
    // GL from outside sees the frame as drawn so far, on the window, and may change it.
    if (context && backend.Recording()) backend.DrawDirectly(*context);
    backend.page.Invalidate();
}

CSdlBackend::CDrawLock::~CDrawLock() {
    if (--t_drawDepth == 0 && backend.contextThread == std::this_thread::get_id() &&
        (std::this_thread::get_id() != backend.mainThread || backend.sharing > 0 || backend.waiters > 0))
        backend.HandBackContext();
    backend.drawMutex.unlock();
}

void CSdlBackend::Begin2D(CGlContext& context) {
    if (context.mode == CGlContext::MODE_2D) return;
    const tagLayout l = layout;
    glViewport(static_cast<GLint>(l.offsetX), static_cast<GLint>(l.offsetY),
               static_cast<GLsizei>(std::lround(videoWidth * l.scale)), static_cast<GLsizei>(std::lround(videoHeight * l.scale)));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, videoWidth, videoHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    context.Set2DMapping(l.scale, std::fabs(l.scale - 1.0f) < 0.0001f && l.offsetX == std::floor(l.offsetX) && l.offsetY == std::floor(l.offsetY));
    context.mode = CGlContext::MODE_2D;
}

int CSdlBackend::PollEvents() {
    if (!window || std::this_thread::get_id() != mainThread) return closed ? 0 : 1;
    std::lock_guard<std::recursive_mutex> lock(drawMutex);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateLayout();
        if (e.type == SDL_WINDOWEVENT) windowStale = 1;
        if (!input.HandleEvent(e)) closed = 1;
    }
    return closed ? 0 : 1;
}

int CSdlBackend::PumpEvents(int frameNumber) {
    PollEvents();
    if (!input.ApplyScript(frameNumber)) closed = 1;
    return closed ? 0 : 1;
}

void CSdlBackend::UpdateInput() {
    input.BeginUpdate();
    // Loops that wait for Esc call only this between their reads.
    PollEvents();
}

int CSdlBackend::BeginScene() {
    if (displayClosed || !window) return 0;
    CDrawLock lock(*this, CDrawLock::INNER);
    if (!lock.context) return 0;
    lock.context->Flush2D();
    if (std::this_thread::get_id() == mainThread) UpdateLayout();
    lock.context->mode = CGlContext::MODE_NONE;
    // A frame begun again before it was shown starts over; the page keeps the last one shown,
    // unless a view was drawn onto it.
    if (page.GetViewOnWindow() >= 0) {
        page.ForgetViewOnWindow();
        page.Invalidate();
    }
    page.Current().Clear();
    // A view drawn only where it moved, never shown: the next draws it whole.
    for (int slot : page.Restart()) renderer.ForgetKeptLayer(slot);
    presentKept = 0;
    frameResolved = 0;
    layerCount = 0;
    // A view drawn on the window in a frame that was never resolved.
    if (directDepthDrawn) ForgetWindowDepth();
    const int lastWide = frameWide;
    frameWide = 0;
    // The page is kept where it draws the same pixels as the window would: 32-bit colour
    // without anti-alias, and last frame's views left most of the screen as it was.
    if (keptPages && samples == 0 && colourBits == 32 && !lastWide &&
        page.Prepare(lock.context->GetSerial(), layout.drawableWidth, layout.drawableHeight,
                     keptPages == 1 && windowKeeps && std::fabs(grfx.GetGamma() - 0.5f) < 0.005f)) {
        if (pageLayout.drawableWidth != layout.drawableWidth || pageLayout.drawableHeight != layout.drawableHeight ||
            pageLayout.scale != layout.scale || pageLayout.offsetX != layout.offsetX || pageLayout.offsetY != layout.offsetY ||
            pageVideo[0] != videoWidth || pageVideo[1] != videoHeight)
            page.Invalidate();
        pageLayout = layout;
        pageVideo[0] = videoWidth;
        pageVideo[1] = videoHeight;
        // Nothing drawn yet: the page is copied over the whole back buffer at the end.
        frameMode = FRAME_KEPT;
        return 1;
    }
    frameMode = FRAME_DIRECT;
    page.Invalidate();
    ForgetWindowDepth();
    Begin2D(*lock.context);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 1;
}

void CSdlBackend::Draw2D(const CGlPage::tagItem& item, const CGlContext::tag2DVertex* vertices, int count) {
    if (!glContext) return;
    if (Recording()) {
        page.Current().Add(item, vertices, count);
        return;
    }
    // Drawn on the window after the page was put there: the window holds more than the page.
    if (frameMode == FRAME_KEPT) page.Invalidate();
    CGlPage::tagItem now = item;
    now.first = 0;
    now.count = count;
    Execute(now, vertices, *glContext, nullptr);
}

void CSdlBackend::Execute(const CGlPage::tagItem& item, const CGlContext::tag2DVertex* v, CGlContext& context, const int* scissor) {
    Begin2D(context);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    }
    switch (item.kind) {
    case CGlPage::ITEM_QUADS:
        // A picture gone since it was drawn draws nothing, as it would have then.
        if (item.texture >= 0 && !context.BindTexture(item.texture, 0, item.asFont)) return;
        if (scissor) {
            // A redrawn rectangle's items are drawn whole: a text crossing it sends only the
            // glyphs that reach it (the rectangle in video pixels, a pixel wider all round).
            const CGlPage::tagRect r = page.VideoRect(scissor, layout.scale, layout.offsetX, layout.offsetY);
            const float clip[4] = {r.x0 - 1.0f, r.y0 - 1.0f, r.x1 + 1.0f, r.y1 + 1.0f};
            context.Set2DClip(clip);
        }
        context.Queue2D(item.texture, item.asFont, item.blend, v, item.count);
        context.Set2DClip(nullptr);
        break;
    case CGlPage::ITEM_LINE:
        if (item.count < 2) return;
        context.Flush2D();
        glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4ub(v[0].rgba[0], v[0].rgba[1], v[0].rgba[2], v[0].rgba[3]);
        glBegin(GL_LINES);
        glVertex2f(v[0].x + 0.5f, v[0].y + 0.5f);
        glVertex2f(v[1].x + 0.5f, v[1].y + 0.5f);
        glEnd();
        break;
    case CGlPage::ITEM_FILL:
        if (item.count < 1) return;
        context.Flush2D();
        // The whole screen, or on the page what the scissor leaves of it.
        if (!scissor) glDisable(GL_SCISSOR_TEST);
        glClearColor(v[0].rgba[0] / 255.0f, v[0].rgba[1] / 255.0f, v[0].rgba[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CGlPage::ITEM_LAYER:
        context.Flush2D();
        page.DrawLayer(item.layer);
        context.mode = CGlContext::MODE_NONE;
        break;
    default:
        break;
    }
}

bool CSdlBackend::DirectDepthFar(const int moved[4]) {
    const auto empty = [](const int* r) { return r[2] <= 0 || r[3] <= 0; };
    if (!windowDepthKnown) {
        // Once: the whole depth to the far plane, the stencil kept.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        windowDepthKnown = 1;
        std::fill(windowDepthDirty, windowDepthDirty + 4, 0);
    }
    int* d = windowDepthDirty;
    const bool meets = !empty(d) && !empty(moved) && std::min(d[0] + d[2], moved[0] + moved[2]) > std::max(d[0], moved[0]) &&
                       std::min(d[1] + d[3], moved[1] + moved[3]) > std::max(d[1], moved[1]);
    // Else the renderer clears where the view moved, which may take in all of the dirty part.
    if (meets && d[0] >= moved[0] && d[1] >= moved[1] && d[0] + d[2] <= moved[0] + moved[2] && d[1] + d[3] <= moved[1] + moved[3])
        std::fill(d, d + 4, 0);
    std::copy(d, d + 4, directDepthBefore);
    directDepthDrawn = 1;
    // The view writes depth where it draws, within where it moved.
    if (!empty(moved)) {
        if (empty(d)) {
            std::copy(moved, moved + 4, d);
        } else {
            const int x0 = std::min(d[0], moved[0]), y0 = std::min(d[1], moved[1]);
            const int x1 = std::max(d[0] + d[2], moved[0] + moved[2]), y1 = std::max(d[1] + d[3], moved[1] + moved[3]);
            d[0] = x0;
            d[1] = y0;
            d[2] = x1 - x0;
            d[3] = y1 - y0;
        }
    }
    return !meets;
}

void CSdlBackend::CoveredRect(const CGlRenderer::tagCoverage& c, int rect[4]) const {
    std::fill(rect, rect + 4, 0);
    if (!c.any) return;
    const int x0 = static_cast<int>(std::floor(layout.offsetX + c.rect[0] * layout.scale));
    const int x1 = static_cast<int>(std::ceil(layout.offsetX + c.rect[2] * layout.scale));
    const int top = static_cast<int>(std::floor(layout.offsetY + c.rect[1] * layout.scale));
    const int bottom = static_cast<int>(std::ceil(layout.offsetY + c.rect[3] * layout.scale));
    rect[0] = x0;
    rect[1] = layout.drawableHeight - bottom;
    rect[2] = x1 - x0;
    rect[3] = bottom - top;
}

void CSdlBackend::LateView(COrvelWorld* world, int scene, const tagScreenMapping& m, int slot) {
    if (!glContext) return;
    CGlContext& context = *glContext;
    context.Flush2D();
    // Its layer is stale: cleared whole and the view drawn whole, as it was this frame.
    if (page.BeginLayer(slot, false)) {
        renderer.SetDepthCleared(true);
        renderer.SetKeptLayer(slot, false, nullptr);
        renderer.Render(world, scene, context, m);
        renderer.SetKeptLayer(-1, false, nullptr);
        renderer.SetDepthCleared(false);
        int rect[4] = {0, 0, 0, 0};
        CoveredRect(renderer.GetCoverage(), rect);
        page.SetLayerBounds(slot, rect);
        ++lateViewDraws;
    }
    page.EndLayer();
    context.mode = CGlContext::MODE_NONE;
}

void CSdlBackend::DrawDirectly(CGlContext& context) {
    if (!Recording()) return;
    // Views may draw on the window whole from here on.
    ForgetWindowDepth();
    context.Flush2D();
    // A view drawn on the window is laid from its layer here, which misses its last moves.
    page.LateView();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context.mode = CGlContext::MODE_NONE;
    Begin2D(context);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CGlPage::tagList& list = page.Current();
    int lastLayer = -1;
    for (const CGlPage::tagItem& item : list.items) {
        // The pieces of one view are laid over the page once.
        if (item.kind == CGlPage::ITEM_LAYER && item.layer == lastLayer) continue;
        lastLayer = item.kind == CGlPage::ITEM_LAYER ? item.layer : -1;
        Execute(item, list.vertices.data() + item.first, context, nullptr);
    }
    context.Flush2D();
    list.Clear();
    page.Invalidate();
    frameMode = FRAME_DIRECT;
}

void CSdlBackend::Resolve(CGlContext& context) {
    if (!Recording()) return;
    context.Flush2D();
    // A window resized or a mode changed in the middle of the frame: the page is of the old size.
    const bool moved = pageLayout.drawableWidth != layout.drawableWidth || pageLayout.drawableHeight != layout.drawableHeight ||
                       pageLayout.scale != layout.scale || pageLayout.offsetX != layout.offsetX || pageLayout.offsetY != layout.offsetY ||
                       pageVideo[0] != videoWidth || pageVideo[1] != videoHeight;
    if (page.Current().items.empty() || moved) {
        // Nothing drawn (a cleared window, as without a page), or drawn whole at the new size.
        DrawDirectly(context);
        frameResolved = 1;
        context.ApplyGamma(grfx.GetGamma(), layout.drawableWidth, layout.drawableHeight);
        return;
    }
    context.mode = CGlContext::MODE_NONE;
    const CGlPage::tagList& list = page.Current();
    page.Redraw(
        videoWidth, videoHeight, layout.scale, layout.offsetX, layout.offsetY,
        [&](const CGlPage::tagItem& item, const int scissor[4]) { Execute(item, list.vertices.data() + item.first, context, scissor); },
        [&] { context.Flush2D(); });
    context.mode = CGlContext::MODE_NONE;
    if (page.RedrewWhole()) {
        ForgetWindowDepth();
    } else if (directDepthDrawn) {
        // The view's pixels took back the far plane's depth, or they still hold the view's.
        if (page.ViewDepthReset()) std::copy(directDepthBefore, directDepthBefore + 4, windowDepthDirty);
    }
    directDepthDrawn = 0;
    page.Keep();
    frameResolved = 1;
    presentKept = 1;
    ++keptFrames;
    context.ApplyGamma(grfx.GetGamma(), layout.drawableWidth, layout.drawableHeight);
    // Gamma set in the middle of the frame went over a page in the back buffer.
    if (page.IsOnWindow() && std::fabs(grfx.GetGamma() - 0.5f) >= 0.005f) page.Invalidate();
}

void CSdlBackend::EndScene() {
    if (displayClosed || !window) return;
    CDrawLock lock(*this, CDrawLock::INNER);
    if (!lock.context) return;
    // A kept frame takes its gamma when it is put on the window.
    if (!Recording()) lock.context->ApplyGamma(grfx.GetGamma(), layout.drawableWidth, layout.drawableHeight);
    // Pictures released by the game leave the GL copies behind; collect them now and then.
    if (++sceneCount % 600 == 0) lock.context->Sweep();
}

void CSdlBackend::Present() {
    if (displayClosed || !window) return;
    CDrawLock lock(*this, CDrawLock::INNER);
    if (!lock.context) return;
    Resolve(*lock.context);
    lock.context->Flush2D();
    // A kept page in the back buffer that the window showed at the last swap differs from it
    // only where it was redrawn: those parts are copied (nothing, when nothing changed),
    // without waiting for a vertical sync, which such a copy does not keep.
    if (presentKept && page.IsValid() && page.IsOnWindow() && !page.RedrewWhole() && !windowStale && swapInterval == 0 &&
        subPresent.IsOpen()) {
        const std::vector<std::array<int, 4>> parts =
            CSubPresent::Gather(page.GetRedrawnBoxes(), layout.drawableWidth, layout.drawableHeight, CSubPresent::COPY_SLACK);
        for (const std::array<int, 4>& p : parts) subPresent.Copy(p[0], p[1], p[2], p[3]);
        partCopies += static_cast<int>(parts.size());
        ++partPresents;
    } else {
        SDL_GL_SwapWindow(window);
        windowStale = 0;
    }
    presentKept = 0;
    frameMode = FRAME_NONE;
}

void CSdlBackend::RenderScene(COrvelWorld* world, int scene) {
    if (displayClosed || !window) return;
    CDrawLock lock(*this, CDrawLock::INNER);
    if (!lock.context) return;
    tagScreenMapping m;
    m.videoWidth = videoWidth;
    m.videoHeight = videoHeight;
    m.drawableWidth = layout.drawableWidth;
    m.drawableHeight = layout.drawableHeight;
    m.scale = layout.scale;
    m.offsetX = layout.offsetX;
    m.offsetY = layout.offsetY;
    lock.context->Flush2D();
    const float screenArea = static_cast<float>(videoWidth) * static_cast<float>(videoHeight);
    if (Recording()) {
        // The view goes to a layer of its own, laid over the page as an item.
        const int slot = layerCount++;
        // The layer keeps what this slot's view drew last: the renderer clears it, and where
        // it can tell, only where pieces moved.
        int last[4] = {0, 0, 0, 0};
        const bool kept = movedViews && page.LayerKept(slot, last);
        // The first view over what the page shows, drawn straight onto it where its pieces
        // moved: the driver then draws the view and the page round it in one pass, without a
        // layer to finish first. Texel for pixel only, as the picture under it is laid.
        const bool mayDirect = movedViews && directViews && slot == 0 && page.ViewOnWindow() && !page.Current().items.empty() &&
                               layout.scale == 1.0f && layout.offsetX == std::floor(layout.offsetX) &&
                               layout.offsetY == std::floor(layout.offsetY);
        // Drawn where its pieces moved, the view binds its layer only when it draws into it:
        // a switch of framebuffer makes a software renderer finish what it was given so far.
        if (movedViews ? page.MakeLayer(slot) : page.BeginLayer(slot, true)) {
            renderer.SetDepthCleared(true);
            bool bound = !movedViews, inLayer = !movedViews, direct = false;
            unsigned int stamp = 0;
            if (movedViews) {
                renderer.SetKeptLayer(slot, kept, last);
                renderer.SetKeptTarget([&](const int* moved) {
                    bound = true;
                    const bool still = moved && (moved[2] <= 0 || moved[3] <= 0);
                    // Nothing moved in a layer that holds the view: nothing to draw anywhere.
                    if (still && kept) return false;
                    if (!moved || !mayDirect) {
                        page.BeginLayer(slot, false);
                        inLayer = true;
                        return false;
                    }
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    renderer.SetTargetDepthFar(DirectDepthFar(moved));
                    stamp = page.TakeStamp();
                    // The view's pixels marked, for the picture under it to go round them.
                    glEnable(GL_SCISSOR_TEST);
                    glEnable(GL_STENCIL_TEST);
                    glStencilFunc(GL_ALWAYS, static_cast<GLint>(stamp), 0xFF);
                    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                    direct = true;
                    return true;
                });
            }
            renderer.Render(world, scene, *lock.context, m);
            renderer.SetKeptTarget(nullptr);
            if (direct) glDisable(GL_STENCIL_TEST);
            // Left before the renderer chose where to draw: the layer, as without a choice.
            if (!bound) {
                page.BeginLayer(slot, false);
                inLayer = true;
            }
            renderer.SetDepthCleared(false);
            const CGlRenderer::tagRegion region = movedViews ? renderer.GetRegion() : CGlRenderer::tagRegion{};
            if (movedViews) {
                renderer.SetKeptLayer(-1, false, nullptr);
                // Not reached by the renderer, which then drew nothing: cleared as before.
                if (kept && !region.cleared) page.ClearLayer(slot);
            }
            const CGlRenderer::tagCoverage& c = renderer.GetCoverage();
            // Handed to the driver while the layer is still bound: a software renderer's threads
            // draw it while the rest of the frame is recorded, rather than once the page's redraw
            // needs it (a flush after the page is bound again also sends an empty pass).
            if (c.any && inLayer) glFlush();
            page.EndLayer();
            lock.context->mode = CGlContext::MODE_NONE;
            int rect[4] = {0, 0, 0, 0};
            CoveredRect(c, rect);
            page.SetLayerBounds(slot, rect);
            if (!c.blended) {
                // One item per drawn piece: the page is drawn again only round them.
                CGlPage::tagItem item;
                item.kind = CGlPage::ITEM_LAYER;
                item.layer = slot;
                // Drawn only where pieces moved: that much is drawn again on the page. Else
                // compared with the last frame's pixels when the frame is put on the window
                // (the driver draws the view meanwhile), only where they differ is drawn again.
                movedViewDraws += region.partial ? 1 : 0;
                if (direct) {
                    ++directViewDraws;
                    page.DrawnOnWindow(slot, region.rect, stamp, [this, world, scene, m](int s) { LateView(world, scene, m, s); },
                                       layout.offsetX, layout.offsetY);
                } else if (region.partial) {
                    page.QueueChange(slot, region.rect, region.parts, layout.scale, layout.offsetX, layout.offsetY);
                } else {
                    page.QueueCompare(slot, layout.scale, layout.offsetX, layout.offsetY);
                }
                if (c.parts.empty()) {
                    if (c.any) std::copy(c.rect, c.rect + 4, item.bounds);
                    page.Current().Add(item, nullptr, 0);
                }
                for (const std::array<float, 4>& part : c.parts) {
                    std::copy(part.begin(), part.end(), item.bounds);
                    page.Current().Add(item, nullptr, 0);
                }
                if ((c.rect[2] - c.rect[0]) * (c.rect[3] - c.rect[1]) > screenArea * 0.5f) frameWide = 1;
                return;
            }
            // Blending with what lies below cannot be laid over it afterwards: the frame is
            // drawn to the window from here on, the view again there.
            page.DiscardLayer(slot);
        }
        DrawDirectly(*lock.context);
    }
    if (frameMode == FRAME_KEPT) page.Invalidate();
    ForgetWindowDepth();
    renderer.Render(world, scene, *lock.context, m);
    lock.context->mode = CGlContext::MODE_NONE;
    const CGlRenderer::tagCoverage& c = renderer.GetCoverage();
    if (c.blended || (c.rect[2] - c.rect[0]) * (c.rect[3] - c.rect[1]) > screenArea * 0.5f) frameWide = 1;
}

int CSdlBackend::ReadFrame(std::vector<unsigned char>& pixels, int* width, int* height) {
    CDrawLock lock(*this, CDrawLock::INNER);
    if (!lock.context) return 0;
    Resolve(*lock.context);
    lock.context->Flush2D();
    // The video mode's part of the frame still in the back buffer (before PresentFrame).
    const int x = static_cast<int>(layout.offsetX), y = static_cast<int>(layout.offsetY);
    const int w = static_cast<int>(std::lround(videoWidth * layout.scale));
    const int h = static_cast<int>(std::lround(videoHeight * layout.scale));
    if (w <= 0 || h <= 0) return 0;
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 3);
    // Errors left by earlier drawing are not the read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) return 0;
    // GL rows run bottom-up.
    pixels.resize(rows.size());
    for (int row = 0; row < h; ++row)
        std::memcpy(pixels.data() + static_cast<size_t>(row) * w * 3, rows.data() + static_cast<size_t>(h - 1 - row) * w * 3, static_cast<size_t>(w) * 3);
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int CSdlBackend::SaveScreenshot(const char* hostPath) {
    if (!hostPath || !*hostPath) return 0;
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    if (!ReadFrame(pixels, &w, &h)) return 0;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return 0;
    for (int row = 0; row < h; ++row)
        std::memcpy(static_cast<unsigned char*>(s->pixels) + static_cast<size_t>(row) * s->pitch,
                    pixels.data() + static_cast<size_t>(row) * w * 3, static_cast<size_t>(w) * 3);
    const int ok = IMG_SaveJPG(s, hostPath, 90) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void CSdlBackend::CloseDisplay() {
    displayClosed = 1;
    if (window) SDL_HideWindow(window);
}

void CSdlBackend::ShowCursor(int show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    // Full screen looks around with the mouse: relative movement never stops at an edge.
    if (fullScreen) SDL_SetRelativeMouseMode(show ? SDL_FALSE : SDL_TRUE);
}

int CSdlBackend::SetVideoMode(int width, int height, int full) {
    if (!window || !ValidMode(width, height)) return 0;
    std::lock_guard<std::recursive_mutex> lock(drawMutex);
    videoWidth = width;
    videoHeight = height;
    fullScreen = full ? 1 : 0;
    SDL_DisplayMode desktop;
    if (fullScreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        // As at the start: the window itself covers the desktop, with or without a window manager.
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowSize(window, desktop.w, desktop.h);
        SDL_SetWindowPosition(window, 0, 0);
    }
    SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullScreen) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, width, height);
    }
    SDL_SetRelativeMouseMode(fullScreen ? SDL_TRUE : SDL_FALSE);
    UpdateLayout();
    if (glContext) glContext->mode = CGlContext::MODE_NONE;
    page.Invalidate();
    return 1;
}

void CSdlBackend::ApplyDrawingSettings(const tagOrvelSettings& s) {
    if (!window || !glContext) return;
    CDrawLock lock(*this, CDrawLock::INNER);
    if (lock.context) ApplyDrawingSettings(s, *lock.context);
}

void CSdlBackend::ApplyDrawingSettings(const tagOrvelSettings& s, CGlContext& context) {
    // Vertical sync as the settings say; a driver that cannot change it keeps its own.
    wantedSwapInterval = s.vsync ? 1 : 0;
    swapInterval = wantedSwapInterval;
    if (SDL_GL_SetSwapInterval(swapInterval) != 0) {
        swapInterval = SDL_GL_GetSwapInterval();
        if (swapInterval != wantedSwapInterval && !swapRefusalLogged) {
            std::fprintf(stderr, "The display driver cannot change vertical sync (%s); it stays %s.\n", SDL_GetError(), swapInterval ? "on" : "off");
            swapRefusalLogged = 1;
        }
    }
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (s.antiAlias && sampleBuffers) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
    CGlContext::tagTextureMode mode;
    mode.filter = s.textureFilter;
    mode.mipmaps = s.textureMipmaps;
    mode.trilinear = s.trilinear;
    mode.maxSize = s.textureMaxSize;
    mode.bits = s.textureBits;
    mode.compressed = s.textureCompressed;
    context.SetTextureMode(mode);
    // Pictures may be drawn otherwise now.
    page.Invalidate();
}

int CSdlBackend::ApplyMode(int group, const tagOrvelSettings& next, float* progress) {
    int ok = 1;
    if (group == ORVEL_MODE_VIDEO) {
        // A new depth or anti-alias needs a new window first: if the display cannot give it,
        // nothing of the mode changes.
        const int bits = next.colourBits == 16 ? 16 : 32, wanted = WantedSamples(next.antiAlias);
        if (window && (bits != askedBits || wanted != askedSamples)) ok = RemakeWindow(bits, wanted);
        if (ok) ok = SetVideoMode(next.width, next.height, next.fullScreen);
        if (ok) ApplyDrawingSettings(next);
    }
    if (group == ORVEL_MODE_TEXTURE) ApplyDrawingSettings(next);
    if (group == ORVEL_MODE_SOUND) ok = sndfx.Open(next.samplingRate, next.stereo, next.masterVolume);
    if (progress) *progress = 1.0f;
    return ok;
}
