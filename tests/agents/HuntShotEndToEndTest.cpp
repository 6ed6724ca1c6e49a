#include <algorithm>
#include <cmath>
#include <string>
#include "items/Weapon.h"
#include "tests/agents/HunterTestSupport.h"

// The whole hunt in the game's own frame, played by an input script on the null backend: the
// hunter raises the bolt-action rifle, aims, shoots a moose standing ahead of him, walks up
// to the carcass and takes the trophy with key 0.

namespace {
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
}  // namespace

TEST(HuntShotEndToEnd, TheScriptedHunterShootsAStandingMooseAndBagsItsTrophy) {
    CHuntHarness hunt;
    ASSERT_TRUE(hunt.Ok()) << hunt.Why();
    ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    // Level ground: the hunter's eye line runs through the chest of a standing moose (on a
    // rise it passes under the belly, between the legs).
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(hunt.FindLevelGround(130.0f, &x, &z));
    CAnimal* moose = hunt.SpawnAnimal("Moose", GENDER_MALE, 1.0f, x, z + 120.0f);
    ASSERT_NE(moose, nullptr);
    CHuntHarness::HoldStill(moose, 1);
    moose->GetBody()->SetYaw(90.0f);   // broadside
    hunt.Step(2);
    float chest[3];
    ASSERT_TRUE(hunt.BonePosition(moose, "Chest", chest));

    CHunterRecord* record = hunt.Db()->GetCurrentHunt();
    record->items = {"Bolt-Action .30-06"};
    record->selectedItems = {0};
    const float heading = std::atan2(chest[0] - x, chest[2] - z) * 57.2957795f;
    CHunter* hunter = hunt.SpawnLocalHunter(x, z, heading);
    ASSERT_NE(hunter, nullptr);
    CWeapon* rifle = nullptr;
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) rifle = static_cast<CWeapon*>(hunter->GetItem(i));
    ASSERT_NE(rifle, nullptr);
    const int mooseId = moose->GetId();
    const int base = moose->GetPoints();

    // Key 1 raises the rifle, the first button press aims, the second fires.
    ASSERT_TRUE(hunt.SetScript("10 key 2 down\n12 key 2 up\n60 button 0 down\n62 button 0 up\n"
                               "120 button 0 down\n122 button 0 up\n"));
    hunt.Step(110);
    EXPECT_TRUE(rifle->IsRaised());
    EXPECT_EQ(rifle->IsAimComplete(), 1);
    EXPECT_EQ(moose->GetHitCount(), 0);
    hunt.Step(20);
    EXPECT_EQ(rifle->GetLoaded(), 3);
    ASSERT_EQ(moose->GetHitCount(), 1) << "the shot did not reach the moose";
    // A lung shot: it dies within seconds where it stands.
    for (int i = 0; i < 40 * 30 && !moose->IsDead(); ++i) hunt.Step(1);
    ASSERT_TRUE(moose->IsDead());
    EXPECT_EQ(moose->GetKiller(), hunter);
    CHuntHarness::HoldStill(moose, 0);

    // Walk up ("Move Forward" is W) and press 0 once the trophy is offered.
    ASSERT_TRUE(hunt.SetScript("1 key 17 down\n270 key 17 up\n"));
    int offered = 0;
    for (int i = 0; i < 300; ++i) {
        hunt.Step(1);
        if (std::string(hunter->actionText) == "AVAILABLE ACTION: Get Moose trophy" && hunter->actionTarget == mooseId)
            offered = 1;
    }
    ASSERT_TRUE(offered) << "no trophy offered after the walk";
    EXPECT_EQ(hunter->GetTrophies()->size(), 0u) << "taken before key 0";
    ASSERT_TRUE(hunt.SetScript("1 key 11 down\n3 key 11 up\n"));
    hunt.Step(20);

    EXPECT_EQ(hunt.Game()->GetAgent(mooseId), nullptr);
    ASSERT_EQ(hunter->GetTrophies()->size(), 1u);
    const CTrophyRecord& t = hunter->GetTrophies()->front();
    EXPECT_EQ(t.species, "Moose");
    EXPECT_EQ(t.gender, GENDER_MALE);
    EXPECT_EQ(t.weapon, "Bolt-Action .30-06");
    EXPECT_NEAR(t.distance, 11.5f, 1.0f);   // metres: the shot's own distance
    EXPECT_EQ(t.credits, base);
    EXPECT_EQ(t.bonuses[2], 25);   // clean kill
    EXPECT_EQ(t.bonuses[0], 50);   // scopeless
    int total = t.credits;
    for (int b : t.bonuses) total += b;
    EXPECT_EQ(total, base + 175);
    EXPECT_EQ(hunter->GetScore(), total);
    const std::vector<std::string> lines = hunt.Messages();
    EXPECT_TRUE(HasLine(lines, "Congratulations \"Tester\"!"));
    EXPECT_TRUE(HasLine(lines, "BONUS: +25 credits for clean kill!"));
    EXPECT_TRUE(HasLine(lines, "BONUS: +50 credits for scopeless shot!"));
    EXPECT_TRUE(HasLine(lines, "BONUS: +100 credits for dangerous animal kill!"));   // a bull moose

    // The hunt ends: the leaving hunter banks the trophy into his record, the players are
    // saved, and the player file read back by the game's own reader holds it.
    const CTrophyRecord taken = t;
    const int hunts = record->hunts;
    hunt.Game()->RemoveAllAgents();
    EXPECT_EQ(record->hunts, hunts + 1);
    CHunterRecord kept;
    ASSERT_TRUE(hunt.ReadBackCurrentHunter(&kept)) << hunt.Why();
    EXPECT_EQ(kept.hunts, hunts + 1);
    ASSERT_EQ(kept.trophies.size(), 1u);
    const CTrophyRecord& read = kept.trophies[0];
    EXPECT_EQ(read.species, "Moose");
    EXPECT_EQ(read.gender, GENDER_MALE);
    EXPECT_EQ(read.weapon, "Bolt-Action .30-06");
    EXPECT_FLOAT_EQ(read.distance, taken.distance);
    EXPECT_EQ(read.credits, base);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(read.bonuses[i], taken.bonuses[i]) << "bonus " << i;
}
