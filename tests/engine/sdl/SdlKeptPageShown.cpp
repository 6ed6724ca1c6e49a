// What the display shows of a window, read from the X server (not from GL's back buffer).
// Kept apart: the X headers' names would clash with the tests'.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <vector>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

namespace sdltest {
std::vector<unsigned char> ShownPixels(SDL_Window* window, int width, int height) {
    std::vector<unsigned char> rgb;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return rgb;
    // SDL loads the X library itself; the tests are not linked with it.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return rgb;
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
    auto get = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int)>(dlsym(x11, "XGetImage"));
    if (sync && get) {
        sync(info.info.x11.display, False);
        if (XImage* image = get(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned int>(width),
                                static_cast<unsigned int>(height), AllPlanes, ZPixmap)) {
            rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    rgb.push_back(static_cast<unsigned char>((p & image->red_mask) >> __builtin_ctzl(image->red_mask)));
                    rgb.push_back(static_cast<unsigned char>((p & image->green_mask) >> __builtin_ctzl(image->green_mask)));
                    rgb.push_back(static_cast<unsigned char>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask)));
                }
            XDestroyImage(image);
        }
    }
    dlclose(x11);
#else
    (void)window;
    (void)width;
    (void)height;
#endif
    return rgb;
}
}  // namespace sdltest
