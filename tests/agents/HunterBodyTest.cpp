#include <cmath>
#include <cstring>
#include <vector>
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "data/AISettings.h"
#include "data/HunterProfile.h"
#include "engine/OrvelResource.h"
#include "game/MathHelpers.h"
#include "engine/Random.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
// An animal that only counts the hunter's noises it hears.
class CListener : public CAnimal {
public:
    void HearSound(const float*, int soundType, CAgent*, float) override { heard.push_back(soundType); }
    int Count(int type) const {
        int n = 0;
        for (int t : heard) n += t == type;
        return n;
    }
    std::vector<int> heard;
};
constexpr int WALK_FOOTSTEP = 0, JUMP = 4;
}  // namespace

class HunterBodyTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        h = Spawn({});
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h->GetSkeleton(), nullptr);
        hunt.Step(3);   // on the ground
        ASSERT_EQ(h->GetBody()->IsOnGround(), 1);
        // The listener is a real moose 20 units away: a bull would strike and knock the hunter out.
        db->GetPlayerProfile()->dangerousAnimals = 0;
        int id = -1;
        CAnimalProfile* moose = db->GetAnimalProfile("Moose", &id);
        ASSERT_NE(moose, nullptr);
        listener = new CListener;
        game->AddAgent(listener);
        CAnimalInitRecord init;
        init.profileId = id;
        init.x = 20.0f;
        init.z = 0.0f;
        ASSERT_EQ(listener->Init(init), 1);
    }
    CHunter* h = nullptr;
    CListener* listener = nullptr;
};

TEST_F(HunterBodyTest, AFastViewTurnDragsTheModelHeadingThenTheSquareLawFollows) {
    h->modelHeading = 0.0f;
    h->GetBody()->SetYaw(120.0f);
    h->AdvanceTime(1.0f / 30.0f);
    h->UpdateLookBones();
    const float first = h->modelHeading;
    EXPECT_GE(std::fabs(AngleDiff(first, 0.0f)), 31.0f);
    const float d = AngleDiff(120.0f, first);
    EXPECT_LE(d, 89.0f);
    h->UpdateLookBones();
    const float step = std::fabs(AngleDiff(h->modelHeading, first));
    EXPECT_NEAR(step, d * d / 30.0f * 0.075f * std::sqrt(0.1f), 1e-3f);
    // The upper body makes up the rest of the turn.
    EXPECT_NEAR(h->spineTwist + h->headTwist, AngleDiff(120.0f, h->modelHeading), 1e-3f);
}

// The look bones are kept by index from the last frame: on another model (a bear's, with Neck
// and Head where the hunter's are and no spine or arms) they turn what a lookup by name turns.
TEST_F(HunterBodyTest, TheLookTurnsTheBonesOfTheModelItHasByName) {
    h->firstPerson = 0;
    // A steady look: the same turns frame after frame.
    h->GetBody()->SetPitch(20.0f);
    h->smoothedPitch = 20.0f;
    h->modelHeading = h->GetBody()->GetYaw();
    h->AdvanceTime(1.0f / 30.0f);
    h->UpdateLookBones();
    const CPhysicsState state = *h->GetBody()->GetState();
    const float yaw = h->GetBody()->GetYaw();
    h->Release();
    ASSERT_EQ(h->Create(state, "Data\\Animals\\BrownBear\\Male.j3d"), 1);
    h->GetBody()->SetPitch(20.0f);
    h->GetBody()->SetYaw(yaw);
    COrvelSkeleton* bear = h->GetSkeleton();
    ASSERT_NE(bear, nullptr);
    ASSERT_GT(bear->GetBoneCount(), 6);
    ASSERT_EQ(bear->FindBone("Spine1"), -1);
    // As if the bear's skeleton stood where the hunter's was in memory: still another skeleton.
    h->lookBonesOn = bear;
    auto pose = [&] {
        g_pRender->UpdateScene(-1);   // a frame's turns start afresh
        h->UpdateLookBones();
        std::vector<float> m;
        for (int b = 0; b < bear->GetBoneCount(); ++b) m.insert(m.end(), bear->GetBoneMatrix(b), bear->GetBoneMatrix(b) + 9);
        return m;
    };
    const std::vector<float> kept = pose();
    for (int& index : h->lookBones) index = -1;   // every bone looked up by name again
    h->lookBonesOn = nullptr;
    const std::vector<float> found = pose();
    ASSERT_EQ(kept.size(), found.size());
    EXPECT_EQ(std::memcmp(kept.data(), found.data(), kept.size() * sizeof(float)), 0);
    const std::vector<float> again = pose();   // the bones kept from the last frame on the same skeleton
    ASSERT_EQ(again.size(), found.size());
    EXPECT_EQ(std::memcmp(again.data(), found.data(), again.size() * sizeof(float)), 0);
    // The head did turn.
    const float* head = bear->GetBoneMatrix(bear->FindBone("Head"));
    EXPECT_NE(head[4], 1.0f);
}

