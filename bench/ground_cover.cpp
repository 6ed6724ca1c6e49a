// The client's share of a frame for the world around the player, on the largest bundled level
// with "Ground Objects" 2 and 10,000 live footstep marks: the ground-cover and mark pass of a
// frame in which the camera stays in its cell (target: 1 ms, 3 % of a 33 ms frame), the same
// pass when the camera steps into the next row of cells (a row is filled), and one quadtree
// look-up of the marks near the camera beside a walk over all of them (target: 10 x faster).
//   ./bench_ground_cover [--benchmark_filter=...]
// Counters: marks, cover (instances standing), frame_share_pct, speedup.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>
#include "BenchWorld.h"
#include "data/ConfigBlock.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Systems.h"
#include "game/FootstepMark.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/Quadtree.h"
#include "session/GameClient.h"

namespace {
constexpr double kFrame = 1.0 / 30.0;
constexpr int kMarks = 10000;

// The largest bundled level by its cell count.
std::string LargestLevel() {
    std::string best;
    long bestCells = -1;
    for (const std::string& name : benchworld::LevelNames()) {
        benchworld::CBenchWorld probe("ground-probe", name);
        if (!probe.ok) continue;
        const long cells = static_cast<long>(probe.game->GetMapCellsX()) * probe.game->GetMapCellsZ();
        if (cells > bestCells) {
            bestCells = cells;
            best = name;
        }
    }
    return best;
}

class CCoverBench {
public:
    explicit CCoverBench(const std::string& level) : world("ground-cover", level) {
        if (!world.ok || !g_pGameClient || !g_pRender) return;
        client = g_pGameClient;
        if (!client->Start()) return;
        client->SetPlayState(PLAY_RUNNING);
        g_Config.groundObjects = 2;
        client->InitDifficultyParams();
        x = 0.0f;
        z = 0.0f;
        Camera(0.0f);
        const int mark = g_pRender->LoadResource("Data\\Hunters\\Common\\Footsteps\\LeftFoot.lay");
        if (mark < 0) return;
        client->SetFrameTime(1.0f, 1.0f, 0.0f);
        OrvelSrand(7);
        const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // A trail density that puts a few hundred marks within 500 of the camera.
        for (int i = 0; i < kMarks; ++i) {
            const float r = 7000.0f * std::sqrt(static_cast<float>(OrvelRand()) / ORVEL_RAND_MAX);
            const float a = 6.2831853f * static_cast<float>(OrvelRand()) / ORVEL_RAND_MAX;
            const float px = x + r * std::cos(a), pz = z + r * std::sin(a);
            const float p[3] = {px, world.game->GetTerrainHeight(px, pz, 0), pz};
            client->PlayPositionalSound(p, m, 1.5f, 1.0e6f, mark);
        }
        client->SetFrameTime(60.0f, 60.0f, 0.0f);
        Pass();   // fills the window and loads the near marks
        ok = static_cast<int>(client->GetSurroundings().marks.size()) == kMarks;
    }
    void Camera(float dz) {
        const float p[3] = {x, world.game->GetTerrainHeight(x, z + dz, 0) + 17.0f, z + dz};
        g_pRender->SetCameraPosition(p);
    }
    void Pass() {
        client->UpdateScene();
        client->UpdateFootstepMarks();
    }
    int Cover() {
        int n = 0;
        for (auto& cell : client->GetSurroundings().coverCells) n += static_cast<int>(cell.second.size());
        return n;
    }

    benchworld::CBenchWorld world;
    CGameClient* client = nullptr;
    bool ok = false;
    float x = 0.0f, z = 0.0f;
};

CCoverBench* Bench() {
    static CCoverBench* bench = new CCoverBench(LargestLevel());
    return bench;
}

void Report(benchmark::State& state, CCoverBench* bench, double seconds) {
    const double perFrame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["marks"] = static_cast<double>(bench->client->GetSurroundings().marks.size());
    state.counters["cover"] = bench->Cover();
    state.counters["frame_share_pct"] = perFrame / kFrame * 100.0;
}

void SteadyFrame(benchmark::State& state) {
    CCoverBench* bench = Bench();
    if (!bench->ok) {
        state.SkipWithError("the largest bundled level, its ground cover or its marks could not be made");
        return;
    }
    bench->Camera(0.0f);
    bench->Pass();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench->Pass();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, bench, seconds);
}

// The camera steps one cell north and back: every frame leaves a row and fills a new one.
void NewRowFrame(benchmark::State& state) {
    CCoverBench* bench = Bench();
    if (!bench->ok) {
        state.SkipWithError("the largest bundled level, its ground cover or its marks could not be made");
        return;
    }
    const float cell = bench->world.game->GetCellSize();
    int side = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        side ^= 1;
        bench->Camera(side ? cell : 0.0f);
        const auto start = std::chrono::steady_clock::now();
        bench->Pass();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench->Camera(0.0f);
    Report(state, bench, seconds);
}

// One look-up of the marks within 500 of the camera: through the quadtree, and by a walk over
// every mark with the same distance test.
void MarkLookup(benchmark::State& state) {
    CCoverBench* bench = Bench();
    if (!bench->ok) {
        state.SkipWithError("the largest bundled level, its ground cover or its marks could not be made");
        return;
    }
    CClientSurroundings& s = bench->client->GetSurroundings();
    float camera[3];
    g_pRender->GetCameraPosition(camera);
    std::vector<CQuadtreeObject*> found;
    std::vector<CFootstepMark*> walked;
    found.reserve(kMarks);
    walked.reserve(kMarks);
    double tree = 0.0, walk = 0.0;
    const float reach = CFootstepMark::NEAR_RANGE * CFootstepMark::NEAR_RANGE;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        s.quadtree->Query(camera, CFootstepMark::NEAR_RANGE, found, 1);
        benchmark::DoNotOptimize(found.data());
        auto mid = std::chrono::steady_clock::now();
        walked.clear();
        for (CFootstepMark* mark : s.marks) {
            const float* p = mark->GetPosition();
            const float dx = p[0] - camera[0], dz = p[2] - camera[2];
            if (dx * dx + dz * dz <= reach) walked.push_back(mark);
        }
        benchmark::DoNotOptimize(walked.data());
        auto end = std::chrono::steady_clock::now();
        tree += std::chrono::duration<double>(mid - start).count();
        walk += std::chrono::duration<double>(end - mid).count();
    }
    state.counters["marks"] = static_cast<double>(s.marks.size());
    state.counters["near"] = static_cast<double>(walked.size());
    state.counters["speedup"] = tree > 0.0 ? walk / tree : 0.0;
}

}  // namespace

BENCHMARK(SteadyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(NewRowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(MarkLookup)->Unit(benchmark::kMicrosecond);
