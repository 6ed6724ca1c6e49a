#include "data/ControlActions.h"
#include "engine/Input.h"

const char* const CONTROL_ACTION_NAMES[CONTROL_ACTION_COUNT] = {
    "Move Forward",  "Move Backward",  "Move Left",       "Move Right",     "Turn Left",     "Turn Right",
    "Look Up",       "Look Down",      "Strafe",          "Crouch Toggle",  "Walk/Run Toggle",
    "Use Item/Shoot", "Reload Weapon", "Next Item",       "Call Inventory", "Change Camera", "Zoom In",
    "Zoom Out",      "Send Message",   "Use Mouse",       "Invert Mouse",   "Mouse Speed",   "Vehicle Free Look",
};

const int CONTROL_ACTION_KINDS[CONTROL_ACTION_COUNT] = {
    ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY,    ACTION_KIND_KEY,
    ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY,    ACTION_KIND_KEY,
    ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY, ACTION_KIND_KEY,    ACTION_KIND_KEY,
    ACTION_KIND_KEY, ACTION_KIND_TOGGLE, ACTION_KIND_TOGGLE, ACTION_KIND_VALUE, ACTION_KIND_TOGGLE,
};

// Scan codes of set 1, extended keys + 0x80; 0xF0 and 0xF1 are the first two mouse buttons.
const int CONTROL_ACTION_DEFAULTS[CONTROL_ACTION_COUNT][2] = {
    {0x11, 0xC8},   // W, Up arrow
    {0x1F, 0xD0},   // S, Down arrow
    {0x1E, -1},     // A
    {0x20, -1},     // D
    {0xCB, -1},     // Left arrow
    {0xCD, -1},     // Right arrow
    {0xC9, -1},     // Page Up
    {0xD1, -1},     // Page Down
    {0xB8, 0x38},   // Right Alt, Left Alt
    {0x2E, 0x9D},   // C, Right Ctrl
    {0x36, 0x2A},   // Right Shift, Left Shift
    {0xF0, 0x1D},   // first mouse button, Left Ctrl
    {0x13, 0xCF},   // R, End
    {0x0F, 0x1C},   // Tab, Enter
    {0xF1, 0x39},   // second mouse button, Space
    {0x2F, -1},     // V
    {0x0D, -1},     // =
    {0x0C, -1},     // -
    {0x14, -1},     // T
    {1, 1},         // Use Mouse on
    {0, 0},         // Invert Mouse off
    {25, 25},       // Mouse Speed
    {0, 0},         // Vehicle Free Look off
};

int GetControlActionKind(int action) {
    return action >= 0 && action < CONTROL_ACTION_COUNT ? CONTROL_ACTION_KINDS[action] : -1;
}

void SetDefaultControls(int controls[CONTROL_ACTION_COUNT][2]) {
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) {
        controls[i][0] = CONTROL_ACTION_DEFAULTS[i][0];
        controls[i][1] = CONTROL_ACTION_DEFAULTS[i][1];
    }
}

bool IsBindableKeyCode(int code) { return code > 0 && code < KEY_CODE_COUNT; }
