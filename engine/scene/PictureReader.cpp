#include "engine/scene/PictureReader.h"
#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <strings.h>

bool CPictureReader::Read(const unsigned char* data, size_t size, const char* extension,
                          int* width, int* height, std::vector<unsigned char>& rgba, std::string& error) {
    rgba.clear();
    if (!data || size == 0) { error = "empty file"; return false; }
    if (size > (256u << 20)) { error = "file too large"; return false; }
    const char* type = nullptr;
    if (!strcasecmp(extension, "tga")) type = "TGA";
    else if (!strcasecmp(extension, "pcx")) type = "PCX";
    else if (!strcasecmp(extension, "png")) type = "PNG";
    else if (!strcasecmp(extension, "jpg") || !strcasecmp(extension, "jpeg")) type = "JPG";
    else if (!strcasecmp(extension, "bmp")) type = "BMP";
    if (!type) { error = "not a picture type this program reads"; return false; }
    // The decoders of the other formats check their signature; TGA has none, so its header
    // is checked here before the decoder sees it.
    if (!strcmp(type, "TGA")) {
        if (size < 18) { error = "truncated TGA header"; return false; }
        const int imageType = data[2];
        const int w = data[12] | (data[13] << 8), h = data[14] | (data[15] << 8);
        const int bpp = data[16];
        if (!(imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11)) {
            error = "unsupported TGA image type";
            return false;
        }
        if (w <= 0 || h <= 0 || w > MAX_SIZE || h > MAX_SIZE) { error = "bad TGA size"; return false; }
        if (!(bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32)) { error = "bad TGA pixel depth"; return false; }
        // An uncompressed picture must hold all its pixels.
        if (imageType == 2 || imageType == 3) {
            const size_t need = 18 + static_cast<size_t>(data[0]) + static_cast<size_t>(w) * h * ((bpp + 7) / 8);
            if (size < need) { error = "truncated TGA pixels"; return false; }
        }
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) { error = "out of memory"; return false; }
    SDL_Surface* surface = IMG_LoadTyped_RW(rw, 1, type);
    if (!surface) { error = std::string("cannot decode: ") + IMG_GetError(); return false; }
    if (surface->w <= 0 || surface->h <= 0 || surface->w > MAX_SIZE || surface->h > MAX_SIZE) {
        SDL_FreeSurface(surface);
        error = "bad picture size";
        return false;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) { error = std::string("cannot convert: ") + SDL_GetError(); return false; }
    *width = converted->w;
    *height = converted->h;
    rgba.resize(static_cast<size_t>(converted->w) * converted->h * 4);
    if (SDL_MUSTLOCK(converted)) SDL_LockSurface(converted);
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * converted->w * 4],
                    static_cast<const unsigned char*>(converted->pixels) + static_cast<size_t>(y) * converted->pitch,
                    static_cast<size_t>(converted->w) * 4);
    if (SDL_MUSTLOCK(converted)) SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}
