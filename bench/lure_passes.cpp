// The cost of one frame in which every lure of 32 hunters makes its notification pass at once:
// each hunter has an active scent, three bait pieces and a placed electronic call, spread over
// each bundled level with its full population. The target is 1 ms (3 % of a 33 ms server frame).
//   ./bench_lure_passes [--benchmark_filter=...]
// Counters: animals, lures (passes per frame), frame_share_pct.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>
#include "BenchWorld.h"
#include "agents/Hunter.h"
#include "engine/OrvelModelInstance.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "items/ElectronicCall.h"
#include "items/Food.h"
#include "items/Scent.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;
constexpr int kHunters = 32;

struct tagLures {
    CScent* scent = nullptr;
    CFood* food = nullptr;
    CElectronicCall* device = nullptr;
};

class CLureBench {
public:
    explicit CLureBench(const std::string& level) : world("lures", level), game(world.game) {
        if (!world.ok) return;
        animals = static_cast<int>(game->GetAgentMap()->size());
        ok = PlaceHunters();
    }
    // Every pass of every lure, as the update does when each one's interval is up.
    void AllPasses() {
        for (tagLures& l : lures) {
            l.scent->NotifyAnimals(l.scent->GetOwner()->GetBody()->GetPosition(), CCall::PASS_WIND, 0);
            for (int i = 0; i < l.food->GetPieceCount(); ++i) {
                float q[3];
                if (l.food->GetPiece(i)->GetPosition(q)) l.food->NotifyAnimals(q, CCall::PASS_WIND, 1);
            }
            if (float* at = l.device->GetPlacedPosition()) l.device->NotifyAnimals(at, CCall::PASS_HORIZONTAL, 0);
        }
    }

    benchworld::CBenchWorld world;
    bool ok = false;
    CGame* game = nullptr;
    int animals = 0;
    int passes = 0;

private:
    // 32 hunters of other players spread over the level, each with its lures laid and active.
    bool PlaceHunters() {
        const int32_t stats[10] = {};
        const float half = static_cast<float>(game->GetMapCellsX()) * game->GetCellSize() * 0.4f;
        for (int n = 0; n < kHunters; ++n) {
            CHunter* h = game->SpawnRemoteHunter(1000 + n, 1000 + n, "Bench", "Bob",
                                                 {"Moose Lure Scent", "Bait Apples", "Electronic Caller"}, {0, 0, 0},
                                                 {nullptr, nullptr, nullptr}, stats);
            if (!h || !h->GetBody() || h->GetItemCount() < 3) return false;
            const float x = -half + 2.0f * half * static_cast<float>(n % 8) / 7.0f;
            const float z = -half + 2.0f * half * static_cast<float>(n / 8) / 3.0f;
            const float at[3] = {x, game->GetTerrainHeight(x, z, 0) + h->GetBody()->GetState()->eyeHeight, z};
            h->GetBody()->SetPosition(at);
            tagLures l;
            l.scent = dynamic_cast<CScent*>(h->GetItem(0));
            l.food = dynamic_cast<CFood*>(h->GetItem(1));
            l.device = dynamic_cast<CElectronicCall*>(h->GetItem(2));
            if (!l.scent || !l.food || !l.device) return false;
            l.scent->Use(0);
            for (int piece = 0; piece < 3; ++piece) {
                h->GetBody()->SetYaw(120.0f * static_cast<float>(piece));
                l.food->Use(0);
            }
            l.device->Use(0);
            if (l.food->GetPieceCount() != 3 || !l.device->GetDevice()) return false;
            passes += 5;
            lures.push_back(l);
        }
        return true;
    }

    std::vector<tagLures> lures;
};

void LurePasses(benchmark::State& state) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    CLureBench bench(*level);
    if (!bench.ok) {
        state.SkipWithError("the bundled level, its hunters or their lures could not be made");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.AllPasses();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["animals"] = bench.animals;
    state.counters["lures"] = bench.passes;
    state.counters["frame_share_pct"] = perFrame / kServerFrame * 100.0;
}

}  // namespace

BENCHMARK(LurePasses)->Apply(benchworld::Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
