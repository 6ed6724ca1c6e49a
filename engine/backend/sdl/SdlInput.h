#pragma once
#include <vector>
#include "engine/Input.h"
#include "engine/backend/CaptureState.h"
#include "engine/backend/null/NullInput.h"

union SDL_Event;

// Keyboard, mouse and typed text from SDL events, and from an input script
// (KESTRELMARK_SCRIPT) so that a test can drive the real window. Key codes are the game's
// scan codes; mouse positions are pixels of the video mode.
class CSdlInput : public CInput {
public:
    int KeyRead(int code) override;
    void SetKeyReadingStatus(int on) override { keyReading = on; }
    void ClearKeyMap() override;
    int CaptureKey() override;
    const char* GetKeyString(int code) override { return GetScanCodeName(code); }
    void GetMousePosition(int* x, int* y) override { if (x) *x = mouseX; if (y) *y = mouseY; }

    // Window pixels -> video-mode pixels: game = (window - offset) / scale, within the mode.
    void SetScreenMapping(float offsetX, float offsetY, float scale, int width, int height);
    // One SDL event; answers 0 for a close request.
    int HandleEvent(const SDL_Event& event);
    // Start of a new input update: movement deltas restart, taps of the last update end.
    void BeginUpdate();

    void SetScript(std::vector<tagScriptEvent> events) {
        script = std::move(events);
        next = 0;
        held = 0;
    }
    int ApplyScript(int frame);   // the script's events up to this frame; 0 once it closed

    // Direct feeding (script and tests).
    void SetKey(int code, int down);
    void MoveMouseTo(int x, int y);
    void MoveMouseBy(int dx, int dy);
    void TypeChar(int c);

private:
    unsigned char keys[KEY_CODE_COUNT] = {0};
    unsigned char pressedInUpdate[KEY_CODE_COUNT] = {0};   // went down since the last update
    unsigned char releaseLater[KEY_CODE_COUNT] = {0};      // a tap: seen down for one update first
    CCaptureState capture;
    int mouseX = 0, mouseY = 0, deltaX = 0, deltaY = 0, wheel = 0;
    float motionRestX = 0, motionRestY = 0;   // the parts of a pixel not yet given out
    float mapOffsetX = 0, mapOffsetY = 0, mapScale = 1;
    int mapWidth = 800, mapHeight = 600;
    int keyReading = 1;
    std::vector<tagScriptEvent> script;
    size_t next = 0;
    int held = 0;
    int scriptClosed = 0;
};
