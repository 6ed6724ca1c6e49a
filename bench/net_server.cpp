// The network server's frame for 32 connections on a level with its full population: every
// connection's receive (one own-state message each) and every connection's send (the
// announcements, events, states by distance, clock and score records), as a share of the
// 33 ms server frame. The engine's own work on the datagrams is not counted.
//   ./bench_net_server [--benchmark_filter=...]
// Counters: connections, agents, frame_share_pct.
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>
#include "BenchWorld.h"
#include "agents/Hunter.h"
#include "engine/NetPipeList.h"
#include "engine/OrvelNetServer.h"
#include "game/Game.h"
#include "game/PhysicsBody.h"
#include "net/ConnectRequest.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"

namespace {
constexpr double kServerFrame = 1.0 / 30.0;
constexpr int kConnections = 32;

// Binds every channel and keeps every client alive: the engine's side is not measured.
class CBenchTransport : public COrvelNetServer {
public:
    int AcceptClient(void*, int*, int, int, char*) override { return -1; }
    void DropClient(int) override {}
    int GetDisconnectedClient() override { return -1; }
    int AttachPipe(int, int channel, CNetPipeBase*) override { return channel >= 0 && channel <= 2; }
    void SetServerStatus(const void*, int) override {}
    void Receive() override {}
    void Send() override {}
    int IsClientAlive(int) override { return 1; }
    int Start(const char*, int, int) override { return 1; }
    void Stop() override {}
    int GetPort() override { return 0; }
};

// A dedicated server on the first bundled level with its animals and 32 joined players.
class CServerBench {
public:
    CServerBench() : world("net", 0, benchworld::Role::Dedicated), game(world.game) {
        if (!world.ok) return;
        server = new CNetServer(&transport);
        server->Init();
        for (int id = 1; id <= kConnections; ++id) {
            CConnectRequest request;
            request.Set(("Player" + std::to_string(id)).c_str(), "");
            if (!server->AddClient(id, request, 0, "10.0.0.1")) return;
            CNetServerClient* c = server->GetClient(id);
            c->SetReadyOnLevel();
            unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
            CNetProtocol::ItemNames names;
            CNetProtocol::ItemLengths lengths;
            CNetProtocol::ItemStates states;
            unsigned char stats[CNetProtocol::STATS_BLOCK_SIZE] = {};
            const int n = CNetProtocol::WriteJoinRequest(request.name, "Bob", names, lengths, states, stats, buffer,
                                                         sizeof buffer);
            c->GetSecurePipe()->QueueIncoming(buffer, n);
        }
        server->Receive();
        Frame();
        ok = server->GetClientCount() == kConnections;
    }
    ~CServerBench() { delete server; }
    // Every client's own state in, the server's receive and send, and the datagrams taken out
    // as the engine would (outside the measured part).
    double Frame() {
        for (const auto& entry : server->GetClientMap()) {
            CHunter* h = entry.second->GetHunter();
            if (!h || !h->GetBody()) continue;
            unsigned char buffer[64];
            const int n = CNetProtocol::WriteOwnHunterState(h->GetBody()->GetPosition(), h->GetBody()->GetVelocity(),
                                                            0.0f, 0.0f, 0x10, buffer, sizeof buffer);
            entry.second->GetNonSecurePipe()->QueueIncoming(buffer, n);
        }
        game->frameTime = static_cast<float>(kServerFrame);
        const auto start = std::chrono::steady_clock::now();
        server->Receive();
        server->Update();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const auto& entry : server->GetClientMap()) {
            int length = 0;
            entry.second->GetSecurePipe()->GetOutgoingData(static_cast<int>(datagram.size()), datagram.data(), &length);
            entry.second->GetNonSecurePipe()->GetOutgoingData(static_cast<int>(datagram.size()), datagram.data(), &length);
            entry.second->GetScorePipe()->GetOutgoingData(static_cast<int>(datagram.size()), datagram.data(), &length);
        }
        return seconds;
    }

private:
    // Declared before the world, so the server's engine side outlives the game.
    CBenchTransport transport;
    std::vector<unsigned char> datagram = std::vector<unsigned char>(1 << 20);

public:
    benchworld::CBenchWorld world;
    bool ok = false;
    CGame* game = nullptr;
    CNetServer* server = nullptr;
};

void NetServerFrame(benchmark::State& state) {
    CServerBench bench;
    if (!bench.ok) {
        state.SkipWithError("the bundled level or the connections could not be set up");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.game->UpdateAgents(static_cast<float>(kServerFrame));
        state.ResumeTiming();
        seconds += bench.Frame();
    }
    const double perFrame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["connections"] = kConnections;
    state.counters["agents"] = static_cast<double>(bench.game->GetAgentMap()->size());
    state.counters["frame_share_pct"] = perFrame / kServerFrame * 100.0;
}
}  // namespace

BENCHMARK(NetServerFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
