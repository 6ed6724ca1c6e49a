// Admission on a live server over loopback: the engine's own client connects to the game
// server of the same process with hand-made connect requests.
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include "engine/Log.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "net/ConnectRequest.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "tests/session/SessionFixture.h"

namespace {
std::vector<unsigned char> Request(const char* name, const char* password, int length = CConnectRequest::SIZE) {
    CConnectRequest request;
    request.Set(name, password);
    std::vector<unsigned char> bytes(CConnectRequest::SIZE);
    request.Write(bytes.data());
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}
}  // namespace

class AdmissionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The transport keeps real time.
        SetTimeSource(nullptr);
        SetSleepHook(nullptr);
        port = std::to_string(40000 + ::getpid() % 20000);
        ::setenv("KESTRELMARK_PORT", port.c_str(), 1);
        g_pGame->SetGameType(GAME_MOST_POINTS);
        g_pGame->SetNetMode(NET_LISTEN_HOST);
        profile = g_pGame->GetDatabase()->GetPlayerProfile();
        profile->publish = 0;
        profile->maxPlayers = 8;
        ASSERT_EQ(g_pGameServer->Init("Admission"), 1);
        net = g_pGameServer->GetNetServer();
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override {
        g_pRender->GetNetClient()->Disconnect();
        g_pGameServer->Stop();
        ::unsetenv("KESTRELMARK_PORT");
        g_pGame->SetGameType(GAME_SINGLE);
        g_pGame->SetNetMode(NET_SINGLE);
        SessionTest::TearDown();
    }
    // Connects with the bytes and pumps until the server took the request; the connections
    // the server holds afterwards.
    int Admit(const std::vector<unsigned char>& bytes) {
        COrvelNetClient* transport = g_pRender->GetNetClient();
        transport->Disconnect();
        if (!transport->Connect(("127.0.0.1:" + port).c_str(), bytes.data(), static_cast<int>(bytes.size()))) return -1;
        const std::string start = hunt.Engine().Log();
        for (int i = 0; i < 1500; ++i) {
            transport->Receive();
            transport->Send();
            g_pGameServer->ReceiveAll();
            clock += 0.01f;
            g_pGameServer->SetFrameTime(clock, clock - 0.01f, 0.01f);
            g_pGameServer->AcceptNewClient();
            g_pGameServer->SendAll();
            const std::string now = hunt.Engine().Log();
            if (now.size() > start.size() && now.find("SERVER: ", start.size()) != std::string::npos) {
                log = now.substr(start.size());
                return net->GetClientCount();
            }
            ::usleep(2000);
        }
        log.clear();
        return -2;
    }
    bool Said(const std::string& text) const { return log.find(text) != std::string::npos; }

    std::string port, log;
    CPlayerProfile* profile = nullptr;
    CNetServer* net = nullptr;
    float clock = 0.0f;
};

