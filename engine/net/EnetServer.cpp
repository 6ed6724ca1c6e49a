/*
 * Runs the server end of the transport: one ENet host, a record for each accepted ENet connection,
 * and the answers to search queries. Receive turns ENet events into record changes and pipe input,
 * ends overdue connections and frees finished records; Send hands pipe output to ENet. A record
 * goes from PENDING to WAITING when its request arrives and to ADMITTED in AcceptClient. Close and
 * OnDisconnect only cut a record's tie to ENet; Sweep erases it later, so pointers used during a
 * Receive stay valid. Without a successful Start, Receive and Send return at once.
 */
#include "engine/net/EnetServer.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include "engine/NetPipeBase.h"
#include "engine/NetPipeList.h"
#include "engine/Strings.h"
#include "engine/Time.h"
#include "engine/net/ConnectGuard.h"
#include "engine/net/ControlPacket.h"
#include "engine/net/EnetChannels.h"
#include "engine/net/EnetEvents.h"
#include "engine/net/EnetLibrary.h"
#include "engine/net/NetConfig.h"
#include "engine/net/NetLog.h"
#include "engine/net/QueryRateLimiter.h"
#include "engine/net/StatusQuery.h"

using namespace EnetChannels;

// Owned by peers; byId, waiting and ENet's peer->data hold raw pointers to it, so those links must
// go before the record does.
struct CEnetServer::CPeer {
    ENetPeer* peer = nullptr;   // null once ENet has let go of it
    int state = PENDING;
    // Real time at which the present wait began: the connect while PENDING, the request once
    // WAITING.
    double since = 0.0;
    std::vector<unsigned char> request;
    int id = -1;
    char address[64] = {};
    CNetPipeBase* pipes[GAME_CHANNELS] = {};
    // Stays 1 after channel 0 is unbound, so data that comes later is discarded instead of held.
    int everBound0 = 0;
    std::deque<std::vector<unsigned char>> held;   // reliable data that came before channel 0 was bound
    std::size_t heldBytes = 0;
    int dropping = 0;
    double dropTime = 0.0;
    // Set when the id goes into lost, so the game hears of a loss once.
    int reported = 0;
    int packets = 0;   // in this Receive
    int badDatagrams = 0;
    // Far in the past, so the first list is due at once.
    double lastListSend = -1e9;
};

namespace {
// The server whose host is being serviced: ENet's intercept hook carries no user pointer.
thread_local CEnetServer* servicing = nullptr;

// Client ids of this run: never reused, never the listen host's id.
int NextClientId() {
    // Ids run 1, 2, 3 and on, leaving out LISTEN_HOST_ID. At INT_MAX the counter stops and later
    // calls give -1 instead of overflowing.
    static int next = 1;
    if (next == COrvelNetServer::LISTEN_HOST_ID) ++next;
    if (next == INT_MAX) return -1;
    return next++;
}
}

// Defined here because the unique_ptr members need CPeer, CConnectGuard and CQueryRateLimiter to
// be complete types.
CEnetServer::CEnetServer() = default;

CEnetServer::~CEnetServer() { Stop(); }

