#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "engine/OrvelModelInstance.h"
#include "engine/scene/ArtWriter.h"
#include "engine/scene/ModelData.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

using namespace sdltest;

// How model meshes reach the screen: flat faces lit each by its own normal from vertices shared
// between faces, placed in the world and drawn together.
namespace {
constexpr int W = 640, H = 480;   // the fixture's window
const char* kBall = "J3D 1\npart Ball sphere centre 0 0 0 radius 40 segments 8 colour 230 230 230\n";
// Every corner shared by four faces that face four ways.
const char* kOctahedron = "J3D 1\npart Gem mesh colour 230 230 230\n"
                          "v 50 0 0\nv -50 0 0\nv 0 50 0\nv 0 -50 0\nv 0 0 50\nv 0 0 -50\n"
                          "f 0 2 4\nf 2 1 4\nf 1 3 4\nf 3 0 4\nf 2 0 5\nf 1 2 5\nf 3 1 5\nf 0 3 5\nend\n";

class SdlModelMesh : public CWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CWorldTest::SetUp());
        // Looking north from the origin.
        Look(0, 0, 0, 0, 20000.0f);
    }
    int Place(const char* gamePath, const std::string& text, float z) {
        EXPECT_TRUE(CArtWriter::WriteText(game + "/" + Host(gamePath), text));
        return CWorldTest::Place(gamePath, 0, 0, z);
    }
    tagPicture Frame() {
        world->UpdateScene(-1);
        return Shoot(folder->File("mesh.jpg"));
    }
    // A point in the world on screen, for the camera of SetUp.
    static void OnScreen(const float p[3], float* x, float* y) {
        const float tanX = std::tan(30.0f * 3.14159265f / 180.0f), tanY = tanX * H / W;
        *x = W * 0.5f + p[0] / (p[2] * tanX) * W * 0.5f;
        *y = H * 0.5f - p[1] / (p[2] * tanY) * H * 0.5f;
    }
};
}  // namespace

// Without a level the scene has the renderer's own light: a sun from above, before and to the
// side, and ambient light. Every face seen well enough on screen shows the colour of its own
// normal in that light, all over it, however the model is turned, stretched or mirrored; a
// face given a neighbour's normal, a normal turned the wrong way, or a colour blended from its
// corners is off by more than a JPEG's error.
TEST_F(SdlModelMesh, EveryFaceShowsTheLightOfItsOwnNormal) {
    const float z = 130;
    const std::pair<const char*, const char*> models[] = {{"Data\\M\\Ball.j3d", kBall}, {"Data\\M\\Gem.j3d", kOctahedron}};
    for (const auto& [file, text] : models) {
        SCOPED_TRACE(file);
        const int ball = Place(file, text, z);
        ASSERT_GE(ball, 0);
        auto model = CModelData::Read(reinterpret_cast<const unsigned char*>(text), std::strlen(text), "Ball.j3d", &log);
        ASSERT_TRUE(model);
        const tagPartDef& part = model->parts[0];
        // The renderer's light when nothing sets one: towards the sun, and sun and ambient with the
        // sun lowered so that the two stay below white.
        float l[3] = {-0.3f, 1.0f, -0.5f};
        const float ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        for (float& v : l) v /= ll;
        const float ambient = 0.45f, sun = 1.05f - ambient;
        const float c40 = std::cos(0.7f), s40 = std::sin(0.7f);
        struct tagCase { const char* name; float m[9]; };   // rows: where x, y and z go
        const tagCase cases[] = {
            {"as made", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
            {"turned and stretched", {1.3f * c40, 0, -1.3f * s40, 0, 0.8f, 0, s40, 0, c40}},
            {"mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
        };
        for (const tagCase& c : cases) {
            SCOPED_TRACE(c.name);
            world->GetModelInstance(ball)->SetOrientation(c.m);
            const tagPicture p = Frame();
            int checked = 0, lit = 0;
            for (size_t t = 0; t + 2 < part.triangles.size(); t += 3) {
                float v[3][3], s[3][2];
                for (int k = 0; k < 3; ++k) {
                    const float* q = &part.vertices[part.triangles[t + k] * 3];
                    for (int i = 0; i < 3; ++i) v[k][i] = q[0] * c.m[i] + q[1] * c.m[3 + i] + q[2] * c.m[6 + i];
                    v[k][2] += z;
                    OnScreen(v[k], &s[k][0], &s[k][1]);
                }
                float e1[3], e2[3], n[3];
                for (int i = 0; i < 3; ++i) { e1[i] = v[1][i] - v[0][i]; e2[i] = v[2][i] - v[0][i]; }
                n[0] = e1[1] * e2[2] - e1[2] * e2[1];
                n[1] = e1[2] * e2[0] - e1[0] * e2[2];
                n[2] = e1[0] * e2[1] - e1[1] * e2[0];
                const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                const float centre[3] = {(v[0][0] + v[1][0] + v[2][0]) / 3, (v[0][1] + v[1][1] + v[2][1]) / 3, (v[0][2] + v[1][2] + v[2][2]) / 3};
                // Outwards, away from the ball's middle.
                const float outwards = n[0] * centre[0] + n[1] * centre[1] + n[2] * (centre[2] - z) < 0 ? -1.0f : 1.0f;
                for (float& x : n) x *= outwards / nl;
                const float cl = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
                if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] > -0.3f * cl) continue;   // turned away, or seen too edge-on
                const float area = std::fabs((s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1]));
                if (area < 1200) continue;   // too small for points well inside it
                const float expected = 230 * (ambient + sun * std::max(0.0f, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]));
                ++checked;
                lit += expected > 230 * ambient + 20;
                // The centre, and points part of the way from it to each corner.
                const float cx = (s[0][0] + s[1][0] + s[2][0]) / 3, cy = (s[0][1] + s[1][1] + s[2][1]) / 3;
                for (int k = -1; k < 3; ++k) {
                    const float x = k < 0 ? cx : cx + (s[k][0] - cx) / 2.5f, y = k < 0 ? cy : cy + (s[k][1] - cy) / 2.5f;
                    const tagRgb got = p.At(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 1);
                    EXPECT_NEAR(got.g, expected, 10) << "face " << t / 3 << " point " << k << " at " << x << "," << y;
                }
            }
            EXPECT_GE(checked, 2) << "enough faces seen to tell";
            EXPECT_GE(lit, 1) << "faces in the sun";
        }
        world->ReleaseModel(ball);
    }
}
