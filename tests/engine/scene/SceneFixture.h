/*
 * Gives a test a fresh world and tears it down again afterwards. SetUp() makes a temporary folder,
 * points the scene system's static log at the fixture's own, and builds the clock and then the
 * world. A test then writes files with Put() or PutBytes(), the latter often from Picture() or
 * Tone(), and loads them through the world or Place().
 */
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/scene/ArtWriter.h"
#include "engine/scene/SceneSystem.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/TempUserFolder.h"

// A world on the null backend over a small game folder the test writes itself, with a
// log of its own (so a test can require that nothing was logged as an error) and a clock
// it steps.
class CSceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the chosen name over the X's, so this must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/kmscene-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        game = made ? made : "/tmp/kmscene-fallback";
        folder = std::make_unique<CTempUserFolder>(game);
        log.SetOutputMode(0);
        CSceneSystem::SetLog(&log);
        clock = std::make_unique<CSteppedClock>(100.0);
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
    }
    void TearDown() override {
        // The world goes first, while the clock and the log still exist; the static log pointer is
        // cleared because log dies with the fixture.
        world.reset();
        clock.reset();
        CSceneSystem::SetLog(nullptr);
        folder.reset();
        std::error_code ec;
        std::filesystem::remove_all(game, ec);
    }
    // Writes a file of the game folder (game path with backslashes).
    void Put(const std::string& gamePath, const std::string& text) { ASSERT_TRUE(CArtWriter::WriteText(Host(gamePath), text)); }
    // ASSERT_TRUE leaves only this helper: after a failed write the test is marked failed but runs
    // on.
    void PutBytes(const std::string& gamePath, const std::vector<unsigned char>& bytes) { ASSERT_TRUE(CArtWriter::WriteFile(Host(gamePath), bytes)); }
    std::string Host(std::string gamePath) const {
        for (char& c : gamePath) if (c == '\\') c = '/';
        return game + "/" + gamePath;
    }
    static std::vector<unsigned char> Picture(int w, int h) {
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7);
        return CArtWriter::EncodeTga(w, h, rgba);
    }
    static std::vector<unsigned char> Tone(int frequency, float seconds, int loop = 0) {
        // The count is cut to whole samples: 11025 Hz for 0.5 s gives 5512, not 5512.5.
        std::vector<short> s(static_cast<size_t>(frequency * seconds));
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<short>((i % 50) * 300 - 7500);
        return CArtWriter::EncodeWav(frequency, 1, s, loop);
    }
    int Place(const char* file, float x = 0, float y = 0, float z = 0) {
        tagModelDesc d;
        d.file = file;
        d.pos[0] = x; d.pos[1] = y; d.pos[2] = z;
        return world->LoadModel(&d);
    }

    std::string game;
    std::unique_ptr<CTempUserFolder> folder;
    CLog log;
    CNullBackend backend;
    std::unique_ptr<CSteppedClock> clock;
    std::unique_ptr<COrvelWorld> world;
};
