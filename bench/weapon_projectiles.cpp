// The other weapons' shots on each bundled level with its full population and scenery: a
// load of 12 pellets from the bundled "Pump Shotgun 12 Gauge", each traced along its own path,
// and one client frame of 50 arrows in flight from the "Compound Bow". Between iterations the
// scene is updated (untimed), so what the shots leave lives as long as in play. The goal for each is a
// tenth of a 6.7 ms client frame.
//   ./bench_weapon_projectiles [--benchmark_filter=...]
// Counters: agents (animals and the hunter on the level), frame_share_pct (one iteration as a
// share of a 6.7 ms client frame).
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>
#include "BenchWorld.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "items/Bow.h"
#include "items/Shotgun.h"

namespace {
constexpr double kClientFrame = 0.0067;   // seconds: a client frame at 150 frames a second

// The local hunter at the level's centre, settled for a few seconds, holding one weapon; the
// weapon, or null.
CItem* HunterWith(benchmark::State& state, benchworld::CBenchWorld& bench, const char* item, CHunterRecord* record) {
    CGame* game = bench.game;
    for (int i = 0; i < 150; ++i) game->UpdateAgents(1.0f / 30.0f);
    record->name = "Bench";
    record->model = "Bob";
    record->items = {item};
    record->selectedItems = {0};
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    CHunterSpawn spawn;
    spawn.record = record;
    if (!hunter->CreateHunter(spawn)) {
        state.SkipWithError("the hunter could not be made");
        return nullptr;
    }
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) {
            const float* at = hunter->GetBody()->GetPosition();
            hunter->SetViewPosition(at[0], at[1] + 17.0f, at[2]);
            return hunter->GetItem(i);
        }
    state.SkipWithError("the hunter carries no such weapon");
    return nullptr;
}

// Directions round a circle of headings at a pitch (degrees, positive up).
std::vector<float> Circle(float pitchDegrees) {
    std::vector<float> directions;
    const float p = pitchDegrees * 3.14159265f / 180.0f;
    for (int heading = 0; heading < 360; ++heading) {
        const float h = static_cast<float>(heading) * 3.14159265f / 180.0f;
        directions.push_back(std::sin(h) * std::cos(p));
        directions.push_back(std::sin(p));
        directions.push_back(std::cos(h) * std::cos(p));
    }
    return directions;
}

void Report(benchmark::State& state, CGame* game) {
    state.counters["agents"] = static_cast<double>(game->GetAgentMap()->size());
    state.counters["frame_share_pct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kClientFrame / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One shot of 12 pellets per iteration, round the circle, slightly down.
void ShotgunShot(benchmark::State& state) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    benchworld::CBenchWorld bench("projectiles", *level);
    if (!bench.ok) {
        state.SkipWithError("the bundled level could not be loaded");
        return;
    }
    CHunterRecord record;
    auto* gun = static_cast<CShotgun*>(HunterWith(state, bench, "Pump Shotgun 12 Gauge", &record));
    if (!gun) return;
    gun->GetProfile()->reals[ITEM_SHOTS_PER_FIRE] = 12;
    CHunter* hunter = gun->GetOwner();
    const std::vector<float> directions = Circle(-2.0f);
    OrvelSrand(7);
    size_t next = 0;
    for (auto _ : state) {
        hunter->SetViewDirection(directions[next], directions[next + 1], directions[next + 2]);
        next = (next + 3) % directions.size();
        gun->FireShot();
        // Outside the timing, the second until the next shot (the pump's): the weapon lets
        // its water splashes go and the scene its sounds and effects, as in play. Shots
        // back to back without it would pile up thousands of splashes for every ray to walk.
        state.PauseTiming();
        gun->AdvanceTime(1.0f);
        gun->Update();
        g_pRender->UpdateScene(-1);
        state.ResumeTiming();
    }
    Report(state, bench.game);
}

// One client frame of 50 arrows in flight per iteration; arrows that struck or left are
// replaced outside the timing.
void ArrowsInFlight(benchmark::State& state) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    benchworld::CBenchWorld bench("projectiles", *level);
    if (!bench.ok) {
        state.SkipWithError("the bundled level could not be loaded");
        return;
    }
    CHunterRecord record;
    auto* bow = static_cast<CBow*>(HunterWith(state, bench, "Compound Bow", &record));
    if (!bow) return;
    CHunter* hunter = bow->GetOwner();
    const std::vector<float> directions = Circle(8.0f);
    OrvelSrand(7);
    size_t next = 0;
    auto topUp = [&] {
        while (bow->GetArrows().size() < 50) {
            hunter->SetViewDirection(directions[next], directions[next + 1], directions[next + 2]);
            next = (next + 3) % directions.size();
            bow->LaunchArrow();
            if (bow->GetArrows().empty()) return;   // no arrow model
        }
    };
    topUp();
    for (auto _ : state) {
        bow->AdvanceTime(static_cast<float>(kClientFrame));
        bow->UpdateArrows();
        state.PauseTiming();
        g_pRender->UpdateScene(-1);
        topUp();
        state.ResumeTiming();
    }
    Report(state, bench.game);
}

}  // namespace

BENCHMARK(ShotgunShot)->Apply(benchworld::Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrowsInFlight)->Apply(benchworld::Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
