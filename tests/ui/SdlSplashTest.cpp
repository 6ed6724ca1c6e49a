/*
 * Starts the game on the sdl backend, holds its loading job half way and checks what the X server
 * then shows of the window. The job is swapped in the shared DefaultJobs table: it stores a
 * progress of 0.5, waits until the interface reports that value as drawn, and grabs the window.
 * The grab is a plain copy of pixels, so it is judged after the game and the engine are gone. The
 * engine has to be up before the game is made and must outlive it.
 */
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/support/TempUserFolder.h"
#include "ui/UserInterface.h"

namespace {
// What the X server shows of a rectangle of the screen, as RGB rows: a grab of the window as
// the player sees it (not of a drawing buffer). libX11 is the one SDL itself runs on.
struct tagGrab {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Rows follow one another without padding, three bytes a pixel: in a grab 800 wide, channel 1
    // of pixel (2, 1) is byte (800 + 2) * 3 + 1 = 2407. The caller keeps x, y and k in range.
    int Channel(int x, int y, int k) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + k]; }
    int Brightness(int x, int y) const { return Channel(x, y, 0) + Channel(x, y, 1) + Channel(x, y, 2); }
};

// Opens its own connection to the display and reads from the root window, so x and y are screen
// coordinates and the rectangle has to lie on the screen. If the library, a symbol, the display or
// the image cannot be had, it returns false and leaves out as it was.
bool GrabScreen(int x, int y, int width, int height, tagGrab* out) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto root = reinterpret_cast<Window (*)(Display*)>(::dlsym(x11, "XDefaultRootWindow"));
    auto get = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        ::dlsym(x11, "XGetImage"));
    auto close = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
    bool ok = false;
    if (open && root && get && close) {
        if (Display* display = open(nullptr)) {
            if (XImage* image = get(display, root(display), x, y, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
                out->width = width;
                out->height = height;
                out->rgb.resize(static_cast<size_t>(width) * height * 3);
                for (int j = 0; j < height; ++j)
                    for (int i = 0; i < width; ++i) {
                        // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and
                        // blue in 0 to 7: pixel 0x336699 gives 0x33, 0x66, 0x99.
                        const unsigned long pixel = XGetPixel(image, i, j);
                        unsigned char* p = &out->rgb[(static_cast<size_t>(j) * width + i) * 3];
                        p[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
                        p[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
                        p[2] = static_cast<unsigned char>(pixel & image->blue_mask);
                    }
                // XGetPixel and XDestroyImage are macros that call through pointers held in the
                // image, so neither is looked up above. The library must therefore stay loaded
                // until the image is freed.
                XDestroyImage(image);
                ok = true;
            }
            close(display);
        }
    }
    ::dlclose(x11);
    return ok;
}

template <class Condition>
bool WaitFor(Condition condition) {
    // The sleeps add up to at least five seconds; the check after the loop covers a condition that
    // came true during the last one.
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}
}  // namespace

// The window while the data loads: the progress thread, on its own drawing context, keeps
// the splash picture and a partly filled bar on the screen instead of a black window.
TEST(SdlSplash, TheWindowShowsTheSplashAndAPartlyFilledBarWhileTheDataLoads) {
    KM_NEED_DISPLAY();
    CTempUserFolder user;
    ::setenv("KESTRELMARK_VIDEO", "sdl", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("KESTRELMARK_SCRIPT");
    g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    ASSERT_NE(g_pOrvel, nullptr);
    InstallEngineSystems(g_pOrvel);
    int width = 0, height = 0;
    g_pGrfx->GetVideoMode(&width, &height, nullptr);
    ASSERT_GT(width, 0);

    // The replacement job captures locals of this test by reference, so the old table goes back
    // before they end.
    const tagInterfaceJobs saved = CUserInterface::DefaultJobs();
    tagGrab grab;
    int grabbed = 0;
    {
        CGame game;
        g_pGame = &game;
        CUserInterface::DefaultJobs().loadGeneralFiles = [&](std::atomic<float>* progress) {
            progress->store(0.5f);
            CUserInterface* ui = game.menuInterface;
            // The equality is exact because 0.5 has an exact float form. On a timeout the job
            // returns 0 and grabbed stays 0, which the assertion after the teardown reports.
            if (!WaitFor([&] { return ui->GetProgressDrawn()->load() == 0.5f; })) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));   // the redraw reaches the screen
            // SDL numbers windows from 1, so this is the first window the process made; without it
            // grabbed becomes 0.
            SDL_Window* window = SDL_GetWindowFromID(1);
            int x = 0, y = 0;
            if (window) SDL_GetWindowPosition(window, &x, &y);
            grabbed = window && GrabScreen(x, y, width, height, &grab);
            return 1;
        };
        ASSERT_EQ(game.StartInterface(0), 1);
        ASSERT_EQ(game.menuInterface->OpenScreen(SCREEN_SPLASH), 1);
        // The limit of 300 steps keeps the test from hanging if the progress never stops.
        for (int i = 0; i < 300 && !game.menuInterface->IsProgressStopped(); ++i) game.Step();
        EXPECT_EQ(game.menuInterface->IsProgressStopped(), 1);
        game.StopInterface();
        g_pGame = nullptr;
    }
    CUserInterface::DefaultJobs() = saved;
    DestroyOrvel(g_pOrvel);
    g_pOrvel = nullptr;
    ClearEngineSystems();

    ASSERT_EQ(grabbed, 1);
    // The splash picture fills the window: its middle is not black.
    long lit = 0;
    // At 800 x 600 this samples 38 rows of 50 points, 1900 in all, from the middle half of the
    // window; more than 100 must exceed 60 of the possible 765.
    for (int y = height / 4; y < height * 3 / 4; y += 8)
        for (int x = width / 4; x < width * 3 / 4; x += 8) lit += grab.Brightness(x, y) > 60;
    EXPECT_GT(lit, 100) << "the window is black";
    // The bar (68..956 of 1024 at 750 of 768) is filled to its middle and empty after it.
    const int barY = height * 750 / 768;
    // The two points lie a quarter and three quarters along the bar, well away from its half-way
    // edge. At a width of 800 they are 800 * 290 / 1024 = 226 and 800 * 734 / 1024 = 573.
    const int filledX = width * (68 + 888 / 4) / 1024;
    const int emptyX = width * (68 + 888 * 3 / 4) / 1024;
    int difference = 0;
    for (int k = 0; k < 3; ++k) difference += std::abs(grab.Channel(filledX, barY, k) - grab.Channel(emptyX, barY, k));
    EXPECT_GT(difference, 40) << "filled " << grab.Channel(filledX, barY, 0) << "," << grab.Channel(filledX, barY, 1)
                              << "," << grab.Channel(filledX, barY, 2) << " empty " << grab.Channel(emptyX, barY, 0)
                              << "," << grab.Channel(emptyX, barY, 1) << "," << grab.Channel(emptyX, barY, 2);
}
