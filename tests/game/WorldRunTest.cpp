#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include "agents/Animal.h"
#include "agents/Bird.h"
#include "data/PreyEntry.h"
#include "engine/OrvelModelInstance.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
// What went wrong with the animals of a level after the run, or "" when nothing did.
std::string CheckPlaces(CGame* game) {
    std::string problems;
    CPhysicsLimits limits;
    game->GetPhysics()->GetLimits(&limits);
    for (auto& [id, agent] : *game->GetAgentMap()) {
        auto* animal = static_cast<CAnimal*>(agent);
        const float* p = animal->GetBody()->GetPosition();
        const float ground = game->GetTerrainHeight(p[0], p[2], 0);
        const float feet = p[1] - animal->GetBody()->GetState()->eyeHeight;
        const std::string who = std::string(animal->GetTypeName()) + " " + std::to_string(id);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            problems += who + " lost its position; ";
            continue;
        }
        if (std::fabs(p[0]) > limits.xExtent || std::fabs(p[2]) > limits.zExtent) problems += who + " left the area; ";
        const int type = animal->GetType(-1);
        if (type == AGENT_BIRD) {
            if (p[1] < ground) problems += who + " flies under the ground; ";
        } else if (animal->GetProfile()->createOnWater) {
            const int w = game->FindWaterAt(p, 0.0f);
            COrvelModelInstance* area = w >= 0 ? game->GetWorld()->GetChild(w) : nullptr;
            if (!area) problems += who + " is out of its water; ";
            else if (p[1] < ground - 0.01f || p[1] > area->GetSurfaceHeight() + 0.01f) problems += who + " is not in its water; ";
        } else if (std::fabs(feet - ground) > 0.5f) {
            problems += who + " does not stand on the ground (" + std::to_string(feet - ground) + "); ";
        }
    }
    return problems;
}
}  // namespace

// Each bundled level loads, fills with the animals of its prey list and lives through a
// minute of game time with nothing going wrong.
TEST(BundledWorld, EveryLevelLoadsFillsAndRunsAMinute) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    ASSERT_GE(world.Db()->GetLevelCount(), 2);
    world.StartLocalHunt();
    for (int level = 0; level < world.Db()->GetLevelCount(); ++level) {
        const CLevelInfo* info = world.Db()->GetLevel(level);
        SCOPED_TRACE(info->description);
        const int errorsBefore = g_pLog->GetErrorCount();
        world.Db()->GetPlayerProfile()->location = level;
        game->levelSeed = 77 + level;   // the same population each run
        ASSERT_EQ(game->ChangeLevel(nullptr), 1);
        if (game->GetWorld()->GetProperty("DYNAMIC_OBJS", nullptr)) {
            EXPECT_NE(game->GetDynamicObjects(), nullptr);
        }
        EXPECT_GE(game->GetAmbientSound(), 0);
        EXPECT_GE(game->mapTexture, 0);

        // One group per G of each PREY line (no beginner, no expert), each of a composition
        // of its species' profile.
        std::map<std::string, int> expectedGroups;
        for (int i = 0; i < world.Db()->GetLevelEntryCount(level); ++i) {
            CPreyEntry entry;
            ASSERT_TRUE(world.Db()->GetLevelEntry(level, i, &entry));
            expectedGroups[entry.name] += entry.groups;
        }
        std::map<std::string, std::map<int, std::pair<int, int>>> groups;   // species -> group -> males, females
        for (auto& [id, agent] : *game->GetAgentMap()) {
            ASSERT_EQ(agent->GetType(1), AGENT_ANIMAL);
            auto* animal = static_cast<CAnimal*>(agent);
            auto& counts = groups[animal->GetProfile()->name][animal->GetGroupId()];
            (animal->GetGender() == GENDER_MALE ? counts.first : counts.second)++;
        }
        for (const auto& [species, count] : expectedGroups) {
            SCOPED_TRACE(species);
            const CAnimalProfile* profile = world.Db()->GetAnimalProfile(species.c_str());
            ASSERT_NE(profile, nullptr);
            EXPECT_EQ(static_cast<int>(groups[profile->name].size()), count);
            for (const auto& [leader, mf] : groups[profile->name]) {
                EXPECT_NE(game->GetAgent(leader), nullptr);
                bool fits = false;
                for (const CAnimalGroupEntry& g : profile->groups) {
                    const int maleMax = profile->modelFiles[GENDER_MALE].empty() ? 0 : g.maxCount[GENDER_MALE];
                    const int femaleMax = profile->modelFiles[GENDER_FEMALE].empty() ? 0 : g.maxCount[GENDER_FEMALE];
                    const int maleMin = profile->modelFiles[GENDER_MALE].empty() ? 0 : g.minCount[GENDER_MALE];
                    const int femaleMin = profile->modelFiles[GENDER_FEMALE].empty() ? 0 : g.minCount[GENDER_FEMALE];
                    fits |= mf.first >= maleMin && mf.first <= maleMax && mf.second >= femaleMin && mf.second <= femaleMax;
                }
                EXPECT_TRUE(fits) << mf.first << " males, " << mf.second << " females";
            }
        }
        const size_t population = game->GetAgentMap()->size();
        EXPECT_GT(population, 0u);

        for (int frame = 0; frame < 600; ++frame) game->UpdateAgents(0.1f);
        EXPECT_EQ(game->GetAgentMap()->size(), population);
        EXPECT_EQ(CheckPlaces(game), "");
        EXPECT_EQ(g_pLog->GetErrorCount(), errorsBefore);
        game->RemoveAllAgents();
    }
    for (const std::string& line : LogLines("E: ")) ADD_FAILURE() << line;
}

// A dedicated server has no client to take its level down: shutting the game down must
// remove the animals before their physics world goes.
TEST(BundledWorld, ShutdownWithoutAClientRemovesTheAnimalsAndTheLevel) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    g_pGameServer = new CGameServer;   // the dedicated road: a server and no client
    world.Db()->GetPlayerProfile()->location = 0;
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    ASSERT_GT(game->GetAgentMap()->size(), 0u);
    game->Shutdown();
    EXPECT_TRUE(game->GetAgentMap()->empty());
    EXPECT_EQ(game->GetWorld(), nullptr);
    EXPECT_EQ(game->GetPhysics(), nullptr);
}
