#include "tests/engine/scene/SceneFixture.h"
#include <cmath>
#include "engine/CollisionQueryResult.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"

// The shared raycaster and the collision boxes on small written scenes.

namespace {
const char* kBox = "J3D 1\n"
                   "bone Root - 0 0 0\n"
                   "bone Lid Root 0 10 0\n"
                   "part Body box min -5 0 -5 max 5 10 5 bone Root\n"
                   "part Lid box min -5 10 -5 max 5 12 5 bone Lid\n";
}  // namespace

class CQueryTest : public CSceneFixture {
protected:
    void SetUp() override {
        CSceneFixture::SetUp();
        Put("Data\\Box.j3d", kBox);
        Put("Data\\Flat\\level.ter", "LEVEL 1\nterrain cells 20 20 size 10\nheight flat 0\n");
    }
    COrvelRaycaster* Ray() {
        COrvelRaycaster* r = world->GetRaycaster();
        r->SetMode(1);
        r->SetFlag(1);
        return r;
    }
};

TEST_F(CQueryTest, NearestHitOfTerrainAndBoxes) {
    const int level = Place("Data\\Flat\\level.ter");
    const int near = Place("Data\\Box.j3d", 0, 0, 30);
    const int far = Place("Data\\Box.j3d", 0, 0, 60);
    ASSERT_GE(level, 0);
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    COrvelRaycaster* r = Ray();
    const float o[3] = {0, 5, 0}, north[3] = {0, 0, 2};   // not a unit vector: distances stay in world units
    ASSERT_TRUE(r->Trace(o, north, 1000));
    EXPECT_EQ(r->GetHitObjectId(), near);
    EXPECT_EQ(r->GetHitInstance(), world->GetModelInstance(near));
    EXPECT_NEAR(r->GetHitDistance(), 25.0f, 1e-3f);
    EXPECT_NEAR(r->GetHitPosition()[2], 25.0f, 1e-3f);
    EXPECT_NEAR(r->GetHitNormal()[2], -1.0f, 1e-4f);
    EXPECT_NEAR(r->GetRayDirection()[2], 1.0f, 1e-6f);
    EXPECT_EQ(r->GetHitNode(), 0);   // the Root bone's part

    // The lid part is its own bone.
    const float top[3] = {0, 11, 0};
    ASSERT_TRUE(r->Trace(top, north, 1000));
    EXPECT_EQ(r->GetHitNode(), 1);

    // Short of the box: nothing; the results of the last hit stay until a trace.
    EXPECT_FALSE(r->Trace(o, north, 20));
    EXPECT_EQ(r->GetHitObjectId(), -1);

    // Down onto the ground.
    const float high[3] = {-40, 50, -40}, down[3] = {0, -1, 0};
    ASSERT_TRUE(r->Trace(high, down, 100));
    EXPECT_EQ(r->GetHitObjectId(), level);
    EXPECT_NEAR(r->GetHitDistance(), 50.0f, 1e-3f);
    EXPECT_NEAR(r->GetHitNormal()[1], 1.0f, 1e-5f);
    EXPECT_EQ(r->GetHitNode(), -1);
}

TEST_F(CQueryTest, ExclusionsAndTargetRestrictTheTrace) {
    const int level = Place("Data\\Flat\\level.ter");
    const int near = Place("Data\\Box.j3d", 0, 0, 30);
    const int far = Place("Data\\Box.j3d", 0, 0, 60);
    const float o[3] = {0, 5, 0}, to[3] = {0, 5, 90};
    COrvelRaycaster* r = Ray();
    r->Exclude(near, -1);
    ASSERT_TRUE(r->TraceSegment(o, to));
    EXPECT_EQ(r->GetHitObjectId(), far);
    r->Exclude(near, far);
    EXPECT_FALSE(r->TraceSegment(o, to));
    // Exclusions stay set until the next set-up.
    EXPECT_FALSE(r->TraceSegment(o, to));
    r = Ray();   // SetMode starts afresh
    ASSERT_TRUE(r->TraceSegment(o, to));
    EXPECT_EQ(r->GetHitObjectId(), near);

    // Only the level: the boxes are passed through and the ground further on is hit.
    r = Ray();
    r->SetTarget(level);
    const float slant[3] = {0, 5, 0}, ground[3] = {0, -5, 100};
    ASSERT_TRUE(r->TraceSegment(slant, ground));
    EXPECT_EQ(r->GetHitObjectId(), level);
    EXPECT_NEAR(r->GetHitPosition()[2], 50.0f, 1e-2f);
    r->SetTarget(far);
    ASSERT_TRUE(r->TraceSegment(o, to));
    EXPECT_EQ(r->GetHitObjectId(), far);

    // A hidden model is not hit; a released one neither.
    r = Ray();
    world->GetModelInstance(near)->SetAlpha(0);
    ASSERT_TRUE(r->TraceSegment(o, to));
    EXPECT_EQ(r->GetHitObjectId(), far);
    world->ReleaseModel(far);
    EXPECT_FALSE(r->TraceSegment(o, to));
}

