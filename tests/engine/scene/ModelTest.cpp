/*
 * Places a small gun model, written out as text below, and checks what its instance answers about
 * nodes, box, properties, animation, children and the callback it owns. Expected numbers are the
 * gun's own, moved by placement or animation. Where time matters, a test calls UpdateScene to set
 * a starting point, advances the clock by hand and calls it again, so that the second call sees
 * just that step. Released models are looked up by handle, as pointers to them are dead by then.
 */
#include "tests/engine/scene/SceneFixture.h"
#include <cmath>
#include "engine/EngineTypes.h"
#include "engine/ModelCallback.h"
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"

// Placed models: nodes, properties, children, callbacks and their own animations.

namespace {
// Parts and nodes are given in model space even when they hang on a bone: Bolt's bone is at height
// 2, yet its box tops out at 3 and not 5. The bolt slides back by 4 over frames 0 to 9 and home
// over 10 to 19.
const char* kGun = "J3D 1\n"
                   "bone Root - 0 0 0\n"
                   "bone Bolt Root 0 2 0\n"
                   "part Stock box min -1 -1 -10 max 1 1 0 bone Root\n"
                   "part Barrel cylinder from 0 1 0 to 0 1 20 radius 0.5 bone Root\n"
                   "part Bolt box min 1 1 0 max 2 3 4 bone Bolt\n"
                   "node @smoke pos 0 1 20 dir 0 0 1 up 0 1 0\n"
                   "node @bullet pos 1.5 2.5 2 dir 1 0 0 bone Bolt\n"
                   "node @exclude pos 0 0 -5 radius 2\n"
                   "node @exclude pos 0 0 5 radius 3\n"
                   "property @target\n"
                   "property Footstep_GRASS \"(Grass)(Meadow)\"\n"
                   "camera Cam1 pos 0 0 -50 dir 0 0 1 fov 30\n"
                   "frames 20 rate 10\n"
                   "key Bolt 0 rot 0 0 0\n"
                   "key Bolt 9 rot 0 0 0 move 0 0 -4\n"
                   "key Bolt 10 rot 0 0 0 move 0 0 -4\n"
                   "key Bolt 19 rot 0 0 0\n"
                   "range open 0 9\n"
                   "range close 10 19\n";

// The counts are static so that a test can still read them after the callbacks are deleted. world
// must be set before either release field is used.
struct CCountingCallback : CModelCallback {
    static int alive, updates;
    static float lastTime;
    int releaseOnUpdate = -1;   // a model this callback releases from its update
    int releaseOnDelete = -1;   // a model released from the destructor
    COrvelWorld* world = nullptr;
    CCountingCallback() { ++alive; }
    ~CCountingCallback() override {
        --alive;
        // Runs while the owning model is itself being released, so ReleaseModel is entered again
        // from inside its own call.
        if (releaseOnDelete >= 0) world->ReleaseModel(releaseOnDelete);
    }
    int update(float dt) override {
        ++updates;
        lastTime = dt;
        // This may destroy the callback itself, when the model named is its owner, so nothing
        // after it touches a member.
        if (releaseOnUpdate >= 0) world->ReleaseModel(releaseOnUpdate);
        return 0;
    }
};
int CCountingCallback::alive = 0;
int CCountingCallback::updates = 0;
float CCountingCallback::lastTime = 0;
}  // namespace

class CModelTest : public CSceneFixture {
protected:
    void SetUp() override {
        CSceneFixture::SetUp();
        Put("Data\\Gun.j3d", kGun);
        CCountingCallback::alive = CCountingCallback::updates = 0;
    }
};

