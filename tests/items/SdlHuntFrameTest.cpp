// A hunt frame drawn by the sdl backend: the hunt runner plays a hunt on the bundled "Moose
// River Flats" with a compass, a watch, a wind indicator and a GPS unit, saves a screenshot,
// and the HUD's compass strip, GPS map, wind arrow and watch match the reference picture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/TempUserFolder.h"

extern char** environ;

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

// kmhunt on the sdl backend in the folder, its exit code.
int RunHunt(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script) {
    const std::string scriptPath = user.File("hunt-script.txt");
    std::ofstream(scriptPath) << script;
    std::vector<std::string> env = {"KESTRELMARK_VIDEO=sdl", "KESTRELMARK_SCRIPT=" + scriptPath,
                                    "KESTRELMARK_HOME=" + user.Path(), "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                    "HOME=" + user.Path(), "XDG_CONFIG_HOME=" + user.Path() + "/config",
                                    "XDG_DATA_HOME=" + user.Path() + "/data", "SDL_AUDIODRIVER=dummy"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                             "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {std::string(KM_BINARY_DIR) + "/kmhunt"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, user.File("hunt-report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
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
