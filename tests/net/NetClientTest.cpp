/*
 * Feeds hand-made server messages into a client's incoming pipes and checks what it logs and what
 * it changes in the game, with a fake transport in place of sockets. The fixture loads a level,
 * marks the ready as sent and spawns one animal and one hunter through the same message path. A
 * typical test then queues records with Feed, runs Receive or one of the two Process methods, and
 * compares the log tap with the agents and the id map. Record boundaries matter throughout,
 * because a bad message normally ends its own record but not the ones after it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "session/GameClient.h"
#include "tests/net/NetPeerFixture.h"
#include "tests/support/HuntHarness.h"

namespace {
using Bytes = std::vector<unsigned char>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
const float ORIGIN[3] = {0, 0, 0};

// Runs a writer on a 2048-byte buffer and trims the result to the length it returned. A failed
// write is reported and gives an empty vector; without that guard a negative length would turn
// into a huge size.
template <typename F>
Bytes Msg(F write) {
    Bytes b(2048);
    const int n = write(b.data(), static_cast<int>(b.size()));
    EXPECT_GT(n, 0);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
}

// Joins messages into one record, so that an early message can affect the later ones. Separate
// arguments to Feed make separate records instead.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A client on a loaded level that has sent its ready, with one copied animal (server id 500)
// and one copied hunter (server id 600).
class NetClientTest : public ::testing::Test {
protected:
    // The order matters: the level must be loaded before agents can be placed in it, and the ready
    // must be marked as sent before the spawns are fed, as messages about agents are refused until
    // then.
    void SetUp() override {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
        ASSERT_EQ(client.Init(), 1);
        client.SetReadySent(1);
        Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(500, "Moose", 1, 0.6f, b, r); })});
        // The lists stay empty, so the copied hunter carries no items and even item index 0 is out
        // of range for it in the later cases.
        CNetProtocol::ItemNames names;
        CNetProtocol::ItemLengths lengths;
        CNetProtocol::ItemStates states;
        Feed(true, {Msg([&](unsigned char* b, int r) {
            return CNetProtocol::WriteHunterSpawn(600, "Other", "Bob", names, lengths, states, b, r);
        })});
        ASSERT_EQ(client.Receive(), 1);
        // Turns the server's id into the local one and fetches the agent. The second argument 0
        // only looks the id up; with 1 the mapping is dropped as well.
        animal = static_cast<CAnimal*>(g_pGame->GetAgent(client.MapRemoteId(500, 0)));
        remote = static_cast<CHunter*>(g_pGame->GetAgent(client.MapRemoteId(600, 0)));
        ASSERT_NE(animal, nullptr);
        ASSERT_NE(remote, nullptr);
        // Clears what the set-up logged, so that each test counts only its own lines.
        log.Reset();
    }

    // Only queues: every list entry becomes one record, and nothing is read until the test calls
    // Receive or a Process method.
    void Feed(bool secure, std::initializer_list<Bytes> records) {
        CNetPipe* pipe = secure ? client.GetPipes().secure : client.GetPipes().nonSecure;
        for (const Bytes& r : records) pipe->QueueIncoming(r.data(), static_cast<int>(r.size()));
    }

    // The numbered lines of the frame's receive.
    std::vector<std::string> BadLines() const { return log.Matching("bad packet received"); }

    CHuntHarness hunt;
    CFakeNetClient transport;
    // Built with the transport's address, so the transport must be declared above it.
    CNetClient client{&transport};
    // Both agents are looked up through g_pGame and are not deleted here; a test that removes or
    // replaces one should go by its id afterwards.
    CAnimal* animal = nullptr;
    CHunter* remote = nullptr;
    CLogTap log;
};

// Line("44") gives "*NETCLIENT* bad packet received (#44)". The number is text because some carry
// a letter, as in 41a.
std::string Line(const char* number) { return std::string("*NETCLIENT* bad packet received (#") + number + ")"; }
}  // namespace

// Each bad field gives its own numbered line and nothing of the message is applied.
TEST_F(NetClientTest, SecureChecksGiveTheirNumbers) {
    const float pos[3] = {1, 2, 3}, nanPos[3] = {NaN, 0, 0};
    // One infinite value among the seven is enough to have the whole message refused.
    const float wind[7] = {0, 0, Inf, 0, 0, 0, 0};
    // Each case is a record on its own. The raw bytes are a message id times 8 plus a category: 9
    // * 8 + 2 is id 9 in category 2, and 0x0C is 12, or 1 * 8 + 4, which is category 4. Ids 500
    // and 600 are mapped by the fixture, so using 600 where an animal is expected tests the kind
    // of agent, while 601, 777 and 9 test an id with no mapping.
    const struct {
        const char* what;
        Bytes record;
        std::string line;
    } cases[] = {
        {"empty record", {}, Line("1")},
        {"category 4", {0x0C}, Line("40")},
        {"time of day on the secure pipe", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteTimeOfDay(6, 0, 0, b, r); }), Line("7")},
        {"wind not finite", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteWindState(wind, b, r); }), Line("4")},
        {"vote seconds NaN", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteVoteState("a", "q", 1, 0, 0, NaN, b, r); }), Line("1130")},
        {"spawn gender 2", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(501, "Moose", 2, 0.5f, b, r); }), Line("8")},
        {"spawn size below 0", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(501, "Moose", 0, -0.5f, b, r); }), Line("8")},
        {"remove unknown", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalRemove(777, b, r); }),
         "*NETCLIENT* bad packet received (#10b) (rid 777, lid -1)"},
        {"death cause 13", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalDeath(500, 600, 13, 1, b, r); }), Line("11")},
        {"wound unknown killer", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalWound(500, 601, 3, 1, b, r); }), Line("17")},
        {"death of a hunter", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalDeath(600, 600, 3, 1, b, r); }), Line("15")},
        {"sound kind 2", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSound(500, 2, b, r); }), Line("103")},
        {"droppings of a hunter", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalDroppings(600, b, r); }), Line("102")},
        {"knock-out of an animal", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteKnockOut(500, b, r); }),
         "*NETCLIENT* bad packet received (#27) (no local hunter) (agid " + std::to_string(0) + ")"},
        {"item use NaN", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterItemUse(600, 0, nanPos, 0, 0, pos, pos, b, r); }), Line("28")},
        {"item use beyond the items", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterItemUse(600, 0, pos, 0, 0, pos, pos, b, r); }), Line("29")},
        {"item use by an animal", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterItemUse(500, 0, pos, 0, 0, pos, pos, b, r); }), Line("30")},
        {"hunter remove unknown", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteHunterRemove(9, b, r); }),
         "*NETCLIENT* bad packet received (#24c) (rid 9, lid -1)"},
        {"trophy of an unknown animal", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterAction(600, 0, 42, pos, 0, 0, b, r); }),
         "*NETCLIENT* bad packet received (#33a) eHunterAction = 0, nAuxParam = 42"},
        {"hunter category other id", {static_cast<unsigned char>(9 * 8 + 2)}, Line("36")},
        {"chat other id", {static_cast<unsigned char>(2 * 8 + 3)}, Line("39")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for every case, or the counts below would include the lines of the cases before.
        log.Reset();
        Feed(true, {c.record});
        // The result stays 1 for a bad packet; 0 is kept for errors that end the session.
        ASSERT_EQ(client.ProcessSecureMessages(), 1);
        std::vector<std::string> lines = BadLines();
        std::string expected = c.line;
        // This line names the animal's local id, which is known only at run time, so the expected
        // text is built here from the agent itself.
        if (std::string(c.what) == "knock-out of an animal")
            expected = "*NETCLIENT* bad packet received (#27) (no local hunter) (agid " +
                       std::to_string(animal->GetId()) + ")";
        // Asserted, since the next check reads lines[0]. Exactly one line also shows that a single
        // fault is not reported twice.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], expected);
        EXPECT_EQ(log.Matching("bad 1 packet(s) received (secure)").size(), 1u);
    }
    // Several cases were death or wound messages with one bad field, so both agents must still be
    // alive after the loop.
    EXPECT_EQ(animal->IsDead(), 0);
    EXPECT_EQ(remote->IsDead(), 0);
}

TEST_F(NetClientTest, NonSecureChecksGiveTheirNumbers) {
    // Despite its name, nanPos holds an infinity here, in its second element; both kinds of
    // non-finite value have to be refused.
    const float pos[3] = {1, 2, 3}, nanPos[3] = {0, Inf, 0};
    // Action 13 stands for "none" and is valid, so 14 is the first value outside the range and 255
    // is the largest that fits a byte. The hunter has no items, which makes a selection of index 0
    // already too high.
    const struct {
        const char* what;
        Bytes record;
        std::string line;
    } cases[] = {
        {"empty record", {}, Line("41a")},
        {"match time inf", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteMatchTime(Inf, b, r); }), Line("44")},
        {"animal state NaN", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(500, nanPos, pos, 0, 0, 1, b, r); }), Line("47")},
        {"animal action outside the table", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(500, pos, pos, 0, 0, 14, b, r); }), Line("47")},
        {"animal action 255", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(500, pos, pos, 0, 0, 255, b, r); }), Line("47")},
        {"animal state unknown", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(5, pos, pos, 0, 0, 1, b, r); }),
         "*NETCLIENT* bad packet received (#49) (rid 5)"},
        {"look-at unknown", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalLookAt(5, pos, 1, b, r); }), Line("52")},
        {"hunter state NaN", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterState(600, pos, nanPos, 0, 0, 0, b, r); }), Line("58")},
        {"hunter state of an animal", Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteHunterState(500, pos, pos, 0, 0, 0, b, r); }), Line("59")},
        {"select beyond the items", Msg([](unsigned char* b, int r) { return CNetProtocol::WriteHunterSelectItem(600, 0, b, r); }), Line("62")},
        {"hunter other id", {static_cast<unsigned char>(9 * 8 + 2)}, Line("65")},
        {"chat on the non-secure pipe", {static_cast<unsigned char>(1 * 8 + 3)}, Line("66")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Reset();
        Feed(false, {c.record});
        ASSERT_EQ(client.ProcessNonSecureMessages(), 1);
        std::vector<std::string> lines = BadLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(log.Matching("bad 1 packet(s) received (non-secure)").size(), 1u);
    }
    // An infinite position was sent for this animal, so a coordinate that is no longer finite
    // would mean a refused message was partly applied.
    const float* p = animal->GetBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
}

// A server's fish and duck have no current action ("none", 13) until they die, and a fish has
// no death animation: their states are good packets, and the death reaches the copies.
TEST_F(NetClientTest, FishAndDuckStatesWithNoActionAndTheirDeathApply) {
    // These two are spawned in addition to the fixture's moose, which takes part in the loop below
    // as well.
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(501, "Trout", 0, 0.6f, b, r); }),
                Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(502, "Mallard", 0, 0.6f, b, r); })});
    ASSERT_EQ(client.Receive(), 1);
    auto* fish = static_cast<CAnimal*>(g_pGame->GetAgent(client.MapRemoteId(501, 0)));
    auto* duck = static_cast<CAnimal*>(g_pGame->GetAgent(client.MapRemoteId(502, 0)));
    ASSERT_NE(fish, nullptr);
    ASSERT_NE(duck, nullptr);
    const float pos[3] = {5, 0, 5}, still[3] = {0, 0, 0};
    // "None" has to come before the death: once an animal is dead, the check that it is still
    // alive could not hold.
    for (const int action : {ANIMAL_ACTION_COUNT, ANIMAL_ACTION_DIE}) {
        SCOPED_TRACE(action);
        log.Reset();
        // Three records for each action, one per animal, with the moose last.
        for (const int rid : {501, 502, 500})
            Feed(false, {Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(rid, pos, still, 0, 0, action, b, r); })});
        ASSERT_EQ(client.ProcessNonSecureMessages(), 1);
        // Comparing with an empty list instead of a count makes a failure print the lines that
        // were logged.
        EXPECT_EQ(BadLines(), std::vector<std::string>{});
        EXPECT_EQ(fish->IsDead(), action == ANIMAL_ACTION_DIE ? 1 : 0);
        EXPECT_EQ(duck->IsDead(), action == ANIMAL_ACTION_DIE ? 1 : 0);
        // Shows that the state was applied and not just accepted without a complaint.
        EXPECT_FLOAT_EQ(duck->GetBody()->GetPosition()[0], 5.0f);
    }
}

// Good then bad in one record: the first applies, the bad one logs, the rest is dropped.
TEST_F(NetClientTest, ARecordStopsAtItsFirstBadMessage) {
    const float pos[3] = {10, 0, 20}, vel[3] = {0, 0, 0}, far[3] = {0, 0, 0};
    // Three messages in one record: a valid state that moves the animal to x = 10, a look-at for
    // the unmapped id 12345 that logs #52, and a match time of 77 that must never be reached.
    Feed(false, {Cat({Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(500, pos, vel, 45, 0, ANIMAL_ACTION_WALK, b, r); }),
                      Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalLookAt(12345, far, 1, b, r); }),
                      Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteMatchTime(77.0f, b, r); })})});
    // Gives the clock a known value, so that a 77 from the dropped third message would show up in
    // the last check.
    g_pGame->SetMatchTime(1.0f);
    ASSERT_EQ(client.ProcessNonSecureMessages(), 1);
    EXPECT_FLOAT_EQ(animal->GetBody()->GetPosition()[0], 10.0f);
    EXPECT_EQ(BadLines(), std::vector<std::string>{Line("52")});
    EXPECT_FLOAT_EQ(g_pGame->GetHuntTime(), 1.0f);
}

// A trophy taken removes the animal here with the relayed action; the server's removal that
// follows in the same record is a bad packet, but what comes after it in the record applies.
TEST_F(NetClientTest, ARemovalOfAnAnimalAlreadyGoneKeepsTheRestOfItsRecord) {
    // Removes the agent directly in the game, which leaves the client's id map untouched: 500
    // still leads to a local id that no longer has an agent.
    ASSERT_EQ(g_pGame->RemoveAgent(animal->GetId()), 1);
    // Has to be read before processing, because the removal message drops the mapping and the
    // lookup then gives -1.
    const int lid = client.MapRemoteId(500, 0);
    Feed(true, {Cat({Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalRemove(500, b, r); }),
                     Msg([](unsigned char* b, int r) { return CNetProtocol::WriteWelcome("hi", b, r); })})});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    // A mapped id whose agent is gone logs #10a with its local id; an id that was never mapped
    // logs #10b with lid -1.
    EXPECT_EQ(BadLines(), std::vector<std::string>{Line("10a") + " (rid 500, lid " + std::to_string(lid) + ")"});
    EXPECT_EQ(log.Matching("*NETCLIENT* bad 1 packet(s) received (secure)").size(), 1u);
    // The welcome stands behind the bad removal in the same record, so this flag proves that the
    // rest of the record was read.
    EXPECT_EQ(client.IsWelcomed(), 1);
    EXPECT_EQ(client.MapRemoteId(500, 0), -1);
}

// Two bad records among five give one summary line with the count 2.
TEST_F(NetClientTest, OneSummaryLinePerPipeAndFrame) {
    const Bytes welcome = Msg([](unsigned char* b, int r) { return CNetProtocol::WriteWelcome("hi", b, r); });
    // The second and fourth records are bad, one empty and one of category 4, with good ones
    // between and after them.
    Feed(true, {welcome, Bytes{}, welcome, Bytes{0x0C}, welcome});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    // The wider pattern finds a summary with any count, so a separate line for each bad record
    // would fail here.
    EXPECT_EQ(log.Matching("packet(s) received").size(), 1u);
    EXPECT_EQ(log.Matching("*NETCLIENT* bad 2 packet(s) received (secure)").size(), 1u);
    EXPECT_EQ(client.IsWelcomed(), 1);
    // Good and bad records alike leave the queue once the pipe has been processed.
    EXPECT_EQ(client.GetPipes().secure->GetIncomingCount(), 0);
}

TEST_F(NetClientTest, BeforeTheReadyOnlySessionAndChatApply) {
    // Puts the client back to the state before its ready, although the fixture's agents and their
    // mappings exist already.
    client.SetReadySent(0);
    const float pos[3] = {0, 0, 0};
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalRemove(500, b, r); }),
                Msg([](unsigned char* b, int r) { return CNetProtocol::WriteHunterRemove(600, b, r); }),
                Msg([](unsigned char* b, int r) { return CNetProtocol::WriteChatLine("hello", 1, b, r); })});
    Feed(false, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteMatchTime(3, b, r); }),
                 Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalState(500, pos, pos, 0, 0, 1, b, r); })});
    ASSERT_EQ(client.Receive(), 1);
    // The order of the lines shows that the secure pipe is handled before the non-secure one. Chat
    // is the one message of the five that adds no line.
    EXPECT_EQ(BadLines(), (std::vector<std::string>{Line("22"), Line("37"), Line("46"), Line("57")}));
    // The refused removal must leave both the mapping and the agent in place.
    EXPECT_EQ(client.MapRemoteId(500, 0), animal->GetId());
}

// The fatal cases end the receive without the summary and without emptying the queue.
TEST_F(NetClientTest, LevelStartWithAnUnknownGameTypeIsFatal) {
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteLevelStart("x", 1, 1, 20, 6, 0, 30, b, r); })});
    // A result of 0 is the fatal outcome; the bad packets in the other tests still give 1.
    EXPECT_EQ(client.Receive(), 0);
    EXPECT_EQ(log.Matching("*NETCLIENT* Client disconnected by error (secure)").size(), 1u);
    EXPECT_TRUE(log.Matching("packet(s) received").empty());
    // The record that caused the error is still in the queue, as processing stopped before
    // clearing it.
    EXPECT_EQ(client.GetPipes().secure->GetIncomingCount(), 1);
}

// The server draws a size factor from 0 to 1, so 0 is a size, not a broken spawn: the copy is
// made with it and its states apply.
TEST_F(NetClientTest, AnAnimalOfSizeFactorZeroIsSpawned) {
    // Zero is the lowest size accepted: -0.5 is refused with #8 in the table of secure cases.
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(503, "Moose", 1, 0.0f, b, r); })});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    auto* small = static_cast<CAnimal*>(g_pGame->GetAgent(client.MapRemoteId(503, 0)));
    ASSERT_NE(small, nullptr);
    // An exact comparison is fine, since 0 is passed on without any rounding.
    EXPECT_EQ(small->GetSizeFactor(), 0.0f);
    EXPECT_TRUE(BadLines().empty());
}

// A second spawn for a mapped id replaces the first copy instead of leaving it in the world.
TEST_F(NetClientTest, ASecondSpawnOfOneIdRemovesTheFirstCopy) {
    // The id is saved first, because the second spawn removes this agent and the pointer should
    // not be used after that.
    const int first = animal->GetId();
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteAnimalSpawn(500, "Moose", 0, 0.7f, b, r); })});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    EXPECT_EQ(g_pGame->GetAgent(first), nullptr);
    // Passing 1 returns the new local id and drops the mapping in the same call, which is why the
    // last lookup gives -1 while the agent itself remains.
    const int second = client.MapRemoteId(500, 1);
    EXPECT_NE(second, first);
    EXPECT_NE(g_pGame->GetAgent(second), nullptr);
    EXPECT_EQ(client.MapRemoteId(500, 0), -1);
}

TEST_F(NetClientTest, AKnockOutHitsOnlyHunters) {
    CHunter* local = hunt.SpawnLocalHunter(0, 0, 0);
    ASSERT_NE(local, nullptr);
    // The id -1 addresses the local hunter, so one has to be spawned before this message is
    // processed.
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteKnockOut(-1, b, r); })});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    EXPECT_TRUE(BadLines().empty());   // the local hunter takes the hit
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteKnockOut(500, b, r); })});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    // The log is not reset between the two messages. The first one added nothing, so this single
    // line belongs to the animal's knock-out.
    EXPECT_EQ(BadLines().size(), 1u);
    EXPECT_EQ(animal->IsDead(), 0);
}

// Nothing goes out before the transport is ready; the events wait for the welcome, chat does not.
TEST_F(NetClientTest, SendWaitsForTheTransportAndTheWelcome) {
    CHunter* local = hunt.SpawnLocalHunter(0, 0, 0);
    ASSERT_NE(local, nullptr);
    const float pos[3] = {1, 2, 3};
    // Both are queued before the transport is ready, to show that Send holds them back without
    // losing them.
    client.QueueItemUse(0, pos, 0, 0, pos, pos);
    client.QueueChatLine("early");
    transport.ready = 0;
    // Send still reports success while the transport is not ready; it just moves nothing into the
    // pipes.
    EXPECT_EQ(client.Send(), 1);
    EXPECT_EQ(client.GetPipes().secure->GetOutgoingCount(), 0);
    transport.ready = 1;
    ASSERT_EQ(client.SendJoinRequest(local), 1);
    // A second join request is refused with 0, so it does not add to the count checked below.
    EXPECT_EQ(client.SendJoinRequest(local), 0);
    EXPECT_EQ(client.Send(), 1);
    EXPECT_EQ(client.GetPipes().secure->GetOutgoingCount(), 2);   // join request, chat
    // The item use stays in the client's own queue until the server's welcome has been processed.
    EXPECT_EQ(client.GetQueuedItemUses(), 1);
    Feed(true, {Msg([](unsigned char* b, int r) { return CNetProtocol::WriteWelcome("", b, r); })});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    EXPECT_EQ(client.Send(), 1);
    EXPECT_EQ(client.GetQueuedItemUses(), 0);
    // Nothing empties the outgoing pipe in this test, so the counts add up: the join request and
    // chat from before, plus the item use now.
    EXPECT_EQ(client.GetPipes().secure->GetOutgoingCount(), 3);
    EXPECT_EQ(client.GetPipes().nonSecure->GetOutgoingCount(), 1);   // own state
}

// The results end the map: its queued events do not carry into the next one, chat does.
TEST_F(NetClientTest, ResultsEmptyTheEventQueuesButKeepChat) {
    // Without a local session and on a dedicated machine the restart opens no screen.
    delete g_pGameClient;
    // Cleared straight after the delete, so that later code finds no session instead of a freed
    // one.
    g_pGameClient = nullptr;
    g_pGame->SetNetMode(NET_DEDICATED);
    const float pos[3] = {0, 0, 0};
    // One entry goes into each of the four event queues and one into chat, so a queue that is not
    // emptied shows in the sum below.
    client.QueueItemUse(0, pos, 0, 0, pos, pos);
    client.QueueAction(0, 500, pos, 0, 0);
    client.QueueSelectItem(1);
    client.QueueAnimalHit(500, 3, 1.0f, 10.0f);
    client.QueueChatLine("gg");
    std::vector<CPlayerResult> results(1);
    results[0].name = "Other";
    Feed(true, {Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteMatchResults(results, b, r); })});
    ASSERT_EQ(client.ProcessSecureMessages(), 1);
    // The counts cannot be negative, so a sum of 0 means that each of the four queues is empty.
    EXPECT_EQ(client.GetQueuedItemUses() + client.GetQueuedActions() + client.GetQueuedSelections() + client.GetQueuedHits(), 0);
    EXPECT_EQ(client.GetQueuedChat(), 1);
    // With the ready withdrawn and the id map emptied, messages about agents are refused until the
    // client has sent its next ready.
    EXPECT_EQ(client.IsReadySent(), 0);
    EXPECT_EQ(client.MapRemoteId(500, 0), -1);
}
