/*
 * Runs server searches against a live server on loopback, then checks the query and answer
 * datagrams and the rate limiter by themselves. The fixture starts a server on a port the system
 * picks, gives it a status and points the search settings at it. The tests service the server by
 * calling Receive on the same thread, and read finished records back with GetResult. A raw socket
 * takes the place of the search where datagrams must be malformed or come in a burst. The settings
 * are one global object, so code that changes them copies them first and puts them back.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <enet/enet.h>
#include "engine/Orvel.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelNetServer.h"
#include "engine/OrvelWorld.h"
#include "engine/ServerRecord.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "engine/net/QueryRateLimiter.h"
#include "engine/net/ServerSearch.h"
#include "engine/net/StatusQuery.h"
#include "tests/support/TempUserFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// A 76-byte status with text at offset 12; the 11 characters copied leave the zero after them as
// terminator.
Bytes Status() {
    Bytes b(76, 0);
    b[0] = 3;
    b[2] = 2;
    b[3] = 0x04;
    b[8] = 8;
    std::memcpy(b.data() + 12, "Cedar Marsh", 11);
    return b;
}

// Two zero-filled halves of 128 bytes, the key at 0 and the address at 128. At most 127 characters
// go into each, so both stay terminated however long the input is.
void Query(unsigned char out[256], const char* key, const char* address) {
    std::memset(out, 0, 256);
    std::strncpy(reinterpret_cast<char*>(out), key, 127);
    std::strncpy(reinterpret_cast<char*>(out + 128), address, 127);
}

class NetSearch : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CNetConfig::Get();
        CNetConfig& c = CNetConfig::Get();
        c.bindHost = "127.0.0.1";
        c.lanSearchHost = "127.0.0.1";   // tests never broadcast
        c.searchResendInterval = 0.05;
        // Port 0 lets the system choose a free port, so the real one has to be read back before
        // the search settings and the address can be filled in.
        ASSERT_EQ(server.Start("Test Lodge", 0, 0), 1);
        port = server.GetPort();
        c.lanSearchPort = port;
        address = "127.0.0.1:" + std::to_string(port);
        server.SetServerStatus(Status().data(), 76);
    }
    void TearDown() override {
        search.Stop();
        server.Stop();
        // Restored last, once neither the search nor the server is running on these settings.
        CNetConfig::Get() = saved;
    }

    // Every record that arrives within the time, with the server serviced meanwhile.
    std::vector<CServerRecord*> Collect(double seconds, std::size_t enough = 1000) {
        // The default of 1000 in effect waits out the whole time, which the tests for duplicates
        // and for silence rely on; passing 1 returns at the first record. The caller must free the
        // records.
        std::vector<CServerRecord*> got;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && got.size() < enough) {
            // Nothing else services the server, so without this call no query would be answered
            // while waiting.
            server.Receive();
            if (CServerRecord* r = search.GetResult()) got.push_back(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }

    CNetConfig saved;
    CEnetServer server;
    CServerSearch search;
    int port = 0;
    std::string address;
};

// A raw UDP socket that sends datagrams of its own making to the server.
class CRawSocket {
public:
    explicit CRawSocket(int serverPort) {
        socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        // Non-blocking, so that Drain returns when nothing is waiting instead of hanging.
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
        // The port stays 0, so the system gives the socket a free one.
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        enet_socket_bind(socket, &local);
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = static_cast<enet_uint16>(serverPort);
    }
    ~CRawSocket() { enet_socket_destroy(socket); }
    void Send(const Bytes& datagram) {
        ENetBuffer b;
        // ENet's buffer has only a non-const pointer; sending does not write through it.
        b.data = const_cast<unsigned char*>(datagram.data());
        b.dataLength = datagram.size();
        enet_socket_send(socket, &server, &b, 1);
    }
    // Sizes of the datagrams waiting.
    std::vector<int> Drain() {
        std::vector<int> sizes;
        unsigned char in[1024];
        for (;;) {
            ENetBuffer b;
            b.data = in;
            b.dataLength = sizeof in;
            ENetAddress from;
            const int n = enet_socket_receive(socket, &from, &b, 1);
            // Zero means nothing is waiting and a negative value is an error; both end the drain.
            if (n <= 0) return sizes;
            sizes.push_back(n);
        }
    }
    ENetSocket socket;
    ENetAddress server{};
};

Bytes ValidQuery(const char* key = "KM2003") {
    Bytes q(CStatusQuery::QUERY_SIZE);
    CStatusQuery::WriteQuery(77, key, q.data());
    return q;
}

}   // namespace

TEST_F(NetSearch, DirectedSearchFindsTheServerOnce) {
    unsigned char query[256];
    Query(query, "KM2003", address.c_str());
    search.Start(query);
    // With a resend every 0.05 s, half a second holds about ten queries, enough for a duplicate
    // record to show up.
    auto got = Collect(0.5);   // the query goes out several times; the answer is kept once
    ASSERT_EQ(got.size(), 1u);
    CServerRecord* r = got[0];
    EXPECT_EQ(std::string(r->address), address);
    EXPECT_STREQ(r->name, "Test Lodge");
    ASSERT_EQ(r->statusLength, 76u);
    EXPECT_EQ(Bytes(r->statusData, r->statusData + 76), Status());
    CServerSearch::FreeResult(r);
}

TEST_F(NetSearch, LocalSearchGoesToTheConfiguredAddress) {
    unsigned char query[256];
    // With no address the query goes to lanSearchHost and lanSearchPort, which SetUp pointed at
    // the test server.
    Query(query, "KM2003", "");
    search.Start(query);
    auto got = Collect(1.0, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(got[0]->address), address);
    CServerSearch::FreeResult(got[0]);
}

TEST_F(NetSearch, ServersAnswerOnlyTheirKeyAndOnlyWithAStatus) {
    unsigned char query[256];
    Query(query, "OTHERGAME", address.c_str());
    search.Start(query);
    EXPECT_TRUE(Collect(0.3).empty());

    server.Stop();
    // The same port keeps the address good, so the silence that follows comes from the lacking
    // status and not from a wrong target. The status given in SetUp must not outlive Stop.
    ASSERT_EQ(server.Start("Fresh", port, 0), 1);   // no status yet
    Query(query, "KM2003", address.c_str());
    search.Start(query);
    EXPECT_TRUE(Collect(0.3).empty());

    search.Start(nullptr);
    EXPECT_EQ(search.IsRunning(), 0);
    // The .invalid domain is reserved and never resolves, so the search must not be left running.
    Query(query, "KM2003", "no.such.host.invalid");
    search.Start(query);
    EXPECT_EQ(search.IsRunning(), 0);
}

TEST_F(NetSearch, AnswersNeverOutgrowQueriesAndAreRateLimited) {
    CRawSocket raw(port);
    // Shorter than an answer (or otherwise malformed): no answer at all.
    Bytes shortQuery = ValidQuery();
    // The answer would be 12 + 128 + 76 = 216 bytes, so this query of 215 is one byte too short to
    // earn it.
    shortQuery.resize(CStatusQuery::HEADER_SIZE + CStatusQuery::NAME_SIZE + 76 - 1);
    Bytes badVersion = ValidQuery();
    badVersion[4] = 9;
    raw.Send(shortQuery);
    raw.Send(badVersion);
    // More calls than datagrams, so both are read before the silence is judged.
    for (int i = 0; i < 3; ++i) server.Receive();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(raw.Drain().empty());

    // A burst from one source gets the burst allowance, no more.
    for (int i = 0; i < 20; ++i) raw.Send(ValidQuery());
    std::vector<int> sizes;
    for (int i = 0; i < 20; ++i) {
        server.Receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int n : raw.Drain()) sizes.push_back(n);
    }
    EXPECT_GE(sizes.size(), 1u);
    // The extra one allows for a query refilled while the loop runs, which takes at least 40 ms.
    EXPECT_LE(static_cast<double>(sizes.size()), CNetConfig::Get().queryBurstPerSource + 1.0);
    for (int n : sizes) EXPECT_LE(n, CStatusQuery::QUERY_SIZE);
}

TEST(NetSearchWire, QueriesAndAnswersParseStrictly) {
    Bytes q = ValidQuery();
    unsigned int nonce = 0;
    char key[128];
    ASSERT_EQ(CStatusQuery::ReadQuery(q.data(), static_cast<int>(q.size()), &nonce, key), 1);
    EXPECT_EQ(nonce, 77u);
    EXPECT_STREQ(key, "KM2003");
    EXPECT_EQ(CStatusQuery::ReadQuery(q.data(), static_cast<int>(q.size()) - 1, &nonce, key), 0);
    // Fills the whole 128-byte key field; the reader keeps 127 characters and adds the terminator.
    std::memset(q.data() + 12, 'k', 128);   // an unterminated key is cut, not over-read
    ASSERT_EQ(CStatusQuery::ReadQuery(q.data(), static_cast<int>(q.size()), &nonce, key), 1);
    EXPECT_EQ(std::strlen(key), 127u);

    unsigned char answer[CStatusQuery::MAX_ANSWER];
    const Bytes status = Status();
    const int n = CStatusQuery::WriteAnswer(5, "Lodge", status.data(), 76, answer, sizeof answer);
    ASSERT_EQ(n, 12 + 128 + 76);
    char name[128];
    const unsigned char* s = nullptr;
    int sl = 0;
    ASSERT_EQ(CStatusQuery::ReadAnswer(answer, n, &nonce, name, &s, &sl), 1);
    EXPECT_EQ(nonce, 5u);
    EXPECT_STREQ(name, "Lodge");
    EXPECT_EQ(sl, 76);
    // Each length from 0 to 215 must be refused, wherever in the header, name or status the cut
    // falls.
    for (int cut = 0; cut < n; ++cut) EXPECT_EQ(CStatusQuery::ReadAnswer(answer, cut, &nonce, name, &s, &sl), 0);
    EXPECT_EQ(CStatusQuery::WriteAnswer(5, "x", status.data(), CStatusQuery::MAX_STATUS + 1, answer, 4096), -1);
}

TEST(NetSearchWire, RateLimiterRefillsAndBoundsSources) {
    // Two queries per second and a burst of three for each source, a shared allowance too large to
    // matter here, and room for two sources.
    CQueryRateLimiter limiter(2.0, 3.0, 100.0, 100.0, 2);
    int allowed = 0;
    for (int i = 0; i < 10; ++i) allowed += limiter.Allow(1, 10.0);
    EXPECT_EQ(allowed, 3);
    // The burst is spent at 10.0; 0.4 s at 2 per second gives back 0.8, which is less than one
    // query.
    EXPECT_EQ(limiter.Allow(1, 10.4), 0);
    EXPECT_EQ(limiter.Allow(1, 10.6), 1);   // 0.6 s at 2 per second is one more
    EXPECT_EQ(limiter.Allow(2, 10.6), 1);
    EXPECT_EQ(limiter.Allow(3, 10.6), 0);   // the table is full of busy sources
    EXPECT_EQ(limiter.Allow(3, 20.0), 1);   // once they are idle they make room
    EXPECT_LE(limiter.GetSourceCount(), 2);

    // Here each source has plenty and the shared burst is 2, so the third source is refused
    // although it has asked for nothing before.
    CQueryRateLimiter total(100.0, 100.0, 1.0, 2.0, 100);
    EXPECT_EQ(total.Allow(1, 0.0) + total.Allow(2, 0.0) + total.Allow(3, 0.0), 2);
}

TEST(NetWorld, WorldHandsOutTheTransportAndTheSearch) {
    CTempUserFolder user;
    CNetConfig saved = CNetConfig::Get();
    CNetConfig::Get().bindHost = "127.0.0.1";
    COrvel* orvel = CreateOrvel("KM2003", nullptr, "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 1);
    ASSERT_NE(orvel, nullptr);
    COrvelWorld* world = orvel->GetSystems().world;
    ASSERT_NE(world->GetNetClient(), nullptr);
    world->GetNetClient()->Receive();   // single player: nothing to do
    COrvelNetServer* server = world->GetNetServer();
    ASSERT_EQ(server->Start("World Lodge", 0, 0), 1);
    server->SetServerStatus(Status().data(), 76);
    unsigned char query[256];
    Query(query, "KM2003", ("127.0.0.1:" + std::to_string(server->GetPort())).c_str());
    world->StartServerSearch(query);
    CServerRecord* record = nullptr;
    // Up to 500 rounds of 2 ms, so a missing answer fails after about a second instead of hanging.
    for (int i = 0; i < 500 && !record; ++i) {
        server->Receive();
        record = world->GetServerSearchResult();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "World Lodge");
    EXPECT_EQ(record->statusData[0], 3);
    world->FreeServerSearchResult(record);
    world->StopServerSearch();
    // After the stop no record may be left over for the world to hand out.
    EXPECT_EQ(world->GetServerSearchResult(), nullptr);
    DestroyOrvel(orvel);   // closes the server's port with the world
    CNetConfig::Get() = saved;
}
