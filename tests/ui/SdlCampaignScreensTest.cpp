#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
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

// The settings' three tabs and the campaign's screens in a window on the sdl backend, 800 x 600
// on a fresh user folder: campaign, store, trophy room, statistics and locker, each shot with F10 once it has faded
// in and compared, scaled down, with a stored reference within a tolerance; the pointer
// stands at a known place in every shot. KM_UPDATE_REFERENCE=1 writes the references anew.

using journey::CScript;
using sdltest::tagPicture;

namespace {
constexpr int SMALL_W = 80, SMALL_H = 60;
constexpr double TOLERANCE = 6.0;   // mean difference per channel, 0..255
constexpr int POINTER_X = 740, POINTER_Y = 610;   // design pixels, clear of every screen's buttons

// A screenshot scaled down by averaging blocks, as RGB rows (a binary PPM on disk).
struct tagThumb {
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
    static tagThumb Of(const tagPicture& p) {
        tagThumb t;
        t.rgb.assign(SMALL_W * SMALL_H * 3, 0);
        const int bw = p.width / SMALL_W, bh = p.height / SMALL_H;
        for (int y = 0; y < SMALL_H; ++y)
            for (int x = 0; x < SMALL_W; ++x)
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int j = 0; j < bh; ++j)
                        for (int i = 0; i < bw; ++i)
                            sum += p.rgb[(static_cast<size_t>(y * bh + j) * p.width + x * bw + i) * 3 + k];
                    t.rgb[(y * SMALL_W + x) * 3 + k] = static_cast<unsigned char>(sum / (bw * bh));
                }
        return t;
    }
    double MeanDifference(const tagThumb& o) const {
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i) sum += std::abs(rgb[i] - o.rgb[i]);
        return sum / static_cast<double>(rgb.size());
    }
};

// The pointer is drawn with its tip at the mouse: the block just below and right of the tip
// stands out from the blocks left of and above it.
double PointerContrast(const tagPicture& p, int x, int y) {
    auto mean = [&](int x0, int y0) {
        double sum = 0;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k < 3; ++k) sum += p.rgb[(static_cast<size_t>(y0 + j) * p.width + x0 + i) * 3 + k];
        return sum / (8 * 8 * 3);
    };
    const double at = mean(x + 1, y + 2);
    return std::min(std::fabs(at - mean(x - 20, y + 2)), std::fabs(at - mean(x + 1, y - 20)));
}

// New player, SETTINGS with its three tabs, BACK, CAMPAIGN, STORE (Firearms), BACK, TROPHY ROOM, STATISTICS, BACK, BACK, NEXT,
// the location, the loading and the locker (the rifle's category), then Escape and Y.
std::string CampaignScript(const journey::CLevelLayout& layout, std::vector<std::string>* shots) {
    CScript s;
    auto shoot = [&](const char* name) {
        s.Mouse(POINTER_X, POINTER_Y);
        s.Wait(10);
        s.Key("0x44");   // F10
        s.Wait(20);
        shots->push_back(name);
    };
    s.At(900);   // the splash loads the game data
    s.Key("0x1C");   // ADD NEW
    s.Wait(60);
    s.Text("Cid");
    s.Wait(20);
    s.Click(418, 421);   // OK
    s.Wait(60);
    s.Key("0x1C");   // SELECT
    s.Wait(200);
    s.Click(161, 370);   // SETTINGS: the CONTROLS tab first
    s.Wait(200);
    shoot("settings_controls");
    s.Click(573, 261);   // PERFORMANCE
    s.Wait(30);
    shoot("settings_performance");
    s.Click(573, 333);   // AUDIO
    s.Wait(30);
    shoot("settings_audio");
    s.Click(893, 730);   // BACK: nothing changed, no question
    s.Wait(200);
    s.Click(161, 223);   // CAMPAIGN
    s.Wait(200);
    shoot("campaign");
    s.Click(568, 672);   // STORE
    s.Wait(200);
    for (int i = 0; i < 3; ++i) s.Click(607, 160);   // Firearms
    s.Wait(60);
    shoot("store");
    s.Click(893, 730);   // BACK
    s.Wait(200);
    s.Click(568, 730);   // TROPHY ROOM
    s.Wait(300);
    shoot("trophy_room");
    s.Click(484, 692);   // STATISTICS
    s.Wait(200);
    shoot("statistics");
    s.Click(893, 730);   // BACK: the trophy room
    s.Wait(200);
    s.Click(893, 730);   // BACK: the campaign
    s.Wait(200);
    s.Click(846, 664);   // NEXT
    s.Wait(200);
    s.ClickScreen(CScript::X(150), CScript::Y(154) + layout.rowHeight * layout.level.row + layout.rowHeight / 2);
    s.Wait(30);
    s.Click(846, 664);   // NEXT: loading
    s.Wait(900);
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);   // the locker's Firearms
    s.Wait(60);
    shoot("locker");
    s.Key("1");   // Escape: the quit box
    s.Wait(60);
    s.Key("0x15");   // Y
    s.Wait(300);
    s.Close();
    return s.text;
}
}  // namespace

