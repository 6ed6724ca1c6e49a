// The hunt runner (kmhunt, headless) on each bundled level with "Ground Objects" 2: the hunter
// runs out for half a minute, turns about and runs back, then stands until his prints are gone.
// Its report gives the level's weather, the ground cover standing around him and what the cells
// he comes back to hold, his own prints behind him and when they went, and when he tired and
// had to walk.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/HuntProcess.h"

using namespace huntprocess;

namespace {
// W held throughout; Left Shift once the hunt has faded in (running); Left arrow turns him
// about at frame 300; W let go at frame 600. The stepped clock gives 0.2 s a frame, of which the
// game takes its longest frame, 0.1 s: the turn comes 30 s in, the last print about 60 s in, and
// 180 s after it lies frame 2400.
const char* const SCRIPT =
    "1 key 0x11 down\n"
    "15 key 0x2A down\n"
    "16 key 0x2A up\n"
    "300 key 0xCB down\n"
    "392 key 0xCB up\n"
    "600 key 0x11 up\n";
constexpr int FRAMES = 2500;
constexpr int REPORT = 30;   // frames between position reports

double Number(const std::string& report, const std::string& key) {
    const std::string v = Value(report, key);
    return v.empty() ? -1000.0 : std::atof(v.c_str());
}

struct tagLevelCase {
    const char* level;
    const char* weather;
    bool cover;   // the level has dynamic objects
};

class WorldAroundTheHunterRunner : public ::testing::TestWithParam<tagLevelCase> {};
}  // namespace

TEST_P(WorldAroundTheHunterRunner, RunOutAndBackReportsWeatherCoverPrintsAndFatigue) {
    const tagLevelCase& c = GetParam();
    CTempUserFolder user;
    const tagRun run = RunToEnd(user, {std::string("-level:") + c.level, "-start:2000,2000", "-step:0.2",
                                       "-frames:" + std::to_string(FRAMES), "-groundobjects:2",
                                       "-report:" + std::to_string(REPORT)},
                                SCRIPT, Seeded());
    const std::string& report = run.report;
    const std::string detail = report + run.errors + run.log;
    ASSERT_EQ(run.exitCode, 0) << detail;
    EXPECT_EQ(Value(report, "level"), c.level);
    EXPECT_EQ(Value(report, "frames"), std::to_string(FRAMES));
    EXPECT_EQ(Value(report, "weather"), c.weather) << report;
    // Every report: his place, then his own prints and how many lie behind him.
    struct tagReport {
        float x = 0, z = 0;
        int own = -1, behind = -1;
    };
    std::vector<tagReport> reports;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        float x = 0, y = 0, z = 0;
        int own = 0, behind = 0;
        if (std::sscanf(line.c_str(), "position: %f %f %f", &x, &y, &z) == 3) reports.push_back({x, z, -1, -1});
        else if (std::sscanf(line.c_str(), "own prints: %d behind: %d", &own, &behind) == 2 && !reports.empty())
            reports.back().own = own, reports.back().behind = behind;
    }
    ASSERT_EQ(reports.size(), static_cast<size_t>(FRAMES / REPORT)) << report;
    // Out across many 40-unit cells by the turn (frame 300).
    std::istringstream spawned(Value(report, "spawned"));
    float sx = 0, sy = 0, sz = 0;
    ASSERT_TRUE(spawned >> sx >> sy >> sz) << report;
    const int turn = 300 / REPORT - 1;
    EXPECT_GT(std::hypot(reports[turn].x - sx, reports[turn].z - sz), 300.0f) << report;
    // On the way out, wherever he has moved since the last report, all his prints lie behind him.
    int moving = 0;
    for (int k = 1; k <= turn; ++k) {
        if (std::hypot(reports[k].x - reports[k - 1].x, reports[k].z - reports[k - 1].z) < 10.0f) continue;
        ++moving;
        EXPECT_EQ(reports[k].behind, reports[k].own) << "report " << k << "\n" << report;
    }
    EXPECT_GE(moving, 3) << report;
    EXPECT_GT(reports[turn].own, 5) << report;
    // Each of his prints went once it had lain 180 s of running time (in the first frame after).
    const int laid = std::atoi(Value(report, "own prints laid").c_str());
    EXPECT_GT(laid, 10) << report;
    EXPECT_EQ(Value(report, "own prints left"), "0") << report;
    int gone = 0;
    float shortest = 0, longest = 0;
    ASSERT_EQ(std::sscanf(Value(report, "own prints gone").c_str(), "%d after %f to %f", &gone, &shortest, &longest), 3)
        << report;
    EXPECT_EQ(gone, laid) << report;
    EXPECT_GE(shortest, 180.0f) << report;
    EXPECT_LE(longest, 180.11f) << report;

    // Tired from 3 s before his limit of running, then made to walk at it.
    const double limit = Number(report, "running limit"), from = Number(report, "runs from");
    ASSERT_GT(limit, 3.0) << report;
    ASSERT_GE(from, 0.0) << report;
    EXPECT_NEAR(Number(report, "tired at") - from, limit - 3.0, 0.45) << report;
    EXPECT_NEAR(Number(report, "forced to walk at") - from, limit, 0.45) << report;

    EXPECT_GT(std::atoi(Value(report, "footprints").c_str()), 0) << report;
    const int cover = std::atoi(Value(report, "ground cover").c_str());
    // The cells he comes back to hold the same instances as when he first passed them.
    const int back = std::atoi(Value(report, "cover cells back").c_str());
    EXPECT_EQ(Value(report, "cover cells changed"), "0") << report;
    if (c.cover) {
        EXPECT_GT(cover, 0) << report;
        EXPECT_GT(back, 50) << report;
    } else {
        EXPECT_EQ(cover, 0) << report;
        EXPECT_EQ(back, 0) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, WorldAroundTheHunterRunner,
                         ::testing::Values(tagLevelCase{"Kestrel Ridge", "snow", true},
                                           tagLevelCase{"Moose River Flats", "rain", true},
                                           tagLevelCase{"Pine Lake", "none", false}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.level; *p; ++p)
                                 if (*p != ' ') name += *p;
                             return name;
                         });
