// Kept apart: the X headers' names would clash with the rest of the backend's.
#include "engine/backend/sdl/SdlPresent.h"
#include <SDL2/SDL_syswm.h>
#include <algorithm>
#include <cstring>

bool CSubPresent::Open(SDL_Window* window) {
    copy = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version field, so it has to be filled in before the call.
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

// Does nothing while closed or when the box has no area.
void CSubPresent::Copy(int x, int y, int w, int h) const {
    if (copy && w > 0 && h > 0) copy(display, drawable, x, y, w, h);
}

std::vector<std::array<int, 4>> CSubPresent::Gather(const std::vector<std::array<int, 4>>& boxes, int width, int height, long long slack) {
    // Corners (x0, y0, x1, y1) while joining.
    std::vector<std::array<int, 4>> parts;
    for (const std::array<int, 4>& b : boxes) {
        // Clips to the drawable: in 100 x 100 the box (-10, 5, 30, 20) becomes the corners (0, 5,
        // 20, 25). A box wholly outside is dropped below.
        const int x0 = std::max(b[0], 0), y0 = std::max(b[1], 0);
        const int x1 = std::min(b[0] + b[2], width), y1 = std::min(b[1] + b[3], height);
        if (x1 > x0 && y1 > y0) parts.push_back({x0, y0, x1, y1});
    }
    // Widened before the multiplication, so that a large box does not overflow int.
    auto area = [](const std::array<int, 4>& r) { return static_cast<long long>(r[2] - r[0]) * (r[3] - r[1]); };
    // Each join starts the search again, because the grown box may now suit a part it was refused
    // with before. It ends because every join removes one part.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < parts.size() && !joined; ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const std::array<int, 4>& a = parts[i];
                const std::array<int, 4>& b = parts[j];
                const std::array<int, 4> u{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
                // With slack 0, two 10 x 10 boxes side by side join (200 <= 100 + 100); with a gap
                // of 10 columns the union holds 300 and needs a slack of 100.
                if (area(u) <= area(a) + area(b) + slack) {
                    parts[i] = u;
                    // The erase leaves b dangling, so the inner loop must end here.
                    parts.erase(parts.begin() + static_cast<long>(j));
                    joined = true;
                    break;
                }
            }
    }
    for (std::array<int, 4>& p : parts) p = {p[0], p[1], p[2] - p[0], p[3] - p[1]};
    return parts;
}
