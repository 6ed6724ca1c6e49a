/*
 * Offers the SDL backend as a module: one exported function returns a constant table holding the
 * interface version, a display check, a factory and a picture decoder. The display check is
 * static, so it can be asked before any backend is created.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include "engine/backend/BackendModule.h"
#include "engine/backend/sdl/SdlBackend.h"

namespace {
CBackend* CreateSdl() { return new CSdlBackend; }

// Every picture kind but plain TGA goes through SDL_image: the decoder of the one format
// named, no guessing from the contents, then converted to RGBA.
bool Decode(const unsigned char* data, size_t size, const char* type, int* width, int* height,
            std::vector<unsigned char>& rgba, std::string& error) {
    // The stream reads the caller's bytes in place, without a copy.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) { error = "out of memory"; return false; }
    SDL_Surface* surface = nullptr;
    // A type that matches none of these names is decoded as BMP.
    if (!strcmp(type, "TGA")) surface = IMG_LoadTGA_RW(rw);
    else if (!strcmp(type, "PCX")) surface = IMG_LoadPCX_RW(rw);
    else if (!strcmp(type, "PNG")) surface = IMG_LoadPNG_RW(rw);
    else if (!strcmp(type, "JPG")) surface = IMG_LoadJPG_RW(rw);
    else surface = IMG_LoadBMP_RW(rw);
    // The format-specific loaders leave the stream open, so it is closed here whether decoding
    // worked or not.
    SDL_RWclose(rw);
    if (!surface) { error = std::string("cannot decode: ") + IMG_GetError(); return false; }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) { error = std::string("cannot convert: ") + SDL_GetError(); return false; }
    *width = converted->w;
    *height = converted->h;
    rgba.resize(static_cast<size_t>(converted->w) * converted->h * 4);
    if (SDL_MUSTLOCK(converted)) SDL_LockSurface(converted);
    // Copied row by row because pitch may exceed width times 4; the result is tightly packed.
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * converted->w * 4],
                    static_cast<const unsigned char*>(converted->pixels) + static_cast<size_t>(y) * converted->pitch,
                    static_cast<size_t>(converted->w) * 4);
    if (SDL_MUSTLOCK(converted)) SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

// Entries are matched by position, so their order must follow tagBackendModule.
const tagBackendModule g_table = {
    BACKEND_MODULE_VERSION,
    [](std::string* why) { return CSdlBackend::IsDisplayAvailable(why); },
    CreateSdl,
    Decode,
};
}  // namespace

extern "C" __attribute__((visibility("default"))) const tagBackendModule* KmBackendModule() { return &g_table; }
