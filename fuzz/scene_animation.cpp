#include <cstddef>
#include <cstdint>
#include "engine/scene/AnimationData.h"

// The .skl animation reader on any bytes, and sampling what it read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto anim = CAnimationData::Read(data, size, "fuzz.skl", nullptr);
    if (anim) {
        float q[4], m[3];
        for (int t = 0; t < anim->GetTrackCount(); ++t) {
            anim->Sample(t, -1.0f, q, m);
            anim->Sample(t, anim->frames * 0.5f, q, m);
            anim->Sample(t, anim->frames + 3.0f, q, m);
        }
    }
    return 0;
}
