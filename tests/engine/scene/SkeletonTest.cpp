#include "tests/engine/scene/SceneFixture.h"
#include <cmath>
#include <cstring>
#include <vector>
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/scene/AnimationData.h"
#include "engine/scene/SceneMath.h"

// Bones, bone maps and the blending of animation layers.

namespace {
// An arm: Root at the origin, Upper at y 10, Lower at y 20 (child of Upper), and a Tail bone.
const char* kArm = "J3D 1\n"
                   "bone Root - 0 0 0\n"
                   "bone Upper Root 0 10 0\n"
                   "bone Lower Upper 0 20 0\n"
                   "bone Tail Root 0 0 -5\n"
                   "part Hand box min -1 19 -1 max 1 21 1 bone Lower\n"
                   "part TailTip box min -0.5 -0.5 -7 max 0.5 0.5 -5 bone Tail\n";
// Upper turns 90 degrees about z over frames 0..10; Tail moves up by 4.
const char* kBend = "SKL 1\n"
                    "frames 11 rate 10\n"
                    "key Upper 0 rot 0 0 0\n"
                    "key Upper 10 rot 0 0 90\n"
                    "key Tail 0 rot 0 0 0 move 0 0 0\n"
                    "key Tail 10 rot 0 0 0 move 0 4 0\n";
const char* kOther = "J3D 1\nbone Root - 0 0 0\nbone Upper Root 0 3 0\npart P box min -1 -1 -1 max 1 1 1 bone Upper\n";
}  // namespace

class CSkeletonTest : public CSceneFixture {
protected:
    void SetUp() override {
        CSceneFixture::SetUp();
        Put("Data\\Arm.j3d", kArm);
        Put("Data\\Other.j3d", kOther);
        Put("Data\\Bend.skl", kBend);
        anim = world->GetResourceObject(world->LoadResource("Data\\Bend.skl"));
        ASSERT_NE(anim, nullptr);
    }
    COrvelSkeleton* Skeleton(int handle) { return static_cast<COrvelSkeleton*>(world->GetModelInstance(handle)->GetComponent(0)); }
    COrvelResource* anim = nullptr;
};

TEST_F(CSkeletonTest, FrameArithmeticOfAnAnimation) {
    EXPECT_EQ(anim->GetCount(), 11);
    EXPECT_EQ(anim->GetWidth(), 10);   // rate
    const CAnimationData* a = anim->GetAnimation();
    ASSERT_NE(a, nullptr);
    const int upper = a->FindTrack("upper");
    ASSERT_GE(upper, 0);
    float q[4], m[3];
    // Between keys the rotation runs evenly: frame 5 is 45 degrees.
    a->Sample(upper, 5, q, m);
    EXPECT_NEAR(q[2], std::sin(22.5f * 3.14159265f / 180), 1e-4f);
    // A fractional frame blends its two neighbours.
    float q4[4], q5[4];
    a->Sample(upper, 4.5f, q, m);
    a->Sample(upper, 4, q4, m);
    a->Sample(upper, 5, q5, m);
    EXPECT_GT(q[2], q4[2]);
    EXPECT_LT(q[2], q5[2]);
    // Frames beyond the range hold the ends.
    float qEnd[4], qPast[4];
    a->Sample(upper, 10, qEnd, m);
    a->Sample(upper, 99, qPast, m);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(qEnd[i], qPast[i]);
    a->Sample(upper, -3, q, m);
    EXPECT_NEAR(q[3], 1.0f, 1e-6f);
    a->Sample(a->FindTrack("Tail"), 5, q, m);
    EXPECT_NEAR(m[1], 2.0f, 1e-5f);
}

