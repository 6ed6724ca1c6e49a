// The bundled calls, scents, bait and stands in a real hunter's hands on the bundled
// "Moose River Flats": every one is made as its class, and the tripod seats the hunter with
// the body's sitting pose.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <vector>
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/Memory.h"
#include "game/PhysicsBody.h"
#include "items/Call.h"
#include "items/Tripod.h"
#include "tests/game/WorldFixture.h"

TEST(BundledLures, EveryLureAndStandIsMadeAndTheTripodSeatsTheHunter) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    world.StartLocalHunt();
    ASSERT_EQ(world.Load("Moose River Flats"), 1);

    CHunterRecord record;
    record.name = "Tess";
    record.model = "Bob";
    record.items = {"Moose Call",   "Moose Lure Scent", "Bait Apples",  "Electronic Caller",
                    "Ground Blind", "Scent Killer",     "Tripod Stand", "Tree Stand"};
    record.selectedItems = {0, 1, 2, 3, 4, 5, 6, 7};
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    CHunterSpawn spawn;
    spawn.record = &record;
    ASSERT_EQ(hunter->CreateHunter(spawn), 1);
    ASSERT_EQ(hunter->GetItemCount(), 10);   // and the watch and the wind indicator
    const int expected[8][2] = {{ITEM_CALL, ITEM_CALL},           {ITEM_CALL, ITEM_SCENT},
                                {ITEM_CALL, ITEM_FOOD},           {ITEM_CALL, ITEM_ELECTRONIC_CALL},
                                {ITEM_HUNTER_HOLDER, ITEM_BLIND}, {ITEM_CALL, ITEM_SCENT_KILLER},
                                {ITEM_HUNTER_HOLDER, ITEM_TRIPOD}, {ITEM_HUNTER_HOLDER, ITEM_TREE_STAND}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hunter->GetItem(i)->GetType(1), expected[i][0]);
        CItem* item = hunter->GetItem(i);
        EXPECT_EQ(item->GetProfile()->type, expected[i][1]);
        // Every lure answers Call at every level; a stand answers its own type.
        if (expected[i][0] == ITEM_CALL) EXPECT_NE(dynamic_cast<CCall*>(item), nullptr);
        else EXPECT_EQ(item->GetType(-1), expected[i][1]);
    }

    // A stand the hunter sits in by a received state, posed with the body's "Sit".
    auto* tripod = static_cast<CTripod*>(hunter->GetItem(6));
    hunter->SetRemote(1);
    const float* at = hunter->GetBody()->GetPosition();
    std::vector<unsigned char> state(17, 0);
    const float fields[4] = {at[0] + 30.0f, game->GetTerrainHeight(at[0] + 30.0f, at[2], 0), at[2], 90.0f};
    std::memcpy(state.data(), fields, 16);
    state[16] = 1;
    void* block = FastAlloc(17);
    std::memcpy(block, state.data(), 17);
    ASSERT_EQ(tripod->SetNetState(block, 17), 1);
    EXPECT_EQ(hunter->GetHolder(), tripod);
    const size_t errors = LogLines("E: ").size();
    EXPECT_EQ(tripod->UpdateWorld(), 1);
    EXPECT_EQ(LogLines("E: ").size(), errors);   // the pose and its bones are all there
    game->RemoveAllAgents();
}
