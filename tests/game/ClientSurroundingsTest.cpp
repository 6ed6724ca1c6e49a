// What the game client keeps around the local player: footstep marks, wind and rain loops,
// clouds and weather, the ground material and the ground cover, on the bundled levels with
// the null backend.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include "data/ConfigBlock.h"
#include "data/DynamicObjectProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Sndfx.h"
#include "engine/Systems.h"
#include "game/DynamicObjectSet.h"
#include "game/FootstepMark.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/Quadtree.h"
#include "session/GameClient.h"
#include "tests/support/HuntHarness.h"

namespace {
int Volume(float v) { return static_cast<int>((1.0f - std::pow(v, 0.125f)) * -10000.0f); }

class SurroundingsTest : public ::testing::Test {
protected:
    void Open(const char* level) {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        // The client exists before the level, as in a hunt: the level loads its ground cover.
        if (!g_pGameClient) g_pGameClient = new CGameClient(1);
        ASSERT_TRUE(hunt.LoadLevel(level));
        game = hunt.Game();
        client = g_pGameClient;
        ASSERT_EQ(client->Start(), 1);
        client->SetPlayState(PLAY_RUNNING);
        s = &client->GetSurroundings();
    }
    void Camera(float x, float y, float z) {
        const float p[3] = {x, y, z};
        g_pRender->SetCameraPosition(p);
    }
    void Gust(float g) { game->SetWindState(0.0f, 0.0f, 1.0f, 1.0f, g, g, 0.0f); }
    int Mark() { return g_pRender->LoadResource("Data\\Hunters\\Common\\Footsteps\\LeftFoot.lay"); }
    int CoverCount() {
        int n = 0;
        for (auto& cell : s->coverCells) n += static_cast<int>(cell.second.size());
        return n;
    }
    // Every instance of every filled cell: model id, position, scale and orientation.
    using Placed = std::tuple<int, std::vector<float>, float>;
    std::map<int, std::vector<Placed>> Snapshot() {
        std::map<int, std::vector<Placed>> out;
        for (auto& cell : s->coverCells)
            for (COrvelModelInstance* i : cell.second) {
                float p[3], m[9];
                i->GetPosition(p);
                i->GetOrientation(m);
                out[cell.first].emplace_back(i->GetModelId(), std::vector<float>{p[0], p[1], p[2], m[0], m[2], m[6], m[8]},
                                             i->GetScale());
            }
        return out;
    }
    CHuntHarness hunt;
    CGame* game = nullptr;
    CGameClient* client = nullptr;
    CClientSurroundings* s = nullptr;
};
}  // namespace

TEST(ClientWeather, TablesOfTheFormulas) {
    const struct { const char* text; int kind; } kinds[] = {
        {"snow", WEATHER_SNOW}, {"NONE", WEATHER_NONE}, {"Rain", WEATHER_RAIN}, {"fog", WEATHER_RAIN}, {nullptr, WEATHER_RAIN},
    };
    for (const auto& k : kinds) EXPECT_EQ(WeatherKindFromText(k.text), k.kind) << (k.text ? k.text : "missing");

    float a[6];
    CloudLayerAlphas(0.25f, a);
    EXPECT_NEAR(a[0], 0.75f, 0.002f);
    EXPECT_NEAR(a[1], 0.375f, 0.001f);
    for (int i = 2; i < 6; ++i) EXPECT_FLOAT_EQ(a[i], 0.0f) << i;
    CloudLayerAlphas(0.9f, a);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], 0.0f) << i;
    EXPECT_GT(a[4], 0.6f);
    EXPECT_FLOAT_EQ(a[5], a[4] * 0.5f);

    // Facing away from the wind halves v before the eighth root.
    EXPECT_EQ(WindLoopVolume(100.0f, 0.6f, 1.0f), Volume(0.6f));
    EXPECT_EQ(WindLoopVolume(100.0f, 0.6f, 0.0f), Volume(0.3f));
    EXPECT_EQ(AmbienceVolume(50.0f, 0.4f), Volume(0.5f * 0.7f));
    // Wind from a server beyond its range never leaves -10000..0.
    for (float w : {1.5f, 4.0f, -2.0f}) {
        for (int v : {WindLoopVolume(100.0f, w, 1.0f), AmbienceVolume(100.0f, w), FadingAmbienceVolume(100.0f, w),
                      RainLoopVolume(w)}) {
            EXPECT_GE(v, -10000) << w;
            EXPECT_LE(v, 0) << w;
        }
    }
    EXPECT_EQ(AmbienceVolume(100.0f, 4.0f), -10000);
    EXPECT_EQ(WindLoopVolume(100.0f, 4.0f, 1.0f), 0);
    // During a fade a lower setting is never louder, and silence at the start.
    EXPECT_EQ(FadingAmbienceVolume(40.0f, 0.0f), -10000);
    EXPECT_LE(FadingAmbienceVolume(40.0f, 0.5f), FadingAmbienceVolume(100.0f, 0.5f));
    EXPECT_EQ(FadingAmbienceVolume(100.0f, 0.5f), -5000);
}

