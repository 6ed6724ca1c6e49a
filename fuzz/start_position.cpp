#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "ui/LocationMap.h"

// The "Start_pos" value of a level on any text: every key reads a number or 0, and a point
// put through the map and the level's margin stays a point of the map.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"x:", "z:", "yaw:"}) (void)CLocationMap::StartPositionValue(text.c_str(), key);
    float x = CLocationMap::StartPositionValue(text.c_str(), "x:");
    float z = CLocationMap::StartPositionValue(text.c_str(), "z:");
    if (!std::isfinite(x) || !std::isfinite(z)) return 0;
    CLocationMap::ClampToLevel(20000.0f, 10000.0f, &x, &z);
    float u = 0.0f, v = 0.0f;
    CLocationMap::WorldToMap(20000.0f, 10000.0f, x, z, &u, &v);
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) std::abort();
    return 0;
}
