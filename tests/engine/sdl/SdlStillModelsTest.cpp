#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "engine/Log.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/scene/ArtWriter.h"
#include "engine/scene/SceneSystem.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

// Models that stand still from one frame to the next are drawn from vertices the renderer
// keeps: they must look exactly as when placed anew, from wherever the eye now is, and one
// that moves, or whose bone turns, must be drawn where it now is.
namespace {
constexpr int W = 640, H = 480;
const char* kBall = "J3D 1\npart Ball sphere centre 0 0 0 radius 40 segments 8 colour 230 60 60\n";
// Far off, most of its faces are smaller than a pixel.
const char* kFineBall = "J3D 1\npart Ball sphere centre 0 0 0 radius 40 segments 32 colour 230 60 60\n";
// An arm on a bone at the model's origin, pointing up.
const char* kArm = "J3D 1\nbone Arm - 0 0 0\npart Arm box min -8 0 -8 max 8 70 8 bone Arm colour 60 60 230\n";

class SdlStillModels : public sdltest::CWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CWorldTest::SetUp());
        LookFrom(0, 0, 0);
    }
    void LookFrom(float x, float y, float z) {
        const float pos[3] = {x, y, z};
        const float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        world->SetCameraPosition(pos);
        world->SetCameraOrientation(orient);
        world->SetCameraFov(60.0f);
        world->SetClipPlanes(1.0f, 5000.0f);
    }
    COrvelModelInstance* Place(const char* gamePath, const char* text, float x, float y, float z) {
        Put(gamePath, text);
        tagModelDesc d;
        d.file = gamePath;
        d.pos[0] = x; d.pos[1] = y; d.pos[2] = z;
        return world->GetModelInstance(world->LoadModel(&d));
    }
    // The frame as drawn, read back exactly (RGBA rows, bottom first); pose turns bones for it.
    std::vector<unsigned char> Frame(const std::function<void()>& pose = nullptr) {
        world->UpdateScene(-1);
        if (pose) pose();
        std::vector<unsigned char> pixels(static_cast<size_t>(W) * H * 4);
        EXPECT_EQ(backend.BeginScene(), 1);
        world->RenderScene(0);
        {
            CSdlBackend::CDrawLock lock(backend);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        backend.EndScene();
        backend.Present();
        return pixels;
    }
    static int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
    // Pixels whose colour leans to red (the ball) or blue (the arm).
    static int Leaning(const std::vector<unsigned char>& p, int channel) {
        int n = 0;
        for (size_t i = 0; i + 3 < p.size(); i += 4) n += p[i + channel] > p[i + (channel == 0 ? 2 : 0)] + 40;
        return n;
    }
    // Reddish pixels in the column band [x0, x1) of the screen.
    static int RedIn(const std::vector<unsigned char>& p, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = &p[(static_cast<size_t>(y) * W + x) * 4];
                n += c[0] > c[2] + 40;
            }
        return n;
    }

};
}  // namespace

