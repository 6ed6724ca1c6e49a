// The splash screen's data load with its progress thread drawing the page, against the
// same load alone. The drawing may cost at most 10% of the load.
//   ./bench_splash_load
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressJob.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"
#include "ui/screens/SplashScreen.h"

namespace {
// The headless engine on the bundled data and a game object to load into.
class CSplashBench {
public:
    CSplashBench() {
        char pattern[] = "/tmp/kmbench-splash-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        home = made ? made : "/tmp/kmbench-splash";
        ::setenv("KESTRELMARK_HOME", home.c_str(), 1);
        ::setenv("KESTRELMARK_VIDEO", "null", 1);
        ::unsetenv("KESTRELMARK_SCRIPT");
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        if (!g_pOrvel) return;
        InstallEngineSystems(g_pOrvel);
        g_pLog->SetOutputMode(0);
        game = new CGame;
        g_pGame = game;
        LoadUIColors();
        ui = std::make_unique<CUserInterface>();
        splash = std::make_unique<CSplashScreen>(ui.get());
        ok = splash->Create();
    }
    ~CSplashBench() {
        splash.reset();
        ui.reset();
        delete game;
        g_pGame = nullptr;
        if (g_pOrvel) {
            DestroyOrvel(g_pOrvel);
            g_pOrvel = nullptr;
            ClearEngineSystems();
        }
    }
    const std::string& Home() const { return home; }
    void DrawOnce() { CProgressJob::DrawPage(splash->GetPage()); }
    // One load into a fresh database, with or without the progress thread.
    int Load(int withThread) {
        delete game->database;
        game->database = new CDatabase;
        if (!withThread) return game->LoadGeneralFiles(ui->GetProgress());
        CControlManager* page = splash->GetPage();
        auto* bar = static_cast<CProgressBar*>(page->FindControl("P_PROGRESS"));
        CProgressJob job(ui.get(), CSplashScreen::REDRAW_PERIOD_MS, CSplashScreen::REDRAW_STEP, [page, bar](float value) {
            bar->SetValue(value);
            CProgressJob::DrawPage(page);
        });
        return job.Run([this] { return game->LoadGeneralFiles(ui->GetProgress()); });
    }

    int ok = 0;

private:
    std::string home;
    CGame* game = nullptr;
    std::unique_ptr<CUserInterface> ui;
    std::unique_ptr<CSplashScreen> splash;
};

// One engine for both cases (the engine's log keeps its file for the process); its user
// folder goes when the program ends.
CSplashBench& Bench() {
    static CSplashBench* bench = [] {
        auto* made = new CSplashBench;
        static std::string home = made->Home();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
        return made;
    }();
    return *bench;
}

void SplashLoad(benchmark::State& state) {
    CSplashBench& bench = Bench();
    if (!bench.ok) {
        state.SkipWithError("the splash page could not be made on the bundled data");
        return;
    }
    const int withThread = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!bench.Load(withThread)) {
            state.SkipWithError("the bundled data did not load");
            return;
        }
    }
    state.SetLabel(withThread ? "with the progress thread drawing" : "load alone");
}
}  // namespace

BENCHMARK(SplashLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// One redraw of the splash page as the thread does it (the cost the thread adds per redraw).
void SplashRedraw(benchmark::State& state) {
    CSplashBench& bench = Bench();
    for (auto _ : state) bench.DrawOnce();
}
}  // namespace

BENCHMARK(SplashRedraw)->Unit(benchmark::kMicrosecond);
