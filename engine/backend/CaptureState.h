#pragma once

// Which key a key capture answers, the same in every backend: only a press made after the
// capture began, so neither a key pressed long ago nor the press that started the capture
// (Enter on the controls screen) is taken. A capture begins with the first CaptureKey call
// after an update without one and ends when it answers a key.
class CCaptureState {
public:
    void Press(int code) {
        if (active && pressed < 0) pressed = code;
    }
    int Poll() {
        polled = true;
        if (!active) {
            active = true;
            pressed = -1;
            return -1;
        }
        if (pressed < 0) return -1;
        const int code = pressed;
        active = false;
        pressed = -1;
        return code;
    }
    // Start of an input update: a capture nobody asked about in the last one has ended.
    void NewUpdate() {
        if (!polled) {
            active = false;
            pressed = -1;
        }
        polled = false;
    }
    void Forget() { pressed = -1; }   // the key map was cleared

private:
    bool active = false;
    bool polled = false;
    int pressed = -1;
};
