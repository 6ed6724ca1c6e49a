// One frame of each menu screen on the road into a hunt and out of it, on the bundled data:
// headless against a budget of 1 ms a frame, or drawn by the sdl backend in an 800 x 600
// window, reported in frames per second beside an empty frame's (clear and swap only), the
// last frame of each saved as a JPEG in the folder KM_BENCH_SHOTS names, if set.
// BM_MenuScreenStep is the frame the program's menu loop runs (the game's whole step: clock,
// wind, the scenes' animations, the interface, music), without the loop's wait at its frame
// cap; BM_MenuScreenFrame only processes and draws the interface, so models in its views
// stand still. vs_empty: the screen's rate over the empty frame's, from their median frames
// in blocks that take turns after the timed run.
//   ./bench_menu_screens
//   KM_BENCH_VIDEO=sdl xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_menu_screens
// The sdl backend keeps the page from frame to frame and draws again only what changed;
// KM_BENCH_WHOLE=1 has it draw every frame whole, as before; KM_BENCH_COMPARED=1 has it
// draw a scene view whole and compare its pixels instead of drawing only where its pieces
// moved (moved: views a frame drawn so); KM_BENCH_LAYERED=1 has it draw such a view into a
// layer of its own laid over the page, not straight onto the page (direct: views a frame
// drawn so; late: of them drawn again into their layers). lp_threads: the rasteriser
// threads of Mesa's software renderer, LP_NUM_THREADS or (its default) one per processor.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Time.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"
#include "BenchWorld.h"

