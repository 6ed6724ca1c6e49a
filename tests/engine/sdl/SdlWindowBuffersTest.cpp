#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <string>
#include <vector>
#include "engine/Time.h"
#include "engine/backend/sdl/GlContext.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

using namespace sdltest;

namespace {
double g_clock = 1000.0;
double TestClock() { return g_clock; }

// What the current context's buffers are, read from the driver.
struct tagBuffers { int bits = 0, samples = 0; };
tagBuffers CurrentBuffers() {
    int r = 0, g = 0, b = 0, buffers = 0, samples = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    GLint glBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &glBuffers);
    EXPECT_EQ(glBuffers > 0, buffers > 0) << "SDL and GL tell the same about multisampling";
    return {r + g + b <= 16 ? 16 : 32, buffers > 0 ? samples : 0};
}
}

// Colour depth and anti-alias changed after the window exists: the window and its context are
// made anew with the new buffers, and the same scene (terrain in buffers, a textured model, a
// 2-D picture) draws the same picture in the new context. What the display cannot give fails
// and leaves the window as it was.
class SdlWindowBuffers : public CWorldTest {
protected:
    void SetUp() override {
        SetTimeSource(TestClock);
        settings.colourBits = 32;
        settings.antiAlias = 0;
        settings.fullScreen = 0;
        CWorldTest::SetUp();
    }
    void TearDown() override {
        CWorldTest::TearDown();
        SetTimeSource(nullptr);
    }
    void Scene() {
        PutPicture("Test\\Purple.tga", 230, 40, 200);
        FlatLevel();
        Put("Data\\M\\Sign.j3d",
            "J3D 1\nbone Body - 0 0 0\npart Board mesh bone Body texture Test\\Purple.tga colour 255 255 255\n"
            "v -30 0 0 0 0\nv 30 0 0 1 0\nv 30 60 0 1 1\nv -30 60 0 0 1\nf 0 1 2\nf 0 2 3\nend\n");
        ASSERT_GE(Place("Data\\M\\Sign.j3d", 0, 0, 0), 0);
        Look(0, 30, -120, 10);
        world->UpdateScene(-1);
        std::vector<unsigned char> blue(32 * 32 * 4);
        for (size_t i = 0; i < blue.size(); i += 4) { blue[i] = 20; blue[i + 1] = 60; blue[i + 2] = 230; blue[i + 3] = 255; }
        picture = CTextureTable::Get().Add("Test\\Corner.tga", 32, 32, blue);
        ASSERT_GE(picture, 0);
    }
    tagPicture Frame() {
        return Shoot(folder->File("frame" + std::to_string(shots++) + ".jpg"),
                     [this] { backend.GetGrfx()->Blit2D(picture, 20, 20, 64, 64, 255, 1, 255, 255, 255); });
    }

    int shots = 0, picture = -1;
};

TEST_F(SdlWindowBuffers, DepthAndAntiAliasChangesRemakeTheContextOrFailAsTheyWere) {
    // Xvfb's software GL offers 24-bit visuals (with and without four samples) on a 24-bit
    // screen, and on a 16-bit screen 16-bit ones (with and without) and a plain 32-bit one.
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    const bool deep = SDL_BITSPERPIXEL(desktop.format) > 16;
    Scene();
    const tagPicture reference = Frame();
    const tagRgb sign = reference.At(320, 250), corner = reference.At(52, 52);
    // Lit by the level's sun, so darker than the picture, but purple.
    ASSERT_TRUE(sign.r > sign.g + 40 && sign.b > sign.g + 30) << "the textured model shows: " << sign.r << "," << sign.g << "," << sign.b;
    ASSERT_TRUE(Near(corner, 20, 60, 230, 40)) << "the 2-D picture shows";

    struct tagStep { int bits, antiAlias; bool deepOk, shallowOk; };
    const tagStep steps[] = {
        {32, 1, true, false},   // a shallow screen has no anti-aliased 32-bit visual
        {32, 0, true, true},
        {16, 0, false, true},   // a deep screen has no 16-bit visual: the driver would give 24
        {16, 1, false, true},
        {32, 0, true, true},
    };
    tagBuffers now;
    {
        CSdlBackend::CDrawLock lock(backend);
        now = CurrentBuffers();
    }
    EXPECT_EQ(now.bits, 32);
    EXPECT_EQ(now.samples, 0);
    for (const tagStep& step : steps) {
        SCOPED_TRACE(std::to_string(step.bits) + " bits, anti-alias " + std::to_string(step.antiAlias));
        const bool ok = deep ? step.deepOk : step.shallowOk;
        SDL_Window* oldWindow = backend.GetWindow();
        const unsigned int oldSerial = backend.GetGlContext()->GetSerial();
        tagOrvelSettings next = settings;
        next.colourBits = step.bits;
        next.antiAlias = step.antiAlias;
        EXPECT_EQ(backend.ApplyMode(ORVEL_MODE_VIDEO, next, nullptr), ok ? 1 : 0);
        {
            CSdlBackend::CDrawLock lock(backend);
            ASSERT_NE(lock.context, nullptr);
            const tagBuffers got = CurrentBuffers();
            if (ok) {
                EXPECT_EQ(got.bits, step.bits);
                if (step.antiAlias) EXPECT_GE(got.samples, 4);
                else EXPECT_EQ(got.samples, 0);
                now = got;
            } else {
                // The old window, its context and its buffers, reported as they are.
                EXPECT_EQ(backend.GetWindow(), oldWindow);
                EXPECT_EQ(lock.context->GetSerial(), oldSerial);
                EXPECT_EQ(got.bits, now.bits);
                EXPECT_EQ(got.samples, now.samples);
            }
            EXPECT_EQ(backend.GetColourBits(), now.bits);
            EXPECT_EQ(backend.GetSamples(), now.samples);
            int bits = 0;
            backend.GetGrfx()->GetVideoMode(nullptr, nullptr, &bits);
            EXPECT_EQ(bits, now.bits);
        }
        if (ok) settings = next;
        const tagPicture shot = Frame();
        // Anti-alias smooths the edges and 16 bits rounds the colours; the rest is the same.
        EXPECT_LT(shot.MeanDifference(reference), 3.0);
        EXPECT_TRUE(Near(shot.At(320, 250), sign.r, sign.g, sign.b, 30)) << "the model's picture uploaded again";
        EXPECT_TRUE(Near(shot.At(52, 52), corner.r, corner.g, corner.b, 30)) << "the 2-D picture uploaded again";
        CGlContext* context = backend.GetGlContext();
        EXPECT_GT(context->GetTextureCount(), 0);
        EXPECT_GT(context->GetBufferCount(), 0) << "the terrain in buffers of the context drawing it";
    }
}
