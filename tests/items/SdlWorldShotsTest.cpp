// The world around the hunter drawn by the sdl backend: the hunt runner plays the same scripted
// walk on "Kestrel Ridge" twice, with "Ground Objects" 2 and 0, on a stepped clock. The hunter
// (the quick-hunt tracker, whose steps leave a print more often than not) walks out across the
// cover cells for 20 s, turns about and looks down: first over the ground he came across, then
// steeply along his own trail; F10 takes each shot. Each shot, scaled down, matches its stored
// reference within a tolerance; the cover stands on the ground only when it is on; boot prints
// lie along the trail in both runs. KM_UPDATE_REFERENCE=1 writes the references anew.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/HuntProcess.h"

namespace {
constexpr int WIDTH = 800, HEIGHT = 600;
constexpr int SMALL_W = 80, SMALL_H = 60;
constexpr double TOLERANCE = 6.0;   // mean difference per channel, 0..255, of the small pictures

// Scan codes: W forward, Left arrow turn, Page Down the look that tilts the view to the ground,
// F10 the screenshot. 30 frames a second: 20 s out, a turn of about 180 degrees, a slight tilt
// (shot 0), then a steep one (shot 1).
const char* const SCRIPT =
    "1 key 0x11 down\n"
    "610 key 0x11 up\n"
    "620 key 0xCB down\n"
    "716 key 0xCB up\n"
    "725 key 0xD1 down\n"
    "737 key 0xD1 up\n"
    "760 key 0x44 down\n"
    "761 key 0x44 up\n"
    "765 key 0xD1 down\n"
    "782 key 0xD1 up\n"
    "810 key 0x44 down\n"
    "811 key 0x44 up\n";
constexpr int FRAMES = 820;
const char* const SHOTS[] = {"over_the_ground", "along_the_trail"};

// A screenshot scaled down by averaging blocks, as RGB rows.
struct tagSmall {
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        if (magic != "P6" || w != SMALL_W || h != SMALL_H || max != 255) return false;
        rgb.resize(SMALL_W * SMALL_H * 3);
        return static_cast<bool>(in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())));
    }
    bool Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << SMALL_W << " " << SMALL_H << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        return static_cast<bool>(out);
    }
    static tagSmall Of(const sdltest::tagPicture& p) {
        tagSmall s;
        s.rgb.assign(SMALL_W * SMALL_H * 3, 0);
        const int bw = p.width / SMALL_W, bh = p.height / SMALL_H;
        for (int y = 0; y < SMALL_H; ++y)
            for (int x = 0; x < SMALL_W; ++x)
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int j = 0; j < bh; ++j)
                        for (int i = 0; i < bw; ++i)
                            sum += p.rgb[(static_cast<size_t>(y * bh + j) * p.width + x * bw + i) * 3 + k];
                    s.rgb[(y * SMALL_W + x) * 3 + k] = static_cast<unsigned char>(sum / (bw * bh));
                }
        return s;
    }
    // Mean absolute difference per channel.
    double Difference(const tagSmall& o) const {
        if (o.rgb.size() != rgb.size() || rgb.empty()) return 255.0;
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i) sum += std::abs(static_cast<int>(rgb[i]) - static_cast<int>(o.rgb[i]));
        return sum / static_cast<double>(rgb.size());
    }
    // The small pixels of rows first..last-1 where some channel differs by more than by.
    int ChangedPixels(const tagSmall& o, int first, int last, int by) const {
        if (o.rgb.size() != rgb.size()) return -1;
        int changed = 0;
        for (size_t p = static_cast<size_t>(first) * SMALL_W; p < static_cast<size_t>(last) * SMALL_W; ++p) {
            bool differs = false;
            for (size_t k = 0; k < 3; ++k) differs = differs || std::abs(static_cast<int>(rgb[p * 3 + k]) - static_cast<int>(o.rgb[p * 3 + k])) > by;
            changed += differs ? 1 : 0;
        }
        return changed;
    }
};

// Mean level of the 4 x 4 block centred at x, y.
double BlockLevel(const sdltest::tagPicture& p, int x, int y) {
    double sum = 0;
    for (int j = y - 2; j < y + 2; ++j)
        for (int i = x - 2; i < x + 2; ++i)
            for (int k = 0; k < 3; ++k) sum += p.rgb[(static_cast<size_t>(j) * p.width + i) * 3 + k];
    return sum / (4 * 4 * 3);
}