TEST(ClientGroundCover, CountsSeedsAndDominantLayers) {
    const struct { float e, r; int n; } counts[] = {
        {2.3f, 0.0f, 3}, {2.3f, 0.29f, 3}, {2.3f, 0.31f, 2}, {2.3f, 1.0f, 2},
        {2.7f, 0.0f, 3}, {2.7f, 0.99f, 3}, {2.7f, 1.0f, 3}, {0.0f, 0.0f, 0},
    };
    for (const auto& c : counts) EXPECT_EQ(GroundCoverCount(c.e, c.r), c.n) << c.e << " " << c.r;
    // Row 0 has seeds of its own, the same each time, and different along the row.
    EXPECT_EQ(GroundCoverSeed(7, 0), GroundCoverSeed(7, 0));
    EXPECT_NE(GroundCoverSeed(7, 0), GroundCoverSeed(9, 0));
    // Elsewhere: the mix divided by the rounded root of the row, in unsigned arithmetic.
    const unsigned int x = 70000, z = 9;
    EXPECT_EQ(GroundCoverSeed(70000, 9), (((x & 0xAAAAAAAAu) | (z & 0x55555555u)) * x) / 3u);

    const int all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const int some[8] = {1, 1, 0, 1, 0, 0, 0, 0};
    const struct { const int* present; unsigned char cov[8]; int layer; } layers[] = {
        {all, {0, 0, 0, 0, 0, 0, 0, 0}, 0},           // nothing painted: the base layer
        {all, {0, 200, 0, 0, 0, 0, 0, 0}, 1},         // 200 over 55 left of the base
        {all, {0, 100, 0, 0, 0, 0, 0, 0}, 0},
        {all, {0, 120, 120, 0, 0, 0, 0, 0}, 2},       // a tie goes to the higher layer
        {all, {0, 255, 0, 0, 0, 0, 0, 90}, 1},        // 165 against 90
        {some, {0, 10, 250, 230, 0, 0, 0, 0}, 3},     // an unused layer weighs nothing
    };
    for (const auto& l : layers) EXPECT_EQ(DominantLayer(l.present, l.cov), l.layer);
}