int CEnetServer::Start(const char* serverName, int bindPort, int) {
    // A second Start replaces the running server, and a Start that fails leaves it stopped.
    Stop();
    const CNetConfig& cfg = CNetConfig::Get();
    if (bindPort < 0 || bindPort > 65535 || !CEnetLibrary::Acquire()) return 0;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(bindPort);
    if (!cfg.bindHost.empty() && enet_address_set_host_ip(&address, cfg.bindHost.c_str()) != 0) {
        NetLogWarning("*NET* Bad bind address \"%s\".", cfg.bindHost.c_str());
        return 0;
    }
    // Cleared so that an error left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    host = enet_host_create(&address, static_cast<std::size_t>(cfg.maxPeers), COUNT, 0, 0);
    if (!host) {
        // The failed bind's reason, still in errno (a busy port: "Address already in use").
        const int error = errno ? errno : EIO;
        NetLogError("*NET* Could not open the server port %d (UDP): %s.", bindPort, std::strerror(error));
        return 0;
    }
    host->maximumPacketSize = static_cast<std::size_t>(cfg.maxPacketSize);
    host->maximumWaitingData = static_cast<std::size_t>(cfg.maxWaitingData);
    host->duplicatePeers = static_cast<std::size_t>(cfg.maxPeersPerAddress);
    host->intercept = &CEnetServer::Intercept;
    // TrimSlots lowers peerCount later; this keeps the full number for Stop and for new connects.
    slots = host->peerCount;
    ENetAddress bound;
    // With bindPort 0 the system picks the port, so the socket is asked which one it got.
    port = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : bindPort;
    name.assign(serverName ? serverName : "");
    if (name.size() > CStatusQuery::NAME_SIZE - 1) name.resize(CStatusQuery::NAME_SIZE - 1);
    limiter = std::make_unique<CQueryRateLimiter>(cfg.queryRatePerSource, cfg.queryBurstPerSource,
                                                  cfg.queryRateTotal, cfg.queryBurstTotal, cfg.queryMaxSources);
    guard = std::make_unique<CConnectGuard>();
    // Its size is the room SendPipe offers a pipe, so it must not shrink while the server runs.
    buffer.assign(static_cast<std::size_t>(cfg.maxPacketSize), 0);
    return 1;
}

void CEnetServer::Stop() {
    if (host) {
        // Gives ENet its full slot count back before the host is flushed and destroyed.
        host->peerCount = slots;
        for (auto& p : peers) {
            if (!p->peer) continue;
            p->peer->data = nullptr;
            // The _now form notifies the client and frees the slot without a disconnect event, so
            // no record is needed afterwards.
            enet_peer_disconnect_now(p->peer, REASON_STOPPED);
            p->peer = nullptr;
        }
        enet_host_flush(host);
        enet_host_destroy(host);
        host = nullptr;
    }
    peers.clear();
    byId.clear();
    waiting.clear();
    lost.clear();
    status.clear();
    hasStatus = 0;
    port = 0;
    limiter.reset();
    guard.reset();
}

CEnetServer::CPeer* CEnetServer::Find(int id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

// ---- Receiving -------------------------------------------------------------------------

void CEnetServer::Receive() {
    if (!host) return;
    const CNetConfig& cfg = CNetConfig::Get();
    // Peers wait in real time: their time-outs and rates do not follow a stepped clock.
    const double now = GetRealTimeDouble();
    // Held data goes to the pipe before the event loop reads anything new, which keeps channel 0
    // in its order of arrival. The packet counts start again for this Receive.
    for (auto& p : peers) {
        p->packets = 0;
        if (p->pipes[0] && !p->held.empty()) {
            for (const auto& datagram : p->held)
                Deliver(p.get(), 0, datagram.data(), static_cast<int>(datagram.size()));
            p->held.clear();
            p->heldBytes = 0;
        }
    }
    // Set only around the event loop; outside it Intercept finds no server and leaves datagrams to
    // ENet.
    servicing = this;
    ENetEvent event;
    CEnetEvents source(host);
    for (int events = 0; events < cfg.maxEventsPerReceive; ++events) {
        if (source.Next(&event) <= 0) break;
        // What is left waits in ENet for the next frame; ENet hands out peers in turn.
        if (OnEvent(event, now)) break;
    }
    servicing = nullptr;
    // The order matters: the guard and Expire let go of peers, Sweep then erases the records this
    // leaves finished, and TrimSlots comes last so that slots freed in this frame are trimmed too.
    if (guard) guard->Sweep(host, now);
    Expire(now);
    Sweep();
    UpdateStats();
    TrimSlots();
}

void CEnetServer::TrimSlots() {
    // ENet walks every slot up to peerCount several times a frame; free slots at the end are
    // left out of those walks. They stay free until a connect comes in, and every connect
    // finds all slots again (OnRawDatagram), so ENet picks the same slot as it would with
    // all in view. A slot the guard still watches stays in view for the guard's walk.
    if (guard && guard->GetHalfOpenCount() > 0) return;
    // With 72 slots and index 4 the last in use, peerCount falls from 72 to 5; it never goes below
    // 1.
    while (host->peerCount > 1 && host->peers[host->peerCount - 1].state == ENET_PEER_STATE_DISCONNECTED)
        --host->peerCount;
}

int CEnetServer::OnEvent(const ENetEvent& event, double now) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        OnConnect(event.peer, event.data, now);
        return 0;
    case ENET_EVENT_TYPE_DISCONNECT:
        OnDisconnect(event.peer);
        return 0;
    case ENET_EVENT_TYPE_RECEIVE: {
        // Null when the server has closed this connection already; the packet is then only
        // destroyed.
        auto* p = static_cast<CPeer*>(event.peer->data);
        int full = 0;
        if (p) {
            OnPacket(p, event.channelID, event.packet->data, static_cast<int>(event.packet->dataLength), now);
            // With a limit of 256 the 256th packet returns 1, which ends the event loop for this
            // frame. The record still exists here even if OnPacket closed it, since Close does not
            // erase.
            full = ++p->packets >= CNetConfig::Get().maxPacketsPerPeerPerReceive;
        }
        // ENet hands a received packet over to the receiver, so it is destroyed on both paths.
        enet_packet_destroy(event.packet);
        return full;
    }
    default:
        return 0;
    }
}

