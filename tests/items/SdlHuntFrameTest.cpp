// A hunt frame drawn by the sdl backend: the hunt runner plays a hunt on the bundled "Moose
// River Flats" with a compass, a watch, a wind indicator and a GPS unit, saves a screenshot,
// and the HUD's compass strip, GPS map, wind arrow and watch match the reference picture.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/HuntProcess.h"

namespace {
struct tagRect {
    const char* what;
    int left, top, right, bottom;
    bool sameEveryRun = true;   // the wind arrow's frame follows the hunt's own random wind
};

// Mean absolute difference per channel inside the rectangle.
double Difference(const sdltest::tagPicture& a, const sdltest::tagPicture& b, const tagRect& r) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 255.0;
    double sum = 0;
    long count = 0;
    for (int y = r.top; y < r.bottom && y < a.height; ++y)
        for (int x = r.left; x < r.right && x < a.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            for (int k = 0; k < 3; ++k) sum += std::abs(static_cast<int>(a.rgb[i + k]) - static_cast<int>(b.rgb[i + k]));
            count += 3;
        }
    return count ? sum / static_cast<double>(count) : 255.0;
}

// The spread of the pixels of a rectangle around their mean: a drawn HUD element is not flat.
double Spread(const sdltest::tagPicture& a, const tagRect& r) {
    double sum[3] = {0, 0, 0}, square = 0;
    long n = 0;
    for (int y = r.top; y < r.bottom && y < a.height; ++y)
        for (int x = r.left; x < r.right && x < a.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            for (int k = 0; k < 3; ++k) {
                sum[k] += a.rgb[i + k];
                square += static_cast<double>(a.rgb[i + k]) * a.rgb[i + k];
            }
            ++n;
        }
    if (!n) return 0;
    double mean2 = 0;
    for (double s : sum) mean2 += (s / n) * (s / n);
    return std::sqrt(std::max(0.0, square / n - mean2) / 3.0);
}

// kmhunt on the sdl backend in the folder, its exit code. The draws are seeded: unseeded, the
// herds are placed anew each run, and now and then one charges and knocks the hunter out before
// the screenshot (a flat frame).
int RunHunt(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script) {
    return huntprocess::RunToEnd(user, arguments, script, huntprocess::OnDisplay(huntprocess::Seeded())).exitCode;
}
}  // namespace

TEST(SdlHuntFrame, TheCompassStripGpsMapWindArrowAndWatchMatchTheReference) {
    KM_NEED_DISPLAY();
    CTempUserFolder user;
    std::filesystem::create_directories(user.File("Scrshots"));
    std::ofstream(user.File("Orvel_default.cfg")) << "width = 800\nheight = 600\nfull_screen = 0\n";
    // F10 well after the hunt has faded in; a stepped clock keeps the dawn light and the frames the same.
    ASSERT_EQ(RunHunt(user, {"-level:Moose River Flats", "-frames:130", "-step:0.0333", "-items:Compass,Watch,Wind Direction,GPS"},
                      "120 key 0x44 down\n121 key 0x44 up\n"),
              0);
    const std::string shot = user.File("Scrshots/KM2003-000.jpg");
    sdltest::tagPicture picture, reference;
    ASSERT_TRUE(picture.Load(shot)) << shot;
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    const std::string refPath = std::string(KM_FIXTURES_DIR) + "/sdl/hunt_hud_reference.jpg";
    if (std::getenv("KM_UPDATE_REFERENCE"))
        std::filesystem::copy_file(shot, refPath, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(reference.Load(refPath)) << refPath;

    const tagRect hud[] = {
        {"GPS map", 4, 0, 142, 140},
        {"compass strip", 330, 0, 470, 40},
        {"wind arrow", 730, 18, 780, 64, false},
        {"watch", 730, 70, 795, 102},
    };
    for (const tagRect& r : hud) {
        SCOPED_TRACE(r.what);
        EXPECT_GT(Spread(picture, r), 8.0) << "drawn, not a flat patch";
        if (r.sameEveryRun) {
            EXPECT_LT(Difference(picture, reference, r), 8.0);
        }
    }
    EXPECT_LT(Difference(picture, reference, {"whole frame", 0, 0, 800, 600, true}), 4.0);
}
