#pragma once
#include "game/AttachmentSet.h"

// Spreads a blood decal under a carcass: scale and alpha grow with the square root of the
// time since it was laid, up to a size that fits the animal, over 30 seconds.
class CBloodPoolGrowth : public CModelCallbackBase {
public:
    explicit CBloodPoolGrowth(float radius);   // the animal model's bounding radius
    int update(float frameTime) override;      // 1

    float GetElapsed() const { return elapsed; }
    float GetLargestScale() const { return largestScale; }

private:
    float elapsed = 0.0f;
    float largestScale = 0.2f;
};
