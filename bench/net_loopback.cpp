// Messages per second over the transport on 127.0.0.1, against raw ENet packets of the same
// sizes: each frame queues a number of messages on the reliable channel, sends, and receives
// until all arrived. The transport's pipes bundle a frame's messages into one datagram; the
// raw rows bundle the same records ({ u16 length; bytes }) by hand into one ENet packet and
// split it on arrival, the floor a pipe can reach. items_per_second is the figure; compare
// Transport with RawEnet at the same arguments (the goal is at least 0.8 of the raw rate).
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include <enet/enet.h>
#include "engine/net/EnetChannels.h"
#include "engine/net/EnetClient.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "net/NetPipe.h"

namespace {

// Runs both ends in one thread: connects them by polling each in turn, then times frames that go
// from the client's pipe to the server's. Arguments are the message size in bytes and the messages
// per frame.
void Transport(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int perFrame = static_cast<int>(state.range(1));
    CNetConfig::Get().bindHost = "127.0.0.1";
    CEnetServer server;
    CEnetClient client;
    if (!server.Start("Bench", 0, 0)) {
        state.SkipWithError("no server port");
        return;
    }
    std::vector<unsigned char> status(76, 0);
    status[0] = 3;
    server.SetServerStatus(status.data(), 76);
    std::vector<unsigned char> request(44, 0);
    request[0] = 3;
    const std::string address = "127.0.0.1:" + std::to_string(server.GetPort());
    client.Connect(address.c_str(), request.data(), 44);
    int id = -1;
    unsigned char got[44];
    char ip[512];
    int length = 0;
    // Accepting stops once an id is given, but the polling goes on until the client sees the
    // connection too. The limit on rounds turns a failed handshake into a reported error instead
    // of an endless loop.
    for (int i = 0; i < 200000 && (id < 0 || !client.IsConnected()); ++i) {
        server.Receive();
        client.Receive();
        if (id < 0) id = server.AcceptClient(got, &length, 44, 0, ip);
        server.Send();
        client.Send();
    }
    if (id < 0 || !client.IsConnected()) {
        state.SkipWithError("no connection");
        return;
    }
    CNetPipe clientPipe(1), serverPipe(1);
    client.AttachPipe(0, &clientPipe);
    server.AttachPipe(id, 0, &serverPipe);
    const std::vector<unsigned char> message(static_cast<std::size_t>(size), 0x42);
    for (auto _ : state) {
        for (int k = 0; k < perFrame; ++k) clientPipe.QueueOutgoing(message.data(), size);
        client.Send();
        // A frame ends only when its whole count has arrived, so the time covers delivery and not
        // just queueing. The client is polled as well, since no other thread runs its side.
        while (serverPipe.GetIncomingCount() < perFrame) {
            server.Receive();
            client.Receive();
        }
        // Brings the incoming count back to zero; otherwise the next frame's wait would be met by
        // this frame's messages.
        serverPipe.ClearIncoming();
        server.Send();
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
    state.SetBytesProcessed(state.iterations() * perFrame * size);
    // The pipes are locals declared after both ends and so are destroyed before them; detaching
    // first leaves neither end holding a pointer to a dead pipe.
    client.AttachPipe(0, nullptr);
    server.AttachPipe(id, 0, nullptr);
}

void RawEnet(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int perFrame = static_cast<int>(state.range(1));
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system pick a free one, which is read back from the socket below for the
    // client to connect to.
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 4, EnetChannels::COUNT, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, EnetChannels::COUNT, 0, 0);
    if (!server || !client) {
        state.SkipWithError("no hosts");
        return;
    }
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    enet_address_set_host_ip(&bound, "127.0.0.1");
    ENetPeer* peer = enet_host_connect(client, &bound, EnetChannels::COUNT, 0);
    ENetEvent event;
    // Both hosts must be serviced for the handshake to advance. The events are dropped, as the
    // peer's own state tells when the client is connected.
    for (int i = 0; i < 200000 && peer->state != ENET_PEER_STATE_CONNECTED; ++i) {
        enet_host_service(server, &event, 0);
        enet_host_service(client, &event, 0);
    }
    const std::vector<unsigned char> message(static_cast<std::size_t>(size), 0x42);
    std::vector<unsigned char> bundle;
    for (auto _ : state) {
        bundle.clear();
        for (int k = 0; k < perFrame; ++k) {
            // The length goes low byte first: 512 becomes 0 and 2, and the receiver gets 0 | (2 <<
            // 8) = 512 back. At 75 messages of 512 bytes the bundle is 75 * 514 = 38550 bytes,
            // which ENet sends in fragments and delivers as one packet.
            bundle.push_back(static_cast<unsigned char>(size & 0xFF));
            bundle.push_back(static_cast<unsigned char>(size >> 8));
            bundle.insert(bundle.end(), message.begin(), message.end());
        }
        // ENet copies the data here, so the bundle can be cleared and refilled in the next frame.
        enet_peer_send(peer, 0, enet_packet_create(bundle.data(), bundle.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
        int received = 0;
        while (received < perFrame) {
            while (received < perFrame && enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    const unsigned char* at = event.packet->data;
                    const unsigned char* end = at + event.packet->dataLength;
                    // Walks the records while a length field still fits, and stops at a record
                    // that claims more bytes than remain. A connect event left over from the
                    // handshake never gets here, because of the type test above.
                    while (end - at >= 2) {
                        const size_t n = static_cast<size_t>(at[0] | (at[1] << 8));
                        if (static_cast<size_t>(end - at - 2) < n) break;
                        benchmark::DoNotOptimize(at[2]);
                        at += 2 + n;
                        ++received;
                    }
                    // A received packet belongs to the receiver, which has to free it.
                    enet_packet_destroy(event.packet);
                }
            // Servicing the client takes in the server's acknowledgements; without them its
            // reliable packets would stay outstanding and be sent again.
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        enet_host_flush(server);
    }
    // Counts messages, not ENet packets, and the bytes below leave out the two length bytes per
    // record, so both figures match those of Transport.
    state.SetItemsProcessed(state.iterations() * perFrame);
    state.SetBytesProcessed(state.iterations() * perFrame * size);
    enet_host_destroy(client);
    enet_host_destroy(server);
}

}   // namespace

// Real time sets the rates, since a frame includes work and waiting outside this thread's CPU
// time. Keep both argument lists the same, so that each row has its counterpart.
BENCHMARK(Transport)->ArgsProduct({{16, 64, 512}, {1, 32, 75}})->UseRealTime();
BENCHMARK(RawEnet)->ArgsProduct({{16, 64, 512}, {1, 32, 75}})->UseRealTime();
