#pragma once
#include <SDL2/SDL.h>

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

private:
    void* display = nullptr;
    unsigned long drawable = 0;
    void (*copy)(void*, unsigned long, int, int, int, int) = nullptr;
};
