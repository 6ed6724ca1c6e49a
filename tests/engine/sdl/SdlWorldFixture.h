#pragma once
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include "engine/Log.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/OrvelModelInstance.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/scene/ArtWriter.h"
#include "engine/scene/SceneSystem.h"
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/TempUserFolder.h"

// Set-up shared by the display tests that draw a world of their own: a game folder of the
// test's own files, the scene's log, and a window with a world on it.
namespace sdltest {
// What the display shows of a window (width x height from its top left corner), RGB rows
// top first, read from the X server; empty where that cannot be read.
std::vector<unsigned char> ShownPixels(SDL_Window* window, int width, int height);


// A frame that `draw` fills between the backend's scene calls, read back exactly (RGB rows)
// and then presented.
inline std::vector<unsigned char> DrawnFrame(CSdlBackend& backend, const std::function<void()>& draw) {
    EXPECT_EQ(backend.BeginScene(), 1);
    if (draw) draw();
    backend.EndScene();
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    EXPECT_EQ(backend.ReadFrame(rgb, &w, &h), 1);
    backend.Present();
    return rgb;
}

// A game folder of its own with a fresh user folder, the scene's log (quiet) and SDL's dummy
// sound driver; SetUp fails where there is no display.
class CGameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        KM_NEED_DISPLAY();
        // Named as the temporary user folders are, so that one left by a killed run is swept.
        std::string pattern = "/tmp/kmtest-" + std::to_string(::getpid()) + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        ASSERT_NE(made, nullptr);
        game = made;
        folder = std::make_unique<CTempUserFolder>(game);
        log.SetOutputMode(0);
        CSceneSystem::SetLog(&log);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    }
    void TearDown() override {
        CSceneSystem::SetLog(nullptr);
        folder.reset();
        std::error_code ec;
        if (!game.empty()) std::filesystem::remove_all(game, ec);
    }
    // A game path ("Data\\M\\Box.j3d") as the host path below the game folder.
    static std::string Host(std::string gamePath) {
        for (char& c : gamePath) if (c == '\\') c = '/';
        return gamePath;
    }
    // A text file at a game path.
    void Put(const std::string& gamePath, const std::string& text) {
        ASSERT_TRUE(CArtWriter::WriteText(game + "/" + Host(gamePath), text));
    }
    // A 16 x 16 picture of one colour at a game path.
    void PutPicture(const std::string& gamePath, unsigned char r, unsigned char g, unsigned char b) {
        std::vector<unsigned char> rgba(16 * 16 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) { rgba[i] = r; rgba[i + 1] = g; rgba[i + 2] = b; rgba[i + 3] = 255; }
        ASSERT_TRUE(CArtWriter::WriteFile(game + "/" + Host(gamePath), CArtWriter::EncodeTga(16, 16, rgba)));
    }

    std::string game;
    std::unique_ptr<CTempUserFolder> folder;
    CLog log;
};

// And a 640 x 480 window with a world on it. A fixture that wants other settings sets them
// in its own SetUp before it calls this one.
class CWorldTest : public CGameFolderTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CGameFolderTest::SetUp());
        settings.width = 640;
        settings.height = 480;
        ASSERT_EQ(backend.Init(settings, 0), 1);
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
    }
    void TearDown() override {
        world.reset();
        CGameFolderTest::TearDown();
    }
    int Place(const char* file, float x, float y, float z) {
        tagModelDesc d;
        d.file = file;
        d.pos[0] = x; d.pos[1] = y; d.pos[2] = z;
        return world->LoadModel(&d);
    }
    // The flat level most scenes stand on, 32 x 32 cells of grass, with lines added to it.
    void FlatLevel(const char* extra = "") {
        Put("Data\\Levels\\Flat\\level.ter",
            std::string("LEVEL 1\ndescription \"Flat\"\nterrain cells 32 32 size 40\nheight flat 0\n"
                        "layer Grass colour 40 160 40\nfog 3000 5000\n") + extra);
        ASSERT_GE(Place("Data\\Levels\\Flat\\level.ter", 0, 0, 0), 0);
    }
    // The camera at a point looking along +z, pitched down by the given degrees.
    void Look(float x, float y, float z, float downDegrees = 0, float farClip = 5000.0f) {
        const float a = downDegrees * 3.14159265f / 180.0f;
        const float pos[3] = {x, y, z};
        const float orient[9] = {1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)};
        world->SetCameraPosition(pos);
        world->SetCameraOrientation(orient);
        world->SetCameraFov(60.0f);
        world->SetClipPlanes(1.0f, farClip);
    }
    // One frame: the world, then what `over` draws on it; saved at path, presented, read back.
    tagPicture Shoot(const std::string& path, const std::function<void()>& over = nullptr) {
        EXPECT_EQ(backend.BeginScene(), 1);
        world->RenderScene(0);
        if (over) over();
        backend.EndScene();
        EXPECT_EQ(backend.SaveScreenshot(path.c_str()), 1);
        backend.Present();
        tagPicture p;
        EXPECT_TRUE(p.Load(path));
        return p;
    }

    tagOrvelSettings settings;
    CSdlBackend backend;
    std::unique_ptr<COrvelWorld> world;
};

