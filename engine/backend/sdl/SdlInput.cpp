#include "engine/backend/sdl/SdlInput.h"
#include <SDL2/SDL.h>
#include <cmath>
#include "engine/backend/sdl/ScanCodes.h"

void CSdlInput::SetScreenMapping(float offsetX, float offsetY, float scale, int width, int height) {
    mapOffsetX = offsetX;
    mapOffsetY = offsetY;
    mapScale = scale > 0 ? scale : 1.0f;
    mapWidth = width > 0 ? width : 1;
    mapHeight = height > 0 ? height : 1;
}

void CSdlInput::SetKey(int code, int down) {
    if (code <= 0 || code >= KEY_CODE_COUNT) return;
    if (down) {
        if (!keys[code]) capture.Press(code);
        keys[code] = 1;
        pressedInUpdate[code] = 1;
        releaseLater[code] = 0;
    } else if (pressedInUpdate[code]) {
        // Pressed and released between two updates: the game still sees it for one frame.
        releaseLater[code] = 1;
    } else {
        keys[code] = 0;
    }
}

void CSdlInput::MoveMouseTo(int x, int y) {
    x = x < 0 ? 0 : (x >= mapWidth ? mapWidth - 1 : x);
    y = y < 0 ? 0 : (y >= mapHeight ? mapHeight - 1 : y);
    deltaX += x - mouseX;
    deltaY += y - mouseY;
    mouseX = x;
    mouseY = y;
}

void CSdlInput::MoveMouseBy(int dx, int dy) {
    deltaX += dx;
    deltaY += dy;
}

void CSdlInput::TypeChar(int c) {
    if (c == 8 || c == 13 || c == 27 || (c >= 32 && c <= 127)) Append(static_cast<char>(c));
}

void CSdlInput::BeginUpdate() {
    deltaX = deltaY = wheel = 0;
    capture.NewUpdate();
    for (int i = 0; i < KEY_CODE_COUNT; ++i) {
        if (releaseLater[i]) keys[i] = 0;
        releaseLater[i] = 0;
        pressedInUpdate[i] = 0;
    }
}

int CSdlInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        return 0;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
        // Keys held while the focus leaves would never see their release.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ClearKeyMap();
        return 1;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int down = e.type == SDL_KEYDOWN;
        if (!e.key.repeat) SetKey(SdlScancodeToGameCode(e.key.keysym.scancode), down);
        if (down) {
            // Editing keys reach the typed text too, repeats included.
            switch (e.key.keysym.sym) {
            case SDLK_BACKSPACE: TypeChar(8); break;
            case SDLK_RETURN: case SDLK_KP_ENTER: TypeChar(13); break;
            case SDLK_ESCAPE: TypeChar(27); break;
            default: break;
            }
        }
        return 1;
    }
    case SDL_TEXTINPUT:
        // Only the printable ASCII range is a character of the game; other text is dropped.
        for (const char* p = e.text.text; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 32 && c < 127) TypeChar(c);
        }
        return 1;
    case SDL_MOUSEMOTION: {
        const float s = mapScale;
        int x = static_cast<int>(std::floor((e.motion.x - mapOffsetX) / s));
        int y = static_cast<int>(std::floor((e.motion.y - mapOffsetY) / s));
        const int oldX = mouseX, oldY = mouseY;
        MoveMouseTo(x, y);
        // Movement is the device's, not the clamped cursor's: it goes on at the screen edge.
        // The part of a pixel left after scaling is kept for the next event, so slow and fast
        // moves over the same distance turn the view alike.
        motionRestX += static_cast<float>(e.motion.xrel) / s;
        motionRestY += static_cast<float>(e.motion.yrel) / s;
        const int moveX = static_cast<int>(std::lround(motionRestX));
        const int moveY = static_cast<int>(std::lround(motionRestY));
        motionRestX -= static_cast<float>(moveX);
        motionRestY -= static_cast<float>(moveY);
        deltaX += moveX - (mouseX - oldX);
        deltaY += moveY - (mouseY - oldY);
        return 1;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = -1;
        if (e.button.button == SDL_BUTTON_LEFT) button = 0;
        else if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
        else if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
        if (button >= 0) SetKey(KEY_MOUSE0 + button, e.type == SDL_MOUSEBUTTONDOWN);
        return 1;
    }
    case SDL_MOUSEWHEEL: {
        int amount = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
        // One notch is 120, as the wheel reports it on the original platform.
        wheel += amount * 120;
        return 1;
    }
    default:
        return 1;
    }
}

int CSdlInput::ApplyScript(int frame) {
    while (next < script.size() && script[next].frame <= frame - held) {
        const tagScriptEvent& e = script[next];
        if (e.kind == tagScriptEvent::HOLD && !PassScriptHold(e, frame, &held)) break;
        ++next;
        switch (e.kind) {
        case tagScriptEvent::KEY: SetKey(e.code, e.down); break;
        case tagScriptEvent::BUTTON: SetKey(KEY_MOUSE0 + e.code, e.down); break;
        case tagScriptEvent::MOUSE: MoveMouseTo(e.x, e.y); break;
        case tagScriptEvent::TEXT: for (char c : e.text) TypeChar(static_cast<unsigned char>(c)); break;
        case tagScriptEvent::CLOSE: scriptClosed = 1; break;
        case tagScriptEvent::HOLD: break;
        }
    }
    return scriptClosed ? 0 : 1;
}

int CSdlInput::KeyRead(int code) {
    if (code == KEY_MOUSE_X) return deltaX;
    if (code == KEY_MOUSE_Y) return deltaY;
    if (code == KEY_MOUSE_WHEEL) return wheel;
    if (code <= 0 || code >= KEY_CODE_COUNT) return 0;
    if (!keyReading && code < KEY_MOUSE0) return 0;   // typing: the keys do not also act
    return keys[code];
}

void CSdlInput::ClearKeyMap() {
    for (int i = 0; i < KEY_CODE_COUNT; ++i) keys[i] = pressedInUpdate[i] = releaseLater[i] = 0;
    capture.Forget();
}

int CSdlInput::CaptureKey() { return capture.Poll(); }
