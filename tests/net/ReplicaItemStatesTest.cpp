// The item states that come with another player's hunter: applied to the replica's items by
// each item's own reader, and a state that does not fit its item makes the replica fail -
// on the server the connection goes, on a client the receive ends.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "agents/Hunter.h"
#include "engine/Memory.h"
#include "game/Game.h"
#include "game/Globals.h"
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

Bytes HolderState(float x, float z, float heading, int occupied) {
    Bytes b(17, 0);
    const float values[4] = {x, g_pGame->GetTerrainHeight(x, z, 0), z, heading};
    for (int k = 0; k < 4; ++k) WriteStateFloat(b.data() + 4 * k, values[k]);
    b[16] = static_cast<unsigned char>(occupied);
    return b;
}

// One hunter's equipment as the two messages carry it; the blocks stay this object's.
struct CEquipment {
    CNetProtocol::ItemNames names;
    CNetProtocol::ItemLengths lengths;
    std::vector<Bytes> blocks;
    CNetProtocol::ItemStates states;

    CEquipment& Add(const char* name, Bytes block = {}) {
        names.emplace_back(name);
        lengths.push_back(static_cast<unsigned>(block.size()));
        blocks.push_back(std::move(block));
        return *this;
    }
    // The pointers, taken once every item is in.
    CEquipment& Done() {
        states.clear();
        for (Bytes& b : blocks) states.push_back(b.empty() ? nullptr : b.data());
        return *this;
    }
};

int CountHunters() {
    int n = 0;
    for (const auto& entry : g_pGame->agents)
        if (entry.second && entry.second->GetType(1) == AGENT_HUNTER) ++n;
    return n;
}

template <typename F>
Bytes Msg(F write) {
    Bytes b(4096);
    const int n = write(b.data(), static_cast<int>(b.size()));
    EXPECT_GT(n, 0);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
}

class ReplicaItemStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    }
    CHuntHarness hunt;
    CLogTap log;
};
}  // namespace

// Placed stands, a parked ATV, a placed electronic caller and laid bait come over with the
// replica, each where its state puts it; the stateless items between them take nothing.
TEST_F(ReplicaItemStatesTest, StatesOfTheRightLengthAreApplied) {
    Bytes caller(16, 0);
    const float device[4] = {-300.0f, g_pGame->GetTerrainHeight(-300.0f, 120.0f, 0), 120.0f, 45.0f};
    for (int k = 0; k < 4; ++k) WriteStateFloat(caller.data() + 4 * k, device[k]);
    Bytes bait(1 + 24, 0);
    bait[0] = 2;
    const float pieces[6] = {50.0f, g_pGame->GetTerrainHeight(50.0f, 60.0f, 0), 60.0f,
                             55.0f, g_pGame->GetTerrainHeight(55.0f, 60.0f, 0), 60.0f};
    for (int k = 0; k < 6; ++k) WriteStateFloat(bait.data() + 1 + 4 * k, pieces[k]);
    CEquipment kit;
    kit.Add("Tripod Stand", HolderState(200.0f, 100.0f, 90.0f, 0))
        .Add("Compass")
        .Add("Ground Blind", HolderState(-200.0f, 300.0f, 10.0f, 0))
        .Add("ATV", HolderState(400.0f, -100.0f, 180.0f, 0))
        .Add("Electronic Caller", caller)
        .Add("Bait Apples", bait)
        .Add("Moose Call")
        .Done();
    CHunter* replica =
        g_pGame->SpawnRemoteHunter(7, 42, "Other", "Bob", kit.names, kit.lengths, kit.states, nullptr);
    ASSERT_NE(replica, nullptr) << ::testing::PrintToString(log.Lines());
    ASSERT_EQ(replica->GetItemCount(), 7);
    // The vehicle's model follows its place at its next update.
    CItem* atv = replica->GetItem(3);
    atv->AdvanceTime(1.0f / 30.0f);
    atv->Update();
    atv->UpdateWorld();
    const struct {
        int item;
        float x, z;
    } placed[] = {{0, 200.0f, 100.0f}, {2, -200.0f, 300.0f}, {3, 400.0f, -100.0f}, {4, -300.0f, 120.0f}};
    for (const auto& p : placed) {
        SCOPED_TRACE(p.item);
        const float* at = replica->GetItem(p.item)->GetPlacedPosition();
        ASSERT_NE(at, nullptr);
        EXPECT_NEAR(at[0], p.x, 1.0f);
        EXPECT_NEAR(at[2], p.z, 1.0f);
    }
    EXPECT_EQ(replica->GetItem(1)->GetPlacedPosition(), nullptr);
    // The bait sends back the pieces it laid: the same two.
    unsigned size = 0;
    void* back = replica->GetItem(5)->GetNetState(&size);
    ASSERT_EQ(size, bait.size());
    EXPECT_EQ(static_cast<unsigned char*>(back)[0], 2);
    FastFree(back);
    // The caller's blocks are its own still.
    EXPECT_EQ(kit.blocks[0].size(), 17u);
    EXPECT_NEAR(ReadStateFloat(kit.blocks[0].data()), 200.0f, 1e-3f);
    g_pGame->RemoveAgent(replica->GetId());
}

