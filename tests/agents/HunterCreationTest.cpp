/*
 * Creates hunters from a player record and a list of item names, then checks what they end up
 * with: model, hands, carried and selectable items, bag limits and skills. Further tests change
 * those skills or the shared settings in place and read how far the hunter is seen and heard.
 * Since Spawn reads the record and the database, changes meant for creation have to come before
 * it. The last test makes a remote hunter, which gets less than a local one.
 */
#include <cmath>
#include "data/HunterProfile.h"
#include "tests/agents/HunterTestSupport.h"
#include "tests/game/WorldFixture.h"

namespace {
// Keeps the order of the items, so a comparison with a list also checks the order in which they
// were added.
std::vector<std::string> CarriedNames(CHunter* h) {
    std::vector<std::string> names;
    for (CItem* item : h->items) names.push_back(item->GetProfile()->name);
    return names;
}
}  // namespace

// The animal rule removes only the ATV, and the rule against vehicles removes the horse as well.
// The watch and the wind indicator come after the items asked for.
TEST_F(HuntTest, CarriedItemsFollowTheLevelsVehicleRule) {
    const struct {
        int rule;
        std::vector<std::string> carried;
    } table[] = {
        {VEHICLE_RULE_NONE_GIVEN, {"ATV", "Scope 4x32", "Horse", "Compass", "Watch", "Wind Direction"}},
        {VEHICLE_RULE_ANIMALS, {"Scope 4x32", "Horse", "Compass", "Watch", "Wind Direction"}},
        {VEHICLE_RULE_NO_VEHICLES, {"Scope 4x32", "Compass", "Watch", "Wind Direction"}},
    };
    for (const auto& t : table) {
        // The rule is applied while the items are created, so it has to be set before Spawn.
        db->levelVehicleRules[static_cast<size_t>(level)] = t.rule;
        CHunter* h = Spawn({"ATV", "Scope 4x32", "Horse", "Compass"});
        ASSERT_NE(h, nullptr) << t.rule;
        EXPECT_EQ(CarriedNames(h), t.carried) << "rule " << t.rule;
        // The scope is not Useable: it is carried but never in hand; the first Useable one is.
        for (CItem* item : h->selectableItems) EXPECT_NE(item->GetProfile()->name, "Scope 4x32");
        // Everything carried except the scope can be selected: in the first row that is five of
        // six.
        EXPECT_EQ(h->GetSelectableItemCount(), static_cast<int>(t.carried.size()) - 1);
        EXPECT_EQ(h->selectedItem, 0);
        game->RemoveAgent(h->GetId());
    }
}

TEST_F(HuntTest, ModelIsFoundWithoutRegardToCaseAndAMissingOneFails) {
    Record()->model = "bOB";
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->modelIndex, db->GetHunterProfile()->FindModel("Bob"));
    EXPECT_NE(h->GetModelInstance(), nullptr);
    EXPECT_NE(h->GetHandsInstance(), nullptr);
    // The local hunter always carries the watch and the wind indicator.
    EXPECT_EQ(CarriedNames(h), (std::vector<std::string>{"Watch", "Wind Direction"}));
    Record()->model = "Nobody";
    EXPECT_EQ(Spawn({}), nullptr);
    EXPECT_TRUE(LogHas("Hunter model named \"Nobody\" not found."));
    // The valid model is put back so that the next failure can come only from the unknown item.
    Record()->model = "Bob";
    EXPECT_EQ(Spawn({"No Such Thing"}), nullptr);
    EXPECT_TRUE(LogHas("Could not find item \"No Such Thing\" profile!"));
    EXPECT_TRUE(LogHas("Could not create hunter items!"));
}

