#include <algorithm>
#include <cmath>
#include <string>
#include "items/Weapon.h"
#include "tests/agents/HunterTestSupport.h"

// Whole hunts in the game's own frame, played by an input script on the null backend, with a
// hunter who carries one weapon only: he raises it, shoots a bull moose standing ahead of him,
// walks up to the carcass, takes the trophy with key 0, and the saved player file read back
// holds it with the weapon's name and bonus.

namespace {
struct tagWeaponHunt {
    const char* weapon;
    int bonusEntry;   // in the trophy record's bonus list
    int bonus;
    float range;      // world units from the hunter to the moose
};

// Bonus entries of a trophy record: the compound bow's and the shotgun's.
constexpr int BONUS_COMPOUND_BOW = 4, BONUS_SHOTGUN = 6, BONUS_CLEAN_KILL = 2;

void PrintTo(const tagWeaponHunt& c, std::ostream* out) { *out << c.weapon; }

class WeaponHuntEndToEnd : public ::testing::TestWithParam<tagWeaponHunt> {};

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
}  // namespace

TEST_P(WeaponHuntEndToEnd, TheHunterTakesAMooseAndItsTrophyWithTheWeaponsBonus) {
    const tagWeaponHunt& c = GetParam();
    CHuntHarness hunt;
    ASSERT_TRUE(hunt.Ok()) << hunt.Why();
    ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
    // Level ground: the eye line runs through the chest of a standing moose.
    float x = 0.0f, z = 0.0f;
    ASSERT_TRUE(hunt.FindLevelGround(c.range + 10.0f, &x, &z));
    CAnimal* moose = hunt.SpawnAnimal("Moose", GENDER_MALE, 1.0f, x, z + c.range);
    ASSERT_NE(moose, nullptr);
    CHuntHarness::HoldStill(moose, 1);
    moose->GetBody()->SetYaw(90.0f);   // broadside
    hunt.Step(2);
    float chest[3];
    ASSERT_TRUE(hunt.BonePosition(moose, "Chest", chest));

    CHunterRecord* record = hunt.Db()->GetCurrentHunt();
    record->items = {c.weapon};
    record->selectedItems = {0};
    const float heading = std::atan2(chest[0] - x, chest[2] - z) * 57.2957795f;
    CHunter* hunter = hunt.SpawnLocalHunter(x, z, heading);
    ASSERT_NE(hunter, nullptr);
    int weapons = 0;
    for (int i = 0; i < hunter->GetItemCount(); ++i) weapons += hunter->GetItem(i)->GetType(1) == ITEM_WEAPON;
    ASSERT_EQ(weapons, 1);
    const float eye = std::hypot(chest[0] - x, chest[2] - z) * 0.1f;   // metres, on the ground
    const int mooseId = moose->GetId();
    const int base = moose->GetPoints();

    // Key 1 raises the weapon; the first button press aims (draws the bow), the second shoots.
    ASSERT_TRUE(hunt.SetScript("10 key 2 down\n12 key 2 up\n60 button 0 down\n62 button 0 up\n"
                               "120 button 0 down\n122 button 0 up\n"));
    for (int i = 0; i < 200 && moose->GetHitCount() == 0; ++i) hunt.Step(1);
    ASSERT_GE(moose->GetHitCount(), 1) << "the shot did not reach the moose";
    for (int i = 0; i < 40 * 30 && !moose->IsDead(); ++i) hunt.Step(1);
    ASSERT_TRUE(moose->IsDead());
    EXPECT_EQ(moose->GetKiller(), hunter);
    // One shot: the shotgun's pellets count once for the animal they struck.
    EXPECT_EQ(moose->GetHitCount(), 1);
    CHuntHarness::HoldStill(moose, 0);

    // Walk up ("Move Forward" is W) until the trophy is offered, then press 0.
    ASSERT_TRUE(hunt.SetScript("1 key 17 down\n400 key 17 up\n"));
    int offered = 0;
    for (int i = 0; i < 420 && !offered; ++i) {
        hunt.Step(1);
        offered = std::string(hunter->actionText) == "AVAILABLE ACTION: Get Moose trophy" && hunter->actionTarget == mooseId;
    }
    ASSERT_TRUE(offered) << "no trophy offered after the walk";
    ASSERT_TRUE(hunt.SetScript("1 key 17 up\n2 key 11 down\n4 key 11 up\n"));
    hunt.Step(20);

    EXPECT_EQ(hunt.Game()->GetAgent(mooseId), nullptr);
    ASSERT_EQ(hunter->GetTrophies()->size(), 1u);
    const CTrophyRecord taken = hunter->GetTrophies()->front();
    EXPECT_EQ(taken.weapon, c.weapon);
    EXPECT_EQ(taken.bonuses[c.bonusEntry], c.bonus);
    EXPECT_NEAR(taken.distance, eye, 1.0f);   // from the eye, not from the segment that struck
    EXPECT_EQ(taken.bonuses[BONUS_CLEAN_KILL], 25);
    EXPECT_TRUE(HasLine(hunt.Messages(), "Congratulations \"Tester\"!"));

    // The hunt ends: the player file read back with the game's reader holds the trophy.
    hunt.Game()->RemoveAllAgents();
    CHunterRecord kept;
    ASSERT_TRUE(hunt.ReadBackCurrentHunter(&kept)) << hunt.Why();
    ASSERT_EQ(kept.trophies.size(), 1u);
    const CTrophyRecord& read = kept.trophies[0];
    EXPECT_EQ(read.species, "Moose");
    EXPECT_EQ(read.gender, GENDER_MALE);
    EXPECT_EQ(read.weapon, c.weapon);
    EXPECT_FLOAT_EQ(read.distance, taken.distance);
    EXPECT_EQ(read.credits, base);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(read.bonuses[i], taken.bonuses[i]) << "bonus " << i;
}

INSTANTIATE_TEST_SUITE_P(BowAndShotgun, WeaponHuntEndToEnd,
                         ::testing::Values(tagWeaponHunt{"Compound Bow", BONUS_COMPOUND_BOW, 150, 150.0f},
                                           tagWeaponHunt{"Pump Shotgun 12 Gauge", BONUS_SHOTGUN, 75, 100.0f}),
                         [](const ::testing::TestParamInfo<tagWeaponHunt>& info) {
                             return info.index == 0 ? std::string("CompoundBow") : std::string("PumpShotgun");
                         });