// A state one byte short or long, or lists that do not pair with the items: no replica, no
// hunter left in the world, and a line that names the hunter.
TEST_F(ReplicaItemStatesTest, AStateThatDoesNotFitMakesNoReplica) {
    const Bytes good = HolderState(200.0f, 100.0f, 90.0f, 0);
    const Bytes shortState(good.begin(), good.end() - 1);
    Bytes longState = good;
    longState.push_back(0);
    const struct {
        const char* what;
        Bytes tripod, caller;
        bool dropLast;   // one length fewer than items
    } cases[] = {
        {"tripod 16 bytes", shortState, Bytes(16, 0), false},
        {"tripod 18 bytes", longState, Bytes(16, 0), false},
        {"caller 17 bytes, after a good tripod", good, Bytes(17, 0), false},
        {"lists shorter than the items", good, Bytes(16, 0), true},
    };
    const int before = CountHunters();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Reset();
        CEquipment kit;
        kit.Add("Tripod Stand", c.tripod).Add("Electronic Caller", c.caller).Add("Ground Blind", good).Done();
        if (c.dropLast) {
            kit.lengths.pop_back();
            kit.states.pop_back();
        }
        EXPECT_EQ(g_pGame->SpawnRemoteHunter(7, 42, "Other", "Bob", kit.names, kit.lengths, kit.states, nullptr), nullptr);
        EXPECT_EQ(CountHunters(), before);
        EXPECT_EQ(log.Matching("SpawnRemoteHunter: the item states of \"Other\" do not fit its items").size(), 1u);
    }
}

// On the server a join request whose stand state is cut short makes no hunter and ends the
// connection with a line; the good one makes the hunter with its stand set up.
TEST_F(ReplicaItemStatesTest, AJoinRequestWithABadStateDropsTheConnection) {
    delete g_pGameClient;   // a dedicated server: its stop would take the level down
    g_pGameClient = nullptr;
    ASSERT_EQ(g_pGame->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
    g_pGame->SetNetMode(NET_DEDICATED);
    CFakeNetServer transport;
    CNetServer server{&transport};
    ASSERT_EQ(server.Init(), 1);
    const Bytes good = HolderState(200.0f, 100.0f, 90.0f, 0);
    for (const bool fits : {false, true}) {
        SCOPED_TRACE(fits ? "fits" : "cut short");
        log.Reset();
        const int id = fits ? 2 : 1;
        CConnectRequest request;
        request.Set(fits ? "Good" : "Short", "");
        ASSERT_EQ(server.AddClient(id, request, 0, fits ? "10.0.0.2" : "10.0.0.1"), 1);
        CNetServerClient* c = server.GetClient(id);
        const Bytes ready = Msg([](unsigned char* b, int r) { return CNetProtocol::WriteReady(b, r); });
        c->GetSecurePipe()->QueueIncoming(ready.data(), static_cast<int>(ready.size()));
        ASSERT_EQ(c->Receive(), 1);
        ASSERT_EQ(c->Send(), 1);
        CEquipment kit;
        kit.Add("Compass").Add("Tripod Stand", fits ? good : Bytes(good.begin(), good.end() - 1)).Done();
        unsigned char stats[40] = {};
        const Bytes join = Msg([&](unsigned char* b, int r) {
            return CNetProtocol::WriteJoinRequest(c->GetPlayerName(), "Bob", kit.names, kit.lengths, kit.states, stats, b, r);
        });
        c->GetSecurePipe()->QueueIncoming(join.data(), static_cast<int>(join.size()));
        ASSERT_EQ(server.Receive(), 1);
        if (!fits) {
            EXPECT_EQ(server.GetClient(id), nullptr);
            EXPECT_EQ(transport.dropped, std::vector<int>{1});
            EXPECT_EQ(CountHunters(), 0);
            EXPECT_EQ(log.Matching("*NETSERVER* Client 1 (\"Short\"): its hunter could not be made; dropped.").size(), 1u);
        } else {
            ASSERT_NE(server.GetClient(id), nullptr);
            CHunter* hunter = server.GetClient(id)->GetHunter();
            ASSERT_NE(hunter, nullptr);
            ASSERT_NE(hunter->GetItem(1)->GetPlacedPosition(), nullptr);
            EXPECT_NEAR(hunter->GetItem(1)->GetPlacedPosition()[0], 200.0f, 1.0f);
            EXPECT_TRUE(log.Matching("could not be made").empty());
        }
    }
    server.RemoveAllClients();
}

// On a client a hunter spawn with a bad state is fatal: the receive ends, no copy is mapped.
TEST_F(ReplicaItemStatesTest, AHunterSpawnWithABadStateEndsTheReceive) {
    CFakeNetClient transport;
    CNetClient client{&transport};
    ASSERT_EQ(client.Init(), 1);
    client.SetReadySent(1);
    const Bytes good = HolderState(200.0f, 100.0f, 90.0f, 0);
    CEquipment fine, bad;
    fine.Add("Tripod Stand", good).Done();
    bad.Add("Tripod Stand", Bytes(good.begin(), good.end() - 1)).Done();
    auto spawn = [&](int rid, CEquipment& kit) {
        const Bytes m = Msg([&](unsigned char* b, int r) {
            return CNetProtocol::WriteHunterSpawn(rid, "Other", "Bob", kit.names, kit.lengths, kit.states, b, r);
        });
        client.GetPipes().secure->QueueIncoming(m.data(), static_cast<int>(m.size()));
        return client.Receive();
    };
    ASSERT_EQ(spawn(600, fine), 1);
    const int lid = client.MapRemoteId(600, 0);
    ASSERT_GE(lid, 0);
    auto* copy = static_cast<CHunter*>(g_pGame->GetAgent(lid));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetItem(0)->GetPlacedPosition(), nullptr);
    EXPECT_NEAR(copy->GetItem(0)->GetPlacedPosition()[2], 100.0f, 1.0f);
    client.GetPipes().secure->ClearIncoming();
    log.Reset();
    EXPECT_EQ(spawn(601, bad), 0);
    EXPECT_EQ(client.MapRemoteId(601, 0), -1);
    EXPECT_EQ(log.Matching("*NETCLIENT* Client disconnected by error (secure)").size(), 1u);
    EXPECT_EQ(log.Matching("SpawnRemoteHunter: the item states of \"Other\"").size(), 1u);
}
