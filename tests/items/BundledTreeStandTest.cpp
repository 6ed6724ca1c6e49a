// The bundled tree stand against the bundled levels' own timber: the trees are part of the level
// model (its scatter), so the stand's ray finds their "treestand" node on every machine, and the
// bushes of the ground cover carry none.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/TreeStand.h"
#include "tests/game/WorldFixture.h"

namespace {

// The hunter's eye stands this far out from the node, at its height, looking back at the trunk.
constexpr float kStandOff = 60.0f;

bool IsBush(const char* file) { return file && std::strstr(file, "Bushes") != nullptr; }

}  // namespace

TEST(BundledTreeStand, SetsUpAgainstATreeOfEachBundledLevel) {
    for (const char* level : {"Moose River Flats", "Kestrel Ridge"}) {
        SCOPED_TRACE(level);
        CWorldHarness world(KM_GAME_DATA_DIR);
        ASSERT_TRUE(world.Ok());
        CGame* game = world.Game();
        std::atomic<float> progress{0.0f};
        ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
        ASSERT_TRUE(world.MakePlayer());
        world.StartLocalHunt();
        ASSERT_EQ(world.Load(level), 1);

        CHunterRecord record;
        record.name = "Tess";
        record.model = "Bob";
        record.items = {"Tree Stand"};
        record.selectedItems = {0};
        auto* hunter = new CHunter;
        game->AddAgent(hunter);
        CHunterSpawn spawn;
        spawn.record = &record;
        ASSERT_EQ(hunter->CreateHunter(spawn), 1);
        auto* stand = dynamic_cast<CTreeStand*>(hunter->GetItem(0));
        ASSERT_NE(stand, nullptr);

        // Every terrain object of the level: the trees offer the node, bushes never do.
        COrvelTerrain* terrain = game->GetTerrain();
        ASSERT_NE(terrain, nullptr);
        const float centre[3] = {0.0f, 0.0f, 0.0f};
        const int n = terrain->QueryObjects(centre, 1.0e6f);
        int trees = 0;
        tagNodeRecord chosen;
        bool found = false;
        for (int i = 0; i < n; ++i) {
            float p[3];
            int handle = -1;
            COrvelModelInstance* object = nullptr;
            if (!terrain->GetQueriedObject(i, p, &handle, &object) || !object) continue;
            tagNodeRecord node;
            if (!object->GetNodePosition("treestand", &node)) continue;
            EXPECT_FALSE(IsBush(object->GetFileName())) << object->GetFileName();
            ++trees;
            if (found) continue;
            // A spot whose ground lies well below the eye, so the ray meets the trunk first.
            float out[3] = {node.dir[0], 0.0f, node.dir[2]};
            const float len = std::sqrt(out[0] * out[0] + out[2] * out[2]);
            if (len == 0.0f) continue;
            const float ex = node.pos[0] + out[0] / len * kStandOff, ez = node.pos[2] + out[2] / len * kStandOff;
            bool clear = true;
            for (float t = 0.0f; t <= 1.0f; t += 0.1f) {
                const float x = node.pos[0] + (ex - node.pos[0]) * t, z = node.pos[2] + (ez - node.pos[2]) * t;
                if (game->GetTerrainHeight(x, z, 0) > node.pos[1] - 5.0f) clear = false;
            }
            if (!clear) continue;
            chosen = node;
            chosen.dir[0] = out[0] / len;
            chosen.dir[1] = 0.0f;
            chosen.dir[2] = out[2] / len;
            found = true;
        }
        EXPECT_GE(trees, 100);
        ASSERT_TRUE(found) << "no tree with open ground before its stand node";

        const float eye[3] = {chosen.pos[0] + chosen.dir[0] * kStandOff, chosen.pos[1],
                              chosen.pos[2] + chosen.dir[2] * kStandOff};
        const float at[3] = {eye[0], game->GetTerrainHeight(eye[0], eye[2], 0) + 10.0f, eye[2]};
        hunter->GetBody()->SetPosition(at);
        // Facing the trunk: the body's forward row is the node's direction turned about.
        const float yaw = std::atan2(-chosen.dir[0], -chosen.dir[2]) * 180.0f / 3.14159265f;
        hunter->GetBody()->SetYaw(yaw < 0.0f ? yaw + 360.0f : yaw);
        float m[9];
        DegreesToUVN(0.0f, -hunter->GetBody()->GetYaw(), 0.0f, m);
        ASSERT_NEAR(m[6], -chosen.dir[0], 1e-3f);
        ASSERT_NEAR(m[8], -chosen.dir[2], 1e-3f);
        hunter->SetViewPosition(eye[0], eye[1], eye[2]);
        hunter->SetViewDirection(-chosen.dir[0], 0.0f, -chosen.dir[2]);
        g_pRender->UpdateScene(-1);
        stand->SetRaised();
        hunter->message[0] = 0;
        ASSERT_EQ(stand->Use(0), 1) << hunter->message;
        EXPECT_STREQ(hunter->message, "");
        const float* placed = stand->GetPlacedPosition();
        ASSERT_NE(placed, nullptr);
        // At the node's height, moved out from the trunk towards the hunter by at most the bound.
        EXPECT_NEAR(placed[1], chosen.pos[1], 1e-3f);
        const float dx = placed[0] - chosen.pos[0], dz = placed[2] - chosen.pos[2];
        EXPECT_LT(std::sqrt(dx * dx + dz * dz), 20.0f);
        EXPECT_GE(dx * chosen.dir[0] + dz * chosen.dir[2], 0.0f);
        stand->Release();
        game->RemoveAllAgents();
    }
}

// The spots where hunts begin by default and where the bundled runs start stay clear of
// timber, so a hunter spawns where he asked and a tripod set up there finds open ground.
TEST(BundledTreeStand, TheTimberKeepsClearOfTheStartSpots) {
    const float spots[][2] = {{0.0f, 0.0f}, {2000.0f, 2000.0f}, {2100.0f, 2000.0f}};
    constexpr float kClear = 200.0f;
    for (const char* level : {"Moose River Flats", "Kestrel Ridge"}) {
        SCOPED_TRACE(level);
        CWorldHarness world(KM_GAME_DATA_DIR);
        ASSERT_TRUE(world.Ok());
        CGame* game = world.Game();
        std::atomic<float> progress{0.0f};
        ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
        ASSERT_TRUE(world.MakePlayer());
        world.StartLocalHunt();
        ASSERT_EQ(world.Load(level), 1);
        COrvelTerrain* terrain = game->GetTerrain();
        ASSERT_NE(terrain, nullptr);
        for (const auto& spot : spots) {
            const float centre[3] = {spot[0], 0.0f, spot[1]};
            const int n = terrain->QueryObjects(centre, kClear);
            for (int i = 0; i < n; ++i) {
                float p[3];
                int handle = -1;
                COrvelModelInstance* object = nullptr;
                if (!terrain->GetQueriedObject(i, p, &handle, &object) || !object) continue;
                const float dx = p[0] - spot[0], dz = p[2] - spot[1];
                if (dx * dx + dz * dz >= kClear * kClear) continue;
                EXPECT_EQ(object->GetNodePosition("treestand", nullptr), 0)
                    << object->GetFileName() << " at " << p[0] << ", " << p[2] << " near " << spot[0] << ", " << spot[1];
            }
        }
        game->RemoveAllAgents();
    }
}
