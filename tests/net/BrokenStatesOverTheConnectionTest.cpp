// Broken values that come over a connection: item states of a joining or spawned hunter whose
// sizes, counts or positions do not hold, and body states with positions that are no number or
// infinite. The receiving peer logs them and refuses them; nothing is made or moved by them.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "engine/Memory.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/Item.h"
#include "items/StateBytes.h"
#include "net/ConnectRequest.h"
#include "net/NetClient.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "session/GameClient.h"
#include "tests/net/NetPeerFixture.h"
#include "tests/support/HuntHarness.h"

namespace {
using Bytes = std::vector<unsigned char>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Runs one of the protocol's writers on a 4096 byte buffer and cuts the result to the length it
// returns. A writer that returns 0 or less fails the test and yields an empty message.
template <typename F>
Bytes Msg(F write) {
    Bytes b(4096);
    const int n = write(b.data(), static_cast<int>(b.size()));
    EXPECT_GT(n, 0);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
}

// Packs the values as four bytes each, between head and tail bytes that stay 0. A stand has four
// floats and a tail of 1: 16 + 1 = 17 bytes, with the occupied byte 0.
Bytes Floats(std::initializer_list<float> values, size_t head = 0, size_t tail = 0) {
    Bytes b(head + 4 * values.size() + tail, 0);
    size_t at = head;
    for (float v : values) {
        WriteStateFloat(b.data() + at, v);
        at += 4;
    }
    return b;
}

// Asks the loaded level, so it can be called only after the fixture's SetUp.
float Ground(float x, float z) { return g_pGame->GetTerrainHeight(x, z, 0); }

// A stand's 17 bytes: position, heading, occupied.
Bytes Holder(float x, float y, float z, float heading) { return Floats({x, y, z, heading}, 0, 1); }
// The electronic caller's 16 bytes: position, heading.
Bytes Caller(float x, float y, float z, float heading) { return Floats({x, y, z, heading}); }
// Bait: a count byte, then the pieces' positions.
Bytes Bait(unsigned count, std::initializer_list<float> positions) {
    // The count is written as given and not taken from the positions, which lets a row claim a
    // number of pieces that its size does not hold. A matching block has 1 + 12 x count bytes.
    Bytes b = Floats(positions, 1);
    b[0] = static_cast<unsigned char>(count);
    return b;
}

// A hunter's item lists as the protocol's writers take them: parallel lists with a Compass without
// state at index 0 and the item under test at index 1. The states are bare pointers into blocks,
// so the kit must live until the message is written, and a copied kit would still point into the
// blocks of the first one.
struct CKit {
    CNetProtocol::ItemNames names;
    CNetProtocol::ItemLengths lengths;
    std::vector<Bytes> blocks;
    CNetProtocol::ItemStates states;
    CKit(const char* item, Bytes block) {
        names = {"Compass", item};
        lengths = {0, static_cast<unsigned>(block.size())};
        // The block is moved in before its address is taken in the next line; the other way round
        // the pointer would refer to the parameter.
        blocks = {Bytes{}, std::move(block)};
        states = {nullptr, blocks[1].data()};
    }
};

// What a refused state could leave behind on a peer.
struct CWorldCount {
    // Bodies are counted as well as agents, because an item that was half made could leave a
    // physics body without any new hunter.
    int agents = 0, bodies = 0, hunters = 0;
    static CWorldCount Now() {
        CWorldCount c;
        c.agents = static_cast<int>(g_pGame->agents.size());
        c.bodies = g_pGame->GetPhysics()->GetBodyCount();
        // Adds 1 for an entry that is set and whose type at level 1 is a hunter; empty entries are
        // passed over.
        for (const auto& entry : g_pGame->agents) c.hunters += entry.second && entry.second->GetType(1) == AGENT_HUNTER;
        return c;
    }
    bool operator==(const CWorldCount& o) const { return agents == o.agents && bodies == o.bodies && hunters == o.hunters; }
};

struct CBrokenState {
    const char* what;
    const char* item;
    Bytes block;
};

// Every row is refused by its item's reader: wrong sizes, a bait count that does not match the
// size, and positions or headings that are no number, infinite or off the level.
std::vector<CBrokenState> BrokenStates() {
    // The point is good ground on the level, so a row fails through its one broken value and not
    // through the place. The terrain is asked for the height, so the level must be loaded.
    const float x = 150.0f, z = 80.0f, y = Ground(x, z);
    // The sizes follow from 1 + 12 x count: two pieces need 25 bytes, one needs 13, and 255 would
    // need 3061. The row of 12 bytes holds the value 1 throughout, so it claims one piece and is a
    // byte short. The 1e30 row is a finite number, which a check for NaN and infinity alone would
    // let through.
    return {
        {"bait count 2 in 13 bytes", "Bait Apples", Bait(2, {x, y, z})},
        {"bait count 1 in 25 bytes", "Bait Apples", Bait(1, {x, y, z, x + 5, y, z})},
        {"bait count 0 in 13 bytes", "Bait Apples", Bait(0, {x, y, z})},
        {"bait count 255 in 25 bytes", "Bait Apples", Bait(255, {x, y, z, x + 5, y, z})},
        {"bait of 12 bytes", "Bait Apples", Bytes(12, 1)},
        {"bait piece x NaN", "Bait Apples", Bait(2, {x, y, z, NaN, y, z})},
        {"bait piece height +inf", "Bait Apples", Bait(1, {x, Inf, z})},
        {"bait piece z -inf", "Bait Apples", Bait(1, {x, y, -Inf})},
        {"bait piece far off the level", "Bait Apples", Bait(1, {1e30f, y, z})},
        {"tripod x NaN", "Tripod Stand", Holder(NaN, y, z, 0)},
        {"tripod height -inf", "Tripod Stand", Holder(x, -Inf, z, 0)},
        {"tripod heading +inf", "Tripod Stand", Holder(x, y, z, Inf)},
        {"blind z NaN", "Ground Blind", Holder(x, y, NaN, 90)},
        {"atv heading NaN", "ATV", Holder(x, y, z, NaN)},
        {"caller x +inf", "Electronic Caller", Caller(Inf, y, z, 0)},
        {"caller heading NaN", "Electronic Caller", Caller(x, y, z, NaN)},
    };
}

// Common ground for both sides of the connection: a hunt with the level loaded, and a tap on the
// log in which the refusals are looked up.
class BrokenStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    }
    CHuntHarness hunt;
    CLogTap log;
};

