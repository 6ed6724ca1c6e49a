#pragma once
#include <vector>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The vertical scroll bar: one filled rectangle, the thumb, whose height shows how much of
// its first list is visible and whose place shows that list's top index. Dragging it scrolls
// the lists; clicking it focuses the first list. Several lists side by side (the columns of
// a table) are kept in step: same selection, same top index. It never takes the focus.
class CScrollBar : public CControl {
public:
    explicit CScrollBar(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_SCROLL_BAR; }
    void Update() override;
    void Draw() override;
    int CanFocus() override { return 0; }
    int WantsInputUnfocused() override { return 1; }
    void OnMouseHeld() override;
    void OnMouseNotHeld() override { dragging = 0; }
    void OnControlRemoved(CControl* removed) override;

    int Create(const char* name, float left, float top, float right, float bottom, const tagUIColor& disabledColor,
               const tagUIColor& normalColor, const tagUIColor& draggingColor, int alpha, CControl* list);
    using CControl::Create;
    void AttachList(CControl* list);

    int IsDragging() const { return dragging; }
    int GetThumbY() const { return thumbY; }
    int GetThumbOffset() const { return thumbOffset; }
    int GetThumbHeight() const { return thumbHeight; }
    int GetListCount() const { return static_cast<int>(lists.size()); }

    static constexpr int MIN_THUMB = 10;

private:
    int IsActive();

    tagUIColor disabledColor, normalColor, draggingColor;
    int alpha = 255;
    std::vector<CControl*> lists;   // not owned; dropped when the page removes one
    std::vector<int> seenSelections;
    int dragging = 0;
    float dragMouseY = 0.0f;
    int thumbY = 0;
    int thumbOffset = 0;
    int thumbHeight = 0;
};
