#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "engine/Grfx.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/core/TextureTable.h"
#include "engine/backend/sdl/GlPage.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

// A menu's frame over its scene view: a see-through picture over the whole screen, clear in a
// window smaller than the model behind it and tinted round it. While the model turns, the
// kept page draws again only round the model, laying the frame there from its sampled colours;
// the frames must come out as the same frames drawn whole, pixel for pixel.
class SdlKeptPageVeil : public sdltest::CKeptAndWholeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CKeptAndWholeTest::SetUp());
        std::vector<unsigned char> back(64 * 64 * 4), veil(128 * 128 * 4);
        for (size_t i = 0; i < back.size(); ++i) back[i] = (i % 4) == 3 ? 255 : static_cast<unsigned char>((i * 13) ^ (i >> 7));
        // Clear in texels 40..89 across and 0..59 down (the screen's 200..450, 0..225: over the
        // model's upper part, to the model's sides), a window in it tinted again (texels
        // 60..63, 50..53), tinted elsewhere.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                unsigned char* t = &veil[(static_cast<size_t>(y) * 128 + x) * 4];
                t[0] = static_cast<unsigned char>(x * 2);
                t[1] = static_cast<unsigned char>(y * 2);
                t[2] = 90;
                const bool clear = x >= 40 && x < 90 && y < 60 && !(x >= 60 && x < 64 && y >= 50 && y < 54);
                t[3] = clear ? 0 : static_cast<unsigned char>(60 + (x + y) % 120);
            }
        backId = CTextureTable::Get().Add("KeptVeil\\Back.tga", 64, 64, back);
        veilId = CTextureTable::Get().Add("KeptVeil\\Veil.tga", 128, 128, veil);
    }
    void TearDown() override {
        DropViews();
        CTextureTable::Get().Remove(backId);
        CTextureTable::Get().Remove(veilId);
        CKeptAndWholeTest::TearDown();
    }
    struct tagFrame {
        const char* what;
        float turn = 0;
        int veil = 255;       // the frame's strength
        int additive = 0;     // the frame added rather than blended
        float pointerX = 100;
        bool noVeil = false;  // the frame left out
    };
    std::vector<unsigned char> Draw(tagView& v, const tagFrame& f) {
        const float c = std::cos(f.turn), s = std::sin(f.turn);
        const float orient[9] = {c, s * 0.3f, -s, 0, 1, 0, s, 0, c};
        Box(v, orient);
        v.world->UpdateScene(-1);
        CGrfx* g = v.backend->GetGrfx();
        return sdltest::DrawnFrame(*v.backend, [&] {
            g->Blit2D(backId, 0, 0, 640, 480, 255, 1, 255, 255, 255);
            g->Blit2D(-1, 300, 220, 40, 40, 200, 1, 40, 160, 40);
            v.world->RenderScene(0);
            if (!f.noVeil) g->Blit2D(veilId, 0, 0, 640, 480, f.veil, 1, 255, 255, 255, 0, nullptr, f.additive);
            g->Blit2D(-1, 250, 260, 140, 12, 255, 1, 250, 250, 0);
            g->Blit2D(backId, f.pointerX, 200, 16, 16, 255, 1, 255, 255, 0);
        });
    }
    int backId = -1, veilId = -1;
};

TEST_F(SdlKeptPageVeil, TheFrameOverATurningModelIsDrawnAsTheWholeFrameWouldBe) {
    const std::vector<tagFrame> frames = {
        {"first frame"},
        {"the model turned", 0.5f},
        {"turned further", 1.1f},
        {"turned back", 0.2f},
        {"the frame fainter", 0.7f, 140},
        {"the frame added", 0.9f, 140, 1},
        {"turned while added", 1.4f, 140, 1},
        {"the pointer moved", 1.4f, 140, 1, 420},
        {"blended again and turned", 2.0f},
    };
    const long long whole = 640LL * 480;
    for (int how : {1, 2})
        for (size_t k = 0; k < frames.size(); ++k) {
            const tagFrame& f = frames[k];
            SCOPED_TRACE(std::string(f.what) + (how == 1 ? " (page in the back buffer)" : " (page in a framebuffer)"));
            views[0].backend->SetKeptPages(how);
            const int keptBefore = views[0].backend->GetKeptFrames();
            const std::vector<unsigned char> kept = Draw(views[0], f);
            const std::vector<unsigned char> drawn = Draw(views[1], f);
            ASSERT_EQ(kept.size(), drawn.size());
            ASSERT_EQ(kept.size(), static_cast<size_t>(whole) * 3);
            std::string first;
            const size_t differ = Differ(kept, drawn, &first);
            EXPECT_EQ(differ, 0u) << "first at pixel " << first;
            // Drawn from the page; with the frame as it was, only round the model and the pointer.
            EXPECT_EQ(views[0].backend->GetKeptFrames(), keptBefore + 1);
            if (k > 0 && frames[k - 1].veil == f.veil && frames[k - 1].additive == f.additive) {
                EXPECT_LT(views[0].backend->GetPage().GetRedrawnPixels(), whole / 4);
                EXPECT_GT(views[0].backend->GetPage().GetRedrawnPixels(), 0);
            }
        }
}

// Drawn straight onto the page, the turning model leaves its depth on the window. Under the
// frame its pixels get the far plane's depth back and the next turn is drawn without a
// clear; without the frame the depth stays, and the next turn clears where the model moved.
// Turns back and forth put farther faces where nearer ones were, with and without the frame
// (put on or taken off, it redraws the whole screen). First a frame drawn without the page,
// whose view leaves its depth all over the window.
TEST_F(SdlKeptPageVeil, ATurningModelFindsNoDepthLeftFromItsLastTurnWithOrWithoutTheFrame) {
    views[0].backend->SetKeptPages(0);
    tagFrame unkept = {"without the page", 1.3f};
    const std::vector<unsigned char> kept0 = Draw(views[0], unkept);
    const std::vector<unsigned char> drawn0 = Draw(views[1], unkept);
    ASSERT_EQ(kept0.size(), drawn0.size());
    EXPECT_EQ(Differ(kept0, drawn0, nullptr), 0u);
    views[0].backend->SetKeptPages(1);
    std::vector<tagFrame> frames = {{"first frame"}, {"turned", 0.5f}, {"further", 1.1f}, {"back", 0.2f}};
    for (float turn : {0.6f, 1.2f, 0.3f, 0.9f, 0.1f}) {
        frames.push_back({"without the frame", turn});
        frames.back().noVeil = true;
    }
    for (float turn : {1.5f, 0.4f, 1.0f, 0.2f}) frames.push_back({"under the frame again", turn});
    frames.push_back({"without it again", 0.8f});
    frames.back().noVeil = true;
    frames.push_back({"and turned", 0.3f});
    frames.back().noVeil = true;
    const int directBefore = views[0].backend->GetDirectViewDraws() - views[0].backend->GetLateViewDraws();
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(std::string(frames[k].what) + " " + std::to_string(k));
        const std::vector<unsigned char> kept = Draw(views[0], frames[k]);
        const std::vector<unsigned char> drawn = Draw(views[1], frames[k]);
        ASSERT_EQ(kept.size(), drawn.size());
        std::string first;
        EXPECT_EQ(Differ(kept, drawn, &first), 0u) << "first at pixel " << first;
    }
    EXPECT_GE(views[0].backend->GetDirectViewDraws() - views[0].backend->GetLateViewDraws() - directBefore, 8)
        << "turns drawn straight onto the page";
}
