#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <string>
#include <vector>
#include "engine/core/TextureTable.h"

// Pictures for the display tests: test textures in the texture table, and screenshots
// read back and sampled with a tolerance (JPEG never gives the exact colour back).
namespace sdltest {

struct tagRgb { int r = 0, g = 0, b = 0; };

// A picture read back as RGB rows, top first.
struct tagPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path) {
        SDL_Surface* s = IMG_Load(path.c_str());
        if (!s) return false;
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(s);
        if (!c) return false;
        width = c->w;
        height = c->h;
        rgb.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            SDL_memcpy(&rgb[static_cast<size_t>(y) * width * 3], static_cast<unsigned char*>(c->pixels) + y * c->pitch, static_cast<size_t>(width) * 3);
        SDL_FreeSurface(c);
        return true;
    }
    // Mean colour of the (2r+1)^2 block around x, y.
    tagRgb At(int x, int y, int r = 2) const {
        long sum[3] = {0, 0, 0}, n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                if (i < 0 || j < 0 || i >= width || j >= height) continue;
                const unsigned char* p = &rgb[(static_cast<size_t>(j) * width + i) * 3];
                for (int k = 0; k < 3; ++k) sum[k] += p[k];
                ++n;
            }
        if (!n) return {};
        return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
    }
    int DistinctColours(int step = 4) const {
        std::vector<bool> seen(1 << 15, false);
        int count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3 * step) {
            const int key = ((rgb[i] >> 3) << 10) | ((rgb[i + 1] >> 3) << 5) | (rgb[i + 2] >> 3);
            if (!seen[key]) { seen[key] = true; ++count; }
        }
        return count;
    }
    // Mean of all channels of all pixels: near 0 for a black frame.
    double MeanLevel() const {
        if (rgb.empty()) return 0.0;
        double sum = 0;
        for (unsigned char v : rgb) sum += v;
        return sum / static_cast<double>(rgb.size());
    }
    // Mean absolute difference per channel against another picture of the same size.
    double MeanDifference(const tagPicture& other) const {
        if (other.width != width || other.height != height || rgb.empty()) return 255.0;
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i) sum += std::abs(static_cast<int>(rgb[i]) - static_cast<int>(other.rgb[i]));
        return sum / static_cast<double>(rgb.size());
    }
};

inline bool Near(const tagRgb& c, int r, int g, int b, int tolerance = 24) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// A 2 x 1 picture: red on the left, blue on the right.
inline int AddRedBlue(const char* name = "Test\\RedBlue.tga") {
    return CTextureTable::Get().Add(name, 2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
}

// A 128 x 128 grid font (8 x 8 cells) whose only glyphs are 'A' and 'B', solid white.
inline int AddBlockFont(const char* name = "Test\\BlockFont.pcx") {
    std::vector<unsigned char> rgba(128 * 128 * 4, 0);
    for (int code : {'A', 'B'}) {
        const int cx = (code % 16) * 8, cy = (code / 16) * 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                unsigned char* p = &rgba[((cy + y) * 128 + cx + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    }
    return CTextureTable::Get().Add(name, 128, 128, std::move(rgba));
}

}
