/*
 * Checks how long the objects, marks and callbacks hung on a model instance live, and where
 * attached objects go when their owner moves. Models are placed straight into the renderer, with
 * no level loaded. The fixture's Owner gives an animal model a CAttachmentSet as its callback, and
 * from then on releasing that model also destroys the set and what it holds. Nothing follows the
 * owner by itself here: a test changes the owner, calls Update on the set and reads the objects
 * back by handle.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/MathHelpers.h"
#include "tests/game/WorldFixture.h"

namespace {
// Reports its own deletion through the caller's counter, which can be read once the object is
// gone. The counter must outlive the callback, so a test with a local one releases the models
// before it returns.
class CCountedCallback : public CModelCallbackBase {
public:
    explicit CCountedCallback(int* counter) : deleted(counter) {}
    ~CCountedCallback() override { ++*deleted; }
    int* deleted;
};

class AttachmentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.Ok()); }
    int Place(const char* file, float x, float y, float z, float heading = 0.0f) {
        tagModelDesc desc;
        desc.file = file;
        desc.pos[0] = x;
        desc.pos[1] = y;
        desc.pos[2] = z;
        // The heading is negated for DegreesToUVN: 90 would be passed as -90, the value used
        // further down to face east.
        DegreesToUVN(0.0f, -heading, 0.0f, desc.orient);
        const int handle = g_pRender->LoadModel(&desc);
        EXPECT_GE(handle, 0);
        return handle;
    }
    COrvelModelInstance* Owner(CAttachmentSet* set) {
        owner = Place("Data\\Models\\Animal.j3d", 0, 0, 0);
        COrvelModelInstance* instance = g_pRender->GetModelInstance(owner);
        // The instance owns the set from here on, so a test must not delete it and may use it only
        // until the owner is released.
        instance->SetCallback(set);
        return instance;
    }
    CWorldHarness world;
    int owner = -1;
};
}  // namespace

// A set holds one less than the number it is made with, and the oldest entry gives way to a new
// one.
TEST_F(AttachmentTest, ASetOfTwentyKeepsNineteen) {
    auto* set = new CAttachmentSet(20);
    Owner(set);
    std::vector<int> objects;
    for (int i = 0; i < 20; ++i) {
        objects.push_back(Place("Data\\Scenery\\Bush.j3d", static_cast<float>(i), 0, 0));
        // The -1 ties the object to the owner's own frame instead of to a bone.
        set->AttachObject(objects.back(), -1);
    }
    EXPECT_EQ(set->GetAttachments().size(), 19u);
    EXPECT_EQ(g_pRender->GetModelInstance(objects[0]), nullptr);   // the oldest went
    EXPECT_NE(g_pRender->GetModelInstance(objects[1]), nullptr);
    for (int mark = 0; mark < 25; ++mark) set->AddMark(mark);
    EXPECT_EQ(set->GetMarks().size(), 19u);
    // Of the marks 0 to 24 the last 19 stay, 6 to 24, so the front is 6.
    EXPECT_EQ(set->GetMarks().front(), 6);
    g_pRender->ReleaseModel(owner);   // the owner takes its set, and the set its objects
    for (int h : objects) EXPECT_EQ(g_pRender->GetModelInstance(h), nullptr);
}

TEST_F(AttachmentTest, ASetOfNoneReleasesAtOnce) {
    auto* set = new CAttachmentSet(0);
    COrvelModelInstance* instance = Owner(set);
    const int bush = Place("Data\\Scenery\\Bush.j3d", 5, 0, 0);
    set->AttachObject(bush, -1);
    EXPECT_EQ(g_pRender->GetModelInstance(bush), nullptr);
    EXPECT_TRUE(set->GetAttachments().empty());
    COrvelSkeleton* skeleton = instance->GetSkeleton();
    const float at[3] = {0, 6, 0}, dir[3] = {0, 0, -1};
    // Makes a real mark on the skeleton, so that its release can be seen there once the set has
    // refused it.
    const int mark = skeleton->ProjectMark(at, 1.0f, dir, -1, 1.0f);
    ASSERT_GE(mark, 0);
    set->AddMark(mark);
    EXPECT_TRUE(set->GetMarks().empty());
    // The slot stays in the skeleton's list with its flag cleared, so it can still be read by its
    // number.
    EXPECT_EQ(skeleton->GetMarks()[static_cast<size_t>(mark)].used, 0);
}

TEST_F(AttachmentTest, ObjectsFollowTheOwnerAndForgetWhatWasReleased) {
    auto* set = new CAttachmentSet(20);
    COrvelModelInstance* instance = Owner(set);
    const int arrow = Place("Data\\Scenery\\Reed.j3d", 0, 6, 3);
    const int gone = Place("Data\\Scenery\\Reed.j3d", 0, 6, -3);
    set->AttachObject(arrow, -1);
    set->AttachObject(gone, -1);
    // The set still holds this handle; Update has to notice that it leads nowhere and drop the
    // entry.
    g_pRender->ReleaseModel(gone);   // released elsewhere
    // The owner walks to (100, 0, 50) and turns to face east.
    const float moved[3] = {100, 0, 50};
    float east[9];
    DegreesToUVN(0.0f, -90.0f, 0.0f, east);
    instance->SetPosition(moved);
    instance->SetOrientation(east);
    // Rebuilds each object's place from the offset it had when attached, (0, 6, 3) in the owner's
    // frame. Facing east, the 3 ahead points along +x: 100 + 3 = 103, with 6 and 50 for the rest.
    set->Update();
    ASSERT_EQ(set->GetAttachments().size(), 1u);
    COrvelModelInstance* object = g_pRender->GetModelInstance(arrow);
    float p[3], m[9];
    object->GetPosition(p);
    object->GetOrientation(m);
    EXPECT_NEAR(p[0], 103.0f, 1e-4f);   // 3 ahead of the owner, now toward +x
    EXPECT_NEAR(p[1], 6.0f, 1e-4f);
    EXPECT_NEAR(p[2], 50.0f, 1e-4f);
    // Object and owner had the same orientation when attached, so the object now takes the owner's
    // exactly.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], east[i], 1e-5f);
    instance->SetAlpha(0.25f);
    set->Update();
    EXPECT_FLOAT_EQ(object->GetAlpha(), 0.25f);
}

TEST_F(AttachmentTest, ANodeFrameCountsOnlyWhileTheOwnerIsSeen) {
    auto* set = new CAttachmentSet(20);
    COrvelModelInstance* instance = Owner(set);
    const int head = instance->GetSkeleton()->FindBone("Head");
    ASSERT_GE(head, 0);
    const float* bone = instance->GetSkeleton()->GetBonePosition(head);
    // Copied, because the pointer leads into the skeleton's own data, which may change before the
    // last checks.
    const float b[3] = {bone[0], bone[1], bone[2]};
    // Set before attaching, so that the offset is taken from the head bone: 15 - b[1] up and 12 -
    // b[2] forward. While the owner is seen, bone plus offset gives back 15 and 12.
    instance->SetVisibleFlag(1);
    const int arrow = Place("Data\\Scenery\\Reed.j3d", 0, 15, 12);
    set->AttachObject(arrow, head);
    set->Update();
    float p[3];
    g_pRender->GetModelInstance(arrow)->GetPosition(p);
    EXPECT_NEAR(p[1], 15.0f, 1e-4f);
    EXPECT_NEAR(p[2], 12.0f, 1e-4f);
    instance->SetVisibleFlag(0);   // unseen: the owner's own frame carries the node's offset
    set->Update();
    g_pRender->GetModelInstance(arrow)->GetPosition(p);
    // The same offset now starts from the owner's origin at 0 and not from the bone. Were the bone
    // at height 14, the object would drop from 15 to 1.
    EXPECT_NEAR(p[1], 15.0f - b[1], 1e-4f);
    EXPECT_NEAR(p[2], 12.0f - b[2], 1e-4f);
}

// AttachChildModel takes the callback over in every case tried here: it deletes it when there is
// no parent or the model fails to load, and otherwise the child keeps it. A caller must not delete
// it after a failure.
TEST_F(AttachmentTest, AttachChildModelHandsOverOrDeletesTheCallback) {
    int deleted = 0;
    EXPECT_EQ(AttachChildModel(nullptr, "Data\\Scenery\\Reed.j3d", -1, 0, new CCountedCallback(&deleted)), -1);
    EXPECT_EQ(deleted, 1);
    owner = Place("Data\\Models\\Animal.j3d", 0, 0, 0);
    COrvelModelInstance* instance = g_pRender->GetModelInstance(owner);
    EXPECT_LT(AttachChildModel(instance, "Data\\Scenery\\Missing.j3d", -1, 0, new CCountedCallback(&deleted)), 0);
    EXPECT_EQ(deleted, 2);
    auto* kept = new CCountedCallback(&deleted);
    const int child = AttachChildModel(instance, "Data\\Scenery\\Reed.j3d", -1, 0, kept);
    ASSERT_GE(child, 0);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(instance->GetChild(child)->GetCallback(), kept);
    EXPECT_FALSE(IsAttachmentSet(kept));
    EXPECT_GE(AttachChildModel(instance, "Data\\Scenery\\Reed.j3d", -1, 0, nullptr), 0);
    g_pRender->ReleaseModel(owner);   // the child owns its callback
    // Exactly one more than before the release: the kept callback is deleted once, and the child
    // without a callback adds nothing.
    EXPECT_EQ(deleted, 3);
}
