// The holders' share of a frame: the world update of 32 bundled ATVs and 32 bundled horses,
// half of each driven or ridden at full speed across the ground, half parked, on every bundled
// level with its animals. One iteration is one frame of all 64 (ground queries, chassis and
// wheels, gaits and blends, the riders' seats).
//   ./bench_holders_world [--benchmark_filter=...]
// Counters: vehicles, horses, per_holder_us, frame_share_pct (the update as a share of the 33 ms
// server frame; the aim is below 2 %).
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>
#include "BenchWorld.h"
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/ItemFactory.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;
constexpr float kDt = 1.0f / 30.0f;
constexpr int kOwners = 32;

struct tagRide {
    CHunter* owner = nullptr;
    CItem* item = nullptr;
    bool driven = false;
    float heading = 0.0f;
};

void Holders(benchmark::State& state) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    benchworld::CBenchWorld world("holders", *level);
    if (!world.ok) {
        state.SkipWithError("the level did not load");
        return;
    }
    CGame* game = world.game;
    CDatabase* db = game->GetDatabase();
    int atvId = -1, horseId = -1;
    CItemProfile* atv = db->GetItemProfile("ATV", &atvId);
    CItemProfile* horse = db->GetItemProfile("Horse", &horseId);
    if (!atv || !horse) {
        state.SkipWithError("no bundled ATV or horse");
        return;
    }
    game->SetMatchTime(1.0f);
    std::vector<tagRide> rides;
    const int32_t stats[10] = {};
    for (int i = 0; i < kOwners; ++i) {
        CHunter* h = game->SpawnRemoteHunter(2000 + i, 2000 + i, "Bench", "Bob", {}, {}, {}, stats);
        if (!h || !h->GetBody()) continue;
        // Owners in a ring 400 units out, each with an ATV and a horse made for him.
        const float a = 6.2831855f * static_cast<float>(i) / kOwners;
        h->spawnX = 400.0f * std::cos(a);
        h->spawnZ = 400.0f * std::sin(a);
        const float at[3] = {h->spawnX, game->GetTerrainHeight(h->spawnX, h->spawnZ, 0) + h->GetBody()->GetState()->eyeHeight,
                             h->spawnZ};
        h->GetBody()->SetPosition(at);
        for (CItemProfile* p : {atv, horse}) {
            CItem* item = CreateItem(p, p == atv ? atvId : horseId, h);
            if (!item) continue;
            h->items.push_back(item);
            const bool driven = (i % 2 == 0) == (p == atv);
            if (driven) {
                h->action = HUNTER_ACTION_DRIVE;
                h->actionTarget = static_cast<int>(h->items.size()) - 1;
                h->DoAction();
            }
            rides.push_back({h, item, driven && h->GetHolder() == item, a * 57.29578f});
        }
    }
    int vehicles = 0, horses = 0;
    for (const tagRide& r : rides) (r.item->GetType(-1) == ITEM_HORSE ? horses : vehicles) += 1;
    if (vehicles != kOwners || horses != kOwners) {
        state.SkipWithError("not every ATV and horse could be made");
        return;
    }
    for (auto _ : state) {
        for (tagRide& r : rides) {
            if (r.driven) {
                // At full speed along its heading, turning gently: the body moves as the physics would.
                CPhysicsBody* body = r.owner->GetBody();
                r.heading += 10.0f * kDt;
                body->SetYaw(r.heading);
                const float speed = body->GetState()->maxSpeed;
                const float v[3] = {speed * std::sin(r.heading * 0.017453f), 0.0f, speed * std::cos(r.heading * 0.017453f)};
                body->SetVelocity(v);
                const float* p = body->GetPosition();
                const float next[3] = {p[0] + v[0] * kDt, game->GetTerrainHeight(p[0], p[2], 0) + body->GetState()->eyeHeight,
                                       p[2] + v[2] * kDt};
                body->SetPosition(next);
                body->SetControl(PHYS_FORWARD, 1.0f);
                body->SetControl(PHYS_SPEED, 1.0f);
                r.owner->UpdateSpeed();
            }
            r.item->AdvanceTime(kDt);
            r.item->UpdateWorld();
        }
    }
    state.counters["vehicles"] = vehicles;
    state.counters["horses"] = horses;
    state.counters["per_holder_us"] =
        benchmark::Counter(static_cast<double>(rides.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frame_share_pct"] =
        benchmark::Counter(kServerFrame / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(Holders)->Apply(benchworld::Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
