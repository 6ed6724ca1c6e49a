// The cost of one world step (senses, behaviour, path planning, physics and the pose of every
// animal) on each bundled level with its full population, and with twice and four times as
// many animals, with standing hunters among them for the senses to find. The draws are seeded at the level load, so every run steps the same animals.
// WorldStep steps back to back (a hot loop); WorldStepPaced sleeps a server frame (33 ms)
// between steps, as a dedicated server does, so caches go cold the way they do in play.
//   ./bench_world_step [--benchmark_filter=...]
// Counters: animals, hunters, per_animal_us (time per animal and step), frame_share_pct (the step as a
// share of the 33 ms server frame).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;

// The bundled game folder beside the benchmark (the build's Game folder).
std::filesystem::path GameFolder() {
    if (const char* game = std::getenv("KESTRELMARK_GAME")) return game;
    char self[4096] = {0};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / "Game" : "Game";
}

// The descriptions of the bundled levels, in name order.
const std::vector<std::string>& LevelNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(GameFolder() / "Data" / "Levels", ec)) {
            std::ifstream in(entry.path() / "level.ter");
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("description \"", 0) == 0) {
                    const size_t end = line.find('"', 13);
                    if (end != std::string::npos) found.push_back(line.substr(13, end - 13));
                    break;
                }
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return names;
}

// The headless engine on the bundled data, a game object with a current player, and a level
// filled with its animals a number of times over.
class CWorldBench {
public:
    CWorldBench(const std::string& level, int populations) {
        const std::string& home = Home();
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
        profile->location = -1;
        for (int i = 0; i < db->GetLevelCount(); ++i)
            if (db->GetLevel(i)->description && level == db->GetLevel(i)->description) profile->location = i;
        if (profile->location < 0) return;
        g_pGameServer = new CGameServer;
        g_pGameClient = new CGameClient(1);
        game->levelSeed = 2024;
        if (!game->ChangeLevel(nullptr)) return;
        for (int i = 1; i < populations; ++i)
            if (!game->CreateAllAnimalGroups()) return;
        PlaceHunters();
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
    }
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

    // One user folder for the whole run (the engine's log keeps its file), removed at exit.
    static const std::string& Home() {
        static const std::string folder = [] {
            char pattern[] = "/tmp/kmbench-world-XXXXXX";
            const char* made = ::mkdtemp(pattern);
            std::string path = made ? made : "/tmp/kmbench-world";
            static std::string removed;
            removed = path;
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(removed, ec);
            });
            return path;
        }();
        return folder;
    }
};

// One level filled and settled, stepped once per iteration; sleeps between steps when paced.
void StepWorld(benchmark::State& state, bool paced) {
    const auto& levels = LevelNames();
    const size_t level = static_cast<size_t>(state.range(0));
    if (level >= levels.size()) {
        state.SkipWithError("no such bundled level");
        return;
    }
    state.SetLabel(levels[level]);
    CWorldBench bench(levels[level], static_cast<int>(state.range(1)));
    if (!bench.ok) {
        state.SkipWithError("the bundled level could not be loaded and filled");
        return;
    }
    // Half a minute first, so that every animal has settled and is about its day.
    for (int i = 0; i < 900; ++i) bench.game->UpdateAgents(static_cast<float>(kServerFrame));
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
    for (size_t level = 0; level < LevelNames().size(); ++level)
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