namespace {
class CMenuBench {
public:
    CMenuBench() {
        // A user folder of its own, removed at exit.
        ::setenv("KESTRELMARK_HOME", benchworld::Home("menus").c_str(), 1);
        const char* video = std::getenv("KM_BENCH_VIDEO");
        sdl = video && std::strcmp(video, "sdl") == 0;
        ::setenv("KESTRELMARK_VIDEO", sdl ? "sdl" : "null", 1);
        ::unsetenv("KESTRELMARK_SCRIPT");
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        if (!g_pOrvel) return;
        InstallEngineSystems(g_pOrvel);
        g_pLog->SetOutputMode(0);
        if (const char* step = std::getenv("KM_BENCH_STEP")) fixedStep = static_cast<float>(std::atof(step));
        CBackend* backend = g_pRender ? g_pRender->GetBackend() : nullptr;
        if (sdl && backend && std::strcmp(backend->GetName(), "sdl") == 0) {
            window = static_cast<CSdlBackend*>(backend);
            const char* whole = std::getenv("KM_BENCH_WHOLE");
            if (whole && *whole && *whole != '0') window->SetKeptPages(0);
            const char* compared = std::getenv("KM_BENCH_COMPARED");
            if (compared && *compared && *compared != '0') window->SetMovedViews(0);
            const char* layered = std::getenv("KM_BENCH_LAYERED");
            if (layered && *layered && *layered != '0') window->SetDirectViews(0);
        }
        game = new CGame;
        g_pGame = game;
        game->menuScene = g_pRender->CreateScene(0);
        game->previewScene = g_pRender->CreateScene(0);
        game->database = new CDatabase;
        game->database->LoadLevels("Data\\Levels");
        game->database->SelectPlayer(game->database->AddPlayer("Bench"));
        game->levelIndex = 0;
        game->cellSize = 40.0f;
        game->mapCellsX = game->mapCellsZ = 256;
        CPlayerResult winner;
        winner.name = "Bench";
        winner.trophies = 1;
        winner.bestTrophyPoints = 90;
        winner.totalPoints = 90;
        results = {winner, winner};
        LoadUIColors();
        ui = std::make_unique<CUserInterface>();
        ok = ui->Start(0);
        game->menuInterface = ui.get();
    }
    ~CMenuBench() {
        if (game) game->menuInterface = nullptr;
        ui.reset();
        delete game;
        g_pGame = nullptr;
        if (g_pOrvel) {
            DestroyOrvel(g_pOrvel);
            g_pOrvel = nullptr;
            ClearEngineSystems();
        }
    }
    int Open(int screen) {
        ui->SetPlayerResults(results);
        return ok && ui->OpenScreen(screen);
    }
    // The interface's part of a menu frame as the game's step draws it.
    void Frame() {
        if (!g_pRender->BeginFrame()) return;
        if (g_pRender->BeginScene(1)) {
            ui->Process();
            g_pRender->RenderScene(game->menuScene >= 0 ? game->menuScene : 0);
            ui->Render();
            g_pRender->EndScene();
        }
        g_pRender->PresentFrame();
        g_pRender->UpdateInput();
        g_pRender->EndFrame();
    }
    // The program's menu frame: the game's step, its frame time from the clock as the loop
    // takes it (at most a tenth of a second).
    // KM_BENCH_STEP=<seconds>: every step that long instead, so that a profile, whose clock
    // runs slow, sees the scenes move as far a frame as at full speed.
    void Step() {
        const double now = GetTimeDouble();
        game->frameTime = lastStep > 0.0 ? static_cast<float>(std::min(now - lastStep, 0.1)) : 0.0f;
        lastStep = now;
        if (fixedStep > 0.0f) game->frameTime = fixedStep;
        game->Step();
    }
    // Clear and swap only, through the same calls: the most a menu frame could run at.
    void EmptyFrame() {
        if (!g_pRender->BeginFrame()) return;
        if (g_pRender->BeginScene(1)) g_pRender->EndScene();
        g_pRender->PresentFrame();
        g_pRender->UpdateInput();
        g_pRender->EndFrame();
    }
    // Counters of an sdl run: frames per second, the share of frames drawn from the kept
    // page, of those shown in parts and the copies they took, 2-D draw calls a frame, and the
    // rasteriser threads.
    void Report(benchmark::State& state, int keptBefore, int partsBefore, int copiesBefore, int drawsBefore, int movedBefore, int directBefore, int lateBefore) const {
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        if (window && state.iterations() > 0) {
            state.counters["kept"] = static_cast<double>(window->GetKeptFrames() - keptBefore) / static_cast<double>(state.iterations());
            // Of them, shown by copying only the parts drawn again.
            state.counters["parts"] = static_cast<double>(window->GetPartPresents() - partsBefore) / static_cast<double>(state.iterations());
            // The copies to the window a frame took, each waiting for the display.
            state.counters["copies"] = static_cast<double>(window->GetPartCopies() - copiesBefore) / static_cast<double>(state.iterations());
            // The share of the screen the last kept frame drew again.
            state.counters["draws"] = static_cast<double>(DrawCalls() - drawsBefore) / static_cast<double>(state.iterations());
            // Scene views a frame drawn only where their pieces moved.
            state.counters["moved"] = static_cast<double>(window->GetMovedViewDraws() - movedBefore) / static_cast<double>(state.iterations());
            state.counters["direct"] = static_cast<double>(window->GetDirectViewDraws() - directBefore) / static_cast<double>(state.iterations());
            state.counters["late"] = static_cast<double>(window->GetLateViewDraws() - lateBefore) / static_cast<double>(state.iterations());
            state.counters["redrawn"] = static_cast<double>(window->GetPage().GetRedrawnPixels()) /
                                        (static_cast<double>(window->GetVideoWidth()) * window->GetVideoHeight());
        }
        const char* threads = std::getenv("LP_NUM_THREADS");
        state.counters["lp_threads"] = threads && *threads ? std::atof(threads) : static_cast<double>(std::thread::hardware_concurrency());
    }
    int KeptFrames() const { return window ? window->GetKeptFrames() : 0; }
    int MovedViews() const { return window ? window->GetMovedViewDraws() : 0; }
    int DirectViews() const { return window ? window->GetDirectViewDraws() : 0; }
    int LateViews() const { return window ? window->GetLateViewDraws() : 0; }
    int PartPresents() const { return window ? window->GetPartPresents() : 0; }
    int PartCopies() const { return window ? window->GetPartCopies() : 0; }
    // 2-D draw calls so far.
    int DrawCalls() const { return window && window->GetGlContext() ? window->GetGlContext()->GetDrawCalls2D() : 0; }
    // The empty frame's time over the screen's frame's (by FRAME), each the median of its
    // frames in blocks that take turns, so that both see the machine alike: its speed swings
    // from one second to the next, and a frame now and then waits on the host. The frames
    // after a switch are left out (the page is drawn whole again after empty frames, and an
    // empty frame after a page draws the window whole).
    template <void (CMenuBench::*FRAME)()>
    double ShareOfEmpty() {
        if (!sdl) return 0.0;
        constexpr int ROUNDS = 10, BLOCK = 30, SETTLE = 6;
        std::vector<double> empty, screen;
        auto block = [this](void (CMenuBench::*frame)(), std::vector<double>& times) {
            for (int i = 0; i < SETTLE; ++i) (this->*frame)();
            for (int i = 0; i < BLOCK; ++i) {
                const double start = GetTimeDouble();
                (this->*frame)();
                times.push_back(GetTimeDouble() - start);
            }
        };
        for (int r = 0; r < ROUNDS; ++r) {
            block(&CMenuBench::EmptyFrame, empty);
            block(FRAME, screen);
        }
        auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        const double e = median(empty), f = median(screen);
        return f > 0.0 ? e / f : 0.0;
    }
    // KM_BENCH_SHOTS=<folder>: the screen's last frame saved there as <name>.jpg to look at.
    void Shot(const std::string& name) const {
        const char* folder = std::getenv("KM_BENCH_SHOTS");
        if (window && folder && *folder) window->SaveScreenshot((std::string(folder) + "/" + name + ".jpg").c_str());
    }
    int ok = 0;
    bool sdl = false;

private:
    double lastStep = 0.0;
    float fixedStep = 0.0f;
    CGame* game = nullptr;
    CSdlBackend* window = nullptr;
    std::unique_ptr<CUserInterface> ui;
    std::vector<CPlayerResult> results;
};

CMenuBench& Bench() {
    // Left to the process's end: the engine's own tables are statics that may be gone before
    // a static bench would release its resources into them.
    static CMenuBench* bench = new CMenuBench;
    return *bench;
}

// The timed loops' frames go through here, so that a profile can count them alone, past the
// warm-up: valgrind --tool=callgrind --toggle-collect='*TimedFrame*', LP_NUM_THREADS=0 to have
// the software renderer draw in the calling thread, KM_BENCH_STEP=0.01 for the scenes' steps.
template <void (CMenuBench::*FRAME)()>
[[gnu::noinline]] void TimedFrame(CMenuBench& bench) {
    (bench.*FRAME)();
}

// A screen's frames, by the bench's frame (Frame or Step).
template <void (CMenuBench::*FRAME)()>
void MenuScreen(benchmark::State& state) {
    CMenuBench& bench = Bench();
    if (!bench.Open(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the screen could not be opened");
        return;
    }
    for (int i = 0; i < 20; ++i) (bench.*FRAME)();   // past the fade-in
    const int kept = bench.KeptFrames(), parts = bench.PartPresents(), copies = bench.PartCopies(), draws = bench.DrawCalls();
    const int moved = bench.MovedViews(), direct = bench.DirectViews(), late = bench.LateViews();
    for (auto _ : state) TimedFrame<FRAME>(bench);
    bench.Shot(std::string(FRAME == &CMenuBench::Step ? "step" : "frame") + "-" + std::to_string(state.range(0)));
    if (bench.sdl) {
        bench.Report(state, kept, parts, copies, draws, moved, direct, late);
        // Once a screen: the benchmark runs the screen again for its count of iterations.
        static std::map<int, double> shares;
        const int screen = static_cast<int>(state.range(0));
        if (!shares.count(screen)) shares[screen] = bench.template ShareOfEmpty<FRAME>();
        state.counters["vs_empty"] = shares[screen];
    } else {
        state.counters["budget_ms"] = 1.0;
    }
}

void BM_MenuScreenFrame(benchmark::State& state) { MenuScreen<&CMenuBench::Frame>(state); }
void BM_MenuScreenStep(benchmark::State& state) { MenuScreen<&CMenuBench::Step>(state); }

void BM_EmptyFrame(benchmark::State& state) {
    CMenuBench& bench = Bench();
    if (!bench.ok) {
        state.SkipWithError("the menus could not be started");
        return;
    }
    for (int i = 0; i < 20; ++i) bench.EmptyFrame();
    const int kept = bench.KeptFrames(), parts = bench.PartPresents(), copies = bench.PartCopies(), draws = bench.DrawCalls();
    const int moved = bench.MovedViews(), direct = bench.DirectViews(), late = bench.LateViews();
    for (auto _ : state) TimedFrame<&CMenuBench::EmptyFrame>(bench);
    if (bench.sdl) bench.Report(state, kept, parts, copies, draws, moved, direct, late);
}
}  // namespace

BENCHMARK(BM_EmptyFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);
static void Screens(benchmark::internal::Benchmark* b) {
    b->ArgName("screen");
    for (int screen : {SCREEN_LOGIN, SCREEN_MAIN_MENU, SCREEN_QUICK_HUNT, SCREEN_LOCATION, SCREEN_LOCKER, SCREEN_CHOOSE_MAP_LOCATION,
                       SCREEN_TROPHY_ROOM, SCREEN_HUNT_SUMMARY})
        b->Arg(screen);
}
BENCHMARK(BM_MenuScreenFrame)->Apply(Screens)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuScreenStep)->Apply(Screens)->UseRealTime()->Unit(benchmark::kMicrosecond);
