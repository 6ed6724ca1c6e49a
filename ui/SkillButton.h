#pragma once
#include <functional>
#include <string>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The skill bar: a caption at the left, points at the right, raised and lowered with the
// arrow keys (Page Up / Page Down by ten) while it has the focus. Points come from a shared
// store (the hunter's unspent skill points) and the bound skill value is written as
// points / maximum.
//
// The store and the value are written only when a step changes the points, never while the
// bar is merely shown or deleted, so showing a hunter keeps his skill values exact. They are
// reached through sources that the screen sets: a source answers the current address (or
// null) at each step, so a bar never writes through an address into a list of hunters that
// has changed since.
class CSkillButton : public CControl {
public:
    using PoolSource = std::function<int*()>;
    using ValueSource = std::function<float*()>;

    explicit CSkillButton(CControlManager* container) : CControl(container) {}
    ~CSkillButton() override { CSkillButton::ReleaseResources(); }

    int GetType() override { return CONTROL_SKILL_BUTTON; }
    void Draw() override;
    void ReleaseResources() override {}
    void OnLeftClick() override;
    void OnRightClick() override { OnLeftClick(); }
    void OnMiddleClick() override { OnLeftClick(); }
    void OnEnter() override { OnLeftClick(); }
    void OnSpace() override { OnLeftClick(); }
    int StepUp() override;
    int StepDown() override;

    // pool and value may be null; a non-null address must stay valid while this hunter is shown.
    int Create(const char* name, float left, float top, float right, float bottom, const char* caption, int minimum,
               int maximum, int points, int* pool, float* value, const tagUIColor& disabledColor,
               const tagUIColor& normalColor, const tagUIColor& focusedColor, int fontSizeClass, int outlineAlpha);
    using CControl::Create;
    // Another hunter shown: floor = points; minimum and maximum stay.
    void SetPoints(int points, int* pool, float* value);
    void SetPoints(int points, PoolSource pool, ValueSource value);

    int GetPoints() const { return points; }
    int GetFloor() const { return floor; }

private:
    void WriteValue();

    std::string caption;
    int fontSizeClass = 0;
    tagUIColor disabledColor, normalColor, focusedColor;
    int outlineAlpha = 0;
    int minimum = 0, maximum = 0, floor = 0, points = 0;
    PoolSource pool;
    ValueSource valueSource;
    // Up, Down, Page Up, Page Down: down now, down last frame (a key held at creation is no press).
    int keyNow[4] = {0, 0, 0, 0};
    int keyBefore[4] = {1, 1, 1, 1};
};