void CEnetServer::OnConnect(ENetPeer* peer, unsigned int data, double now) {
    const CNetConfig& cfg = CNetConfig::Get();
    // A peer without the magic number or with too few channels never gets a record.
    if (data != CONNECT_MAGIC || peer->channelCount < COUNT) {
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, REASON_REFUSED);
        return;
    }
    auto p = std::make_unique<CPeer>();
    p->peer = peer;
    p->since = now;
    enet_address_get_host_ip(&peer->address, p->address, sizeof p->address);
    // The link by which later events find the record; the record is on the heap, so it stays put
    // when the vector grows.
    peer->data = p.get();
    enet_peer_timeout(peer, static_cast<enet_uint32>(cfg.timeoutLimit), static_cast<enet_uint32>(cfg.timeoutMinimum),
                      static_cast<enet_uint32>(cfg.timeoutMaximum));
    peers.push_back(std::move(p));
    // The status goes out before the connect request is in, so a client has it without being
    // admitted.
    SendStatus(peers.back().get());
}

void CEnetServer::OnPacket(CPeer* p, int channel, const unsigned char* data, int length, double now) {
    const CNetConfig& cfg = CNetConfig::Get();
    if (p->dropping) return;
    if (channel == CControlPacket::CHANNEL) {
        unsigned char type = 0;
        const unsigned char* payload = nullptr;
        int n = 0;
        if (p->state != PENDING) return;   // one request per connection
        if (!CControlPacket::Read(data, length, cfg.maxConnectRequest, &type, &payload, &n) ||
            type != CControlPacket::CONNECT_REQUEST) {
            // A malformed or wrong first control packet ends the connection, while further ones
            // after a good request are ignored above.
            Close(p, REASON_REFUSED);
            return;
        }
        p->request.assign(payload, payload + n);
        p->state = WAITING;
        // The clock starts again, so acceptTimeout counts from the request and not from the
        // connect.
        p->since = now;
        waiting.push_back(p);
        return;
    }
    if (channel < 0 || channel >= GAME_CHANNELS) return;
    if (p->state == ADMITTED && p->pipes[channel]) {
        Deliver(p, channel, data, length);
        return;
    }
    // Reliable data may run ahead of the game's admission or binding; keep it, bounded.
    if (channel == 0 && !p->everBound0) {
        // Filling the limit exactly is allowed: with 1048576 bytes and 1048000 held, a packet of
        // 576 is kept and one of 577 closes the connection. Unbound channels 1 and 2 hold nothing;
        // their packets are discarded.
        if (p->heldBytes + static_cast<std::size_t>(length) > static_cast<std::size_t>(cfg.maxBufferedBytes)) {
            NetLogDebug("*NET* Client %s sent too much before it was admitted; disconnected.", p->address);
            Close(p, REASON_OVERFLOW);
            return;
        }
        p->held.emplace_back(data, data + length);
        p->heldBytes += static_cast<std::size_t>(length);
    }
}

