// The other weapons' shots on each bundled level with its full population and scenery: a
// load of 12 pellets from the bundled "Pump Shotgun 12 Gauge", each traced along its own path,
// and one client frame of 50 arrows in flight from the "Compound Bow". The goal for each is a
// tenth of a 6.7 ms client frame.
//   ./bench_weapon_projectiles [--benchmark_filter=...]
// Counters: agents (animals and the hunter on the level), frame_share_pct (one iteration as a
// share of a 6.7 ms client frame).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/HunterRecord.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/Bow.h"
#include "items/Shotgun.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
constexpr double kClientFrame = 0.0067;   // seconds: a client frame at 150 frames a second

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
// with its full population and scenery.
class CWorldBench {
public:
    explicit CWorldBench(const std::string& level) {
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

private:
    // One user folder for the whole run (the engine's log keeps its file), removed at exit.
    static const std::string& Home() {
        static const std::string folder = [] {
            char pattern[] = "/tmp/kmbench-projectiles-XXXXXX";
            const char* made = ::mkdtemp(pattern);
            std::string path = made ? made : "/tmp/kmbench-projectiles";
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

// The local hunter at the level's centre, settled for a few seconds, holding one weapon; the
// weapon, or null.
CItem* HunterWith(benchmark::State& state, CWorldBench& bench, const char* item, CHunterRecord* record) {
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

const std::string* Level(benchmark::State& state) {
    const auto& levels = LevelNames();
    const size_t level = static_cast<size_t>(state.range(0));
    if (level >= levels.size()) {
        state.SkipWithError("no such bundled level");
        return nullptr;
    }
    state.SetLabel(levels[level]);
    return &levels[level];
}

// One shot of 12 pellets per iteration, round the circle, slightly down.
void ShotgunShot(benchmark::State& state) {
    const std::string* level = Level(state);
    if (!level) return;
    CWorldBench bench(*level);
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
    }
    Report(state, bench.game);
}

// One client frame of 50 arrows in flight per iteration; arrows that struck or left are
// replaced outside the timing.
void ArrowsInFlight(benchmark::State& state) {
    const std::string* level = Level(state);
    if (!level) return;
    CWorldBench bench(*level);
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
        topUp();
        state.ResumeTiming();
    }
    Report(state, bench.game);
}

void Levels(benchmark::internal::Benchmark* b) {
    for (size_t level = 0; level < LevelNames().size(); ++level) b->Arg(static_cast<int64_t>(level));
}
}  // namespace

BENCHMARK(ShotgunShot)->Apply(Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrowsInFlight)->Apply(Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
