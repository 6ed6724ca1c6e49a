/*
 * Checks how animals of several species come out of Init and how they settle once the world runs.
 * The fixture loads the "Test Pond" level, and its maker takes an animal through creation,
 * registration and Init, so the tests read back size, speed, body state, points, weight and log
 * lines. Fish, duck and bird are cast to their own class to reach their depth or altitude. Expert
 * mode and the map's depth belong to the shared world, so they are set before the animals they
 * should affect are made.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "agents/Animal.h"
#include "agents/Bird.h"
#include "agents/Duck.h"
#include "agents/Fish.h"
#include "engine/OrvelModelInstance.h"
#include "game/AttachmentSet.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
class AnimalTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use the game pointer
    // without checking it. The pointer is borrowed from the harness.
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        ASSERT_EQ(world.Load("Test Pond"), 1);
        game = world.Game();
    }
    // An animal of a species, registered and initialised; null when Init refused it.
    CAnimal* Make(const char* species, int gender, float size, float x = 0.0f, float z = 0.0f, int replica = 0) {
        // The lookup also fills in the profile's index, which the init record carries instead of a
        // pointer.
        int id = -1;
        CAnimalProfile* profile = world.Db()->GetAnimalProfile(species, &id);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the null return follows by hand.
        EXPECT_NE(profile, nullptr) << species;
        if (!profile) return nullptr;
        // The class is chosen by the profile's agent type; the static casts in the fish, duck and
        // bird tests rely on that.
        CAnimal* animal = CreateAnimal(profile->agentType);
        game->AddAgent(animal);
        // Set before Init, because a replica's body must come out of Init already marked as
        // driven.
        animal->SetRemote(replica);
        CAnimalInitRecord record;
        record.profileId = id;
        record.gender = gender;
        record.sizeFactor = size;
        record.x = x;
        record.z = z;
        if (animal->Init(record)) return animal;
        // An animal that Init refuses is already registered, so it is taken out again;
        // MissingModelsAreDataErrors checks that neither an agent nor a body stays behind.
        game->RemoveAgent(animal->GetId());
        return nullptr;
    }
    void Expert(int on) { world.Db()->GetPlayerProfile()->expertMode = on; }
    CWorldHarness world;
    CGame* game = nullptr;
};
}  // namespace

// The arguments are the base chance, the level's depth and its prey count. With a base of 0.5, a
// depth of 15000 gives a quarter of it, 0.125, and 20000 gives all of it, with no further rise at
// 40000. One prey more than 45 cuts the 20000 result to a tenth, 0.05, and the 15000 result to
// nothing.
TEST(AnimalSize, ExpertIncreaseChanceByLevelSizeAndPrey) {
    const struct {
        float depth;
        int prey;
        float chance;
    } table[] = {
        {9000, 30, 0.0f}, {15000, 30, 0.125f}, {15000, 46, 0.0f}, {20000, 46, 0.05f}, {20000, 45, 0.5f}, {40000, 10, 0.5f},
    };
    for (const auto& t : table) EXPECT_FLOAT_EQ(ExpertBiggerAnimalChance(0.5f, t.depth, t.prey), t.chance) << t.depth << " " << t.prey;
}

// The model scale runs from 0.85 at size 0 to 1.15 at size 1, which is 0.85 + 0.3 * size, so size
// 0.5 gives 1.0. Expert mode adds 0.1 to the senses and leaves the model alone. The top speed
// follows the model scale: 36 / 0.36 is 100 at scale 1 and 85 for the smallest deer.
TEST_F(AnimalTest, SizeScalesTheModelTheSensesAndTheSpeed) {
    const struct {
        float size;
        int expert;
        float model, senses;
    } table[] = {
        {0.0f, 0, 0.85f, 0.85f}, {0.0f, 1, 0.85f, 0.95f}, {1.0f, 0, 1.15f, 1.15f}, {1.0f, 1, 1.15f, 1.25f}, {0.5f, 0, 1.0f, 1.0f},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.size);
        Expert(t.expert);
        CAnimal* deer = Make("Deer", GENDER_MALE, t.size);
        ASSERT_NE(deer, nullptr);
        EXPECT_EQ(deer->GetSizeFactor(), t.size);   // used as given: no draw, no increase
        EXPECT_FLOAT_EQ(deer->GetModelScale(), t.model);
        EXPECT_FLOAT_EQ(deer->GetSenseScale(), t.senses);
        EXPECT_FLOAT_EQ(deer->GetBody()->GetState()->maxSpeed, 36.0f / 0.36f * t.model);
        float scale = 0;
        deer->GetModelInstance()->GetScale(&scale);
        EXPECT_FLOAT_EQ(scale, t.model);
    }
    Expert(0);
    // A negative size asks for a random draw. Points and weight then follow the drawn size
    // linearly: a size of 0.5 gives 25 points and a weight of 140.
    CAnimal* drawn = Make("Deer", GENDER_FEMALE, -1.0f);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GE(drawn->GetSizeFactor(), 0.0f);
    EXPECT_LE(drawn->GetSizeFactor(), 1.0f);
    EXPECT_EQ(drawn->GetInitRecord().sizeFactor, drawn->GetSizeFactor());
    EXPECT_EQ(drawn->GetPoints(), FloatToInt(10.0f + 30.0f * drawn->GetSizeFactor()));
    EXPECT_EQ(drawn->GetWeight(), FloatToInt(100.0f + 80.0f * drawn->GetSizeFactor()));
}

TEST_F(AnimalTest, ExpertHuntersMeetBiggerTrophiesOnBigLevels) {
    Expert(1);
    // The pond is 5120 deep: too small for any increase.
    ASSERT_NE(Make("Deer", GENDER_MALE, -1.0f), nullptr);
    EXPECT_TRUE(LogHas("Anti-cheat in practice. Using 0.00 chance instead 0.50."));
    // This must be checked before the loop below, which is expected to log that very text.
    EXPECT_FALSE(LogHas("will be increased"));
    // As deep as 20000 with few prey, half the animals of a trophy species grow, females too.
    game->mapCellsZ = 500;
    int grown = 0, records = 0, hares = 0;
    for (int i = 0; i < 60; ++i) {
        CAnimal* doe = Make("Deer", GENDER_FEMALE, -1.0f);
        ASSERT_NE(doe, nullptr);
        // The init record keeps the size as drawn, while GetSizeFactor includes the increase, so a
        // difference between them marks a grown animal.
        if (doe->GetSizeFactor() > doe->GetInitRecord().sizeFactor) ++grown;
        if (doe->GetSizeFactor() > 1.0f) ++records;
        CAnimal* hare = Make("Hare", GENDER_MALE, -1.0f);
        ASSERT_NE(hare, nullptr);
        if (hare->GetSizeFactor() > hare->GetInitRecord().sizeFactor) ++hares;
    }
    // At a chance of one half, about 30 of the 60 does should grow. The bounds leave nearly four
    // standard deviations on either side, so random draws rarely break them.
    EXPECT_GT(grown, 15);
    EXPECT_LT(grown, 45);
    EXPECT_EQ(hares, 0);
    EXPECT_TRUE(LogHas("Animal \"Deer\" female will be increased by a "));
    // Whether any doe passes size 1.0 depends on the draws, so the record line is expected just
    // when one did.
    if (records) {
        EXPECT_TRUE(LogHas("Animal \"Deer\" female is a world record with size "));
    }
    Expert(0);
}

TEST_F(AnimalTest, ALandAnimalStandsOnTheGroundWithItsBody) {
    CAnimal* deer = Make("Deer", GENDER_MALE, 0.5f, 100.0f, -200.0f);
    ASSERT_NE(deer, nullptr);
    const CPhysicsState* s = deer->GetBody()->GetState();
    EXPECT_EQ(s->snapToGround, 1);
    EXPECT_EQ(s->slideOnSlopes, 0);
    EXPECT_EQ(s->queryModel, game->GetLevelModel());
    EXPECT_EQ(s->queryFlag, 0);
    EXPECT_EQ(s->driven, 0);
    EXPECT_EQ(s->stepRate, 0.0f);
    EXPECT_EQ(s->landingDip, 0.0f);
    EXPECT_EQ(s->acceleration, 6.0f);
    EXPECT_EQ(s->friction, 4.0f);
    // The start heading is a whole number.
    EXPECT_EQ(std::floor(s->heading), s->heading);
    EXPECT_FLOAT_EQ(deer->GetBody()->GetPosition()[1], 17.0f);
    EXPECT_EQ(deer->GetAlignToGround(), 1);
    EXPECT_TRUE(IsAttachmentSet(deer->GetModelInstance()->GetCallback()));
    EXPECT_EQ(static_cast<CAttachmentSet*>(deer->GetModelInstance()->GetCallback())->GetCapacity(), 20);
    EXPECT_STREQ(deer->GetTypeName(), "Deer");
    EXPECT_FLOAT_EQ(std::sqrt(VectorDot(deer->GetMovementDirection(), deer->GetMovementDirection())), 1.0f);
    // A few seconds of the world later it still stands on the ground, wherever it went.
    for (int i = 0; i < 90; ++i) game->UpdateAgents(1.0f / 30.0f);
    EXPECT_NEAR(deer->GetBody()->GetPosition()[1], 17.0f, 0.01f);
    EXPECT_EQ(deer->GetBody()->IsOnGround(), 1);
    EXPECT_FALSE(game->HasFatalError());

    // A replica differs here in its driven flag, which is 0 for the local deer above.
    CAnimal* replica = Make("Deer", GENDER_MALE, 0.5f, 0, 0, 1);
    ASSERT_NE(replica, nullptr);
    EXPECT_EQ(replica->GetBody()->GetState()->driven, 1);
}

TEST_F(AnimalTest, MissingModelsAreDataErrors) {
    EXPECT_EQ(Make("Stag", GENDER_FEMALE, 0.5f), nullptr);
    EXPECT_TRUE(LogHas("Animal \"Stag\" doesn't have the gender \"FEMALE\" defined (missing model)."));
    // This drops the loaded models for the rest of the test, so the deer, whose profile does name
    // a male model, now fails for a different reason than the stag.
    world.Db()->FreeAnimalFiles();
    EXPECT_EQ(Make("Deer", GENDER_MALE, 0.5f), nullptr);
    EXPECT_TRUE(LogHas("Animal \"Deer\" doesn't have the model \"Data\\Models\\Animal.j3d\" loaded."));
    EXPECT_TRUE(game->GetAgentMap()->empty());
    EXPECT_EQ(game->GetPhysics()->GetBodyCount(), 0);
}

TEST_F(AnimalTest, AFishHoldsItsDepthInTheWater) {
    CAnimal* animal = Make("Trout", GENDER_MALE, -1.0f, 700.0f, 700.0f);
    ASSERT_NE(animal, nullptr);
    auto* fish = static_cast<CFish*>(animal);
    // The size was passed as -1, yet the trout gets exactly 1.0 instead of a draw.
    EXPECT_EQ(fish->GetSizeFactor(), 1.0f);
    EXPECT_GE(fish->GetSwimDepth(), 5.0f);
    EXPECT_LE(fish->GetSwimDepth(), 15.0f);
    EXPECT_EQ(fish->GetMinimumWaterDepth(), 10.0f);
    const CPhysicsState* s = fish->GetBody()->GetState();
    EXPECT_EQ(s->freeMoving, 1);
    EXPECT_EQ(s->gravity, 0);
    EXPECT_EQ(s->eyeHeight, 1.5f);
    EXPECT_EQ(s->snapToGround, 0);
    EXPECT_FLOAT_EQ(s->maxSpeed, 10.0f / 0.36f);
    EXPECT_TRUE(IsAttachmentSet(fish->GetModelInstance()->GetCallback()));
    for (int i = 0; i < 60; ++i) game->UpdateAgents(1.0f / 30.0f);
    EXPECT_EQ(fish->IsDead(), 0);
    // The water surface lies at -5, so a trout with a swim depth of 10 holds at -15. Two seconds
    // of frames show that it neither sinks nor rises.
    EXPECT_NEAR(fish->GetBody()->GetPosition()[1], -5.0f - fish->GetSwimDepth(), 0.01f);
}

TEST_F(AnimalTest, ADuckFloatsAndABirdFliesAboveTheGround) {
    CAnimal* duck = Make("Teal", GENDER_FEMALE, -1.0f, 700.0f, 700.0f);
    ASSERT_NE(duck, nullptr);
    EXPECT_EQ(static_cast<CDuck*>(duck)->GetDuckState(), 3);
    for (int i = 0; i < 30; ++i) game->UpdateAgents(1.0f / 30.0f);
    EXPECT_NEAR(duck->GetBody()->GetPosition()[1], -5.0f, 0.01f);   // swim depth 0: on the surface

    CAnimal* animal = Make("Hawk", GENDER_MALE, -1.0f, -300.0f, 300.0f);
    ASSERT_NE(animal, nullptr);
    auto* bird = static_cast<CBird*>(animal);
    // The model's "@die" node stands 6 above its origin.
    EXPECT_NEAR(bird->GetBaseHeight(), 6.0f - 0.7f + 10.0f, 1e-4f);
    EXPECT_NEAR(bird->GetFlightAltitude(), bird->GetBaseHeight() + 350.0f, 1e-4f);
    EXPECT_EQ(bird->GetBody()->GetState()->eyeHeight, 10.0f);
    EXPECT_EQ(bird->GetBody()->GetState()->headRoom, 0.0f);
    EXPECT_EQ(bird->GetType(-1), AGENT_BIRD);
    game->UpdateAgents(1.0f / 30.0f);
    EXPECT_NEAR(bird->GetBody()->GetPosition()[1], bird->GetFlightAltitude(), 0.01f);
    EXPECT_EQ(bird->IsDead(), 0);
}
