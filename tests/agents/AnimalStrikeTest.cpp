// An animal's strike on another animal: it kills outright, and the hit line shows its damage as
// a number, not as the out-of-range answer of the rounding.
#include <gtest/gtest.h>
#include <string>
#include "agents/Animal.h"
#include "game/PhysicsBody.h"
#include "tests/agents/AnimalWorld.h"

namespace {
class AnimalStrikeTest : public AnimalWorldTest {};

int CountLines(const std::string& text) {
    int n = 0;
    for (const char* prefix : {"E: ", "W: ", "N: ", "D: "})
        for (const std::string& line : LogLines(prefix))
            if (line.find(text) != std::string::npos) ++n;
    return n;
}
}   // namespace

TEST_F(AnimalStrikeTest, AStrikeKillsTheTargetAndLogsTheLargestDamage) {
    CTestAnimal* attacker = MakeElk(0.0f, 0.0f);
    ASSERT_NE(attacker, nullptr);
    const float* at = attacker->GetBody()->GetPosition();
    CTestAnimal* target = MakeElk(at[0] + 15.0f, at[2], GENDER_FEMALE);
    ASSERT_NE(target, nullptr);
    const float* there = target->GetBody()->GetPosition();
    const float dx = there[0] - at[0], dz = there[2] - at[2];
    ASSERT_LT(dx * dx + dz * dz, 400.0f);   // within striking reach

    const int wrong = CountLines("damage: -2147483648");
    attacker->StartAttack(target, 0);
    ASSERT_EQ(attacker->GetAttackTarget(), target);
    attacker->SetFrameTime(0.01f);
    attacker->UpdateAttack();
    EXPECT_TRUE(target->IsDead());
    EXPECT_TRUE(LogHas("Animal \"Elk\" hit: Lungs damage: 2147483647 dist: 2m"));
    EXPECT_EQ(CountLines("damage: -2147483648"), wrong);
}

// Ordinary damages print rounded as before; values past the int range print as its largest.
TEST_F(AnimalStrikeTest, HitDamagesPastTheIntRangePrintAsItsLargest) {
    struct {
        float damage;
        const char* shown;
    } cases[] = {{12.5f, "damage: 12 dist"},
                 {2147483520.0f, "damage: 2147483520 dist"},
                 {3.4028235e38f, "damage: 2147483647 dist"}};
    CTestAnimal* hunterStandIn = MakeElk(-300.0f, 0.0f);
    ASSERT_NE(hunterStandIn, nullptr);
    for (const auto& c : cases) {
        CTestAnimal* elk = MakeElk(300.0f, 0.0f);
        ASSERT_NE(elk, nullptr);
        const int before = CountLines(c.shown);
        elk->Hit(nullptr, c.damage, 100.0f, hunterStandIn, HIT_AREA_TAIL);
        EXPECT_EQ(CountLines(c.shown), before + 1) << c.damage;
        game->RemoveAgent(elk->GetId());
    }
}
