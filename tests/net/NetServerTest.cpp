#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/NetPipeList.h"
#include "engine/Time.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/ConnectRequest.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "net/ScoreRecord.h"
#include "session/GameClient.h"
#include "tests/net/NetPeerFixture.h"
#include "tests/support/HuntHarness.h"

namespace {
using Bytes = std::vector<unsigned char>;
using Chat = std::vector<std::pair<std::string, int>>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

template <typename F>
Bytes Msg(F write) {
    Bytes b(4096);
    const int n = write(b.data(), static_cast<int>(b.size()));
    EXPECT_GT(n, 0);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
}

CConnectRequest Request(const char* name) {
    CConnectRequest r;
    r.Set(name, "");
    return r;
}

// The messages a pipe would send, taken out of it.
std::vector<Bytes> Drain(CNetPipe* pipe) {
    std::vector<Bytes> out;
    Bytes buffer(1 << 20);
    int length = 0;
    if (!pipe->GetOutgoingData(static_cast<int>(buffer.size()), buffer.data(), &length)) return out;
    for (int at = 0; at + 2 <= length;) {
        const int n = buffer[at] | (buffer[at + 1] << 8);
        out.emplace_back(buffer.begin() + at + 2, buffer.begin() + at + 2 + n);
        at += 2 + n;
    }
    return out;
}

int Category(const Bytes& m) { return m.empty() ? -1 : m[0] & 7; }
int Id(const Bytes& m) { return m.empty() ? -1 : m[0] >> 3; }

Chat ChatOf(const std::vector<Bytes>& messages) {
    Chat out;
    for (const Bytes& m : messages) {
        char text[256];
        int flag = 0;
        if (CNetProtocol::ReadChatLine(m.data(), static_cast<int>(m.size()), text, &flag) > 0) out.emplace_back(text, flag);
    }
    return out;
}

// A dedicated server (no local session) on a loaded level.
class NetServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
        delete g_pGameClient;   // its stop takes the hunt's level down with it
        g_pGameClient = nullptr;
        ASSERT_EQ(hunt.Game()->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
        g_pGame->SetNetMode(NET_DEDICATED);
        ASSERT_EQ(server.Init(), 1);
    }
    void TearDown() override { server.RemoveAllClients(); }

    CNetServerClient* Add(int id, const char* name, int refused = 0, const char* address = "10.0.0.1") {
        EXPECT_EQ(server.AddClient(id, Request(name), refused, address), 1);
        return server.GetClient(id);
    }
    void Feed(CNetServerClient* c, bool secure, const Bytes& record) {
        (secure ? c->GetSecurePipe() : c->GetNonSecurePipe())->QueueIncoming(record.data(), static_cast<int>(record.size()));
    }
    // Ready, welcomed and, with join, carrying a hunter.
    void Join(CNetServerClient* c, bool join = true) {
        Feed(c, true, Msg([](unsigned char* b, int r) { return CNetProtocol::WriteReady(b, r); }));
        ASSERT_EQ(c->Receive(), 1);
        ASSERT_EQ(c->Send(), 1);
        Drain(c->GetSecurePipe());
        Drain(c->GetNonSecurePipe());
        if (!join) return;
        CNetProtocol::ItemNames names;
        CNetProtocol::ItemLengths lengths;
        CNetProtocol::ItemStates states;
        unsigned char stats[40] = {};
        Feed(c, true, Msg([&](unsigned char* b, int r) {
            return CNetProtocol::WriteJoinRequest(c->GetPlayerName(), "Bob", names, lengths, states, stats, b, r);
        }));
        ASSERT_EQ(c->Receive(), 1);
        ASSERT_NE(c->GetHunter(), nullptr);
    }
    std::vector<std::string> BadLines() const { return log.Matching("*NETSERVER* bad packet"); }
    // Every record put into list as the reader id sees it (its own marked), the gone deleted.
    void WholePut(CNetPipeList* list, int id) {
        const std::vector<unsigned char> bytes = server.GetScoreBytes();
        const std::vector<int> keys = server.GetScoreKeys();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            unsigned char record[CScoreRecord::SIZE];
            std::memcpy(record, &bytes[i * CScoreRecord::SIZE], CScoreRecord::SIZE);
            record[4 + sizeof(CScoreRecord::name)] = keys[i] == id ? 1 : 0;
            list->InsertItem(keys[i], record);
        }
        std::vector<int> gone;
        int key = 0;
        for (const unsigned char* item = list->GetFirstItem(&key); item; item = list->GetNextItem(&key))
            if (!std::count(keys.begin(), keys.end(), key)) gone.push_back(key);
        for (int g : gone) list->DeleteItem(g);
    }
    // The list's datagram, as the transport takes it: whether one went, and its bytes.
    static std::pair<int, Bytes> Snapshot(CNetPipeList* list) {
        Bytes out(1 << 16);
        int length = 0;
        const int sent = list->GetOutgoingData(static_cast<int>(out.size()), out.data(), &length);
        out.resize(sent ? static_cast<std::size_t>(length) : 0);
        return std::make_pair(sent, out);
    }
    void Frames(int n, float frameTime) {
        g_pGame->frameTime = frameTime;
        for (int i = 0; i < n; ++i) server.Update();
    }

    CHuntHarness hunt;
    CFakeNetServer transport;
    CNetServer server{&transport};
    CLogTap log;
};

std::string Line(int n) {
    return std::string("*NETSERVER* bad packet") + (n <= 6 ? "" : "(s)") + " received (#" + std::to_string(n) + ")";
}
}  // namespace