// The caller has checked that a pipe is bound. Bytes count even if the pipe rejects them, and only
// the first rejected datagram of a client is logged.
void CEnetServer::Deliver(CPeer* p, int channel, const unsigned char* data, int length) {
    CNetPipeBase* pipe = p->pipes[channel];
    pipe->bytesReceived += static_cast<unsigned int>(length);
    if (!pipe->PutIncomingData(data, length) && p->badDatagrams++ == 0)
        NetLogDebug("*NET* Client %d sent a malformed datagram on channel %d.", p->id, channel);
}

// ENet reports that the connection ended. The game is told of admitted clients only, and not of
// those it dropped itself; the record stays until its pipes are unbound.
void CEnetServer::OnDisconnect(ENetPeer* peer) {
    auto* p = static_cast<CPeer*>(peer->data);
    peer->data = nullptr;
    if (!p) return;
    p->peer = nullptr;
    if (p->state == ADMITTED && !p->dropping && !p->reported) {
        lost.push_back(p->id);
        p->reported = 1;
    }
}

// May be called twice on one record: reported and the null peer make the second call harmless. It
// leaves the record in peers because callers may be walking that list.
void CEnetServer::Close(CPeer* p, unsigned int reason) {
    if (p->state == ADMITTED && !p->dropping && !p->reported) {
        lost.push_back(p->id);
        p->reported = 1;
    }
    if (p->peer) {
        p->peer->data = nullptr;
        enet_peer_disconnect_now(p->peer, reason);
        p->peer = nullptr;
    }
    p->held.clear();
    p->heldBytes = 0;
}

void CEnetServer::Expire(double now) {
    const CNetConfig& cfg = CNetConfig::Get();
    for (auto& p : peers) {
        if (!p->peer) continue;
        if ((p->state == PENDING && now - p->since > cfg.requestTimeout) ||
            (p->state == WAITING && now - p->since > cfg.acceptTimeout)) {
            Close(p.get(), REASON_TIMEOUT);
        } else if (p->dropping && now - p->dropTime > cfg.dropGrace) {
            p->peer->data = nullptr;
            // The client had dropGrace seconds for its last data; a reset frees the slot without
            // sending anything or raising an event.
            enet_peer_reset(p->peer);
            p->peer = nullptr;
        }
    }
}

void CEnetServer::Sweep() {
    // A record goes once ENet let go of its peer and the game holds no pipe on it.
    auto gone = [](const std::unique_ptr<CPeer>& p) {
        return !p->peer && !p->pipes[0] && !p->pipes[1] && !p->pipes[2];
    };
    // Pointers leave byId and waiting first, because the erase below frees the records. The lost
    // queue holds ids, so a loss can still be reported after its record is gone.
    for (auto& p : peers)
        if (gone(p)) {
            if (p->id >= 0) byId.erase(p->id);
            waiting.erase(std::remove(waiting.begin(), waiting.end(), p.get()), waiting.end());
        }
    peers.erase(std::remove_if(peers.begin(), peers.end(), gone), peers.end());
}

void CEnetServer::UpdateStats() {
    for (auto& p : peers) {
        if (!p->peer || p->state != ADMITTED) continue;
        // ENet gives milliseconds and a scaled ratio: 50 becomes 0.05 seconds, and a quarter of
        // the scale becomes 0.25.
        const float latency = static_cast<float>(p->peer->roundTripTime) / 1000.0f;
        const float loss = static_cast<float>(p->peer->packetLoss) / static_cast<float>(ENET_PEER_PACKET_LOSS_SCALE);
        for (CNetPipeBase* pipe : p->pipes)
            if (pipe) {
                pipe->latency = latency;
                pipe->packetLoss = loss;
            }
    }
}

// ---- Admission ----------------------------------------------------------------------------

int CEnetServer::AcceptClient(void* request, int* length, int room, int, char* address) {
    // Requests whose connection ended while they waited are skipped, so one call may take several
    // off the queue; -1 means none is left.
    while (!waiting.empty()) {
        CPeer* p = waiting.front();
        waiting.pop_front();
        if (!p->peer || p->state != WAITING) continue;
        const int id = NextClientId();
        if (id < 0) return -1;
        p->id = id;
        p->state = ADMITTED;
        byId[id] = p;
        const int n = static_cast<int>(p->request.size());
        // Copies at most room bytes, yet length gets the full size: a request of 150 bytes with
        // room for 100 copies 100 and reports 150.
        if (request && room > 0 && n > 0) std::memcpy(request, p->request.data(), static_cast<std::size_t>(std::min(room, n)));
        if (length) *length = n;
        // The caller's address buffer is taken to be as large as p->address, 64 bytes.
        if (address) SafeCopy(address, p->address, sizeof p->address);
        return id;
    }
    return -1;
}

