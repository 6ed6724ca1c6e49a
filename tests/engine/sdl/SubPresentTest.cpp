// The parts of the back buffer copied to the window for the boxes a kept page drew again.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include "engine/backend/sdl/SdlPresent.h"

namespace {
using tagBox = std::array<int, 4>;   // x, y, width, height

constexpr int W = 200, H = 100;

// How many of the boxes cover each pixel of the drawable.
std::vector<int> Cover(const std::vector<tagBox>& boxes) {
    std::vector<int> n(static_cast<size_t>(W) * H, 0);
    for (const tagBox& b : boxes)
        for (int y = std::max(b[1], 0); y < std::min(b[1] + b[3], H); ++y)
            for (int x = std::max(b[0], 0); x < std::min(b[0] + b[2], W); ++x) ++n[static_cast<size_t>(y) * W + x];
    return n;
}

TEST(SubPresentGather, CopiesEveryPixelDrawnAgainInFewerParts) {
    struct tagCase {
        const char* what;
        std::vector<tagBox> boxes;
        long long slack;
        size_t parts;          // copies left
        long long extra;       // pixels copied beyond the boxes' own
    };
    const std::vector<tagCase> cases = {
        {"none", {}, 100, 0, 0},
        {"one", {{10, 10, 20, 5}}, 100, 1, 0},
        {"far apart", {{0, 0, 10, 10}, {150, 80, 10, 10}}, 100, 2, 0},
        {"side by side", {{0, 0, 10, 10}, {10, 0, 10, 10}}, 0, 1, 0},
        {"near, within the slack", {{0, 0, 10, 10}, {12, 0, 10, 10}}, 20, 1, 20},
        {"near, past the slack", {{0, 0, 10, 10}, {12, 0, 10, 10}}, 19, 2, 0},
        // A rectangle cut into the pieces round a part drawn before it, and that part.
        {"pieces round a hole", {{40, 40, 30, 10}, {40, 60, 30, 10}, {40, 50, 10, 10}, {60, 50, 10, 10}, {50, 50, 10, 10}}, 0, 1, 0},
        // The first two join, and only their bounding box then reaches the third.
        {"a chain", {{0, 0, 10, 10}, {0, 20, 10, 10}, {12, 0, 10, 30}}, 100, 1, 160},
        {"beyond the edges", {{-5, -5, 10, 10}, {195, 95, 10, 10}, {300, 0, 10, 10}, {20, 20, 0, 5}}, 0, 2, 0},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<tagBox> parts = CSubPresent::Gather(c.boxes, W, H, c.slack);
        EXPECT_EQ(parts.size(), c.parts);
        const std::vector<int> want = Cover(c.boxes), got = Cover(parts);
        long long extra = 0;
        size_t missed = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i] && !got[i]) ++missed;
            if (!want[i] && got[i]) ++extra;
        }
        EXPECT_EQ(missed, 0u) << "every pixel drawn again is copied";
        EXPECT_EQ(extra, c.extra);
        for (const tagBox& p : parts) {
            EXPECT_GE(p[0], 0);
            EXPECT_GE(p[1], 0);
            EXPECT_GT(p[2], 0);
            EXPECT_GT(p[3], 0);
            EXPECT_LE(p[0] + p[2], W);
            EXPECT_LE(p[1] + p[3], H);
        }
    }
}
}  // namespace
