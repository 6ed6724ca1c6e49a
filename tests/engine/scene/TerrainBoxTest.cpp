#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "engine/CollisionQueryResult.h"
#include "engine/scene/LevelData.h"

// The terrain's triangles in a collision box, written straight from the heights with the
// normals made at load, against the plain walk (each cell's triangles made and their normals
// worked out as the box meets them): the same triangles, normals and order, bit for bit.

namespace {
// A height field of rolling ground with steep steps, flat patches and a few holes (NaN
// heights, whose triangles have no normal and are left out).
CLevelData MakeLevel(unsigned seed, int cellsX, int cellsZ, float cellSize) {
    CLevelData level;
    level.cellsX = cellsX;
    level.cellsZ = cellsZ;
    level.cellSize = cellSize;
    std::mt19937 draw(seed);
    std::uniform_real_distribution<float> roll(-30.0f, 30.0f);
    level.heights.resize(static_cast<size_t>(cellsX + 1) * (cellsZ + 1));
    for (size_t i = 0; i < level.heights.size(); ++i) {
        const unsigned pick = draw() % 20;
        level.heights[i] = pick == 0 ? std::nanf("") : pick < 4 ? 12.5f : pick < 6 ? roll(draw) * 20.0f : roll(draw);
    }
    level.minHeight = -600.0f;
    level.maxHeight = 600.0f;
    return level;
}

std::vector<float> Walk(const CLevelData& level, const float lo[3], const float hi[3], bool* answered) {
    CCollisionQueryResult q;
    // A triangle already in the result stays first.
    const float a[3] = {1, 2, 3}, b[3] = {4, 2, 3}, c[3] = {1, 2, 7};
    q.AddTriangle(a, b, c);
    *answered = level.BoxTriangles(lo, hi, &q, 5000);
    std::vector<float> all(q.triangles);
    all.insert(all.end(), q.normals.begin(), q.normals.end());
    return all;
}
}  // namespace

TEST(TerrainBoxTest, TheSameTrianglesAsThePlainWalk) {
    for (unsigned seed : {1u, 2u, 3u}) {
        CLevelData quick = MakeLevel(seed, 24 + static_cast<int>(seed), 17, seed == 2 ? 40.0f : 12.5f);
        quick.BuildCellNormals();
        CLevelData plain = quick;
        plain.cellNormals.clear();   // no normals kept: the plain walk
        std::mt19937 draw(seed * 77);
        const float spanX = quick.HalfX() * 1.3f, spanZ = quick.HalfZ() * 1.3f;
        std::uniform_real_distribution<float> x(-spanX, spanX), z(-spanZ, spanZ), y(-80.0f, 80.0f), half(0.5f, 90.0f);
        int kept = 0;
        for (int i = 0; i < 400; ++i) {
            const float cx = x(draw), cz = z(draw), cy = y(draw), hx = half(draw), hy = half(draw) * 0.3f, hz = half(draw);
            const float lo[3] = {cx - hx, cy - hy, cz - hz}, hi[3] = {cx + hx, cy + hy, cz + hz};
            bool plainAnswered = false, quickAnswered = false;
            const std::vector<float> want = Walk(plain, lo, hi, &plainAnswered);
            const std::vector<float> got = Walk(quick, lo, hi, &quickAnswered);
            EXPECT_EQ(plainAnswered, quickAnswered);
            ASSERT_EQ(want.size(), got.size()) << "seed " << seed << " box " << i;
            EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0) << "seed " << seed << " box " << i;
            kept += static_cast<int>(want.size() / 12) - 1;
        }
        EXPECT_GT(kept, 400) << "the boxes met the ground";
    }
}

// The cell of a coordinate, as the queries find it without a call to floor, against the clamp of
// the floor's cast for every value whose floor an int holds; NaN (no floor to cast) gives cell 0.
TEST(TerrainBoxTest, ClampedFloorIsTheClampOfTheFloor) {
    const float below1 = std::nextafter(1.0f, 0.0f), above1 = std::nextafter(1.0f, 2.0f);
    const float values[] = {-1e9f, -3.5f, -1.0f, -0.5f, -1e-30f, -0.0f, 0.0f, 1e-30f, 0.25f, below1, 1.0f, above1,
                            6.999999f, 7.0f, 7.5f, 8.0f, 9.0f, 1e9f, 2147483520.0f, -2147483648.0f};
    for (int last : {0, 1, 7, 2047})
        for (float v : values) {
            const int plain = std::clamp(static_cast<int>(std::floor(v)), 0, last);
            EXPECT_EQ(CLevelData::ClampedFloor(v, last), plain) << v << " last " << last;
        }
    for (int last : {0, 5}) EXPECT_EQ(CLevelData::ClampedFloor(std::nanf(""), last), 0);
}