// A Presence of 0.6 lifts the other abilities by 0.1. Weapon skills get no such lift, and each
// total is limited to 1.
TEST_F(HuntTest, SkillsTakeTheItemsBonusesAndThePresenceLift) {
    CItemProfile* boots = AddItemProfile(db, "Test Boots", ITEM_BASE, 0);
    boots->hunterSkillBonus[ITEM_BONUS_ALWAYS][ABILITY_HARDINESS] = 0.05f;
    CItemProfile* cloak = AddItemProfile(db, "Test Cloak", ITEM_BASE, 1);
    cloak->hunterSkillBonus[ITEM_BONUS_ACTIVE][ABILITY_STEALTH] = 0.2f;
    cloak->weaponSkillBonus[ITEM_BONUS_ACTIVE][WEAPON_SKILL_BOW] = 0.5f;
    CHunterRecord* r = Record();
    r->abilities[ABILITY_TRACKING] = 0.95f;
    r->abilities[ABILITY_HARDINESS] = 0.15f;
    r->abilities[ABILITY_STEALTH] = 0.0f;
    r->abilities[ABILITY_PRESENCE] = 0.6f;
    r->weaponSkills[WEAPON_SKILL_BOW] = 0.7f;
    CHunter* h = Spawn({"Test Boots", "Test Cloak"});
    ASSERT_NE(h, nullptr);
    float s[SKILL_COUNT];
    h->GetSkills(s);
    EXPECT_FLOAT_EQ(s[SKILL_TRACKING], 1.0f);      // 0.95 + 0.1, limited
    EXPECT_FLOAT_EQ(s[SKILL_HARDINESS], 0.3f);     // 0.15 + 0.05 + 0.1
    const float stealth = s[SKILL_STEALTH];   // 0.1 from Presence and what the watch and indicator give
    EXPECT_GE(stealth, 0.1f);
    // Still the record's own value: the cloak is not up yet, so its 0.5 does not count.
    EXPECT_FLOAT_EQ(s[SKILL_BOW], 0.7f);
    // The cloak's ACTIVE bonuses count only while it is in hand and up.
    h->selectableItems[0]->SetRaised();
    h->GetSkills(s);
    EXPECT_FLOAT_EQ(s[SKILL_STEALTH], stealth + 0.2f);
    // 0.7 + 0.5 would be 1.2, and the limit makes it 1.
    EXPECT_FLOAT_EQ(s[SKILL_BOW], 1.0f);
    // GetSkills fills only the caller's array. The hunter's own skills field keeps the value from
    // before the cloak was raised.
    EXPECT_FLOAT_EQ(h->skills[SKILL_STEALTH], stealth);
}

TEST_F(HuntTest, MoverRadiusAndNoiseFactorNeverFallBelowZero) {
    CAISettings* ai = db->GetAISettings();
    ASSERT_NE(ai, nullptr);
    // The bundled factor keeps a fully stealthy hunter visible, if barely.
    EXPECT_GT((*ai)[AI_SIGHT_MOVER_RADIUS_STEALTH], 0.0f);
    EXPECT_LT((*ai)[AI_SIGHT_MOVER_RADIUS_STEALTH], 1.0f);
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    CPhysicsBody* body = h->GetBody();
    // Indexed by mover state. No row uses the third state, so its place stays 0.
    const float mover[4] = {(*ai)[AI_MOVER_RADIUS + MOVER_STOPPED], (*ai)[AI_MOVER_RADIUS + MOVER_WALKING], 0.0f,
                            (*ai)[AI_MOVER_RADIUS + MOVER_RUNNING]};
    const struct {
        float speed;      // units per second
        float channel6;   // 1.0 runs
        int expert;
        float stealth;
        float stealthFactor;
        int moverState;
        float factor;     // of the state's radius, x10 for metres to units
    } table[] = {
        {0.0f, 0.33f, 0, 0.0f, 0.5f, MOVER_STOPPED, 10.0f},
        {10.0f, 0.33f, 0, 0.0f, 0.5f, MOVER_WALKING, 10.0f},
        {10.0f, 1.0f, 0, 0.0f, 0.5f, MOVER_RUNNING, 10.0f},
        {10.0f, 1.0f, 1, 0.0f, 0.5f, MOVER_RUNNING, 10.0f * (*ai)[AI_SIGHT_EXPERT_MODE_RADIUS_BOOST]},
        {10.0f, 0.33f, 0, 0.5f, 0.5f, MOVER_WALKING, 7.5f},
        {10.0f, 0.33f, 0, 1.0f, 15.0f, MOVER_WALKING, 0.0f},   // 1 - 15 would be negative
    };
    for (const auto& t : table) {
        db->GetPlayerProfile()->expertMode = t.expert;
        ai->values[AI_SIGHT_MOVER_RADIUS_STEALTH] = t.stealthFactor;
        h->skills[SKILL_STEALTH] = t.stealth;
        // With Presence at 0 only the row's stealth counts. In the fifth row that is 1 - 0.5 x 0.5
        // = 0.75, and times 10 it gives 7.5.
        h->skills[SKILL_PRESENCE] = 0.0f;
        const float v[3] = {0.0f, 0.0f, t.speed};
        body->SetVelocity(v);
        // Takes the speed from the velocity just set, so it has to follow SetVelocity.
        h->UpdateSpeed();
        // This channel, not the speed, tells running from walking: the second and third rows both
        // move at 10 units per second.
        body->SetControl(PHYS_SPEED, t.channel6);
        EXPECT_FLOAT_EQ(h->GetMoverRadius(1), mover[t.moverState] * t.factor) << t.speed << " " << t.stealth;
        EXPECT_GE(h->GetMoverRadius(1), 0.0f);
    }
    db->GetPlayerProfile()->expertMode = 0;
    ai->values[AI_SOUND_RADIUS_STEALTH] = 2.0f;
    h->skills[SKILL_STEALTH] = 1.0f;
    // 1 - 1 x 2 would be -1 and is held at 0. With argument 0, as in the next check, stealth is
    // left out and the factor stays 1.
    EXPECT_FLOAT_EQ(h->GetNoiseFactor(1), 0.0f);
    EXPECT_FLOAT_EQ(h->GetNoiseFactor(0), 1.0f);
    // In a vehicle stealth does not help, and the engine is heard in full.
    CStandInHolder atv(h, AddItemProfile(db, "Test ATV", ITEM_VEHICLE, 1), ITEM_VEHICLE);
    h->SetHolder(&atv);
    body->SetControl(PHYS_SPEED, 0.33f);
    // On foot both results would now be 0, since the factors are still 15 for sight and 2 for
    // sound: 1 - 0.5 x 15 is below zero and 1 - 0.5 x 2 is zero.
    h->skills[SKILL_STEALTH] = 0.5f;
    EXPECT_FLOAT_EQ(h->GetMoverRadius(1), mover[MOVER_WALKING] * 10.0f);
    EXPECT_FLOAT_EQ(h->GetNoiseFactor(1), 1.0f);
    h->SetHolder(nullptr);
}