TEST_F(CQueryTest, RaysFollowPlacementScaleAndPose) {
    const int box = Place("Data\\Box.j3d", 100, 0, 0);
    COrvelModelInstance* inst = world->GetModelInstance(box);
    // Turned to face east and doubled in size: the box now spans x 90..110, y 0..24.
    const float east[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    inst->SetOrientation(east);
    inst->SetScale(2);
    COrvelRaycaster* r = Ray();
    const float o[3] = {0, 22, 0}, dir[3] = {1, 0, 0};
    ASSERT_TRUE(r->Trace(o, dir, 500));
    EXPECT_NEAR(r->GetHitDistance(), 90.0f, 1e-3f);
    EXPECT_EQ(r->GetHitNode(), 1);   // the lid, from 20 to 24
    // Above the lid nothing is hit, until the lid bone stands up on its joint.
    const float o2[3] = {0, 28, 0};
    EXPECT_FALSE(r->Trace(o2, dir, 500));
    const float upright[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};   // 90 degrees about z
    inst->GetSkeleton()->SetBoneRotation(1, upright);
    ASSERT_TRUE(r->Trace(o2, dir, 500));
    EXPECT_EQ(r->GetHitNode(), 1);
}

TEST_F(CQueryTest, BoxOnASlopeGivesItsTrianglesAndRaysOnThem) {
    // Raise the east: a hill far to the east whose flank covers the whole terrain is not
    // linear, so the slope is built from a height picture instead.
    std::vector<unsigned char> rgba(17 * 17 * 4);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            unsigned char* p = &rgba[(y * 17 + x) * 4];
            p[0] = p[1] = p[2] = static_cast<unsigned char>(x * 15);
            p[3] = 255;
        }
    PutBytes("Data\\Slope\\Height.tga", CArtWriter::EncodeTga(17, 17, rgba));
    Put("Data\\Slope\\level.ter", "LEVEL 1\nterrain cells 16 16 size 10\nheight image Height.tga low 0 high 119\n");
    const int level = Place("Data\\Slope\\level.ter");
    ASSERT_GE(level, 0) << "log errors: " << log.GetErrorCount();
    auto* t = static_cast<COrvelTerrain*>(world->GetModelInstance(level)->GetComponent(0));
    ASSERT_NE(t, nullptr);
    // Height x 15 / 255 * 120 per 10 units of x: slope 0.7 per unit, y = 0.7 (x + 80).
    EXPECT_NEAR(t->GetHeight(0, 0), 56.0f, 0.01f);
    EXPECT_NEAR(t->GetHeight(5, 3), 59.5f, 0.01f);

    const float lo[3] = {-4, 40, -4}, hi[3] = {4, 80, 4};
    CCollisionQueryResult* q = world->QueryCollisionBox(lo, hi, -1, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->next, nullptr);
    EXPECT_EQ(q->GetNumTriangles(), 8);   // four cells around the centre, two each
    const float expectN = 1.0f / std::sqrt(1.0f + 0.49f);
    for (int i = 0; i < q->GetNumTriangles(); ++i) {
        float tri[9], n[3];
        q->GetTriangle(i, tri);
        q->GetTriangleNormal(i, n);
        EXPECT_NEAR(n[1], expectN, 1e-4f);
        EXPECT_NEAR(n[0], -0.7f * expectN, 1e-4f);   // facing west, down the slope
        for (int v = 0; v < 3; ++v) EXPECT_NEAR(tri[v * 3 + 1], 0.7f * (tri[v * 3] + 80), 1e-3f);
    }
    float hit[3], n[3], d = 0;
    const float above[3] = {0, 100, 0}, down[3] = {0, -1, 0};
    EXPECT_EQ(RaytraceCQR(q, above, down, hit, n, &d), q);
    EXPECT_NEAR(d, 44.0f, 1e-3f);
    // From under the surface the ray meets the ground going west (downhill), not going east.
    const float west[3] = {-1, 0, 0}, east[3] = {1, 0, 0}, under[3] = {3, 57, 0};
    EXPECT_EQ(RaytraceCQR(q, under, west, hit, n, &d), q);
    EXPECT_NEAR(hit[0], 57.0f / 0.7f - 80.0f, 1e-3f);
    EXPECT_NEAR(d, 3.0f - hit[0], 1e-3f);
    EXPECT_EQ(RaytraceCQR(q, under, east, hit, n, &d), nullptr);
    const float over[3] = {-3, 54, 0};   // just above the surface (53.9)
    EXPECT_EQ(RaytraceCQR(q, over, west, hit, n, &d), nullptr);
    EXPECT_EQ(RaytraceCQR(q, over, east, hit, n, &d), q);
    EXPECT_NEAR(hit[0], 54.0f / 0.7f - 80.0f, 1e-3f);
    ReleaseCQR(q);

    // The model argument names the level to ask (animal bodies pass the level's handle): it
    // must give the level's triangles, not leave them out. A handle that is no level asks the level.
    const int box = Place("Data\\Box.j3d", 300, 0, 300);
    for (int model : {level, box}) {
        q = world->QueryCollisionBox(lo, hi, model, 0);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->GetNumTriangles(), 8) << "model " << model;
        ReleaseCQR(q);
    }

    // A box above the ground holds nothing; a box beyond the terrain neither.
    const float lo2[3] = {-4, 200, -4}, hi2[3] = {4, 220, 4};
    q = world->QueryCollisionBox(lo2, hi2, -1, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetNumTriangles(), 0);
    ReleaseCQR(q);
    const float bad[3] = {5, 5, 5};
    EXPECT_EQ(world->QueryCollisionBox(bad, lo, -1, 1), nullptr);   // min above max
}

