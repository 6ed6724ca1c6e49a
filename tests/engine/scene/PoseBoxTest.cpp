#include "tests/engine/scene/SceneFixture.h"
#include <cmath>
#include <cstring>
#include <random>
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/scene/ModelData.h"

// The animator's box of a pose, the pose's serial and a child's place. The box is worked out
// axis by axis; it must be the box of every part's 8 corners posed one by one, bit for bit. The
// serial moves on only when the pose came out different.

namespace {
// A chain of three bones with parts on each, a part fixed to the model and one on a side bone.
const char* kLimb = "J3D 1\n"
                    "bone Root - 0 0 0\n"
                    "bone Upper Root 0.5 10 -0.25\n"
                    "bone Lower Upper 0.75 20.5 0.125\n"
                    "bone Side Root -3 2 1\n"
                    "part Trunk box min -2 -1 -1.5 max 2 10 1.5 bone Root\n"
                    "part Arm box min -1 10 -1 max 1.5 20 1 bone Upper\n"
                    "part Hand box min -0.75 19.5 -0.5 max 1.25 23 0.75 bone Lower\n"
                    "part Tag box min 5 5 5 max 6 7 8\n"
                    "part Wing box min -7 1 0.5 max -3.5 3 1.5 bone Side\n"
                    "node Grip pos 1 22 0.5 dir 0.25 0.5 1 up 0 1 0.125 bone Lower\n";

// The box as the plain way makes it: each part's corners posed one by one.
void PlainBox(COrvelSkeleton* s, float out[8][3]) {
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    bool any = false;
    for (const auto& p : s->GetModel()->parts)
        for (int c = 0; c < 8; ++c) {
            const float v[3] = {(c & 2) ? p.boxMax[0] : p.boxMin[0], (c & 1) ? p.boxMin[1] : p.boxMax[1], (c & 4) ? p.boxMax[2] : p.boxMin[2]};
            float w[3];
            s->PosePoint(p.bone, v, w);
            for (int k = 0; k < 3; ++k) {
                if (!any || w[k] < mn[k]) mn[k] = w[k];
                if (!any || w[k] > mx[k]) mx[k] = w[k];
            }
            any = true;
        }
    for (int c = 0; c < 8; ++c) {
        out[c][0] = (c & 2) ? mx[0] : mn[0];
        out[c][1] = (c & 1) ? mn[1] : mx[1];
        out[c][2] = (c & 4) ? mx[2] : mn[2];
    }
}
}  // namespace

class CPoseBoxTest : public CSceneFixture {
protected:
    void SetUp() override {
        CSceneFixture::SetUp();
        Put("Data\\Limb.j3d", kLimb);
        const int handle = Place("Data\\Limb.j3d");
        ASSERT_GE(handle, 0);
        instance = world->GetModelInstance(handle);
        skeleton = instance->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        ASSERT_EQ(skeleton->GetBoneCount(), 4);
    }
    // The animator's corners against the plain way's, bit for bit; the number that differ. The
    // lowest height alone first, as asked of a pose whose box is not kept yet.
    int Differences() {
        const float lowest = instance->GetAnimator(1)->GetLowestHeight();
        float plain[8][3];
        PlainBox(skeleton, plain);
        int differ = std::memcmp(&lowest, &plain[1][1], sizeof lowest) != 0;
        for (int c = 0; c < 8; ++c) differ += std::memcmp(instance->GetAnimator(1)->GetCorner(c), plain[c], sizeof plain[c]) != 0;
        return differ;
    }
    // A new frame's turns of every bone.
    void Pose(const float turns[4][9]) {
        world->UpdateScene(-1);
        for (int b = 0; b < 4; ++b) skeleton->SetBoneRotation(b, turns[b]);
    }
    COrvelModelInstance* instance = nullptr;
    COrvelSkeleton* skeleton = nullptr;
};

TEST_F(CPoseBoxTest, TheBoxOfAPoseIsTheBoxOfItsPosedCorners) {
    // Turns of every kind: the rest pose, right angles, mirrors, skews and scales of any size,
    // rounding all the way, sums that overflow, zeros of both signs.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> entry(-1.5f, 1.5f), size(-12.0f, 12.0f);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const float mirror[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    const float huge[9] = {1e30f, 1e30f, 0, 0, 1e30f, 0, 0, 0, 1e30f};
    const float zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const float* fixed[] = {identity, quarter, mirror, huge, zero};
    int poses = 0, differ = 0;
    for (int i = 0; i < 400; ++i) {
        float turns[4][9];
        for (int b = 0; b < 4; ++b) {
            if (i < 25) {
                std::memcpy(turns[b], fixed[(i + b * (i / 5)) % 5], sizeof turns[b]);
            } else {
                const float scale = std::exp2(size(random));
                for (float& e : turns[b]) e = entry(random) * scale;
            }
        }
        Pose(turns);
        differ += Differences();
        ++poses;
    }
    EXPECT_EQ(differ, 0) << "of " << poses << " poses";

    // A flat part at zero, fixed to the model, makes a box edge of zero.
    Put("Data\\Edge.j3d", "J3D 1\nbone Root - 0 0 0\npart Flat mesh\nv -0 1 1\nv 0 2 1\nv 0 1 2\nf 0 1 2\nend\n"
                           "part On box min 1 1 1 max 2 2 2 bone Root\n");
    const int edge = Place("Data\\Edge.j3d");
    ASSERT_GE(edge, 0);
    instance = world->GetModelInstance(edge);
    skeleton = instance->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(instance->GetAnimator(1)->GetCorner(0)[0], 0.0f);
    EXPECT_EQ(Differences(), 0);
}