// Votes needed for 1..5 players: 1, 1, 2, 2, 3; a listen server counts its own player.
TEST_F(NetServerTest, VoteQuorumCountsThePlayersAndTheHost) {
    const int required[] = {1, 1, 2, 2, 3};
    for (int listen = 0; listen < 2; ++listen) {
        for (int players = 1; players <= 5; ++players) {
            SCOPED_TRACE(std::to_string(players) + (listen ? " with host" : " dedicated"));
            server.RemoveAllClients();
            if (listen && !g_pGameClient) g_pGameClient = new CGameClient(1);
            if (!listen && g_pGameClient) {
                delete g_pGameClient;
                g_pGameClient = nullptr;
            }
            const int connections = players - listen;
            if (connections == 0) continue;   // a host alone has nobody to kick
            for (int i = 0; i < connections; ++i) Add(10 + i, ("P" + std::to_string(i)).c_str());
            Add(99, "Refused", 1);   // a refused connection is no player
            server.StartKickVote(10, 10);
            EXPECT_EQ(server.GetVoteState().required, required[players - 1]);
            if (listen) {
                EXPECT_EQ(g_pGameClient->GetVoteState().required, required[players - 1]);
            }
            Frames(31, 1.0f);
        }
    }
}

TEST_F(NetServerTest, AVoteEndsByYesNoOrTime) {
    CNetServerClient* a = Add(1, "Alpha");
    CNetServerClient* b = Add(2, "Bravo");
    Add(3, "Charlie", 0, "10.0.0.3");
    server.StartKickVote(3, 1);
    Frames(29, 1.0f);
    EXPECT_EQ(server.GetVoteState().active, 1);
    Frames(2, 1.0f);
    EXPECT_EQ(server.GetVoteState().active, 0);
    Chat chat = ChatOf(Drain(a->GetSecurePipe()));
    ASSERT_FALSE(chat.empty());
    EXPECT_EQ(chat.back(), (std::pair<std::string, int>("Voting has failed.", 0)));

    // Yes and no both reach the required count in one frame: yes wins and kicks.
    server.StartKickVote(3, 1);
    server.CastVote(1, 1);
    server.CastVote(2, 1);
    server.CastVote(9, 0);
    server.CastVote(8, 0);
    Frames(1, 0.03f);
    EXPECT_EQ(server.GetClient(3), nullptr);
    EXPECT_EQ(server.IsBanned("10.0.0.3"), 1);
    EXPECT_EQ(transport.dropped, std::vector<int>{3});
    chat = ChatOf(Drain(b->GetSecurePipe()));
    ASSERT_GE(chat.size(), 2u);
    EXPECT_EQ(chat[chat.size() - 2].first, "Voting result: YES.");
    EXPECT_EQ(chat.back().first, "Player \"Charlie\" was kicked from server.");
}

