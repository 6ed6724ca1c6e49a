#pragma once
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// A pair of arrows in one picture (the upper 32 texel rows the up arrow, the rest the down
// arrow) that steps another control of the page, its buddy: one step per left click, ten
// per right click. It never takes the focus; a click gives the focus to the buddy.
class CUpDown : public CControl {
public:
    explicit CUpDown(CControlManager* container) : CControl(container) {}
    ~CUpDown() override { CUpDown::ReleaseResources(); }

    int GetType() override { return CONTROL_UP_DOWN; }
    void Update() override;
    void Draw() override;
    void ReleaseResources() override;
    int CanFocus() override { return 0; }
    void OnControlRemoved(CControl* removed) override;

    int Create(const char* name, const char* file, float left, float top, float right, float bottom,
               const tagUIColor& disabledColor, const tagUIColor& normalColor, const tagUIColor& hoverColor,
               int outlineAlpha, CControl* buddy);
    using CControl::Create;

    CControl* GetBuddy() const { return buddy; }
    int GetTexture() const { return texture; }
    int GetHoveredArrow() const { return hoveredArrow; }   // 1 upper, -1 lower, 0 none

    static constexpr const char* PICTURE_FILE = "Data\\Art2D\\Interface\\UpDown.tga";
    static constexpr int ARROW_ROWS = 32;

private:
    int IsActive();
    int IsLowerHalf() const;

    int resource = -1, texture = -1;
    tagUIColor disabledColor, normalColor, hoverColor;
    int outlineAlpha = 0;
    CControl* buddy = nullptr;   // not owned; dropped when the page removes it
    int wasHovered = 1;
    int hoveredArrow = 0;
};