TEST(SdlCampaignScreens, TheSettingsTabsAndTheCampaignsScreensMatchTheirReferences) {
    KM_NEED_DISPLAY();
    const std::string game = std::string(KM_BINARY_DIR) + "/kestrelmark";
    ASSERT_TRUE(std::filesystem::exists(game)) << game;
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0);
    std::vector<std::string> shots;
    CTempUserFolder folder;
    const std::string script = folder.File("input.txt");
    std::ofstream(script) << CampaignScript(layout, &shots);
    const std::string command = "cd '" + folder.Path() + "' && KESTRELMARK_VIDEO=sdl SDL_AUDIODRIVER=dummy"
        " HOME='" + folder.Path() + "' XDG_CONFIG_HOME='" + folder.Path() + "/config'"
        " XDG_DATA_HOME='" + folder.Path() + "/data' XDG_CACHE_HOME='" + folder.Path() + "/cache'"
        " KESTRELMARK_HOME='" + folder.Path() + "' KESTRELMARK_GAME='" + KM_GAME_DATA_DIR + "'"
        " KESTRELMARK_SEED=5 KESTRELMARK_SCRIPT='" + script + "' timeout 240 '" + game +
        "' -windowed -debug > game.out 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadTextFile(folder.File("kestrelmark.log"));
    const std::string out = ReadTextFile(folder.File("game.out"));
    ASSERT_TRUE(WIFEXITED(status)) << out;
    ASSERT_EQ(WEXITSTATUS(status), 0) << out << log;
    const std::vector<int> road = {0, 1, 2, 3, 2, 5, 7, 5, 6, 10, 6, 5, 8, 21, 9, 15};
    EXPECT_EQ(journey::ScreensOf(log), road) << log;

    const bool update = std::getenv("KM_UPDATE_REFERENCE") != nullptr;
    const std::string references = std::string(KM_FIXTURES_DIR) + "/sdl/campaign";
    if (update) std::filesystem::create_directories(references);
    for (size_t i = 0; i < shots.size(); ++i) {
        char file[64];
        std::snprintf(file, sizeof(file), "Scrshots/KM2003-%03d.jpg", static_cast<int>(i));
        SCOPED_TRACE(shots[i]);
        tagPicture shot;
        ASSERT_TRUE(shot.Load(folder.File(file))) << file << "\n" << log;
        ASSERT_EQ(shot.width, journey::WIDTH);
        ASSERT_EQ(shot.height, journey::HEIGHT);
        EXPECT_GT(PointerContrast(shot, CScript::X(POINTER_X), CScript::Y(POINTER_Y)), 20.0) << "no pointer";
        const tagThumb small = tagThumb::Of(shot);
        const std::string reference = references + "/" + shots[i] + ".ppm";
        if (update) small.Save(reference);
        tagThumb stored;
        ASSERT_TRUE(stored.Load(reference)) << reference;
        EXPECT_LT(small.MeanDifference(stored), TOLERANCE);
    }
}
