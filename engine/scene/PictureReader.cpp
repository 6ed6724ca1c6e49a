#include "engine/scene/PictureReader.h"
#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include "engine/Strings.h"

bool CPictureReader::Read(const unsigned char* data, size_t size, const char* extension,
                          int* width, int* height, std::vector<unsigned char>& rgba, std::string& error) {
    rgba.clear();
    if (!data || size == 0) { error = "empty file"; return false; }
    if (size > (256u << 20)) { error = "file too large"; return false; }
    const char* type = nullptr;
    if (!StrICmp(extension, "tga")) type = "TGA";
    else if (!StrICmp(extension, "pcx")) type = "PCX";
    else if (!StrICmp(extension, "png")) type = "PNG";
    else if (!StrICmp(extension, "jpg") || !StrICmp(extension, "jpeg")) type = "JPG";
    else if (!StrICmp(extension, "bmp")) type = "BMP";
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
    if (!strcmp(type, "PNG")) {
        // Chunk lengths are checked before the decoder trusts them (a wild length makes it
        // allocate and wait).
        static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (size < 8 + 25 || std::memcmp(data, sig, 8) != 0) { error = "not a PNG picture"; return false; }
        size_t pos = 8;
        bool first = true;
        while (pos + 12 <= size) {
            const size_t length = (static_cast<size_t>(data[pos]) << 24) | (data[pos + 1] << 16) | (data[pos + 2] << 8) | data[pos + 3];
            if (length > size - pos - 12) { error = "PNG chunk runs past the end of the file"; return false; }
            if (first) {
                if (std::memcmp(data + pos + 4, "IHDR", 4) != 0 || length < 13) { error = "PNG without a header chunk"; return false; }
                const unsigned char* h = data + pos + 8;
                const size_t w = (static_cast<size_t>(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
                const size_t ht = (static_cast<size_t>(h[4]) << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
                if (w == 0 || ht == 0 || w > MAX_SIZE || ht > MAX_SIZE) { error = "bad PNG size"; return false; }
                first = false;
            }
            if (!std::memcmp(data + pos + 4, "IEND", 4)) break;
            pos += 12 + length;
        }
    } else if (!strcmp(type, "PCX")) {
        if (size < 128 || data[0] != 0x0A) { error = "not a PCX picture"; return false; }
        const int w = (data[8] | (data[9] << 8)) - (data[4] | (data[5] << 8)) + 1;
        const int h = (data[10] | (data[11] << 8)) - (data[6] | (data[7] << 8)) + 1;
        if (w <= 0 || h <= 0 || w > MAX_SIZE || h > MAX_SIZE) { error = "bad PCX size"; return false; }
        // The decoder reads the line length as a signed number: from 0x8000 on it asks for a
        // negative size. A line must also hold the picture's width.
        const int bits = data[3], planes = data[65], lineBytes = data[66] | (data[67] << 8);
        if (bits < 1 || bits > 8 || planes < 1 || planes > 4 || lineBytes <= 0 || lineBytes > 0x7FFF ||
            static_cast<long long>(lineBytes) * 8 < static_cast<long long>(w) * bits) {
            error = "bad PCX line length";
            return false;
        }
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) { error = "out of memory"; return false; }
    if (!strcmp(type, "JPG") && (size < 4 || data[0] != 0xFF || data[1] != 0xD8)) {
        SDL_RWclose(rw);
        error = "not a JPEG picture";
        return false;
    }
    // The decoder of the one format named: no guessing from the contents.
    SDL_Surface* surface = nullptr;
    if (!strcmp(type, "TGA")) surface = IMG_LoadTGA_RW(rw);
    else if (!strcmp(type, "PCX")) surface = IMG_LoadPCX_RW(rw);
    else if (!strcmp(type, "PNG")) surface = IMG_LoadPNG_RW(rw);
    else if (!strcmp(type, "JPG")) surface = IMG_LoadJPG_RW(rw);
    else surface = IMG_LoadBMP_RW(rw);
    SDL_RWclose(rw);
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
