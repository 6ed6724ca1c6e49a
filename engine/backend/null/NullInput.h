#pragma once
#include <string>
#include <vector>
#include "engine/Input.h"
#include "engine/backend/CaptureState.h"

// One event of an input script: "<frame> key <code> down|up", "<frame> text <characters>",
// "<frame> mouse <x> <y>", "<frame> button <0|1|2> down|up", "<frame> close",
// "<frame> hold <path>": the script's clock stands at that frame until the file exists, so a
// run can wait for something outside it (another program's state) rather than for a count
// of frames; the events after it keep their distance from it.
struct tagScriptEvent {
    enum Kind { KEY, TEXT, MOUSE, BUTTON, CLOSE, HOLD } kind = CLOSE;
    int frame = 0;
    int code = 0;       // key code or button
    int down = 0;
    int x = 0, y = 0;
    std::string text;   // typed characters, or the file a hold waits for
};

// Parses a script; bad lines are skipped and counted. Events are sorted by frame (stable).
int ParseInputScript(const std::string& text, std::vector<tagScriptEvent>& events, int* badLines);

// Whether a hold event lets the script on at this frame. *held is how many frames the
// script's clock stands behind the frame count; it grows while the file is missing.
int PassScriptHold(const tagScriptEvent& hold, int frame, int* held);

// Reads the script named by KESTRELMARK_SCRIPT, if any. 0 when it is named but unreadable.
int LoadInputScriptFromEnvironment(std::vector<tagScriptEvent>& events);

// Headless input, fed from a script one frame at a time (or directly by tests).
class CNullInput : public CInput {
public:
    int KeyRead(int code) override;
    void SetKeyReadingStatus(int on) override { keyReading = on; }
    void ClearKeyMap() override;
    int CaptureKey() override;
    const char* GetKeyString(int code) override { return GetScanCodeName(code); }
    void GetMousePosition(int* x, int* y) override { if (x) *x = mouseX; if (y) *y = mouseY; }

    void SetScript(std::vector<tagScriptEvent> events) {
        script = std::move(events);
        next = 0;
        held = 0;
    }
    // Applies the script's events of this frame; answers 0 once a close event was seen.
    int ApplyFrame(int frame);
    void BeginUpdate();   // start of a frame's input: movement deltas reset

    // Direct control for tests.
    void SetKey(int code, int down);
    void MoveMouse(int x, int y);
    void Type(const char* text);
    int IsClosed() const { return closed; }
    // A test's player: called on every ApplyFrame after the script's events of that frame,
    // on the thread that pumps the events; it may press keys and move the mouse.
    static void SetFramePlayer(void (*player)(CNullInput* input, int frame));

private:
    std::vector<tagScriptEvent> script;
    size_t next = 0;
    int held = 0;
    unsigned char keys[KEY_CODE_COUNT] = {0};
    CCaptureState capture;
    int mouseX = 0, mouseY = 0, deltaX = 0, deltaY = 0, wheel = 0;
    int keyReading = 1;
    int closed = 0;
};
