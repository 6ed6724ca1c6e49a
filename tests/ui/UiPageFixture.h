#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/SteppedClock.h"
#include "ui/ControlManager.h"

// A page on the headless engine with the bundled fonts and sounds, a 1024 x 768 video mode
// (so design pixels are screen pixels) and a clock that each frame steps by 20 ms. SetUp runs
// one frame with nothing held, so that the page's key records are settled.
class UiPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CNullGrfx* Grfx() const { return engine->Grfx(); }
    CNullInput* Input() const { return engine->Input(); }
    // A fresh page (the fixture's page is made by SetUp); Init must succeed.
    std::unique_ptr<CControlManager> NewPage();

    // One frame as a screen runs it: group pass, update, overlay pass. The record of 2-D
    // calls then holds this frame's drawing only.
    void Frame(CControlManager* which = nullptr);
    void Frames(int count) { for (int i = 0; i < count; ++i) Frame(); }

    // Mouse at design pixels; buttons and keys.
    void MouseAt(int x, int y) { Input()->MoveMouse(x, y); }
    void Key(int code, int down) { Input()->SetKey(code, down); }
    void Press(int code) { Key(code, 1); Frame(); Key(code, 0); Frame(); }
    void Click(int x, int y) { MouseAt(x, y); Press(0xF0); }

    // Calls of the last frame.
    std::vector<tagGrfxCall> Texts() const;                     // DrawTextA calls
    std::vector<tagGrfxCall> TextsOf(const std::string& text) const;
    std::vector<tagGrfxCall> Blits(int texture) const;          // Blit2D / mapped with that texture
    int Count(tagGrfxCall::Kind kind) const;
    // Interface sounds played since the last ClearSounds (index 0..3 of the page).
    int Played(int soundIndex) const;
    void ClearSounds();

    // Registers a picture of that size straight into the texture table (no file).
    int AddTexture(const std::string& name, int width, int height);

    // Fractions of the 1024 x 768 design grid.
    static float X(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
    static float Y(int pixels) { return static_cast<float>(pixels) / 768.0f; }

    std::unique_ptr<CHeadlessEngine> engine;
    std::unique_ptr<CSteppedClock> clock;
    std::unique_ptr<CControlManager> page;
    std::vector<int> addedTextures;
    std::string skipReason;
};

// Fails a test whose fixture could not make a page (fonts or sounds that do not load).
#define UI_REQUIRE_PAGE() \
    do { if (!skipReason.empty()) FAIL() << skipReason; } while (0)