TEST_F(SurroundingsTest, MarksAreLaidNearTheCameraFadeAndExpire) {
    Open("Pine Lake");
    Camera(0.0f, 0.0f, 0.0f);
    const int res = Mark();
    ASSERT_GE(res, 0);
    const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float at7500[3] = {7500.0f, 0.0f, 0.0f}, beyond[3] = {7500.1f, 0.0f, 0.0f};
    client->SetFrameTime(10.0f, 10.0f, 0.0f);
    client->PlayPositionalSound(at7500, m, 1.5f, 180.0f, res);
    client->PlayPositionalSound(beyond, m, 1.5f, 180.0f, res);
    client->PlayPositionalSound(at7500, m, 1.5f, 180.0f, -1);
    ASSERT_EQ(s->marks.size(), 1u);
    s->quadtree->RemoveObject(s->marks[0]);
    delete s->marks[0];
    s->marks.clear();

    const float near[3] = {250.0f, 0.0f, 0.0f}, far[3] = {0.0f, 0.0f, 600.0f};
    client->PlayPositionalSound(near, m, 1.0f, 180.0f, res);
    client->PlayPositionalSound(far, m, 1.0f, 180.0f, res);
    ASSERT_EQ(s->marks.size(), 2u);
    client->SetFrameTime(100.0f, 100.0f, 0.0f);   // mid-life
    client->UpdateFootstepMarks();
    CFootstepMark* nearMark = s->marks[0];
    CFootstepMark* farMark = s->marks[1];
    ASSERT_GE(nearMark->GetModelHandle(), 0);
    COrvelModelInstance* shown = g_pRender->GetModelInstance(nearMark->GetModelHandle());
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->GetAlpha(), 0.375f, 1e-5f);
    EXPECT_FLOAT_EQ(shown->GetScale(), 1.0f);
    EXPECT_EQ(farMark->GetModelHandle(), -1);
    // Fading in over the first second and out over the last five.
    EXPECT_NEAR(CFootstepMark::AlphaAt(0.5f, 180.0f, 0.0f), 0.375f, 1e-6f);
    EXPECT_NEAR(CFootstepMark::AlphaAt(177.5f, 180.0f, 0.0f), 0.375f, 1e-5f);
    // Alive through 190 (laid at 10), gone in the first frame after.
    client->SetFrameTime(189.99f, 189.9f, 0.09f);
    client->UpdateFootstepMarks();
    EXPECT_EQ(s->marks.size(), 2u);
    const int handle = nearMark->GetModelHandle();
    client->SetFrameTime(190.0f, 189.99f, 0.01f);
    client->UpdateFootstepMarks();
    EXPECT_TRUE(s->marks.empty());
    EXPECT_EQ(g_pRender->GetModelInstance(handle), nullptr);   // its model went with it
    std::vector<CQuadtreeObject*> left;
    s->quadtree->Query(near, 1000.0f, left, 1);
    EXPECT_TRUE(left.empty());
}