// A model drawn again as it stood shows the same pixels, however it is turned, stretched or
// mirrored, and from an eye that moved while it stood: the faces seen from there, no others,
// down to faces smaller than a pixel far off. The picture to match is the one drawn just after
// the models came back to their places, when they are placed anew.
TEST_F(SdlStillModels, AModelStandingStillLooksAsWhenPlacedAnew) {
    COrvelModelInstance* ball = Place("Data\\M\\Ball.j3d", kBall, 0, 0, 150);
    COrvelModelInstance* fine = Place("Data\\M\\Fine.j3d", kFineBall, 150, 40, 3000);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(fine, nullptr);
    const float fineHome[3] = {150, 40, 3000}, fineAway[3] = {150, 40, 3500};
    const float c40 = std::cos(0.7f), s40 = std::sin(0.7f);
    struct tagCase { const char* name; float m[9]; float eye[3]; };
    const tagCase cases[] = {
        {"as made", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
        {"turned and stretched", {1.3f * c40, 0, -1.3f * s40, 0, 0.8f, 0, s40, 0, c40}, {0, 30, 20}},
        {"mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {-40, -20, 40}},
        // The ball across the left and the bottom edges of the view.
        {"half out of view", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {110, 80, 0}},
    };
    const float home[3] = {0, 0, 150}, away[3] = {0, 0, 900};
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.name);
        LookFrom(0, 0, 0);
        ball->SetOrientation(c.m);
        fine->SetOrientation(c.m);
        ball->SetPosition(home);
        fine->SetPosition(fineHome);
        const auto placed = Frame();
        ASSERT_GT(Leaning(placed, 0), 2000) << "the ball is not in view";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Differing(Frame(), placed), 0) << "frame " << i << " of the ball standing still";
        // The eye moves while the ball stands.
        LookFrom(c.eye[0], c.eye[1], c.eye[2]);
        Frame();
        const auto still = Frame();
        EXPECT_GT(Leaning(still, 0), 300) << "the ball is out of view from the eye that moved";
        ball->SetPosition(away);
        fine->SetPosition(fineAway);
        Frame();
        ball->SetPosition(home);
        fine->SetPosition(fineHome);
        const auto anew = Frame();
        EXPECT_EQ(Differing(still, anew), 0) << "seen from the eye that moved";
        EXPECT_EQ(Differing(Frame(), anew), 0) << "standing still again";
    }
}

// A model that moves after standing still is drawn where it now is, and nowhere else; so is
// one whose bone turns while the model itself stands.
TEST_F(SdlStillModels, AModelThatMovesIsDrawnWhereItNowIs) {
    COrvelModelInstance* ball = Place("Data\\M\\Ball.j3d", kBall, -80, 0, 200);
    COrvelModelInstance* arm = Place("Data\\M\\Arm.j3d", kArm, 60, -30, 200);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(arm, nullptr);
    Frame();
    const auto before = Frame();   // both stood still for a frame
    const int left = RedIn(before, 0, W / 2), right = RedIn(before, W / 2, W);
    ASSERT_GT(left, 1000);
    EXPECT_EQ(right, 0);
    const int blue = Leaning(before, 2);
    ASSERT_GT(blue, 300);

    // The ball goes to the other side; the arm's bone turns it to lie along x.
    const float there[3] = {80, 0, 200};
    ball->SetPosition(there);
    const float quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    COrvelSkeleton* skeleton = arm->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const int bone = skeleton->FindBone("Arm");
    ASSERT_GE(bone, 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " after the move");
        const auto after = Frame([&] { skeleton->SetBoneRotation(bone, quarter); });
        EXPECT_EQ(RedIn(after, 0, W / 2), 0) << "the ball still shows where it was";
        EXPECT_GT(RedIn(after, W / 2, W), 1000) << "the ball does not show where it is";
        EXPECT_GT(Differing(after, before), 1000);
        // The arm lying along x: its pixels spread wider than tall.
        int x0 = W, x1 = -1, y0 = H, y1 = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const unsigned char* c = &after[(static_cast<size_t>(y) * W + x) * 4];
                if (c[2] > c[0] + 40 && c[2] > c[1] + 40) {
                    x0 = std::min(x0, x); x1 = std::max(x1, x);
                    y0 = std::min(y0, y); y1 = std::max(y1, y);
                }
            }
        ASSERT_GE(x1, 0) << "the arm is gone";
        EXPECT_GT(x1 - x0, 2 * (y1 - y0)) << "the arm is not turned";
    }
}

