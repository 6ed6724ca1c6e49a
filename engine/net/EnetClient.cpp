/*
 * Runs the client end of an ENet connection and joins it to the game's pipes. Connect starts an
 * attempt, Receive handles events, retries and incoming data, and Send empties the pipes into
 * packets. The state goes from CONNECTING to CONNECTED once the peer is up and a server status has
 * arrived; errors and drops lead to CLOSED, and Disconnect returns it to IDLE. Progress depends on
 * Receive and Send being called regularly.
 */
#include "engine/net/EnetClient.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "engine/NetPipeBase.h"
#include "engine/Time.h"
#include "engine/net/ControlPacket.h"
#include "engine/net/EnetChannels.h"
#include "engine/net/EnetEvents.h"
#include "engine/net/EnetLibrary.h"
#include "engine/net/NetConfig.h"
#include "engine/net/NetLog.h"

using namespace EnetChannels;

CEnetClient::CEnetClient() = default;

CEnetClient::~CEnetClient() { Disconnect(); }

int CEnetClient::ParseAddress(const char* text, int defaultPort, ENetAddress* out) {
    if (!text || !out || !CEnetLibrary::Acquire()) return 0;
    std::string hostText(text);
    int port = defaultPort;
    // Text after the last colon must be a port; without a colon defaultPort is used. "host:" is
    // refused, not given the default.
    const std::size_t colon = hostText.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = hostText.substr(colon + 1);
        // At most five digits keeps atoi from overflowing; 99999 passes here and is refused by the
        // range check below.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        port = std::atoi(digits.c_str());
        hostText.resize(colon);
    }
    if (hostText.empty() || port < 1 || port > 65535) return 0;
    if (enet_address_set_host(out, hostText.c_str()) != 0) return 0;
    out->port = static_cast<enet_uint16>(port);
    return 1;
}

int CEnetClient::Connect(const char* address, const void* connectRequest, int length) {
    // Ends the previous connection before the arguments are checked, so a refused call still
    // leaves the client idle.
    Disconnect();
    const CNetConfig& cfg = CNetConfig::Get();
    if (length < 0 || length > cfg.maxConnectRequest || (length > 0 && !connectRequest)) return 0;
    if (!ParseAddress(address, cfg.defaultPort, &server)) return 0;
    ENetAddress local;
    local.host = ENET_HOST_ANY;
    // Port 0 lets the system pick a free local port.
    local.port = 0;
    if (!cfg.bindHost.empty() && enet_address_set_host_ip(&local, cfg.bindHost.c_str()) != 0) return 0;
    host = enet_host_create(&local, 1, COUNT, 0, 0);
    if (!host) return 0;
    host->maximumPacketSize = static_cast<std::size_t>(cfg.maxPacketSize);
    host->maximumWaitingData = static_cast<std::size_t>(cfg.maxWaitingData);
    host->intercept = &CEnetEvents::CountingIntercept;
    const auto* bytes = static_cast<const unsigned char*>(connectRequest);
    // Copied because it is sent later, when ENet reports the connection, and the caller's memory
    // may be gone by then.
    request.assign(bytes, bytes + length);
    // The size of this buffer is also the most that SendPipe takes from a pipe at once.
    buffer.assign(static_cast<std::size_t>(cfg.maxPacketSize), 0);
    state = CONNECTING;
    retryAt = 0.0;
    peer = enet_host_connect(host, &server, COUNT, CONNECT_MAGIC);
    if (!peer) {
        Disconnect();
        return 0;
    }
    enet_peer_timeout(peer, static_cast<enet_uint32>(cfg.timeoutLimit), static_cast<enet_uint32>(cfg.timeoutMinimum),
                      static_cast<enet_uint32>(cfg.timeoutMaximum));
    return 1;
}

void CEnetClient::Disconnect() {
    if (host) {
        if (peer) {
            enet_peer_disconnect(peer, REASON_NONE);
            // The disconnect is only queued until flushed, and destroying the host would discard
            // it. No acknowledgement is awaited.
            enet_host_flush(host);
        }
        enet_host_destroy(host);
    }
    host = nullptr;
    peer = nullptr;
    state = IDLE;
    status.clear();
    hasStatus = 0;
    held.clear();
    heldBytes = 0;
    // A pipe that stays attached counts as bound for the next connection, so its data need not be
    // held.
    everBound0 = pipes[0] ? 1 : 0;
}

