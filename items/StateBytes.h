#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include "game/Game.h"
#include "game/Globals.h"

// Little-endian IEEE single floats in the item states that travel between machines, and the
// test a received position must pass before anything is placed there.

inline float ReadStateFloat(const unsigned char* p) {
    const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void WriteStateFloat(unsigned char* p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Heights beyond this are no place on any level.
inline constexpr float STATE_MAX_HEIGHT = 100000.0f;

// Finite and over the terrain grid of the running level (any finite point without a level).
inline int IsInsidePlayingArea(const float p[3]) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return 0;
    if (std::fabs(p[1]) > STATE_MAX_HEIGHT) return 0;
    if (!g_pGame || g_pGame->GetMapCellsX() <= 0 || g_pGame->GetMapCellsZ() <= 0) return 1;
    const float halfX = static_cast<float>(g_pGame->GetMapCellsX()) * g_pGame->GetCellSize() * 0.5f;
    const float halfZ = static_cast<float>(g_pGame->GetMapCellsZ()) * g_pGame->GetCellSize() * 0.5f;
    return std::fabs(p[0]) <= halfX && std::fabs(p[2]) <= halfZ ? 1 : 0;
}
