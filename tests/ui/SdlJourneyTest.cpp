#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/app/JourneyScript.h"
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

// The single-player journey in a window on the sdl backend, 800 x 600 on a fresh user folder:
// F10 once each screen has faded in, and every screenshot is compared, scaled down, with a
// stored reference within a tolerance. The pointer stands at a known place in every shot.
// KM_UPDATE_REFERENCE=1 writes the references anew.

using journey::CScript;
using sdltest::tagPicture;

namespace {
constexpr int SMALL_W = 80, SMALL_H = 60;
constexpr double TOLERANCE = 6.0;   // mean difference per channel, 0..255
constexpr int POINTER_X = 560, POINTER_Y = 330;   // design pixels, clear of the buttons

// A picture scaled down by averaging blocks, as RGB rows.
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
    void Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << SMALL_W << " " << SMALL_H << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
    static tagSmall Of(const tagPicture& p) {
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
    double MeanDifference(const tagSmall& o) const {
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i) sum += std::abs(rgb[i] - o.rgb[i]);
        return sum / static_cast<double>(rgb.size());
    }
};

// The pointer's picture is drawn with its tip at the mouse: the pixels just below and right
// of it differ from the same place without a pointer (the shot of the screen taken with the
// mouse elsewhere is not at hand, so the block is compared with its surroundings).
double PointerContrast(const tagPicture& p, int x, int y) {
    auto mean = [&](int x0, int y0) {
        double sum = 0;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k < 3; ++k) sum += p.rgb[(static_cast<size_t>(y0 + j) * p.width + x0 + i) * 3 + k];
        return sum / (8 * 8 * 3);
    };
    const double at = mean(x + 1, y + 2);
    const double left = mean(x - 20, y + 2), above = mean(x + 1, y - 20);
    return std::min(std::fabs(at - left), std::fabs(at - above));
}

struct tagShot {
    const char* name;   // the reference file's name
    bool pointer;       // a menu screen: the pointer is drawn (the hunt itself has none)
};

// The journey, with F10 after each screen's fade-in. Frames here run at 150 a second at most,
// so the waits are long enough for a fade (0.25 s) and a loaded level at that rate, and the
// script only gets slower, never wrong, on a slow machine.
std::string JourneyScript(const journey::CLevelLayout& layout, std::vector<tagShot>* shots) {
    CScript s;
    auto shoot = [&](const char* name, bool pointer = true) {
        s.Mouse(POINTER_X, POINTER_Y);
        s.Wait(10);
        s.Key("0x44");   // F10
        s.Wait(20);
        shots->push_back({name, pointer});
    };
    s.At(900);   // the splash loads the game data
    shoot("login");
    s.Key("0x1C");   // ADD NEW
    s.Wait(60);
    s.Text("Ann");
    s.Wait(20);
    s.Click(418, 421);   // OK
    s.Wait(60);
    s.Key("0x1C");   // SELECT
    s.Wait(200);
    shoot("main_menu");
    s.Click(161, 297);   // QUICK HUNT
    s.Wait(200);
    shoot("quick_hunt");
    s.Key("0x1C");   // NEXT
    s.Wait(200);
    const int rowY = CScript::Y(154) + layout.rowHeight * layout.level.row + layout.rowHeight / 2;
    s.ClickScreen(CScript::X(150), rowY);   // Moose River Flats
    s.Wait(30);
    s.Click(595, 540);   // 7 am
    s.Wait(30);
    shoot("location");
    s.Click(846, 664);   // NEXT: loading
    s.Wait(900);
    // -- locker: the Firearms category, two presses on the rifle's slot pack it, NEXT --
    shoot("locker");
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);
    s.Click(837, 228);
    s.Click(837, 228);
    s.Wait(5);
    s.Click(846, 664);
    s.Wait(200);
    // -- start position --
    shoot("start_position");
    s.Click(846, 664);   // HUNT
    s.Wait(400);
    shoot("hunt", false);
    s.Key("1");   // Escape
    s.Wait(100);
    shoot("hunt_box");
    s.Key("0x15");   // Y
    s.Wait(400);
    s.Click(893, 730);   // the quick hunt's BACK
    s.Wait(200);
    s.Click(893, 730);   // QUIT
    s.Wait(100);
    shoot("quit_box");
    s.Key("0x15");   // Y
    s.Wait(300);
    s.Close();
    return s.text;
}
}  // namespace

// The whole journey in a window; under the sanitizers it runs several times slower.
#ifdef KM_SANITIZED
constexpr int kRunSeconds = 1000;
#else
constexpr int kRunSeconds = 240;
#endif

TEST(SdlJourney, EachScreenOfTheSinglePlayerJourneyMatchesItsReferenceWithThePointer) {
    KM_NEED_DISPLAY();
    const std::string game = std::string(KM_BINARY_DIR) + "/kestrelmark";
    ASSERT_TRUE(std::filesystem::exists(game)) << game;
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0);
    std::vector<tagShot> shots;
    CTempUserFolder folder;
    const std::string script = folder.File("input.txt");
    std::ofstream(script) << JourneyScript(layout, &shots);
    const std::string command = "cd '" + folder.Path() + "' && KESTRELMARK_VIDEO=sdl SDL_AUDIODRIVER=dummy"
        " HOME='" + folder.Path() + "' XDG_CONFIG_HOME='" + folder.Path() + "/config'"
        " XDG_DATA_HOME='" + folder.Path() + "/data' XDG_CACHE_HOME='" + folder.Path() + "/cache'"
        " KESTRELMARK_HOME='" + folder.Path() + "' KESTRELMARK_GAME='" + KM_GAME_DATA_DIR + "'"
        " KESTRELMARK_SEED=5 KESTRELMARK_SCRIPT='" + script + "' timeout " + std::to_string(kRunSeconds) + " '" + game +
        "' -windowed -debug > game.out 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadTextFile(folder.File("kestrelmark.log"));
    const std::string out = ReadTextFile(folder.File("game.out"));
    ASSERT_TRUE(WIFEXITED(status)) << out;
    ASSERT_EQ(WEXITSTATUS(status), 0) << out << log;
    const std::vector<int> road = {0, 1, 2, 4, 8, 21, 9, 19, 14, 18, 15, 4, 2, 15};
    EXPECT_EQ(journey::ScreensOf(log), road) << log;

    const bool update = std::getenv("KM_UPDATE_REFERENCE") != nullptr;
    const std::string references = std::string(KM_FIXTURES_DIR) + "/sdl/journey";
    if (update) std::filesystem::create_directories(references);
    for (size_t i = 0; i < shots.size(); ++i) {
        char file[64];
        std::snprintf(file, sizeof(file), "Scrshots/KM2003-%03d.jpg", static_cast<int>(i));
        SCOPED_TRACE(shots[i].name);
        tagPicture shot;
        ASSERT_TRUE(shot.Load(folder.File(file))) << file << "\n" << log;
        ASSERT_EQ(shot.width, journey::WIDTH);
        ASSERT_EQ(shot.height, journey::HEIGHT);
        if (shots[i].pointer) {
            EXPECT_GT(PointerContrast(shot, CScript::X(POINTER_X), CScript::Y(POINTER_Y)), 20.0) << "no pointer";
        }
        const tagSmall small = tagSmall::Of(shot);
        const std::string reference = references + "/" + shots[i].name + ".ppm";
        if (update) small.Save(reference);
        tagSmall stored;
        ASSERT_TRUE(stored.Load(reference)) << reference;
        EXPECT_LT(small.MeanDifference(stored), TOLERANCE);
    }
}