TEST_F(HuntTest, BagLimitsComeFromThePreyList) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    // A fatal check, because the lines below read the first entry.
    ASSERT_GE(h->bagLimits.size(), 1u);
    EXPECT_STREQ(h->bagLimits[0].name, "Moose");
    EXPECT_EQ(h->bagLimits[0].malesLeft, 1);
    EXPECT_EQ(h->bagLimits[0].femalesLeft, 1);
    EXPECT_EQ(h->bagLimits[0].totalLeft, 2);
    EXPECT_EQ(h->action, HUNTER_ACTION_NONE);
    EXPECT_EQ(h->IsHuntNullified(), 0);
}

TEST_F(HuntTest, AReplicaIsDrivenFromOutsideAndOwnsTheRecordMadeForIt) {
    const int32_t stats[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The remote hunter gets just the items named here; the watch and the wind indicator are not
    // added.
    CHunter* r = game->SpawnRemoteHunter(7, 42, "Other", "Kate", {"Compass"}, {0}, {nullptr}, stats);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->IsRemote(), 1);
    EXPECT_EQ(r->GetRemoteId(), 42);
    EXPECT_EQ(r->GetClientId(), 7);
    EXPECT_EQ(r->GetHandsInstance(), nullptr);
    EXPECT_EQ(r->hudIcons[HUD_ICON_BG1], -1);
    EXPECT_EQ(r->firstPerson, 0);
    EXPECT_EQ(r->GetBody()->GetState()->driven, 1);
    EXPECT_EQ(CarriedNames(r), (std::vector<std::string>{"Compass"}));
    EXPECT_EQ(r->GetPlayerRecord()->name, "Other");
    // A model the profile lacks: nothing is left in the registry.
    const size_t agents = game->GetAgentMap()->size();
    EXPECT_EQ(game->SpawnRemoteHunter(8, 43, "Nobody", "NoModel", {}, {}, {}, nullptr), nullptr);
    EXPECT_EQ(game->GetAgentMap()->size(), agents);
    // Messages and action texts are the local player's only.
    r->ShowMessage("hello");
    EXPECT_STREQ(r->message, "");
    game->RemoveAgent(r->GetId());
}