// A dedicated server on the level: a join whose item state is broken ends that connection with
// its line and leaves the world as it was; the next good join still makes its hunter.
class BrokenStatesOnTheServer : public BrokenStatesTest {
protected:
    void SetUp() override {
        BrokenStatesTest::SetUp();
        delete g_pGameClient;   // a dedicated server: its stop would take the level down
        g_pGameClient = nullptr;
        // The level is loaded again once the local client is gone, and the game is set to
        // dedicated before the server starts on it.
        ASSERT_EQ(g_pGame->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
        g_pGame->SetNetMode(NET_DEDICATED);
        ASSERT_EQ(server.Init(), 1);
    }
    // Connections are closed while the game and the level still exist, since their hunters live in
    // that world.
    void TearDown() override { server.RemoveAllClients(); }
    // Only queues the bytes. They are handled when the connection or the server next receives.
    void Feed(CNetServerClient* c, bool secure, const Bytes& m) {
        (secure ? c->GetSecurePipe() : c->GetNonSecurePipe())->QueueIncoming(m.data(), static_cast<int>(m.size()));
    }
    // Takes a new connection up to the point where it may ask to join: it is added, its ready
    // message is received, and the answer is sent. The checks are not fatal, as the function
    // returns a value, so callers test the result for null.
    CNetServerClient* Welcomed(int id, const std::string& name) {
        CConnectRequest request;
        request.Set(name.c_str(), "");
        EXPECT_EQ(server.AddClient(id, request, 0, "10.0.0.9"), 1);
        CNetServerClient* c = server.GetClient(id);
        if (!c) return nullptr;
        Feed(c, true, Msg([](unsigned char* b, int r) { return CNetProtocol::WriteReady(b, r); }));
        EXPECT_EQ(c->Receive(), 1);
        EXPECT_EQ(c->Send(), 1);
        return c;
    }
    // Queues the join request with a zeroed stats block. The caller has to run a receive before
    // the hunter exists or the connection is dropped.
    void Join(CNetServerClient* c, const CKit& kit) {
        unsigned char stats[CNetProtocol::STATS_BLOCK_SIZE] = {};
        Feed(c, true, Msg([&](unsigned char* b, int r) {
            return CNetProtocol::WriteJoinRequest(c->GetPlayerName(), "Bob", kit.names, kit.lengths, kit.states, stats, b, r);
        }));
    }
    // Declared before the server, which holds its address, and so destroyed after it.
    CFakeNetServer transport;
    CNetServer server{&transport};
};

TEST_F(BrokenStatesOnTheServer, AJoinWithABrokenItemStateDropsOnlyThatConnection) {
    // Taken once, before the loop, so that anything left behind by one row would also show in the
    // rows after it.
    const CWorldCount before = CWorldCount::Now();
    int id = 1;
    for (const CBrokenState& row : BrokenStates()) {
        SCOPED_TRACE(row.what);
        log.Reset();
        transport.dropped.clear();
        const std::string name = "Broken" + std::to_string(id);
        // Each row uses a new id and name, because the row before has lost its connection.
        CNetServerClient* c = Welcomed(id, name);
        ASSERT_NE(c, nullptr);
        Join(c, CKit(row.item, row.block));
        // The server's own receive returns 1 although a client fails: a broken join is that
        // client's end and not the server's.
        EXPECT_EQ(server.Receive(), 1);
        EXPECT_EQ(server.GetClient(id), nullptr);
        // Exactly this id and no other, and once only.
        EXPECT_EQ(transport.dropped, std::vector<int>{id});
        EXPECT_TRUE(CWorldCount::Now() == before);
        // One refusal line for each join: the reader stops at the first fault, and the join is not
        // tried again.
        EXPECT_EQ(log.Matching("Item \"" + std::string(row.item) + "\" refused").size(), 1u)
            << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Matching("*NETSERVER* Client " + std::to_string(id) + " (\"" + name +
                               "\"): its hunter could not be made; dropped.")
                      .size(),
                  1u);
        ++id;
    }
    // A good bait state after all of them: the hunter comes with both pieces.
    const float x = 150.0f, z = 80.0f, y = Ground(x, z);
    CNetServerClient* c = Welcomed(id, "Good");
    ASSERT_NE(c, nullptr);
    Join(c, CKit("Bait Apples", Bait(2, {x, y, z, x + 5, y, z})));
    ASSERT_EQ(server.Receive(), 1);
    ASSERT_NE(server.GetClient(id), nullptr);
    CHunter* hunter = server.GetClient(id)->GetHunter();
    ASSERT_NE(hunter, nullptr);
    unsigned size = 0;
    // Index 1 is the bait, after the Compass. Two pieces give 1 + 2 x 12 = 25 bytes. The returned
    // block belongs to the caller, who frees it with FastFree.
    void* back = hunter->GetItem(1)->GetNetState(&size);
    EXPECT_EQ(size, 25u);
    FastFree(back);
    // Compared with the count from before the loop, so the one new hunter is the good one.
    EXPECT_EQ(CWorldCount::Now().hunters, before.hunters + 1);
}

