#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/backend/sdl/GlContext.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

using namespace sdltest;

// The 3-D view of a small level on the real renderer: sky, terrain, a lit model, culling.
class SdlRender : public CWorldTest {
protected:
    tagPicture Frame() {
        const std::string path = std::getenv("KM_KEEP_RENDER") ? std::string(std::getenv("KM_KEEP_RENDER")) + std::to_string(shots++) + ".jpg" : folder->File("render.jpg");
        return Shoot(path);
    }
    int shots = 0;
};

TEST_F(SdlRender, LevelSkyTerrainAndALitModel) {
    Put("Data\\Levels\\Flat\\level.ter",
        "LEVEL 1\ndescription \"Flat\"\nterrain cells 64 64 size 40\nheight flat 0\n"
        "layer Grass colour 40 160 40\nfog 3000 5000\n");
    Put("Data\\M\\Box.j3d", "J3D 1\npart Body box min -20 0 -20 max 20 40 20 colour 220 30 30\n");
    ASSERT_GE(Place("Data\\Levels\\Flat\\level.ter", 0, 0, 0), 0);
    const int box = Place("Data\\M\\Box.j3d", 0, 0, 200);
    const int behind = Place("Data\\M\\Box.j3d", 0, 0, -200);
    ASSERT_GE(box, 0);
    Look(0, 20, 0);
    world->UpdateScene(-1);
    tagPicture p = Frame();
    ASSERT_EQ(p.width, 640);
    const tagRgb sky = p.At(320, 20), ground = p.At(320, 460), model = p.At(320, 240);
    EXPECT_GT(sky.b, sky.r) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_GT(ground.g, ground.r + 40) << "ground " << ground.r << "," << ground.g << "," << ground.b;
    EXPECT_GT(model.r, model.g + 60) << "model " << model.r << "," << model.g << "," << model.b;
    EXPECT_EQ(world->GetModelInstance(box)->IsVisible(), 1);
    EXPECT_EQ(world->GetModelInstance(behind)->IsVisible(), 0);

    // Turned around, the other box is in view and the first is not.
    const float back[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    world->SetCameraOrientation(back);
    p = Frame();
    EXPECT_EQ(world->GetModelInstance(box)->IsVisible(), 0);
    EXPECT_EQ(world->GetModelInstance(behind)->IsVisible(), 1);
    const tagRgb turned = p.At(320, 240);
    EXPECT_GT(turned.r, turned.g + 60);
}

TEST_F(SdlRender, PosesMoveTheDrawnParts) {
    // An arm on a bone at the model's origin, pointing up; turned 90 degrees it points east.
    Put("Data\\M\\Arm.j3d", "J3D 1\nbone Arm - 0 0 0\npart Stick box min -3 0 -3 max 3 60 3 bone Arm colour 250 250 250\n");
    Look(0, 30, -150);
    CGlContext* context = backend.GetGlContext();
    ASSERT_NE(context, nullptr);
    const int before = context->GetBufferCount();
    const int arm = Place("Data\\M\\Arm.j3d", 0, 0, 0);
    ASSERT_GE(arm, 0);
    world->UpdateScene(-1);
    tagPicture up = Frame();
    const int posedBuffers = context->GetBufferCount();
    EXPECT_GT(posedBuffers, before) << "the posed model is drawn from buffers";
    // The stick stands in the middle column, above the centre.
    EXPECT_GT(up.At(320, 200).r, 150);
    EXPECT_LT(up.At(400, 240).r, 60);

    COrvelSkeleton* skeleton = world->GetModelInstance(arm)->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const int bone = skeleton->FindBone("Arm");
    ASSERT_GE(bone, 0);
    const float turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};   // up (0,1,0) becomes (1,0,0) or (-1,0,0)
    world->UpdateScene(-1);
    skeleton->SetBoneRotation(bone, turn);
    tagPicture turned = Frame();
    EXPECT_LT(turned.At(320, 160).r, 60) << "the stick no longer stands up";
    const int sideways = std::max(turned.At(430, 350).r, turned.At(210, 350).r);
    EXPECT_GT(sideways, 150) << "it lies to one side";
    // A new pose reuses the model's buffers: nothing is made per pose.
    for (int i = 0; i < 5; ++i) {
        const float a = 0.3f * i, spin[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
        skeleton->SetBoneRotation(bone, spin);
        Frame();
    }
    EXPECT_EQ(context->GetBufferCount(), posedBuffers);
}

// Back faces are culled: a closed part is seen whichever way its triangles are wound, and lit
// on the side facing the sun; a sheet is seen, and lit, from both sides.
TEST_F(SdlRender, WindingNeitherHidesNorDarkensASurface) {
    const char* corners = "v -20 0 -20 0 0\nv 20 0 -20 0 0\nv 20 40 -20 0 0\nv -20 40 -20 0 0\n"
                          "v -20 0 20 0 0\nv 20 0 20 0 0\nv 20 40 20 0 0\nv -20 40 20 0 0\n";
    // The six sides as quads of corner numbers, each listed one way round; the other box the other.
    const int sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    std::string out = "J3D 1\npart Body mesh colour 230 230 230\n", in = out;
    out += corners;
    in += corners;
    for (const auto& q : sides) {
        out += "f " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + "\nf " + std::to_string(q[0]) + " " +
               std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
        in += "f " + std::to_string(q[0]) + " " + std::to_string(q[2]) + " " + std::to_string(q[1]) + "\nf " + std::to_string(q[0]) + " " +
              std::to_string(q[3]) + " " + std::to_string(q[2]) + "\n";
    }
    Put("Data\\M\\Out.j3d", out + "end\n");
    Put("Data\\M\\In.j3d", in + "end\n");
    Put("Data\\M\\Sheet.j3d", "J3D 1\npart Board mesh colour 230 230 230\nv -20 0 0 0 0\nv 20 0 0 0 0\nv 20 40 0 0 0\nv -20 40 0 0 0\n"
                              "f 0 1 2\nf 0 2 3\nend\n");
    Look(0, 20, -150);
    ASSERT_GE(Place("Data\\M\\Out.j3d", -50, 0, 0), 0);
    ASSERT_GE(Place("Data\\M\\In.j3d", 50, 0, 0), 0);
    const int sheet = Place("Data\\M\\Sheet.j3d", 0, 0, 0);
    ASSERT_GE(sheet, 0);
    world->UpdateScene(-1);
    const tagPicture front = Frame();
    // Both boxes show the same faces alike, brighter than the black background.
    const tagRgb a = front.At(320 - 200, 260), b = front.At(320 + 200, 260);
    EXPECT_GT(a.r, 40) << a.r;
    EXPECT_NEAR(a.r, b.r, 12) << a.r << " against " << b.r;
    const tagRgb sheetFront = front.At(320, 240);
    EXPECT_GT(sheetFront.r, 40);
    // From behind the sheet shows its other side, lit as that side faces.
    const float pos[3] = {0, 20, 150};
    const float back[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    world->SetCameraPosition(pos);
    world->SetCameraOrientation(back);
    world->UpdateScene(-1);
    const tagPicture behind = Frame();
    EXPECT_GT(behind.At(320, 240).r, 40) << "the sheet is seen from behind";
    const tagRgb c = behind.At(320 + 200, 260), d = behind.At(320 - 200, 260);
    EXPECT_NEAR(c.r, d.r, 12) << "the boxes seen from behind: " << c.r << " against " << d.r;
}