// The look's turns are those of each bone's own frame from its angles, the arms' too.
TEST_F(HunterBodyTest, TheLookTurnsEachBoneByItsOwnAngles) {
    h->firstPerson = 0;
    h->aimBlend = 0.0f;
    h->lean = 20.0f;
    h->GetBody()->SetPitch(-15.0f);
    h->smoothedPitch = 5.0f;
    h->modelHeading = h->GetBody()->GetYaw() + 30.0f;
    h->AdvanceTime(1.0f / 30.0f);
    COrvelSkeleton* sk = h->GetSkeleton();
    auto pose = [&] {
        std::vector<float> m;
        for (int b = 0; b < sk->GetBoneCount(); ++b) m.insert(m.end(), sk->GetBoneMatrix(b), sk->GetBoneMatrix(b) + 9);
        return m;
    };
    g_pRender->UpdateScene(-1);
    h->UpdateLookBones();
    const std::vector<float> looked = pose();
    ASSERT_NE(h->spineTwist, 0.0f);
    ASSERT_NE(h->bendPitch, 0.0f);
    g_pRender->UpdateScene(-1);
    const float g = h->lean * 0.2f;
    const struct { const char* bone; float pitch, heading; } turns[] = {
        {"Spine1", h->bendPitch, -0.25f * h->spineTwist - g}, {"Spine2", h->bendPitch, -0.25f * h->spineTwist - g},
        {"Spine3", h->bendPitch, -0.25f * h->spineTwist - g}, {"Neck", h->bendPitch, -0.25f * h->spineTwist - g},
        {"Head", h->bendPitch + h->headPitch, -h->headTwist - g},
        {"R UpperArm", -4.0f * h->bendPitch, 0.0f}, {"L UpperArm", -4.0f * h->bendPitch, 0.0f}};
    for (const auto& t : turns) {
        const int bone = sk->FindBone(t.bone);
        ASSERT_GE(bone, 0) << t.bone;
        float m[9];
        DegreesToUVN(t.pitch, t.heading, 0.0f, m);
        sk->SetBoneRotation(bone, m);
    }
    const std::vector<float> plain = pose();
    ASSERT_EQ(looked.size(), plain.size());
    EXPECT_EQ(std::memcmp(looked.data(), plain.data(), plain.size() * sizeof(float)), 0);
}

