#include "engine/PerlinGradientNoise.h"
#include <cmath>

namespace {
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float t, float a, float b) { return a + t * (b - a); }

// Dot product of the offset with one of twelve edge gradients of a cube.
float Gradient(int hash, float x, float y, float z) {
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Lattice cell and offset within it; far coordinates wrap so that the cell index stays small.
void Split(float value, int* cell, float* offset) {
    const float f = std::floor(value);
    *offset = value - f;
    const double wrapped = std::fmod(static_cast<double>(f), 256.0);
    *cell = static_cast<int>(wrapped < 0 ? wrapped + 256.0 : wrapped) & 255;
}
}

CPerlinGradientNoise::CPerlinGradientNoise(int seed) {
    // Shuffle 0..255 with a small generator of our own, so that making a noise object
    // does not move the game's random sequence.
    unsigned int s = static_cast<unsigned int>(seed) * 2654435761u + 0x9E3779B9u;
    for (int i = 0; i < 256; ++i) perm[i] = static_cast<unsigned char>(i);
    for (int i = 255; i > 0; --i) {
        s = s * 1664525u + 1013904223u;
        const int j = static_cast<int>((s >> 8) % static_cast<unsigned int>(i + 1));
        const unsigned char t = perm[i];
        perm[i] = perm[j];
        perm[j] = t;
    }
    for (int i = 0; i < 256; ++i) perm[256 + i] = perm[i];
}

CPerlinGradientNoise::~CPerlinGradientNoise() = default;

float CPerlinGradientNoise::Noise(const float point[3]) {
    if (!point || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return 0.0f;
    int X, Y, Z;
    float x, y, z;
    Split(point[0], &X, &x);
    Split(point[1], &Y, &y);
    Split(point[2], &Z, &z);
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    const int A = perm[X] + Y, AA = perm[A] + Z, AB = perm[A + 1] + Z;
    const int B = perm[X + 1] + Y, BA = perm[B] + Z, BB = perm[B + 1] + Z;
    const float result =
        Lerp(w,
             Lerp(v, Lerp(u, Gradient(perm[AA], x, y, z), Gradient(perm[BA], x - 1, y, z)),
                  Lerp(u, Gradient(perm[AB], x, y - 1, z), Gradient(perm[BB], x - 1, y - 1, z))),
             Lerp(v, Lerp(u, Gradient(perm[AA + 1], x, y, z - 1), Gradient(perm[BA + 1], x - 1, y, z - 1)),
                  Lerp(u, Gradient(perm[AB + 1], x, y - 1, z - 1), Gradient(perm[BB + 1], x - 1, y - 1, z - 1))));
    // The raw range of this gradient set is a little beyond 1; keep the promise of -1..1.
    return result > 1.0f ? 1.0f : (result < -1.0f ? -1.0f : result);
}