// A joined hunter's own state with a position, velocity or view that is no number or infinite
// is a bad packet: the hunter stays exactly where he was and the connection stays.
TEST_F(BrokenStatesOnTheServer, AnOwnStateThatIsNoNumberLeavesTheHunterWhereHeWas) {
    CNetServerClient* c = Welcomed(1, "Mover");
    ASSERT_NE(c, nullptr);
    // Leaves a kit with the Compass alone. The four lists run in parallel, so the second entry has
    // to go from each of them.
    CKit kit("Compass", {});
    kit.names.pop_back();
    kit.lengths.pop_back();
    kit.blocks.pop_back();
    kit.states.pop_back();
    Join(c, kit);
    ASSERT_EQ(server.Receive(), 1);
    CHunter* hunter = c->GetHunter();
    ASSERT_NE(hunter, nullptr);
    const float x = -120.0f, z = 60.0f;
    const float good[3] = {x, Ground(x, z) + 17.0f, z}, still[3] = {0, 0, 0};
    // A good state first gives the hunter a known place and a yaw of 90, the values that the rows
    // must not change. Movement states go through the pipe that is not secure.
    Feed(c, false, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteOwnHunterState(good, still, 90, 0, 0, b, r); }));
    ASSERT_EQ(c->Receive(), 1);
    // Copied out, because the body's position is read again after each bad packet.
    const std::vector<float> placed(hunter->GetBody()->GetPosition(), hunter->GetBody()->GetPosition() + 3);
    // Shows that a good state does move the hunter. Without this, the rows would pass as well on a
    // hunter that ignores his states.
    ASSERT_FLOAT_EQ(placed[0], x);
    // Where the velocity, yaw or pitch is broken, the position is good but 1 unit off. If the
    // receiver took the position before it looked at the other values, the hunter would move and
    // the row would fail.
    const struct {
        const char* what;
        float position[3], velocity[3], yaw, pitch;
    } rows[] = {
        {"x NaN", {NaN, good[1], z}, {0, 0, 0}, 0, 0},
        {"height +inf", {x, Inf, z}, {0, 0, 0}, 0, 0},
        {"z -inf", {x, good[1], -Inf}, {0, 0, 0}, 0, 0},
        {"velocity inf", {x + 1, good[1], z}, {Inf, 0, 0}, 0, 0},
        {"yaw NaN", {x + 1, good[1], z}, {0, 0, 0}, NaN, 0},
        {"pitch -inf", {x + 1, good[1], z}, {0, 0, 0}, 0, -Inf},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.Reset();
        Feed(c, false, Msg([&](unsigned char* b, int r) {
            return CNetProtocol::WriteOwnHunterState(row.position, row.velocity, row.yaw, row.pitch, 0, b, r);
        }));
        // Unlike a broken join, a bad movement packet is logged and passed over, and the receive
        // goes on with 1.
        EXPECT_EQ(c->Receive(), 1);
        EXPECT_EQ(log.Matching("*NETSERVER* bad packet(s) received (#21)").size(), 1u) << ::testing::PrintToString(log.Lines());
        EXPECT_NE(server.GetClient(1), nullptr);
        const float* p = hunter->GetBody()->GetPosition();
        // An exact comparison: the position must be untouched, not merely close.
        EXPECT_EQ(std::vector<float>(p, p + 3), placed);
        // Most rows send a yaw of 0, so 90 shows that no part of the packet was taken.
        EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), 90.0f);
        EXPECT_TRUE(std::isfinite(hunter->GetBody()->GetPitch()));
        const float* v = hunter->GetBody()->GetVelocity();
        EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
    }
    // Checked once at the end, over the whole run of bad packets.
    EXPECT_TRUE(transport.dropped.empty());
}

