#include <cmath>
#include "agents/Animal.h"
#include "data/BoneTranslation.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "tests/agents/AnimalWorld.h"

namespace {
class AnimalAnimationTest : public AnimalWorldTest {
protected:
    // One pose of the animal: weights and frames as the blend leaves them.
    void Pose(CTestAnimal* elk, float dt = 1.0f / 30.0f) {
        elk->SetFrameTime(dt);
        elk->RunOneShotWeights();
        elk->RunBlend();
    }
    COrvelResource* Entry(CTestAnimal* elk, int action, int i) { return elk->GetBoneRecord()->resources[action][static_cast<size_t>(i)]; }
};
}  // namespace

// With only its WALK animation the animal is always posed by WALK at full weight.
TEST_F(AnimalAnimationTest, TheFirstGaitIsTheBasePose) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    CBoneTranslation* bones = elk->GetBoneRecord();
    CBoneTranslation saved = *bones;
    for (int a = 1; a < ANIMAL_ACTION_COUNT; ++a) {
        bones->resources[a].clear();
        bones->animationIds[a].clear();
    }
    elk->SetVisible(1);
    for (int action : {int(ANIMAL_ACTION_WALK), int(ANIMAL_ACTION_REST), int(ANIMAL_ACTION_RUN)}) {
        elk->SetCurrentAction(action);
        for (int frame = 0; frame < 5; ++frame) {
            elk->plays.clear();
            Pose(elk);
            ASSERT_EQ(elk->plays.size(), 1u);
            EXPECT_EQ(elk->plays[0].animation, saved.resources[ANIMAL_ACTION_WALK][0]);
            EXPECT_EQ(elk->plays[0].weight, 1.0f);
        }
    }
    *bones = saved;
}

// A standing animal fades STOP in over 0.2 s even while its action is WALK; gaits play at the
// body's pace; a rate of 0 holds the frame.
TEST_F(AnimalAnimationTest, GaitsFollowThePaceOfTheBody) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    elk->SetCurrentAction(ANIMAL_ACTION_WALK);
    elk->SetSpeedRatio(0.0f);
    for (int frame = 1; frame <= 6; ++frame) {
        Pose(elk);
        EXPECT_NEAR(elk->State(ANIMAL_ACTION_STOP, 0).weight, std::min(1.0f, frame * 5.0f / 30.0f), 1e-5f) << frame;
    }
    EXPECT_EQ(elk->State(ANIMAL_ACTION_STOP, 0).weight, 1.0f);

    // TROT (Speed 0.4, 8 frames, AnimFPS 30: 64 / 30 frames a second at full pace).
    const struct {
        float ratio;
        float share;
    } table[] = {{0.1f, 0.25f}, {0.2f, 0.5f}, {0.4f, 1.0f}, {0.8f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.ratio);
        elk->SetCurrentAction(ANIMAL_ACTION_TROT);
        elk->SetSpeedRatio(t.ratio);
        CAnimationState& trot = elk->State(ANIMAL_ACTION_TROT, 0);
        trot.framePosition = 0.0f;
        const float before = trot.runningFrames;
        Pose(elk, 0.05f);
        EXPECT_NEAR(trot.runningFrames - before, 64.0f / 30.0f * t.share * 0.05f, 1e-4f);
    }
    // AnimFPS 0: the frame holds and stays a number.
    Elk()->actions[ANIMAL_ACTION_TROT].animFPS = 0.0f;
    CAnimationState& trot = elk->State(ANIMAL_ACTION_TROT, 0);
    const float held = trot.framePosition;
    for (int frame = 0; frame < 10; ++frame) Pose(elk);
    EXPECT_EQ(trot.framePosition, held);
    EXPECT_TRUE(std::isfinite(trot.runningFrames));
}

