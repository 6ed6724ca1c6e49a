// The scene grid's entries binned with its shortcuts against the plain way: two grids told the
// same entries and moves, one with the shortcuts and one without, give the same candidates to
// every sphere query and ray, on spots at and just beside cell edges.
#include <gtest/gtest.h>
#include <cstdint>
#include <utility>
#include <vector>
#include "engine/scene/InstanceGrid.h"

namespace {
using tagList = std::vector<std::pair<int, COrvelModelInstance*>>;

// The grid never reads an instance: made-up addresses tell the entries apart.
COrvelModelInstance* Fake(int handle) { return reinterpret_cast<COrvelModelInstance*>(static_cast<uintptr_t>(handle + 1) * 64); }

struct CPair {
    CInstanceGrid quick, plain;
    bool Set(int handle, unsigned flags, const float pos[3], float reach, bool heldOnly) {
        CInstanceGrid::SetShortcuts(true);
        const bool a = quick.SetEntry(handle, Fake(handle), flags, pos, reach, heldOnly);
        CInstanceGrid::SetShortcuts(false);
        const bool b = plain.SetEntry(handle, Fake(handle), flags, pos, reach, heldOnly);
        CInstanceGrid::SetShortcuts(true);
        EXPECT_EQ(a, b);
        return a;
    }
};
}  // namespace

TEST(CInstanceGridTest, EntriesAtCellEdgesAreFoundAsThePlainWayBinsThem) {
    CPair grids;
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Spots on a cell's edge, a hair either side of it, and inside, out to the grid's own edges.
    auto spot = [&]() {
        const float offsets[] = {0.0f, 1e-3f, -1e-3f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f, 63.0f};
        const int cell = static_cast<int>(next(CInstanceGrid::kCells + 1)) - CInstanceGrid::kCells / 2;
        return static_cast<float>(cell) * CInstanceGrid::kCell + offsets[next(10)];
    };
    const float reaches[] = {0.0f, 0.25f, 1.0f, 3.0f, 126.0f, 127.0f, 130.0f, 700.0f};
    const unsigned flagSets[] = {CInstanceGrid::RAY_NEAR | CInstanceGrid::SPHERE_NEAR, CInstanceGrid::SPHERE_NEAR,
                                 CInstanceGrid::RAY_NEAR};
    tagList a, b;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int handle = static_cast<int>(next(200));
        const float pos[3] = {spot(), static_cast<float>(next(50)), spot()};
        const bool heldOnly = next(3) == 0;
        grids.Set(handle, flagSets[next(3)], pos, reaches[next(8)], heldOnly);
        ASSERT_EQ(grids.quick.Count(), grids.plain.Count());
        if (step % 10 != 0) continue;
        for (int q = 0; q < 8; ++q) {
            const float centre[3] = {spot(), 0.0f, spot()};
            const float radius = reaches[next(8)] * 0.1f;
            ASSERT_EQ(grids.quick.SphereCandidates(centre, radius, a), grids.plain.SphereCandidates(centre, radius, b));
            ASSERT_EQ(a, b) << "sphere at " << centre[0] << " " << centre[2] << " radius " << radius;
            const float along[2][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
            const float* d = along[next(2)];
            const float length = static_cast<float>(next(400));
            grids.quick.RayCandidates(centre, d, length, a);
            grids.plain.RayCandidates(centre, d, length, b);
            ASSERT_EQ(a, b) << "ray from " << centre[0] << " " << centre[2];
        }
    }
    // An entry asked for only when held is not entered by that.
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(grids.Set(500, CInstanceGrid::SPHERE_NEAR, pos, 1.0f, true));
    EXPECT_FALSE(grids.quick.Has(500));
    EXPECT_TRUE(grids.Set(500, CInstanceGrid::SPHERE_NEAR, pos, 1.0f, false));
    EXPECT_TRUE(grids.Set(500, CInstanceGrid::SPHERE_NEAR, pos, 1.0f, true));
}
