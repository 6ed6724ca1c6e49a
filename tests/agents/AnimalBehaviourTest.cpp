#include <cmath>
#include "agents/Animal.h"
#include "data/AISettings.h"
#include "engine/VectorMath.h"
#include "tests/agents/AnimalWorld.h"

namespace {
class AnimalBehaviourTest : public AnimalWorldTest {};
}  // namespace

// The behaviour draw reads the row of the animal's gender and the day period; with a scripted
// draw the running sum picks the first positive weight it reaches.
TEST_F(AnimalBehaviourTest, BehavioursAreDrawnByTheWeightsOfGenderAndDayPeriod) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    CAnimalProfile* p = Elk();
    const struct {
        const char* what;
        float row[BEHAVIOUR_COUNT];
        int draw;
        int wounded;
        int expected;
    } table[] = {
        {"all weights 0", {0, 0, 0, 0, 0, 0}, 16000, 0, BEHAVIOUR_ROAM},
        {"all weights 0, draw 0", {0, 0, 0, 0, 0, 0}, 0, 0, BEHAVIOUR_ROAM},
        {"draw 0 takes the first", {0.2f, 0.3f, 0.5f, 0, 0, 0}, 0, 0, BEHAVIOUR_ROAM},
        {"draw 0 never takes a weight of 0", {0, 0.3f, 0.5f, 0, 0, 0}, 0, 0, BEHAVIOUR_REST},
        {"the full draw takes the last counting one", {0.2f, 0.3f, 0.5f, 0, 0, 0}, 32767, 0, BEHAVIOUR_EAT},
        {"the full draw skips trailing zeros", {0.2f, 0.3f, 0, 0, 0, 0}, 32767, 0, BEHAVIOUR_REST},
        {"the middle", {0.25f, 0.25f, 0.25f, 0.25f, 0, 0}, 16384, 0, BEHAVIOUR_EAT},
        {"wounded: only ROAM and REST count", {0.1f, 0.1f, 0.8f, 0, 0, 0}, 32767, 1, BEHAVIOUR_REST},
        {"wounded with only EAT weighted", {0, 0, 1.0f, 0, 0, 0}, 32767, 1, BEHAVIOUR_ROAM},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.what);
        for (int b = 0; b < BEHAVIOUR_COUNT; ++b) p->behaviourWeights[GENDER_MALE][DAY_DAWN][b] = t.row[b];
        ASSERT_EQ(game->SetTimeOfDay(7, 0, 0.0f), 1);
        elk->SetWounded(t.wounded);
        CScriptedRand::Set({t.draw, 16000});
        elk->RandomizeBehavior(BEHAVIOUR_COUNT);
        EXPECT_EQ(elk->GetCurrentBehaviour(), t.expected);
        EXPECT_GE(elk->GetNextBehaviourTime(), 60.0f);
        EXPECT_LE(elk->GetNextBehaviourTime(), 120.0f);
    }
    elk->SetWounded(0);
    // Each period reads its own row.
    const int hours[DAY_PERIOD_COUNT] = {7, 10, 13, 16};
    const int behaviours[DAY_PERIOD_COUNT] = {BEHAVIOUR_REST, BEHAVIOUR_EAT, BEHAVIOUR_FUN, BEHAVIOUR_ROAM};
    for (int d = 0; d < DAY_PERIOD_COUNT; ++d)
        for (int b = 0; b < BEHAVIOUR_COUNT; ++b) p->behaviourWeights[GENDER_MALE][d][b] = b == behaviours[d] ? 1.0f : 0.0f;
    for (int d = 0; d < DAY_PERIOD_COUNT; ++d) {
        ASSERT_EQ(game->SetTimeOfDay(hours[d], 0, 0.0f), 1);
        CScriptedRand::Set({20000});
        elk->RandomizeBehavior(BEHAVIOUR_COUNT);
        EXPECT_EQ(elk->GetCurrentBehaviour(), behaviours[d]) << hours[d];
    }
    EXPECT_FALSE(game->HasFatalError());
}