// Gives up the connection but keeps the host, because this can run from OnPacket while Receive is
// still looping over that host's events. The last server status also stays readable.
void CEnetClient::Close() {
    if (peer) {
        enet_peer_disconnect_now(peer, REASON_NONE);
        peer = nullptr;
    }
    state = CLOSED;
    held.clear();
    heldBytes = 0;
}

int CEnetClient::AttachPipe(int channel, CNetPipeBase* pipe) {
    if (channel < 0 || channel >= GAME_CHANNELS) return 0;
    pipes[channel] = pipe;
    // Stays set when the pipe is detached again: holding data is meant for the time before the
    // first binding, and reliable data arriving after a detach is dropped.
    if (pipe && channel == 0) everBound0 = 1;
    return 1;
}

int CEnetClient::IsConnected() {
    return state == CONNECTED && peer && peer->state == ENET_PEER_STATE_CONNECTED ? 1 : 0;
}

int CEnetClient::GetServerStatus(void* out, int* length, int room) {
    // When the record does not fit, nothing is copied and length is left untouched.
    if (!hasStatus || !out || room < static_cast<int>(status.size())) return 0;
    if (!status.empty()) std::memcpy(out, status.data(), status.size());
    if (length) *length = static_cast<int>(status.size());
    return 1;
}

void CEnetClient::SendRequest() {
    CControlPacket::Write(CControlPacket::CONNECT_REQUEST, request.data(), static_cast<int>(request.size()), scratch);
    ENetPacket* packet = enet_packet_create(scratch.data(), scratch.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet once the send succeeds; after a failure it must be destroyed here.
    if (packet && enet_peer_send(peer, CControlPacket::CHANNEL, packet) < 0) enet_packet_destroy(packet);
}

void CEnetClient::Receive() {
    if (!host) return;
    const CNetConfig& cfg = CNetConfig::Get();
    const double now = GetRealTimeDouble();   // the retry waits on the server, in real time
    // Held datagrams go in before new events are read, so the pipe gets the reliable data in its
    // original order.
    if (pipes[0] && !held.empty()) {
        for (const auto& datagram : held) {
            pipes[0]->bytesReceived += static_cast<unsigned int>(datagram.size());
            pipes[0]->PutIncomingData(datagram.data(), static_cast<int>(datagram.size()));
        }
        held.clear();
        heldBytes = 0;
    }
    ENetEvent event;
    CEnetEvents source(host);
    // The cap keeps a flood of packets from holding the caller here; the rest waits for the next
    // call.
    for (int events = 0; events < cfg.maxEventsPerReceive && host; ++events) {
        if (source.Next(&event) <= 0) break;
        // Events can remain from a peer already given up, for instance after Close has nulled
        // ours. Their packets still have to be freed.
        if (event.peer != peer) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            continue;
        }
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // The state stays CONNECTING here, since the server has yet to answer the request with
            // its status.
            SendRequest();
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            OnPacket(event.channelID, event.packet->data, static_cast<int>(event.packet->dataLength));
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            peer = nullptr;
            // Without a reason during connecting, the attempt timed out and is repeated after the
            // delay; with a reason the server refused or ended it, and trying again would not
            // help.
            if (state == CONNECTING && event.data == REASON_NONE) {
                retryAt = now + cfg.connectRetryDelay;   // nobody answered yet: try again
            } else {
                if (event.data == REASON_DROPPED) NetLogDebug("*NET* The server closed the connection.");
                state = CLOSED;
            }
            break;
        default:
            break;
        }
    }
    // Runs after the event loop, so an attempt that has just failed is repeated in the same call
    // if the delay is 0.
    if (state == CONNECTING && !peer && host && now >= retryAt) {
        peer = enet_host_connect(host, &server, COUNT, CONNECT_MAGIC);
        if (peer)
            enet_peer_timeout(peer, static_cast<enet_uint32>(cfg.timeoutLimit),
                              static_cast<enet_uint32>(cfg.timeoutMinimum), static_cast<enet_uint32>(cfg.timeoutMaximum));
        else
            state = CLOSED;
    }
    // Both conditions are needed: ENet's own handshake says nothing about whether the game's
    // server admitted this client.
    if (state == CONNECTING && peer && peer->state == ENET_PEER_STATE_CONNECTED && hasStatus) state = CONNECTED;
    UpdateStats();
}