TEST_F(NetServerTest, FindClientByNameByNameThenByTag) {
    Add(12, "Elk Hunter");
    Add(40, "<12>");
    Add(7, "Hidden", 1);
    const struct { const char* text; int id; } cases[] = {
        {"elk hunter", 12}, {"ELK HUNTER", 12}, {"<12>", 40}, {"<40>", 40}, {"<7>", -1}, {"Hidden", -1},
        {"<1", -1}, {"<>", -1}, {"", -1}, {"nobody", -1}, {"<9999999>", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(server.FindClientByName(c.text), c.id) << c.text;
    server.RemoveClient(40);
    EXPECT_EQ(server.FindClientByName("<12>"), 12);
}

TEST_F(NetServerTest, ABanHoldsUntilTheEndOfTheMap) {
    Add(5, "Vandal", 0, "192.168.1.20");
    EXPECT_EQ(server.KickClient(5), 1);
    EXPECT_EQ(server.KickClient(5), 0);
    EXPECT_EQ(server.IsBanned("192.168.1.20"), 1);
    EXPECT_EQ(server.IsBanned("192.168.1.21"), 0);
    EXPECT_EQ(server.IsBanned(""), 0);
    server.ClearBanList();
    EXPECT_EQ(server.IsBanned("192.168.1.20"), 0);
}

TEST_F(NetServerTest, ScoreRecordsMarkOnlyTheReadersOwn) {
    CNetServerClient* a = Add(1, "Alpha");
    CNetServerClient* b = Add(2, "Bravo");
    Add(3, "Refused", 1);
    Join(a);
    a->GetHunter()->score = -1;   // voided
    server.Receive();
    ASSERT_EQ(server.GetScoreMap().size(), 2u);
    EXPECT_EQ(server.GetScoreMap().count(3), 0u);
    ASSERT_EQ(a->Send(), 1);
    ASSERT_EQ(b->Send(), 1);
    CScoreRecord r;
    ASSERT_TRUE(r.Read(a->GetScorePipe()->ReadItem(1), CScoreRecord::SIZE));
    EXPECT_EQ(r.ownPlayer, 1);
    EXPECT_EQ(r.totalPoints, 65535);
    EXPECT_EQ(r.hunterId, a->GetHunter()->GetId());
    EXPECT_STREQ(r.name, "Alpha");
    ASSERT_TRUE(r.Read(a->GetScorePipe()->ReadItem(2), CScoreRecord::SIZE));
    EXPECT_EQ(r.ownPlayer, 0);
    EXPECT_EQ(r.hunterId, -1);
    EXPECT_EQ(r.trophies + r.totalPoints + r.bestPoints, 0);
    ASSERT_TRUE(r.Read(b->GetScorePipe()->ReadItem(2), CScoreRecord::SIZE));
    EXPECT_EQ(r.ownPlayer, 1);
    ASSERT_TRUE(r.Read(b->GetScorePipe()->ReadItem(1), CScoreRecord::SIZE));
    EXPECT_EQ(r.ownPlayer, 0);
    server.RemoveClient(2);
    ASSERT_EQ(a->Send(), 1);
    EXPECT_EQ(a->GetScorePipe()->ReadItem(2), nullptr);
}

// A record's name field is the player's name whole, up to the 30 characters a connection can
// carry, with zeros after it; a "%s" in a name stays as it is.
TEST_F(NetServerTest, ScoreRecordsCarryTheNameWholeAndZerosAfterIt) {
    const std::string names[] = {"A", "%s%d", std::string(29, 'n'), std::string(15, 'x') + std::string(15, 'y')};
    CNetServerClient* reader = nullptr;
    for (int i = 0; i < 4; ++i) {
        CNetServerClient* c = Add(i + 1, names[i].c_str());
        if (!reader) reader = c;
    }
    server.Receive();
    ASSERT_EQ(reader->Send(), 1);
    for (int i = 0; i < 4; ++i) {
        const unsigned char* item = reader->GetScorePipe()->ReadItem(i + 1);
        ASSERT_NE(item, nullptr) << names[i];
        Bytes expected(sizeof(CScoreRecord::name), 0);
        std::copy(names[i].begin(), names[i].end(), expected.begin());
        EXPECT_EQ(Bytes(item + 4, item + 4 + sizeof(CScoreRecord::name)), expected) << names[i];
    }
}

// The log block as an admin reads it; a "%s" in a name stays as it is.
TEST_F(NetServerTest, EndOfMatchLogIsTheGoldenBlock) {
    CNetServer::clock = [] { return std::time_t(0); };
    CNetServerClient* a = Add(1, "Ann %s");
    Add(2, "Bo");
    Join(a);
    CTrophyRecord t;
    t.species = "Moose";
    t.gender = 1;
    t.weight = 812.6f;
    t.credits = 300;
    t.bonuses[0] = 50;
    a->GetHunter()->trophies.push_back(t);
    a->GetHunter()->bestTrophy = 0;
    a->GetHunter()->score = 350;
    log.Reset();
    ASSERT_EQ(server.WriteEndOfMatchLog(), 1);
    CNetServer::clock = [] { return std::time(nullptr); };
    std::tm local{};
    const std::time_t zero = 0;
    localtime_r(&zero, &local);
    char when[32];
    std::strftime(when, sizeof when, "%m/%d/%y %H:%M:%S", &local);
    const std::string rule(73, '-');
    const std::vector<std::string> expected = {
        rule, " E N D   O F   M A T C H   -   S E R V E R   L O G", rule, " Location: Moose River Flats",
        std::string(" Time    : ") + when, rule,
        "Player \"Ann %s\":", "   Trophys           : 1", "   Best Trophy       : Moose (female, 813 pounds)",
        "   Best Trophy Points: 350", "   Total Points      : 350", "",
        "Player \"Bo\":", "   Trophys           : 0", "   Best Trophy       : (none)", "   Best Trophy Points: 0",
        "   Total Points      : 0", rule,
    };
    std::vector<std::string> lines;
    for (const std::string& l : log.Lines())
        if (l.rfind("***", 0) != 0 && l.rfind(">>>", 0) != 0) lines.push_back(l);
    ASSERT_GE(lines.size(), expected.size());
    lines.erase(lines.begin(), lines.end() - static_cast<long>(expected.size()));
    EXPECT_EQ(lines, expected);
    // The results went out and the connection starts the next map over.
    bool results = false;
    for (const Bytes& m : Drain(a->GetSecurePipe())) results |= Category(m) == 0 && Id(m) == 4;
    EXPECT_TRUE(results);
    EXPECT_EQ(a->GetHunter(), nullptr);
    EXPECT_EQ(a->IsReady(), 0);
}

// On a listen server the match's end restarts the host's own session, which unloads the level:
// the block still names the level that ended.
TEST_F(NetServerTest, EndOfMatchLogOfAListenServerNamesItsLevel) {
    g_pGame->SetNetMode(NET_LISTEN_HOST);
    g_pGameClient = new CGameClient(1);
    ASSERT_EQ(g_pGameClient->Start(), 1);
    Join(Add(1, "Ann"));
    log.Reset();
    ASSERT_EQ(server.WriteEndOfMatchLog(), 1);
    EXPECT_EQ(log.Matching(" Location: Moose River Flats").size(), 1u) << ::testing::PrintToString(log.Matching("Location"));
}

// 32 players with 30-character names and long species names still fit the results.
TEST_F(NetServerTest, TheLargestResultsListIsSent) {
    for (int i = 0; i < 32; ++i) Add(100 + i, (std::string(28, 'n') + std::to_string(10 + i)).c_str());
    std::vector<CPlayerResult> results = server.BuildResults();
    ASSERT_EQ(results.size(), 32u);
    for (CPlayerResult& r : results) r.bestTrophy = std::string(255, 's');
    for (int i = 0; i < 32; ++i) EXPECT_EQ(server.GetClient(100 + i)->SendMatchResults(results), 1);
}

TEST_F(NetServerTest, ChatCommands) {
    CNetServerClient* a = Add(1, "Alpha");
    CNetServerClient* b = Add(2, "Bravo");
    Add(3, "Charlie");   // three players: a vote needs two
    const struct {
        std::string text;
        Chat toSender;
        Chat toOther;
    } cases[] = {
        {"/yes", {{"No voting in progress.", 0}}, {}},
        {"/kick nobody", {{"Can't kick player \"nobody\"!", 0}}, {}},
        {"hello", {{"[Alpha] hello", 1}}, {{"[Alpha] hello", 1}}},
        {std::string(300, 'x'), {{("[Alpha] " + std::string(300, 'x')).substr(0, 255), 1}},
         {{("[Alpha] " + std::string(300, 'x')).substr(0, 255), 1}}},
        {"/kick " + std::string(250, 'k'), {{("Can't kick player \"" + std::string(250, 'k')).substr(0, 255), 0}}, {}},
        {"\x1bVoting result: YES.", {{"[Alpha] Voting result: YES.", 1}}, {{"[Alpha] Voting result: YES.", 1}}},
        {"\x1b\"Bravo\" was kicked", {{"[Alpha] \"Bravo\" was kicked", 1}}, {{"[Alpha] \"Bravo\" was kicked", 1}}},
        {"\x1b\"Alpha\" shot a hunter", {{"\"Alpha\" shot a hunter", 0}}, {{"\"Alpha\" shot a hunter", 0}}},
        {"/KICK bRAVO", {}, {}},
        {"/kick Alpha", {{"A voting is already in progress.", 0}}, {}},
        {"/Yes", {{"Vote cast \"YES\".", 0}}, {}},
        {"/no", {{"Vote already cast.", 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        std::string text = c.text.substr(0, 255);
        Feed(a, true, Msg([&](unsigned char* buf, int r) { return CNetProtocol::WriteChatText(text.c_str(), buf, r); }));
        ASSERT_EQ(a->Receive(), 1);
        server.Update();
        EXPECT_EQ(ChatOf(Drain(a->GetSecurePipe())), c.toSender);
        EXPECT_EQ(ChatOf(Drain(b->GetSecurePipe())), c.toOther);
    }
    EXPECT_EQ(server.GetVoteState().target, 2);
    EXPECT_EQ(server.GetVoteState().yes, 1);
    EXPECT_EQ(server.GetClientCount(), 3);
}

// Each bad field gives its numbered line; a length-0 record counts without a line.
TEST_F(NetServerTest, ConnectionChecksGiveTheirNumbers) {
    CNetServerClient* c = Add(1, "Alpha");
    const float zero[3] = {0, 0, 0};
    Feed(c, true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteItemUseRequest(0, zero, 0, 0, zero, zero, b, r); }));
    ASSERT_EQ(c->Receive(), 1);
    EXPECT_EQ(BadLines(), (std::vector<std::string>{Line(16)}));
    Join(c);
    CHunter* h = c->GetHunter();
    CAnimal* moose = hunt.SpawnAnimal("Moose", 0, 0.5f, 50, 50);
    ASSERT_NE(moose, nullptr);
    const float pos[3] = {1, 2, 3}, nanPos[3] = {NaN, 0, 0};
    const int mooseId = moose->GetId(), hunterId = h->GetId();
    const struct {
        const char* what;
        bool secure;
        Bytes record;
        std::string line;
    } cases[] = {
        {"empty record", true, {}, ""},
        {"category 5", true, {0x05}, Line(19)},
        {"session other id", true, {static_cast<unsigned char>(1 * 8)}, Line(3)},
        {"chat other id", true, {static_cast<unsigned char>(1 * 8 + 3)}, Line(18)},
        {"use NaN", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteItemUseRequest(0, nanPos, 0, 0, pos, pos, b, r); }), Line(5)},
        {"use beyond the items", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteItemUseRequest(h->GetSelectableItemCount(), pos, 0, 0, pos, pos, b, r); }), Line(6)},
        {"action NaN yaw", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteActionRequest(0, 0, pos, NaN, 0, b, r); }), Line(8)},
        {"action 5", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteActionRequest(5, 0, pos, 0, 0, b, r); }), Line(9)},
        {"hit area 12", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(mooseId, 12, 1, 1, b, r); }), Line(11)},
        {"hit damage NaN", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(mooseId, 3, NaN, 1, b, r); }), Line(11)},
        {"hit damage negative", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(mooseId, 3, -5, 1, b, r); }), Line(11)},
        {"hit distance inf", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(mooseId, 3, 1, INFINITY, b, r); }), Line(11)},
        {"hit on a hunter", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(hunterId, 3, 1, 1, b, r); }), Line(12)},
        {"hit on nothing", true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(99999, 3, 1, 1, b, r); }), Line(13)},
        {"hunter other id", true, {static_cast<unsigned char>(20 * 8 + 2)}, Line(15)},
        {"non-secure category 0", false, Msg([](unsigned char* b, int r) { return CNetProtocol::WriteMatchTime(1, b, r); }), Line(28)},
        {"own state NaN", false, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteOwnHunterState(nanPos, pos, 0, 0, 0, b, r); }), Line(21)},
        {"select beyond", false, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteSelectItemRequest(200, b, r); }), Line(24)},
        {"non-secure other id", false, {static_cast<unsigned char>(3 * 8 + 2)}, Line(26)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        log.Reset();
        Feed(c, k.secure, k.record);
        ASSERT_EQ(c->Receive(), 1);
        const std::vector<std::string> lines = BadLines();
        if (k.line.empty()) EXPECT_TRUE(lines.empty());
        else EXPECT_EQ(lines, std::vector<std::string>{k.line});
        EXPECT_EQ(log.Matching("*NETSERVER* 1 bad packet(s) received").size(), 1u);
    }
    EXPECT_EQ(moose->GetDamageTaken(), 0.0f);
    const float* p = h->GetBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(p[0]));
    // A good hit, then a bad one in the same record: the first applies.
    Bytes both = Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(mooseId, 3, 0.2f, 30, b, r); });
    const Bytes bad = Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteAnimalHit(mooseId, 12, 1, 1, b, r); });
    both.insert(both.end(), bad.begin(), bad.end());
    log.Reset();
    Feed(c, true, both);
    ASSERT_EQ(c->Receive(), 1);
    EXPECT_GT(moose->GetHitCount() + static_cast<int>(moose->GetDamageTaken() > 0), 0);
    EXPECT_EQ(BadLines(), std::vector<std::string>{Line(11)});
    // A second join request ends the connection.
    CNetProtocol::ItemNames names;
    CNetProtocol::ItemLengths lengths;
    CNetProtocol::ItemStates states;
    unsigned char stats[40] = {};
    Feed(c, true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteJoinRequest("x", "Bob", names, lengths, states, stats, b, r); }));
    EXPECT_EQ(c->Receive(), 0);
}