// The action tables of ROAM, REST and EAT with the animal's state: on water and wounded
// animals draw only from what they may do.
TEST_F(AnimalBehaviourTest, ActionsAreDrawnFromWhatTheAnimalMayDo) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    const struct {
        const char* what;
        int behaviour;
        int onWater, wounded;
        int draw;
        int expected;
    } table[] = {
        {"ROAM, draw 0", BEHAVIOUR_ROAM, 0, 0, 0, ANIMAL_ACTION_WALK},
        {"ROAM, full draw", BEHAVIOUR_ROAM, 0, 0, 32767, ANIMAL_ACTION_STOP},
        {"ROAM on water, full draw", BEHAVIOUR_ROAM, 1, 0, 32767, ANIMAL_ACTION_RUN},
        {"REST, draw 0", BEHAVIOUR_REST, 0, 0, 0, ANIMAL_ACTION_REST},
        {"REST on water: only WALK", BEHAVIOUR_REST, 1, 0, 0, ANIMAL_ACTION_WALK},
        {"REST on water, full draw", BEHAVIOUR_REST, 1, 0, 32767, ANIMAL_ACTION_WALK},
        {"EAT, full draw", BEHAVIOUR_EAT, 0, 0, 32767, ANIMAL_ACTION_EAT},
        {"EAT wounded, full draw: STOP", BEHAVIOUR_EAT, 0, 1, 32767, ANIMAL_ACTION_STOP},
        {"EAT wounded, draw 0: WALK", BEHAVIOUR_EAT, 0, 1, 0, ANIMAL_ACTION_WALK},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.what);
        elk->SetBehaviour(t.behaviour);
        elk->SetOnWater(t.onWater, t.onWater ? 1.0f : -1.0f);
        elk->SetWounded(t.wounded);
        elk->SetCurrentAction(ANIMAL_ACTION_COUNT);
        elk->SetNextActionTime(0.0f);
        elk->SetNextBehaviourTime(100.0f);
        CScriptedRand::Set({t.draw, 16000});
        elk->SetFrameTime(1.0f / 30.0f);
        elk->Think();
        EXPECT_EQ(elk->GetCurrentAction(), t.expected);
        EXPECT_GE(elk->GetNextActionTime(), 5.0f);
        EXPECT_LE(elk->GetNextActionTime(), 10.0f);
    }

    // A wounded animal eating gets a new action the next frame, drawn from WALK and STOP.
    elk->SetOnWater(0, -1.0f);
    elk->SetWounded(0);
    elk->SetBehaviour(BEHAVIOUR_EAT);
    elk->SetCurrentAction(ANIMAL_ACTION_EAT);
    elk->SetNextActionTime(8.0f);
    elk->SetWounded(1);
    CScriptedRand::Set({32767});
    elk->Think();
    EXPECT_EQ(elk->GetCurrentAction(), ANIMAL_ACTION_STOP);
}

// The pace each action sets, and whether a moving animal looks for a new direction.
TEST_F(AnimalBehaviourTest, EachActionSetsItsPace) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    const struct {
        int action;
        float factor;
    } table[] = {
        {ANIMAL_ACTION_WALK, 0.1f}, {ANIMAL_ACTION_TROT, 0.4f}, {ANIMAL_ACTION_RUN, 1.0f},  // RUN ignores its Speed of 0.8
        {ANIMAL_ACTION_STOP, 0.0f}, {ANIMAL_ACTION_REST, 0.0f}, {ANIMAL_ACTION_EAT, 0.0f},  {ANIMAL_ACTION_DRINK, 0.0f},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(ANIMAL_ACTION_NAMES[t.action]);
        elk->SetBehaviour(BEHAVIOUR_FUN);   // keeps the action it has
        elk->SetNextBehaviourTime(100.0f);
        elk->SetCurrentAction(t.action);
        elk->SetClock(50.0f);
        elk->SetNextDirectionTime(10.0f);   // due
        elk->Think();
        EXPECT_FLOAT_EQ(elk->GetBody()->GetControl(PHYS_SPEED), t.factor);
        if (t.factor == 0.0f) {
            EXPECT_EQ(elk->GetNextDirectionTime(), 10.0f);
            EXPECT_EQ(elk->GetBody()->GetControl(PHYS_FORWARD), 0.0f);
        } else {
            EXPECT_GE(elk->GetNextDirectionTime(), 60.0f);
            EXPECT_LE(elk->GetNextDirectionTime(), 70.0f);
            EXPECT_EQ(elk->GetBody()->GetControl(PHYS_FORWARD), 1.0f);
        }
    }
    // A replica only takes the pace of the action the server gives it.
    CTestAnimal* replica = MakeElk(100.0f, 0.0f, GENDER_MALE, 1);
    ASSERT_NE(replica, nullptr);
    replica->SetAction(ANIMAL_ACTION_TROT);
    replica->Think();
    EXPECT_FLOAT_EQ(replica->GetBody()->GetControl(PHYS_SPEED), 0.4f);
    EXPECT_EQ(replica->GetBody()->GetControl(PHYS_FORWARD), 0.0f);
    EXPECT_EQ(replica->GetCurrentBehaviour(), BEHAVIOUR_COUNT);
}

// A new animal's first frame draws a behaviour and an action; a living elk walks about.
TEST_F(AnimalBehaviourTest, ANewAnimalStartsItsDayAndMoves) {
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 15.0f;
    CAnimalProfile* p = Elk();
    for (int b = 0; b < BEHAVIOUR_COUNT; ++b) p->behaviourWeights[GENDER_MALE][DAY_DAWN][b] = b == BEHAVIOUR_ROAM ? 1.0f : 0.0f;
    ASSERT_EQ(game->SetTimeOfDay(7, 0, 0.0f), 1);
    CTestAnimal* elk = MakeElk(0.0f, -600.0f);
    ASSERT_NE(elk, nullptr);
    EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_COUNT);
    EXPECT_EQ(elk->GetCurrentAction(), ANIMAL_ACTION_COUNT);
    Step(1);
    EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_ROAM);
    EXPECT_NE(elk->GetCurrentAction(), ANIMAL_ACTION_COUNT);
    const float start[3] = {elk->GetBody()->GetPosition()[0], 0.0f, elk->GetBody()->GetPosition()[2]};
    Step(30 * 60);
    EXPECT_GT(Distance2D(start, elk->GetBody()->GetPosition()), 100.0f);
    EXPECT_FALSE(game->HasFatalError());
}

