// The bundled Duck Call blown among the bundled mallards of "Moose River Flats": the ducks keep
// to their own swimming and the hunt goes on; a moose told by the Moose Call still follows it.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/Random.h"
#include "game/PhysicsBody.h"
#include "items/Call.h"
#include "tests/game/WorldFixture.h"

namespace {
// The first living animal of the species that is neither escaping nor attacking.
CAnimal* FirstAtEase(CGame* game, const char* species) {
    for (auto& [id, agent] : *game->GetAgentMap()) {
        if (agent->GetType(1) != AGENT_ANIMAL || agent->IsDead() || std::string(agent->GetTypeName()) != species)
            continue;
        auto* animal = static_cast<CAnimal*>(agent);
        if (!animal->GetEscapeSource() && !animal->GetAttackTarget()) return animal;
    }
    return nullptr;
}
}   // namespace

TEST(DuckCall, MallardsCalledAtTheirOwnPlaceLeaveTheHuntRunning) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    world.StartLocalHunt();
    ASSERT_EQ(world.Load("Moose River Flats"), 1);
    OrvelSrand(7);   // the same herds and draws on every run
    ASSERT_EQ(game->CreateAllAnimalGroups(), 1);
    ASSERT_GT(world.CountAnimals("Mallard"), 0);
    ASSERT_GT(world.CountAnimals("Moose"), 0);

    CHunterRecord record;
    record.name = "Tess";
    record.model = "Bob";
    record.items = {"Duck Call", "Moose Call"};
    record.selectedItems = {0, 1};
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    CHunterSpawn spawn;
    spawn.record = &record;
    ASSERT_EQ(hunter->CreateHunter(spawn), 1);
    auto* duckCall = dynamic_cast<CCall*>(hunter->GetItem(0));
    auto* mooseCall = dynamic_cast<CCall*>(hunter->GetItem(1));
    ASSERT_NE(duckCall, nullptr);
    ASSERT_NE(mooseCall, nullptr);
    // A relayed use skips the raise and the latency: the call is blown at once.
    hunter->SetRemote(1);

    // Blown right at a duck the lure reaches it at strength 0, so nothing but the duck's own
    // kind stands between the call and the behaviour it cannot play.
    CAnimal* duck = FirstAtEase(game, "Mallard");
    ASSERT_NE(duck, nullptr);
    hunter->GetBody()->SetPosition(duck->GetBody()->GetPosition());
    const size_t errors = LogLines("E: ").size();
    ASSERT_EQ(duckCall->Use(1), 1);
    EXPECT_EQ(game->HasFatalError(), 0);
    EXPECT_EQ(LogLines("E: ").size(), errors);
    EXPECT_EQ(duck->GetCurrentLure(), -1);
    EXPECT_FALSE(duck->IsDead());
    for (int i = 0; i < 30; ++i) game->UpdateAgents(1.0f / 30.0f);
    EXPECT_EQ(game->HasFatalError(), 0);
    EXPECT_EQ(LogLines("E: ").size(), errors);

    // Beside a moose at ease the Moose Call is followed as before.
    CAnimal* moose = FirstAtEase(game, "Moose");
    ASSERT_NE(moose, nullptr);
    const float* m = moose->GetBody()->GetPosition();
    const float nearMoose[3] = {m[0] + 20.0f, m[1], m[2]};
    hunter->GetBody()->SetPosition(nearMoose);
    ASSERT_EQ(mooseCall->Use(1), 1);
    EXPECT_EQ(game->HasFatalError(), 0);
    EXPECT_TRUE(moose->GetCurrentLure() == mooseCall->GetProfileIndex() ||
                moose->HasReactedToLure(mooseCall->GetProfileIndex()));
    game->RemoveAllAgents();
}