TEST_F(CPoseBoxTest, TheSerialCountsOnlyAPoseThatChanged) {
    const float a[9] = {0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1};
    const float b[9] = {1, 0, 0, 0, 0.6f, 0.8f, 0, -0.8f, 0.6f};
    const float zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const float tiny[9] = {0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1.0000001f};
    const struct {
        const float* turn;
        int bone;
        bool changes;
    } steps[] = {
        {a, 1, true},       // from the rest pose
        {a, 1, false},      // the same turn laid again in the next frame
        {a, 1, false},
        {b, 1, true},
        {b, 2, true},       // b on Upper still, and on Lower now
        {zero, 3, true},
        {zero, 3, false},
        {tiny, 3, true},    // one bit of one entry
        {tiny, 3, false},
    };
    world->UpdateScene(-1);
    skeleton->UpdatePose();
    unsigned int serial = skeleton->GetPoseSerial();
    int step = 0;
    for (const auto& s : steps) {
        world->UpdateScene(-1);
        if (s.bone == 2) skeleton->SetBoneRotation(1, b);
        skeleton->SetBoneRotation(s.bone, s.turn);
        skeleton->UpdatePose();
        EXPECT_EQ(skeleton->GetPoseSerial() != serial, s.changes) << "step " << step;
        serial = skeleton->GetPoseSerial();
        // What is kept from the serial stays right: the animator's box.
        EXPECT_EQ(Differences(), 0) << "step " << step;
        ++step;
    }
    // The lowest height alone, kept while the pose stays, the box never asked for between.
    step = 0;
    for (const float* turn : {a, a, b, b, a}) {
        world->UpdateScene(-1);
        skeleton->SetBoneRotation(2, turn);
        const float lowest = instance->GetAnimator(1)->GetLowestHeight();
        float plain[8][3];
        PlainBox(skeleton, plain);
        EXPECT_EQ(std::memcmp(&lowest, &plain[1][1], sizeof lowest), 0) << "frame " << step++;
    }
}

// A child's place alone (what the visibility marks ask) is its world transform's place, on
// posed nodes two deep, in the world's turned and scaled frames.
TEST_F(CPoseBoxTest, AChildsPlaceIsItsWorldTransformsPlace) {
    const int node = skeleton->GetModel()->FindNode("Grip");
    ASSERT_GE(node, 0);
    const int c = instance->AttachChild("Data\\Limb.j3d", node, 0);
    ASSERT_GE(c, 0);
    COrvelModelInstance* child = instance->GetChild(c);
    const int g = child->AttachChild("Data\\Limb.j3d", node, 0);
    ASSERT_GE(g, 0);
    COrvelModelInstance* grandchild = child->GetChild(g);
    COrvelModelInstance* fixedChild = instance->GetChild(instance->AttachChild("Data\\Limb.j3d", -1, 0));
    ASSERT_NE(fixedChild, nullptr);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f), place(-300.0f, 300.0f);
    int differ = 0;
    for (int i = 0; i < 200; ++i) {
        float turns[4][9];
        for (auto& t : turns)
            for (float& e : t) e = entry(random);
        Pose(turns);
        float o[9], p[3] = {place(random), place(random), place(random)};
        for (float& e : o) e = entry(random);
        instance->SetOrientation(o);
        instance->SetPosition(p);
        instance->SetScale(0.5f + entry(random) * 0.25f);
        child->SetScale(1.5f);
        // Their own places off their nodes.
        for (COrvelModelInstance* each : {child, grandchild, fixedChild}) {
            float q[3];
            each->GetPosition(q);
            for (float& e : q) e += entry(random) * 4.0f;
            each->SetPosition(q);
        }
        for (COrvelModelInstance* each : {child, grandchild, fixedChild}) {
            float m[9], t[3], at[3];
            each->GetWorldTransform(m, t);
            ASSERT_EQ(each->GetPosition(at), 1);
            differ += std::memcmp(t, at, sizeof t) != 0;
        }
    }
    EXPECT_EQ(differ, 0);
}