// The animal's data errors end the game in order (logged, exit code 1) with their two lines.
TEST_F(AnimalBehaviourTest, DataErrorsEndTheGameWithTheirTwoLines) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    ASSERT_EQ(game->SetTimeOfDay(13, 0, 0.0f), 1);
    CBoneTranslation* bones = elk->GetBoneRecord();
    ASSERT_NE(bones, nullptr);

    // A behaviour without the animation it needs.
    const auto fights = bones->resources[ANIMAL_ACTION_FIGHT];
    bones->resources[ANIMAL_ACTION_FIGHT].clear();
    elk->SetCurrentAction(ANIMAL_ACTION_WALK);
    elk->RandomizeBehavior(BEHAVIOUR_FIGHT);
    bones->resources[ANIMAL_ACTION_FIGHT] = fights;
    EXPECT_TRUE(game->HasFatalError());
    EXPECT_EQ(elk->GetCurrentAction(), ANIMAL_ACTION_WALK);
    const std::vector<std::string> errors = LogLines("E: ");
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[errors.size() - 2], "ANIMAL BEHAVIOR ERROR: (animal \"Elk\", gender \"MALE\", day-time \"noon\")");
    EXPECT_EQ(errors.back(), "To use behavior status FIGHT, the animation FIGHT is required.");

    // DIVE is no action of a walking animal; on a replica the server's value is refused quietly.
    game->fatalError = 0;
    game->running = 1;
    elk->SetAction(ANIMAL_ACTION_DIVE);
    EXPECT_TRUE(game->HasFatalError());
    EXPECT_EQ(elk->GetCurrentAction(), ANIMAL_ACTION_WALK);
    EXPECT_EQ(LogLines("E: ").back(), "Use of non-implemented action! (DIVE)");
    CTestAnimal* replica = MakeElk(100.0f, 0.0f, GENDER_MALE, 1);
    ASSERT_NE(replica, nullptr);
    game->fatalError = 0;
    for (int action : {int(ANIMAL_ACTION_DIVE), 13, 200, -1}) replica->SetAction(action);
    EXPECT_FALSE(game->HasFatalError());
    EXPECT_EQ(replica->GetCurrentAction(), ANIMAL_ACTION_COUNT);
    replica->SetAction(ANIMAL_ACTION_RUN);
    EXPECT_EQ(replica->GetCurrentAction(), ANIMAL_ACTION_RUN);
}

// The drink cycle: a strong wish to eat sends the animal looking for water; it walks to the
// shallows it found, drinks, and its old ground mark comes back.
TEST_F(AnimalBehaviourTest, AnEatingAnimalFindsWaterWalksThereAndDrinks) {
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 15.0f;
    CAnimalProfile* p = Elk();
    p->avoidWater = AVOID_WATER_ALWAYS;
    for (int d = 0; d < DAY_PERIOD_COUNT; ++d)
        for (int b = 0; b < BEHAVIOUR_COUNT; ++b) p->behaviourWeights[GENDER_MALE][d][b] = b == BEHAVIOUR_EAT ? 0.9f : 0.0f;
    ASSERT_EQ(game->SetTimeOfDay(7, 0, 0.0f), 1);
    // East of the pond, facing it: the searches' headings are drawn, one of them finds it.
    CTestAnimal* elk = MakeElk(-500.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    const float mark[3] = {-400.0f, 0.0f, 0.0f};
    elk->SetNearbyMark(mark);
    Step(1);
    EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_EAT);
    EXPECT_TRUE(elk->IsLookingForWater());
    bool found = false, drank = false;
    for (int frame = 0; frame < 30 * 240 && !drank; ++frame) {
        Step(1);
        found |= elk->IsWaterFound() != 0;
        if (elk->IsWaterFound()) {
            EXPECT_EQ(elk->IsKeptNearMark(), 1);
            EXPECT_LT(elk->GetNearbyMark()[0], -700.0f);
        }
        drank = elk->GetCurrentAction() == ANIMAL_ACTION_DRINK;
    }
    EXPECT_TRUE(found);
    ASSERT_TRUE(drank);
    EXPECT_EQ(elk->IsDrinkDoneToday(), 1);
    EXPECT_EQ(elk->IsLookingForWater(), 0);
    EXPECT_EQ(elk->IsWaterFound(), 0);
    EXPECT_EQ(elk->IsOnWater(), 1);
    EXPECT_GT(elk->GetWaterHeightToGround(), 0.0f);
    EXPECT_LE(elk->GetWaterHeightToGround(), 2.0f);
    EXPECT_EQ(elk->GetNearbyMark()[0], -400.0f);
    // Once a day: it never looks for water again.
    elk->RandomizeBehavior(BEHAVIOUR_COUNT);
    EXPECT_EQ(elk->IsLookingForWater(), 0);
}