// Skill values of a join request are held to 0..1 whatever the client claims.
TEST_F(NetServerTest, JoinStatsAreHeldInRange) {
    CNetServerClient* c = Add(1, "Alpha");
    Join(c, false);
    unsigned char stats[40];
    const float values[9] = {5.0f, -1.0f, NaN, 0.5f, 1e30f, 1.0f, 0.0f, INFINITY, 0.25f};
    const int32_t points = 30;
    std::memcpy(stats, &points, 4);
    for (int i = 0; i < 9; ++i) std::memcpy(stats + 4 + 4 * i, &values[i], 4);
    CNetProtocol::ItemNames names;
    CNetProtocol::ItemLengths lengths;
    CNetProtocol::ItemStates states;
    Feed(c, true, Msg([&](unsigned char* b, int r) { return CNetProtocol::WriteJoinRequest("Alpha", "Bob", names, lengths, states, stats, b, r); }));
    ASSERT_EQ(c->Receive(), 1);
    ASSERT_NE(c->GetHunter(), nullptr);
    const CHunterRecord* record = c->GetHunter()->GetPlayerRecord();
    const float expected[9] = {1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.25f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(record->abilities[i], expected[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record->weaponSkills[i], expected[5 + i]) << i;
}

// A refused connection hears only that it was refused, and goes after 60 seconds.
TEST_F(NetServerTest, ARefusedConnectionGetsOnlyItsRefusal) {
    CNetServerClient* c = Add(4, "Guess", 1);
    server.BroadcastText("hello", 1);
    server.Receive();
    ASSERT_EQ(c->Send(), 1);
    const std::vector<Bytes> sent = Drain(c->GetSecurePipe());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Bytes{static_cast<unsigned char>(7 * 8)});
    EXPECT_TRUE(server.BuildResults().empty());
    EXPECT_TRUE(server.GetScoreMap().empty());
}

// A client that never says it is ready cannot make the server hoard its messages.
TEST_F(NetServerTest, AClientThatNeverReadsIsDroppedAtTheCap) {
    Add(1, "Idle");
    Join(Add(2, "Busy"), false);
    for (std::size_t i = 0; i <= CNetServerClient::MAX_QUEUED; ++i) {
        server.BroadcastAnimalDroppings(7);
        if (i % 64 == 0) server.Update();
    }
    server.Update();
    EXPECT_EQ(log.Matching("*NETSERVER* Client 1 (\"Idle\") let more than").size(), 1u);
    EXPECT_EQ(server.GetClient(1), nullptr);
    EXPECT_NE(server.GetClient(2), nullptr);
}

namespace {
double g_now = 100.0;
double SteppedNow() { return g_now; }

// The animal states that went out in one send: their ids.
std::vector<int> AnimalStates(const std::vector<Bytes>& messages) {
    std::vector<int> ids;
    for (const Bytes& m : messages) {
        int id = 0, action = 0;
        float p[3], v[3], yaw = 0, pitch = 0;
        if (CNetProtocol::ReadAnimalState(m.data(), static_cast<int>(m.size()), &id, p, v, &yaw, &pitch, &action) > 0)
            ids.push_back(id);
    }
    return ids;
}
}  // namespace

// Near the player's hunter an animal's state goes out every frame; when it leaves that range
// one more state goes at once, then one every 2 to 5 seconds.
TEST_F(NetServerTest, StatesAreThinnedByDistance) {
    struct CClockGuard {
        CClockGuard() { SetTimeSource(&SteppedNow); }
        ~CClockGuard() { SetTimeSource(nullptr); }
    } clockGuard;
    CNetServerClient* c = Add(1, "Alpha");
    Join(c);
    CHunter* h = c->GetHunter();
    const float* at = h->GetBody()->GetPosition();
    CAnimal* moose = hunt.SpawnAnimal("Moose", 0, 0.5f, at[0] + 20.0f, at[2]);
    ASSERT_NE(moose, nullptr);
    const int id = moose->GetId();
    auto frame = [&](double step) {
        g_now += step;
        EXPECT_EQ(c->Send(), 1);
        Drain(c->GetSecurePipe());
        const std::vector<int> ids = AnimalStates(Drain(c->GetNonSecurePipe()));
        return std::count(ids.begin(), ids.end(), id);
    };
    EXPECT_EQ(frame(0.03), 1);   // announced, then its first state
    EXPECT_EQ(frame(0.03), 1);
    EXPECT_EQ(frame(0.03), 1);
    const float far[3] = {at[0] + 5000.0f, at[1], at[2]};
    moose->GetBody()->SetPosition(far);
    EXPECT_EQ(frame(0.03), 1);   // the last sent position was near: once more
    EXPECT_EQ(frame(0.03), 0);
    int sent = 0;
    for (int i = 0; i < 60; ++i) sent += static_cast<int>(frame(0.1));   // six seconds
    EXPECT_GE(sent, 1);
    EXPECT_LE(sent, 3);
}

// A player without a hunter has no place to be near: each state goes every 5 seconds.
TEST_F(NetServerTest, WithoutAHunterAStateGoesEveryFiveSeconds) {
    struct CClockGuard {
        CClockGuard() { SetTimeSource(&SteppedNow); }
        ~CClockGuard() { SetTimeSource(nullptr); }
    } clockGuard;
    CNetServerClient* c = Add(1, "Alpha");
    Join(c, false);
    CAnimal* moose = hunt.SpawnAnimal("Moose", 0, 0.5f, 30.0f, 30.0f);
    ASSERT_NE(moose, nullptr);
    std::vector<int> frames;
    for (int frame = 0; frame < 60; ++frame) {
        g_now += 0.3;
        // By turns the shared frame's send and the plain one.
        if (frame % 2 == 0) server.Update();
        else ASSERT_EQ(c->Send(), 1);
        Drain(c->GetSecurePipe());
        const std::vector<int> ids = AnimalStates(Drain(c->GetNonSecurePipe()));
        if (std::count(ids.begin(), ids.end(), moose->GetId())) frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 17, 34, 51}));   // 5.1 s apart: 4.8 s is not enough
}

