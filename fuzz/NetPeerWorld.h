#pragma once
// The small world the network-peer targets run in: a game object without a level or engine
// (every agent lookup finds nothing, every spawn fails) and transports that bind whatever
// they are given.
#include "engine/OrvelNetClient.h"
#include "engine/OrvelNetServer.h"
#include "game/Game.h"
#include "game/Globals.h"

namespace netpeerworld {
class CClientTransport : public COrvelNetClient {
public:
    int AttachPipe(int channel, CNetPipeBase*) override { return channel >= 0 && channel <= 2; }
    int IsConnected() override { return 1; }
    int Connect(const char*, const void*, int) override { return 1; }
    void Disconnect() override {}
    int GetServerStatus(void*, int*, int) override { return 0; }
    void Receive() override {}
    void Send() override {}
    int IsReady() override { return 1; }
};

class CServerTransport : public COrvelNetServer {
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

// Made once per run: results restart nothing on a "dedicated" machine without a session.
inline CGame* Game() {
    static CGame* game = [] {
        auto* g = new CGame;
        g->SetNetMode(NET_DEDICATED);
        g_pGame = g;
        return g;
    }();
    return game;
}
}  // namespace netpeerworld