// Lets reliable data already queued go out before the disconnect, with Expire as the limit. The id
// does not come back through GetDisconnectedClient, and the record lasts until its pipes are
// unbound.
void CEnetServer::DropClient(int id) {
    CPeer* p = Find(id);
    if (!p || p->dropping) return;
    p->dropping = 1;
    p->dropTime = GetRealTimeDouble();
    p->held.clear();
    p->heldBytes = 0;
    if (p->peer) enet_peer_disconnect_later(p->peer, REASON_DROPPED);
}

// Gives one id per call, oldest first, so the caller repeats it until -1.
int CEnetServer::GetDisconnectedClient() {
    if (lost.empty()) return -1;
    const int id = lost.front();
    lost.pop_front();
    return id;
}

// A null pipe unbinds. The pipe is not owned and is used through this pointer, so it must be
// unbound before it is destroyed. Unbinding from an unknown id succeeds, as nothing is bound
// there.
int CEnetServer::AttachPipe(int id, int channel, CNetPipeBase* pipe) {
    if (channel < 0 || channel >= GAME_CHANNELS) return 0;
    CPeer* p = Find(id);
    if (!p) return pipe ? 0 : 1;
    p->pipes[channel] = pipe;
    if (pipe && channel == 0) p->everBound0 = 1;
    // A newly bound list is due at the next Send, whatever the last one did.
    if (pipe && channel == 2) p->lastListSend = -1e9;
    return 1;
}

int CEnetServer::IsClientAlive(int id) {
    CPeer* p = Find(id);
    return p && p->peer && !p->dropping && p->peer->state == ENET_PEER_STATE_CONNECTED ? 1 : 0;
}

// ---- Status and searches ------------------------------------------------------------------

void CEnetServer::SetServerStatus(const void* record, int length) {
    // A record that is too long or has no data leaves the former status in force.
    if (length < 0 || length > CNetConfig::Get().maxStatusSize || length > CStatusQuery::MAX_STATUS ||
        (length > 0 && !record))
        return;
    const auto* bytes = static_cast<const unsigned char*>(record);
    // An unchanged record is not sent again. hasStatus tells an empty record from none at all.
    if (hasStatus && status.size() == static_cast<std::size_t>(length) &&
        (length == 0 || std::memcmp(status.data(), bytes, static_cast<std::size_t>(length)) == 0))
        return;
    status.assign(bytes, bytes + length);
    hasStatus = 1;
    for (auto& p : peers) SendStatus(p.get());
}