TEST_F(CModelTest, NodesPropertiesAndBoxInWorldSpace) {
    const int h = Place("Data\\Gun.j3d", 100, 0, 0);
    COrvelModelInstance* m = world->GetModelInstance(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModelHandle(), h);
    EXPECT_EQ(m->GetModelId(), world->GetResourceByName("data\\gun.J3D"));
    EXPECT_STREQ(m->GetFileName(), "Data\\Gun.j3d");
    EXPECT_EQ(m->GetKind(), KIND_MODEL);
    // Facing east (heading 90): the barrel points along +x.
    const float east[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    m->SetOrientation(east);
    tagNodeRecord n;
    int index = -1;
    // The node at (0, 1, 20) turns to (20, 1, 0), and the model stands at x = 100, which gives
    // 120. The name matches in another letter case.
    ASSERT_TRUE(m->GetNodePosition("@SMOKE", &n, &index));
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(n.pos[0], 120, 1e-4f);
    EXPECT_NEAR(n.pos[1], 1, 1e-4f);
    EXPECT_NEAR(n.dir[0], 1, 1e-5f);
    EXPECT_NEAR(n.up[1], 1, 1e-5f);
    EXPECT_FALSE(m->GetNodePosition("@scope", &n, &index));
    float p[3], r = 0;
    EXPECT_EQ(m->GetNodeCount(), 4);
    EXPECT_STREQ(m->GetNodeName(3, p, &r), "@exclude");   // repeated names keep their own place
    EXPECT_NEAR(p[0], 105, 1e-4f);
    EXPECT_EQ(r, 3.0f);

    CTextFile text;
    EXPECT_TRUE(m->GetProperty("@target", nullptr));
    ASSERT_TRUE(m->GetProperty("footstep_grass", &text));
    ASSERT_NE(text.text, nullptr);
    EXPECT_STREQ(text.text, "(Grass)(Meadow)");
    EXPECT_EQ(text.size, 15);
    ASSERT_TRUE(m->GetProperty("@target", &text));   // filled again: the old text is freed first
    EXPECT_STREQ(text.text, "");
    EXPECT_FALSE(m->GetProperty("@horse", &text));

    // Box corners: odd ones at the bottom, the same through the resource and the animator.
    COrvelResource* res = world->GetResourceObject(m->GetModelId());
    // The box joins all three parts: the lowest y, -1, is Stock's, the highest, 3, is Bolt's, and
    // z = 20 is the end of Barrel. Corners run from 0 to 7, so 8 gives null.
    const float* c1 = res->GetEntry(1);
    const float* c6 = res->GetEntry(6);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1[1], -1.0f);
    EXPECT_EQ(c6[1], 3.0f);
    EXPECT_EQ(c6[2], 20.0f);
    EXPECT_EQ(res->GetEntry(8), nullptr);
    const float* a1 = m->GetAnimator(1)->GetCorner(1);
    EXPECT_NEAR(a1[1], -1.0f, 1e-4f);
    float radius = 0;
    m->SetScale(2);
    // The radius is taken from the model's origin: the barrel ends 20 out, so scale 2 gives just
    // over 40. Taken from the middle of the 30 long box it would be only about 30.
    ASSERT_TRUE(m->GetBoundingRadius(&radius));
    EXPECT_GT(radius, 40.0f);
    ASSERT_EQ(m->GetCameraCount(), 1);
    EXPECT_NE(m->GetCamera(1), nullptr);   // a single camera answers for 1 too
    EXPECT_EQ(m->GetCamera(2), nullptr);
}

TEST_F(CModelTest, OwnAnimationRangesByFrame) {
    const int h = Place("Data\\Gun.j3d");
    COrvelModelInstance* m = world->GetModelInstance(h);
    EXPECT_EQ(m->GetAnimationFrameCount(), 20);
    m->SetAnimation("open");
    int first = -1, last = -1, third = -1;
    m->GetAnimationRange(&first, &last, &third);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 9);
    m->SetAnimationSpeed(0);
    // Works out as frame 9, the last of open. Time counts frames of the whole animation, not of
    // the range, as 14.5 shows for close.
    m->SetAnimationTime(first + (last - first) * 1.0f);
    tagNodeRecord n;
    ASSERT_TRUE(m->GetNodePosition("@bullet", &n, nullptr));
    EXPECT_NEAR(n.pos[2], -2.0f, 1e-4f);   // the bolt is back by 4
    m->SetAnimation("close");
    m->GetAnimationRange(&first, &last, &third);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 19);
    // Midway between 10 and 19 the bolt is still 2 back, so the node's z is 2 - 2 = 0.
    m->SetAnimationTime(14.5f);
    ASSERT_TRUE(m->GetNodePosition("@bullet", &n, nullptr));
    EXPECT_NEAR(n.pos[2], 0.0f, 1e-3f);    // half way home
    EXPECT_EQ(m->IsAnimationPlaying(), 0); // speed 0: posed by hand

    // Played at a speed, a range loops; setting it again does not restart it.
    m->SetAnimation("open");
    m->SetAnimationSpeed(1);
    EXPECT_TRUE(m->IsAnimationPlaying());
    world->UpdateScene(-1);
    clock->Advance(0.5);                   // 5 frames at rate 10
    world->UpdateScene(-1);
    EXPECT_NEAR(m->GetAnimationTime(), 5.0f, 1e-3f);
    m->SetAnimation("open");
    EXPECT_NEAR(m->GetAnimationTime(), 5.0f, 1e-3f);
    // Seven more frames make 12. The range counts both its ends, so its length is 10 and the time
    // wraps to 2; a length of 9 would give 3.
    clock->Advance(0.7);
    world->UpdateScene(-1);
    EXPECT_NEAR(m->GetAnimationTime(), 2.0f, 1e-3f);   // 12 frames into a 10-frame range
}

