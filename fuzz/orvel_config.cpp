// Feeds any bytes to the "Orvel.cfg" reader; every value must end inside its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "engine/OrvelConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    COrvelConfig config;
    // The result is not looked at, so the settings must be in range after refused or empty text
    // too.
    config.LoadText(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const tagOrvelSettings* s = config.GetSettings();
    // The test is written as what must hold, so a NaN in a floating-point value fails its
    // comparison and aborts. Colour depth is one of two values, not a range: 24 aborts.
    const bool inRange = s->width >= 320 && s->width <= 7680 && s->height >= 200 && s->height <= 4320 &&
                         (s->colourBits == 16 || s->colourBits == 32) && s->masterVolume >= 0 && s->masterVolume <= 1 &&
                         s->gamma >= 0 && s->gamma <= 1 && s->modelDetail >= 1 && s->modelDetail <= 3 &&
                         s->samplingRate >= 11025 && s->samplingRate <= 48000 && s->shadowRange >= 0 &&
                         s->shadowRange <= 100 && s->textureMaxSize >= 64 && s->textureMaxSize <= 4096;
    if (!inRange) std::abort();
    return 0;
}