void CEnetServer::SendStatus(CPeer* p) {
    if (!hasStatus || !p->peer || p->dropping) return;
    CControlPacket::Write(CControlPacket::SERVER_STATUS, status.data(), static_cast<int>(status.size()), scratch);
    ENetPacket* packet = enet_packet_create(scratch.data(), scratch.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet takes the packet over only when the send succeeds; otherwise it is still ours to
    // destroy.
    if (packet && enet_peer_send(p->peer, CControlPacket::CHANNEL, packet) < 0) enet_packet_destroy(packet);
}

int CEnetServer::Intercept(ENetHost* enetHost, ENetEvent*) {
    // Counted before any decision, because CEnetEvents compares this count with the pass limit to
    // know whether the socket was emptied.
    CEnetEvents::CountDatagram();
    CEnetServer* self = servicing;
    if (!self || self->host != enetHost) return 0;
    return self->OnRawDatagram();
}

// Sorts each datagram before ENet parses it: 0 passes it on, 1 means it is used up here. Refused
// connects and unanswered queries are dropped without a reply.
int CEnetServer::OnRawDatagram() {
    const unsigned char* data = host->receivedData;
    const int length = static_cast<int>(host->receivedDataLength);
    if (CConnectGuard::IsConnectDatagram(data, length)) {
        if (!guard || !guard->Allow(host->receivedAddress.host, GetRealTimeDouble())) return 1;
        host->peerCount = slots;   // ENet looks for a free slot among all of them
        return 0;
    }
    if (!CStatusQuery::HasQueryMagic(data, length)) return 0;   // ENet's own
    unsigned int nonce = 0;
    char key[CStatusQuery::KEY_SIZE];
    if (!CStatusQuery::ReadQuery(data, length, &nonce, key) || !hasStatus ||
        std::strcmp(key, CNetConfig::Get().searchKey.c_str()) != 0)
        return 1;
    // Asked after the key check, so queries with another key use up none of the answer allowance.
    if (!limiter || !limiter->Allow(host->receivedAddress.host, GetRealTimeDouble())) return 1;
    unsigned char answer[CStatusQuery::MAX_ANSWER];
    const int n = CStatusQuery::WriteAnswer(nonce, name.c_str(), status.data(), static_cast<int>(status.size()),
                                            answer, sizeof answer);
    if (n < 0 || n > length) return 1;   // never answer with more than was asked
    ENetBuffer out;
    out.data = answer;
    out.dataLength = static_cast<std::size_t>(n);
    enet_socket_send(host->socket, &host->receivedAddress, &out, 1);
    return 1;
}

// ---- Sending -------------------------------------------------------------------------------

void CEnetServer::Send() {
    if (!host) return;
    const CNetConfig& cfg = CNetConfig::Get();
    // List times use this clock, while since and dropTime use real time; the two must not be
    // mixed.
    const double now = GetTimeDouble();
    for (std::size_t i = 0; i < peers.size(); ++i) {
        CPeer* p = peers[i].get();
        if (p->state != ADMITTED || p->dropping || !p->peer || p->peer->state != ENET_PEER_STATE_CONNECTED) continue;
        // The peer is checked again for each channel because SendPipe may close the connection.
        for (int channel = 0; channel < 2 && p->peer; ++channel)
            if (p->pipes[channel]) SendPipe(p, channel, p->pipes[channel]);
        CNetPipeBase* list = p->pipes[2];
        // With the default intervals a changing list goes out at most every 0.1 seconds, and one
        // unsent for 1 second is marked changed. When nothing was sent, lastListSend stays, so the
        // next change need not wait.
        if (list && p->peer && now - p->lastListSend >= cfg.listMinInterval) {
            // The list travels unreliably: a periodic full copy heals a lost one.
            if (now - p->lastListSend >= cfg.listRefreshInterval)
                if (auto* l = dynamic_cast<CNetPipeList*>(list)) l->MarkChanged();
            if (SendPipe(p, 2, list)) p->lastListSend = now;
        }
    }
    // Sends the queued packets now instead of at the next Receive.
    enet_host_flush(host);
}

// Returns 1 only when ENet took a packet. It may close the connection, after which p->peer is
// null.
int CEnetServer::SendPipe(CPeer* p, int channel, CNetPipeBase* pipe) {
    const int room = static_cast<int>(buffer.size());
    int length = 0;
    if (!pipe->GetOutgoingData(room, buffer.data(), &length)) {
        if (length > room) {
            // The queue can never go out whole: close rather than let it grow for ever.
            NetLogWarning("*NET* Client %d has %d bytes queued on channel %d, more than one datagram (%d) holds;"
                          " disconnected.", p->id, length, channel, room);
            Close(p, REASON_OVERFLOW);
        }
        return 0;
    }
    if (length <= 0 || length > room) return 0;
    const int secure = pipe->IsSecure();
    // Without the fragment flag ENet would send an unreliable packet larger than its MTU as
    // reliable fragments.
    ENetPacket* packet = enet_packet_create(buffer.data(), static_cast<std::size_t>(length),
                                            secure ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!packet || enet_peer_send(p->peer, static_cast<enet_uint8>(channel), packet) < 0) {
        if (packet) enet_packet_destroy(packet);
        if (secure) Close(p, REASON_OVERFLOW);   // reliable data must not vanish unnoticed
        return 0;
    }
    pipe->bytesSent += static_cast<unsigned int>(length);
    return 1;
}
