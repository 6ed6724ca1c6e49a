#include "tests/engine/scene/SceneFixture.h"
#include "engine/OrvelModelInstance.h"
#include "engine/backend/SceneView.h"
#include "engine/scene/Scene.h"

// The null backend draws nothing, but its scene render marks what the camera sees with the
// same test the sdl renderer draws by, so "was it on screen" holds without a window.

namespace {
const char* kBox = "J3D 1\n"
                   "bone Root - 0 0 0\n"
                   "part Body box min -2 0 -2 max 2 4 2 bone Root\n";
}  // namespace

class CNullVisibilityTest : public CSceneFixture {
protected:
    void SetUp() override {
        CSceneFixture::SetUp();
        Put("Data\\Box.j3d", kBox);
        world->SetCameraFov(90);
        world->SetViewport(0, 0, 800, 600);
    }
    int Seen(int handle) { return world->GetModelInstance(handle)->IsVisible(); }
};

TEST_F(CNullVisibilityTest, TheSceneRenderMarksWhatTheCameraSees) {
    const int ahead = Place("Data\\Box.j3d", 0, 0, 100);
    const int behind = Place("Data\\Box.j3d", 0, 0, -100);
    const int aside = Place("Data\\Box.j3d", 300, 0, 100);
    const int faded = Place("Data\\Box.j3d", 10, 0, 100);
    const int far = Place("Data\\Box.j3d", 0, 0, 5000);
    ASSERT_GE(ahead, 0);
    world->GetModelInstance(faded)->SetAlpha(0);
    COrvelModelInstance* parent = world->GetModelInstance(ahead);
    const int child = parent->AttachChild("Data\\Box.j3d", -1, 0);
    ASSERT_GE(child, 0);

    world->RenderScene(0);
    EXPECT_EQ(Seen(ahead), 1);
    EXPECT_EQ(parent->GetChild(child)->IsVisible(), 1);
    EXPECT_EQ(Seen(behind), 0);
    EXPECT_EQ(Seen(aside), 0);
    EXPECT_EQ(Seen(faded), 0);
    EXPECT_EQ(Seen(far), 0);   // past the far plane

    // Turned round, the marks follow the camera: nothing stays marked from the frame before.
    const float south[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    world->SetCameraOrientation(south);
    world->RenderScene(0);
    EXPECT_EQ(Seen(ahead), 0);
    EXPECT_EQ(parent->GetChild(child)->IsVisible(), 0);
    EXPECT_EQ(Seen(behind), 1);
}

// The shared test agrees with the world's own sphere test at the view's edges.
TEST_F(CNullVisibilityTest, TheSharedViewTestAgreesWithTheWorldsSphereTest) {
    CScene* scene = world->GetSceneSystem()->GetActive();
    ASSERT_NE(scene, nullptr);
    int port[4];
    ASSERT_TRUE(SceneViewport(*scene, 800, 600, port));
    tagSceneView view;
    MakeSceneView(*scene, port[2] - port[0], port[3] - port[1], &view);
    const struct { float x, y, z, r; } cases[] = {
        {0, 0, 100, 0}, {0, 0, -100, 10}, {150, 0, 100, 10}, {150, 0, 100, 40}, {0, 90, 100, 5}, {0, 60, 100, 5},
    };
    for (const auto& c : cases) {
        const float p[3] = {c.x, c.y, c.z};
        EXPECT_EQ(SceneSphereVisible(view, p, c.r), world->IsSphereVisible(p, c.r) != 0) << c.x << " " << c.y << " " << c.z;
    }
    // An empty viewport shows nothing.
    scene->viewport[0] = scene->viewport[2] = 100;
    EXPECT_FALSE(SceneViewport(*scene, 800, 600, port));
}
