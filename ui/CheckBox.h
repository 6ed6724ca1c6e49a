#pragma once
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// A picture that toggles between a checked and an unchecked look, on Space or a press of the
// left mouse button while it has the focus. Its state is the control's value (1 checked);
// a toggle plays a click but sets no clicked flag: screens read the state when they need it.
class CCheckBox : public CControl {
public:
    explicit CCheckBox(CControlManager* container) : CControl(container) {}
    ~CCheckBox() override { CCheckBox::ReleaseResources(); }

    int GetType() override { return CONTROL_CHECK_BOX; }
    void Draw() override;
    void ReleaseResources() override;

    virtual int Create(const char* name, float left, float top, float right, float bottom, const char* checkedFile,
                       const char* uncheckedFile, const tagUIColor& disabledColor, const tagUIColor& normalColor,
                       const tagUIColor& focusedColor, int outlineAlpha, int checked);
    using CControl::Create;

    int GetCheckedTexture() const { return checkedTexture; }
    int GetUncheckedTexture() const { return uncheckedTexture; }

    static constexpr const char* CHECKED_FILE = "Data\\Art2D\\Interface\\CheckOn.tga";
    static constexpr const char* UNCHECKED_FILE = "Data\\Art2D\\Interface\\CheckOff.tga";

private:
    int checkedResource = -1, checkedTexture = -1;
    int uncheckedResource = -1, uncheckedTexture = -1;
    tagUIColor disabledColor, normalColor, focusedColor;
    int outlineAlpha = 0;
};
