#include "tests/ui/InterfaceFixture.h"
#include <filesystem>
#include <functional>
#include "engine/OrvelWorld.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/UIColorTable.h"
#include "ui/screens/Screen.h"

void InterfaceTest::SetUp() {
    engine = std::make_unique<CHeadlessEngine>(GameFolder());
    ASSERT_TRUE(engine->Ok());
    clock = std::make_unique<CSteppedClock>(100.0);
    Grfx()->SetVideoMode(1024, 768, 32);
    ResetUIColors();
    game = std::make_unique<CGame>();
    g_pGame = game.get();
    game->menuScene = g_pRender->CreateScene(0);
    game->previewScene = g_pRender->CreateScene(0);
    // DefaultJobs returns a reference to state shared between tests, so the original is kept for
    // TearDown to put back. Without that, these lambdas would stay in force for the next test.
    savedJobs = CUserInterface::DefaultJobs();
    tagInterfaceJobs& jobs = CUserInterface::DefaultJobs();
    jobs.loadGeneralFiles = [](std::atomic<float>* p) { p->store(1.0f); return 1; };
    jobs.startSession = [](const char*, const char*, std::atomic<float>*) { return SESSION_STARTUP_ERROR; };
    jobs.changeLevel = [](std::atomic<float>*) { return 0; };
    jobs.announceLevelStart = [](const char*) { return 1; };
    jobs.onLevelRequested = [](const char*, const float*, int) { return 0; };
    jobs.stopGame = [] {};
}

void InterfaceTest::TearDown() {
    ui.reset();
    CUserInterface::DefaultJobs() = savedJobs;
    // Cleared before the game is destroyed, so the global does not point at a dead object in
    // between.
    g_pGame = nullptr;
    game.reset();
    clock.reset();
    engine.reset();
}

CUserInterface* InterfaceTest::MakeInterface(int noBackground) {
    ui = std::make_unique<CUserInterface>();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(ui->Start(noBackground), 1) << engine->Log();
    return ui.get();
}

void InterfaceTest::Frame() {
    Grfx()->ClearCalls();
    game->frameTime = 0.02f;
    ui->Process();
    ui->Render();
    clock->Advance(0.02);
}

int InterfaceTest::FramesUntilScreen(int screen, int limit) {
    // The screen is checked before each frame, so no frame runs when it is already current.
    for (int i = 0; i < limit && ui->GetScreen() != screen; ++i) Frame();
    return ui->GetScreen() == screen;
}

CControlManager* InterfaceTest::Page() const {
    return ui && ui->GetScreenObject() ? ui->GetScreenObject()->GetPage() : nullptr;
}

CControl* InterfaceTest::Find(const char* name) const { return Page() ? Page()->FindControl(name) : nullptr; }

int InterfaceTest::ActiveGroup() const { return Page() ? Page()->GetActiveGroup() : -100; }

int InterfaceTest::TextsOf(const std::string& text) const {
    int n = 0;
    for (const tagGrfxCall& c : Grfx()->calls)
        if (c.kind == tagGrfxCall::TEXT && c.text == text) ++n;
    return n;
}

int InterfaceTest::Blits(int texture) const {
    int n = 0;
    for (const tagGrfxCall& c : Grfx()->calls)
        if ((c.kind == tagGrfxCall::BLIT || c.kind == tagGrfxCall::BLIT_MAPPED) && c.texture == texture) ++n;
    return n;
}

void InterfaceTest::MirrorGameDataWithout(const std::string& folder, const std::vector<std::string>& missing) {
    namespace fs = std::filesystem;
    const fs::path source = KM_GAME_DATA_DIR;
    auto skipped = [&](const fs::path& inner) {
        for (const std::string& m : missing)
            if (inner == fs::path(m).lexically_normal()) return true;
        return false;
    };
    auto onTheWay = [&](const fs::path& inner) {
        // The slash stops "Data/Art" from matching "Data/Art2D/x.tga", which shares its first
        // letters but lies in another folder.
        const std::string prefix = inner.generic_string() + "/";
        for (const std::string& m : missing)
            if (m.rfind(prefix, 0) == 0) return true;
        return false;
    };
    // Real folders along the way to the missing file, links for everything else.
    std::function<void(const fs::path&)> mirror = [&](const fs::path& relative) {
        fs::create_directories(fs::path(folder) / relative);
        for (const fs::directory_entry& entry : fs::directory_iterator(source / relative)) {
            const fs::path inner = relative / entry.path().filename();
            if (skipped(inner)) continue;
            // A folder holding a missing file has to be real: linked whole, it would still show
            // that file.
            if (entry.is_directory() && onTheWay(inner)) mirror(inner);
            else fs::create_symlink(entry.path(), fs::path(folder) / inner);
        }
    };
    mirror(fs::path());
}
