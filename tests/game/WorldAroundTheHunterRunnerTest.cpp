// The hunt runner (kmhunt, headless) on each bundled level with "Ground Objects" 2: the hunter
// runs out for a minute, turns about and runs back. Its report gives the level's weather, the
// ground cover standing around him, the footprints laid and when he tired and had to walk.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/HuntProcess.h"

using namespace huntprocess;

namespace {
// W held throughout; Left Shift once the hunt has faded in (running); Left arrow turns him
// about after a minute; W let go two minutes in. A frame is 0.2 s.
const char* const SCRIPT =
    "1 key 0x11 down\n"
    "15 key 0x2A down\n"
    "16 key 0x2A up\n"
    "300 key 0xCB down\n"
    "392 key 0xCB up\n"
    "600 key 0x11 up\n";
constexpr int FRAMES = 620;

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
                                       "-frames:" + std::to_string(FRAMES), "-groundobjects:2", "-report:300"},
                                SCRIPT, Seeded());
    const std::string& report = run.report;
    const std::string detail = report + run.errors + run.log;
    ASSERT_EQ(run.exitCode, 0) << detail;
    EXPECT_EQ(Value(report, "level"), c.level);
    EXPECT_EQ(Value(report, "frames"), std::to_string(FRAMES));
    EXPECT_EQ(Value(report, "weather"), c.weather) << report;
    // Out across many 40-unit cells by the turn (the first position line, frame 300).
    std::istringstream spawned(Value(report, "spawned")), turned(Value(report, "position"));
    float sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
    ASSERT_TRUE(spawned >> sx >> sy >> sz && turned >> tx >> ty >> tz) << report;
    EXPECT_GT(std::hypot(tx - sx, tz - sz), 300.0f) << report;

    // Tired from 3 s before his limit of running, then made to walk at it.
    const double limit = Number(report, "running limit"), from = Number(report, "runs from");
    ASSERT_GT(limit, 3.0) << report;
    ASSERT_GE(from, 0.0) << report;
    EXPECT_NEAR(Number(report, "tired at") - from, limit - 3.0, 0.45) << report;
    EXPECT_NEAR(Number(report, "forced to walk at") - from, limit, 0.45) << report;

    EXPECT_GT(std::atoi(Value(report, "footprints").c_str()), 0) << report;
    const int cover = std::atoi(Value(report, "ground cover").c_str());
    if (c.cover) {
        EXPECT_GT(cover, 0) << report;
    } else {
        EXPECT_EQ(cover, 0) << report;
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