// The version checks, a cleaned name, the password rules.
TEST_F(AdmissionTest, RequestsAreCheckedInOrder) {
    std::strcpy(profile->password, "Secret");
    struct {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* line;
        int refused;   // -1: not admitted
    } cases[] = {
        {"43 bytes", Request("A", "secret", 43), "SERVER: Client with wrong game version disconnected by server.", -1},
        {"major 2", [] { auto b = Request("A", "secret"); b[0] = 2; return b; }(),
         "SERVER: Client with wrong game version disconnected by server.", -1},
        {"minor 1", [] { auto b = Request("A", "secret"); b[1] = 1; return b; }(),
         "SERVER: Client with wrong game version disconnected by server.", -1},
        {"password in another case", Request("Anna", "SECRET"), "SERVER: Player \"Anna\" is connected.", 0},
        {"cleaned name", Request("a\\b/c:d*e?f", "secret"), "SERVER: Player \"a b c d e f\" is connected.", 0},
        {"wrong password", Request("Eve", "guess"),
         "SERVER: Client using wrong password. Client \"Eve\" Disconnected by server.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net->RemoveAllClients();
        const int count = Admit(c.bytes);
        ASSERT_GE(count, 0) << "no admission line";
        EXPECT_TRUE(Said(c.line)) << log;
        if (c.refused < 0) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 1);
        EXPECT_EQ(net->GetClientMap().begin()->second->IsRefused(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(Said("SERVER: Player \"Eve\" is connected."));
        }
    }
    // No password set admits any.
    profile->password[0] = 0;
    net->RemoveAllClients();
    EXPECT_EQ(Admit(Request("Any", "whatever")), 1);
    EXPECT_EQ(net->GetClientMap().begin()->second->IsRefused(), 0);
}

// The limit counts admitted players only (the host's own player not); refused connections
// hold no place; wrong passwords from one address are limited.
TEST_F(AdmissionTest, PlayerLimitAndPasswordAttempts) {
    std::strcpy(profile->password, "secret");
    profile->maxPlayers = 1;
    ASSERT_EQ(Admit(Request("Eve", "guess")), 1);                 // refused: holds no place
    ASSERT_EQ(Admit(Request("Anna", "secret")), 2);               // admitted, the limit reached
    EXPECT_EQ(Admit(Request("Bob", "secret")), 2);
    EXPECT_TRUE(Said("SERVER: Max clients hit (1). Client \"Bob\" Disconnected by server.")) << log;
    g_pGameServer->UpdateServerInfo();
    EXPECT_EQ(g_pGameServer->GetServerInfo()->players, 2u);   // Anna and the host
    profile->maxPlayers = 8;
    net->RemoveAllClients();
    for (int i = 1; i < CGameServer::PASSWORD_ATTEMPTS; ++i) ASSERT_EQ(Admit(Request("Eve", "guess")) >= 0, true);
    Admit(Request("Eve", "again"));
    EXPECT_TRUE(Said("SERVER: Too many wrong passwords from this address. Client \"Eve\" Disconnected by server.")) << log;
    EXPECT_FALSE(Said("is connected"));
}

namespace {
// While a client's connect or start wait sleeps, the server of the same process runs.
float g_serverClock = 0.0f;
void ServeWhileSleeping(int ms) {
    g_sessionClock += ms / 1000.0;
    g_pGameServer->ReceiveAll();
    g_serverClock += 0.033f;
    g_pGameServer->SetFrameTime(g_serverClock, g_serverClock - 0.033f, 0.033f);
    g_pGameServer->Update();   // admission, and the status record the client waits for
    g_pGameServer->SendAll();
    ::usleep(2000);
}
}  // namespace

// The host's F2 counts one yes vote however often it is pressed.
TEST_F(AdmissionTest, HostVotesOnce) {
    ASSERT_EQ(Admit(Request("Bob", "")), 1);
    const int bob = net->GetClientMap().begin()->first;
    ASSERT_EQ(net->StartKickVote(bob, bob), 1);
    ASSERT_GT(client->GetVoteState().secondsLeft, 0.0f);
    for (int i = 0; i < 3; ++i) {
        Key(60, 1);
        client->UpdateVote();
        Key(60, 0);
        client->UpdateVote();
    }
    Key(61, 1);   // F3 after F2: nothing more
    client->UpdateVote();
    Key(61, 0);
    EXPECT_EQ(net->GetVoteState().yes + net->GetVoteState().no, 1);
}

// A client of a remote server: connecting, keeping the connection between maps, closing it.
TEST_F(AdmissionTest, ClientConnectionLife) {
    EXPECT_EQ(client->Connect(("127.0.0.1:" + port).c_str(), nullptr), 0);   // a host does not connect
    CGameClient remote(0);
    // The sleeps of the wait run the server (a stepped clock is needed for the hook).
    SetTimeSource(&SessionClock);
    SetSleepHook(&ServeWhileSleeping);
    const int connected = remote.Connect(("127.0.0.1:" + port).c_str(), "0123456789");
    SetSleepHook(nullptr);
    SetTimeSource(nullptr);
    ASSERT_EQ(connected, 1);
    EXPECT_EQ(remote.IsConnected(), 1);
    ASSERT_NE(remote.GetNetClient(), nullptr);
    ASSERT_EQ(net->GetClientCount(), 1);
    const CNetServerClient* seen = net->GetClientMap().begin()->second;
    EXPECT_STREQ(seen->GetConnectData().password, "0123456789");   // ten characters go whole
    remote.Stop(1);
    EXPECT_EQ(remote.IsConnected(), 1);
    EXPECT_NE(remote.GetNetClient(), nullptr);
    remote.Stop(0);
    EXPECT_EQ(remote.IsConnected(), 0);
    EXPECT_EQ(remote.GetNetClient(), nullptr);
    ASSERT_EQ(g_pGame->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
}

// Nobody answers: Esc gives up at once and quietly; otherwise 120 s end it with a line.
TEST_F(AdmissionTest, ConnectGivesUpOnEscOrAfter120Seconds) {
    g_pGameServer->Stop();
    g_sessionClock = 100.0;
    SetTimeSource(&SessionClock);
    SetSleepHook(&SessionSleep);
    CGameClient remote(0);
    const std::string before = hunt.Engine().Log();
    Key(1, 1);
    EXPECT_EQ(remote.Connect(("127.0.0.1:" + port).c_str(), nullptr), 0);
    Key(1, 0);
    EXPECT_EQ(hunt.Engine().Log().find("CONNECTING TIME-OUT"), std::string::npos);
    const double start = g_sessionClock;
    EXPECT_EQ(remote.Connect(("127.0.0.1:" + port).c_str(), nullptr), 0);
    EXPECT_GT(g_sessionClock - start, 120.0);
    EXPECT_LT(g_sessionClock - start, 121.0);
    EXPECT_NE(hunt.Engine().Log().find("*** CONNECTING TIME-OUT!"), std::string::npos);
    SetTimeSource(nullptr);
    SetSleepHook(nullptr);
    remote.SetLocalHunter(nullptr);
    ASSERT_EQ(g_pGame->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
}

// A wrong password: the client is told only that it was refused, and its wait answers 3; a
// password of eleven characters goes as none.
TEST_F(AdmissionTest, ARefusedClientsWaitAnswersThree) {
    std::strcpy(profile->password, "secret");
    CGameClient remote(0);
    CGameClient* host = g_pGameClient;
    SetTimeSource(&SessionClock);
    SetSleepHook(&ServeWhileSleeping);
    ASSERT_EQ(remote.Connect(("127.0.0.1:" + port).c_str(), "secret12345"), 1);
    ASSERT_EQ(net->GetClientCount(), 1);
    EXPECT_STREQ(net->GetClientMap().begin()->second->GetConnectData().password, "");
    EXPECT_EQ(net->GetClientMap().begin()->second->IsRefused(), 1);
    g_pGameClient = &remote;   // the network client reports to the game's client
    const int wait = remote.AwaitServerStartMsg();
    g_pGameClient = host;
    SetSleepHook(nullptr);
    SetTimeSource(nullptr);
    EXPECT_EQ(wait, AWAIT_REFUSED);
    remote.Stop(0);
    ASSERT_EQ(g_pGame->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
}

// A dedicated server whose next level fails to load logs it once and tries again 30 s later,
// instead of announcing the level again every frame.
TEST_F(AdmissionTest, AFailedLevelChangeWaitsItsTurn) {
    ASSERT_EQ(Admit(Request("Bob", "")), 1);
    CGameClient* host = g_pGameClient;
    g_pGameClient = nullptr;   // a dedicated server has no local client
    g_pGame->SetNetMode(NET_DEDICATED);
    profile->randomMaps = 0;
    g_pGameServer->ResetTimers();
    ASSERT_EQ(g_pGameServer->EndMap(), 1);
    const float next = g_pGameServer->GetNextMapTime();
    profile->location = 99;   // no such level: the change fails
    auto frame = [&](float at) {
        g_pGameServer->SetFrameTime(at, at - 0.033f, 0.033f);
        return g_pGameServer->Update();
    };
    EXPECT_EQ(frame(next - 1.0f), 1);
    const std::string before = hunt.Engine().Log();
    EXPECT_EQ(frame(next + 0.5f), 0);
    EXPECT_NEAR(g_pGameServer->GetNextMapTime(), next + 30.5f, 0.01f);
    const std::string after = hunt.Engine().Log();
    EXPECT_NE(after.find("could not be loaded; trying again in 30 seconds", before.size()), std::string::npos);
    EXPECT_EQ(frame(next + 1.0f), 1);   // the next frame neither announces nor loads
    EXPECT_EQ(hunt.Engine().Log().size(), after.size());
    g_pGameClient = host;
    g_pGame->SetNetMode(NET_LISTEN_HOST);
    ASSERT_EQ(g_pGame->LoadLevel(hunt.LevelIndex("Moose River Flats"), 1.0f, 1.0f, 20.0f, 6, nullptr), 1);
}
