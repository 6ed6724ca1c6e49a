// The cost of one world step (agents and physics) on a bundled level with its full
// population, and with twice and four times as many animals.
//   ./bench_world_step [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
const char* const kLevel = "Moose River Flats";

// The headless engine on the bundled data (the build's Game folder), a game object with a
// current player, and a level filled with its animals a number of times over.
class CWorldBench {
public:
    explicit CWorldBench(int populations) {
        char pattern[] = "/tmp/kmbench-world-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        home = made ? made : "/tmp/kmbench-world";
        ::setenv("KESTRELMARK_HOME", home.c_str(), 1);
        ::setenv("KESTRELMARK_VIDEO", "null", 1);
        ::unsetenv("KESTRELMARK_SCRIPT");
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        if (!g_pOrvel) return;
        InstallEngineSystems(g_pOrvel);
        g_pLog->SetOutputMode(0);
        game = new CGame;
        g_pGame = game;
        game->database = new CDatabase;
        game->physics = new CFPSPhysics;
        std::atomic<float> progress{0.0f};
        if (!game->LoadGeneralFiles(&progress)) return;
        CDatabase* db = game->GetDatabase();
        const int player = db->AddPlayer("Bench");
        db->SelectPlayer(player);
        CPlayerProfile* profile = db->GetPlayerProfile();
        if (!profile) return;
        profile->location = 0;
        for (int i = 0; i < db->GetLevelCount(); ++i)
            if (db->GetLevel(i)->description && std::strcmp(db->GetLevel(i)->description, kLevel) == 0) profile->location = i;
        g_pGameServer = new CGameServer;
        g_pGameClient = new CGameClient(1);
        game->levelSeed = 2024;   // the same population each run
        if (!game->ChangeLevel(nullptr)) return;
        for (int i = 1; i < populations; ++i)
            if (!game->CreateAllAnimalGroups()) return;
        ok = true;
    }
    ~CWorldBench() {
        if (game) {
            game->RemoveAllAgents();
            game->UnloadLevel(0);
            delete game;   // stops the session objects too
        }
        g_pGame = nullptr;
        COrvel* orvel = g_pOrvel;
        ClearEngineSystems();
        if (orvel) DestroyOrvel(orvel);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    bool ok = false;
    CGame* game = nullptr;
    std::string home;
};

void WorldStep(benchmark::State& state) {
    CWorldBench bench(static_cast<int>(state.range(0)));
    if (!bench.ok) {
        state.SkipWithError("the bundled level could not be loaded and filled");
        return;
    }
    // A few seconds first, so that every animal has settled onto the ground.
    for (int i = 0; i < 90; ++i) bench.game->UpdateAgents(1.0f / 30.0f);
    const double animals = static_cast<double>(bench.game->GetAgentMap()->size());
    for (auto _ : state) bench.game->UpdateAgents(1.0f / 30.0f);
    state.counters["animals"] = animals;
    state.counters["per_animal"] =
        benchmark::Counter(animals * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(WorldStep)->Arg(1)->Arg(2)->Arg(4)->ArgName("populations")->Unit(benchmark::kMicrosecond);