// A client: a hunter spawn with a broken item state ends the receive and maps no copy; animal
// and hunter states that are no number or infinite are bad packets that move no copy, and the
// connection stays.
class BrokenStatesOnAClient : public BrokenStatesTest {
protected:
    void SetUp() override {
        BrokenStatesTest::SetUp();
        ASSERT_EQ(client.Init(), 1);
        // Marks the ready message as sent already, so the tests start with a client that is past
        // that step.
        client.SetReadySent(1);
    }
    // Puts one message into the chosen pipe, receives, and returns the client's result: 1 to go
    // on, 0 when the connection has ended. The pipe is cleared afterwards, so that what a refused
    // message leaves unread is not taken up by the next one.
    int Deliver(const Bytes& m, bool secure = true) {
        CNetPipe* pipe = secure ? client.GetPipes().secure : client.GetPipes().nonSecure;
        pipe->QueueIncoming(m.data(), static_cast<int>(m.size()));
        const int result = client.Receive();
        pipe->ClearIncoming();
        return result;
    }
    CFakeNetClient transport;
    CNetClient client{&transport};
};

TEST_F(BrokenStatesOnAClient, AHunterSpawnWithABrokenItemStateMakesNoCopy) {
    const CWorldCount before = CWorldCount::Now();
    // A new remote id for each row, so a mapping left by an earlier row could not be mistaken for
    // this one.
    int rid = 700;
    for (const CBrokenState& row : BrokenStates()) {
        SCOPED_TRACE(row.what);
        log.Reset();
        const CKit kit(row.item, row.block);
        // The result 0 means that the client gives up the connection: a spawn it cannot build is
        // an error on the secure pipe, not a packet to skip.
        EXPECT_EQ(Deliver(Msg([&](unsigned char* b, int r) {
                      return CNetProtocol::WriteHunterSpawn(rid, "Other", "Bob", kit.names, kit.lengths, kit.states, b, r);
                  })),
                  0);
        // -1 is the answer for a remote id without a local copy.
        EXPECT_EQ(client.MapRemoteId(rid, 0), -1);
        EXPECT_TRUE(CWorldCount::Now() == before);
        EXPECT_EQ(log.Matching("Item \"" + std::string(row.item) + "\" refused").size(), 1u)
            << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Matching("*NETCLIENT* Client disconnected by error (secure)").size(), 1u);
        ++rid;
    }
}

