#pragma once
#include "items/Item.h"

// A rifle scope: an item with no action of its own. A weapon that finds it among its owner's
// items mounts its model and hands it the zoomed view and the scope overlay.
class CScope : public CItem {
public:
    explicit CScope(CHunter* owner) : CItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_SCOPE : CItem::GetType(level); }
    int Init(CItemProfile* profile, int index) override { return CItem::Init(profile, index); }
    int Update() override { return 1; }
    int Use(int) override { return 0; }

    // The owner's field of view and scope progress at aim progress p (0..1), first person only.
    void SetZoom(float p);
    // The mask with the reticle picture, the range finder and the crosshair at overlay
    // progress q (0..1); busy shows the bad crosshair. First person only.
    void DrawOverlay(float q, int busy);

    float GetRange() const { return range; }   // metres, 0 without a target
    // The range finder's text for a range in metres: "%03dm", or "----" for 0.
    static void FormatRange(float metres, char out[16]);

private:
    float nextRangeTime = 0.0f;
    float range = 0.0f;
};
