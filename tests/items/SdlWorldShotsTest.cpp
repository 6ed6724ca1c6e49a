// The world around the hunter drawn by the sdl backend: the hunt runner plays the same scripted
// run on "Kestrel Ridge" twice, with "Ground Objects" 2 and 0. The hunter goes out across the
// cells, turns back and looks down along his trail; F10 at fixed frames of a stepped clock.
// Each shot, scaled down, matches its stored reference within a tolerance; the ground below the
// horizon differs between the two runs (the cover is drawn, and only when on), and a boot print
// lies at the trail's end in both. KM_UPDATE_REFERENCE=1 writes the references anew.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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
#include "tests/support/TempUserFolder.h"

extern char** environ;

namespace {
constexpr int WIDTH = 800, HEIGHT = 600;
constexpr int SMALL_W = 80, SMALL_H = 60;
constexpr double TOLERANCE = 6.0;   // mean difference per channel, 0..255, of the small pictures

// Run out, turn about, look down a little (shot 0), then straight down at the trail's end
// (shot 1), where a boot print lies at PRINT_X, PRINT_Y.
// Scan codes: W forward, Left arrow turn, Page Up the pitch that shows the ground, F10 the
// screenshot.
const char* const SCRIPT =
    "1 key 0x11 down\n"
    "150 key 0x11 up\n"
    "201 key 0xCB down\n"
    "305 key 0xCB up\n"
    "306 key 0xC9 down\n"
    "318 key 0xC9 up\n"
    "340 key 0x44 down\n"
    "341 key 0x44 up\n"
    "345 key 0xC9 down\n"
    "375 key 0xC9 up\n"
    "390 key 0x44 down\n"
    "391 key 0x44 up\n";
constexpr int FRAMES = 400;
constexpr int PRINT_X = 452, PRINT_Y = 440;
const char* const SHOTS[] = {"back_along_the_trail", "down_at_the_trail"};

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
    // Mean absolute difference per channel over the small rows first..last-1 (all by default).
    double Difference(const tagSmall& o, int first = 0, int last = SMALL_H) const {
        if (o.rgb.size() != rgb.size()) return 255.0;
        double sum = 0;
        size_t n = 0;
        for (size_t i = static_cast<size_t>(first) * SMALL_W * 3; i < static_cast<size_t>(last) * SMALL_W * 3; ++i, ++n)
            sum += std::abs(static_cast<int>(rgb[i]) - static_cast<int>(o.rgb[i]));
        return n ? sum / static_cast<double>(n) : 255.0;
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

// How much darker a 16-pixel block at x, y is than the blocks 60 pixels either side of it.
double Darkening(const sdltest::tagPicture& p, int x, int y) {
    auto mean = [&](int cx, int cy) {
        double sum = 0;
        for (int j = cy - 8; j < cy + 8; ++j)
            for (int i = cx - 8; i < cx + 8; ++i)
                for (int k = 0; k < 3; ++k) sum += p.rgb[(static_cast<size_t>(j) * p.width + i) * 3 + k];
        return sum / (16 * 16 * 3);
    };
    return (mean(x - 60, y) + mean(x + 60, y)) / 2.0 - mean(x, y);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of the report's "key: value" line, or "".
std::string Value(const std::string& report, const std::string& key) {
    const std::string text = "\n" + report, tag = "\n" + key + ": ";
    const size_t at = text.find(tag);
    if (at == std::string::npos) return "";
    const size_t from = at + tag.size(), end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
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

// kmhunt on the sdl backend in the folder, its exit code; the report goes to hunt-report.txt.
int RunWorldHunt(const CTempUserFolder& user, const std::vector<std::string>& arguments) {
    const std::string scriptPath = user.File("hunt-script.txt");
    std::ofstream(scriptPath) << SCRIPT;
    std::vector<std::string> env = {"KESTRELMARK_VIDEO=sdl", "KESTRELMARK_SCRIPT=" + scriptPath, "KESTRELMARK_SEED=5",
                                    "KESTRELMARK_HOME=" + user.Path(), "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                    "HOME=" + user.Path(), "XDG_CONFIG_HOME=" + user.Path() + "/config",
                                    "XDG_DATA_HOME=" + user.Path() + "/data", "XDG_CACHE_HOME=" + user.Path() + "/cache",
                                    "SDL_AUDIODRIVER=dummy"};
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

struct tagRun {
    std::vector<tagSmall> shots;
};

// One scripted run with the given "Ground Objects"; its shots against the stored references.
tagRun RunAndCompare(int groundObjects) {
    tagRun run;
    SCOPED_TRACE("Ground Objects " + std::to_string(groundObjects));
    CTempUserFolder user;
    std::filesystem::create_directories(user.File("Scrshots"));
    std::ofstream(user.File("Orvel_default.cfg")) << "width = 800\nheight = 600\nfull_screen = 0\n";
    // Noon, so the ground is lit; the stepped clock makes every frame the same each run.
    const int code = RunWorldHunt(user, {"-level:Kestrel Ridge", "-start:2000,2000", "-firstdayhour:12", "-step:0.0333",
                                         "-frames:" + std::to_string(FRAMES), "-groundobjects:" + std::to_string(groundObjects)});
    const std::string report = ReadAll(user.File("hunt-report.txt"));
    const std::string log = ReadAll(user.File("kestrelmark.log"));
    EXPECT_EQ(code, 0) << report << log;
    EXPECT_EQ(Value(report, "frames"), std::to_string(FRAMES)) << report;
    // He went out across the 40-unit cover cells and turned about.
    const std::vector<float> start = Numbers(Value(report, "spawned")), end = Numbers(Value(report, "last"));
    if (start.size() < 4 || end.size() < 4) {
        ADD_FAILURE() << report;
        return run;
    }
    EXPECT_GT(std::hypot(end[0] - start[0], end[2] - start[2]), 60.0f) << report;
    const float turned = std::fabs(std::remainder(end[3] - start[3], 360.0f));
    EXPECT_GT(turned, 150.0f) << report;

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
        if (i == 1) {
            // The print does not depend on the cover setting.
            const double darker = Darkening(shot, PRINT_X, PRINT_Y);
            std::printf("boot print %.1f darker\n", darker);
            EXPECT_GT(darker, 6.0) << "no boot print";
        }
        const tagSmall small = tagSmall::Of(shot);
        run.shots.push_back(small);
        const std::string reference = references + "/" + SHOTS[i] + "_" + std::to_string(groundObjects) + ".ppm";
        if (update) {
            EXPECT_TRUE(small.Save(reference)) << reference;
        }
        tagSmall stored;
        if (!stored.Load(reference)) {
            ADD_FAILURE() << reference << " missing";
            continue;
        }
        EXPECT_LT(small.Difference(stored), TOLERANCE);
    }
    return run;
}
}  // namespace

TEST(SdlWorldShots, GroundCoverAlongTheRunBackMatchesTheReferencesAndGoesWithGroundObjectsOff) {
    KM_NEED_DISPLAY();
    const tagRun full = RunAndCompare(2);
    const tagRun none = RunAndCompare(0);
    ASSERT_EQ(full.shots.size(), std::size(SHOTS));
    ASSERT_EQ(none.shots.size(), std::size(SHOTS));
    // Below the horizon of the first shot, above the hands at the bottom: trees and brush
    // stand there only with the cover on, each a few small pixels of its own.
    constexpr int GROUND_FIRST = 20, GROUND_LAST = 54;
    const int changed = full.shots[0].ChangedPixels(none.shots[0], GROUND_FIRST, GROUND_LAST, 12);
    std::printf("ground cover changes %d small pixels\n", changed);
    EXPECT_GE(changed, 15);
}
