// A hunter runs north across many cells of each bundled level for a minute, turns and runs
// back, then waits: the weather is the level's, ground cover stands around him and is the same
// where he comes back, his footprints lie behind him and expire, and he tires by his Hardiness.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/HunterProfile.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/Systems.h"
#include "game/FootstepMark.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "tests/support/HuntHarness.h"

namespace {
constexpr float DT = 0.1f;

struct tagLevelCase {
    const char* level;
    int weather;
    bool cover;   // the level has dynamic objects
};

using Placed = std::tuple<int, std::vector<float>, float>;

std::map<int, std::vector<Placed>> Snapshot(CClientSurroundings& s) {
    std::map<int, std::vector<Placed>> out;
    for (auto& cell : s.coverCells)
        for (COrvelModelInstance* i : cell.second) {
            float p[3], m[9];
            i->GetPosition(p);
            i->GetOrientation(m);
            out[cell.first].emplace_back(i->GetModelId(), std::vector<float>{p[0], p[1], p[2], m[0], m[2]}, i->GetScale());
        }
    return out;
}

class WorldAroundTheHunter : public ::testing::TestWithParam<tagLevelCase> {};
}  // namespace

TEST_P(WorldAroundTheHunter, RunOutAndBackAcrossTheCells) {
    const tagLevelCase& c = GetParam();
    CHuntHarness hunt;
    ASSERT_TRUE(hunt.Ok()) << hunt.Why();
    g_Config.groundObjects = 2;
    g_pGameClient = new CGameClient(1);
    ASSERT_TRUE(hunt.LoadLevel(c.level));
    CGame* game = hunt.Game();
    CGameClient* client = g_pGameClient;
    ASSERT_EQ(client->Start(), 1);
    ASSERT_EQ(client->LoadWeather(), 1);
    client->SetPlayState(PLAY_RUNNING);
    CClientSurroundings& s = client->GetSurroundings();
    EXPECT_EQ(s.weatherKind, c.weather);

    // A dry line 2000 units long to run along.
    float x = 0.0f, z0 = -1200.0f;
    bool found = false;
    // Inside every bundled level's walkable extent (its half size less 1250).
    for (float px = -1500.0f; px <= 1500.0f && !found; px += 125.0f) {
        found = true;
        for (float pz = z0; pz <= z0 + 2000.0f && found; pz += 25.0f) {
            const float p[3] = {px, game->GetTerrainHeight(px, pz, 0), pz};
            found = !game->IsOnWater(p, 0.0f);
        }
        if (found) x = px;
    }
    ASSERT_TRUE(found) << c.level;
    CHunter* h = hunt.SpawnLocalHunter(x, z0, 0.0f);
    ASSERT_NE(h, nullptr);
    h->skills[SKILL_TRACKING] = 1.0f;   // every other step leaves a print
    const CHunterProfile* hp = h->profile;
    const float hardiness = h->skills[SKILL_HARDINESS];
    const float limit = hp->minRunningToTired + (hp->maxRunningToTired - hp->minRunningToTired) * hardiness;
    ASSERT_GT(limit, 3.0f);
    ASSERT_LT(limit, 55.0f);
    h->running = 1;
    ASSERT_TRUE(hunt.SetScript("1 key 17 down\n"));

    hunt.Step(20, DT);
    const auto start = Snapshot(s);
    if (c.cover) {
        EXPECT_FALSE(start.empty());
    }
    float tiredAt = -1.0f, exhaustedAt = -1.0f;
    float t = 2.0f;
    for (; t < 60.0f; t += DT) {
        hunt.Step(1, DT);
        if (tiredAt < 0.0f && h->tired) tiredAt = t;
        if (exhaustedAt < 0.0f && h->IsExhausted()) exhaustedAt = t;
    }
    // Tired from 3 s before the limit, then the forced walk (the hunter starts running in the
    // first frame of the script).
    EXPECT_NEAR(tiredAt, limit - 3.0f, 0.35f);
    EXPECT_NEAR(exhaustedAt, limit, 0.35f);
    const float* far = h->GetBody()->GetPosition();
    const float turnZ = far[2];
    EXPECT_GT(turnZ - z0, 600.0f);   // many 40-unit cells
    int behind = 0;
    // The last prints lie beside his feet, a foot's offset from his body.
    for (CFootstepMark* m : s.marks) behind += m->GetPosition()[2] < turnZ + 2.5f ? 1 : 0;
    EXPECT_GT(behind, 20);
    EXPECT_EQ(behind, static_cast<int>(s.marks.size()));

    // Back the way he came, then he stops where he began.
    h->GetBody()->SetYaw(h->GetBody()->GetYaw() + 180.0f);
    for (; t < 125.0f && h->GetBody()->GetPosition()[2] > z0; t += DT) hunt.Step(1, DT);
    ASSERT_TRUE(hunt.SetScript("1 key 17 up\n"));
    const float stopped[3] = {h->GetBody()->GetPosition()[0], 0.0f, z0};
    h->GetBody()->SetPosition(stopped);
    hunt.Step(10, DT);
    t += 1.0f;
    const auto back = Snapshot(s);
    int same = 0;
    for (const auto& [cell, placed] : back) {
        auto it = start.find(cell);
        if (it == start.end()) continue;
        EXPECT_EQ(placed, it->second) << "cell " << cell;
        ++same;
    }
    if (c.cover) {
        EXPECT_GT(same, 100);
    }

    // Each print goes in the first frame after its 180 s; a minute after the run none is left.
    ASSERT_FALSE(s.marks.empty());
    float first = s.marks.front()->GetStartTime();
    for (CFootstepMark* m : s.marks) first = std::min(first, m->GetStartTime());
    while (game->runTime <= first + 180.0f) hunt.Step(1, DT);
    for (CFootstepMark* m : s.marks) EXPECT_GT(m->GetStartTime() + 180.0f, game->runTime);
    hunt.Step(static_cast<int>(130.0f / DT), DT);
    EXPECT_TRUE(s.marks.empty());
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, WorldAroundTheHunter,
                         ::testing::Values(tagLevelCase{"Kestrel Ridge", WEATHER_SNOW, true},
                                           tagLevelCase{"Moose River Flats", WEATHER_RAIN, true},
                                           tagLevelCase{"Pine Lake", WEATHER_NONE, false}),
                         [](const auto& info) {
                             std::string name = info.param.level;
                             std::string out;
                             for (char ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
                             return out;
                         });
