// The time from entering the join screen (local variant) to the first listed server, with a
// server answering on loopback, headless on the bundled data; budget 0.2 s.
//   ./bench_join_search
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"
#include "ui/ListBox.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"
#include "ui/screens/Screen.h"

namespace {
// Holds one headless engine, a loopback server and a game set up as a LAN client, all shared by
// every timed search. The constructor builds them in dependency order and returns early on
// failure, leaving ok at 0, so Search is only for an object whose ok is 1. Server and interface
// run on the same thread, and Search gives them turns until a row appears.
class CJoinBench {
public:
    CJoinBench() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/kmbench-join-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ::setenv("KESTRELMARK_HOME", made ? made : "/tmp/kmbench-join", 1);
        ::setenv("KESTRELMARK_VIDEO", "null", 1);
        ::unsetenv("KESTRELMARK_SCRIPT");
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        if (!g_pOrvel) return;
        InstallEngineSystems(g_pOrvel);
        g_pLog->SetOutputMode(0);
        CNetConfig& config = CNetConfig::Get();
        config.bindHost = "127.0.0.1";
        config.lanSearchHost = "127.0.0.1";
        // Every iteration searches from the same address: the server's per-source answer rate
        // would otherwise make the later ones wait for a resend.
        config.queryRatePerSource = config.queryBurstPerSource = 1e6;
        if (!server.Start("Bench Lodge", 0, 0)) return;
        // Read after Start, so the search goes to the port the server really has.
        config.lanSearchPort = server.GetPort();
        // The bytes not listed are zero, so the 17 characters copied to offsets 12 to 28 end at a
        // zero in byte 29.
        unsigned char status[76] = {3, 0, 1, 4, 1, 0, 0, 0, 8};
        std::memcpy(status + 12, "Moose River Flats", 17);
        server.SetServerStatus(status, 76);
        game = new CGame;
        g_pGame = game;
        game->menuScene = g_pRender->CreateScene(0);
        game->previewScene = g_pRender->CreateScene(0);
        game->database = new CDatabase;
        game->database->SelectPlayer(game->database->AddPlayer("Bench"));
        game->SetNetMode(NET_LAN_CLIENT);
        LoadUIColors();
        ok = 1;
    }
    ~CJoinBench() {
        // The server and the game go first, while the engine they were made under still exists.
        server.Stop();
        delete game;
        g_pGame = nullptr;
        if (g_pOrvel) {
            DestroyOrvel(g_pOrvel);
            g_pOrvel = nullptr;
            ClearEngineSystems();
        }
    }
    // Seconds from opening the screen to its first server row; negative when none came.
    double Search() {
        // A new interface for each search, so no row is left from the last one; its Start stays
        // outside the measured time.
        CUserInterface ui;
        if (!ui.Start(0)) return -1.0;
        const auto start = std::chrono::steady_clock::now();
        if (!ui.OpenScreen(SCREEN_JOIN_GAME)) return -1.0;
        CControlManager* page = ui.GetScreenObject()->GetPage();
        // Null when the control is missing or is no list box; the loop is then skipped and the
        // result is -1.
        auto* list = dynamic_cast<CListBox*>(page->FindControl("L_SERVERS"));
        const auto limit = start + std::chrono::seconds(2);
        while (list && list->GetItemCount() == 0 && std::chrono::steady_clock::now() < limit) {
            // Without this call the server would not get its turn to answer, as nothing else here
            // drives it.
            server.Receive();
            ui.Process();
            ui.Render();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!list || list->GetItemCount() == 0) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int ok = 0;

private:
    CGame* game = nullptr;
    CEnetServer server;
};

void BM_JoinSearchFirstServer(benchmark::State& state) {
    // Built on the first call and kept until exit, so the set-up is in no measured time.
    static CJoinBench bench;
    if (!bench.ok) {
        state.SkipWithError("no engine or no loopback server");
        return;
    }
    for (auto _ : state) {
        const double seconds = bench.Search();
        if (seconds < 0) {
            state.SkipWithError("the server was not listed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    // Only reported beside the result; a slower search does not fail the run.
    state.counters["budget_s"] = 0.2;
}
}  // namespace

BENCHMARK(BM_JoinSearchFirstServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
