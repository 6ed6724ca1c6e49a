#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/TempUserFolder.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/ProgressBar.h"
#include "ui/UserInterface.h"
#include "ui/screens/Screen.h"

namespace {
constexpr int KEY_ESC = 1, KEY_Y = 0x15;

// The splash bar's fill in a record of 2-D calls (the solid bar left at x 68, 1024 wide).
std::vector<float> BarWidths(const std::vector<tagGrfxCall>& calls) {
    std::vector<float> widths;
    for (const tagGrfxCall& c : calls)
        if (c.kind == tagGrfxCall::BLIT && c.texture == -1 && c.x == 68.0f) widths.push_back(c.w);
    return widths;
}

int FiveSplashLines(const std::string& log) {
    const std::string rule(78, '-');
    const size_t title = log.find("Kestrelmark 2003 - Tarnwick (v1.1)");
    const size_t developer = log.find("Developed by the Kestrelmark project");
    const size_t publisher = log.find("Published by the Kestrelmark project");
    const size_t first = log.find(rule);
    return title != std::string::npos && developer > title && publisher > developer && first < title &&
           log.find(rule, publisher) != std::string::npos;
}

class StartUpScreensTest : public ::testing::Test {
protected:
    void SetUp() override { saved = CUserInterface::DefaultJobs(); }
    void TearDown() override { CUserInterface::DefaultJobs() = saved; }
    tagInterfaceJobs saved;
};
}  // namespace

// The game as start-up leaves it, stepped frame by frame: the splash fades in, the data
// loads while the thread draws, the login page follows with its pointer and quit box, and
// Escape then Y ends the menus.
TEST_F(StartUpScreensTest, SplashLoginPlaceholderAndTheQuitBox) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    engine.Grfx()->SetVideoMode(1024, 768, 32);
    CGame game;
    g_pGame = &game;
    float fadeWhenLoading = -1.0f;   // as the frame before the load left it
    std::vector<tagGrfxCall> loadFrame;
    CStartSettings settings{};
    ASSERT_EQ(game.Init(settings), 1) << engine.Log();
    ASSERT_EQ(game.menuInterface->GetScreen(), SCREEN_SPLASH);
    auto* fade = dynamic_cast<CFade*>(game.menuInterface->GetScreenObject()->GetPage()->FindControl("FADE"));
    ASSERT_NE(fade, nullptr);

    int frames = 0;
    int loadFrameIndex = -1;
    float fullBeforeFadeOut = 0.0f;
    while (game.menuInterface && game.menuInterface->GetScreen() == SCREEN_SPLASH && frames < 400) {
        const int finishedBefore = game.menuInterface->IsProgressStopped();
        const float fadeBefore = fade->GetLevel();
        engine.Grfx()->ClearCalls();
        ASSERT_EQ(game.Frame(), 1);
        if (!finishedBefore && game.menuInterface->IsProgressStopped()) {
            loadFrameIndex = frames;
            loadFrame = engine.Grfx()->calls;
            fadeWhenLoading = fadeBefore;
        }
        if (loadFrameIndex >= 0 && game.menuInterface->GetScreen() == SCREEN_SPLASH) {
            const std::vector<float> widths = BarWidths(engine.Grfx()->calls);
            if (!widths.empty()) fullBeforeFadeOut = widths.back();
        }
        ++frames;
    }
    EXPECT_EQ(fadeWhenLoading, 0.0f);   // the fade-in had ended
    EXPECT_GT(loadFrameIndex, 5);
    // The thread drew the page at least once while the data loaded, then the page itself.
    EXPECT_GE(BarWidths(loadFrame).size(), 2u);
    EXPECT_NEAR(fullBeforeFadeOut, 888.0f, 1.0f);
    ASSERT_EQ(game.menuInterface->GetScreen(), SCREEN_LOGIN);

    CControlManager* page = game.menuInterface->GetScreenControls();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->FindControl("MOUSE"), nullptr);
    EXPECT_NE(page->FindControl("QUIT_MSGBOX_B1"), nullptr);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(game.Frame(), 1);
    engine.Input()->SetKey(KEY_ESC, 1);
    ASSERT_EQ(game.Frame(), 1);
    engine.Input()->SetKey(KEY_ESC, 0);
    EXPECT_EQ(page->GetActiveGroup(), 1);
    ASSERT_EQ(game.Frame(), 1);   // the box is drawn once before its key is pressed
    engine.Input()->SetKey(KEY_Y, 1);
    int more = 0;
    while (game.Frame() && more < 400) {
        engine.Input()->SetKey(KEY_Y, 0);
        ++more;
    }
    EXPECT_LT(more, 400);
    EXPECT_GT(more, 5);   // the page faded out first
    EXPECT_EQ(game.HasFatalError(), 0);
    EXPECT_EQ(FiveSplashLines(engine.Log()), 1) << engine.Log();
    game.Shutdown();
    g_pGame = nullptr;
}

// The whole program on the bundled data with a script: Escape on the login page, then Y.
TEST_F(StartUpScreensTest, TheProgramQuitsThroughTheQuitBoxWithStatusZero) {
    CTempUserFolder user;
    const tagProgramRun run = RunStartUpInProcess(user.Path(), "-windowed", "150 key 1 down\n152 key 1 up\n160 key 0x15 down\n162 key 0x15 up\n");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(FiveSplashLines(run.log), 1) << run.log;
}

namespace {
// A mirror of the bundled data without some files, in a folder of its own.
class CMirroredGame {
public:
    explicit CMirroredGame(const std::vector<std::string>& missing) {
        char pattern[] = "/tmp/km-mirror-XXXXXX";
        folder = ::mkdtemp(pattern) ? pattern : "";
        InterfaceTest::MirrorGameDataWithout(folder + "/Game", missing);
    }
    ~CMirroredGame() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path() const { return folder + "/Game"; }

private:
    std::string folder;
};
}  // namespace

// A splash that cannot be shown and game data that does not load end the program with a
// logged reason and status 1.
TEST(StartUpFailures, WhatEndsTheProgramEndsItWithStatusOne) {
    struct {
        const char* missing;
        const char* reason;
    } cases[] = {
        {"Data/Art2D/Interface/KM2003_Splash.tga", "Could not open screen 0"},
        {"Data/AISettings.txt", "Could not load the game data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        CMirroredGame game({c.missing});
        CTempUserFolder user;
        const tagProgramRun run = RunProgramBinary(user.Path(), {"-windowed"}, "2000 close\n", game.Path());
        EXPECT_EQ(run.exitCode, 1) << run.log;
        EXPECT_NE(run.log.find(c.reason), std::string::npos) << run.log;
    }
}
