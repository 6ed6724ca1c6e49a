// The cost of one world step (senses, behaviour, path planning, physics and the pose of every
// animal) on each bundled level with its full population, and with twice and four times as
// many animals, with standing hunters among them for the senses to find. The draws are seeded at the level load, so every run steps the same animals.
// WorldStep steps back to back (a hot loop); WorldStepPaced sleeps a server frame (33 ms)
// between steps, as a dedicated server does, so caches go cold the way they do in play.
//   ./bench_world_step [--benchmark_filter=...]
// Counters: animals, hunters, per_animal_us (time per animal and step), frame_share_pct (the step as a
// share of the 33 ms server frame).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "BenchWorld.h"
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;

// The bundled level filled with its animals a number of times over, with standing hunters.
class CWorldBench {
public:
    CWorldBench(const std::string& level, int populations) : world("world", level), game(world.game) {
        if (!world.ok) return;
        for (int i = 1; i < populations; ++i)
            if (!game->CreateAllAnimalGroups()) return;
        PlaceHunters();
        ok = true;
    }
    benchworld::CBenchWorld world;
    bool ok = false;
    CGame* game = nullptr;
    int hunters = 0;

private:
    // A standing hunter 150 units from every tenth land animal: the senses see, hear and smell
    // them, and the predators may charge them.
    void PlaceHunters() {
        std::vector<std::vector<float>> spots;
        int n = 0;
        for (auto& [id, agent] : *game->GetAgentMap()) {
            if (agent->GetType(-1) != AGENT_ANIMAL || !agent->GetBody()) continue;
            if (n++ % 10 != 0) continue;
            const float* p = agent->GetBody()->GetPosition();
            spots.push_back({p[0] + 150.0f, p[2]});
        }
        const int32_t stats[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (const auto& spot : spots) {
            CHunter* h = game->SpawnRemoteHunter(1000 + hunters, 1000 + hunters, "Bench", "Bob", {}, {}, {}, stats);
            if (!h || !h->GetBody()) continue;
            const float at[3] = {spot[0], game->GetTerrainHeight(spot[0], spot[1], 0) + h->GetBody()->GetState()->eyeHeight, spot[1]};
            h->GetBody()->SetPosition(at);
            ++hunters;
        }
    }
};

// One level filled and settled, stepped once per iteration; sleeps between steps when paced.
void StepWorld(benchmark::State& state, bool paced) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    CWorldBench bench(*level, static_cast<int>(state.range(1)));
    if (!bench.ok) {
        state.SkipWithError("the bundled level could not be loaded and filled");
        return;
    }
    // Half a minute first, so that every animal has settled and is about its day.
    for (int i = 0; i < 900; ++i) {
        bench.game->UpdateAgents(static_cast<float>(kServerFrame));
        g_pRender->UpdateScene(-1);
    }
    const double animals = static_cast<double>(bench.game->GetAgentMap()->size() - static_cast<size_t>(bench.hunters));
    double seconds = 0.0;
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::duration<double>(kServerFrame));
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        bench.game->UpdateAgents(static_cast<float>(kServerFrame));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The rest of the frame, outside the counters: the scene lets the sounds and effects
        // the step left go once they are done, as a server frame does.
        g_pRender->UpdateScene(-1);
    }
    const double perStep = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["animals"] = animals;
    state.counters["hunters"] = bench.hunters;
    state.counters["per_animal_us"] = animals > 0.0 ? perStep / animals * 1e6 : 0.0;
    state.counters["frame_share_pct"] = perStep / kServerFrame * 100.0;
}

void WorldStep(benchmark::State& state) { StepWorld(state, false); }
void WorldStepPaced(benchmark::State& state) { StepWorld(state, true); }

void LevelsAndPopulations(benchmark::internal::Benchmark* b) {
    for (size_t level = 0; level < benchworld::LevelNames().size(); ++level)
        for (int populations : {1, 2, 4}) b->Args({static_cast<int64_t>(level), populations});
}
}  // namespace

BENCHMARK(WorldStep)->Apply(LevelsAndPopulations)->ArgNames({"level", "populations"})->Unit(benchmark::kMicrosecond);
// Two seconds of paced frames each; the counters hold only the steps' own time.
BENCHMARK(WorldStepPaced)
    ->Apply(LevelsAndPopulations)
    ->ArgNames({"level", "populations"})
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);
