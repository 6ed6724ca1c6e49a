/*
 * Recognises raw ENet connect datagrams, limits their rate and clears out handshakes that never
 * finish. Allow marks that a connect passed, which makes the next Sweep walk the peer slots; the
 * walk notes when each pending peer was first seen and resets those that wait too long. Allow and
 * Sweep must be given times from the same clock.
 */
#include "engine/net/ConnectGuard.h"
#include "engine/net/NetConfig.h"
#include "engine/net/QueryRateLimiter.h"

CConnectGuard::CConnectGuard() {
    const CNetConfig& cfg = CNetConfig::Get();
    limiter = std::make_unique<CQueryRateLimiter>(cfg.connectRatePerSource, cfg.connectBurstPerSource,
                                                  cfg.connectRateTotal, cfg.connectBurstTotal, cfg.queryMaxSources);
}

CConnectGuard::~CConnectGuard() = default;

int CConnectGuard::IsConnectDatagram(const unsigned char* data, int length) {
    if (!data || length < 2) return 0;
    const unsigned int word = (static_cast<unsigned int>(data[0]) << 8) | data[1];   // network order
    if ((word & ~ENET_PROTOCOL_HEADER_FLAG_MASK & 0xFFFFu) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    if (word & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;   // nobody compresses a connect
    // The optional sent time takes two bytes before the first command. A header of 8F FF has that
    // flag set and leaves 0x0FFF, the no-peer id, so the command is read from byte 4.
    const int at = (word & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (length <= at) return 0;
    return (data[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT ? 1 : 0;
}

int CConnectGuard::Allow(std::uint32_t source, double now) {
    const int allowed = limiter->Allow(source, now);
    if (allowed) connectLetThrough = true;
    return allowed;
}

int CConnectGuard::Sweep(ENetHost* host, double now) {
    if (!host) return 0;
    // A peer starts its handshake only from a connect let through here. While none is
    // waiting and none came in, the slots are walked only now and then, as a safety net.
    if (halfOpen.empty() && !connectLetThrough && now >= lastWalk && now - lastWalk < WALK_INTERVAL) return 0;
    // Cleared before the walk: handshakes found now land in halfOpen, which keeps later calls
    // walking until they are settled.
    connectLetThrough = false;
    lastWalk = now;
    const double timeout = CNetConfig::Get().halfOpenTimeout;
    int reset = 0;
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        ENetPeer* peer = &host->peers[i];
        const bool pending = peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                             peer->state == ENET_PEER_STATE_CONNECTION_PENDING;
        if (!pending && halfOpen.empty()) continue;   // the common case: no look-up
        auto it = halfOpen.find(peer);
        if (!pending) {
            if (it != halfOpen.end()) halfOpen.erase(it);
            continue;
        }
        // Slots are reused, so the address alone does not identify a handshake. A different
        // connectID means a new one, whose waiting time starts afresh.
        if (it == halfOpen.end() || it->second.connectId != peer->connectID) {
            halfOpen[peer] = CPending{peer->connectID, now};
            continue;
        }
        // The wait counts from the first walk that saw the peer, not from its datagram. The reset
        // frees the slot without notifying the other side.
        if (now - it->second.since > timeout) {
            enet_peer_reset(peer);
            halfOpen.erase(it);
            ++reset;
        }
    }
    return reset;
}
