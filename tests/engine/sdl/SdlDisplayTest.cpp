/*
 * Draws real frames through CSdlBackend and judges them by the pixels of a saved screenshot. The
 * fixture makes a 640 by 480 backend and two small textures for each test. A checked frame goes
 * through BeginScene, the draws, EndScene, the screenshot and then Present. The thread tests cover
 * how the drawing context passes between the main thread and a second one, with ShareDrawing and
 * without it.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/TempUserFolder.h"
#include "engine/OrvelConfig.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/sdl/SdlBackend.h"

using namespace sdltest;

// These need a display; CTest runs them under Xvfb (tests/engine/sdl/CMakeLists.txt).
class SdlDisplay : public ::testing::Test {
protected:
    // A fatal failure in here ends SetUp and skips the test body, but TearDown still runs, so the
    // members must be fit for it at each step.
    void SetUp() override {
        KM_NEED_DISPLAY();
        // Override priority makes the dummy audio driver win over an SDL_AUDIODRIVER variable, so
        // no sound device is needed.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        tagOrvelSettings settings;
        settings.width = 640;
        settings.height = 480;
        backend = std::make_unique<CSdlBackend>();
        ASSERT_EQ(backend->Init(settings, 0), 1);
        grfx = backend->GetGrfx();
        redBlue = AddRedBlue();
        font = AddBlockFont();
    }
    void TearDown() override {
        // The index is still -1 when SetUp stopped before making the texture.
        if (redBlue >= 0) CTextureTable::Get().Remove(redBlue);
        if (font >= 0) CTextureTable::Get().Remove(font);
        backend.reset();
    }
    // ASSERT cannot be used in a function that returns a value, so a failed save or load is
    // reported and the picture is returned as it is. The default file is written anew at each
    // call.
    tagPicture Shot(const char* name = "shot.jpg") {
        const std::string path = folder.File(name);
        EXPECT_EQ(backend->SaveScreenshot(path.c_str()), 1);
        tagPicture p;
        EXPECT_TRUE(p.Load(path)) << IMG_GetError();
        return p;
    }
    CTempUserFolder folder;
    std::unique_ptr<CSdlBackend> backend;
    CGrfx* grfx = nullptr;
    int redBlue = -1, font = -1;
};

TEST_F(SdlDisplay, BlitsFillsTintsAlphaAndLines) {
    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 0, 0, 64);
    // Index -1 stands for no texture: the rectangle is filled with the plain colour.
    grfx->Blit2D(-1, 10, 10, 100, 100, 255, 0, 255, 255, 0);
    grfx->Blit2D(-1, 10, 10, 100, 100, 128, 0, 0, 0, 0);             // half black over yellow
    grfx->Blit2D(redBlue, 200, 10, 200, 100, 255, 1, 255, 255, 255);  // white tint: unchanged
    grfx->Blit2D(redBlue, 200, 150, 200, 100, 255, 1, 0, 0, 0);       // black tint: silhouette
    grfx->Blit2D(-1, 450, 10, 100, 100, 255, 0, 0, 128, 0, 0, nullptr, 1);   // additive
    grfx->Blit2DMapped(redBlue, 450, 150, 100, 100, 1, -1, -1, -1, 0, 0, 255, 1, 255, 255, 255);
    grfx->Blit2DMapped(redBlue, 450, 300, 100, 100, 0, 0, 1, -1, 1, 0, 255, 1, 255, 255, 255);
    grfx->DrawLine(0, 440, 639, 440, 255, 255, 255, 255);
    backend->EndScene();
    tagPicture p = Shot();
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_TRUE(Near(p.At(600, 470), 0, 0, 64)) << "background";
    tagRgb c = p.At(60, 60);
    // Black at alpha 128 leaves 255 * (1 - 128 / 255) = 127 of the yellow. JPEG is lossy, so
    // colours are compared with some slack.
    EXPECT_TRUE(Near(c, 128, 128, 0)) << c.r << "," << c.g << "," << c.b;
    // The texture is drawn 200 pixels wide, from 200 to 400. The samples lie near its two ends,
    // away from the middle where red and blue meet.
    EXPECT_TRUE(Near(p.At(215, 60), 255, 0, 0)) << "left texel";
    EXPECT_TRUE(Near(p.At(385, 60), 0, 0, 255)) << "right texel";
    EXPECT_TRUE(Near(p.At(300, 200, 6), 0, 0, 0)) << "silhouette";
    // Adding (0, 128, 0) to the background (0, 0, 64) gives (0, 128, 64); a normal blend at full
    // alpha would lose the blue.
    EXPECT_TRUE(Near(p.At(500, 60), 0, 128, 64)) << "additive";
    EXPECT_TRUE(Near(p.At(500, 200), 0, 0, 255)) << "from texel 1 to the right edge";
    EXPECT_TRUE(Near(p.At(500, 350), 255, 0, 0)) << "left texel, mirrored";
    c = p.At(320, 440, 0);
    // JPEG smears a thin line into its surroundings, so the sum has to pass 450 rather than reach
    // the 765 of pure white.
    EXPECT_GT(c.r + c.g + c.b, 3 * 150) << "line";
    backend->Present();
}

TEST_F(SdlDisplay, TextIsDrawnWhereItIsMeasured) {
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, "AB\nA");
    int nw = 0, nh = 0;
    // The measure made without SDL must agree, so that a layout does not depend on the backend.
    // With 8-pixel cells, two columns and two lines give 16 by 16.
    MeasureGridText(font, "AB\nA", &nw, &nh);
    EXPECT_EQ(w, nw);
    EXPECT_EQ(h, nh);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    tagTextureInfo info;
    grfx->GetTextureInfo(font, &info);
    EXPECT_EQ(info.cellWidth, 8);

    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 0, 0, 0);
    // Scaled up through a tall font would be nicer, but 8-pixel cells are read back fine.
    grfx->DrawTextA(font, 100, 100, 0, 255, 0, 255, "AB\nA A");
    grfx->DrawTextFS(font, 300, 100, 255, 0, 0, 255, "B");
    grfx->DrawTextA(font, 400, 100, 255, 255, 255, 255, "zzz");   // glyphs without pixels
    backend->EndScene();
    tagPicture p = Shot();
    // Samples are cell centres: 100 + 4 for the first cell and 8 more for each further column or
    // line. In "A A" the blank is at 112 and the second A at 120.
    EXPECT_TRUE(Near(p.At(104, 104, 1), 0, 255, 0, 60)) << "A";
    EXPECT_TRUE(Near(p.At(112, 104, 1), 0, 255, 0, 60)) << "B";
    EXPECT_TRUE(Near(p.At(104, 112, 1), 0, 255, 0, 60)) << "second line";
    EXPECT_TRUE(Near(p.At(112, 112, 1), 0, 0, 0, 60)) << "the blank";
    EXPECT_TRUE(Near(p.At(120, 112, 1), 0, 255, 0, 60)) << "A after the blank";
    EXPECT_TRUE(Near(p.At(304, 104, 1), 255, 0, 0, 60));
    EXPECT_TRUE(Near(p.At(410, 104, 2), 0, 0, 0, 30));
    backend->Present();
}

TEST_F(SdlDisplay, GreyScaleFontPagesDrawOnlyTheirGlyphs) {
    // As the bundled fonts come: an opaque page, black around white glyphs.
    std::vector<unsigned char> rgba(128 * 128 * 4, 0);
    // Byte 3 of each pixel is its alpha, so the whole page becomes opaque and the glyph can be
    // told from its surroundings by brightness alone.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // The page has 16 cells of 8 pixels in a row. 'A' is 65, so column 65 % 16 = 1 and row 65 / 16
    // = 4 put its cell at (8, 32).
    const int cx = ('A' % 16) * 8, cy = ('A' / 16) * 8;
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x) {
            unsigned char* p = &rgba[((cy + y) * 128 + cx + x) * 4];
            p[0] = p[1] = p[2] = 255;
        }
    const int grey = CTextureTable::Get().Add("Test\\GreyFont.pcx", 128, 128, std::move(rgba));
    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 0, 0, 200);
    grfx->DrawTextA(grey, 200, 200, 255, 255, 0, 255, "A\x01A");
    backend->EndScene();
    tagPicture p = Shot();
    // This texture is not one of the fixture's, so TearDown would not remove it.
    CTextureTable::Get().Remove(grey);
    EXPECT_TRUE(Near(p.At(204, 204, 1), 255, 255, 0, 60)) << "glyph in the text colour";
    // The second cell starts at 208. Its black pixels are opaque on the page, yet the blue
    // background has to show through.
    EXPECT_TRUE(Near(p.At(212, 204, 1), 0, 0, 200, 60)) << "a glyph cell without a glyph draws nothing";
    EXPECT_TRUE(Near(p.At(216, 230), 0, 0, 200, 30));
    backend->Present();
}

TEST_F(SdlDisplay, GammaBrightensAndDarkens) {
    int level[3] = {0, 0, 0};
    // 0.5 is the neutral setting, which leaves 128 as it is; 1.0 must brighten and 0.0 must
    // darken. Mid grey has room to move both ways.
    const float gammas[3] = {0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        grfx->SetGamma(gammas[i]);
        ASSERT_EQ(backend->BeginScene(), 1);
        grfx->FillScreen(0, 1, 128, 128, 128);
        backend->EndScene();
        level[i] = Shot().At(320, 240).g;
        backend->Present();
    }
    EXPECT_NEAR(level[0], 128, 6);
    EXPECT_GT(level[1], level[0] + 30);
    EXPECT_LT(level[2], level[0] - 30);
    EXPECT_FLOAT_EQ(grfx->GetGamma(), 0.0f);
}

TEST_F(SdlDisplay, AProgressThreadDrawsWhileTheMainThreadHoldsAScene) {
    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 255, 0, 0);
    // Stays 0 if the thread leaves early because BeginScene failed, so the check after the join
    // catches that as well.
    std::atomic<int> threadShot{0};
    // As a progress job does: the main thread shares its drawing while the thread runs.
    backend->ShareDrawing(1);
    std::thread progress([&] {
        // The order a progress page uses: begin, draw, end, present.
        if (!backend->BeginScene()) return;
        grfx->FillScreen(0, 1, 0, 255, 0);
        grfx->Blit2D(redBlue, 0, 0, 100, 50, 255, 1, 255, 255, 255);   // the context handed over
        backend->EndScene();
        threadShot = backend->SaveScreenshot(folder.File("thread.jpg").c_str());
        backend->Present();
    });
    // The main thread draws nothing between ShareDrawing(1) and the end of the thread, and takes
    // its drawing back after the join.
    progress.join();
    backend->ShareDrawing(0);
    ASSERT_EQ(threadShot.load(), 1);
    tagPicture t;
    ASSERT_TRUE(t.Load(folder.File("thread.jpg")));
    EXPECT_TRUE(Near(t.At(320, 240), 0, 255, 0));
    EXPECT_TRUE(Near(t.At(20, 25), 255, 0, 0));

    // The main thread takes the context back and goes on with its scene.
    grfx->FillScreen(0, 1, 0, 0, 255);
    grfx->Blit2D(redBlue, 0, 0, 100, 50, 255, 1, 255, 255, 255);
    backend->EndScene();
    tagPicture m = Shot();
    EXPECT_TRUE(Near(m.At(320, 240), 0, 0, 255));
    EXPECT_TRUE(Near(m.At(80, 25), 0, 0, 255));
    backend->Present();
}

TEST_F(SdlDisplay, ProgressPagesWhileTheMainThreadPumpsEvents) {
    // Two loading pages one after the other, as the splash and the level load make them.
    for (int round = 0; round < 2; ++round) {
        std::atomic<int> pages{0};
        std::atomic<bool> done{false};
        backend->ShareDrawing(1);
        std::thread progress([&] {
            for (int i = 0; i < 15; ++i) {
                if (!backend->BeginScene()) break;
                grfx->FillScreen(0, 1, 0, 10 * i, 0);
                grfx->Blit2D(-1, 10.0f * i, 100, 200, 20, 255, 0, 255, 255, 255);
                grfx->DrawTextA(font, 100, 300, 255, 255, 255, 255, "AB");
                backend->EndScene();
                backend->Present();
                ++pages;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            // Set after a break too, or the main thread's loop would not end.
            done = true;
        });
        // The main thread handles events and input here but does not draw, since its drawing is
        // shared.
        while (!done) {
            backend->PumpEvents(1);
            backend->UpdateInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        progress.join();
        backend->ShareDrawing(0);
        // A BeginScene that fails ends the thread's loop early and shows up as a lower count.
        EXPECT_EQ(pages.load(), 15);
    }
    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 200, 100, 0);
    backend->EndScene();
    EXPECT_TRUE(Near(Shot().At(320, 240), 200, 100, 0));
    backend->Present();
}

// A thread that draws without the main thread sharing its drawing waits for the context
// until the main thread's next draw hands it over; neither side fails.
TEST_F(SdlDisplay, ADrawingThreadGetsTheContextFromAMainThreadThatDraws) {
    std::atomic<int> pages{0};
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < 10; ++i) {
            if (!backend->BeginScene()) break;
            grfx->FillScreen(0, 1, 0, 0, 20 * i);
            backend->EndScene();
            backend->Present();
            ++pages;
        }
        done = true;
    });
    int frames = 0;
    // ShareDrawing is not called here: the main thread keeps drawing until the other thread has
    // made its ten pages, which gives the context its chances to change hands.
    while (!done) {
        ASSERT_EQ(backend->BeginScene(), 1);
        grfx->FillScreen(0, 1, 90, 0, 0);
        grfx->Blit2D(redBlue, 0, 0, 100, 50, 255, 1, 255, 255, 255);
        backend->EndScene();
        backend->Present();
        ++frames;
    }
    other.join();
    EXPECT_EQ(pages.load(), 10);
    // Above zero means that the main thread got frames of its own done while the other thread was
    // at work.
    EXPECT_GT(frames, 0);
    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 0, 200, 100);
    backend->EndScene();
    EXPECT_TRUE(Near(Shot().At(320, 240), 0, 200, 100));
    backend->Present();
}

TEST_F(SdlDisplay, VideoModeWindowCloseAndClosedDisplay) {
    int w = 0, h = 0, bits = 0;
    grfx->GetVideoMode(&w, &h, &bits);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(bits, 32);
    ASSERT_EQ(backend->SetVideoMode(1024, 768, 0), 1);
    // A size of 10 by 10 is refused, and the screenshot below, still 1024 by 768, shows that the
    // refusal left the mode alone.
    EXPECT_EQ(backend->SetVideoMode(10, 10, 0), 0);
    SDL_PumpEvents();
    ASSERT_EQ(backend->BeginScene(), 1);
    grfx->FillScreen(0, 1, 10, 20, 30);
    backend->EndScene();
    tagPicture p = Shot();
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 768);
    backend->Present();

    EXPECT_EQ(backend->PumpEvents(1), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(backend->PumpEvents(2), 0);
    // No second quit event is pushed: once the window was asked to close, PumpEvents goes on
    // returning 0.
    EXPECT_EQ(backend->PumpEvents(3), 0);

    backend->CloseDisplay();
    // The backend object lives on until TearDown, so a late BeginScene must report 0 rather than
    // draw.
    EXPECT_EQ(backend->BeginScene(), 0);
}
