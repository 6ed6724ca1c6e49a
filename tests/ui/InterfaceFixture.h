#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/SteppedClock.h"
#include "ui/UserInterface.h"

class CControl;
class CControlManager;

// An interface manager in front of a game object on the headless engine with the bundled
// data, a 1024 x 768 video mode and a clock the test steps by 20 ms a frame. The jobs the
// screens run are the test's (jobs), so nothing loads unless a test says so.
class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The game folder the engine reads (the bundled data unless a test mirrors it).
    virtual std::string GameFolder() const { return KM_GAME_DATA_DIR; }
    void TearDown() override;

    // A started interface (menu or in-hunt); Start must succeed.
    CUserInterface* MakeInterface(int noBackground = 0);
    // One game frame for the interface: process, render; the record then holds this frame.
    void Frame();
    void Frames(int count) { for (int i = 0; i < count; ++i) Frame(); }
    // Frames until the screen is current or the limit passes; 1 when it became current.
    int FramesUntilScreen(int screen, int limit = 200);

    CNullGrfx* Grfx() const { return engine->Grfx(); }
    CNullInput* Input() const { return engine->Input(); }
    void Key(int code, int down) { Input()->SetKey(code, down); }
    void Press(int code) { Key(code, 1); Frame(); Key(code, 0); Frame(); }
    void MouseAt(int x, int y) { Input()->MoveMouse(x, y); }

    CControlManager* Page() const;                 // the current screen's page (own or shared)
    CControl* Find(const char* name) const;        // on that page
    int ActiveGroup() const;
    int TextsOf(const std::string& text) const;    // DrawTextA calls of the last frame with it
    int Blits(int texture) const;

public:
    // A mirror of the bundled data in folder (symbolic links) without the files given (game
    // paths with slashes); for tests that need a file to be missing.
    static void MirrorGameDataWithout(const std::string& folder, const std::vector<std::string>& missing);

protected:

    std::unique_ptr<CHeadlessEngine> engine;
    std::unique_ptr<CSteppedClock> clock;
    std::unique_ptr<CGame> game;
    std::unique_ptr<CUserInterface> ui;
    tagInterfaceJobs savedJobs;
};
