#include "engine/backend/null/NullBackend.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "engine/OrvelConfig.h"

int CNullBackend::Init(const tagOrvelSettings& settings, int) {
    grfx.SetVideoMode(settings.width, settings.height, settings.colourBits);
    std::vector<tagScriptEvent> events;
    if (!LoadInputScriptFromEnvironment(events)) {
        initProblem = "the input script named by KESTRELMARK_SCRIPT cannot be read";
        return 0;
    }
    input.SetScript(std::move(events));
    return 1;
}

int CNullBackend::PumpEvents(int frameNumber) {
    // The frame that meets the script's close still runs to its end: the close is
    // reported from the next pump on (that frame's EndFrame), as a window message is.
    const int closedBefore = input.IsClosed();
    input.BeginUpdate();
    input.ApplyFrame(frameNumber);
    return closedBefore ? 0 : 1;
}

int CNullBackend::SaveScreenshot(const char* hostPath) {
    // No pixels headless: a black picture of the video size keeps the road the same.
    int w = 0, h = 0;
    grfx.GetVideoMode(&w, &h, nullptr);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return 0;
    SDL_FillRect(s, nullptr, 0);
    int ok = IMG_SaveJPG(s, hostPath, 90) == 0;
    SDL_FreeSurface(s);
    return ok;
}

int CNullBackend::ApplyMode(int group, const tagOrvelSettings& next, float* progress) {
    if (group == ORVEL_MODE_VIDEO) grfx.SetVideoMode(next.width, next.height, next.colourBits);
    if (progress) *progress = 1.0f;
    return 1;
}