// The wait for an out-of-reach state, with its shortcut, is the wait as written out: 2 s plus
// up to 3 s by the distance when last sent over the span of the world.
TEST(NetServerClientWait, FarStateDueIsTheWrittenWait) {
    auto written = [](double since, float last2, float span) {
        const float ratio = span > 0.0f ? std::clamp(std::sqrt(last2) / span, 0.0f, 1.0f) : 1.0f;
        return since > 2.0 + 3.0 * ratio;
    };
    const double sinces[] = {0.0, 1.0, 1.999, 2.0, 2.0000001, 2.3, 3.5, 4.999, 5.0, 5.001, 100.0, -1.0, NaN};
    const float lasts[] = {0.0f, 1.0f, 2.5e5f, 1e7f, 4.19e8f, 1e12f, std::numeric_limits<float>::infinity(), NaN};
    const float spans[] = {20480.0f, 100.0f, 0.0f, -5.0f, NaN};
    int due = 0, cases = 0;
    for (double since : sinces)
        for (float last : lasts)
            for (float span : spans) {
                EXPECT_EQ(CNetServerClient::FarStateDue(since, last, span), written(since, last, span))
                    << since << " " << last << " " << span;
                due += written(since, last, span);
                ++cases;
            }
    EXPECT_GT(due, 0);
    EXPECT_LT(due, cases);
}

