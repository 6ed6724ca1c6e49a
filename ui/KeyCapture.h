#pragma once
#include <functional>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The field in which the player binds a key to an action: it shows the bound key's name and,
// once activated (a click on the focused field, Enter or Space), "Press key", and takes the
// next key that may be bound through the engine's key capture. Escape ends a capture without
// binding, Delete clears the binding of an idle focused field. A newly bound key is first
// taken away from every action of the current player. The key is the control's value (-1 no
// key). The engine's key reading is off while a capture waits and is switched back on
// whenever the capture ends, also when the field is hidden, released or deleted.
class CKeyCapture : public CControl {
public:
    explicit CKeyCapture(CControlManager* container) : CControl(container) {}
    ~CKeyCapture() override { CKeyCapture::ReleaseResources(); }

    int GetType() override { return CONTROL_KEY_CAPTURE; }
    void Draw() override;
    void ReleaseResources() override;
    int ActsOnFocusClick() override { return 0; }   // the click that focuses it only focuses it
    void OnLeftClick() override { StartCapture(); }
    void SetVisible(int value) override;

    virtual int Create(const char* name, float left, float top, float right, float bottom, const char* pictureFile,
                       const tagUIColor& disabledColor, const tagUIColor& normalColor, const tagUIColor& focusedColor,
                       int fontSizeClass, int outlineAlpha, int key);
    using CControl::Create;

    // 0 for the keys that cannot be bound (none yet, F1 to F12, P, the grave accent).
    static int IsAllowedKey(int key);
    int IsCapturing() const { return capturing; }
    // Called after a newly bound key was taken from the current player's other actions, before
    // the field takes it: the settings panel refreshes its rows from the bindings there.
    void SetUnbindCallback(std::function<void(CKeyCapture*)> callback) { onUnbound = std::move(callback); }
    const char* GetShownText() const { return shown; }
    int GetTexture() const { return texture; }

    static constexpr int KEY_ESCAPE = 0x01;
    static constexpr int KEY_DELETE = 0xD3;
    static constexpr const char* CAPTURE_TEXT = "Press key";

private:
    void StartCapture();
    void EndCapture();   // reading back on; nothing bound

    int resource = -1, texture = -1;
    tagUIColor disabledColor, normalColor, focusedColor;
    int outlineAlpha = 0;
    int fontSizeClass = 0;
    int capturing = 0;
    const char* shown = "?";
    std::function<void(CKeyCapture*)> onUnbound;
};
