// The agents' shortcuts against the plain way: the same seeded hunt on a bundled level, two
// hunters among the animals, run once with the shortcuts and once without; every agent's body,
// model placement and state must agree bit for bit after every frame.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "engine/OrvelModelInstance.h"
#include "engine/Random.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "tests/agents/HuntersAmongAnimals.h"
#include "tests/game/WorldFixture.h"

namespace {
constexpr int kFrames = 900;   // half a game minute at 30 frames a second

void Put(std::vector<uint32_t>& out, const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        out.push_back(bits);
    }
}

// Each frame's agents, in id order: id, body place and yaw, model turn and place, and for an
// animal its action, escape and attack, the maker it took a noise for and its stimuli.
std::vector<uint32_t> Frame(CGame* game) {
    std::vector<uint32_t> out;
    for (auto& [id, agent] : *game->GetAgentMap()) {
        out.push_back(static_cast<uint32_t>(id));
        if (CPhysicsBody* body = agent->GetBody()) {
            Put(out, body->GetPosition(), 3);
            const float yaw = body->GetYaw();
            Put(out, &yaw, 1);
        }
        if (COrvelModelInstance* model = agent->GetModelInstance()) {
            float m[9], p[3];
            model->GetOrientation(m);
            model->GetPosition(p);
            Put(out, m, 9);
            Put(out, p, 3);
        }
        if (agent->GetType(1) != AGENT_ANIMAL) continue;
        auto* animal = static_cast<CAnimal*>(agent);
        out.push_back(static_cast<uint32_t>(animal->GetCurrentAction()));
        out.push_back(static_cast<uint32_t>(animal->IsEscaping() * 2 + animal->IsAttacking()));
        out.push_back(static_cast<uint32_t>(animal->GetStimuli().size()));
        for (const CAnimalStimulus& s : animal->GetStimuli()) {
            out.push_back(static_cast<uint32_t>(s.kind));
            out.push_back(static_cast<uint32_t>(s.sourceId));
        }
    }
    return out;
}

std::vector<std::vector<uint32_t>> RunHunt(bool shortcuts) {
    std::vector<std::vector<uint32_t>> run;
    CAgent::SetShortcuts(shortcuts);
    CWorldHarness world(KM_GAME_DATA_DIR);
    EXPECT_TRUE(world.Ok());
    if (!world.Ok()) return run;
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    EXPECT_EQ(game->LoadGeneralFiles(&progress), 1);
    world.Db()->SelectPlayer(world.Db()->AddPlayer("Tester"));
    EXPECT_NE(world.Db()->GetCurrentHunt(), nullptr);
    world.Db()->GetPlayerProfile()->dangerousAnimals = 1;
    world.StartLocalHunt();
    const int level = world.LevelIndex("Moose River Flats");
    EXPECT_GE(level, 0);
    if (level < 0) return run;
    OrvelSrand(77);
    world.Db()->GetPlayerProfile()->location = level;
    game->levelSeed = 5301;
    EXPECT_EQ(game->ChangeLevel(nullptr), 1);
    EXPECT_EQ(game->SetTimeOfDay(9, 0, 0.0f), 1);

    EXPECT_EQ(PlaceHuntersAmongAnimals(game, world.Db(), 150.0f).size(), 2u);
    const float step = 1.0f / 30.0f;
    for (int frame = 0; frame < kFrames; ++frame) {
        game->frameTime = step;
        game->UpdateClock();
        game->UpdateAgents(step);
        run.push_back(Frame(game));
    }
    return run;
}
}  // namespace

TEST(AgentShortcuts, ASeededHuntRunsAsThePlainWayRunsIt) {
    const auto plain = RunHunt(false);
    const auto quick = RunHunt(true);
    CAgent::SetShortcuts(true);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(quick.size(), plain.size());
    for (size_t f = 0; f < plain.size(); ++f) {
        ASSERT_EQ(quick[f].size(), plain[f].size()) << "frame " << f;
        for (size_t i = 0; i < plain[f].size(); ++i) ASSERT_EQ(quick[f][i], plain[f][i]) << "frame " << f << ", value " << i;
    }
}
