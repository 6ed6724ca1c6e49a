#include <algorithm>
#include <cmath>
#include <string>
#include "data/PlayerProfile.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
}  // namespace

// The whole road in the game's own frame: a scripted hunter walks up to a moose that was
// killed in his name, is offered its trophy and takes it with key 0.
TEST(HuntEndToEnd, TheScriptedHunterWalksToHisKillAndTakesTheTrophyWithKeyZero) {
    CHuntHarness hunt;
    ASSERT_TRUE(hunt.Ok()) << hunt.Why();
    ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    // The level's predators live around him: a strike would knock him out before the trophy.
    hunt.Db()->GetPlayerProfile()->dangerousAnimals = 0;
    CHunterRecord* record = hunt.Db()->GetCurrentHunt();
    record->items = {"Semi-Auto .308"};
    record->selectedItems = {0};
    // On dry ground: an animal on the lake swims at its surface and its carcass sinks slowly.
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(hunt.FindLevelGround(200.0f, &x, &z));
    CHunter* hunter = hunt.SpawnLocalHunter(x, z, 0.0f);
    ASSERT_NE(hunter, nullptr);
    CAnimal* moose = hunt.SpawnAnimal("Moose", GENDER_FEMALE, 0.5f, x, z + 140.0f);
    ASSERT_NE(moose, nullptr);
    const int mooseId = moose->GetId();
    const int base = moose->GetPoints();
    hunt.Step(2);
    hunt.KillFor(moose, hunter, 140.0f);

    // Walk forward ("Move Forward" is W) for nine seconds, then press 0 two seconds later.
    ASSERT_TRUE(hunt.SetScript("1 key 17 down\n270 key 17 up\n330 key 11 down\n332 key 11 up\n"));
    int offeredAt = -1, offeredTarget = -1;
    for (int i = 0; i < 320; ++i) {
        hunt.Step(1);
        if (offeredAt < 0 && std::string(hunter->actionText) == "AVAILABLE ACTION: Get Moose trophy") {
            offeredAt = i;
            offeredTarget = hunter->actionTarget;
        }
    }
    EXPECT_GE(offeredAt, 0);
    EXPECT_EQ(offeredTarget, mooseId);
    EXPECT_EQ(hunter->GetTrophies()->size(), 0u) << "taken before key 0";
    const float walked = hunter->GetBody()->GetPosition()[2] - z;
    EXPECT_GT(walked, 60.0f) << "the hunter did not walk up to the moose";
    hunt.Step(20);

    // The carcass is taken, and the record holds its credits and bonuses.
    EXPECT_EQ(hunt.Game()->GetAgent(mooseId), nullptr);
    ASSERT_EQ(hunter->GetTrophies()->size(), 1u);
    const CTrophyRecord& t = hunter->GetTrophies()->front();
    EXPECT_EQ(t.species, "Moose");
    EXPECT_EQ(t.gender, GENDER_FEMALE);
    EXPECT_EQ(t.credits, base);
    EXPECT_EQ(t.weapon, "Semi-Auto .308");
    EXPECT_FLOAT_EQ(t.distance, 14.0f);   // metres
    EXPECT_EQ(t.bonuses[2], 25);   // clean kill
    EXPECT_EQ(t.bonuses[0], 50);   // scopeless
    EXPECT_EQ(hunter->GetScore(), base + 75);
    const std::vector<std::string> lines = hunt.Messages();
    EXPECT_TRUE(HasLine(lines, "Congratulations \"Tester\"!"));
    EXPECT_TRUE(HasLine(lines, "BONUS: +25 credits for clean kill!"));
    EXPECT_TRUE(HasLine(lines, "BONUS: +50 credits for scopeless shot!"));

    // Leaving the hunt banks the trophy into the hunter's record, and the saved player file
    // holds it.
    const int hunts = record->hunts;
    const int credits = record->credits;
    hunt.Game()->RemoveAgent(hunter->GetId());
    EXPECT_EQ(record->hunts, hunts + 1);
    EXPECT_EQ(record->credits, credits + base + 75);
    ASSERT_EQ(hunt.Db()->SavePlayers("Profiles\\"), 1);
    CDatabase saved;
    saved.LoadPlayers("Profiles\\");
    CPlayerProfile* player = saved.GetPlayer("Tester");
    ASSERT_NE(player, nullptr);
    const int index = hunt.Db()->GetPlayerProfile()->campaignHunter;
    ASSERT_LT(index, static_cast<int>(player->campaignHunters.size()));
    const CHunterRecord& kept = player->campaignHunters[static_cast<size_t>(index)];
    EXPECT_EQ(kept.hunts, hunts + 1);
    ASSERT_EQ(kept.trophies.size(), 1u);
    EXPECT_EQ(kept.trophies[0].species, "Moose");
    EXPECT_EQ(kept.trophies[0].credits, base);
}
