#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/TempUserFolder.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/backend/sdl/SdlBackend.h"

using namespace sdltest;

namespace {
// The environment of one run, put back afterwards.
struct CEnvironment {
    std::vector<std::pair<std::string, std::string>> saved;
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? old : std::string("\x01"));
        setenv(name, value.c_str(), 1);
    }
    ~CEnvironment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second == "\x01") unsetenv(it->first.c_str());
            else setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }
};

// The picture every run draws: a frame of the interface's kinds of drawing.
void DrawTestFrame(CGrfx* grfx, int picture, int font, int frame) {
    grfx->FillScreen(0, 1, 20, 30, 40);
    grfx->Blit2D(-1, 0, 0, 800, 60, 255, 0, 90, 60, 30);
    grfx->Blit2D(picture, 40, 100, 320, 240, 255, 1, 255, 255, 255);
    grfx->Blit2D(picture, 420, 100, 320, 240, 160, 1, 255, 200, 100);
    grfx->Blit2D(-1, 0, 500, 800, 100, 128, 0, 0, 0, 0);
    grfx->DrawTextA(font, 60, 20, 255, 255, 255, 255, "ABBA\nBAAB");
    grfx->DrawLine(0, 360, 799, 380, 255, 255, 0, 255);
    (void)frame;
}
}

// The engine made as the game makes it, on the sdl backend, driven by an input script:
// F10 saves "Scrshots\KM2003-000.jpg" in the user folder, and the script closes the window.
TEST(SdlSmoke, ScriptedRunSavesAScreenshotOfTheWindow) {
    KM_NEED_DISPLAY();
    CTempUserFolder folder;
    std::filesystem::create_directories(folder.File("Scrshots"));
    const std::string script = folder.File("input.txt");
    std::ofstream(script) << "3 key 0x44 down\n4 key 0x44 up\n10 close\n";
    CEnvironment env;
    env.Set("KESTRELMARK_VIDEO", "sdl");
    env.Set("KESTRELMARK_SCRIPT", script);
    env.Set("SDL_AUDIODRIVER", "dummy");

    COrvel* orvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    ASSERT_NE(orvel, nullptr);
    tagOrvelSystems sys = orvel->GetSystems();
    ASSERT_NE(sys.world, nullptr);
    EXPECT_STREQ(sys.world->GetBackend()->GetName(), "sdl");
    int width = 0, height = 0;
    sys.grfx->GetVideoMode(&width, &height, nullptr);

    // A 64 x 48 picture of four colours.
    std::vector<unsigned char> rgba(64 * 48 * 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &rgba[(y * 64 + x) * 4];
            p[0] = x < 32 ? 220 : 30; p[1] = y < 24 ? 200 : 60; p[2] = (x + y) % 2 ? 40 : 180; p[3] = 255;
        }
    const int picture = CTextureTable::Get().Add("Test\\Quarters.tga", 64, 48, std::move(rgba));
    const int font = AddBlockFont();

    int frames = 0, shots = 0, keyWasDown = 1;
    while (frames < 100) {
        if (!sys.world->BeginFrame()) break;
        if (sys.world->BeginScene(1)) {
            sys.world->RenderScene(0);
            DrawTestFrame(sys.grfx, picture, font, frames);
            sys.world->EndScene();
        }
        const int down = sys.input->KeyRead(0x44);
        if (down && !keyWasDown) shots += sys.world->SaveScreenshot("Scrshots\\KM2003-000.jpg");
        keyWasDown = down;
        sys.world->PresentFrame();
        sys.world->UpdateInput();
        sys.world->UpdateSound();
        if (!sys.world->EndFrame()) break;
        ++frames;
    }
    EXPECT_LT(frames, 100) << "the script's close ends the loop";
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(sys.world->SaveScreenshot("NoFolder\\KM2003-000.jpg"), 0);
    DestroyOrvel(orvel);

    tagPicture shot;
    ASSERT_TRUE(shot.Load(folder.File("Scrshots/KM2003-000.jpg")));
    EXPECT_EQ(shot.width, width);
    EXPECT_EQ(shot.height, height);
    EXPECT_GT(shot.DistinctColours(), 8) << "not all one colour";

    // Against the reference frame, with a tolerance: software rasterisers differ a little.
    tagPicture reference;
    const std::string refPath = std::string(KM_FIXTURES_DIR) + "/sdl/smoke_reference.jpg";
    if (std::getenv("KM_UPDATE_REFERENCE")) {
        std::filesystem::create_directories(std::string(KM_FIXTURES_DIR) + "/sdl");
        std::filesystem::copy_file(folder.File("Scrshots/KM2003-000.jpg"), refPath, std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(reference.Load(refPath)) << refPath;
    EXPECT_LT(shot.MeanDifference(reference), 4.0);
}

// The game itself, windowed on the sdl backend, on a new user folder: the script presses F10
// in the menus and closes the window. The start-up makes "Scrshots" itself, so the first
// screenshot of a new player is saved.
TEST(SdlGame, WindowedGameTakesAScreenshotOfItsMenu) {
    KM_NEED_DISPLAY();
    const std::string game = std::string(KM_BINARY_DIR) + "/kestrelmark";
    ASSERT_TRUE(std::filesystem::exists(game)) << game;
    CTempUserFolder folder;
    const std::string script = folder.File("input.txt");
    std::ofstream(script) << "400 key 0x44 down\n402 key 0x44 up\n460 close\n";
    // Everything the program writes stays in the test's folder, the browsers' key file too.
    const std::string command = "cd '" + folder.Path() + "' && KESTRELMARK_VIDEO=sdl SDL_AUDIODRIVER=dummy"
        " HOME='" + folder.Path() + "' XDG_CONFIG_HOME='" + folder.Path() + "/config'"
        " XDG_DATA_HOME='" + folder.Path() + "/data' XDG_CACHE_HOME='" + folder.Path() + "/cache'"
        " KESTRELMARK_HOME='" + folder.Path() + "' KESTRELMARK_GAME='" + KM_GAME_DATA_DIR + "'"
        " KESTRELMARK_SCRIPT='" + script + "' timeout 120 '" + game + "' -windowed -debug > game.out 2>&1";
    const int status = std::system(command.c_str());

    std::ifstream logFile(folder.File("kestrelmark.log"));
    std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    std::ifstream outFile(folder.File("game.out"));
    const std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    // A start-up that does not run, or bundled data that does not load, fails here.
    ASSERT_NE(log.find("COMMAND LINE: "), std::string::npos) << "the game's start-up did not run:\n" << out << log;
    EXPECT_EQ(log.find("Could not load the game data!"), std::string::npos) << log;
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_NE(WEXITSTATUS(status), 124) << "the script's close must end the game";
    EXPECT_EQ(WEXITSTATUS(status), 0) << out << log;
    EXPECT_TRUE(std::filesystem::exists(folder.File("config/kestrelmark/server-browsers")));
    tagPicture shot;
    ASSERT_TRUE(shot.Load(folder.File("Scrshots/KM2003-000.jpg"))) << log;
    EXPECT_TRUE((shot.width == 640 && shot.height == 480) || (shot.width == 800 && shot.height == 600) ||
                (shot.width == 1024 && shot.height == 768)) << shot.width << "x" << shot.height;
    EXPECT_GT(shot.DistinctColours(), 8) << "not all one colour";
    // The page's picture is shown, not a black frame with only the pointer on it.
    EXPECT_GT(shot.MeanLevel(), 20.0) << "the menu page is not drawn";
}
