/*
 * Tests how a server admits connections: which datagrams count as a connect, whether a real client
 * gets in past a flood of unfinished ones, how many clients one address may have, and how ports
 * are shared out. The fixture binds to loopback, shortens the client's retry delay and restores
 * the global settings afterwards. Its Pump steps the server and the given clients in turn on one
 * thread, and a client counts as admitted only after AcceptClient has returned its id.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <enet/enet.h>
#include "engine/net/ConnectGuard.h"
#include "engine/net/EnetChannels.h"
#include "engine/net/EnetClient.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "net/ConnectRequest.h"

namespace {
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// A serialised request with an empty second field; the tests hand it to Connect as 44 bytes.
Bytes RequestBytes(const char* name) {
    CConnectRequest r;
    r.Set(name, "");
    Bytes b(CConnectRequest::SIZE);
    r.Write(b.data());
    return b;
}

// An ENet host on its own loopback address that sends its connect once and then never
// answers again: what a forged source does.
class CHalfOpener {
public:
    CHalfOpener(const std::string& from, int serverPort) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, from.c_str());
        // Fails when the system has no such loopback address; host is then null, and the test
        // asserts on it.
        host = enet_host_create(&local, 1, EnetChannels::COUNT, 0, 0);
        if (!host) return;
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = static_cast<enet_uint16>(serverPort);
        enet_host_connect(host, &server, EnetChannels::COUNT, EnetChannels::CONNECT_MAGIC);
        // Connecting only queues the command; the flush sends it. As the host is never serviced
        // afterwards, the server's reply is never read and the handshake stays half done.
        enet_host_flush(host);
    }
    ~CHalfOpener() {
        // Destroying an ENet host sends no disconnect, so the server learns nothing from it.
        if (host) enet_host_destroy(host);
    }
    ENetHost* host = nullptr;
};

class TransportGuard : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CNetConfig::Get();
        CNetConfig& c = CNetConfig::Get();
        c.bindHost = "127.0.0.1";
        // A client turned away while the slots are full tries again soon enough for the test's
        // time limit.
        c.connectRetryDelay = 0.2;
    }
    void TearDown() override { CNetConfig::Get() = saved; }

    static bool Pump(CEnetServer& server, std::vector<CEnetClient*> clients, const std::function<bool()>& done,
                     double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            server.Receive();
            for (CEnetClient* c : clients) c->Receive();
            // Tested after both sides have received and before they send, so the condition sees
            // what has just arrived. It runs every round and may itself accept clients.
            if (done()) return true;
            server.Send();
            for (CEnetClient* c : clients) c->Send();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look, so that success in the final round is not lost to the clock.
        return done();
    }

    CNetConfig saved;
};
}  // namespace

TEST(ConnectGuard, TellsAConnectFromOtherTraffic) {
    // In the first two bytes the low 12 bits are the peer id, 0xFFF for a sender without one;
    // 0x8000 says a two-byte sent time follows and 0x4000 marks compression. In the first case the
    // sent time is 0x1234, so the command is 0x82, whose low four bits are 2, CONNECT.
    const struct { Bytes datagram; int connect; } cases[] = {
        {{0x8F, 0xFF, 0x12, 0x34, 0x82, 0xFF, 0x00, 0x01}, 1},   // sent time, CONNECT (acknowledge flag)
        {{0x0F, 0xFF, 0x02, 0x00}, 1},                            // no sent time
        {{0x0F, 0xFF, 0x03, 0x00}, 0},                            // VERIFY_CONNECT
        {{0x00, 0x01, 0x02, 0x00}, 0},                            // to an existing peer
        {{0x4F, 0xFF, 0x02, 0x00}, 0},                            // compressed
        {{0x8F, 0xFF, 0x00}, 0},                                  // cut short
        {{}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CConnectGuard::IsConnectDatagram(c.datagram.data(), static_cast<int>(c.datagram.size())), c.connect);
}

// Forged connects that never finish hold their slots for about two seconds only, so a real
// player gets in while they keep coming.
TEST_F(TransportGuard, ARealClientGetsInDuringAConnectFlood) {
    CEnetServer server;
    ASSERT_EQ(server.Start("Flooded", 0, 0), 1);
    const int port = server.GetPort();
    Bytes status(76, 0);
    server.SetServerStatus(status.data(), 76);
    std::vector<std::unique_ptr<CHalfOpener>> flood;
    for (int i = 2; i < 2 + 150; ++i) {
        flood.push_back(std::make_unique<CHalfOpener>("127.0.0." + std::to_string(i), port));
        ASSERT_NE(flood.back()->host, nullptr);
    }
    server.Receive();   // the flood takes every slot it can
    CEnetClient client;
    const Bytes request = RequestBytes("Real");
    ASSERT_EQ(client.Connect(("127.0.0.1:" + std::to_string(port)).c_str(), request.data(), 44), 1);
    int id = -1;
    const bool in = Pump(server, {&client}, [&] {
        // Accepts just once; later rounds keep the id and wait for the client to see its side
        // connected.
        if (id < 0) id = server.AcceptClient(nullptr, nullptr, 0, 0, nullptr);
        return id >= 0 && client.IsConnected();
    }, 10.0);
    EXPECT_TRUE(in);
    client.Disconnect();
    server.Stop();
}

// Players behind one address: as many as the server has slots.
TEST_F(TransportGuard, SixteenClientsFromOneAddressAreAdmitted) {
    CEnetServer server;
    ASSERT_EQ(server.Start("Lodge", 0, 0), 1);
    Bytes status(76, 0);
    server.SetServerStatus(status.data(), 76);
    const std::string address = "127.0.0.1:" + std::to_string(server.GetPort());
    // Each client is held by pointer, so the plain pointers in raw stay good while this vector
    // grows.
    std::vector<std::unique_ptr<CEnetClient>> clients;
    std::vector<CEnetClient*> raw;
    const Bytes request = RequestBytes("Friend");
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<CEnetClient>());
        raw.push_back(clients.back().get());
        ASSERT_EQ(clients.back()->Connect(address.c_str(), request.data(), 44), 1);
    }
    int admitted = 0;
    const bool all = Pump(server, raw, [&] {
        while (server.AcceptClient(nullptr, nullptr, 0, 0, nullptr) >= 0) ++admitted;
        // Counted afresh each round because it is a state, while admitted adds up over the rounds
        // since each accept happens once.
        int connected = 0;
        for (CEnetClient* c : raw) connected += c->IsConnected() ? 1 : 0;
        return admitted == 16 && connected == 16;
    }, 10.0);
    EXPECT_TRUE(all) << admitted << " admitted";
    for (CEnetClient* c : raw) c->Disconnect();
    server.Stop();
}

TEST_F(TransportGuard, TwoServersShareAHostOnTheirOwnPorts) {
    CEnetServer a, b;
    ASSERT_EQ(a.Start("A", 0, 0), 1);
    ASSERT_EQ(b.Start("B", 0, 0), 1);
    EXPECT_NE(a.GetPort(), b.GetPort());
    // Asks for the very port that a still holds, so Start has to return 0.
    CEnetServer c;
    EXPECT_EQ(c.Start("C", a.GetPort(), 0), 0);   // a taken port is a clear failure
}