// How much darker the block at x, y is than the least dark of the eight blocks 16 pixels
// around it: a small dark spot on open ground, such as a boot print, scores high; a larger
// shape (a shadow, a tree) or a slope of the ground does not.
constexpr int AROUND = 16;
double SpotDarkening(const sdltest::tagPicture& p, int x, int y) {
    const double centre = BlockLevel(p, x, y);
    double least = 1e9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) least = std::min(least, BlockLevel(p, x + dx * AROUND, y + dy * AROUND) - centre);
    return least;
}

struct tagSpot {
    int x, y;
    double darker;
};

// The dark spots in the rectangle of the picture (above the hands at the bottom), strongest
// first, each at least 16 pixels from a stronger one.
constexpr double SPOT_DARKER = 10.0;
std::vector<tagSpot> DarkSpots(const sdltest::tagPicture& p, int left, int top, int right) {
    std::vector<tagSpot> found;
    for (int y = top; y < HEIGHT - 70; y += 2)
        for (int x = left; x < right; x += 2) {
            const double d = SpotDarkening(p, x, y);
            if (d >= SPOT_DARKER) found.push_back({x, y, d});
        }
    std::sort(found.begin(), found.end(), [](const tagSpot& a, const tagSpot& b) { return a.darker > b.darker; });
    std::vector<tagSpot> spots;
    for (const tagSpot& s : found) {
        bool near = false;
        for (const tagSpot& t : spots) near = near || std::hypot(s.x - t.x, s.y - t.y) < 16.0;
        if (!near) spots.push_back(s);
    }
    return spots;
}

std::vector<float> Numbers(const std::string& text) {
    std::vector<float> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const float v = std::strtof(word.c_str(), &end);
        if (end && *end == 0) out.push_back(v);
    }
    return out;
}

struct tagRun {
    std::vector<sdltest::tagPicture> shots;
    std::vector<tagSmall> small;
};

// One scripted walk with the given "Ground Objects"; its shots against the stored references.
tagRun RunAndCompare(int groundObjects) {
    tagRun run;
    SCOPED_TRACE("Ground Objects " + std::to_string(groundObjects));
    CTempUserFolder user;
    std::filesystem::create_directories(user.File("Scrshots"));
    std::ofstream(user.File("Orvel_default.cfg")) << "width = 800\nheight = 600\nfull_screen = 0\n";
    // Noon, so the ground is lit; the stepped clock makes every frame the same each run.
    const huntprocess::tagRun hunt =
        huntprocess::RunToEnd(user, {"-level:Kestrel Ridge", "-quick:2", "-start:2000,2000", "-firstdayhour:12", "-step:0.0333",
                                     "-frames:" + std::to_string(FRAMES), "-groundobjects:" + std::to_string(groundObjects)},
                              SCRIPT, huntprocess::OnDisplay(huntprocess::Seeded()));
    const std::string& report = hunt.report;
    const std::string log = hunt.errors + hunt.log;
    EXPECT_EQ(hunt.exitCode, 0) << report << log;
    EXPECT_EQ(huntprocess::Value(report, "frames"), std::to_string(FRAMES)) << report;
    const int cover = std::atoi(huntprocess::Value(report, "ground cover").c_str());
    if (groundObjects) {
        EXPECT_GT(cover, 0) << report;
    } else {
        EXPECT_EQ(cover, 0) << report;
    }
    // He went out across many 40-unit cover cells and turned about.
    const std::vector<float> start = Numbers(huntprocess::Value(report, "spawned"));
    const std::vector<float> end = Numbers(huntprocess::Value(report, "last"));
    if (start.size() < 4 || end.size() < 4) {
        ADD_FAILURE() << report;
        return run;
    }
    EXPECT_GT(std::hypot(end[0] - start[0], end[2] - start[2]), 200.0f) << report;
    EXPECT_NEAR(std::fabs(std::remainder(end[3] - start[3], 360.0f)), 180.0f, 15.0f) << report;

    const bool update = std::getenv("KM_UPDATE_REFERENCE") != nullptr;
    const std::string references = std::string(KM_FIXTURES_DIR) + "/sdl/world";
    if (update) std::filesystem::create_directories(references);
    for (size_t i = 0; i < std::size(SHOTS); ++i) {
        SCOPED_TRACE(SHOTS[i]);
        char file[64];
        std::snprintf(file, sizeof(file), "Scrshots/KM2003-%03d.jpg", static_cast<int>(i));
        sdltest::tagPicture shot;
        if (!shot.Load(user.File(file))) {
            ADD_FAILURE() << file << " missing\n" << log;
            continue;
        }
        EXPECT_EQ(shot.width, WIDTH);
        EXPECT_EQ(shot.height, HEIGHT);
        if (shot.width != WIDTH || shot.height != HEIGHT) continue;
        const tagSmall small = tagSmall::Of(shot);
        run.shots.push_back(shot);
        run.small.push_back(small);
        const std::string reference = references + "/" + SHOTS[i] + "_" + std::to_string(groundObjects) + ".ppm";
        if (update) {
            EXPECT_TRUE(small.Save(reference)) << reference;
        }
        tagSmall stored;
        if (!stored.Load(reference)) {
            ADD_FAILURE() << reference << " missing";
            continue;
        }
        const double difference = small.Difference(stored);
        std::printf("%s with Ground Objects %d: %.2f from the reference\n", SHOTS[i], groundObjects, difference);
        EXPECT_LT(difference, TOLERANCE);
    }
    return run;
}
}  // namespace