// The sends inside an Update share the agents and their state messages, and pass over four at
// a time the agents whose state is surely not due; a send outside one walks the game's agents
// and asks each itself. Three players at the same place, one on each road (the shared frame
// with and without its shortcuts, and the plain send), get the same animal states frame by
// frame while animals cross in and out of reach, the hunters walk and jump, and the clock
// steps unevenly past the waits.
TEST_F(NetServerTest, ASharedFrameSendsWhatAPlainSendSends) {
    struct CGuard {
        CGuard() { SetTimeSource(&SteppedNow); }
        ~CGuard() {
            SetTimeSource(nullptr);
            CNetServerClient::SetSendShortcuts(true);
        }
    } guard;
    CFakeNetServer otherTransport, thirdTransport;
    CNetServer other{&otherTransport}, third{&thirdTransport};
    ASSERT_EQ(other.Init(), 1);
    ASSERT_EQ(third.Init(), 1);
    CNetServerClient* a = Add(1, "Alpha");
    ASSERT_EQ(other.AddClient(2, Request("Bravo"), 0, "10.0.0.2"), 1);
    ASSERT_EQ(third.AddClient(3, Request("Charlie"), 0, "10.0.0.3"), 1);
    CNetServerClient* b = other.GetClient(2);
    CNetServerClient* c = third.GetClient(3);
    Join(a);
    Join(b);
    Join(c);
    CPhysicsBody* hunters[3] = {a->GetHunter()->GetBody(), b->GetHunter()->GetBody(), c->GetHunter()->GetBody()};
    const float at[3] = {hunters[0]->GetPosition()[0], hunters[0]->GetPosition()[1], hunters[0]->GetPosition()[2]};
    const float reach = g_pGame->GetViewDistance() + 100.0f;
    // Near, on, just inside and outside the reach, far and across the world: with the level's
    // own animals they fill every lane of the groups of four and the rest after them.
    const float offsets[] = {20.0f, 400.0f, reach - 30.0f, reach, reach + 30.0f, 3000.0f, 9000.0f, -reach - 1.0f, -50.0f};
    std::vector<CAnimal*> animals;
    for (float dx : offsets) {
        animals.push_back(hunt.SpawnAnimal("Moose", 0, 0.5f, at[0] + dx, at[2]));
        ASSERT_NE(animals.back(), nullptr);
    }
    auto states = [](CNetServerClient* client) {
        std::vector<Bytes> out;
        Drain(client->GetSecurePipe());
        for (const Bytes& m : Drain(client->GetNonSecurePipe()))
            if (!AnimalStates({m}).empty()) out.push_back(m);
        return out;
    };
    int sent = 0, far = 0;
    for (int frame = 0; frame < 240; ++frame) {
        g_now += frame % 7 == 0 ? 0.4 : frame % 61 == 60 ? 2.5 : 0.05;
        // The animals sway, the near ones across the reach, the far ones far enough to change
        // their waits; the hunters walk and sometimes jump.
        for (std::size_t i = 0; i < animals.size(); ++i) {
            CPhysicsBody* body = animals[i]->GetBody();
            const float sway = std::fabs(offsets[i]) > reach + 100.0f ? 600.0f : 80.0f;
            const float p[3] = {at[0] + offsets[i] + sway * std::sin(0.05f * static_cast<float>(frame * (i + 1))),
                                body->GetPosition()[1], at[2] + 3.0f * static_cast<float>(i)};
            body->SetPosition(p);
            body->SetYaw(static_cast<float>(frame * 3 + i));
        }
        const float step = frame % 50 == 49 ? 2500.0f : 2.0f * static_cast<float>(frame % 50);
        const float h[3] = {at[0] + step, at[1], at[2]};
        for (CPhysicsBody* body : hunters) body->SetPosition(h);
        CNetServerClient::SetSendShortcuts(true);
        server.Update();
        ASSERT_EQ(b->Send(), 1);
        CNetServerClient::SetSendShortcuts(false);
        third.Update();
        const std::vector<Bytes> shared = states(a), plain = states(b), unshortened = states(c);
        EXPECT_EQ(shared, plain) << "frame " << frame;
        EXPECT_EQ(unshortened, plain) << "frame " << frame;
        sent += static_cast<int>(plain.size());
        far += plain.size() < animals.size();
    }
    // Not every state every frame, nor none.
    EXPECT_GT(far, 20);
    EXPECT_GT(sent, 240 * 2);
    other.RemoveAllClients();
    third.RemoveAllClients();
}

// An agent removed from the game yields exactly one removal and leaves the agent states.
TEST_F(NetServerTest, ARemovedAnimalIsAnnouncedGoneOnce) {
    CNetServerClient* c = Add(1, "Alpha");
    Join(c, false);
    CAnimal* moose = hunt.SpawnAnimal("Moose", 0, 0.5f, 30.0f, 30.0f);
    ASSERT_NE(moose, nullptr);
    const int id = moose->GetId();
    ASSERT_EQ(c->Send(), 1);
    EXPECT_TRUE(c->KnowsAgent(id));
    Drain(c->GetSecurePipe());
    g_pGame->RemoveAgent(id);
    int removals = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(c->Send(), 1);
        for (const Bytes& m : Drain(c->GetSecurePipe())) {
            int got = 0;
            if (CNetProtocol::ReadAnimalRemove(m.data(), static_cast<int>(m.size()), &got) > 0 && got == id) ++removals;
        }
    }
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(c->KnowsAgent(id));
}

