// A dedicated server's whole frame (receive, rules, agents, send, the engine's datagrams) with
// 32 players joined over loopback UDP, on each bundled level with its full population. The
// players are bots in this process: each walks a circle and fires its rifle about once a
// second. A player's game sends its hunter's state every one of its own frames: the bots run
// at 60 frames a second, two for each server frame, each ending in its own datagram, so the
// server receives what 32 such players send. Only the server's frame is timed; the bots run
// between frames. The game's clock moves 33 ms a frame, as a server's frames come, so what the
// sends do by time (distant agents' states, the clock messages, the score lists) happens as
// often per frame as on a running server, however fast the frames run here.
//   ./bench_session_server [--benchmark_filter=...]
// Counters: players, agents, shots_per_frame (the bots' shots), player_states_per_frame (the
// hunter states the bots sent, 64 for 32 players at two frames each), relayed_shots_per_frame (the
// shots the other players were told of, per shot: 31 when every shot reached all), moved_players
// (the server's hunters that followed their bots' walks), frame_share_pct (the frame's wall time
// as a share of the 33 ms server frame), cpu_share_pct and sys_share_pct (the frame thread's
// processor time, all and in the system, as a share of 33 ms of one core: a loaded machine
// shows in the wall time, not here).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include "BenchWorld.h"
#include "agents/Hunter.h"
#include "engine/NetPipeList.h"
#include "engine/OrvelWorld.h"
#include "engine/Time.h"
#include "engine/net/EnetClient.h"
#include "engine/net/NetConfig.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "net/ConnectRequest.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "net/ScoreRecord.h"
#include "session/GameServer.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;
constexpr int kPlayers = 32;
constexpr int kClientFrames = 2;   // the players' frames for each server frame

// The game's clock while the bench runs: moved by Frame, one server frame at a time.
double steppedNow = 0.0;
double SteppedNow() { return steppedNow; }

