#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <enet/enet.h>

class CQueryRateLimiter;

// Keeps forged connects from filling a server's peer slots: ENet connects are let through
// at a bounded rate per source and in total, and peers that never finish the handshake are
// reset once they have waited halfOpenTimeout seconds.
class CConnectGuard {
public:
    CConnectGuard();
    ~CConnectGuard();

    // 1 when the raw datagram opens an ENet connection (a CONNECT to no peer yet).
    static int IsConnectDatagram(const unsigned char* data, int length);
    int Allow(std::uint32_t source, double now);   // 1: ENet may take the connect
    // Resets peers still half-connected after the time-out; answers how many.
    int Sweep(ENetHost* host, double now);
    int GetHalfOpenCount() const { return static_cast<int>(halfOpen.size()); }

private:
    struct CPending {
        enet_uint32 connectId;
        double since;
    };
    static constexpr double WALK_INTERVAL = 0.25;   // seconds between walks while nothing is pending
    std::unique_ptr<CQueryRateLimiter> limiter;
    std::unordered_map<ENetPeer*, CPending> halfOpen;
    bool connectLetThrough = false;
    double lastWalk = -1e9;
};
