#pragma once

// The game's key codes are the PC keyboard's set-1 scan codes, extended keys + 0x80.
// SDL scancodes (USB usage ids) are mapped onto them so that stored key bindings keep
// their meaning on every keyboard layout.
int SdlScancodeToGameCode(int sdlScancode);   // 0 when the key has no game code
int GameCodeToSdlScancode(int gameCode);      // SDL_SCANCODE_UNKNOWN (0) when none