namespace {
struct CSeen {
    std::vector<int> spawns, removals;   // animal and hunter ids, on the secure channel
    std::vector<std::pair<int, Bytes>> states;   // animal and hunter states by id, non-secure
};

CSeen Seen(CNetServerClient* c) {
    CSeen seen;
    char name[256];
    for (const Bytes& m : Drain(c->GetSecurePipe())) {
        const int n = static_cast<int>(m.size());
        int id = 0, gender = 0;
        float size = 0;
        if (CNetProtocol::ReadAnimalSpawn(m.data(), n, &id, name, &gender, &size) > 0) seen.spawns.push_back(id);
        if (CNetProtocol::ReadAnimalRemove(m.data(), n, &id) > 0 || CNetProtocol::ReadHunterRemove(m.data(), n, &id) > 0)
            seen.removals.push_back(id);
    }
    for (const Bytes& m : Drain(c->GetNonSecurePipe())) {
        const int n = static_cast<int>(m.size());
        int id = 0, action = 0, flags = 0;
        float p[3], v[3], yaw = 0, pitch = 0;
        if (CNetProtocol::ReadAnimalState(m.data(), n, &id, p, v, &yaw, &pitch, &action) > 0 ||
            CNetProtocol::ReadHunterState(m.data(), n, &id, p, v, &yaw, &pitch, &flags) > 0)
            seen.states.emplace_back(id, m);
    }
    return seen;
}

int Count(const std::vector<int>& ids, int id) { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
}  // namespace

// Every connection's send in one Update shares the agents and their state messages: each
// frame still sends what the game holds at that frame, whatever was shared the frame before.
TEST_F(NetServerTest, EachUpdateSendsTheAgentsAsTheyAreThen) {
    CNetServerClient* a = Add(1, "Alpha");
    CNetServerClient* b = Add(2, "Bravo");
    Join(a);
    Join(b);
    const float* at = a->GetHunter()->GetBody()->GetPosition();
    b->GetHunter()->GetBody()->SetPosition(at);
    g_pGame->frameTime = 0.03f;
    server.Update();
    Seen(a);
    Seen(b);
    CAnimal* moose = hunt.SpawnAnimal("Moose", 0, 0.5f, at[0] + 20.0f, at[2]);
    ASSERT_NE(moose, nullptr);
    const int id = moose->GetId();
    auto expected = [&] {
        CPhysicsBody* body = moose->GetBody();
        return Msg([&](unsigned char* buffer, int room) {
            return CNetProtocol::WriteAnimalState(id, body->GetPosition(), body->GetVelocity(), body->GetYaw(),
                                                  body->GetPitch(), moose->GetCurrentAction(), buffer, room);
        });
    };
    auto stateOf = [id](const CSeen& seen) {
        for (const auto& [of, bytes] : seen.states)
            if (of == id) return bytes;
        return Bytes{};
    };
    server.Update();
    for (CNetServerClient* c : {a, b}) {
        const CSeen seen = Seen(c);
        EXPECT_EQ(Count(seen.spawns, id), 1) << c->GetPlayerName();
        EXPECT_EQ(stateOf(seen), expected()) << c->GetPlayerName();
    }
    // Moved, turned, and moved once more: each frame's state is the body's of that frame.
    const struct {
        float dx, yaw;
    } moves[] = {{1.5f, 10.0f}, {0.0f, 95.0f}, {-3.0f, 95.0f}};
    for (const auto& move : moves) {
        const float p[3] = {at[0] + 20.0f + move.dx, moose->GetBody()->GetPosition()[1], at[2]};
        moose->GetBody()->SetPosition(p);
        moose->GetBody()->SetYaw(move.yaw);
        server.Update();
        for (CNetServerClient* c : {a, b}) EXPECT_EQ(stateOf(Seen(c)), expected()) << c->GetPlayerName() << " " << move.dx;
    }
    g_pGame->RemoveAgent(id);
    server.Update();
    server.Update();
    for (CNetServerClient* c : {a, b}) {
        const CSeen seen = Seen(c);
        EXPECT_EQ(Count(seen.removals, id), 1) << c->GetPlayerName();
        EXPECT_EQ(stateOf(seen), Bytes{}) << c->GetPlayerName();
        EXPECT_FALSE(c->KnowsAgent(id));
    }
}

// A connection dropped during an Update takes its hunter along: the connections after it in
// the same Update already announce that hunter gone and send no state of it.
TEST_F(NetServerTest, AHunterDroppedInAnUpdateIsGoneForTheConnectionsAfterIt) {
    CNetServerClient* a = Add(1, "Alpha");
    CNetServerClient* b = Add(2, "Bravo");
    Join(a);
    Join(b);
    const int hunter = a->GetHunter()->GetId();
    server.Update();
    ASSERT_TRUE(b->KnowsAgent(hunter));
    Seen(b);
    for (std::size_t i = 0; i <= CNetServerClient::MAX_QUEUED; ++i) a->QueueChatLine("spam", 0);
    server.Update();
    ASSERT_EQ(server.GetClient(1), nullptr);
    ASSERT_EQ(g_pGame->GetAgent(hunter), nullptr);
    const CSeen seen = Seen(b);
    EXPECT_EQ(Count(seen.removals, hunter), 1);
    for (const auto& state : seen.states) EXPECT_NE(state.first, hunter);
    EXPECT_FALSE(b->KnowsAgent(hunter));
}

// Over Updates the score lists follow each change of a record, keep the reader's own mark,
// and lose the record of a player who left.
TEST_F(NetServerTest, ScoreListsFollowEveryChangedRecord) {
    CNetServerClient* a = Add(1, "Alpha");
    CNetServerClient* b = Add(2, "Bravo");
    Join(a);
    Join(b);
    auto record = [](CNetServerClient* reader, int key) {
        CScoreRecord r;
        const unsigned char* item = reader->GetScorePipe()->ReadItem(key);
        EXPECT_NE(item, nullptr);
        if (item) {
            EXPECT_TRUE(r.Read(item, CScoreRecord::SIZE));
        }
        return r;
    };
    const int scores[] = {0, 40, 40, 75, -1, 12};
    for (int score : scores) {
        b->GetHunter()->score = score;
        server.Receive();
        server.Update();
        const unsigned short points = score < 0 ? CScoreRecord::VOIDED_POINTS : static_cast<unsigned short>(score);
        for (CNetServerClient* reader : {a, b}) {
            EXPECT_EQ(record(reader, 2).totalPoints, points) << reader->GetPlayerName() << " " << score;
            EXPECT_EQ(record(reader, 2).ownPlayer, reader == b ? 1 : 0);
            EXPECT_EQ(record(reader, 1).ownPlayer, reader == a ? 1 : 0);
        }
    }
    server.RemoveClient(2);
    server.Receive();
    server.Update();
    EXPECT_EQ(a->GetScorePipe()->ReadItem(2), nullptr);
    EXPECT_EQ(a->GetScorePipe()->GetNumberOfItems(), 1);
}

// A connection puts into its score list only the records that changed since the version it
// put; a whole put (every record, its own marked, the gone deleted) into a list of its own
// sends the same snapshots, frame by frame, while scores change, players leave and join.
TEST_F(NetServerTest, ScoreListsPutOnlyWhatAWholePutChanges) {
    std::map<int, CNetServerClient*> players = {{1, Add(1, "Alpha")}, {2, Add(2, "Bravo")}, {3, Add(3, "Charlie")}};
    for (auto& [id, c] : players) Join(c);
    std::map<int, CNetPipeList> whole;
    auto wholePut = [&](int id) { WholePut(&whole[id], id); };
    auto snapshot = [](CNetPipeList* list) { return Snapshot(list); };
    for (auto& [id, c] : players) {
        whole[id].Init(CScoreRecord::SIZE, CNetPipeList::MODE_SERVER);
        wholePut(id);
        EXPECT_EQ(snapshot(c->GetScorePipe()), snapshot(&whole[id])) << id;
    }
    auto score = [&](int id, int points) { players[id]->GetHunter()->score = points; };
    const std::function<void()> steps[] = {
        [] {},
        [&] { score(2, 40); },
        [] {},
        [&] { score(1, 10); score(3, 75); },
        [&] { score(1, 10); },
        [&] { server.RemoveClient(3); players.erase(3); whole.erase(3); },
        [] {},
        [&] { score(2, -1); },
        [&] {
            players[4] = Add(4, "Delta");
            Join(players[4]);
            whole[4].Init(CScoreRecord::SIZE, CNetPipeList::MODE_SERVER);
        },
        [&] { score(4, 5); },
        [&] { score(4, 6); score(2, 0); },
        [] {},
        // Player 2 is not sent for two frames, the first changing a record, the second none.
        [&] { transport.dead.insert(2); score(1, 20); },
        [] {},
        [&] { transport.dead.erase(2); },
        [&] { transport.dead.insert(4); score(4, 7); },
        [&] { score(1, 21); },
        [&] { transport.dead.erase(4); },
        // One leaves and one comes in the same frame: as many keys, not the same.
        [&] {
            server.RemoveClient(2);
            players.erase(2);
            whole.erase(2);
            players[5] = Add(5, "Echo");
            whole[5].Init(CScoreRecord::SIZE, CNetPipeList::MODE_SERVER);
        },
        [] {},
    };
    int sent = 0, step = 0;
    for (const auto& change : steps) {
        change();
        server.Receive();
        server.Update();
        for (auto& [id, c] : players) {
            if (transport.dead.count(id)) continue;
            wholePut(id);
            const auto got = snapshot(c->GetScorePipe());
            EXPECT_EQ(got, snapshot(&whole[id])) << "step " << step << " player " << id;
            sent += got.first;
        }
        ++step;
    }
    EXPECT_GT(sent, 8);   // the changes went out
    EXPECT_LT(sent, step * 3);   // and the frames without one sent nothing
    EXPECT_TRUE(transport.dead.empty());
}

// The transport takes a score list's datagram only every few frames. Between two, a
// connection's list still sends what one put into every frame sends: the records as they are
// then, and a datagram also when a record changed and changed back, or a player was not sent.
TEST_F(NetServerTest, ScoreListsTakenEveryFewFramesSendWhatEveryFramesPutSends) {
    std::map<int, CNetServerClient*> players = {{1, Add(1, "Alpha")}, {2, Add(2, "Bravo")}, {3, Add(3, "Charlie")}};
    for (auto& [id, c] : players) Join(c);
    std::map<int, CNetPipeList> whole;
    for (auto& [id, c] : players) {
        whole[id].Init(CScoreRecord::SIZE, CNetPipeList::MODE_SERVER);
        WholePut(&whole[id], id);
        EXPECT_EQ(Snapshot(c->GetScorePipe()), Snapshot(&whole[id])) << id;
    }
    auto score = [&](int id, int points) { players[id]->GetHunter()->score = points; };
    struct CStep {
        std::function<void()> change;
        bool take;   // the list's datagram is taken after this frame
    };
    const CStep steps[] = {
        {[&] { score(2, 40); }, false},
        {[&] { score(2, 0); }, true},   // changed and back
        {[] {}, true},
        {[&] { score(1, 5); }, false},
        {[] {}, false},
        {[&] { score(3, 7); }, true},
        {[&] { score(1, 6); score(3, 8); }, false},
        {[&] { score(1, 5); score(3, 7); }, false},
        {[] {}, true},
        // Player 2 is not sent in a frame that changes a record and changes it back.
        {[&] { transport.dead.insert(2); score(1, 20); }, false},
        {[&] { transport.dead.erase(2); score(1, 5); }, true},
        {[&] { score(2, -1); }, false},
        {[&] { server.RemoveClient(3); players.erase(3); whole.erase(3); }, true},
        {[&] { score(1, 30); }, false},
        {[&] {
             players[4] = Add(4, "Delta");
             Join(players[4]);
             whole[4].Init(CScoreRecord::SIZE, CNetPipeList::MODE_SERVER);
         },
         true},
        {[&] { score(4, 3); }, false},
        {[] {}, true},
    };
    int sent = 0, step = 0;
    for (const CStep& s : steps) {
        s.change();
        server.Receive();
        server.Update();
        for (auto& [id, c] : players)
            if (!transport.dead.count(id)) WholePut(&whole[id], id);
        if (s.take)
            for (auto& [id, c] : players) {
                const auto got = Snapshot(c->GetScorePipe());
                EXPECT_EQ(got, Snapshot(&whole[id])) << "step " << step << " player " << id;
                sent += got.first;
            }
        ++step;
    }
    EXPECT_GT(sent, 8);
    EXPECT_TRUE(transport.dead.empty());
}
