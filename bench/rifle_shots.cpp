// Rifle shots per second on each bundled level with its full population and scenery: the
// local hunter fires the bundled "Bolt-Action .30-06" round a circle of headings and slight
// downward pitches, so shots cross open ground, scenery, water and animals. Each shot is the
// weapon's own: the trajectory from the drop table, the ray through the scene and what the
// first thing struck makes of it. The goal is 1500 shots a second on one core, a tenth of a
// 6.7 ms client frame per shot.
//   ./bench_rifle_shots [--benchmark_filter=...]
// Counters: agents (animals and the hunter on the level), shots_per_s, frame_share_pct (one
// shot as a share of a 6.7 ms client frame).
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>
#include "BenchWorld.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/EngineTypes.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "items/Weapon.h"

namespace {
constexpr double kClientFrame = 0.0067;   // seconds: a client frame at 150 frames a second

// The bundled level, settled for a few seconds, with the local hunter at its centre holding
// the rifle; one shot per iteration.
void RifleShots(benchmark::State& state) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    benchworld::CBenchWorld bench("shots", *level);
    if (!bench.ok) {
        state.SkipWithError("the bundled level could not be loaded");
        return;
    }
    CGame* game = bench.game;
    for (int i = 0; i < 150; ++i) game->UpdateAgents(1.0f / 30.0f);
    CHunterRecord record;
    record.name = "Bench";
    record.model = "Bob";
    record.items = {"Bolt-Action .30-06"};
    record.selectedItems = {0};
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    CHunterSpawn spawn;
    spawn.record = &record;
    if (!hunter->CreateHunter(spawn)) {
        state.SkipWithError("the hunter could not be made");
        return;
    }
    CWeapon* rifle = nullptr;
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) rifle = static_cast<CWeapon*>(hunter->GetItem(i));
    if (!rifle) {
        state.SkipWithError("the hunter carries no rifle");
        return;
    }
    const float* at = hunter->GetBody()->GetPosition();
    hunter->SetViewPosition(at[0], at[1] + 17.0f, at[2]);
    // 360 headings x 4 pitches (level to 6 degrees down), visited in turn.
    std::vector<float> directions;
    for (int pitch = 0; pitch < 4; ++pitch)
        for (int heading = 0; heading < 360; ++heading) {
            const float h = static_cast<float>(heading) * 3.14159265f / 180.0f;
            const float p = static_cast<float>(pitch) * 2.0f * 3.14159265f / 180.0f;
            directions.push_back(std::sin(h) * std::cos(p));
            directions.push_back(-std::sin(p));
            directions.push_back(std::cos(h) * std::cos(p));
        }
    OrvelSrand(7);
    size_t next = 0;
    for (auto _ : state) {
        hunter->SetViewDirection(directions[next], directions[next + 1], directions[next + 2]);
        next = (next + 3) % directions.size();
        rifle->FireShot();
    }
    const double agents = static_cast<double>(game->GetAgentMap()->size());
    state.counters["agents"] = agents;
    state.counters["shots_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frame_share_pct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kClientFrame / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(RifleShots)->Apply(benchworld::Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
