#pragma once
// The set-up every benchmark on a populated level shares: the headless engine on the bundled
// data, a game object with a current player, the session objects and one bundled level loaded
// and filled with its animals (seed 2024). Header-only, since every bench/*.cpp is its own program.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/Systems.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace benchworld {

// The bundled game folder beside the benchmark (the build's Game folder).
inline std::filesystem::path GameFolder() {
    if (const char* game = std::getenv("KESTRELMARK_GAME")) return game;
    char self[4096] = {0};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / "Game" : "Game";
}

// The descriptions of the bundled levels, in name order.
inline const std::vector<std::string>& LevelNames() {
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

// One argument per bundled level, its index in LevelNames().
inline void Levels(benchmark::internal::Benchmark* b) {
    for (size_t level = 0; level < LevelNames().size(); ++level) b->Arg(static_cast<int64_t>(level));
}

// The description of the level the run's first argument names, set as its label; null (and the
// run skipped) when there is no such level.
inline const std::string* LevelOf(benchmark::State& state) {
    const auto& levels = LevelNames();
    const size_t level = static_cast<size_t>(state.range(0));
    if (level >= levels.size()) {
        state.SkipWithError("no such bundled level");
        return nullptr;
    }
    state.SetLabel(levels[level]);
    return &levels[level];
}

// One user folder for the whole run (the engine's log keeps its file), removed at exit; the
// name given on the first call marks the folder as this benchmark's.
inline const std::string& Home(const char* name) {
    static const std::string folder = [name] {
        std::string pattern = std::string("/tmp/kmbench-") + name + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        static std::string removed;
        removed = made ? std::string(made) : std::string("/tmp/kmbench-") + name;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return removed;
    }();
    return folder;
}

// Local: a single-player game with the session's server and client objects. Dedicated: a
// dedicated server's game, with only the session's server object.
enum class Role { Local, Dedicated };

// The engine, the game and the level; ok once the level is loaded and filled. Torn down in
// the reverse order.
class CBenchWorld {
public:
    // The level with this description.
    CBenchWorld(const char* home, const std::string& level, Role role = Role::Local) {
        Start(home, &level, 0, role);
    }
    // The level at this index of the game's list.
    CBenchWorld(const char* home, int levelIndex, Role role) { Start(home, nullptr, levelIndex, role); }
    ~CBenchWorld() {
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
    CBenchWorld(const CBenchWorld&) = delete;
    CBenchWorld& operator=(const CBenchWorld&) = delete;

    bool ok = false;
    CGame* game = nullptr;

private:
    void Start(const char* home, const std::string* level, int levelIndex, Role role) {
        ::setenv("KESTRELMARK_HOME", Home(home).c_str(), 1);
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
        if (role == Role::Dedicated) game->SetNetMode(NET_DEDICATED);
        std::atomic<float> progress{0.0f};
        if (!game->LoadGeneralFiles(&progress)) return;
        CDatabase* db = game->GetDatabase();
        db->SelectPlayer(db->AddPlayer("Bench"));
        CPlayerProfile* profile = db->GetPlayerProfile();
        if (!profile) return;
        profile->location = -1;
        if (level) {
            for (int i = 0; i < db->GetLevelCount(); ++i)
                if (db->GetLevel(i)->description && *level == db->GetLevel(i)->description) profile->location = i;
        } else if (levelIndex >= 0 && levelIndex < db->GetLevelCount()) {
            profile->location = levelIndex;
        }
        if (profile->location < 0) return;
        g_pGameServer = new CGameServer;
        if (role == Role::Local) g_pGameClient = new CGameClient(1);
        game->levelSeed = 2024;
        ok = game->ChangeLevel(nullptr);
    }
};

}  // namespace benchworld