// The death fall by the class of the killing area; the DIE weight comes up and the fall stops on
// its last frame.
TEST_F(AnimalAnimationTest, TheDeathFallFollowsTheHitArea) {
    const struct {
        int entries;
        int cause;
        int expected;
    } table[] = {
        {2, HIT_AREA_HEAD, 0}, {3, HIT_AREA_HEAD, 2}, {3, HIT_AREA_LUNGS, 1}, {3, HIT_AREA_TAIL, 0}, {3, HIT_AREA_COUNT, 0},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(std::to_string(t.entries) + " entries, cause " + std::to_string(t.cause));
        CTestAnimal* elk = MakeElk();
        ASSERT_NE(elk, nullptr);
        CBoneTranslation* bones = elk->GetBoneRecord();
        const auto resources = bones->resources[ANIMAL_ACTION_DIE];
        const auto maps = bones->animationIds[ANIMAL_ACTION_DIE];
        bones->resources[ANIMAL_ACTION_DIE].resize(static_cast<size_t>(t.entries));
        bones->animationIds[ANIMAL_ACTION_DIE].resize(static_cast<size_t>(t.entries));
        elk->Die(t.cause, 10.0f, -1);
        EXPECT_EQ(elk->GetDeathFallEntry(), t.expected);
        elk->SetVisible(1);
        for (int frame = 0; frame < 30 * 15; ++frame) {
            elk->plays.clear();
            Pose(elk);
        }
        const CAnimationState& die = elk->State(ANIMAL_ACTION_DIE, 0);
        EXPECT_EQ(die.weight, 1.0f);
        EXPECT_EQ(die.framePosition, static_cast<float>(resources[static_cast<size_t>(t.expected)]->GetCount() - 1));
        bool played = false;
        for (const auto& play : elk->plays) played |= play.animation == resources[static_cast<size_t>(t.expected)];
        EXPECT_TRUE(played);
        bones->resources[ANIMAL_ACTION_DIE] = resources;
        bones->animationIds[ANIMAL_ACTION_DIE] = maps;
        game->RemoveAgent(elk->GetId());
    }
}

// Nothing goes to the engine for an animal out of view; the frames still advance.
TEST_F(AnimalAnimationTest, AnAnimalOutOfViewSendsNothingToTheEngine) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    elk->SetCurrentAction(ANIMAL_ACTION_RUN);
    elk->SetSpeedRatio(1.0f);
    const float point[3] = {100.0f, 0.0f, 100.0f};
    elk->SetLookAtTarget(point, 5.0f);
    elk->StartLookAround();
    elk->SetVisible(0);
    for (int frame = 0; frame < 20; ++frame) {
        Pose(elk);
        elk->RunLookAt();
        elk->RunTail();
    }
    EXPECT_TRUE(elk->plays.empty());
    EXPECT_TRUE(elk->rotatedBones.empty());
    EXPECT_GT(elk->State(ANIMAL_ACTION_RUN, 0).runningFrames, 0.0f);
    elk->SetVisible(1);
    Pose(elk);
    elk->RunLookAt();
    EXPECT_FALSE(elk->plays.empty());
    EXPECT_FALSE(elk->rotatedBones.empty());
}

// The look-at turns the head toward its point, a target behind gives -90 at full weight, and
// it fades out over its duration; a look-around is 8 to 11 head moves 0.2 s apart.
TEST_F(AnimalAnimationTest, TheHeadTurnsTowardItsPointAndLooksAround) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    Step(1);
    float m[9], p[3];
    elk->GetModelInstance()->GetOrientation(m);
    elk->GetModelInstance()->GetPosition(p);
    const float behind[3] = {p[0] - m[6] * 100.0f, p[1], p[2] - m[8] * 100.0f};
    elk->SetLookAtTarget(behind, 2.0f);
    elk->SetFrameTime(1.0f / 30.0f);
    elk->RunLookAt();
    EXPECT_NEAR(elk->GetLookAtYawTarget(), -90.0f, 1e-3f);
    const float right[3] = {p[0] + m[0] * 100.0f, p[1], p[2] + m[2] * 100.0f};
    elk->SetLookAtTarget(right, 2.0f);
    elk->RunLookAt();
    EXPECT_NEAR(elk->GetLookAtYawTarget(), 90.0f, 1e-3f);
    for (int frame = 0; frame < 61; ++frame) elk->RunLookAt();
    EXPECT_EQ(elk->IsLookAtActive(), 0);
    EXPECT_EQ(elk->GetLookAtWeight(), 0.0f);

    for (int draw : {0, 1, 2, 3}) {
        CScriptedRand::Set({draw, 16000});
        elk->StartLookAround();
        EXPECT_EQ(elk->GetHeadTurnCount(), 8 + draw);
    }
    CAnimal::randomSource = &OrvelRand;
    int moves = 0;
    float last = -1.0f;
    for (int frame = 0; frame < 30 * 4; ++frame) {
        elk->SetClock(static_cast<float>(frame) / 30.0f);
        const int before = elk->GetHeadTurnCount();
        elk->RunLookAt();
        if (elk->GetHeadTurnCount() != before) {
            ++moves;
            const float now = static_cast<float>(frame) / 30.0f;
            if (last >= 0.0f) {
                EXPECT_GT(now - last, 0.2f);
            }
            last = now;
        }
    }
    EXPECT_EQ(moves, 11);
    EXPECT_EQ(elk->GetHeadTurnCount(), 0);
    for (int frame = 0; frame < 60; ++frame) elk->RunLookAt();
    EXPECT_NEAR(elk->GetHeadPitch(), 0.0f, 0.5f);
}