TEST_F(SurroundingsTest, TheWindLoopFollowsTheWindTheViewAndTheFades) {
    Open("Moose River Flats");
    g_Config.windSound = 1;
    g_Config.ambientVolume = 100;
    ASSERT_NE(client->SpawnLocalHunter(), nullptr);
    const int wind = client->GetWindLoop();
    ASSERT_GE(wind, 0);
    game->SetWindState(0.0f, 0.0f, 0.8f, 0.8f, 0.5f, 0.5f, 0.0f);
    const float intensity = game->GetWindIntensity();
    const float* v = game->GetWindVector();
    // Looking straight against the wind: facing 1.
    const float against[9] = {1, 0, 0, 0, 1, 0, -v[0], 0, -v[2]};
    g_pRender->SetCameraOrientation(against);
    tagPlaybackSettings play{};
    // At the start of the fade-in the loop is silent; a second later it plays by the wind.
    client->UpdateWindSound();
    ASSERT_TRUE(g_pSndfx->GetPlaybackSettings(wind, &play));
    EXPECT_EQ(play.volume, -10000);
    for (int i = 0; i < 12; ++i) {
        client->SetFrameTime(0.0f, 0.0f, 0.1f);
        client->Frame();
    }
    client->UpdateWindSound();
    ASSERT_TRUE(g_pSndfx->GetPlaybackSettings(wind, &play));
    EXPECT_EQ(play.volume, WindLoopVolume(100.0f, intensity, 1.0f));
    const tagSound* sample = g_pSndfx->GetSound(g_pRender->GetSoundIdByName("Data\\Sounds\\EnvSounds\\WindLoop.wav"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(play.frequency, static_cast<unsigned int>(static_cast<float>(sample->frequency) * (1.0f + intensity)));
    // Turned away from it: half the loudness before the root.
    const float away[9] = {1, 0, 0, 0, 1, 0, v[0], 0, v[2]};
    g_pRender->SetCameraOrientation(away);
    client->UpdateWindSound();
    ASSERT_TRUE(g_pSndfx->GetPlaybackSettings(wind, &play));
    EXPECT_EQ(play.volume, WindLoopVolume(100.0f, intensity, 0.0f));
    // The fade-out takes it down.
    client->StartFadeOut();
    client->SetFrameTime(0.0f, 0.0f, 0.125f);
    client->Frame();
    client->UpdateWindSound();
    ASSERT_TRUE(g_pSndfx->GetPlaybackSettings(wind, &play));
    EXPECT_NEAR(play.volume, -5000, 2);
    EXPECT_FLOAT_EQ(WindFadeShare(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(WindFadeShare(1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(WindFadeShare(0.25f, 0.0f), 0.75f);
    EXPECT_FLOAT_EQ(WindFadeShare(0.0f, 1.0f), 0.0f);
}

TEST_F(SurroundingsTest, WeatherFollowsTheLevelAndTheSettings) {
    const struct { const char* level; int kind; } levels[] = {
        {"Kestrel Ridge", WEATHER_SNOW}, {"Moose River Flats", WEATHER_RAIN}, {"Pine Lake", WEATHER_NONE},
    };
    ASSERT_TRUE(hunt.Ok()) << hunt.Why();
    for (const auto& l : levels) {
        ASSERT_TRUE(hunt.LoadLevel(l.level));
        g_pGameClient->Start();
        CClientSurroundings& w = g_pGameClient->GetSurroundings();
        g_Config.skyEffects = 1;
        ASSERT_EQ(g_pGameClient->LoadWeather(), 1) << l.level;
        EXPECT_EQ(w.weatherKind, l.kind) << l.level;
        EXPECT_EQ(w.weatherEffect != nullptr, l.kind != WEATHER_NONE) << l.level;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(w.cloudLayers[i] != nullptr, i % 2 == 0) << l.level << " layer " << i + 1;
        g_Config.skyEffects = 2;
        ASSERT_EQ(g_pGameClient->LoadWeather(), 1);
        for (int i = 0; i < 6; ++i) EXPECT_NE(w.cloudLayers[i], nullptr);
        g_Config.skyEffects = 0;
        ASSERT_EQ(g_pGameClient->LoadWeather(), 1);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(w.cloudLayers[i], nullptr);
        g_Config.skyEffects = 2;
        g_pGameClient->Stop(0);
    }
}

TEST_F(SurroundingsTest, RainAndItsLoopFollowTheGusts) {
    Open("Moose River Flats");
    g_Config.weatherEffects = 2;
    ASSERT_EQ(client->LoadWeather(), 1);
    ASSERT_NE(s->weatherEffect, nullptr);
    CHunter* hunter = hunt.SpawnLocalHunter(0.0f, 0.0f, 0.0f);
    ASSERT_NE(hunter, nullptr);
    Gust(0.5f);
    client->UpdateWeather();
    EXPECT_LT(client->GetRainLoop(), 0);   // exactly 0.5 does not start it
    EXPECT_FLOAT_EQ(s->weatherEffect->GetScale(), 0.0f);
    Gust(0.75f);
    client->UpdateWeather();
    ASSERT_GE(client->GetRainLoop(), 0);
    tagPlaybackSettings play{};
    ASSERT_TRUE(g_pSndfx->GetPlaybackSettings(client->GetRainLoop(), &play));
    EXPECT_EQ(play.volume, -5000);
    EXPECT_FLOAT_EQ(s->weatherEffect->GetScale(), 0.5f);
    float m[9];
    s->weatherEffect->GetOrientation(m);
    // Falling along the third row, slanted with the wind.
    const float* wind = game->GetWindVector();
    const float k = game->GetWindIntensity();
    const float len = std::sqrt(wind[0] * k * wind[0] * k + 9.0f + wind[2] * k * wind[2] * k);
    EXPECT_NEAR(m[6], wind[0] * k / len, 1e-5f);
    EXPECT_NEAR(m[7], -3.0f / len, 1e-5f);
    EXPECT_NEAR(m[8], wind[2] * k / len, 1e-5f);
    const int loop = client->GetRainLoop();
    Gust(0.5f);
    client->UpdateWeather();
    EXPECT_EQ(client->GetRainLoop(), loop);   // nor does it stop it
    Gust(0.4f);
    client->UpdateWeather();
    EXPECT_LT(client->GetRainLoop(), 0);
    g_Config.weatherEffects = 1;
    Gust(1.0f);
    client->UpdateWeather();
    EXPECT_FLOAT_EQ(s->weatherEffect->GetScale(), 0.5f);
}

TEST_F(SurroundingsTest, GroundMaterialFromTheDominantLayer) {
    Open("Moose River Flats");
    COrvelTerrain* terrain = game->GetTerrain();
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(hunt.FindLevelGround(50.0f, &x, &z));
    const float p[3] = {x, game->GetTerrainHeight(x, z, 0), z};
    int cell[2];
    terrain->WorldToCell(p, cell);
    const int index = cell[1] * game->GetMapCellsX() + cell[0];
    // Layers: 0 Grass, 1 Tundra, 2 Willows (in no "Footstep_" property), 3 Sand, 4 Gravel, 5 Mud.
    auto paint = [&](std::vector<int> bytes) {
        for (int k = 1; k < 8; ++k)
            if (unsigned char* map = terrain->GetLayerMap(k)) map[index] = static_cast<unsigned char>(bytes[static_cast<size_t>(k)]);
    };
    const struct { std::vector<int> bytes; const char* material; } table[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "GRASS"},
        {{0, 0, 0, 200, 0, 0, 0, 0}, "SAND"},
        {{0, 0, 0, 120, 120, 0, 0, 0}, "GRAVEL"},   // the tie goes to the higher layer
        {{0, 0, 255, 0, 0, 0, 0, 0}, nullptr},      // Willows names no material
        {{0, 200, 0, 0, 0, 0, 0, 0}, "GRASS"},      // Tundra is "(Grass)(Tundra)"
    };
    for (const auto& t : table) {
        paint(t.bytes);
        const char* m = client->GetGroundMaterial(p);
        if (t.material) EXPECT_STREQ(m, t.material);
        else EXPECT_EQ(m, nullptr);
    }
    // Water, and points off the terrain (read from the nearest edge cell, never past the maps).
    for (int w = 0; w < 64; ++w) {
        const float probe[3] = {-5000.0f + 160.0f * static_cast<float>(w), 0.0f, 0.0f};
        if (game->IsOnWater(probe, 0.0f)) {
            EXPECT_STREQ(client->GetGroundMaterial(probe), "WATER");
            break;
        }
    }
    const float off[3] = {1.0e7f, 0.0f, -1.0e7f};
    client->GetGroundMaterial(off);
    EXPECT_EQ(client->GetGroundMaterial(nullptr), nullptr);
}

TEST_F(SurroundingsTest, GroundCoverRefillsACellTheSameWayAndLeavesTheGameDrawsAlone) {
    Open("Moose River Flats");
    g_Config.groundObjects = 2;
    client->InitDifficultyParams();
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(hunt.FindLevelGround(10.0f, &x, &z));
    Camera(x, game->GetTerrainHeight(x, z, 0) + 17.0f, z);
    OrvelSrand(99);
    client->UpdateScene();
    const int drawAfterCover = OrvelRand();
    ASSERT_GT(CoverCount(), 0);
    const auto first = Snapshot();
    EXPECT_EQ(s->coverCells.size(), 20u * 20u);   // 300 units of 40-unit cells: n = 9, cells -10..+9

    // Off and away, some game draws, and back: the same objects in the same places.
    for (int i = 0; i < 50; ++i) OrvelRand();
    Camera(x + 3000.0f, 0.0f, z + 3000.0f);
    client->UpdateScene();
    EXPECT_FALSE(s->coverPool.empty());
    for (int i = 0; i < 50; ++i) OrvelRand();
    Camera(x, game->GetTerrainHeight(x, z, 0) + 17.0f, z);
    client->UpdateScene();
    EXPECT_EQ(Snapshot(), first);

    // The game's own draws are the same with ground cover off.
    client->ClearSoundSources();
    g_Config.groundObjects = 0;
    client->InitDifficultyParams();
    OrvelSrand(99);
    client->UpdateScene();
    EXPECT_EQ(OrvelRand(), drawAfterCover);
    EXPECT_EQ(CoverCount(), 0);
    EXPECT_TRUE(s->coverCells.empty());
}

TEST_F(SurroundingsTest, GroundCoverCoverageLimitsAndTheFirstRow) {
    Open("Moose River Flats");
    g_Config.groundObjects = 2;
    client->InitDifficultyParams();
    CDynamicObjectSet* set = game->GetDynamicObjects();
    ASSERT_NE(set, nullptr);
    ASSERT_FALSE(set->profiles.empty());
    // One profile on the base layer with a known density: 16 m2 x 0.25 = 4 per dry cell.
    CDynamicObjectProfile base = set->profiles[0];
    base.layers = {CLayerPercent{"Grass", 0, 1.0f}};
    base.maxInstances = 0.25f;
    base.heightAdjust = 0.0f;
    set->profiles = {base};
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(hunt.FindLevelGround(10.0f, &x, &z));
    COrvelTerrain* terrain = game->GetTerrain();
    auto clearCell = [&](int cx, int cz) {
        for (int k = 1; k < 8; ++k)
            if (unsigned char* map = terrain->GetLayerMap(k)) map[cz * game->GetMapCellsX() + cx] = 0;
    };
    const float p[3] = {x, 0.0f, z};
    int cell[2];
    terrain->WorldToCell(p, cell);
    for (int dz = -12; dz <= 12; ++dz)
        for (int dx = -12; dx <= 12; ++dx) clearCell(cell[0] + dx, cell[1] + dz);
    Camera(x, 0.0f, z);
    client->UpdateScene();
    const int index = cell[1] * game->GetMapCellsX() + cell[0];
    ASSERT_EQ(s->coverCells.count(index), 1u);
    EXPECT_EQ(s->coverCells[index].size(), 4u);
    for (COrvelModelInstance* i : s->coverCells[index]) {
        float q[3];
        i->GetPosition(q);
        EXPECT_GE(i->GetScale(), base.minScale);
        EXPECT_LE(i->GetScale(), base.maxScale);
        EXPECT_NEAR(q[1], game->GetTerrainHeight(q[0], q[2], 0), 1e-3f);
    }
    // Coverage above 1 counts as 1; coverage 0 gives nothing.
    for (const auto& [share, expected] : {std::pair<float, size_t>{30.0f, 4u}, {0.0f, 0u}}) {
        client->ClearSoundSources();
        client->InitDifficultyParams();
        set->profiles[0].layers[0].share = share;
        client->UpdateScene();
        EXPECT_EQ(s->coverCells[index].size(), expected) << share;
    }
    // The window reaching row 0 fills without a fault.
    set->profiles[0].layers[0].share = 1.0f;
    const float* corner = terrain->CellToWorld(cell[0], 0, 0);
    Camera(corner[0] + 20.0f, 0.0f, corner[2] + 5.0f);
    client->UpdateScene();
    EXPECT_EQ(s->coverWindow[2], 0);
    EXPECT_EQ(s->coverCells.count(cell[0]), 1u);
}
