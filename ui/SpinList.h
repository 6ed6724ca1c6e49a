#pragma once
#include "ui/ListBox.h"

// A list that shows only its selected row, centred both ways, and steps to the next row when
// clicked (from the last row back to the first). It reads no keys: an up-down buddy, clicks
// and Enter (which moves the focus on) drive it.
class CSpinList : public CListBox {
public:
    explicit CSpinList(CControlManager* container) : CListBox(container) {}

    int GetType() override { return CONTROL_SPIN_LIST; }
    void Draw() override;
    int ActsOnFocusClick() override { return 0; }   // the click that focuses it only focuses it
    void OnLeftClick() override;

    // The normal colour also serves the selected row, the focused colour the focused one.
    virtual int CreateSpin(const char* name, float left, float top, float right, float bottom,
                           const tagUIColor& disabledColor, const tagUIColor& normalColor,
                           const tagUIColor& focusedColor, int fontSizeClass, int outlineAlpha);
};
