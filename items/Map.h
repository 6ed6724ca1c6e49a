#pragma once
#include "items/HandItem.h"

// The hand-held GPS unit: raised, its model sits in the first-person hands with the level's
// map picture on its screen; using it brings the unit up to the eyes and back down, posed by
// the hands' CHANGE_ITEM animation. While it is up the unit is not put away.
class CMap : public CHandItem {
public:
    explicit CMap(CHunter* owner) : CHandItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_MAP : CItem::GetType(level); }
    int Update() override;
    int Use(int held) override;   // a fresh press while raised toggles the view

    float GetViewLevel() const { return viewLevel; }
    int IsViewOn() const { return viewOn; }

private:
    float viewLevel = 0.0f;
    int viewOn = 0;
    int posePending = 1;
};
