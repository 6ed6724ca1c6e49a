/*
 * Drives a real server and client over loopback through joining, message pipes, the mirrored
 * record list, time-outs, limits and searches. The fixture starts the server, Join connects and
 * admits its client, and Pump steps both ends on one thread: everyone receives, the test's
 * condition is checked, then everyone sends. A bare ENet client covers behaviour the real client
 * does not show, such as vanishing or staying silent. Pipes belong to the test that makes them and
 * are attached by channel number, so tests detach them before they go out of scope. SetUp shortens
 * the time-outs, and TearDown restores the global settings.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <enet/enet.h>
#include "engine/NetPipeList.h"
#include "engine/net/ControlPacket.h"
#include "engine/net/EnetChannels.h"
#include "engine/net/EnetClient.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "engine/net/StatusQuery.h"
#include "engine/ByteStream.h"
#include "engine/Time.h"
#include "net/ConnectRequest.h"
#include "net/NetPipe.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

Bytes RequestBytes(const char* name) {
    CConnectRequest r;
    r.Set(name, "pw");
    Bytes b(CConnectRequest::SIZE);
    r.Write(b.data());
    return b;
}

// Byte 4 is the one that varies, so a test can tell an updated status from the one SetUp gave.
Bytes StatusBytes(unsigned char players) {
    Bytes b(76, 0);
    b[0] = 3;
    b[2] = 1;
    b[4] = players;
    std::memcpy(b.data() + 12, "North Ridge", 11);
    return b;
}

// A bare ENet client, for what the real client never does (vanish, flood, speak foreign).
class CRawClient {
public:
    explicit CRawClient(int serverPort, unsigned int data = EnetChannels::CONNECT_MAGIC) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        local.port = 0;
        host = enet_host_create(&local, 1, EnetChannels::COUNT, 0, 0);
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = static_cast<enet_uint16>(serverPort);
        peer = enet_host_connect(host, &server, EnetChannels::COUNT, data);
        // Zero keeps ENet's default limit; the other two are the shortest and longest time-out in
        // milliseconds.
        enet_peer_timeout(peer, 0, 300, 1000);
    }
    ~CRawClient() {
        if (host) enet_host_destroy(host);
    }
    // Services the host once; remembers connect and disconnect.
    void Service() {
        if (!host) return;
        ENetEvent event;
        // A zero wait makes this a poll; the loop takes every event that is ready, so one call per
        // round is enough.
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected = 1;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                connected = 0;
                disconnected = 1;
            }
            // A received packet belongs to the receiver, which has to destroy it.
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
    }
    void Send(int channel, const Bytes& bytes) {
        // ENet copies the bytes, so the caller's buffer may go at once. The send below only queues
        // the packet; it leaves with the next service or flush.
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, static_cast<enet_uint8>(channel), p);
    }
    void SendRequest(const Bytes& request) {
        Bytes packet;
        // Wraps the request as a control message, the form in which the server expects it on the
        // control channel.
        CControlPacket::Write(CControlPacket::CONNECT_REQUEST, request.data(), static_cast<int>(request.size()), packet);
        Send(CControlPacket::CHANNEL, packet);
        enet_host_flush(host);
    }
    void Vanish() {   // no goodbye: the server must notice by itself
        enet_host_destroy(host);
        // Keeps Service and the destructor from touching the destroyed host.
        host = nullptr;
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    int connected = 0;
    // Stays set once a disconnect was seen, while connected falls back to 0, so a test can tell a
    // closed connection from one that never opened.
    int disconnected = 0;
};

class NetTransport : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CNetConfig::Get();
        CNetConfig& c = CNetConfig::Get();
        c.bindHost = "127.0.0.1";
        c.lanSearchHost = "127.0.0.1";
        // Milliseconds, short so that a lost peer is noticed within about a second.
        c.timeoutMinimum = 300;
        c.timeoutMaximum = 1000;
        c.connectRetryDelay = 0.05;
        c.searchResendInterval = 0.1;
        // Port 0 takes any free port; tests that restart the server on the port read back below
        // keep using the same address.
        ASSERT_EQ(server.Start("Test Lodge", 0, 0), 1);
        port = server.GetPort();
        ASSERT_GT(port, 0);
        address = "127.0.0.1:" + std::to_string(port);
        server.SetServerStatus(StatusBytes(1).data(), 76);
    }
    void TearDown() override {
        client.Disconnect();
        server.Stop();
        // Put back only after both ends are closed, so neither finishes under other settings.
        CNetConfig::Get() = saved;
    }

    // Steps the server, the client and any raw clients until done() or the time is up.
    bool Pump(const std::function<bool()>& done, double seconds = 5.0, std::vector<CRawClient*> raws = {}) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            server.Receive();
            client.Receive();
            for (CRawClient* r : raws) r->Service();
            // Checked between receiving and sending: the condition sees this round's arrivals, and
            // whatever it queues goes out in the same round.
            if (done()) return true;
            server.Send();
            client.Send();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A final check, so success in the last round still counts when the time has just run out.
        return done();
    }

    // Connects the client and admits it; the client id, negative on failure.
    int Join(const Bytes& request, Bytes* got = nullptr, std::string* from = nullptr) {
        // Success here means only that the attempt has begun; the connection itself comes about in
        // the rounds below.
        if (!client.Connect(address.c_str(), request.data(), static_cast<int>(request.size()))) return -1;
        int id = -1;
        Bytes buffer(64, 0);
        char ip[512] = {};
        int length = 0;
        Pump([&] {
            // Accepts until an id is given and then leaves it alone, while the client's side may
            // need further rounds.
            if (id < 0) id = server.AcceptClient(buffer.data(), &length, 44, 0, ip);
            return id >= 0 && client.IsConnected();
        });
        // Cut to the length the server reported, so comparing it with the request checks the
        // length as well as the bytes.
        buffer.resize(static_cast<std::size_t>(length < 64 ? length : 64));
        if (got) *got = buffer;
        if (from) *from = ip;
        // An accepted client that never saw itself connected counts as a failure.
        return client.IsConnected() ? id : -1;
    }

    CNetConfig saved;
    CEnetServer server;
    CEnetClient client;
    int port = 0;
    std::string address;
};

}   // namespace

TEST_F(NetTransport, ConnectRequestArrivesByteForByte) {
    Bytes request = RequestBytes("Anna");
    // The last of the 44 bytes, so a copy that stops short would show.
    request[43] = 0x7F;   // whatever the bytes, they pass unchanged
    Bytes got;
    std::string from;
    const int id = Join(request, &got, &from);
    ASSERT_GE(id, 0);
    // That id stands for the listen host in the record list and must not go to a remote client.
    EXPECT_NE(id, COrvelNetServer::LISTEN_HOST_ID);
    EXPECT_EQ(got, request);
    EXPECT_EQ(from, "127.0.0.1");   // the IP alone: bans hold whatever the port
    EXPECT_EQ(server.IsClientAlive(id), 1);
    EXPECT_EQ(client.IsReady(), 1);

    Bytes status(76);
    int length = 0;
    ASSERT_EQ(client.GetServerStatus(status.data(), &length, 76), 1);
    EXPECT_EQ(length, 76);
    EXPECT_EQ(status, StatusBytes(1));
    // One byte too little room: the status is refused, not cut.
    EXPECT_EQ(client.GetServerStatus(status.data(), &length, 75), 0);
}

TEST_F(NetTransport, ClientIdsAreNeverReused) {
    const int first = Join(RequestBytes("Anna"));
    ASSERT_GE(first, 0);
    client.Disconnect();
    // The second join starts only after the server has reported the first client gone, so its slot
    // has been given up while its id must stay retired.
    ASSERT_TRUE(Pump([&] { return server.GetDisconnectedClient() == first; }));
    const int second = Join(RequestBytes("Anna"));
    ASSERT_GE(second, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(server.IsClientAlive(first), 0);
}

TEST_F(NetTransport, StatusChangesReachTheClient) {
    ASSERT_GE(Join(RequestBytes("Anna")), 0);
    server.SetServerStatus(StatusBytes(5).data(), 76);
    Bytes status(76);
    int length = 0;
    // The client may still hold the earlier status with a 1 in byte 4, so the condition keeps
    // asking until the 5 arrives.
    EXPECT_TRUE(Pump([&] { return client.GetServerStatus(status.data(), &length, 76) && status[4] == 5; }));
}

TEST_F(NetTransport, ThousandReliableMessagesArriveOnceAndInOrder) {
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    CNetPipe clientPipe(1), serverPipe(1);
    ASSERT_EQ(client.AttachPipe(0, &clientPipe), 1);
    ASSERT_EQ(server.AttachPipe(id, 0, &serverPipe), 1);

    // Numbered messages of varying length, some frames at a time, both ways.
    auto message = [](int n) {
        // Lengths run from 4 to 203 bytes, with the number in the first four; message 203, for
        // example, is 4 + 3 = 7 bytes long.
        Bytes m(4 + static_cast<std::size_t>(n % 200), static_cast<unsigned char>(n));
        CByteWriter(m.data(), m.size()).I32(n);
        return m;
    };
    std::vector<int> atServer, atClient;
    auto collect = [](CNetPipe& pipe, std::vector<int>& into) {
        for (int i = 0; i < pipe.GetIncomingCount(); ++i) {
            int length = 0;
            const unsigned char* m = pipe.GetIncoming(i, &length, nullptr);
            // Read out before ClearIncoming empties the pipe.
            into.push_back(CByteReader(m, static_cast<std::size_t>(length)).I32());
        }
        pipe.ClearIncoming();
    };
    int next = 0;
    ASSERT_TRUE(Pump([&] {
        collect(serverPipe, atServer);
        collect(clientPipe, atClient);
        // At most 37 a round: 27 rounds queue 999 messages and the 28th queues the last, so
        // sending and receiving overlap.
        for (int k = 0; k < 37 && next < 1000; ++k, ++next) {
            const Bytes m = message(next);
            clientPipe.QueueOutgoing(m.data(), static_cast<int>(m.size()));
            serverPipe.QueueOutgoing(m.data(), static_cast<int>(m.size()));
        }
        return atServer.size() >= 1000 && atClient.size() >= 1000;
    }, 10.0));
    std::vector<int> expected(1000);
    for (int i = 0; i < 1000; ++i) expected[static_cast<std::size_t>(i)] = i;
    // Comparing with 0 to 999 in order catches loss, repeats and reordering in one check.
    EXPECT_EQ(atServer, expected);
    EXPECT_EQ(atClient, expected);
    EXPECT_GT(serverPipe.bytesReceived, 0u);
    EXPECT_GT(clientPipe.bytesSent, 0u);
    EXPECT_GE(serverPipe.GetLatency(), 0.0f);
    EXPECT_LT(serverPipe.GetLatency(), 1.0f);
    // The pipes are locals and die before TearDown disconnects, so both ends must let go of them
    // here.
    client.AttachPipe(0, nullptr);
    server.AttachPipe(id, 0, nullptr);
}

TEST_F(NetTransport, UnreliableChannelCarriesStates) {
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    CNetPipe clientPipe(0), serverPipe(0);
    ASSERT_EQ(client.AttachPipe(1, &clientPipe), 1);
    ASSERT_EQ(server.AttachPipe(id, 1, &serverPipe), 1);
    int got = 0;
    const Bytes state(3000, 0x5A);   // larger than one UDP datagram: sent as unreliable fragments
    EXPECT_TRUE(Pump([&] {
        got += serverPipe.GetIncomingCount();
        serverPipe.ClearIncoming();
        // A new state is queued every round, since an unreliable one may be lost; five arrivals
        // are enough.
        clientPipe.QueueOutgoing(state.data(), static_cast<int>(state.size()));
        return got >= 5;
    }));
    client.AttachPipe(1, nullptr);
    server.AttachPipe(id, 1, nullptr);
}

TEST_F(NetTransport, RecordListIsMirroredIntoTheClient) {
    // No pause between list updates, so each change can go out in the next round.
    CNetConfig::Get().listMinInterval = 0.0;
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    CNetPipeList serverList, clientList;
    // Both lists need the same record size, 43 bytes; the second argument is 1 for the server's
    // list and 0 for the client's copy.
    ASSERT_EQ(serverList.Init(43, 1), 1);
    ASSERT_EQ(clientList.Init(43, 0), 1);
    ASSERT_EQ(server.AttachPipe(id, 2, &serverList), 1);
    ASSERT_EQ(client.AttachPipe(2, &clientList), 1);

    auto record = [](unsigned char seed) { return Bytes(43, seed); };
    // The counts are compared first: with equal counts and every server key found in the client,
    // the client cannot hold an extra record.
    auto same = [&] {
        if (clientList.GetNumberOfItems() != serverList.GetNumberOfItems()) return false;
        int key = 0;
        for (const unsigned char* r = serverList.GetFirstItem(&key); r; r = serverList.GetNextItem(&key)) {
            const unsigned char* c = clientList.ReadItem(key);
            if (!c || std::memcmp(c, r, 43) != 0) return false;
        }
        return true;
    };
    serverList.InsertItem(id, record(1).data());
    serverList.InsertItem(COrvelNetServer::LISTEN_HOST_ID, record(2).data());
    EXPECT_TRUE(Pump([&] { return clientList.GetNumberOfItems() == 2 && same(); }));
    // An insert under a key already there replaces its record: the count stays 2 and only the
    // first byte changes from 1 to 3.
    serverList.InsertItem(id, record(3).data());
    EXPECT_TRUE(Pump([&] { return clientList.ReadItem(id) && clientList.ReadItem(id)[0] == 3 && same(); }));
    // The deletion has to travel too; otherwise the client would keep a record the server no
    // longer has.
    serverList.DeleteItem(COrvelNetServer::LISTEN_HOST_ID);
    EXPECT_TRUE(Pump([&] { return clientList.GetNumberOfItems() == 1 && same(); }));
    EXPECT_GE(clientList.GetLatency(), 0.0f);
    server.AttachPipe(id, 2, nullptr);
    client.AttachPipe(2, nullptr);
}

TEST_F(NetTransport, ReliableDataBeforeBindingIsKept) {
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    CNetPipe serverPipe(1);
    ASSERT_EQ(server.AttachPipe(id, 0, &serverPipe), 1);
    const unsigned char hello[] = {0x28, 'h', 'i'};
    serverPipe.QueueOutgoing(hello, 3);
    // The client has not bound channel 0 yet: the datagram waits in the transport.
    Pump([] { return false; }, 0.3);
    CNetPipe clientPipe(1);
    ASSERT_EQ(client.AttachPipe(0, &clientPipe), 1);
    // Exactly one, so the kept message is neither lost nor delivered twice.
    ASSERT_TRUE(Pump([&] { return clientPipe.GetIncomingCount() == 1; }));
    int length = 0;
    const unsigned char* m = clientPipe.GetIncoming(0, &length, nullptr);
    EXPECT_EQ(Bytes(m, m + length), Bytes(hello, hello + 3));
    client.AttachPipe(0, nullptr);
    server.AttachPipe(id, 0, nullptr);
}

TEST_F(NetTransport, VanishedClientIsReportedWithinTheTimeOut) {
    CRawClient raw(port);
    int id = -1;
    int length = 0;
    unsigned char request[44];
    char ip[512];
    ASSERT_TRUE(Pump([&] {
        if (raw.connected && id < 0) {
            raw.SendRequest(RequestBytes("Ghost"));
            id = -2;
        }
        if (id == -2) id = std::max(-2, server.AcceptClient(request, &length, 44, 0, ip));
        return id >= 0;
    }, 5.0, {&raw}));
    raw.Vanish();
    const auto start = Clock::now();
    int lost = -1;
    ASSERT_TRUE(Pump([&] {
        lost = server.GetDisconnectedClient();
        return lost >= 0;
    }, 6.0));
    EXPECT_EQ(lost, id);
    // The longest time-out is one second; the rest is slack for a slow machine.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 4.0);
    EXPECT_EQ(server.IsClientAlive(id), 0);
    // The loss is reported a single time; asking again gives no client.
    EXPECT_EQ(server.GetDisconnectedClient(), -1);
}

TEST_F(NetTransport, DroppedClientIsNotReportedAndStaysAway) {
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    // The server ended this one itself, so unlike a lost client it must not turn up in
    // GetDisconnectedClient.
    server.DropClient(id);
    EXPECT_EQ(server.IsClientAlive(id), 0);
    EXPECT_TRUE(Pump([&] { return !client.IsConnected(); }));
    // Half a second is ten retry delays of 0.05 s, so a client that kept trying would have shown
    // up by now.
    Pump([] { return false; }, 0.5);   // a refused client does not come back by itself
    EXPECT_EQ(server.GetDisconnectedClient(), -1);
    char ip[512];
    unsigned char request[44];
    int length = 0;
    EXPECT_LT(server.AcceptClient(request, &length, 44, 0, ip), 0);
}

TEST_F(NetTransport, ClientRetriesUntilTheServerIsUp) {
    server.Stop();
    const Bytes request = RequestBytes("Early");
    // Nobody is listening, yet this succeeds, since the address is well formed and the client
    // keeps trying in the background.
    ASSERT_EQ(client.Connect(address.c_str(), request.data(), 44), 1);
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(client.IsConnected(), 0);
    // The port has to be the old one, because the client goes on calling the address it was given.
    ASSERT_EQ(server.Start("Test Lodge", port, 0), 1);
    server.SetServerStatus(StatusBytes(1).data(), 76);
    int id = -1;
    unsigned char got[44];
    char ip[512];
    int length = 0;
    EXPECT_TRUE(Pump([&] {
        if (id < 0) id = server.AcceptClient(got, &length, 44, 0, ip);
        return id >= 0 && client.IsConnected();
    }, 8.0));
}

TEST_F(NetTransport, BadAddressesFailAtOnce) {
    const Bytes request = RequestBytes("Anna");
    // In turn: an empty port, a port above 65535, letters after the digits, no host, and no
    // address at all.
    EXPECT_EQ(client.Connect("127.0.0.1:", request.data(), 44), 0);
    EXPECT_EQ(client.Connect("127.0.0.1:70000", request.data(), 44), 0);
    EXPECT_EQ(client.Connect("127.0.0.1:12ab", request.data(), 44), 0);
    EXPECT_EQ(client.Connect(":23456", request.data(), 44), 0);
    EXPECT_EQ(client.Connect(nullptr, request.data(), 44), 0);
    // One byte over the limit, so the size check is met exactly at its edge.
    Bytes huge(CNetConfig::Get().maxConnectRequest + 1, 0);
    EXPECT_EQ(client.Connect(address.c_str(), huge.data(), static_cast<int>(huge.size())), 0);
    EXPECT_EQ(client.IsConnected(), 0);
    client.Receive();   // harmless without a connection
    client.Send();
}

TEST_F(NetTransport, SilentConnectionIsClosedAfterTheRequestTimeOut) {
    CNetConfig::Get().requestTimeout = 0.3;
    CRawClient raw(port);
    // The raw client finishes ENet's handshake but never sends a request.
    ASSERT_TRUE(Pump([&] { return raw.connected == 1; }, 5.0, {&raw}));
    EXPECT_TRUE(Pump([&] { return raw.disconnected == 1; }, 5.0, {&raw}));
    char ip[512];
    unsigned char request[44];
    int length = 0;
    // A peer that sent no request is never offered for admission.
    EXPECT_LT(server.AcceptClient(request, &length, 44, 0, ip), 0);
}

// A headless program on a fixed frame time steps its clock far faster than real time, or
// not at all; its peers live in real time all the same, and so do their time-outs.
namespace {
double g_steppedNow = 0.0;
// Every read moves the clock on by 5 s, so a time-out measured with it would run out between two
// calls.
double RacingClock() { return g_steppedNow += 5.0; }   // past the half-open and request windows at each read
double StillClock() { return g_steppedNow; }
}   // namespace

TEST_F(NetTransport, PeersTimeOutInRealTimeHoweverTheClockIsStepped) {
    // Puts the time source back on leaving the scope, also when a failed ASSERT returns early, so
    // no later test runs on a fake clock.
    struct CSource {
        explicit CSource(double (*source)()) { SetTimeSource(source); }
        ~CSource() { SetTimeSource(nullptr); }
    };
    {
        SCOPED_TRACE("a racing clock");
        CSource racing(&RacingClock);
        EXPECT_GE(Join(RequestBytes("Anna")), 0) << "the handshake and the request take real milliseconds";
        client.Disconnect();
    }
    {
        SCOPED_TRACE("a clock standing still");
        CSource still(&StillClock);
        // This time has to pass by the real clock; measured by the still one it would never end.
        CNetConfig::Get().requestTimeout = 0.3;
        CRawClient raw(port);
        ASSERT_TRUE(Pump([&] { return raw.connected == 1; }, 5.0, {&raw}));
        EXPECT_TRUE(Pump([&] { return raw.disconnected == 1; }, 5.0, {&raw})) << "a silent peer is still closed";
    }
}

TEST_F(NetTransport, ForeignConnectIsRefused) {
    // Any connect data other than CONNECT_MAGIC marks a foreign program; the server turns it away
    // and the peer sees a disconnect.
    CRawClient raw(port, 0x12345678u);
    EXPECT_TRUE(Pump([&] { return raw.disconnected == 1; }, 5.0, {&raw}));
}

TEST_F(NetTransport, BusyPeerIsDeferredNotDropped) {
    CNetConfig::Get().maxPacketsPerPeerPerReceive = 8;
    CRawClient raw(port);
    int id = -1;
    unsigned char request[44];
    char ip[512];
    int length = 0;
    ASSERT_TRUE(Pump([&] {
        if (raw.connected && id == -1) {
            raw.SendRequest(RequestBytes("Busy"));
            // Marks the request as sent; AcceptClient is asked only from here on, and the loop
            // ends once it gives an id.
            id = -2;
        }
        if (id == -2) id = std::max(-2, server.AcceptClient(request, &length, 44, 0, ip));
        return id >= 0;
    }, 5.0, {&raw}));
    CNetPipe pipe(1);
    ASSERT_EQ(server.AttachPipe(id, 0, &pipe), 1);
    for (int n = 0; n < 100; ++n) {
        Bytes datagram(6);
        // A two-byte length of 4 and then the number, the framing the pipe removes: GetIncoming
        // hands back just the four bytes.
        CByteWriter(datagram.data(), datagram.size()).U16(4).I32(n);
        raw.Send(0, datagram);
    }
    // Sent before the next Receive, so the packets pile up at the server and the limit of 8 comes
    // into play.
    enet_host_flush(raw.host);
    std::vector<int> got;
    int most = 0;
    ASSERT_TRUE(Pump([&] {
        // The pipe is emptied every round and each round has one server Receive, so this is the
        // most that a single call delivered.
        most = std::max(most, pipe.GetIncomingCount());
        for (int i = 0; i < pipe.GetIncomingCount(); ++i) {
            int n = 0;
            const unsigned char* m = pipe.GetIncoming(i, &n, nullptr);
            got.push_back(CByteReader(m, static_cast<std::size_t>(n)).I32());
        }
        pipe.ClearIncoming();
        return got.size() >= 100;
    }, 5.0, {&raw}));
    EXPECT_EQ(most, 8);   // the cap was reached: later packets waited for the next Receive
    // At 8 a round the 100 messages need at least 13 rounds, and none may be lost or overtaken on
    // the way.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(server.IsClientAlive(id), 1);
    server.AttachPipe(id, 0, nullptr);
}

TEST_F(NetTransport, ConnectionsPerAddressAreBounded) {
    // The server is started afresh, so the new limit holds from its first connection.
    server.Stop();
    CNetConfig::Get().maxPeersPerAddress = 2;
    ASSERT_EQ(server.Start("Test Lodge", 0, 0), 1);
    const int p = server.GetPort();
    CRawClient a(p), b(p);
    ASSERT_TRUE(Pump([&] { return a.connected && b.connected; }, 5.0, {&a, &b}));
    CRawClient c(p);
    // The whole second passes with all three serviced, so the third has had time to connect if it
    // were let in.
    Pump([] { return false; }, 1.0, {&a, &b, &c});
    EXPECT_EQ(c.connected, 0);
}

TEST_F(NetTransport, BacklogLargerThanADatagramClosesTheConnection) {
    server.Stop();
    CNetConfig::Get().maxPacketSize = 1024;
    // The same port again, because Join uses the address from SetUp.
    ASSERT_EQ(server.Start("Test Lodge", port, 0), 1);
    server.SetServerStatus(StatusBytes(1).data(), 76);
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    CNetPipe serverPipe(1);
    ASSERT_EQ(server.AttachPipe(id, 0, &serverPipe), 1);
    // 1100 bytes against a packet limit of 1024.
    const Bytes big(1100, 1);   // never fits the room offered: it must not stall in silence
    serverPipe.QueueOutgoing(big.data(), static_cast<int>(big.size()));
    int lost = -1;
    EXPECT_TRUE(Pump([&] {
        // Closed over its backlog, the client is reported as lost, unlike one removed with
        // DropClient.
        lost = server.GetDisconnectedClient();
        return lost >= 0;
    }));
    EXPECT_EQ(lost, id);
    EXPECT_TRUE(Pump([&] { return !client.IsConnected(); }));
    server.AttachPipe(id, 0, nullptr);
}

// A search query that comes in while a client's messages flow is answered in the Receive that
// reads it, between the client's datagrams.
TEST_F(NetTransport, SearchIsAnsweredWhileMessagesFlow) {
    const int id = Join(RequestBytes("Anna"));
    ASSERT_GE(id, 0);
    CNetPipe clientPipe(1), serverPipe(1);
    client.AttachPipe(0, &clientPipe);
    ASSERT_EQ(server.AttachPipe(id, 0, &serverPipe), 1);
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    ENetAddress local{}, to{};
    enet_address_set_host_ip(&local, "127.0.0.1");
    enet_socket_bind(socket, &local);
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = static_cast<enet_uint16>(port);
    unsigned char query[CStatusQuery::QUERY_SIZE];
    // Uses the configured key, since a server does not answer queries for another one. The nonce
    // comes back in the answer and ties it to this query.
    CStatusQuery::WriteQuery(4242, CNetConfig::Get().searchKey.c_str(), query);
    const Bytes message(16, 7);
    int answered = 0, receives = 0;
    for (int frame = 0; frame < 20 && !answered; ++frame) {
        for (int k = 0; k < 3; ++k) clientPipe.QueueOutgoing(message.data(), 16);
        client.Send();
        // The first five frames let the messages get going. The query then goes out between two
        // sends of the client, so the server finds it among the client's datagrams.
        if (frame == 5) {
            ENetBuffer out{query, sizeof query};
            ASSERT_EQ(enet_socket_send(socket, &to, &out, 1), static_cast<int>(sizeof query));
            clientPipe.QueueOutgoing(message.data(), 16);   // more of the client's after the query
            client.Send();
        }
        server.Receive();
        client.Receive();
        // Counts the server's receives from the query on, including the one in the same frame.
        if (frame >= 5) ++receives;
        unsigned char in[CStatusQuery::MAX_ANSWER];
        ENetBuffer buffer{in, sizeof in};
        ENetAddress from{};
        const int n = enet_socket_receive(socket, &from, &buffer, 1);
        unsigned int nonce = 0;
        char name[CStatusQuery::NAME_SIZE];
        // The status is not needed here, so both of its outputs are null.
        if (n > 0 && CStatusQuery::ReadAnswer(in, n, &nonce, name, nullptr, nullptr)) {
            EXPECT_EQ(nonce, 4242u);
            EXPECT_STREQ(name, "Test Lodge");
            answered = 1;
        }
        serverPipe.ClearIncoming();
        server.Send();
    }
    enet_socket_destroy(socket);
    EXPECT_EQ(answered, 1);
    // One Receive should do; the second allows for a datagram that loopback delivers a moment
    // late.
    EXPECT_LE(receives, 2);
    client.AttachPipe(0, nullptr);
    server.AttachPipe(id, 0, nullptr);
}

// The server leaves free slots at the end out of ENet's walks; connects that arrive together
// must still each find a slot at once, not wait for ENet's resend of those that found none.
TEST_F(NetTransport, ConnectsThatArriveTogetherAllFindASlot) {
    server.Receive();
    std::vector<std::unique_ptr<CRawClient>> raws;
    for (int i = 0; i < 6; ++i) {
        raws.push_back(std::make_unique<CRawClient>(port));
        // Each connect is on the wire before the server receives again, so it finds all six
        // waiting together.
        enet_host_flush(raws.back()->host);
    }
    int connected = 0;
    // A handshake takes a few rounds; a connect that found no slot is sent again only after
    // ENet's resend time (half a second), far more than these rounds without waits take.
    for (int round = 0; round < 30 && connected < 6; ++round) {
        server.Receive();
        // Added up anew each round from the clients' own state, so a client that drops out again
        // is not counted.
        connected = 0;
        for (auto& r : raws) {
            r->Service();
            connected += r->connected;
        }
        server.Send();
    }
    EXPECT_EQ(connected, 6);
}