// While the eye stays, the faces of models standing still are listed as they were: a model
// that leaves the view, or one that comes into it, first or last or between the others, must
// be gone or shown at once, the others drawn as before.
TEST_F(SdlStillModels, ModelsLeavingOrJoiningWhileTheEyeStaysShowAtOnce) {
    // Over a level the whole view is drawn each frame, not only where models were placed.
    ASSERT_NO_FATAL_FAILURE(FlatLevel());
    LookFrom(0, 100, 0);
    const float xs[4] = {-210, -70, 70, 210};
    std::vector<COrvelModelInstance*> balls;
    for (int i = 0; i < 4; ++i) balls.push_back(Place(("Data\\M\\Ball" + std::to_string(i) + ".j3d").c_str(), kBall, xs[i], 100, 400));
    for (COrvelModelInstance* b : balls) ASSERT_NE(b, nullptr);
    // Ball i's column band of the screen.
    auto band = [](int i) { return std::make_pair(i * W / 4, (i + 1) * W / 4); };
    auto home = [&](int i) {
        const float p[3] = {xs[i], 100, 400};
        balls[i]->SetPosition(p);
    };
    auto behind = [&](int i) {
        const float p[3] = {xs[i], 100, -400};
        balls[i]->SetPosition(p);
    };
    Frame();
    const auto all = Frame();
    for (int i = 0; i < 4; ++i) ASSERT_GT(RedIn(all, band(i).first, band(i).second), 500) << "ball " << i << " is not in view";
    EXPECT_EQ(Differing(Frame(), all), 0) << "the eye and the balls stayed";
    struct tagCase { const char* name; std::vector<int> leave; };
    const tagCase cases[] = {
        {"the first leaves", {0}},
        {"one between leaves", {1}},
        {"the last leaves", {3}},
        {"two leave", {1, 2}},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i : c.leave) behind(i);
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f) + " after they left");
            const auto now = Frame();
            for (int i = 0; i < 4; ++i) {
                const bool left = std::find(c.leave.begin(), c.leave.end(), i) != c.leave.end();
                const int red = RedIn(now, band(i).first, band(i).second);
                if (left) EXPECT_EQ(red, 0) << "ball " << i << " still shows";
                else EXPECT_EQ(red, RedIn(all, band(i).first, band(i).second)) << "ball " << i << " changed";
            }
        }
        // They come back: drawn placed anew, then kept, as before.
        for (int i : c.leave) home(i);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(Differing(Frame(), all), 0) << "frame " << f << " after they came back";
    }
}

namespace {
// The driver's performance messages while debug output is on.
struct tagDriverNotes {
    std::vector<std::string> performance;
    static void GLAPIENTRY Note(GLenum, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message, const void* self) {
        if (type != GL_DEBUG_TYPE_PERFORMANCE || !message) return;
        auto* notes = static_cast<tagDriverNotes*>(const_cast<void*>(self));
        notes->performance.emplace_back(message, length > 0 ? static_cast<size_t>(length) : std::strlen(message));
    }
};
using tagDebugCallback = void(GLAPIENTRY*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
using tagSetDebugCallback = void(GLAPIENTRY*)(tagDebugCallback, const void*);
}  // namespace

// Seen from an eye that moves frame after frame, a model standing still has its faces listed
// anew each frame: the buffer that holds them is declared as such, and the driver has nothing
// to say about it (Mesa words a warning at every update of a buffer declared static).
TEST_F(SdlStillModels, AnEyeMovingEveryFrameGivesTheDriverNoPerformanceWarning) {
    COrvelModelInstance* ball = Place("Data\\M\\Ball.j3d", kBall, 0, 0, 200);
    ASSERT_NE(ball, nullptr);
    tagDriverNotes notes;
    auto setCallback = reinterpret_cast<tagSetDebugCallback>(SDL_GL_GetProcAddress("glDebugMessageCallback"));
    ASSERT_NE(setCallback, nullptr) << "the driver has no debug output";
    {
        CSdlBackend::CDrawLock lock(backend);
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        setCallback(&tagDriverNotes::Note, &notes);
    }
    int red = 0;
    for (int f = 0; f < 12; ++f) {
        LookFrom(-30.0f + 5.0f * f, 0, 0);
        red = std::max(red, Leaning(Frame(), 0));
    }
    {
        CSdlBackend::CDrawLock lock(backend);
        setCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT);
    }
    EXPECT_GT(red, 1000) << "the ball was not drawn";
    for (const std::string& m : notes.performance) ADD_FAILURE() << "the driver warns: " << m;
}
