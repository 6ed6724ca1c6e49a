#pragma once
#include <cstddef>
#include <map>
#include <vector>

class CControl;
class CGrfx;
class CInput;

// Interface sounds by index.
enum : int { UISOUND_KEYPRESS = 0, UISOUND_CHANGE_FOCUS = 1, UISOUND_BUTTON_CLICK = 2, UISOUND_SOUND_TEST = 3 };

// Key codes the manager and the controls read.
enum : int {
    UIKEY_ENTER = 0x1C, UIKEY_SPACE = 0x39, UIKEY_TAB = 0x0F, UIKEY_LEFT_SHIFT = 0x2A, UIKEY_RIGHT_SHIFT = 0x36,
    UIKEY_MOUSE0 = 0xF0, UIKEY_MOUSE1 = 0xF1, UIKEY_MOUSE2 = 0xF2,
};

// The control page of one screen: owns the controls in insertion order (the order of
// drawing, hit tests, Tab and events), reads the mouse and six keys once per frame, moves
// the focus, dispatches events, updates and draws the controls and records the clicked one.
// It keeps what the page's controls share (video mode, three fonts, four sounds, the frame
// clock) and switches groups of controls (message boxes over a screen).
class CControlManager {
public:
    CControlManager();
    ~CControlManager();
    CControlManager(const CControlManager&) = delete;
    CControlManager& operator=(const CControlManager&) = delete;

    // Lifecycle. Init: video mode, key records, fonts and sounds; 0 when one does not load.
    int Init();
    void Shutdown();   // deletes the controls, releases the fonts and sounds

    // Controls.
    int AddControl(CControl* control, int hideWithGroup = 0);   // 0 for a duplicate name (caller keeps it)
    CControl* FindControl(const char* name) const;              // case-insensitive; null when none
    int RemoveControl(const char* name);                        // 1 when one was deleted
    void DeleteAllControls();
    int GetControlCount() const { return static_cast<int>(controls.size()); }
    CControl* GetControl(int index) const;
    CControl* GetClickedControl() const { return clickedControl; }

    // Focus.
    void SetFocus(CControl* control);
    void EnsureFocus();
    void MoveFocus(int forward);
    void EnableAll(int value);

    // Groups: 0 the screen, 1 the quit box, 2..4 award boxes, 5 and up the screen's boxes,
    // -1 always active.
    void SetActiveGroup(int group);
    int GetActiveGroup() const { return activeGroup; }
    void ApplyGroup();

    // Frame.
    void Update();
    void DrawOverlays();
    int IsFrozen() const { return frozen; }
    void SetFrozen(int value) { frozen = value; }
    void RequestQuitBox(int value) { quitBoxRequested = value; }
    int IsQuitBoxRequested() const { return quitBoxRequested; }

    // The page drawn from a progress thread while the main thread runs a long job: every
    // visible control once, in insertion order, from the engine clock and the last mouse
    // position. Reads no input, clears no typed text and plays no sound.
    void DrawProgressFrame();
    // 1 while DrawProgressFrame draws: controls then leave the input alone.
    int IsDrawOnly() const { return drawOnly; }

    // Shared services.
    CGrfx* GetGrfx() const;
    CInput* GetInput() const;
    int GetFontIndex(int sizeClass) const;   // which font file a size class uses at this width
    int GetFont(int sizeClass) const;
    int GetFontHeight(int sizeClass) const;
    void PlaySound(int index);
    int GetSoundId(int index) const { return index >= 0 && index < 4 ? soundIds[index] : -1; }
    int ToPixelX(float fraction) const;
    int ToPixelY(float fraction) const;
    int GetVideoWidth() const { return videoWidth; }
    int GetVideoHeight() const { return videoHeight; }
    float GetMouseX() const { return mouseX; }
    float GetMouseY() const { return mouseY; }
    float GetTime() const { return time; }
    float GetFrameTime() const { return frameTime; }
    int IsLeftPressed() const { return IsPressed(KEY_RECORD_MOUSE0); }
    int IsRightPressed() const { return IsPressed(KEY_RECORD_MOUSE1); }
    int IsEnterPressed() const { return IsPressed(KEY_RECORD_ENTER); }
    int IsSpacePressed() const { return IsPressed(KEY_RECORD_SPACE); }
    void ConsumeMouseClicks();
    void ConsumeEnter();
    // Characters typed since the last update that no control has taken yet (null when none),
    // and taking the first count of them.
    const char* GetTypedText() const;
    void ConsumeTyped(int count);
    const unsigned char* GetHighlightOffset() const;

    static const char* const FONT_FILES[3];
    static const char* const SOUND_FILES[4];

private:
    enum { KEY_RECORD_MOUSE0, KEY_RECORD_MOUSE1, KEY_RECORD_MOUSE2, KEY_RECORD_ENTER, KEY_RECORD_SPACE, KEY_RECORD_TAB,
           KEY_RECORD_COUNT };
    struct tagKeyRecord {
        int downNow = 0, downBefore = 1, waiting = 1;
    };

    int IsPressed(int record) const;
    int IsReleased(int record) const;
    void ReadVideoMode();
    void ReleaseFonts();
    void ReleaseSounds();
    void ForgetControl(CControl* control);

    int videoWidth = 0, videoHeight = 0, videoDepth = 0;
    int fonts[3] = {-1, -1, -1};
    int fontResources[3] = {-1, -1, -1};
    int fontHeights[3] = {0, 0, 0};
    int soundResources[4] = {-1, -1, -1, -1};
    int soundIds[4] = {-1, -1, -1, -1};
    float mouseX = 0.5f, mouseY = 0.5f;
    tagKeyRecord keys[KEY_RECORD_COUNT];
    std::vector<CControl*> controls;
    std::vector<int> groups;
    std::vector<int> hideWithGroup;
    int activeGroup = 0;
    int quitBoxRequested = 0;
    CControl* clickedControl = nullptr;
    int frozen = 0;
    float time = 0.0f, previousTime = 0.0f, frameTime = 0.0f;
    std::map<int, CControl*> rememberedFocus;
    int overlaysDrawnFrozen = 0;   // the frozen Update drew the overlays of this frame
    int drawOnly = 0;
    size_t typedConsumed = 0;
};
