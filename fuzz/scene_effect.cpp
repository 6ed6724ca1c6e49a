#include <cstddef>
#include <cstdint>
#include "engine/OrvelResource.h"
#include "engine/scene/EffectData.h"

// The .lay, .par, .rfx and .fog readers on any bytes; the first byte picks the format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int types[4] = {RES_LAYER, RES_PARTICLES, RES_RENDERFX, RES_FOG};
    auto effect = CEffectData::Read(data + 1, size - 1, types[data[0] & 3], "fuzz", nullptr);
    if (effect) {
        effect->GetLifetime();
        effect->GetRadius();
    }
    return 0;
}