TEST_F(CQueryTest, SpheresAndTheCamera) {
    const int a = Place("Data\\Box.j3d", 0, 0, 100);
    const int b = Place("Data\\Box.j3d", 300, 0, 0);
    const float c[3] = {0, 0, 90};
    world->QueryInstancesInSphere(c, 20);
    ASSERT_EQ(world->GetQueryCount(), 1);
    EXPECT_EQ(world->GetQueryInstance(0)->GetModelHandle(), a);
    EXPECT_EQ(world->GetQueryInstance(1), nullptr);
    (void)b;

    // Camera at the origin looking north, 90 degrees across an 800 x 600 view.
    world->SetCameraFov(90);
    world->SetViewport(0, 0, 800, 600);
    float x = 0, y = 0;
    const float ahead[3] = {0, 0, 100}, right[3] = {100, 0, 100}, behind[3] = {0, 0, -100};
    ASSERT_TRUE(world->ProjectToScreen(ahead, &x, &y));
    EXPECT_NEAR(x, 400, 1e-3f);
    EXPECT_NEAR(y, 300, 1e-3f);
    ASSERT_TRUE(world->ProjectToScreen(right, &x, &y));
    EXPECT_NEAR(x, 800, 1e-2f);
    EXPECT_FALSE(world->ProjectToScreen(behind, &x, &y));
    EXPECT_TRUE(world->IsSphereVisible(ahead, 0));
    EXPECT_FALSE(world->IsSphereVisible(behind, 10));
    const float wide[3] = {150, 0, 100};
    EXPECT_FALSE(world->IsSphereVisible(wide, 10));
    EXPECT_TRUE(world->IsSphereVisible(wide, 40));
    world->SetClipPlanes(1, 50);
    EXPECT_FALSE(world->IsSphereVisible(ahead, 10));
    float n = 0, f = 0;
    world->GetClipPlanes(&n, &f);
    EXPECT_EQ(f, 50.0f);
}
