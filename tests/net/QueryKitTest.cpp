/*
 * Checks the query side of a game server: parsing of backslash-separated queries, splitting and
 * escaping of answers, rate limiting, the game's reports and the host settings file. The loopback
 * tests use real UDP sockets: a CUdpPeer sends a query or plays the master, the kit or the control
 * does its work inside Think, and the peer then drains what came back. Both ends are polled, so a
 * Settle has to stand between a send and the read that expects it. The fixtures change the shared
 * CNetConfig and game globals; the configuration is saved in SetUp and put back in TearDown.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <enet/enet.h>
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "data/PreyEntry.h"
#include "engine/QueryKit.h"
#include "engine/net/EnetLibrary.h"
#include "engine/net/NetConfig.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/ConnectRequest.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "session/GameSpyControl.h"
#include "session/HostSettings.h"
#include "tests/net/NetPeerFixture.h"
#include "tests/support/HuntHarness.h"

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

// "\k\v\k2\v2" into its pairs.
Pairs Parse(const std::string& text) {
    // The scan starts at 1 to skip the leading backslash and runs one step past the end so that
    // the last token is flushed too. "\final\\queryid\8.1" gives the tokens final, "", queryid,
    // 8.1 and so two pairs, the first with an empty value. A key left over without a value is kept
    // with an empty one, which lets a test notice an answer cut in mid-pair; an empty leftover
    // from a closing backslash is dropped.
    Pairs out;
    std::vector<std::string> tokens;
    std::string token;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\') {
            tokens.push_back(token);
            token.clear();
        } else {
            token += text[i];
        }
    }
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) out.emplace_back(tokens[i], tokens[i + 1]);
    if (tokens.size() % 2 == 1 && !tokens.back().empty()) out.emplace_back(tokens.back(), "");
    return out;
}

// The first match wins. An absent key gives "<missing>", so a test can tell it from a key that is
// present with an empty value.
std::string Value(const Pairs& pairs, const std::string& key) {
    for (const auto& p : pairs)
        if (p.first == key) return p.second;
    return "<missing>";
}

// A UDP socket on loopback: a server browser or a master server.
class CUdpPeer {
public:
    // ENet is acquired before the first socket call. Binding to port 0 lets the system choose a
    // free port, which is then read back from the socket so that tests can put it in a settings
    // file.
    CUdpPeer() {
        CEnetLibrary::Acquire();
        socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        local.port = 0;
        enet_socket_bind(socket, &local);
        // Receive loops until nothing is waiting; on a blocking socket its last call would hang
        // the test.
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
        ENetAddress bound{};
        enet_socket_get_address(socket, &bound);
        port = bound.port;
    }
    ~CUdpPeer() { enet_socket_destroy(socket); }
    void SendTo(int toPort, const std::string& text) {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = static_cast<enet_uint16>(toPort);
        ENetBuffer b;
        // ENetBuffer takes a non-const pointer for both directions; a send just reads from it.
        b.data = const_cast<char*>(text.data());
        b.dataLength = text.size();
        enet_socket_send(socket, &to, &b, 1);
    }
    // Drains the socket, one string per datagram, so a later call returns just what arrived since.
    // An error or an empty datagram ends the loop in the same way as an empty queue.
    std::vector<std::string> Receive() {
        std::vector<std::string> out;
        char data[4096];
        for (;;) {
            ENetAddress from{};
            ENetBuffer b;
            b.data = data;
            b.dataLength = sizeof data;
            const int n = enet_socket_receive(socket, &from, &b, 1);
            if (n <= 0) break;
            out.emplace_back(data, static_cast<std::size_t>(n));
        }
        return out;
    }
    ENetSocket socket;
    int port = 0;
};

// Gives loopback datagrams time to reach the other socket, since neither side waits for data.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// The user pointer must be the std::string handed to Init as its last argument, and that string
// has to live as long as the kit may call back. Text longer than the room is cut and still
// terminated.
void Fill(char* out, int room, void* user) {
    const std::string& text = *static_cast<const std::string*>(user);
    std::snprintf(out, static_cast<std::size_t>(room), "%s", text.c_str());
}
}  // namespace

TEST(QueryKit, OnlyWellFormedQueriesAreTaken) {
    // An empty key list means that the query must be refused. One unknown word spoils the whole
    // query even after a good one, echo needs a value, and the leading backslash is required while
    // the closing one is optional.
    const struct { std::string query; std::vector<std::string> keys; } cases[] = {
        {"\\basic\\", {"basic"}},
        {"\\status\\", {"status"}},
        {"\\info\\\\rules\\", {"info", "rules"}},
        {"\\players", {"players"}},
        {"\\echo\\hello there\\", {"echo", "hello there"}},
        {"\\secure\\ABCDEF", {"secure", "ABCDEF"}},
        {"\\basic\\\\unknown\\", {}},
        {"basic", {}},
        {"\\echo", {}},
        {"\\", {}},
        {"\\basic\\\x01", {}},
        {"\\basic\\" + std::string(300, 'x'), {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> keys;
        const int ok = CQueryKit::ParseQuery(c.query.data(), static_cast<int>(c.query.size()), &keys);
        EXPECT_EQ(ok, c.keys.empty() ? 0 : 1) << c.query;
        if (ok) {
            EXPECT_EQ(keys, c.keys) << c.query;
        }
    }
}

TEST(QueryKit, AnswersAreCutAtPairBoundaries) {
    std::string pairs;
    // Each pair takes 30 to 32 characters, 6290 in all, which is meant to need several datagrams.
    // The changing letter makes a lost or swapped value show up in the joined text.
    for (int i = 0; i < 200; ++i) pairs += "\\player_" + std::to_string(i) + "\\" + std::string(20, 'a' + i % 26);
    std::vector<std::string> datagrams;
    CQueryKit::SplitAnswer(pairs, 7, &datagrams);
    ASSERT_GT(datagrams.size(), 1u);
    std::string joined;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        const std::string& d = datagrams[i];
        EXPECT_LE(d.size(), static_cast<std::size_t>(CQueryKit::MAX_DATAGRAM));
        const Pairs p = Parse(d);
        ASSERT_GE(p.size(), 1u);
        // The query number stays the same and the part counts from 1, so the third datagram of
        // this answer ends with queryid 7.3.
        EXPECT_EQ(p.back(), (std::pair<std::string, std::string>("queryid", "7." + std::to_string(i + 1))));
        const bool last = i + 1 == datagrams.size();
        // The final marker sits just before queryid, and in the last datagram alone, so a receiver
        // can tell when the answer is complete. The size test guards the index when queryid is the
        // sole pair.
        EXPECT_EQ(p.size() >= 2 && p[p.size() - 2].first == "final", last);
        for (const auto& kv : p)
            if (kv.first != "queryid" && kv.first != "final") joined += "\\" + kv.first + "\\" + kv.second;
    }
    EXPECT_EQ(joined, pairs);   // every pair whole, none lost
    // An answer without pairs still makes one datagram. The vector is reused on purpose: the
    // comparison fails if the earlier datagrams are left in it.
    CQueryKit::SplitAnswer("", 8, &datagrams);
    EXPECT_EQ(datagrams, std::vector<std::string>{"\\final\\\\queryid\\8.1"});
}

TEST(QueryKit, ValuesCannotInjectPairs) {
    // Left as it is, this name would end after Elk and the reader would see a password pair that
    // the server never set. Each backslash becomes a slash and each control character below
    // becomes a space.
    EXPECT_EQ(CQueryKit::Escape("Elk\\Ridge\\password\\0"), "Elk/Ridge/password/0");
    EXPECT_EQ(CQueryKit::Escape("a\nb\tc"), "a b c");
    EXPECT_EQ(CQueryKit::Validate("key", "abc").size(), 16u);
    EXPECT_NE(CQueryKit::Validate("key", "abc"), CQueryKit::Validate("other", "abc"));
}

// Keeps the sockets on loopback and gives each test its ports. A fixture that overrides SetUp must
// call this one, or TearDown would restore a configuration that was never saved.
class QueryKitLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CNetConfig::Get();
        CNetConfig::Get().bindHost = "127.0.0.1";
        // The process id spreads test processes running side by side over 20000 to 39999. Tests
        // add their own small offsets to stay clear of each other.
        base = 20000 + (::getpid() % 20000);
    }
    void TearDown() override { CNetConfig::Get() = saved; }
    CNetConfig saved;
    int base = 0;
};

// Both kits ask for the same base port while the first still holds it, so the second has to move
// up by one.
TEST_F(QueryKitLoopback, TheNextPortIsTakenWhenTheBaseIsBusyAndQueriesAreAnswered) {
    std::string basic = "\\gamename\\kmrk2003\\gamever\\v1.1.2\\location\\0";
    CQueryKit::CCallbacks cb;
    cb.basic = &Fill;
    CQueryKit a, b;
    ASSERT_EQ(a.Init("kmrk2003", "", base, nullptr, cb, &basic), CQueryKit::OK);
    ASSERT_EQ(b.Init("kmrk2003", "", base, nullptr, cb, &basic), CQueryKit::OK);
    EXPECT_EQ(a.GetPort(), base);
    EXPECT_EQ(b.GetPort(), base + 1);
    CUdpPeer browser;
    browser.SendTo(b.GetPort(), "\\basic\\\\echo\\ping\\");
    // This query has no known key and must get no reply; the single answer expected below
    // therefore belongs to the first query.
    browser.SendTo(b.GetPort(), "\\nonsense\\");
    Settle();
    b.Think();
    Settle();
    const std::vector<std::string> answers = browser.Receive();
    ASSERT_EQ(answers.size(), 1u);
    const Pairs p = Parse(answers[0]);
    EXPECT_EQ(Value(p, "gamename"), "kmrk2003");
    EXPECT_EQ(Value(p, "gamever"), "v1.1.2");
    EXPECT_EQ(Value(p, "location"), "0");
    EXPECT_EQ(Value(p, "echo"), "ping");
    // First query, first datagram: the basic pairs and the echo share one answer.
    EXPECT_EQ(Value(p, "queryid"), "1.1");
}

TEST_F(QueryKitLoopback, AFloodFromOneSourceGetsOnlyTheRatesAnswers) {
    std::string basic = "\\gamename\\kmrk2003";
    CQueryKit::CCallbacks cb;
    cb.basic = &Fill;
    CQueryKit kit;
    ASSERT_EQ(kit.Init("kmrk2003", "", base + 10, nullptr, cb, &basic), CQueryKit::OK);
    CUdpPeer browser;
    // All 50 are sent before the one Think, so they meet the limit as a burst from a single source
    // address.
    for (int i = 0; i < 50; ++i) browser.SendTo(kit.GetPort(), "\\basic\\");
    Settle();
    kit.Think();
    Settle();
    const std::size_t answered = browser.Receive().size();
    // The lower bound matters too: a limiter that silenced the source altogether would pass the
    // upper one.
    EXPECT_GE(answered, 1u);
    EXPECT_LE(answered, static_cast<std::size_t>(CNetConfig::Get().queryBurstPerSource));
}

// The game's reports over the kit: a fake master hears the heartbeats only when it is set.
class GameSpyControlTest : public QueryKitLoopback {
protected:
    void SetUp() override {
        QueryKitLoopback::SetUp();
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        profile = hunt.Db()->GetPlayerProfile();
        // The backslash is there to show that the reports escape the name before sending it.
        std::snprintf(profile->serverName, sizeof profile->serverName, "%s", "Elk\\Ridge");
        profile->timeLimit = 30;
        g_pGameServer = new CGameServer;
    }
    // Replaces the settings file in the harness folder. Tests call it before Init so that the
    // control starts with the new text.
    void WriteSettings(const std::string& text) {
        std::FILE* f = std::fopen(hunt.Engine().Folder().File(CHostSettings::FILE_NAME).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // Runs one report into a buffer filled with X, so the report has to write its own terminator;
    // Parse reads up to it.
    Pairs Report(void (CGameSpyControl::*report)(char*, int), int room = 8192) {
        std::vector<char> out(static_cast<std::size_t>(room), 'X');
        (control.*report)(out.data(), room);
        return Parse(out.data());
    }
    CHuntHarness hunt;
    CPlayerProfile* profile = nullptr;
    CGameSpyControl control;
};

TEST_F(GameSpyControlTest, HeartbeatsGoOnlyToTheMasterOfTheSettings) {
    CUdpPeer master;
    WriteSettings("queryport = " + std::to_string(base + 20) + "\nmaster = 127.0.0.1:" + std::to_string(master.port) +
                  "\nmasterkey = s3cret\n");
    CLogTap log;
    ASSERT_EQ(control.Init(), 1);
    // A control that is already running refuses a second Init.
    EXPECT_EQ(control.Init(), 0);
    ASSERT_EQ(control.Think(), 1);   // the first think always reports
    // Nothing has changed since the first report, so this one must stay silent: the master is
    // expected to hold a single datagram.
    control.Think();
    Settle();
    std::vector<std::string> got = master.Receive();
    ASSERT_EQ(got.size(), 1u);
    Pairs p = Parse(got[0]);
    EXPECT_EQ(Value(p, "heartbeat"), std::to_string(control.GetQueryPort()));
    EXPECT_EQ(Value(p, "gamename"), "kmrk2003");
    EXPECT_EQ(Value(p, "statechanged"), "1");
    ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));   // debriefing -> open playing
    control.Think();
    Settle();
    // The earlier Receive emptied the socket, so this counts just the heartbeat caused by the
    // change of mode.
    EXPECT_EQ(master.Receive().size(), 1u);
    EXPECT_EQ(control.Shutdown(), 1);
    Settle();
    got = master.Receive();
    ASSERT_EQ(got.size(), 1u);
    // Shutdown sends a last heartbeat of its own, with state 2 where the first one had 1.
    EXPECT_EQ(Value(Parse(got[0]), "statechanged"), "2");
    // The master key is a secret of the host and must not turn up in any log line.
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    // Without a master line even the first Think and the Shutdown send nothing. The fake master
    // still listens on its old port and would hear a heartbeat sent to the earlier address.
    WriteSettings("queryport = " + std::to_string(base + 20) + "\n");
    ASSERT_EQ(control.Init(), 1);
    control.Think();
    control.Shutdown();
    Settle();
    EXPECT_TRUE(master.Receive().empty());
}

TEST_F(GameSpyControlTest, InfoNamesTheServerAndItsMode) {
    Pairs info = Report(&CGameSpyControl::ReportInfo);
    EXPECT_EQ(Value(info, "hostname"), "Elk/Ridge");
    EXPECT_EQ(Value(info, "gamemode"), "wait");   // nothing reported yet
    WriteSettings("queryport = " + std::to_string(base + 30) + "\n");
    ASSERT_EQ(control.Init(), 1);
    // The reported mode follows Think: it is "wait" before the first one, and after the level load
    // another Think comes before the next report is read.
    control.Think();
    EXPECT_EQ(Value(Report(&CGameSpyControl::ReportInfo), "gamemode"), "debriefing");
    ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    control.Think();
    info = Report(&CGameSpyControl::ReportInfo);
    EXPECT_EQ(Value(info, "gamemode"), "openplaying");
    EXPECT_EQ(info.back().first, "gamemode");
    const Pairs rules = Report(&CGameSpyControl::ReportRules);
    EXPECT_EQ(Value(rules, "timelimit"), "30");
    // The pair is left out altogether rather than sent with an empty value.
    EXPECT_EQ(Value(rules, "password"), "<missing>");
    control.Shutdown();
}

TEST_F(GameSpyControlTest, BagLimitTexts) {
    auto entry = [](const char* name, int m, int f, int b) {
        CPreyEntry e;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.males = m;
        e.females = f;
        e.eitherSex = b;
        return e;
    };
    // Entries with no limit at all vanish together with their separator, as Trout does between
    // Wolf and Caribou, and a list of nothing else gives an empty text.
    const struct { std::vector<CPreyEntry> entries; std::string text; } cases[] = {
        {{entry("Moose", 2, 1, 0)}, "Moose (2 male and 1 female)"},
        {{entry("Wolf", 0, 0, 3), entry("Trout", 0, 0, 0), entry("Caribou", 1, 0, 0), entry("Elk", 0, 2, 0)},
         "Wolf (3 either sex), Caribou (1 male), Elk (2 female)"},
        {{entry("Trout", 0, 0, 0)}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CGameSpyControl::BagLimitText(c.entries), c.text);
}

TEST_F(GameSpyControlTest, PlayersListTheHostFirst) {
    for (int clients = 0; clients <= 2; ++clients) {
        SCOPED_TRACE(clients);
        CFakeNetServer transport;
        // The server holds a pointer to the transport, so the transport is declared first and
        // destroyed last.
        CNetServer server(&transport);
        server.Init();
        for (int i = 0; i < clients; ++i) {
            CConnectRequest r;
            r.Set(("Guest" + std::to_string(i)).c_str(), "");
            // The ids start at 10 to show that the report numbers players by place, not by
            // connection id: client 10 comes out as player_1, after the host.
            server.AddClient(10 + i, r, 0, "10.0.0.9");
        }
        control.UseNetServer(&server);
        if (!g_pGameClient) g_pGameClient = new CGameClient(1);
        const Pairs p = Report(&CGameSpyControl::ReportPlayers);
        EXPECT_EQ(Value(p, "player_0"), profile->name);
        for (int i = 0; i < clients; ++i) {
            EXPECT_EQ(Value(p, "player_" + std::to_string(i + 1)), "Guest" + std::to_string(i));
            EXPECT_EQ(Value(p, "skill_" + std::to_string(i + 1)), "notdefined");
        }
        EXPECT_EQ(Value(p, "player_" + std::to_string(clients + 1)), "<missing>");
        // Five pairs for each player and nothing besides: 5 for the host alone, 15 with two
        // guests.
        EXPECT_EQ(p.size(), static_cast<std::size_t>(5 * (clients + 1)));
        // The server dies at the end of this round, so the control must let go of it first.
        control.UseNetServer(nullptr);
    }
}

// A report that does not fit its room ends with the last whole pair.
TEST_F(GameSpyControlTest, AReportLargerThanTheRoomIsCutAtAPair) {
    std::vector<char> full(8192);
    control.ReportRules(full.data(), 8192);
    const std::string whole = full.data();
    // Room 1 holds just the terminator, and the range ends at the length plus one, the smallest
    // room that takes the whole report.
    for (int room = 1; room < static_cast<int>(whole.size()) + 2; room += 7) {
        // The 16 extra bytes catch a write beyond the room that the report was told of.
        std::vector<char> out(static_cast<std::size_t>(room) + 16, 'X');
        control.ReportRules(out.data(), room);
        const std::string got = out.data();
        EXPECT_LT(got.size(), static_cast<std::size_t>(room));
        EXPECT_EQ(out[static_cast<std::size_t>(room)], 'X');   // nothing past the room
        EXPECT_EQ(whole.compare(0, got.size(), got), 0);
        EXPECT_TRUE(got.size() == whole.size() || whole[got.size()] == '\\');
        // A backslash also stands between key and value, so the check above is not enough. Text
        // cut to "\a\1\b" would parse as two pairs but hold three backslashes, not four.
        EXPECT_EQ(Parse(got).size() * 2, static_cast<std::size_t>(std::count(got.begin(), got.end(), '\\')));
    }
}

TEST(HostSettings, ReadsItsKeysAndKeepsTheDefaultsOfBadLines) {
    // A bad line costs one warning and leaves the default alone. Ports out of range or with
    // trailing letters, unknown keys, a master with a space and a key without "=" are all bad;
    // comments, blank lines, padding and a carriage return are not.
    const struct { std::string text; int query; std::string master; std::string key; std::size_t warnings; } cases[] = {
        {"", 34567, "", "", 0},
        {"queryport=35000\nmaster = master.example.org:27900\nmasterkey = Ab12Cd\n", 35000,
         "master.example.org:27900", "Ab12Cd", 0},
        {"# comment\n\n  queryport = 40000  \r\n", 40000, "", "", 0},
        {"queryport = 70000\nqueryport = -1\nqueryport = 12ab\nqueryport = 0\n", 34567, "", "", 4},
        {"colour = blue\nmaster = two words\nmasterkey\nport = 1\n", 34567, "", "", 4},
    };
    for (const auto& c : cases) {
        CHostSettings s;
        std::vector<std::string> warnings;
        ReadHostSettings(c.text.data(), static_cast<int>(c.text.size()), &s, &warnings);
        EXPECT_EQ(s.queryPort, c.query) << c.text;
        EXPECT_EQ(s.master, c.master) << c.text;
        EXPECT_EQ(s.masterKey, c.key) << c.text;
        EXPECT_EQ(warnings.size(), c.warnings) << c.text;
    }
}
