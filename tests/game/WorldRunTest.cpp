#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>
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
        } else if (!animal->IsSwimming() && std::fabs(feet - ground) > 0.5f) {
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

namespace {
// The descriptions of the bundled levels, read from their level files.
std::vector<std::string> BundledLevelNames() {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(KM_GAME_DATA_DIR) / "Data" / "Levels";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path() / "level.ter");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("description \"", 0) != 0) continue;
            const size_t end = line.find('"', 13);
            if (end != std::string::npos) names.push_back(line.substr(13, end - 13));
            break;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Under the address sanitizer the game clock runs faster than the world, so that the ten game
// minutes stay within the test's time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kClockRate = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kClockRate = 4;
#else
constexpr int kClockRate = 1;
#endif
#else
constexpr int kClockRate = 1;
#endif
}  // namespace

class BundledWorldSoak : public ::testing::TestWithParam<std::string> {};

// Ten minutes of game time on a bundled level with its whole population, at 30 frames a
// second, across the change from dawn to morning: every animal lives through it where it
// belongs, nothing is logged as an error, and the land animals get about.
TEST_P(BundledWorldSoak, TheLevelLivesTenMinutesAcrossADayPeriod) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    world.StartLocalHunt();
    const int level = world.LevelIndex(GetParam().c_str());
    ASSERT_GE(level, 0);
    constexpr float kStep = 1.0f / 30.0f;
    constexpr int kFrames = 10 * 60 * 30 / kClockRate;
    const long long seed = 4100 + level;
    SCOPED_TRACE("KESTRELMARK_SEED=" + std::to_string(seed));
    const int errorsBefore = g_pLog->GetErrorCount();
    world.Db()->GetPlayerProfile()->location = level;
    game->levelSeed = seed;
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    game->timeScale = static_cast<float>(kClockRate);
    ASSERT_EQ(game->SetTimeOfDay(8, 55, 0.0f), 1);
    ASSERT_EQ(game->GetDayPeriod(), DAY_PERIOD_DAWN);
    std::map<int, std::array<float, 3>> start;
    for (auto& [id, agent] : *game->GetAgentMap()) {
        auto* animal = static_cast<CAnimal*>(agent);
        if (animal->GetType(-1) != AGENT_ANIMAL || animal->GetProfile()->createOnWater) continue;
        const float* p = animal->GetBody()->GetPosition();
        start[id] = {p[0], p[1], p[2]};
    }
    ASSERT_FALSE(start.empty());
    const size_t population = game->GetAgentMap()->size();
    for (int frame = 0; frame < kFrames; ++frame) {
        game->frameTime = kStep;
        game->UpdateClock();
        game->UpdateAgents(kStep);
    }
    EXPECT_EQ(game->GetHour(), 9);
    EXPECT_GE(game->GetClockMinute(), 4);   // ten minutes of float steps, give or take a second
    EXPECT_LE(game->GetClockMinute(), 5);
    EXPECT_EQ(game->GetDayPeriod(), DAY_PERIOD_MORNING);
    EXPECT_EQ(game->GetAgentMap()->size(), population);
    EXPECT_EQ(CheckPlaces(game), "");
    int moved = 0;
    for (auto& [id, agent] : *game->GetAgentMap()) {
        auto* animal = static_cast<CAnimal*>(agent);
        // Alive, or struck down by a predator that names it as prey (its killer).
        if (animal->IsDead()) {
            CAgent* killer = game->GetAgent(animal->GetKillerId());
            const bool prey = killer && killer->GetType(1) == AGENT_ANIMAL &&
                              std::find(static_cast<CAnimal*>(killer)->GetProfile()->attack.begin(),
                                        static_cast<CAnimal*>(killer)->GetProfile()->attack.end(),
                                        std::string(animal->GetTypeName())) != static_cast<CAnimal*>(killer)->GetProfile()->attack.end();
            EXPECT_TRUE(prey) << animal->GetTypeName() << " " << id << " dead, killer " << animal->GetKillerId();
            continue;
        }
        auto it = start.find(id);
        if (it == start.end()) continue;
        const float from[3] = {it->second[0], it->second[1], it->second[2]};
        if (Distance2D(from, animal->GetBody()->GetPosition()) > 100.0f) ++moved;
    }
    EXPECT_GT(moved * 4, static_cast<int>(start.size()) * 3) << moved << " of " << start.size() << " land animals moved";
    EXPECT_EQ(g_pLog->GetErrorCount(), errorsBefore);
    for (const std::string& line : LogLines("E: ")) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, BundledWorldSoak, ::testing::ValuesIn(BundledLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// The pose reads the bone records every frame: changing level twice in a row, the animals of
// the first load are gone before their records are.
TEST(BundledWorld, ChangingLevelTwiceInARowLeavesNoAnimalOnFreedRecords) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    world.StartLocalHunt();
    for (int level : {0, 1, 1, 0}) {
        world.Db()->GetPlayerProfile()->location = level % world.Db()->GetLevelCount();
        ASSERT_EQ(game->ChangeLevel(nullptr), 1);
        for (int frame = 0; frame < 30; ++frame) game->UpdateAgents(1.0f / 30.0f);
        for (auto& [id, agent] : *game->GetAgentMap()) {
            auto* animal = static_cast<CAnimal*>(agent);
            if (animal->GetType(-1) != AGENT_ANIMAL) continue;
            const std::string& model = animal->GetProfile()->modelFiles[animal->GetGender()];
            EXPECT_EQ(animal->GetBoneRecord(), world.Db()->GetModelBonesByName(model.c_str()));
        }
    }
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
