#pragma once
#include <string>
#include <vector>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The menu button: a caption centred in its rectangle, coloured by state, clicked with any
// mouse button, Enter, Space or one of its keyboard hotkeys.
class CButton : public CControl {
public:
    explicit CButton(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_BUTTON; }
    void Draw() override;
    void OnLeftClick() override;
    void OnRightClick() override { OnLeftClick(); }
    void OnMiddleClick() override { OnLeftClick(); }
    void OnEnter() override { OnLeftClick(); }
    void OnSpace() override { OnLeftClick(); }
    void SetText(const char* text) override { caption = text ? text : ""; }

    virtual int Create(const char* name, float left, float top, float right, float bottom, const char* caption,
                       const tagUIColor& disabledColor, const tagUIColor& normalColor, const tagUIColor& focusedColor,
                       int fontSizeClass, int outlineAlpha);
    using CControl::Create;

    // A scan code that presses the button; ignored until it has been seen released once.
    void AddHotkey(int keyCode);
    const std::string& GetCaption() const { return caption; }

private:
    void PollHotkeys();

    std::string caption;
    int fontSizeClass = 0;
    tagUIColor disabledColor, normalColor, focusedColor;
    std::vector<int> hotkeys;
    std::vector<int> hotkeyLastStates;
    std::vector<int> hotkeyWaiting;
    int outlineAlpha = 0;
};