TEST_F(HunterBodyTest, StandingAndCrouchingBlendTheirStopsInHalfASecond) {
    h->firstPerson = 0;
    for (int i = 0; i < 15; ++i) {
        h->AdvanceTime(1.0f / 30.0f);
        h->UpdateStanceBlends();
        h->ApplyBodyAnimations();
    }
    EXPECT_FLOAT_EQ(h->animations[HUNTER_ANIM_STOP].weight, 1.0f);
    EXPECT_FLOAT_EQ(h->animations[HUNTER_ANIM_CROUCH_STOP].weight, 0.0f);
    EXPECT_FLOAT_EQ(h->animations[HUNTER_ANIM_WALK].weight, 1.0f);
    h->crouched = 1;
    for (int i = 0; i < 15; ++i) {
        h->AdvanceTime(1.0f / 30.0f);
        h->UpdateStanceBlends();
        h->ApplyBodyAnimations();
    }
    EXPECT_FLOAT_EQ(h->animations[HUNTER_ANIM_CROUCH_STOP].weight, 1.0f);
    EXPECT_NEAR(h->animations[HUNTER_ANIM_STOP].weight, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(h->animations[HUNTER_ANIM_WALK].weight, 1.0f);
    // A profile that gives an animation no speed holds its frame instead of racing off.
    db->GetHunterProfile()->animFPS[HUNTER_ANIM_WALK] = 0.0f;
    h->crouched = 0;
    const float frame = h->animations[HUNTER_ANIM_WALK].frame;
    h->ApplyBodyAnimations();
    EXPECT_FLOAT_EQ(h->animations[HUNTER_ANIM_WALK].frame, frame);
}

TEST_F(HunterBodyTest, WalkingBackwardsStillFiresTheListedFootstepFrames) {
    h->firstPerson = 0;
    h->wasOnGround = 1;
    const int n = db->hunterModels.animations[HUNTER_ANIM_WALK]->GetCount();
    ASSERT_GT(n, 15);
    CHunterAnimState& walk = h->animations[HUNTER_ANIM_WALK];
    // Backwards across frame 15 of the second cycle, then across nothing listed.
    walk.previousCycle = static_cast<float>(n) + 16.0f;
    walk.cycle = static_cast<float>(n) + 14.0f;
    h->UpdateFootsteps();
    EXPECT_EQ(listener->Count(WALK_FOOTSTEP), 1);
    walk.previousCycle = static_cast<float>(n) + 14.0f;
    walk.cycle = static_cast<float>(n) + 12.0f;
    h->UpdateFootsteps();
    EXPECT_EQ(listener->Count(WALK_FOOTSTEP), 1);
    // A landing is a jump step.
    h->wasOnGround = 0;
    h->UpdateFootsteps();
    EXPECT_EQ(listener->Count(JUMP), 1);
}

TEST_F(HunterBodyTest, InFirstPersonEveryHalfWalkCycleIsAStep) {
    ASSERT_EQ(h->firstPerson, 1);
    ASSERT_TRUE(hunt.SetScript("1 key 17 down\n"));
    int halves = 0;
    float last = h->GetBody()->GetWalkPhase();
    listener->heard.clear();
    for (int i = 0; i < 90; ++i) {
        hunt.Step(1);
        const float phase = h->GetBody()->GetWalkPhase();
        if ((phase < 0.5f) != (last < 0.5f)) ++halves;
        last = phase;
    }
    EXPECT_GE(halves, 2);
    EXPECT_EQ(listener->Count(WALK_FOOTSTEP), halves);
    EXPECT_FLOAT_EQ(h->GetBody()->GetState()->stepRate, 2.5f);
}

TEST_F(HunterBodyTest, FootprintsFollowTheLocalHuntersTracking) {
    for (float tracking : {1.0f, 0.0f}) {
        h->skills[SKILL_TRACKING] = tracking;
        OrvelSrand(7);
        int prints = 0;
        const int steps = 4000;
        for (int i = 0; i < steps; ++i) {
            const int foot = h->nextFoot;
            h->PlayFootstep("Walk", 4, WALK_FOOTSTEP);
            prints += h->nextFoot != foot;
        }
        EXPECT_NEAR(static_cast<float>(prints) / steps, 0.25f + 0.5f * tracking, 0.03f) << tracking;
    }
}

TEST_F(HunterBodyTest, AScentKillerWithoutDurationEndsAtOnce) {
    CAISettings* ai = db->GetAISettings();
    ai->values[AI_SCENT_KILLER_TIME] = 0.0f;
    CHunter* other = Spawn({}, 50.0f, 50.0f);
    ASSERT_NE(other, nullptr);
    other->ApplyScentKiller();
    other->AdvanceTime(1.0f / 30.0f);
    other->UpdateAfterPhysics();
    EXPECT_EQ(other->GetScentFactor(), 0.0f);
    // With a duration the strength falls linearly from 1.
    ai->values[AI_SCENT_KILLER_TIME] = 10.0f;
    CHunter* third = Spawn({}, 60.0f, 60.0f);
    ASSERT_NE(third, nullptr);
    third->ApplyScentKiller();
    third->AdvanceTime(1.0f);
    third->UpdateAfterPhysics();
    third->UpdateAfterPhysics();
    EXPECT_NEAR(third->GetScentFactor(), 0.9f, 1e-5f);
}
