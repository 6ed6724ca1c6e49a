#pragma once
#include <SDL2/SDL.h>
#include <array>
#include <vector>

// Puts a part of a window's back buffer on the screen and leaves the back buffer as it is,
// where the display can (GLX with Mesa's copy of a sub-rectangle). A page kept in the back
// buffer that changed only there is then shown by copying those parts, not the whole.
class CSubPresent {
public:
    // False when the window's display cannot copy a part.
    bool Open(SDL_Window* window);
    void Close() { copy = nullptr; }
    bool IsOpen() const { return copy != nullptr; }
    // GL's window pixels, rows bottom up; with the window's context current.
    void Copy(int x, int y, int w, int h) const;
    // The parts to copy for these boxes (x, y, width, height) of a width x height drawable:
    // clipped, and two joined into their bounding box while it holds at most `slack` pixels
    // more than both. Each copy waits for the display, so a few more pixels in one copy cost
    // less than another copy; the pixels the boxes leave out are the same in the back buffer
    // and on the window, so copying them too shows the same picture.
    static std::vector<std::array<int, 4>> Gather(const std::vector<std::array<int, 4>>& boxes, int width, int height, long long slack);
    enum : long long { COPY_SLACK = 1 << 17 };

private:
    void* display = nullptr;
    unsigned long drawable = 0;
    void (*copy)(void*, unsigned long, int, int, int, int) = nullptr;
};
