#pragma once
#include "items/Item.h"

// The wind arrow in the top-right corner: one of sixteen frames of the profile's OVERLAY sheet
// (4 x 4 frames of 64 x 64 texels), chosen by the wind relative to the view and tinted from
// light blue in calm air to red in a full gale.
class CWindDir : public CItem {
public:
    explicit CWindDir(CHunter* owner) : CItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_WIND_DIR : CItem::GetType(level); }
    int DrawHUD() override;   // 1, also when there is no sheet to draw

    // The sheet frame of a wind coming from windDirection while the view heads viewHeading.
    static int FrameOf(float windDirection, float viewHeading);
};
