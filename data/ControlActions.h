#pragma once

// The 23 control actions of a hunt: their names as the key settings show them, their kinds
// and their default bindings. A player profile keeps its bindings in the same shape
// (two int32 per action); the player file stores them behind CONTROLS_VERSION and the count.
constexpr int CONTROL_ACTION_COUNT = 23;
constexpr int CONTROLS_VERSION = 3;

enum : int {
    ACTION_MOVE_FORWARD = 0,
    ACTION_MOVE_BACKWARD,
    ACTION_MOVE_LEFT,
    ACTION_MOVE_RIGHT,
    ACTION_TURN_LEFT,
    ACTION_TURN_RIGHT,
    ACTION_LOOK_UP,
    ACTION_LOOK_DOWN,
    ACTION_STRAFE,
    ACTION_CROUCH_TOGGLE,
    ACTION_WALK_RUN_TOGGLE,
    ACTION_USE_ITEM,
    ACTION_RELOAD,
    ACTION_NEXT_ITEM,
    ACTION_CALL_INVENTORY,
    ACTION_CHANGE_CAMERA,
    ACTION_ZOOM_IN,
    ACTION_ZOOM_OUT,
    ACTION_SEND_MESSAGE,
    ACTION_USE_MOUSE,
    ACTION_INVERT_MOUSE,
    ACTION_MOUSE_SPEED,
    ACTION_VEHICLE_FREE_LOOK,
};

// Kinds: a key is active while one of its two keys is held; a toggle and a value hold a
// stored number in the first slot.
enum : int { ACTION_KIND_KEY = 0, ACTION_KIND_TOGGLE = 1, ACTION_KIND_VALUE = 2 };

extern const char* const CONTROL_ACTION_NAMES[CONTROL_ACTION_COUNT];
extern const int CONTROL_ACTION_KINDS[CONTROL_ACTION_COUNT];
extern const int CONTROL_ACTION_DEFAULTS[CONTROL_ACTION_COUNT][2];

// The kind of an action, or -1 outside 0..22.
int GetControlActionKind(int action);
// Copies the default pairs of every action.
void SetDefaultControls(int controls[CONTROL_ACTION_COUNT][2]);
// True for a code the input layer can be asked about (1..255); 0 and below mean no key.
bool IsBindableKeyCode(int code);