// Roll and tail stay 0 at walking pace and lean into turns above it.
TEST_F(AnimalAnimationTest, RollAndTailOnlyAboveWalkingPace) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    elk->SetFrameTime(1.0f / 30.0f);
    elk->GetBody()->SetControl(PHYS_TURN, 8.0f);
    for (float ratio : {0.0f, 0.05f, 0.099f}) {
        elk->SetSpeedRatio(ratio);
        for (int frame = 0; frame < 30; ++frame) {
            elk->RunRoll();
            elk->RunTail();
        }
        EXPECT_EQ(elk->GetRoll(), 0.0f) << ratio;
        EXPECT_EQ(elk->GetTailAngle(), 0.0f) << ratio;
    }
    elk->SetSpeedRatio(1.0f);
    for (int frame = 0; frame < 300; ++frame) {
        elk->RunRoll();
        elk->RunTail();
    }
    EXPECT_LT(elk->GetRoll(), 0.0f);
    EXPECT_GE(elk->GetRoll(), -20.0f);
    EXPECT_LT(elk->GetTailAngle(), 0.0f);
    EXPECT_GE(elk->GetTailAngle(), -7.5f);
}

// A death fall of a single frame counts as played: the carcass's controls go to 0, never to a
// number divided by 0.
TEST_F(AnimalAnimationTest, ADeathFallOfOneFrameCountsAsPlayed) {
    CTestAnimal* elk = MakeElk();
    ASSERT_NE(elk, nullptr);
    CBoneTranslation* bones = elk->GetBoneRecord();
    const auto resources = bones->resources[ANIMAL_ACTION_DIE];
    const auto maps = bones->animationIds[ANIMAL_ACTION_DIE];
    ASSERT_EQ(Entry(elk, ANIMAL_ACTION_FIGHT, 0)->GetCount(), 1);
    bones->resources[ANIMAL_ACTION_DIE] = {Entry(elk, ANIMAL_ACTION_FIGHT, 0)};
    bones->animationIds[ANIMAL_ACTION_DIE] = {bones->animationIds[ANIMAL_ACTION_FIGHT][0]};
    elk->Die(HIT_AREA_HEAD, 10.0f, -1);
    for (int c = 0; c < PHYS_CHANNEL_COUNT; ++c) elk->GetBody()->SetControl(c, 1.0f);
    elk->SetFrameTime(1.0f / 30.0f);
    elk->UpdateWoundedState();
    for (int c = 0; c < PHYS_CHANNEL_COUNT; ++c) EXPECT_EQ(elk->GetBody()->GetControl(c), 0.0f) << c;
    Pose(elk);
    EXPECT_TRUE(std::isfinite(elk->State(ANIMAL_ACTION_DIE, 0).framePosition));
    bones->resources[ANIMAL_ACTION_DIE] = resources;
    bones->animationIds[ANIMAL_ACTION_DIE] = maps;
}
