/*
 * Parses the same bytes twice, header alone and then the whole level, and queries the level only
 * if one was built; the answers are ignored.
 */
#include <cstddef>
#include <cstdint>
#include "engine/CollisionQueryResult.h"
#include "engine/scene/LevelData.h"

// The level.ter reader on any bytes, then a few queries on what it built.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string description;
    std::vector<std::pair<std::string, std::string>> properties;
    CLevelData::ReadHeader(data, size, "fuzz\\level.ter", nullptr, description, properties);
    auto level = CLevelData::Read(data, size, "fuzz\\level.ter", nullptr, nullptr);
    if (level) {
        // The ray slants down from y 500 and crosses y 0 at x 50, z 0.
        const float p[3] = {0, 0, 0}, d[3] = {0.3f, -1, 0.2f}, o[3] = {-100, 500, -100};
        float t, n[3];
        level->Height(1.0f, -2.0f);
        level->FindWater(p, 5);
        level->RayTerrain(o, d, 1e6f, &t, n);
        CCollisionQueryResult q;
        const float lo[3] = {-50, -1e6f, -50}, hi[3] = {50, 1e6f, 50};
        level->BoxTriangles(lo, hi, &q, 100000);
    }
    return 0;
}
