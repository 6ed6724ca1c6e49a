#include "platform/Cursor.h"
#include <SDL2/SDL.h>

namespace {
int displayCount = 0;

void Apply() {
    // Only a real window has a cursor; headless the count is all there is.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}
}

int ShowCursor(int show) {
    displayCount += show ? 1 : -1;
    Apply();
    return displayCount;
}

void HideCursorFully() {
    while (displayCount >= 0) ShowCursor(0);
}

void ShowCursorFully() {
    while (displayCount < 0) ShowCursor(1);
}

int GetCursorDisplayCount() { return displayCount; }