TEST_F(CModelTest, ChildrenFollowTheirNodeAndGoWithTheirParent) {
    Put("Data\\Puff.par", "PARTICLES 1\nlifetime 0.5\n");
    const int h = Place("Data\\Gun.j3d", 0, 10, 0);
    COrvelModelInstance* m = world->GetModelInstance(h);
    int smoke = -1;
    ASSERT_TRUE(m->GetNodePosition("@smoke", static_cast<float*>(nullptr), &smoke));
    const int a = m->AttachChild("Data\\Gun.j3d", smoke, 0x20);
    const int b = m->AttachChild("Data\\Puff.par", smoke, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_LT(m->AttachChild("Data\\Missing.j3d", smoke, 0), 0);
    COrvelModelInstance* child = m->GetChild(a);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetOwnerInstance(), m);
    EXPECT_EQ(m->GetOwnerInstance(), nullptr);
    float p[3];
    ASSERT_TRUE(child->GetPosition(p));
    EXPECT_NEAR(p[2], 20, 1e-4f);
    EXPECT_NEAR(p[1], 11, 1e-4f);
    // The parent moves; the child comes along.
    const float moved[3] = {5, 10, 0};
    m->SetPosition(moved);
    child->GetPosition(p);
    EXPECT_NEAR(p[0], 5, 1e-4f);
    // Setting a child's world position keeps it relative to the node afterwards.
    const float there[3] = {5, 11, 25};
    // The node is at (5, 11, 20) now, so the child ends up 5 ahead of it in z. With the parent
    // back at x = 0, it must land on (0, 11, 25).
    child->SetPosition(there);
    const float back[3] = {0, 10, 0};
    m->SetPosition(back);
    child->GetPosition(p);
    EXPECT_NEAR(p[0], 0, 1e-4f);
    EXPECT_NEAR(p[2], 25, 1e-4f);

    int seen = 0;
    for (COrvelModelInstance* c = m->GetFirstChild(); c; c = m->GetNextChild()) ++seen;
    EXPECT_EQ(seen, 2);
    // The effect with a lifetime ends by itself; its slot stays empty and is not reused.
    world->UpdateScene(-1);
    clock->Advance(0.6);
    world->UpdateScene(-1);
    EXPECT_EQ(m->GetChild(b), nullptr);
    const int c = m->AttachChild("Data\\Puff.par", -1, 0);
    EXPECT_GT(c, b);
    m->DetachChild(a);
    EXPECT_EQ(m->GetChild(a), nullptr);
    const int childHandle = m->GetChild(c)->GetModelHandle();
    world->ReleaseModel(h);
    EXPECT_EQ(world->GetModelInstance(childHandle), nullptr);
    // The attached gun was detached above, so the parent was the file's last user and the resource
    // goes with it.
    EXPECT_LT(world->GetResourceByName("Data\\Gun.j3d"), 0);
}

TEST_F(CModelTest, CallbacksAreOwnedUpdatedAndReleasedReentrantly) {
    const int a = Place("Data\\Gun.j3d");
    const int b = Place("Data\\Gun.j3d");
    const int c = Place("Data\\Gun.j3d");
    auto* cbA = new CCountingCallback;
    cbA->world = world.get();
    cbA->releaseOnDelete = b;   // its destructor releases another model
    COrvelModelInstance* ma = world->GetModelInstance(a);
    // From here the instance owns the callback and deletes it with itself, so the test never does.
    ma->SetCallback(cbA);
    EXPECT_EQ(cbA->owner, ma);
    EXPECT_EQ(ma->GetCallback(), cbA);
    auto* cbC = new CCountingCallback;
    cbC->world = world.get();
    cbC->releaseOnUpdate = c;   // releases its own instance from its update
    world->GetModelInstance(c)->SetCallback(cbC);

    // cbC releases its model in the middle of the scene's update, so the update has to cope with
    // an instance going away under it.
    world->UpdateScene(-1);
    clock->Advance(0.05);
    world->UpdateScene(-1);
    // cbA is updated in both passes and cbC once before it goes, which makes three. lastTime comes
    // from the second pass.
    EXPECT_GE(CCountingCallback::updates, 3);
    EXPECT_NEAR(CCountingCallback::lastTime, 0.05f, 1e-4f);
    EXPECT_EQ(world->GetModelInstance(c), nullptr);
    EXPECT_EQ(CCountingCallback::alive, 1);   // cbC went with its instance

    world->ReleaseModel(a);
    EXPECT_EQ(CCountingCallback::alive, 0);
    EXPECT_EQ(world->GetModelInstance(b), nullptr);   // released by cbA's destructor
    world->ReleaseModel(a);
}
