#pragma once
#include <string>

class CControlManager;

// Type ids of the control classes (CControl::GetType).
enum : int {
    CONTROL_BASE = 0,
    CONTROL_BACKGROUND = 1,
    CONTROL_BUTTON = 2,
    CONTROL_CHECK_BOX = 3,
    CONTROL_NUMBER_TEXT = 4,
    CONTROL_FADE = 5,
    CONTROL_SKILL_BUTTON = 6,
    CONTROL_IMAGE = 7,
    CONTROL_GLOW_IMAGE = 8,
    CONTROL_LIST_BOX = 9,
    CONTROL_LOCATION_LIST = 10,
    CONTROL_CATEGORY_LIST = 11,
    CONTROL_MOUSE_CURSOR = 12,
    CONTROL_SLIDER = 13,
    CONTROL_UP_DOWN = 14,
    CONTROL_STATIC_TEXT = 15,
    CONTROL_INPUT_BOX = 16,
    CONTROL_SCROLL_BAR = 17,
    CONTROL_ARROW = 18,
    CONTROL_MODEL_VIEW = 19,
    CONTROL_RADIO_GROUP = 20,
    CONTROL_CONTROL_EX = 21,
    CONTROL_KEY_CAPTURE = 22,
    CONTROL_SPIN_LIST = 23,
    CONTROL_CREDITS_TEXT = 24,
    CONTROL_LOCATION_MAP = 25,
    CONTROL_PROGRESS_BAR = 26,
};

// One element of a screen page. The page's CControlManager owns it once AddControl took it,
// hit-tests it, focuses it, dispatches mouse and key events to its handlers, updates and
// draws it. Rectangles are fractions 0..1 of the screen (designed on a 1024 x 768 grid).
class CControl {
public:
    explicit CControl(CControlManager* container);
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    virtual void ShowHelp();   // writes the help text into the help target
    virtual int GetType() { return CONTROL_BASE; }
    virtual int Create(const char* name, float left, float top, float right, float bottom);
    virtual void Update() {}
    virtual void Draw() {}
    virtual void ReleaseResources() {}
    // 0: never hit-tested (never hovered, never focused by the mouse).
    virtual int GetRect(float* left, float* top, float* right, float* bottom);
    virtual int IsHover() { return hover; }
    virtual void SetHover(int value);
    virtual int IsFocused() { return focus; }
    virtual void SetFocused(int value);
    virtual int IsEnabled() { return enabled; }
    virtual void SetEnabled(int value);
    virtual int CanFocus() { return canFocus; }
    virtual void SetCanFocus(int value) { canFocus = value; }
    // 0: the mouse press that gives the focus is not passed on as a click.
    virtual int ActsOnFocusClick() { return 1; }
    // 1: receives the input dispatch without having the focus.
    virtual int WantsInputUnfocused() { return 0; }
    virtual void OnLeftClick() {}
    virtual void OnRightClick() {}
    virtual void OnMiddleClick() {}
    virtual void OnMouseHeld() {}
    virtual void OnMouseNotHeld() {}
    virtual void OnEnter() {}
    virtual void OnSpace() {}
    virtual int IsVisible() { return visible; }
    virtual void SetVisible(int value) { visible = value; }
    virtual int StepUp() { return 0; }
    virtual int StepDown() { return 0; }
    virtual void SetHelp(CControl* target, const char* text);
    virtual void SetText(const char*) {}
    // List protocol (answered by the list classes).
    virtual int GetSelection() { return -1; }
    virtual void SetSelection(int) {}
    virtual int GetItemCount() { return -1; }
    virtual int GetTopIndex() { return -1; }
    virtual void SetTopIndex(int) {}
    virtual int SelectPrevious() { return 0; }
    virtual int SelectNext() { return 0; }
    virtual int GetPageSize() { return -1; }

    // Called by the manager for every remaining control before it deletes one: a control
    // that keeps a pointer to another control drops it here, so that it never reaches a
    // deleted control. The base drops its help target.
    virtual void OnControlRemoved(CControl* removed);

    const char* GetName() const { return name.c_str(); }
    int IsClicked() const { return clicked; }
    void SetClicked(int value) { clicked = value; }
    int IsOverlay() const { return overlay; }
    void SetOverlay(int value) { overlay = value; }
    int IsActOnRelease() const { return actOnRelease; }
    void SetActOnRelease(int value) { actOnRelease = value; }
    int IsLocked() const { return locked; }
    void SetLocked(int value) { locked = value; }
    void SetCenteredHorizontally(int value) { centredHorizontally = value; }
    void SetCenteredVertically(int value) { centredVertically = value; }
    int GetUserData() const { return userData; }
    void SetUserData(int value) { userData = value; }
    int GetUserData2() const { return userData2; }
    void SetUserData2(int value) { userData2 = value; }
    // The value word of the value-carrying classes (check box state, key code, ...).
    int GetValue() const { return value; }
    void SetValue(int newValue) { value = newValue; }
    CControl* GetHelpTarget() const { return helpTarget; }
    const std::string& GetHelpText() const { return helpText; }
    CControlManager* GetContainer() const { return container; }

protected:
    CControlManager* container;
    std::string name;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    int hover = 0;
    int focus = 0;
    int enabled = 0;
    int locked = 0;
    int visible = 1;
    int clicked = 0;
    int actOnRelease = 0;
    CControl* helpTarget = nullptr;   // not owned; dropped by OnControlRemoved
    std::string helpText;
    int canFocus = 1;
    int userData = -1;
    int userData2 = -1;
    int overlay = 0;
    int centredHorizontally = 0;
    int centredVertically = 0;
    int value = 0;
};
