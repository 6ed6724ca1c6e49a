/*
 * Builds a 512-byte table from the seed.
 */
#include "engine/PerlinGradientNoise.h"

CPerlinGradientNoise::CPerlinGradientNoise(int seed) {
    // 151 is odd, so each 256-entry half holds every byte value once.
    for (int i = 0; i < 512; ++i) perm[i] = static_cast<unsigned char>((i * 151 + seed) & 255);
}
CPerlinGradientNoise::~CPerlinGradientNoise() = default;
float CPerlinGradientNoise::Noise(const float*) { return 0.0f; }
