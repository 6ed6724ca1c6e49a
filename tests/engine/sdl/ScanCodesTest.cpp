/*
 * Checks that the two lookups between SDL scancodes and the game's key codes undo each other. A
 * fixed table pins the codes of chosen keys in both directions, and a sweep over the SDL range
 * then looks for shared or too large codes. On both sides 0 means that there is no mapping.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <set>
#include "engine/backend/sdl/ScanCodes.h"

TEST(SdlScanCodes, KeysTheGameReadsDirectly) {
    struct Case { SDL_Scancode sdl; int game; } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
        // extended keys carry 0x80
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlScancodeToGameCode(c.sdl), c.game) << SDL_GetScancodeName(c.sdl);
        EXPECT_EQ(GameCodeToSdlScancode(c.game), c.sdl) << c.game;
    }
}

TEST(SdlScanCodes, EveryMappedKeyHasItsOwnCodeBelowTheMouseCodes) {
    std::set<int> seen;
    int mapped = 0;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const int code = SdlScancodeToGameCode(s);
        if (!code) continue;
        ++mapped;
        EXPECT_LT(code, 0xF0) << "scancode " << s;
        // insert reports false for a code already seen. Two keys with one code could not both come
        // back through GameCodeToSdlScancode.
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " twice";
        EXPECT_EQ(GameCodeToSdlScancode(code), s);
    }
    // Unmapped keys are skipped above, so an empty mapping would pass the loop; this count
    // prevents that.
    EXPECT_GE(mapped, 100);
    EXPECT_EQ(SdlScancodeToGameCode(SDL_SCANCODE_UNKNOWN), 0);
    // Values outside the SDL range, below zero or just past the end, have to give 0.
    EXPECT_EQ(SdlScancodeToGameCode(-5), 0);
    EXPECT_EQ(SdlScancodeToGameCode(SDL_NUM_SCANCODES), 0);
    EXPECT_EQ(GameCodeToSdlScancode(0xF0), 0);
}