TEST_F(BrokenStatesOnAClient, BodyStatesThatAreNoNumberMoveNoCopy) {
    CNetProtocol::ItemNames names = {"Compass"};
    CNetProtocol::ItemLengths lengths = {0};
    CNetProtocol::ItemStates states = {nullptr};
    // Remote ids 600 and 500 are the sender's numbers. The local agents have ids of their own,
    // which is why they are looked up through MapRemoteId below.
    ASSERT_EQ(Deliver(Msg([&](unsigned char* b, int r) {
                  return CNetProtocol::WriteHunterSpawn(600, "Other", "Bob", names, lengths, states, b, r);
              })),
              1);
    ASSERT_EQ(Deliver(Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(500, "Moose", 0, 0.5f, b, r); })), 1);
    CAgent* hunter = g_pGame->GetAgent(client.MapRemoteId(600, 0));
    CAgent* moose = g_pGame->GetAgent(client.MapRemoteId(500, 0));
    ASSERT_NE(hunter, nullptr);
    ASSERT_NE(moose, nullptr);
    const float x = 40.0f, z = -30.0f;
    const float good[3] = {x, Ground(x, z) + 17.0f, z}, still[3] = {0, 0, 0};
    // Both copies get the same good place and a yaw of 45 as the state to compare with. The spawns
    // came over the secure pipe; the movement states use the other one.
    ASSERT_EQ(Deliver(Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterState(600, good, still, 45, 0, 0, b, r); }), false), 1);
    ASSERT_EQ(Deliver(Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(500, good, still, 45, 0, 1, b, r); }), false), 1);
    const std::vector<float> hunterAt(hunter->GetBody()->GetPosition(), hunter->GetBody()->GetPosition() + 3);
    const std::vector<float> mooseAt(moose->GetBody()->GetPosition(), moose->GetBody()->GetPosition() + 3);
    // Makes sure that the good states were taken, so that standing still in the rows means
    // something.
    ASSERT_FLOAT_EQ(hunterAt[0], x);
    ASSERT_FLOAT_EQ(mooseAt[2], z);
    // As on the server, the rows with a broken velocity or yaw carry a good position 1 unit away,
    // so taking a packet in part would show as a move.
    const struct {
        const char* what;
        float position[3], velocity[3], yaw;
    } rows[] = {
        {"x NaN", {NaN, good[1], z}, {0, 0, 0}, 0},
        {"height -inf", {x, -Inf, z}, {0, 0, 0}, 0},
        {"z +inf", {x, good[1], Inf}, {0, 0, 0}, 0},
        {"velocity NaN", {x + 1, good[1], z}, {0, NaN, 0}, 0},
        {"yaw inf", {x + 1, good[1], z}, {0, 0, 0}, Inf},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.Reset();
        // Each row goes to the hunter and to the animal, as the two kinds of state have separate
        // messages. Both must return 1, which means that the connection stays.
        EXPECT_EQ(Deliver(Msg([&](unsigned char* b, int r) {
                      return CNetProtocol::WriteHunterState(600, row.position, row.velocity, row.yaw, 0, 0, b, r);
                  }),
                          false),
                  1);
        EXPECT_EQ(Deliver(Msg([&](unsigned char* b, int r) {
                      return CNetProtocol::WriteAnimalState(500, row.position, row.velocity, row.yaw, 0, 1, b, r);
                  }),
                          false),
                  1);
        // The two bad packets are logged under different numbers, one line each.
        EXPECT_EQ(log.Matching("*NETCLIENT* bad packet received (#58)").size(), 1u) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(log.Matching("*NETCLIENT* bad packet received (#47)").size(), 1u);
        const float* h = hunter->GetBody()->GetPosition();
        const float* m = moose->GetBody()->GetPosition();
        EXPECT_EQ(std::vector<float>(h, h + 3), hunterAt);
        EXPECT_EQ(std::vector<float>(m, m + 3), mooseAt);
        // The rows send a yaw of 0 or infinity, so 45 can only come from the good state.
        EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), 45.0f);
        EXPECT_FLOAT_EQ(moose->GetBody()->GetYaw(), 45.0f);
    }
    // The copies go on with the next good state.
    const float next[3] = {x + 3, good[1], z};
    ASSERT_EQ(Deliver(Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterState(600, next, still, 45, 0, 0, b, r); }), false), 1);
    EXPECT_FLOAT_EQ(hunter->GetBody()->GetPosition()[0], x + 3);
}
}  // namespace
