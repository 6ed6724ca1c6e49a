#pragma once

// Key codes are DirectInput scan codes (extended keys + 0x80), plus the engine's own codes:
enum : int {
    KEY_MOUSE0 = 0xF0, KEY_MOUSE1 = 0xF1, KEY_MOUSE2 = 0xF2,
    KEY_MOUSE_X = 0xF4, KEY_MOUSE_Y = 0xF5, KEY_MOUSE_WHEEL = 0xF6,   // signed movement since last update
    KEY_CODE_COUNT = 0x100,
};

// Characters typed since the buffer was last cleared (8 backspace, 13 Enter, 27 Esc, 32..127).
class CInputLine {
public:
    void Clear() { length = 0; text[0] = 0; }
    const char* CharRead() const { return length ? text : nullptr; }
    void Append(char c) { if (length < (int)sizeof(text) - 1) { text[length++] = c; text[length] = 0; } }
private:
    char text[256] = {0};
    int length = 0;
};

class CInput : public CInputLine {
public:
    virtual ~CInput() = default;

    virtual int KeyRead(int code) = 0;                 // nonzero while held; movement codes give signed deltas
    // 0: key reading off (typing, capture): KeyRead answers 0 for keyboard codes, while mouse
    // buttons and movement still read and typed text still arrives.
    virtual void SetKeyReadingStatus(int on) = 0;
    virtual void ClearKeyMap() = 0;                    // forget held and pressed states
    // Negative until a key is pressed after the capture began (its first call, polled every
    // update), then that key's code.
    virtual int CaptureKey() = 0;
    virtual const char* GetKeyString(int code) = 0;    // "" when unknown
    virtual void GetMousePosition(int* x, int* y) = 0;
    CInputLine* GetLine() { return this; }
};

// Name table shared by the backends.
const char* GetScanCodeName(int code);
