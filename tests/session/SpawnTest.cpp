#include <cmath>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "engine/OrvelTerrain.h"
#include "game/PhysicsBody.h"
#include "tests/session/SessionFixture.h"

// The yaw of "Start_pos": after "yaw:" in any case, up to "," or ";" or the end.
TEST(StartPositionYaw, IsReadFromTheProperty) {
    struct { const char* text; float yaw; } cases[] = {
        {"x:0.70, z:0.25, yaw: 90;", 90.0f}, {"YAW:45,x:1", 45.0f}, {"Yaw:-12.5", -12.5f},
        {"x:0.5, z:0.5", 0.0f}, {"", 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(StartPositionYaw(c.text), c.yaw) << c.text;
}

class SpawnTest : public SessionTest {
protected:
    float HalfX() const { return g_pGame->GetMapCellsX() * g_pGame->GetCellSize() * 0.5f; }
    float HalfZ() const { return g_pGame->GetMapCellsZ() * g_pGame->GetCellSize() * 0.5f; }
    // The centre of the first cell (away from the border) that fits the test.
    template <class Test>
    bool FindPoint(Test test, float* x, float* z) {
        const float cell = g_pGame->GetCellSize();
        for (float pz = -HalfZ() + 1600.0f; pz < HalfZ() - 1600.0f; pz += cell)
            for (float px = -HalfX() + 1600.0f; px < HalfX() - 1600.0f; px += cell)
                if (test(px, pz)) {
                    *x = px;
                    *z = pz;
                    return true;
                }
        return false;
    }
    unsigned char Slope(float x, float z) {
        const float cell = g_pGame->GetCellSize();
        const int cx = static_cast<int>(std::lround((x + HalfX()) / cell)), cz = static_cast<int>(std::lround((z + HalfZ()) / cell));
        return g_pGame->GetTerrain()->GetSlopeMap()[cz * g_pGame->GetMapCellsX() + cx];
    }
    bool Water(float x, float z) {
        const float p[3] = {x, g_pGame->GetTerrain()->GetHeight(x, z, 0), z};
        return g_pGame->IsOnWater(p, 0.0f) != 0;
    }
};

// A free point is kept; the border margin, water, steep ground and agents make a point unfree.
TEST_F(SpawnTest, FreePlaces) {
    float x = 0, z = 0;
    ASSERT_TRUE(FindPoint([&](float px, float pz) { return client->IsStartPositionFree(10.0f, px, pz) &&
                                                          client->IsStartPositionFree(40.0f, px + 50.0f, pz); },
                          &x, &z));
    client->SetChosenStartPosition(x, z);
    client->FindFreeStartPosition();
    float kx = 0, kz = 0;
    client->GetChosenStartPosition(&kx, &kz);
    EXPECT_EQ(kx, x);
    EXPECT_EQ(kz, z);

    // 149 m from the east edge is inside the 150 m margin: the search moves inwards.
    const float edge = HalfX() - 1490.0f;
    EXPECT_EQ(client->IsStartPositionFree(10.0f, edge, z), 0);
    client->SetChosenStartPosition(edge, z);
    client->FindFreeStartPosition();
    client->GetChosenStartPosition(&kx, &kz);
    EXPECT_LE(kx + 50.0f, HalfX() - 1500.0f);

    float wx = 0, wz = 0;
    if (FindPoint([&](float px, float pz) { return Water(px, pz); }, &wx, &wz)) {
        EXPECT_EQ(client->IsStartPositionFree(10.0f, wx, wz), 0) << "water at " << wx << "," << wz;
    }
    float sx = 0, sz = 0;
    if (FindPoint([&](float px, float pz) { return Slope(px, pz) >= 65 && !Water(px, pz); }, &sx, &sz)) {
        EXPECT_EQ(client->IsStartPositionFree(10.0f, sx, sz), 0) << "slope at " << sx << "," << sz;
    }

    // An agent within the radius plus 10 units.
    CAnimal* moose = hunt.SpawnAnimal("Moose", 0, 0.5f, x + 15.0f, z);
    ASSERT_NE(moose, nullptr);
    const float* at = moose->GetBody()->GetPosition();
    EXPECT_EQ(client->IsStartPositionFree(10.0f, at[0] - 19.0f, at[2]), 0);
    EXPECT_EQ(client->IsStartPositionFree(10.0f, at[0], at[2] + 19.0f), 0);
}

// The spawn needs a level; on "Moose River Flats" the hunter stands at the free place with
// the level's "Start_pos" yaw.
TEST_F(SpawnTest, LocalHunterSpawn) {
    float x = 2000.0f, z = 2000.0f;
    client->SetChosenStartPosition(x, z);
    CHunter* hunter = client->SpawnLocalHunter();
    ASSERT_NE(hunter, nullptr);
    EXPECT_EQ(client->GetLocalHunter(), hunter);
    client->GetChosenStartPosition(&x, &z);
    const float* p = hunter->GetBody()->GetPosition();
    EXPECT_NEAR(p[0], x, 0.5f);
    EXPECT_NEAR(p[2], z, 0.5f);
    EXPECT_FLOAT_EQ(hunter->GetBody()->GetYaw(), 300.0f);
    EXPECT_EQ(client->GetFadeIn(), 1.0f);
    g_pGame->RemoveAllAgents();
    client->SetLocalHunter(nullptr);
    g_pGame->UnloadLevel(0);
    CGameClient noLevel(1);
    EXPECT_EQ(noLevel.SpawnLocalHunter(), nullptr);
}