TEST_F(CSkeletonTest, BoneMapOfOneInstanceServesEveryInstanceOfTheModel) {
    const int first = Place("Data\\Arm.j3d");
    COrvelSkeleton* s1 = Skeleton(first);
    tagBoneMap* map = s1->AddAnimation(anim, 0, nullptr);
    ASSERT_NE(map, nullptr);
    world->ReleaseModel(first);   // the map outlives the instance it was made on

    const int a = Place("Data\\Arm.j3d", 100, 0, 0);
    const int b = Place("Data\\Arm.j3d", -100, 0, 0);
    COrvelSkeleton* sa = Skeleton(a);
    COrvelSkeleton* sb = Skeleton(b);
    ASSERT_TRUE(sa->PlayAnimation(map, anim, 10, 10, 0, 1));
    ASSERT_TRUE(sb->PlayAnimation(map, anim, 0, 0, 0, 1));
    const int lower = sa->FindBone("Lower");
    // a: Upper turned 90 degrees about z, so Lower (10 above Upper) swings to -x.
    EXPECT_NEAR(sa->GetBonePosition(lower)[0], -10.0f, 1e-4f);
    EXPECT_NEAR(sa->GetBonePosition(lower)[1], 10.0f, 1e-4f);
    EXPECT_NEAR(sa->GetBonePosition(sa->FindBone("Tail"))[1], 4.0f, 1e-4f);
    // b keeps the rest pose.
    EXPECT_NEAR(sb->GetBonePosition(lower)[0], 0.0f, 1e-4f);
    EXPECT_NEAR(sb->GetBonePosition(lower)[1], 20.0f, 1e-4f);

    // The map belongs to its model: another model refuses it.
    const int other = Place("Data\\Other.j3d");
    EXPECT_EQ(Skeleton(other)->PlayAnimation(map, anim, 0, 1, 0.5f, 1), 0);
    // And it is one FastAlloc block the program may free itself.
    FastFree(map);
}

TEST_F(CSkeletonTest, LayersBlendByWeightAndTheFirstOfAFrameStartsAfresh) {
    const int h = Place("Data\\Arm.j3d");
    COrvelSkeleton* s = Skeleton(h);
    tagBoneMap* all = s->AddAnimation(anim, 0, nullptr);
    tagBoneMap* upperOnly = s->AddAnimation(anim, 2, "Lower");   // Lower and below: no track of this animation
    EXPECT_EQ(upperOnly, nullptr);
    tagBoneMap* fromRoot = s->AddAnimation(anim, 2, "Upper");    // Upper and Lower, not Tail
    ASSERT_NE(fromRoot, nullptr);
    EXPECT_EQ(s->AddAnimation(anim, 2, "NoSuchBone"), nullptr);
    const int lower = s->FindBone("Lower"), tail = s->FindBone("Tail");

    ASSERT_TRUE(s->PlayAnimation(all, anim, 0, 0, 0, 1));
    ASSERT_TRUE(s->PlayAnimation(all, anim, 10, 10, 0, 0.5f));   // half way to 90 degrees
    EXPECT_NEAR(s->GetBonePosition(lower)[0], -10 * std::sin(45 * 3.14159265f / 180), 1e-3f);
    EXPECT_NEAR(s->GetBonePosition(tail)[1], 2.0f, 1e-4f);

    // Blend between frames a and b of one layer.
    world->UpdateScene(-1);
    ASSERT_TRUE(s->PlayAnimation(all, anim, 0, 10, 0.5f, 1));
    EXPECT_NEAR(s->GetBonePosition(lower)[0], -10 * std::sin(45 * 3.14159265f / 180), 1e-3f);

    // After an update the next first layer starts from the rest pose: the upper-body map
    // leaves the tail at rest.
    world->UpdateScene(-1);
    ASSERT_TRUE(s->PlayAnimation(fromRoot, anim, 10, 10, 0, 1));
    EXPECT_NEAR(s->GetBonePosition(tail)[1], 0.0f, 1e-4f);
    EXPECT_NEAR(s->GetBonePosition(lower)[0], -10.0f, 1e-4f);

    // An extra turn of a bone composes with the pose for this frame.
    const float quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};   // 90 degrees about z
    s->SetBoneRotation(s->FindBone("Upper"), quarter);
    EXPECT_NEAR(s->GetBonePosition(lower)[1], 0.0f, 1e-4f);   // 180 degrees in all: pointing down
    world->UpdateScene(-1);
    ASSERT_TRUE(s->PlayAnimation(fromRoot, anim, 0, 0, 0, 1));
    EXPECT_NEAR(s->GetBonePosition(lower)[1], 20.0f, 1e-4f);   // a new frame forgets the extra turn

    EXPECT_EQ(s->PlayAnimation(all, nullptr, 0, 0, 0, 1), 0);
    EXPECT_EQ(s->PlayAnimation(nullptr, anim, 0, 0, 0, 1), 0);
    s->RemoveAnimation(all);
    s->RemoveAnimation(fromRoot);
}

