// A dedicated server's whole frame (receive, rules, agents, send, the engine's datagrams) with
// 32 players joined over loopback UDP, on each bundled level with its full population. The
// players are bots in this process: each walks a circle and fires its rifle about once a
// second. Only the server's frame is timed; the bots run between frames.
//   ./bench_session_server [--benchmark_filter=...]
// Counters: players, agents, shots_per_frame, frame_share_pct (share of the 33 ms server frame,
// one core).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "BenchWorld.h"
#include "engine/NetPipeList.h"
#include "engine/net/EnetClient.h"
#include "engine/net/NetConfig.h"
#include "game/Game.h"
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

// One player: the engine's client with raw channels; what the server sends is read and dropped.
struct CBot {
    CEnetClient engine;
    CNetPipe secure{1};
    CNetPipe nonSecure{0};
    CNetPipeList scores;
    std::string name;
    int index = 0, bound = 0, readySent = 0, joined = 0;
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
    }

    int Joined() const {
        int n = 0;
        if (server)
            for (const auto& entry : server->GetClientMap()) n += entry.second->GetHunter() != nullptr;
        return n;
    }

    // The bots' turn, untimed: read what came, then walk, fire and send.
    void Bots() {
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
                Walk(bot);
            }
            bot.engine.Send();
        }
    }

    // The server's frame, as the game runs it every 33 ms; its seconds.
    double Frame() {
        Bots();
        game->frameTime = static_cast<float>(kServerFrame);
        const auto start = std::chrono::steady_clock::now();
        game->Step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    void Walk(CBot& bot) {
        ++frames;
        bot.angle += 0.02f;
        const float radius = 300.0f;
        const float x = bot.centre[0] + radius * std::cos(bot.angle), z = bot.centre[1] + radius * std::sin(bot.angle);
        const float position[3] = {x, game->GetTerrainHeight(x, z, 0) + 17.0f, z};
        const float velocity[3] = {-std::sin(bot.angle) * 6.0f, 0.0f, std::cos(bot.angle) * 6.0f};
        const float yaw = bot.angle * 57.29578f;
        std::vector<unsigned char> m(CNetProtocol::DEFAULT_ROOM);
        int n = CNetProtocol::WriteOwnHunterState(position, velocity, yaw, 0.0f, 0x10, m.data(), static_cast<int>(m.size()));
        if (n > 0) bot.nonSecure.QueueOutgoing(m.data(), n);
        // About one shot a second each, spread over the frames.
        if ((frames / kPlayers + bot.index) % 30 == 0) {
            const float direction[3] = {std::cos(bot.angle), -0.05f, std::sin(bot.angle)};
            n = CNetProtocol::WriteItemUseRequest(0, position, yaw, 0.0f, position, direction, m.data(), static_cast<int>(m.size()));
            if (n > 0) bot.secure.QueueOutgoing(m.data(), n);
            ++shots;
        }
    }

    std::string port;
    long frames = 0;

public:
    long shots = 0;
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
    double seconds = 0.0;
    const long shotsBefore = bench.shots;
    for (auto _ : state) seconds += bench.Frame();
    const double perFrame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["players"] = bench.Joined();
    state.counters["agents"] = static_cast<double>(bench.game->GetAgentMap()->size());
    state.counters["shots_per_frame"] =
        state.iterations() ? static_cast<double>(bench.shots - shotsBefore) / static_cast<double>(state.iterations()) : 0.0;
    state.counters["frame_share_pct"] = perFrame / kServerFrame * 100.0;
}
}  // namespace

BENCHMARK(SessionServerFrame)->Apply(benchworld::Levels)->ArgName("level")->Unit(benchmark::kMicrosecond)->Iterations(300);
