// The cost of one frame in which every lure of 32 hunters makes its notification pass at once:
// each hunter has an active scent, three bait pieces and a placed electronic call, spread over
// each bundled level with its full population. The target is 1 ms (3 % of a 33 ms server frame).
//   ./bench_lure_passes [--benchmark_filter=...]
// Counters: animals, lures (passes per frame), frame_share_pct.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "agents/Hunter.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/ElectronicCall.h"
#include "items/Food.h"
#include "items/Scent.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;
constexpr int kHunters = 32;

std::filesystem::path GameFolder() {
    if (const char* game = std::getenv("KESTRELMARK_GAME")) return game;
    char self[4096] = {0};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / "Game" : "Game";
}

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

const std::string& Home() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kmbench-lures-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        static std::string removed = made ? made : "/tmp/kmbench-lures";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return removed;
    }();
    return folder;
}

struct tagLures {
    CScent* scent = nullptr;
    CFood* food = nullptr;
    CElectronicCall* device = nullptr;
};

class CLureBench {
public:
    explicit CLureBench(const std::string& level) {
        ::setenv("KESTRELMARK_HOME", Home().c_str(), 1);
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
        db->SelectPlayer(db->AddPlayer("Bench"));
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
        animals = static_cast<int>(game->GetAgentMap()->size());
        ok = PlaceHunters();
    }
    ~CLureBench() {
        if (game) {
            game->RemoveAllAgents();
            game->UnloadLevel(0);
            delete game;
        }
        g_pGame = nullptr;
        COrvel* orvel = g_pOrvel;
        ClearEngineSystems();
        if (orvel) DestroyOrvel(orvel);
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
    const auto& levels = LevelNames();
    const size_t level = static_cast<size_t>(state.range(0));
    if (level >= levels.size()) {
        state.SkipWithError("no such bundled level");
        return;
    }
    state.SetLabel(levels[level]);
    CLureBench bench(levels[level]);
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

void Levels(benchmark::internal::Benchmark* b) {
    for (size_t level = 0; level < LevelNames().size(); ++level) b->Arg(static_cast<int64_t>(level));
}
}  // namespace

BENCHMARK(LurePasses)->Apply(Levels)->ArgNames({"level"})->Unit(benchmark::kMicrosecond);
