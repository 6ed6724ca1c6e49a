/*
 * Runs a real server and two real clients in one process and one thread, talking over loopback
 * sockets. SetUp brings up the game, the engine server and the network server in that order; Join
 * connects one player and waits until both ends know of it. Traffic moves only inside Pump, which
 * plays whole frames for the server and both players until a condition holds or time runs out. The
 * test therefore queues its messages first, pumps, and then looks at what each player heard and
 * how many clients remain.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include "engine/NetPipeList.h"
#include "engine/net/EnetClient.h"
#include "engine/net/EnetServer.h"
#include "engine/net/NetConfig.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/ConnectRequest.h"
#include "net/NetClient.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/NetServer.h"
#include "net/ScoreRecord.h"
#include "net/ServerInfo.h"

namespace {
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;
// NaN compares false with every number, so a range check written as "below low or above high" lets
// it through.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// One player's end: the engine client, the game's network client once connected, and the
// chat lines that reached its secure pipe.
struct CPlayer {
    CEnetClient engine;
    // Takes the address of engine, which must stay declared above it so that it is built first and
    // destroyed last.
    CNetClient net{&engine};
    bool started = false;
    std::vector<std::string> chat;

    // The first connected frame only initialises net and returns; pipes are read from the next
    // frame on. If the assertion fails it leaves just this method, with started still false, so
    // Init is tried again next frame.
    void Receive() {
        engine.Receive();
        if (!engine.IsConnected()) return;
        if (!started) {
            ASSERT_EQ(net.Init(), 1);
            started = true;
            return;
        }
        // Chat is peeked here before net.Receive() runs, because processing the secure pipe
        // empties its queue and the lines would be gone.
        CNetPipe* pipe = net.GetPipes().secure;
        for (int i = 0; i < pipe->GetIncomingCount(); ++i) {
            int length = 0;
            const unsigned char* m = pipe->GetIncoming(i, &length, nullptr);
            char text[256];
            int flag = 0;
            // A record can hold several chat lines back to back, and n is the bytes the last one
            // took. A negative n ends the record, as the start of the next message is then
            // unknown.
            for (int at = 0; m && at < length;) {
                const int n = CNetProtocol::ReadChatLine(m + at, length - at, text, &flag);
                if (n < 0) break;
                chat.emplace_back(text);
                at += n;
            }
        }
        net.Receive();
    }
    void Send() {
        if (started) {
            EXPECT_EQ(net.Send(), 1);
        }
        engine.Send();
    }
    // Compares whole lines, so a line heard with a "[Bert] " prefix does not count as the bare
    // line.
    bool Heard(const std::string& line) const {
        for (const std::string& c : chat)
            if (c == line) return true;
        return false;
    }
};

class LoopbackHunt : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration is one shared object, so a full copy is kept and put back in TearDown;
        // otherwise the changes would leak into later tests.
        saved = CNetConfig::Get();
        CNetConfig::Get().bindHost = "127.0.0.1";
        CNetConfig::Get().connectRetryDelay = 0.05;
        game.SetNetMode(NET_DEDICATED);
        g_pGame = &game;
        ASSERT_EQ(engine.Start("Loopback Lodge", 0, 0), 1);
        CServerInfo info;
        info.gameType = 3;
        unsigned char status[CServerInfo::SIZE];
        info.Write(status);
        engine.SetServerStatus(status, CServerInfo::SIZE);
        ASSERT_EQ(server.Init(), 1);
    }
    void TearDown() override {
        // Clients go first, while the engine and g_pGame are still there.
        server.RemoveAllClients();
        engine.Stop();
        g_pGame = nullptr;
        CNetConfig::Get() = saved;
    }
    // Returns the id the server gave the player, or -1 if nobody was admitted within five seconds.
    // Players must join one at a time, since Pump stores the id of whichever client it admits
    // last.
    int Join(CPlayer& p, const char* name) {
        CConnectRequest r;
        r.Set(name, "");
        unsigned char bytes[CConnectRequest::SIZE];
        r.Write(bytes);
        const std::string address = "127.0.0.1:" + std::to_string(engine.GetPort());
        EXPECT_EQ(p.engine.Connect(address.c_str(), bytes, CConnectRequest::SIZE), 1);
        int id = -1;
        // The condition reads id by reference while Pump writes it through the pointer. Waiting
        // for p.started as well means the client end is initialised before the caller uses its
        // pipes.
        Pump([&] { return id >= 0 && p.started; }, 5.0, &id);
        return id;
    }
    // The server's frame and every player's, until done or the time is up.
    bool Pump(const std::function<bool()>& done, double seconds, int* admitted = nullptr) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            engine.Receive();
            unsigned char request[64];
            int length = 0;
            char ip[64];
            // Takes in every waiting client in this frame; a negative id means none is left.
            for (int id; (id = engine.AcceptClient(request, &length, sizeof request, 0, ip)) >= 0;) {
                CConnectRequest r;
                EXPECT_EQ(r.Read(request, length), 1);
                EXPECT_EQ(server.AddClient(id, r, 0, ip), 1);
                if (admitted) *admitted = id;
            }
            for (int lost; (lost = engine.GetDisconnectedClient()) >= 0;) server.RemoveClient(lost);
            server.Receive();
            for (CPlayer* p : players) p->Receive();
            // Tested between the receiving and the sending half of the frame. On success the
            // sending half is skipped, so anything queued by then goes out in the next Pump.
            if (done()) return true;
            server.Update();
            engine.Send();
            for (CPlayer* p : players) p->Send();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look after the deadline, for a condition that came true in the final frame.
        return done();
    }

    CNetConfig saved;
    CGame game;
    CEnetServer engine;
    CNetServer server{&engine};
    CPlayer a, b;
    // Holds the addresses of a and b, so it has to come after them.
    std::vector<CPlayer*> players{&a, &b};
};
}  // namespace

// Chat and score records cross real sockets; a player's bad messages drop nobody; a kicked
// player leaves and the other stays.
TEST_F(LoopbackHunt, TwoPlayersChatSendBadValuesAndOneIsKicked) {
    const int idA = Join(a, "Anna");
    const int idB = Join(b, "Bert");
    ASSERT_GE(idA, 0);
    ASSERT_GE(idB, 0);
    ASSERT_EQ(server.GetClientCount(), 2);

    const std::string longText(255, 'x');
    a.net.QueueChatLine("hello");
    a.net.QueueChatLine(longText.c_str());
    // The line begins with an escape byte. It must arrive with the sender's name in front and that
    // byte removed.
    b.net.QueueChatLine("\x1bVoting result: YES.");
    // Every message a client may send, once, with a value outside its range.
    const float nanPos[3] = {NaN, 0, 0}, pos[3] = {1, 2, 3};
    std::vector<Bytes> secure, nonSecure;
    // The size assertion returns from the lambda only, so a message that fails to write is left
    // out and the test goes on.
    auto add = [](std::vector<Bytes>& to, const std::function<int(unsigned char*, int)>& write) {
        Bytes m(1024);
        const int n = write(m.data(), 1024);
        ASSERT_GT(n, 0);
        m.resize(static_cast<std::size_t>(n));
        to.push_back(m);
    };
    add(secure, [](unsigned char* m, int r) { return CNetProtocol::WriteLevelStart("x", 1, 1, 1, 6, 9, 0, m, r); });
    add(secure, [](unsigned char* m, int r) { return CNetProtocol::WriteReady(m, r); });
    add(secure, [&](unsigned char* m, int r) {
        CNetProtocol::ItemNames names(1, std::string(200, 'n'));
        CNetProtocol::ItemLengths lengths(1, 0);
        CNetProtocol::ItemStates states(1, nullptr);
        const unsigned char stats[40] = {0xFF, 0xFF, 0xFF, 0x7F};
        return CNetProtocol::WriteJoinRequest("Bert", "Nobody", names, lengths, states, stats, m, r);
    });
    add(secure, [&](unsigned char* m, int r) { return CNetProtocol::WriteItemUseRequest(250, nanPos, NaN, 0, pos, pos, m, r); });
    add(secure, [&](unsigned char* m, int r) { return CNetProtocol::WriteActionRequest(200, -5, nanPos, 0, 0, m, r); });
    add(secure, [](unsigned char* m, int r) { return CNetProtocol::WriteAnimalHit(-7, 12, -1.0f, NaN, m, r); });
    add(nonSecure, [&](unsigned char* m, int r) { return CNetProtocol::WriteOwnHunterState(nanPos, nanPos, NaN, NaN, 0xFFFF, m, r); });
    add(nonSecure, [](unsigned char* m, int r) { return CNetProtocol::WriteSelectItemRequest(255, m, r); });
    // Written straight into the pipes instead of through net's own queues, one call per message,
    // so no bad message stands in front of another.
    for (const Bytes& m : secure) b.net.GetPipes().secure->QueueOutgoing(m.data(), static_cast<int>(m.size()));
    for (const Bytes& m : nonSecure) b.net.GetPipes().nonSecure->QueueOutgoing(m.data(), static_cast<int>(m.size()));

    // The prefix has 7 characters, so 7 + 255 = 262 is cut to 255 and the last 248 are the x's.
    const std::string cut = ("[Anna] " + longText).substr(0, 255);
    EXPECT_TRUE(Pump([&] {
        return a.Heard("[Anna] hello") && b.Heard("[Anna] hello") && a.Heard(cut) && b.Heard(cut) &&
               a.Heard("[Bert] Voting result: YES.");
    }, 5.0));
    EXPECT_FALSE(a.Heard("Voting result: YES."));   // no forged notice
    EXPECT_EQ(server.GetClientCount(), 2);
    EXPECT_TRUE(a.engine.IsConnected() && b.engine.IsConnected());

    // Both scoreboards hold both players, each marked on its own line only.
    EXPECT_TRUE(Pump([&] { return a.net.GetPipes().scores->GetNumberOfItems() == 2; }, 3.0));
    CScoreRecord record;
    // Rows are found by the server's client id, the value Join returned. The read is asserted
    // because the fields are used right after it.
    ASSERT_TRUE(record.Read(a.net.GetPipes().scores->ReadItem(idA), CScoreRecord::SIZE));
    EXPECT_EQ(record.ownPlayer, 1);
    EXPECT_STREQ(record.name, "Anna");
    ASSERT_TRUE(record.Read(a.net.GetPipes().scores->ReadItem(idB), CScoreRecord::SIZE));
    EXPECT_EQ(record.ownPlayer, 0);

    ASSERT_EQ(server.KickClient(idB), 1);
    // Waits for both ends of the kick: Bert's connection closing and the notice reaching Anna.
    EXPECT_TRUE(Pump([&] { return !b.engine.IsConnected() && a.Heard("Player \"Bert\" was kicked from server."); }, 6.0));
    EXPECT_EQ(server.GetClientCount(), 1);
    EXPECT_TRUE(a.engine.IsConnected());
    // The shorter scoreboard has to travel to Anna too, so it is pumped for and not checked at
    // once.
    EXPECT_TRUE(Pump([&] { return a.net.GetPipes().scores->GetNumberOfItems() == 1; }, 3.0));
}
