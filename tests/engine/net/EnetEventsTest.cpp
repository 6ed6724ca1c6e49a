#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include <enet/enet.h>
#include "engine/net/EnetEvents.h"
#include "engine/net/EnetLibrary.h"

namespace {

// What an event says, with the sender told apart by its client's index.
struct CSeen {
    int type;
    int from;
    int channel;
    std::string bytes;
    bool operator==(const CSeen&) const = default;
};

void PrintTo(const CSeen& s, std::ostream* out) {
    *out << "{type " << s.type << " from " << s.from << " channel " << s.channel << " \"" << s.bytes << "\"}";
}

// A server host and its clients on 127.0.0.1. Two of them are driven through the same steps;
// one server reads its events through CEnetEvents, the other through plain services, and
// both must see the same events in the same order.
class CLoop {
public:
    explicit CLoop(int clientCount) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        server = enet_host_create(&address, 8, 2, 0, 0);
        server->intercept = &CEnetEvents::CountingIntercept;
        enet_socket_get_address(server->socket, &address);
        enet_address_set_host_ip(&address, "127.0.0.1");
        serverAddress = address;
        for (int i = 0; i < clientCount; ++i) {
            ENetAddress local{};
            enet_address_set_host_ip(&local, "127.0.0.1");
            clients.push_back(enet_host_create(&local, 1, 2, 0, 0));
            peers.push_back(nullptr);
        }
    }
    ~CLoop() {
        for (ENetHost* c : clients) enet_host_destroy(c);
        enet_host_destroy(server);
    }
    void Connect(int i) { peers[static_cast<std::size_t>(i)] = enet_host_connect(clients[static_cast<std::size_t>(i)], &serverAddress, 2, 0); }
    // One service of a client: 1 when it saw its connection made.
    int ServiceClient(int i) {
        ENetEvent event;
        int connected = 0;
        while (enet_host_service(clients[static_cast<std::size_t>(i)], &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected = 1;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        return connected;
    }
    // Client i sends one reliable packet as a datagram of its own.
    void Send(int i, int channel, const std::string& text) {
        ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peers[static_cast<std::size_t>(i)], static_cast<enet_uint8>(channel), packet);
        enet_host_flush(clients[static_cast<std::size_t>(i)]);
    }
    void Flush(int i) { enet_host_flush(clients[static_cast<std::size_t>(i)]); }
    // Everything the server hands out until it has nothing, in one Receive.
    std::vector<CSeen> Read(bool throughReader) {
        std::vector<CSeen> seen;
        ENetEvent event;
        CEnetEvents reader(server);
        while ((throughReader ? reader.Next(&event) : enet_host_service(server, &event, 0)) > 0) {
            CSeen s{static_cast<int>(event.type), From(event.peer), -1, {}};
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                s.channel = event.channelID;
                s.bytes.assign(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
            seen.push_back(s);
        }
        return seen;
    }
    // The server's services until client i is connected on both sides.
    bool Join(int i) {
        Connect(i);
        bool client = false, onServer = false;
        for (int round = 0; round < 2000 && !(client && onServer); ++round) {
            Flush(i);
            for (const CSeen& s : Read(false)) onServer = onServer || s.type == ENET_EVENT_TYPE_CONNECT;
            client = ServiceClient(i) || client;
        }
        return client && onServer;
    }

    ENetHost* server;
    ENetAddress serverAddress{};
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> peers;

private:
    int From(ENetPeer* peer) const {
        for (std::size_t i = 0; i < clients.size(); ++i)
            if (clients[i]->socket != ENET_SOCKET_NULL && peer) {
                ENetAddress a{};
                enet_socket_get_address(clients[i]->socket, &a);
                if (a.port == peer->address.port) return static_cast<int>(i);
            }
        return -1;
    }
};

}   // namespace

// More datagrams than ENet reads in one pass: the reader goes on reading after the first
// pass's events, as plain services do, and leaves nothing behind.
TEST(EnetEvents, ReadsOnPastOnePassWorthOfDatagrams) {
    ASSERT_TRUE(CEnetLibrary::Acquire());
    std::vector<CSeen> got[2];
    for (int way = 0; way < 2; ++way) {
        CLoop loop(1);
        ASSERT_TRUE(loop.Join(0));
        for (int k = 0; k < 270; ++k) loop.Send(0, k % 2, "m" + std::to_string(k));
        got[way] = loop.Read(way == 1);
        ENetEvent event;
        EXPECT_EQ(enet_host_service(loop.server, &event, 0), 0) << "datagrams were left in the socket";
    }
    ASSERT_EQ(got[0].size(), 270u);
    EXPECT_EQ(got[1], got[0]);
}

// A connect completes in the middle of a pass (ENet hands it out before it read the rest):
// the reader reads the rest in the same Receive, as plain services do.
TEST(EnetEvents, ReadsOnAfterAConnectInTheMiddleOfAPass) {
    ASSERT_TRUE(CEnetLibrary::Acquire());
    std::vector<CSeen> got[2];
    for (int way = 0; way < 2; ++way) {
        CLoop loop(2);
        ASSERT_TRUE(loop.Join(0));
        // Client 1 is told it is connected; its acknowledgement, which completes the connect
        // on the server, goes out between two runs of client 0's packets.
        loop.Connect(1);
        loop.Flush(1);
        ASSERT_TRUE(loop.Read(false).empty());
        ENetEvent event{};
        for (int round = 0; round < 2000 && event.type != ENET_EVENT_TYPE_CONNECT; ++round)
            enet_host_service(loop.clients[1], &event, 0);   // once a round: the acknowledgement waits
        ASSERT_EQ(event.type, ENET_EVENT_TYPE_CONNECT);
        for (int k = 0; k < 5; ++k) loop.Send(0, 0, "a" + std::to_string(k));
        loop.Flush(1);
        for (int k = 0; k < 5; ++k) loop.Send(0, 1, "b" + std::to_string(k));
        got[way] = loop.Read(way == 1);
    }
    ASSERT_EQ(got[0].size(), 11u);
    EXPECT_EQ(got[0][0].type, ENET_EVENT_TYPE_CONNECT);   // handed out before the packets read with it
    EXPECT_EQ(got[1], got[0]);
}
