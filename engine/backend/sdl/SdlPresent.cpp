// Kept apart: the X headers' names would clash with the rest of the backend's.
#include "engine/backend/sdl/SdlPresent.h"
#include <SDL2/SDL_syswm.h>
#include <cstring>

bool CSubPresent::Open(SDL_Window* window) {
    copy = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Only where GLX offers it: a name looked up without it may still answer.
    using tagQuery = const char* (*)(void*, int);
    auto query = reinterpret_cast<tagQuery>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    const char* extensions = query ? query(info.info.x11.display, DefaultScreen(info.info.x11.display)) : nullptr;
    if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return false;
    copy = reinterpret_cast<void (*)(void*, unsigned long, int, int, int, int)>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    display = info.info.x11.display;
    drawable = info.info.x11.window;
#else
    (void)window;
#endif
    return copy != nullptr;
}

void CSubPresent::Copy(int x, int y, int w, int h) const {
    if (copy && w > 0 && h > 0) copy(display, drawable, x, y, w, h);
}