TEST_F(CSkeletonTest, BonesByNameIndexAndNearness) {
    const int h = Place("Data\\Arm.j3d", 50, 0, 0);
    COrvelSkeleton* s = Skeleton(h);
    EXPECT_EQ(s->GetBoneCount(), 4);
    EXPECT_EQ(s->FindBone("LOWER"), 2);
    EXPECT_EQ(s->FindBone("Missing"), -1);
    EXPECT_STREQ(s->GetBoneName(1), "Upper");
    EXPECT_EQ(s->GetBoneName(4), nullptr);
    EXPECT_EQ(s->GetBonePosition(-1), nullptr);
    const float nearLower[3] = {51, 19, 0};   // world: the model stands at x 50
    EXPECT_EQ(s->FindNearestBone(nearLower, 0), 2);
    const float nearTail[3] = {50, 0, -6};
    EXPECT_EQ(s->FindNearestBone(nearTail, 0), 3);
    // Nearness is to a bone's parts, not to its joint: close to the Upper joint (y 10) but
    // nearer the hand, the point belongs to Lower, whose joint is ten units away.
    const float byUpper[3] = {50, 12, 0};
    EXPECT_EQ(s->FindNearestBone(byUpper, 0), 2);
    // Marks ride on the nearest bone.
    const float dir[3] = {0, 0, 1};
    const int mark = s->ProjectMark(nearLower, 0.5f, dir, -1);
    ASSERT_GE(mark, 0);
    EXPECT_EQ(s->GetMarks()[mark].bone, 2);
    s->RemoveMark(mark);
    EXPECT_EQ(s->GetMarks()[mark].used, 0);
}

// A layer blending two frames poses every track from both: each bone where its own samples of
// the two frames, blended, put it.
TEST_F(CSkeletonTest, ALayerBetweenTwoFramesPosesEveryTrackFromBoth) {
    const int h = Place("Data\\Arm.j3d");
    COrvelSkeleton* s = Skeleton(h);
    tagBoneMap* all = s->AddAnimation(anim, 0, nullptr);
    ASSERT_NE(all, nullptr);
    const CAnimationData* a = anim->GetAnimation();
    const int upperTrack = a->FindTrack("Upper"), tailTrack = a->FindTrack("Tail");
    const int lower = s->FindBone("Lower"), tail = s->FindBone("Tail");
    struct {
        float frameA, frameB, blend;
    } cases[] = {{0, 10, 0.5f}, {2, 7, 0.25f}, {9.5f, 3.25f, 0.75f}, {4, 4, 0.3f}, {-1, 12, 0.6f}, {6.5f, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameA << " to " << c.frameB << " at " << c.blend);
        world->UpdateScene(-1);
        ASSERT_TRUE(s->PlayAnimation(all, anim, c.frameA, c.frameB, c.blend, 1));
        float qa[4], qb[4], q[4], ma[3], mb[3], r[9];
        a->Sample(upperTrack, c.frameA, qa, ma);
        a->Sample(upperTrack, c.frameB, qb, mb);
        scenemath::QuatBlend(qa, qb, c.blend, q);
        scenemath::QuatToMatrix(q, r);
        // Lower stands 10 along Upper's turned y axis from Upper's joint at y 10.
        EXPECT_NEAR(s->GetBonePosition(lower)[0], 10 * r[3], 1e-4f);
        EXPECT_NEAR(s->GetBonePosition(lower)[1], 10 + 10 * r[4], 1e-4f);
        a->Sample(tailTrack, c.frameA, qa, ma);
        a->Sample(tailTrack, c.frameB, qb, mb);
        EXPECT_NEAR(s->GetBonePosition(tail)[1], ma[1] + (mb[1] - ma[1]) * c.blend, 1e-4f);
    }
    s->RemoveAnimation(all);
}