// The calling thread's processor time in seconds: all, and in the system.
void ThreadTimes(double* all, double* system) {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    *system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    *all = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One player: the engine's client with raw channels; what the server sends is read and dropped.
struct CBot {
    CEnetClient engine;
    CNetPipe secure{1};
    CNetPipe nonSecure{0};
    CNetPipeList scores;
    std::string name;
    int index = 0, bound = 0, readySent = 0, joined = 0;
    long itemUsesSeen = 0;   // other players' shots the server told this one of
    float angle = 0.0f, centre[2] = {0.0f, 0.0f};

    void Queue(CNetPipe& pipe, const std::vector<unsigned char>& m) { pipe.QueueOutgoing(m.data(), static_cast<int>(m.size())); }
};

std::vector<unsigned char> Message(int (*write)(unsigned char*, int)) {
    std::vector<unsigned char> m(64);
    const int n = write(m.data(), static_cast<int>(m.size()));
    m.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return m;
}

class CSessionBench {
public:
    explicit CSessionBench(const std::string& level)
        : port(std::to_string(24000 + ::getpid() % 20000)), world("session", (Environment(port), level),
                                                                   benchworld::Role::Dedicated),
          game(world.game) {
        if (!world.ok) return;
        // A dedicated server draws nothing: once its console is up the display is closed and
        // the frame skips the scene, as here.
        game->noRender = 1;
        if (!g_pRender || !g_pRender->CloseDisplay()) return;
        steppedNow = GetTimeDouble();
        SetTimeSource(&SteppedNow);
        CPlayerProfile* profile = game->GetDatabase()->GetPlayerProfile();
        profile->maxPlayers = kPlayers;
        profile->password[0] = 0;
        profile->timeLimit = 0;
        profile->publish = 0;
        game->SetGameType(GAME_MOST_POINTS);
        game->hour = 8;
        if (!g_pGameServer->Start() || !g_pGameServer->Init("Bench Lodge")) return;
        server = g_pGameServer->GetNetServer();
        const std::string address = "127.0.0.1:" + port;
        for (int i = 0; i < kPlayers; ++i) {
            bots.push_back(std::make_unique<CBot>());
            CBot& bot = *bots.back();
            bot.index = i;
            bot.name = "Bot" + std::to_string(i + 1);
            bot.scores.Init(CScoreRecord::SIZE, CNetPipeList::MODE_CLIENT);
            bot.secure.Reset();
            bot.nonSecure.Reset();
            bot.angle = static_cast<float>(i) * 0.2f;
            bot.centre[0] = static_cast<float>((i % 8) - 4) * 600.0f;
            bot.centre[1] = static_cast<float>((i / 8) - 2) * 600.0f;
            CConnectRequest request;
            request.Set(bot.name.c_str(), "");
            unsigned char bytes[CConnectRequest::SIZE];
            request.Write(bytes);
            if (!bot.engine.Connect(address.c_str(), bytes, CConnectRequest::SIZE)) return;
        }
        // Admission takes one player a frame; then each joins with its hunter.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && Joined() < kPlayers) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ok = Joined() == kPlayers;
    }
    ~CSessionBench() {
        for (auto& bot : bots) bot->engine.Disconnect();
        if (g_pGameServer) g_pGameServer->Stop();
        SetTimeSource(nullptr);
    }

    int Joined() const {
        int n = 0;
        if (server)
            for (const auto& entry : server->GetClientMap()) n += entry.second->GetHunter() != nullptr;
        return n;
    }

    // The bots' turn, untimed: for each of their frames, read what came, then walk, fire
    // (on the last) and send.
    void Bots() {
        for (int step = 0; step < kClientFrames; ++step) ClientFrame(step == kClientFrames - 1);
    }

    void ClientFrame(bool last) {
        for (auto& each : bots) {
            CBot& bot = *each;
            bot.engine.Receive();
            if (!bot.engine.IsConnected()) continue;
            if (!bot.bound) {
                bot.engine.AttachPipe(0, &bot.secure);
                bot.engine.AttachPipe(1, &bot.nonSecure);
                bot.engine.AttachPipe(2, &bot.scores);
                bot.bound = 1;
            }
            for (int r = 0; r < bot.secure.GetIncomingCount(); ++r) {
                int length = 0, id = 0, item = 0;
                const unsigned char* m = bot.secure.GetIncoming(r, &length, nullptr);
                float p[3], yaw, pitch, view[3], direction[3];
                if (m && CNetProtocol::ReadHunterItemUse(m, length, &id, &item, p, &yaw, &pitch, view, direction) > 0)
                    ++bot.itemUsesSeen;
            }
            bot.secure.ClearIncoming();
            bot.nonSecure.ClearIncoming();
            if (!bot.readySent) {
                bot.Queue(bot.secure, Message([](unsigned char* b, int r) { return CNetProtocol::WriteReady(b, r); }));
                bot.readySent = 1;
            } else if (!bot.joined && Welcomed(bot)) {
                CNetProtocol::ItemNames names = {"Semi-Auto .308", "Compass"};
                CNetProtocol::ItemLengths lengths = {0, 0};
                CNetProtocol::ItemStates states = {nullptr, nullptr};
                unsigned char stats[CNetProtocol::STATS_BLOCK_SIZE] = {};
                std::vector<unsigned char> m(CNetProtocol::DEFAULT_ROOM);
                const int n = CNetProtocol::WriteJoinRequest(bot.name.c_str(), "Bob", names, lengths, states, stats, m.data(),
                                                             static_cast<int>(m.size()));
                if (n > 0) bot.secure.QueueOutgoing(m.data(), n);
                bot.joined = 1;
            } else if (bot.joined) {
                Walk(bot, last);
            }
            bot.engine.Send();
        }
    }

    // The server's frame, as the game runs it every 33 ms; its seconds of wall time, and in
    // cpu and system the processor time it took.
    double Frame(double* cpu = nullptr, double* system = nullptr) {
        Bots();
        steppedNow += kServerFrame;
        game->frameTime = static_cast<float>(kServerFrame);
        double cpu0 = 0.0, sys0 = 0.0, cpu1 = 0.0, sys1 = 0.0;
        ThreadTimes(&cpu0, &sys0);
        const auto start = std::chrono::steady_clock::now();
        game->Step();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ThreadTimes(&cpu1, &sys1);
        if (cpu) *cpu += cpu1 - cpu0;
        if (system) *system += sys1 - sys0;
        return wall;
    }

    long ItemUsesSeen() const {
        long n = 0;
        for (const auto& bot : bots) n += bot->itemUsesSeen;
        return n;
    }

    // The server's hunters by their players' names: where each is now.
    std::vector<std::vector<float>> HunterPositions() const {
        std::vector<std::vector<float>> out;
        for (const auto& bot : bots)
            for (const auto& entry : server->GetClientMap()) {
                CHunter* hunter = entry.second->GetHunter();
                if (bot->name != entry.second->GetPlayerName() || !hunter || !hunter->GetBody()) continue;
                const float* p = hunter->GetBody()->GetPosition();
                out.push_back({p[0], p[1], p[2]});
            }
        return out;
    }

private:
    static int Environment(const std::string& port) {
        ::setenv("KESTRELMARK_PORT", port.c_str(), 1);
        CNetConfig::Get().bindHost = "127.0.0.1";
        CNetConfig::Get().connectRetryDelay = 0.05;
        return 0;
    }
    bool Welcomed(const CBot& bot) const {
        for (const auto& entry : server->GetClientMap())
            if (bot.name == entry.second->GetPlayerName()) return entry.second->IsWelcomed() != 0;
        return false;
    }
    // One of the bot's frames; shots are timed by server frames, taken on its last frame.
    void Walk(CBot& bot, bool last) {
        if (last) ++frames;
        bot.angle += 0.02f / static_cast<float>(kClientFrames);
        const float radius = 300.0f;
        const float x = bot.centre[0] + radius * std::cos(bot.angle), z = bot.centre[1] + radius * std::sin(bot.angle);
        const float position[3] = {x, game->GetTerrainHeight(x, z, 0) + 17.0f, z};
        const float velocity[3] = {-std::sin(bot.angle) * 6.0f, 0.0f, std::cos(bot.angle) * 6.0f};
        const float yaw = bot.angle * 57.29578f;
        std::vector<unsigned char> m(CNetProtocol::DEFAULT_ROOM);
        int n = CNetProtocol::WriteOwnHunterState(position, velocity, yaw, 0.0f, 0x10, m.data(), static_cast<int>(m.size()));
        if (n > 0 && bot.nonSecure.QueueOutgoing(m.data(), n)) ++states;
        // About one shot a second each, spread over the frames.
        if (last && (frames / kPlayers + bot.index) % 30 == 0) {
            const float direction[3] = {std::cos(bot.angle), -0.05f, std::sin(bot.angle)};
            n = CNetProtocol::WriteItemUseRequest(0, position, yaw, 0.0f, position, direction, m.data(), static_cast<int>(m.size()));
            if (n > 0) bot.secure.QueueOutgoing(m.data(), n);
            ++shots;
        }
    }

    std::string port;
    long frames = 0;

public:
    long shots = 0, states = 0;
    benchworld::CBenchWorld world;
    CGame* game = nullptr;
    CNetServer* server = nullptr;
    std::vector<std::unique_ptr<CBot>> bots;
    bool ok = false;
};

void SessionServerFrame(benchmark::State& state) {
    const std::string* level = benchworld::LevelOf(state);
    if (!level) return;
    CSessionBench bench(*level);
    if (!bench.ok) {
        state.SkipWithError("the level, the server or the 32 players could not be set up");
        return;
    }
    double seconds = 0.0, cpu = 0.0, system = 0.0;
    const long shotsBefore = bench.shots, statesBefore = bench.states, seenBefore = bench.ItemUsesSeen();
    // The path of each of the server's hunters, measured between the timed frames.
    std::vector<std::vector<float>> last = bench.HunterPositions();
    std::vector<double> path(last.size(), 0.0);
    for (auto _ : state) {
        seconds += bench.Frame(&cpu, &system);
        const std::vector<std::vector<float>> now = bench.HunterPositions();
        for (size_t i = 0; i < path.size() && i < now.size(); ++i)
            path[i] += std::hypot(now[i][0] - last[i][0], now[i][2] - last[i][2]);
        last = now;
    }
    const double frames = static_cast<double>(state.iterations() ? state.iterations() : 1);
    const long shots = bench.shots - shotsBefore;
    // A bot walks 6 units a frame: a hunter that went less than half its bot's way did not follow.
    int moved = 0;
    for (double length : path) moved += length >= 0.5 * 6.0 * frames;
    state.counters["players"] = bench.Joined();
    state.counters["agents"] = static_cast<double>(bench.game->GetAgentMap()->size());
    state.counters["shots_per_frame"] = static_cast<double>(shots) / frames;
    state.counters["player_states_per_frame"] = static_cast<double>(bench.states - statesBefore) / frames;
    state.counters["relayed_shots_per_frame"] = static_cast<double>(bench.ItemUsesSeen() - seenBefore) / frames;
    state.counters["moved_players"] = moved;
    state.counters["frame_share_pct"] = seconds / frames / kServerFrame * 100.0;
    state.counters["cpu_share_pct"] = cpu / frames / kServerFrame * 100.0;
    state.counters["sys_share_pct"] = system / frames / kServerFrame * 100.0;
}
}  // namespace

BENCHMARK(SessionServerFrame)->Apply(benchworld::Levels)->ArgName("level")->Unit(benchmark::kMicrosecond)->Iterations(300);