TEST(SdlWorldShots, GroundCoverShowsOnlyWhenOnAndBootPrintsLieAlongTheTrail) {
    KM_NEED_DISPLAY();
    const tagRun full = RunAndCompare(2);
    const tagRun none = RunAndCompare(0);
    ASSERT_EQ(full.shots.size(), std::size(SHOTS));
    ASSERT_EQ(none.shots.size(), std::size(SHOTS));

    // Below the horizon of the first shot, above the hands at the bottom: small trees and
    // rocks stand there only with the cover on, each a few small pixels of its own.
    constexpr int GROUND_FIRST = 24, GROUND_LAST = 54;
    const int changed = full.small[0].ChangedPixels(none.small[0], GROUND_FIRST, GROUND_LAST, 12);
    std::printf("ground cover changes %d small pixels\n", changed);
    EXPECT_GE(changed, 15);

    // He looks back the way he came, so his trail runs up the middle of the second shot.
    // Without cover, every small dark spot on the bare ground there is a boot print: several
    // lie one behind the other down the screen (the level's own rocks stand to the side).
    constexpr int TRAIL_LEFT = WIDTH / 2 - 140, TRAIL_RIGHT = WIDTH / 2 + 140, TRAIL_TOP = 200;
    const std::vector<tagSpot> prints = DarkSpots(none.shots[1], TRAIL_LEFT, TRAIL_TOP, TRAIL_RIGHT);
    for (const tagSpot& s : prints) std::printf("print at %d %d, %.1f darker\n", s.x, s.y, s.darker);
    ASSERT_GE(prints.size(), 3u) << "no trail of boot prints";
    int lowest = HEIGHT, highest = 0;
    for (const tagSpot& s : prints) {
        lowest = std::min(lowest, s.y);
        highest = std::max(highest, s.y);
    }
    EXPECT_GT(highest - lowest, 80) << "the prints lie along the trail, not in one place";
    // Beside the trail the same bare ground holds no such spot, the hands' shadow neither.
    const std::vector<tagSpot> beside = DarkSpots(none.shots[1], TRAIL_RIGHT + 20, TRAIL_TOP, WIDTH - 100);
    EXPECT_TRUE(beside.empty()) << beside.size() << " spots beside the trail, the first at " << beside[0].x << " " << beside[0].y;
    // The prints do not depend on the cover setting: with the cover on they lie at the same
    // places, unless a bush or rock stands on one.
    int kept = 0;
    for (const tagSpot& s : prints) {
        const double darker = SpotDarkening(full.shots[1], s.x, s.y);
        std::printf("with the cover on, %.1f darker there\n", darker);
        kept += darker >= SPOT_DARKER * 0.5 ? 1 : 0;
    }
    EXPECT_GE(kept * 4, static_cast<int>(prints.size()) * 3) << kept << " of " << prints.size() << " prints with the cover on";
}