// A layer whose frames fall on stored ones reads the keys in place: every bone comes out bit
// for bit as when each track's keys are sampled out first, whole frames, parts of frames and
// frames out of range alike, with a partial layer over the first.
TEST_F(CSkeletonTest, LayersOnStoredFramesPoseAsKeysSampledOut) {
    const int h = Place("Data\\Arm.j3d");
    COrvelSkeleton* s = Skeleton(h);
    tagBoneMap* all = s->AddAnimation(anim, 0, nullptr);
    tagBoneMap* upper = s->AddAnimation(anim, 2, "Upper");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(upper, nullptr);
    struct tagLayer {
        tagBoneMap* map;
        float frameA, frameB, blend, weight;
    };
    const std::vector<std::vector<tagLayer>> cases = {
        {{all, 3, 4, 0.25f, 1}},
        {{all, 10, 0, 0.5f, 1}},
        {{all, 2.5f, 7, 0.4f, 1}},
        {{all, 7, 2.5f, 0.4f, 1}},
        {{all, -3, 15, 0.7f, 1}},
        {{all, 1, 2, 0.3f, 1}, {upper, 8, 9, 0.6f, 0.35f}},
        {{all, 5, 5, 0, 1}, {all, 6, 3, 1, 0.5f}},
    };
    auto pose = [&](const std::vector<tagLayer>& layers, bool shortcuts) {
        COrvelSkeleton::SetShortcuts(shortcuts);
        world->UpdateScene(-1);
        for (const tagLayer& l : layers)
            EXPECT_TRUE(s->PlayAnimation(l.map, anim, l.frameA, l.frameB, l.blend, l.weight));
        std::vector<float> bones;
        for (int b = 0; b < s->GetBoneCount(); ++b) {
            bones.insert(bones.end(), s->GetBoneMatrix(b), s->GetBoneMatrix(b) + 9);
            bones.insert(bones.end(), s->GetBonePosition(b), s->GetBonePosition(b) + 3);
        }
        return bones;
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const std::vector<float> keys = pose(cases[i], true), sampled = pose(cases[i], false);
        ASSERT_EQ(keys.size(), sampled.size());
        EXPECT_EQ(std::memcmp(keys.data(), sampled.data(), keys.size() * sizeof(float)), 0);
    }
    COrvelSkeleton::SetShortcuts(true);
    s->RemoveAnimation(upper);
    s->RemoveAnimation(all);
}

// The pose made four floats at a time is the plain one bit for bit, and counts its serial on
// exactly when the plain one does: a chain of bones whose joints and extra turns have no zero
// term (so a sum taken in another order shows), turns that hold negative zeros or overflow
// (infinities, then NaNs, down the chain), and the same turns laid again.
TEST_F(CSkeletonTest, ThePoseAndItsSerialAsMadeOneFloatAtATime) {
    Put("Data\\Twist.j3d",
        "J3D 1\n"
        "bone Root - 1 2 3\n"
        "bone A Root 4.5 -5 6.25\n"
        "bone B A -7.75 8 9.5\n"
        "bone C B 0.3 -0.2 0.1\n"
        "bone D Root -2 0.5 1.5\n"
        "part P box min -1 -1 -1 max 1 1 1 bone C\n");
    const int h = Place("Data\\Twist.j3d");
    COrvelSkeleton* s = Skeleton(h);
    ASSERT_EQ(s->GetBoneCount(), 5);
    const float big = 1e30f;
    const std::vector<std::vector<float>> turns = {
        {1.1f, 0.3f, -0.7f, 0.2f, 0.9f, 0.4f, -0.5f, 0.6f, 1.3f},
        {0.7f, -0.6f, 0.38f, 0.62f, 0.77f, 0.15f, -0.36f, 0.2f, 0.91f},
        {-0.0f, 1, -0.0f, -1, -0.0f, 0, 0, -0.0f, 1},
        {big, big, 0.5f, -big, big, 0.25f, 0.5f, 0.75f, big},
    };
    auto pose = [&](const std::vector<float>& turn, bool shortcuts) {
        COrvelSkeleton::SetShortcuts(shortcuts);
        std::vector<float> out;
        unsigned int serials[3];
        // Turned, turned the same again (no change), then turned further.
        for (int round = 0; round < 3; ++round) {
            world->UpdateScene(-1);
            for (int b = 0; b < s->GetBoneCount(); ++b) {
                s->SetBoneRotation(b, b == 0 ? turns[0].data() : turn.data());
                if (round == 2 && b == 2) s->SetBoneRotation(b, turns[1].data());
            }
            s->UpdatePose();
            serials[round] = s->GetPoseSerial();
            for (int b = 0; b < s->GetBoneCount(); ++b) {
                out.insert(out.end(), s->GetBoneMatrix(b), s->GetBoneMatrix(b) + 9);
                out.insert(out.end(), s->GetBonePosition(b), s->GetBonePosition(b) + 3);
            }
        }
        out.push_back(static_cast<float>(serials[1] - serials[0]));
        out.push_back(static_cast<float>(serials[2] - serials[1]));
        return out;
    };
    for (size_t i = 0; i < turns.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "turn " << i);
        const std::vector<float> rows = pose(turns[i], true), plain = pose(turns[i], false);
        ASSERT_EQ(rows.size(), plain.size());
        EXPECT_EQ(std::memcmp(rows.data(), plain.data(), rows.size() * sizeof(float)), 0);
        EXPECT_EQ(plain[plain.size() - 2], 0.0f);   // turned the same: no new serial
        EXPECT_EQ(plain[plain.size() - 1], 1.0f);
    }
    COrvelSkeleton::SetShortcuts(true);
}

