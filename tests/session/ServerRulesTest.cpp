#include <cstring>
#include <string>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "engine/EngineTypes.h"
#include "tests/session/SessionFixture.h"

// The map rules on a listen host without connections, its clock stepped by whole seconds.
class ServerRulesTest : public SessionTest {
protected:
    void Begin(int gameType, int timeLimit) {
        g_pGame->SetGameType(gameType);
        g_pGame->hour = 10;
        g_pGame->GetDatabase()->GetPlayerProfile()->timeLimit = timeLimit;
        server = g_pGameServer;
        server->ResetTimers();
    }
    // Seconds of server frames; the number of the frame that ended the map, or -1.
    int Run(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock += 1.0f;
            server->SetFrameTime(clock, clock - 1.0f, 1.0f);
            server->Update();
            if (server->IsMapOver()) return i + 1;
        }
        return -1;
    }
    void TearDown() override {
        g_pGame->SetGameType(GAME_SINGLE);
        SessionTest::TearDown();
    }
    CGameServer* server = nullptr;
    float clock = 0.0f;
};

// Limit 0 ends only at 18:00 or by the countdown; 20 minutes end at 1200 s after the warm-up.
TEST_F(ServerRulesTest, TimeLimitAndEndOfDay) {
    Begin(GAME_MOST_POINTS, 0);
    EXPECT_FLOAT_EQ(server->GetMatchTime(), -60.0f);
    EXPECT_EQ(Run(3000), -1);
    g_pGame->hour = 18;
    EXPECT_EQ(Run(1), 1);

    Begin(GAME_MOST_POINTS, 20);
    EXPECT_EQ(Run(1259), -1);   // the match clock stands at 1199 s
    EXPECT_EQ(Run(3), 2);
}

// The First Trophy countdown: 5 s from the first trophy, not restarted by a second; the other
// game types have none; single player has no map end here.
TEST_F(ServerRulesTest, FirstTrophyCountdown) {
    Begin(GAME_FIRST_TROPHY, 0);
    Run(70);
    server->StartEndCountdown();
    EXPECT_EQ(Run(3), -1);
    server->StartEndCountdown();
    EXPECT_EQ(Run(3), 2);
    for (int type : {GAME_BEST_TROPHY, GAME_MOST_POINTS, GAME_SINGLE}) {
        SCOPED_TRACE(type);
        Begin(type, 0);
        server->StartEndCountdown();
        EXPECT_EQ(server->IsEndCountdownRunning(), 0);
        EXPECT_EQ(Run(100), -1);
    }
    Begin(GAME_SINGLE, 1);
    EXPECT_FLOAT_EQ(server->GetMatchTime(), 0.0f);
    EXPECT_EQ(Run(200), -1);
}

// With random maps a level that bears "dont_rand_this_map" is passed over; when all do, the
// first drawn one is used.
TEST_F(ServerRulesTest, RandomLevelsSkipTheMarkedOnes) {
    CDatabase* db = g_pGame->GetDatabase();
    ASSERT_EQ(db->GetLevelCount(), 3);
    char mark[] = "DONT_RAND_THIS_MAP";
    char other[] = "WEATHER";
    char* marked[] = {other, mark};
    char* values[] = {other, other};
    struct Saved { char** names; char** values; int count; } saved[3];
    for (int i = 0; i < 3; ++i) {
        CLevelInfo* level = db->GetLevel(i);
        saved[i] = {level->propertyNames, level->propertyValues, level->propertyCount};
    }
    auto mark_levels = [&](int a, int b) {
        for (int i = 0; i < 3; ++i) {
            CLevelInfo* level = db->GetLevel(i);
            level->propertyNames = (i == a || i == b) ? marked : nullptr;
            level->propertyValues = (i == a || i == b) ? values : nullptr;
            level->propertyCount = (i == a || i == b) ? 2 : 0;
        }
    };
    mark_levels(0, 1);
    for (int n = 0; n < 30; ++n) EXPECT_EQ(g_pGameServer->ChooseRandomLevel(), 2);
    mark_levels(1, 2);
    for (int n = 0; n < 30; ++n) EXPECT_EQ(g_pGameServer->ChooseRandomLevel(), 0);
    for (int i = 0; i < 3; ++i) {
        CLevelInfo* level = db->GetLevel(i);
        level->propertyNames = marked;
        level->propertyValues = values;
        level->propertyCount = 2;
    }
    bool seen[3] = {false, false, false};
    for (int n = 0; n < 60; ++n) seen[g_pGameServer->ChooseRandomLevel()] = true;
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    for (int i = 0; i < 3; ++i) {
        CLevelInfo* level = db->GetLevel(i);
        level->propertyNames = saved[i].names;
        level->propertyValues = saved[i].values;
        level->propertyCount = saved[i].count;
    }
}

// A real trophy taken by a hunter starts the First Trophy countdown on the server; the map ends
// five seconds later. A trophy in the other game types starts nothing.
TEST_F(ServerRulesTest, ATakenTrophyStartsTheFirstTrophyCountdown) {
    for (int type : {GAME_FIRST_TROPHY, GAME_MOST_POINTS}) {
        SCOPED_TRACE(type);
        Begin(type, 0);
        Run(70);
        g_pGame->SetMatchTime(server->GetMatchTime());
        CHunter* hunter = hunt.SpawnLocalHunter(0.0f, 0.0f, 0.0f);
        ASSERT_NE(hunter, nullptr);
        CAnimal* moose = hunt.SpawnAnimal("Moose", GENDER_MALE, 0.5f, 10.0f, 20.0f);
        ASSERT_NE(moose, nullptr);
        hunt.KillFor(moose, hunter, 300.0f);
        hunter->action = HUNTER_ACTION_TROPHY;
        hunter->actionTarget = moose->GetId();
        ASSERT_EQ(hunter->DoAction(), 1);
        ASSERT_EQ(hunter->GetTrophies()->size(), 1u);
        EXPECT_EQ(server->IsEndCountdownRunning(), type == GAME_FIRST_TROPHY ? 1 : 0);
        EXPECT_EQ(Run(6), type == GAME_FIRST_TROPHY ? 5 : -1);
        g_pGame->RemoveAgent(hunter->GetId());
    }
}