void CEnetClient::OnPacket(int channel, const unsigned char* data, int length) {
    const CNetConfig& cfg = CNetConfig::Get();
    if (channel == CControlPacket::CHANNEL) {
        unsigned char type = 0;
        const unsigned char* payload = nullptr;
        int n = 0;
        if (CControlPacket::Read(data, length, cfg.maxStatusSize, &type, &payload, &n) &&
            type == CControlPacket::SERVER_STATUS) {
            // Replaces the previous record, as the server sends a new one after each change.
            status.assign(payload, payload + n);
            hasStatus = 1;
        }
        return;
    }
    if (channel < 0 || channel >= GAME_CHANNELS) return;
    if (pipes[channel]) {
        pipes[channel]->bytesReceived += static_cast<unsigned int>(length);
        pipes[channel]->PutIncomingData(data, length);
        return;
    }
    // The server may speak before the game has bound its pipes; keep reliable data, bounded.
    if (channel == 0 && !everBound0) {
        // With a limit of 1000 and 900 held, 100 more bytes fit and 101 close the connection.
        // Closing is the choice because dropping one datagram would leave a gap in the reliable
        // data.
        if (heldBytes + static_cast<std::size_t>(length) > static_cast<std::size_t>(cfg.maxBufferedBytes)) {
            NetLogWarning("*NET* The server sent too much before the game was ready; disconnected.");
            Close();
            return;
        }
        // Copied, because Receive destroys the packet as soon as OnPacket returns.
        held.emplace_back(data, data + length);
        heldBytes += static_cast<std::size_t>(length);
    }
}

void CEnetClient::Send() {
    if (!host) return;
    // Channels 0 and 1 are the ones sent from here; channel 2 is receive-only on the client. The
    // peer is tested again for each channel because SendPipe may close the connection.
    if (IsConnected())
        for (int channel = 0; channel < 2 && peer; ++channel)
            if (pipes[channel]) SendPipe(channel, pipes[channel]);
    // Flushed even before the connection is complete, so that a queued connect or request leaves
    // without waiting for the next Receive.
    if (host) enet_host_flush(host);
}

int CEnetClient::SendPipe(int channel, CNetPipeBase* pipe) {
    const int room = static_cast<int>(buffer.size());
    int length = 0;
    if (!pipe->GetOutgoingData(room, buffer.data(), &length)) {
        // A failure with a length above room means the queued data cannot fit one datagram; any
        // other failure is treated as nothing to send.
        if (length > room) {
            NetLogWarning("*NET* %d bytes queued on channel %d, more than one datagram (%d) holds; disconnected.",
                          length, channel, room);
            Close();
        }
        return 0;
    }
    if (length <= 0 || length > room) return 0;
    // Reliability follows the pipe, not the channel number. The unreliable flag lets ENet split a
    // large packet into unreliable fragments, where it would otherwise send it reliably.
    const int secure = pipe->IsSecure();
    ENetPacket* packet = enet_packet_create(buffer.data(), static_cast<std::size_t>(length),
                                            secure ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!packet || enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) < 0) {
        if (packet) enet_packet_destroy(packet);
        // Losing reliable data would break the stream, so the connection ends; a lost unreliable
        // datagram is tolerated.
        if (secure) Close();
        return 0;
    }
    pipe->bytesSent += static_cast<unsigned int>(length);
    return 1;
}

void CEnetClient::UpdateStats() {
    if (!peer) return;
    // ENet measures the round trip in milliseconds, so 50 becomes 0.05 seconds there and back.
    const float latency = static_cast<float>(peer->roundTripTime) / 1000.0f;
    // Scaled to a fraction from 0 to 1.
    const float loss = static_cast<float>(peer->packetLoss) / static_cast<float>(ENET_PEER_PACKET_LOSS_SCALE);
    for (CNetPipeBase* pipe : pipes)
        if (pipe) {
            pipe->latency = latency;
            pipe->packetLoss = loss;
        }
}