// A model's own animation finds each track's bone once for the skeleton it was set up with:
// every frame poses as when the bones are found by name each time, also for a model whose
// tracks come in another order than its bones, and for one placed after the first is gone.
TEST_F(CSkeletonTest, AModelsOwnAnimationPosesAsWithTheBonesFoundByName) {
    Put("Data\\Lid.j3d",
        "J3D 1\n"
        "bone Root - 0 0 0\n"
        "bone Hinge Root 0 2 0\n"
        "bone Lid Hinge 0 1 3\n"
        "part P box min -1 -1 -1 max 1 1 1 bone Lid\n"
        "frames 11 rate 10\n"
        "key Lid 0 rot 0 0 0 move 0 0 0\n"
        "key Lid 10 rot 0 0 30 move 0 1 0\n"
        "key Hinge 0 rot 0 0 0\n"
        "key Hinge 10 rot 70 0 0\n");
    Put("Data\\Box.j3d",
        "J3D 1\n"
        "bone Root - 0 0 0\n"
        "bone Lid Root 0 0 1\n"
        "bone Hinge Root 0 4 0\n"
        "part P box min -1 -1 -1 max 1 1 1 bone Hinge\n"
        "frames 11 rate 10\n"
        "key Lid 0 rot 0 0 0\n"
        "key Lid 10 rot 0 45 0\n"
        "key Hinge 0 rot 0 0 0 move 0 0 0\n"
        "key Hinge 10 rot 0 0 -20 move 2 0 0\n");
    auto bones = [&](int h, float frame, bool shortcuts) {
        COrvelSkeleton::SetShortcuts(shortcuts);
        COrvelModelInstance* m = world->GetModelInstance(h);
        m->SetAnimationSpeed(0);
        m->SetAnimationTime(frame);
        COrvelSkeleton* s = Skeleton(h);
        std::vector<float> out;
        for (int b = 0; b < s->GetBoneCount(); ++b) {
            out.insert(out.end(), s->GetBoneMatrix(b), s->GetBoneMatrix(b) + 9);
            out.insert(out.end(), s->GetBonePosition(b), s->GetBonePosition(b) + 3);
        }
        return out;
    };
    for (const char* file : {"Data\\Lid.j3d", "Data\\Box.j3d"}) {
        const int h = Place(file);
        for (float frame : {0.0f, 3.5f, 10.0f, 7.0f}) {
            SCOPED_TRACE(testing::Message() << file << " frame " << frame);
            const std::vector<float> kept = bones(h, frame, true), found = bones(h, frame, false);
            ASSERT_EQ(kept.size(), found.size());
            EXPECT_EQ(std::memcmp(kept.data(), found.data(), kept.size() * sizeof(float)), 0);
            // The frames turn the bones: a pose that stayed at rest would show nothing.
            if (frame > 0.0f) {
                EXPECT_NE(bones(h, 0.0f, false), found);
            }
        }
        world->ReleaseModel(h);
    }
    COrvelSkeleton::SetShortcuts(true);
}
