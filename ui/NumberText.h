#pragma once
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// One integer of the screen (credits, points, counts), read from its variable every frame,
// right-aligned at the rectangle's right edge.
class CNumberText : public CControl {
public:
    explicit CNumberText(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_NUMBER_TEXT; }
    void Draw() override;
    int CanFocus() override { return 0; }

    // value: the screen's variable; it must outlive the control (or be unbound first).
    virtual int Create(const char* name, float left, float top, float right, float bottom, const int* value,
                       const tagUIColor& color, int fontSizeClass, int outlineAlpha);
    using CControl::Create;
    void SetValuePointer(const int* value) { bound = value; }

private:
    int fontSizeClass = 0;
    tagUIColor color;
    int outlineAlpha = 0;
    const int* bound = nullptr;
};
