#include "agents/BloodPoolGrowth.h"
#include <cmath>
#include "engine/OrvelModelInstance.h"

CBloodPoolGrowth::CBloodPoolGrowth(float radius) {
    const float s = radius / 30.0f;
    // A radius that is not a number leaves the smallest pool.
    largestScale = s > 1.0f ? 1.0f : (s > 0.2f ? s : 0.2f);
}

int CBloodPoolGrowth::update(float frameTime) {
    // The decal stops growing once it no longer hangs on its carcass.
    if (!owner || !owner->GetOwnerInstance()) return 1;
    float s = elapsed / 30.0f;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float v = std::sqrt(s) * largestScale;
    owner->SetScale(v);
    owner->SetAlpha(v);
    if (std::isfinite(frameTime)) elapsed += frameTime;
    return 1;
}