// Two 640 x 480 windows in one thread, each with a world holding the same box before the
// camera: the first draws on a kept page, the second draws every frame whole, so a test
// draws the same frames on both and compares them pixel for pixel.
class CKeptAndWholeTest : public CGameFolderTest {
protected:
    struct tagView {
        std::unique_ptr<CSdlBackend> backend;
        std::unique_ptr<COrvelWorld> world;
        int model = -1;
    };
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CGameFolderTest::SetUp());
        Put("Data\\M\\Box.j3d",
            "J3D 1\npart Body box min -20 -20 -20 max 20 20 20 colour 220 30 30\n"
            "part Top box min -8 20 -8 max 8 34 8 colour 30 200 60\n");
        for (int i = 0; i < 2; ++i) {
            tagOrvelSettings settings;
            settings.width = 640;
            settings.height = 480;
            views[i].backend = std::make_unique<CSdlBackend>();
            ASSERT_EQ(views[i].backend->Init(settings, 0), 1);
            // Two windows in one thread: each lock makes its own context current.
            views[i].backend->ShareDrawing(1);
            views[i].world = std::make_unique<COrvelWorld>(views[i].backend.get(), nullptr);
            tagModelDesc d;
            d.file = "Data\\M\\Box.j3d";
            d.pos[2] = 200;
            views[i].model = views[i].world->LoadModel(&d);
            ASSERT_GE(views[i].model, 0);
            const float pos[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            views[i].world->SetCameraPosition(pos);
            views[i].world->SetCameraOrientation(orient);
            views[i].world->SetCameraFov(60.0f);
            views[i].world->SetClipPlanes(1.0f, 1000.0f);
        }
        views[1].backend->SetKeptPages(0);
        // Side by side, so that the display keeps what each window shows.
        for (int i = 0; i < 2; ++i) SDL_SetWindowPosition(views[i].backend->GetWindow(), 640 * i, 0);
    }
    // The windows go before the test's own pictures; called again by TearDown, it does nothing.
    void DropViews() {
        for (tagView& v : views) {
            v.world.reset();
            if (v.backend) v.backend->ShareDrawing(0);
            v.backend.reset();
        }
    }
    void TearDown() override {
        DropViews();
        CGameFolderTest::TearDown();
    }
    // A view's box, turned to the orientation given.
    COrvelModelInstance* Box(tagView& v, const float orient[9]) {
        COrvelModelInstance* box = v.world->GetModelInstance(v.model);
        EXPECT_NE(box, nullptr);
        if (box) box->SetOrientation(orient);
        return box;
    }

    // How many bytes of two frames read back (640 x 480, three bytes a pixel) differ; the
    // first of them as "x, y".
    static size_t Differ(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, std::string* first) {
        size_t differ = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i] && differ++ == 0) *first = std::to_string(i / 3 % 640) + ", " + std::to_string(i / 3 / 640);
        return differ;
    }

    tagView views[2];
};

}  // namespace sdltest
