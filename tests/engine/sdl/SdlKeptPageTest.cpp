#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "engine/Grfx.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/core/TextureTable.h"
#include "engine/backend/sdl/GlPage.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

namespace {
using tagVertex = CGlContext::tag2DVertex;

// A quad of one colour from x, y, w x h.
std::vector<tagVertex> Box(float x, float y, float w, float h, unsigned char shade) {
    return {{x, y, 0, 0, {shade, shade, shade, 255}},
            {x + w, y, 1, 0, {shade, shade, shade, 255}},
            {x + w, y + h, 1, 1, {shade, shade, shade, 255}},
            {x, y + h, 0, 1, {shade, shade, shade, 255}}};
}

struct tagBox { float x, y, w, h; unsigned char shade; };

CGlPage::tagList ListOf(const std::vector<tagBox>& boxes, int layerAt = -1, const float* layerBounds = nullptr) {
    CGlPage::tagList list;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (static_cast<int>(i) == layerAt) {
            CGlPage::tagItem layer;
            layer.kind = CGlPage::ITEM_LAYER;
            layer.layer = 0;
            std::copy(layerBounds, layerBounds + 4, layer.bounds);
            list.Add(layer, nullptr, 0);
        }
        const std::vector<tagVertex> v = Box(boxes[i].x, boxes[i].y, boxes[i].w, boxes[i].h, boxes[i].shade);
        list.Add(CGlPage::tagItem{}, v.data(), 4);
    }
    return list;
}

float Covered(const std::vector<CGlPage::tagRect>& rects) {
    float sum = 0;
    for (const CGlPage::tagRect& r : rects) sum += (r.x1 - r.x0) * (r.y1 - r.y0);
    return sum;
}

bool Inside(const std::vector<CGlPage::tagRect>& rects, float x, float y) {
    for (const CGlPage::tagRect& r : rects)
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    return false;
}

// No pixel is drawn twice in one redraw.
bool Apart(const std::vector<CGlPage::tagRect>& rects) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (rects[i].x0 < rects[j].x1 && rects[j].x0 < rects[i].x1 && rects[i].y0 < rects[j].y1 && rects[j].y0 < rects[i].y1) return false;
    return true;
}
}  // namespace

// Where a kept page must be drawn again: where an item changed, came, went or moved, old
// place and new, and nowhere else.
TEST(KeptPageDamage, CoversEveryChangedItemAndNothingElse) {
    const std::vector<tagBox> page = {{0, 0, 800, 600, 40}, {100, 100, 50, 20, 200}, {300, 300, 60, 30, 120}, {600, 500, 20, 20, 250}};
    struct tagCase {
        const char* what;
        std::vector<tagBox> next;
        std::vector<std::pair<float, float>> redrawn, kept;   // points
        float most;                                           // pixels at most
    };
    const std::vector<tagCase> cases = {
        {"nothing changed", page, {}, {{10, 10}, {120, 110}}, 0},
        {"one item changed colour", {page[0], page[1], {300, 300, 60, 30, 121}, page[3]}, {{310, 310}}, {{120, 110}, {610, 510}}, 62 * 32},
        {"the last item moved", {page[0], page[1], page[2], {640, 520, 20, 20, 250}}, {{610, 510}, {650, 530}}, {{120, 110}, {310, 310}}, 2 * 22 * 22},
        {"an item came in the middle", {page[0], page[1], {400, 50, 10, 10, 90}, page[2], page[3]}, {{405, 55}}, {{120, 110}, {310, 310}, {610, 510}}, 12 * 12},
        {"an item went", {page[0], page[2], page[3]}, {{120, 110}}, {{310, 310}, {610, 510}}, 52 * 22},
        {"the background changed", {{0, 0, 800, 600, 41}, page[1], page[2], page[3]}, {{10, 10}, {790, 590}}, {}, 800 * 600},
    };
    const CGlPage::tagList before = ListOf(page);
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CGlPage::tagRect> rects = CGlPage::Damage(before, ListOf(c.next), 800, 600);
        for (const auto& [x, y] : c.redrawn) EXPECT_TRUE(Inside(rects, x, y)) << x << ", " << y;
        for (const auto& [x, y] : c.kept) EXPECT_FALSE(Inside(rects, x, y)) << x << ", " << y;
        EXPECT_LE(Covered(rects), c.most);
        EXPECT_TRUE(Apart(rects));
    }
}

// A scene view is drawn anew each frame: its bounds of both frames are drawn again, even
// when nothing around it changed; what it never reached is kept.
TEST(KeptPageDamage, ASceneViewIsRedrawnWhereItWasAndWhereItIs) {
    const std::vector<tagBox> page = {{0, 0, 800, 600, 40}, {700, 10, 50, 20, 200}};
    const float was[4] = {100, 100, 200, 200}, is[4] = {150, 120, 260, 210};
    const std::vector<CGlPage::tagRect> rects = CGlPage::Damage(ListOf(page, 1, was), ListOf(page, 1, is), 800, 600);
    EXPECT_TRUE(Inside(rects, 101, 101));
    EXPECT_TRUE(Inside(rects, 259, 209));
    EXPECT_FALSE(Inside(rects, 710, 15));
    EXPECT_FALSE(Inside(rects, 400, 400));
    EXPECT_TRUE(Apart(rects));
    // Two boxes that overlap by less than they would add merged, in either order: both drawn,
    // the overlap once.
    const float wide[4] = {100, 100, 300, 140}, tall[4] = {180, 60, 220, 260};
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order ? "tall first" : "wide first");
        CGlPage::tagList two = ListOf(page, 1, order ? tall : wide);
        CGlPage::tagItem second = two.items[1];
        std::copy(order ? wide : tall, (order ? wide : tall) + 4, second.bounds);
        two.items.insert(two.items.begin() + 2, second);
        const std::vector<CGlPage::tagRect> crossed = CGlPage::Damage(two, two, 800, 600);
        for (const auto& [x, y] : std::vector<std::pair<float, float>>{{100, 100}, {299, 139}, {100, 139}, {299, 100}, {180, 60},
                                                                        {219, 259}, {200, 120}, {150, 120}, {250, 120}, {200, 80}, {200, 200}})
            EXPECT_TRUE(Inside(crossed, x, y)) << x << ", " << y;
        EXPECT_FALSE(Inside(crossed, 110, 200));
        EXPECT_TRUE(Apart(crossed));
        EXPECT_EQ(Covered(crossed), 200.0f * 40 + 40.0f * 200 - 40.0f * 40);
    }
}

// The same frames drawn on a kept page and drawn whole come out the same, pixel for pixel,
// while one thing after another on the page changes: a picture's tint, a text, the pointer,
// a widget that goes, the model in the scene view between them, a see-through model that
// blends with the page, a box under the model (the page round the view is drawn from the
// kept picture of what lies under it), and a see-through picture over it all (laid over the
// page from its sampled colours).
class SdlKeptPage : public sdltest::CKeptAndWholeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CKeptAndWholeTest::SetUp());
        std::vector<unsigned char> picture(128 * 128 * 4), font(256 * 256 * 4);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = (i % 4) == 3 ? 255 : static_cast<unsigned char>((i * 7) ^ (i >> 9));
        for (size_t i = 0; i < font.size(); ++i) font[i] = ((i / 4) % 256 / 8 + (i / 4) / 256 / 8) % 2 ? 255 : 0;
        pictureId = CTextureTable::Get().Add("KeptPage\\Picture.tga", 128, 128, picture);
        fontId = CTextureTable::Get().Add("KeptPage\\Font.pcx", 256, 256, font);
    }
    void TearDown() override {
        DropViews();
        CTextureTable::Get().Remove(pictureId);
        CTextureTable::Get().Remove(fontId);
        CKeptAndWholeTest::TearDown();
    }
    struct tagFrame {
        const char* what;
        int tint = 255;
        std::string text = "Kept page";
        float pointerX = 300, pointerY = 200;
        int button = 1;
        float turn = 0;
        float alpha = 1;
        int under = 90;   // a box under the model, drawn before the view
        int veil = 110;   // a see-through picture over the whole screen, after the view
    };
    // One frame as a menu draws it: picture, widgets, the scene view, texts, a line, the pointer.
    std::vector<unsigned char> Draw(tagView& v, const tagFrame& f) {
        const float c = std::cos(f.turn), s = std::sin(f.turn);
        const float orient[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        if (COrvelModelInstance* box = Box(v, orient)) box->SetAlpha(f.alpha);
        v.world->UpdateScene(-1);
        CSdlBackend& b = *v.backend;
        EXPECT_EQ(b.BeginScene(), 1);
        CGrfx* g = b.GetGrfx();
        g->Blit2D(pictureId, 0, 0, 640, 480, 255, 1, 255, 255, 255);
        g->Blit2D(pictureId, 40, 40, 120, 40, 255, 1, 255, f.tint, 255);
        if (f.button) g->Blit2D(-1, 40, 100, 120, 40, 160, 1, 20, 40, 200);
        g->Blit2D(pictureId, 400, 380, 200, 60, 180, 1, 255, 255, 255, 0, nullptr, 1);
        g->Blit2D(-1, 290, 200, 60, 80, 200, 1, f.under, f.under, 40);
        v.world->RenderScene(0);
        g->Blit2D(pictureId, 0, 0, 640, 480, f.veil, 1, 255, 230, 200);
        g->DrawTextA(fontId, 50, 300, 255, 255, 200, 255, f.text.c_str());
        g->DrawTextA(fontId, 50, 330, 200, 255, 255, 255, "Still the same");
        g->DrawLine(10, 470, 630, 460, 255, 0, 0, 255);
        g->Blit2D(pictureId, f.pointerX, f.pointerY, 16, 16, 255, 1, 255, 255, 0);
        b.EndScene();
        std::vector<unsigned char> pixels;
        int w = 0, h = 0;
        EXPECT_EQ(b.ReadFrame(pixels, &w, &h), 1);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        b.Present();
        return pixels;
    }
    int pictureId = -1, fontId = -1;
};

TEST_F(SdlKeptPage, EveryChangeIsDrawnAsTheWholeFrameWouldBe) {
    const std::vector<tagFrame> frames = {
        {"first frame"},
        {"unchanged"},
        {"unchanged again"},
        {"a picture's tint", 128},
        {"a text", 128, "Kept pages"},
        {"the pointer moved", 128, "Kept pages", 520, 90},
        {"a widget went", 128, "Kept pages", 520, 90, 0},
        {"the model turned", 128, "Kept pages", 520, 90, 0, 0.6f},
        {"the pointer over the model", 128, "Kept pages", 330, 230, 0, 0.6f},
        {"a box under the model", 128, "Kept pages", 330, 230, 0, 0.6f, 1, 160},
        {"the veil over the model", 128, "Kept pages", 330, 230, 0, 0.6f, 1, 160, 60},
        {"a see-through model", 128, "Kept pages", 330, 230, 0, 0.9f, 0.5f, 160, 60},
        {"opaque again", 128, "Kept pages", 330, 230, 0, 1.2f, 1, 160, 60},
        {"and once more", 128, "Kept pages", 300, 200, 1, 1.3f, 1, 160, 60},
    };
    const long long whole = 640LL * 480;
    // The page in the back buffer where the driver keeps it (Mesa's software renderer does),
    // and in a framebuffer of its own.
    EXPECT_EQ(views[0].backend->KeepsOnWindow(), 1) << "the software renderer keeps the back buffer through a swap";
    for (int how : {1, 2})
    for (const tagFrame& f : frames) {
        SCOPED_TRACE(std::string(f.what) + (how == 1 ? " (page in the back buffer)" : " (page in a framebuffer)"));
        views[0].backend->SetKeptPages(how);
        const int keptBefore = views[0].backend->GetKeptFrames(), partsBefore = views[0].backend->GetPartPresents();
        const std::vector<unsigned char> kept = Draw(views[0], f);
        const std::vector<unsigned char> drawn = Draw(views[1], f);
        ASSERT_EQ(kept.size(), drawn.size());
        std::string first;
        const size_t differ = Differ(kept, drawn, &first);
        if (differ && std::getenv("KM_KEEP_KEPT")) {
            for (int k = 0; k < 2; ++k) {
                FILE* out = std::fopen((std::string(std::getenv("KM_KEEP_KEPT")) + f.what + (k ? "-whole" : "-kept") + ".ppm").c_str(), "wb");
                if (!out) continue;
                std::fprintf(out, "P6 640 480 255\n");
                std::fwrite(k ? drawn.data() : kept.data(), 1, kept.size(), out);
                std::fclose(out);
            }
        }
        EXPECT_EQ(differ, 0u) << "first at pixel " << first;
        // And the display shows the same: a kept page in the back buffer is put on the window
        // only where it was drawn again.
        const std::vector<unsigned char> shownKept = sdltest::ShownPixels(views[0].backend->GetWindow(), 640, 480);
        const std::vector<unsigned char> shownWhole = sdltest::ShownPixels(views[1].backend->GetWindow(), 640, 480);
        ASSERT_EQ(shownKept.size(), kept.size()) << "the window's pixels could be read from the display";
        ASSERT_EQ(shownWhole.size(), kept.size());
        EXPECT_EQ(Differ(shownWhole, drawn, &first), 0u) << "the whole frame is shown as drawn, first at pixel " << first;
        EXPECT_EQ(Differ(shownKept, shownWhole, &first), 0u) << "the kept frame is shown as the whole one, first at pixel " << first;
        EXPECT_EQ(views[1].backend->GetKeptFrames(), 0);
        const std::string what = f.what;
        const bool same = what == "unchanged" || what == "unchanged again";
        if (same || what == "a picture's tint" || what == "a text" || what == "the pointer moved" || what == "a box under the model") {
            EXPECT_EQ(views[0].backend->GetPage().IsOnWindow(), how == 1);
            // Drawn from the page, and only a part of it drawn again.
            EXPECT_EQ(views[0].backend->GetKeptFrames(), keptBefore + 1);
            EXPECT_LT(views[0].backend->GetPage().GetRedrawnPixels(), whole / 4);
            if (how == 1) {
                EXPECT_EQ(views[0].backend->GetPartPresents(), partsBefore + 1) << "shown by copying the parts drawn again";
            }
            if (!same) {
                EXPECT_GT(views[0].backend->GetPage().GetRedrawnPixels(), 0);
            }
        }
        // The view drew the same pixels as the frame before, which it drew on a page it had
        // already: nothing is drawn again.
        if (what == "unchanged again") {
            EXPECT_EQ(views[0].backend->GetPage().GetRedrawnPixels(), 0);
        }
        if (what == "a see-through model") {
            EXPECT_EQ(views[0].backend->GetKeptFrames(), keptBefore) << "drawn whole";
        }
    }
}

// A frame begun again before it was shown: its view's pixels are compared with the frame the
// page shows, not with the one given up, which drew the model as the next frame does.
TEST_F(SdlKeptPage, AFrameBegunAgainComparesWithTheFrameShown) {
    for (int how : {1, 2}) {
        SCOPED_TRACE(how == 1 ? "page in the back buffer" : "page in a framebuffer");
        views[0].backend->SetKeptPages(how);
        for (float turn : {0.0f, 0.0f}) {
            tagFrame f{"still"};
            f.turn = turn;
            Draw(views[0], f);
            Draw(views[1], f);
        }
        tagFrame turned{"turned"};
        turned.turn = 0.8f;
        const float c = std::cos(turned.turn), s = std::sin(turned.turn);
        const float orient[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        Box(views[0], orient);
        views[0].world->UpdateScene(-1);
        ASSERT_EQ(views[0].backend->BeginScene(), 1);
        views[0].world->RenderScene(0);
        // Given up: the same frame begun again from the start, and shown.
        const int keptBefore = views[0].backend->GetKeptFrames();
        const std::vector<unsigned char> kept = Draw(views[0], turned);
        const std::vector<unsigned char> drawn = Draw(views[1], turned);
        EXPECT_EQ(views[0].backend->GetKeptFrames(), keptBefore + 1);
        std::string first;
        EXPECT_EQ(Differ(kept, drawn, &first), 0u) << "first at pixel " << first;
    }
}

// A kept frame draws again only a rectangle round what changed, but the items it meets are
// drawn there whole: of long outlined texts crossing it (outlines of two strengths taking
// turns, which the text after each depends on), only the glyphs that reach it are sent to GL,
// and the frame still comes out as the whole frame does.
TEST_F(SdlKeptPage, ARectangleCrossingTextsSendsOnlyTheGlyphsThatReachIt) {
    const std::string line(38, 'W');
    auto draw = [&](tagView& v, unsigned char shade, int* queued) {
        CSdlBackend& b = *v.backend;
        const int before = b.GetGlContext()->GetQueued2D();
        std::vector<unsigned char> pixels = sdltest::DrawnFrame(b, [&] {
            CGrfx* g = b.GetGrfx();
            g->Blit2D(pictureId, 0, 0, 640, 480, 255, 1, 255, 255, 255);
            for (int row = 0; row < 6; ++row) {
                const float y = 100.0f + static_cast<float>(row) * 20.0f + (row % 3) * 0.5f;
                g->DrawTextOutline(fontId, 12.5f, y, 0, 0, 0, row % 2 ? 255 : 120, line.c_str());
                g->DrawTextA(fontId, 12.5f, y, 255, 255, 200, 255, line.c_str());
            }
            // See-through, so the glyphs under it show.
            g->Blit2D(-1, 301, 131, 37, 29, 150, 1, shade, 40, 40);
        });
        *queued = b.GetGlContext()->GetQueued2D() - before;
        return pixels;
    };
    for (int how : {1, 2}) {
        SCOPED_TRACE(how == 1 ? "page in the back buffer" : "page in a framebuffer");
        views[0].backend->SetKeptPages(how);
        int kept = 0, whole = 0;
        for (unsigned char shade : {60, 60, 200, 90}) {
            SCOPED_TRACE("box shade " + std::to_string(shade));
            const std::vector<unsigned char> a = draw(views[0], shade, &kept);
            const std::vector<unsigned char> b = draw(views[1], shade, &whole);
            ASSERT_EQ(a.size(), b.size());
            std::string first;
            EXPECT_EQ(Differ(a, b, &first), 0u) << "first at pixel " << first;
        }
        // The last frame redrew the box's rectangle alone: a few glyphs of three rows.
        EXPECT_LT(views[0].backend->GetPage().GetRedrawnPixels(), 640 * 480 / 50);
        EXPECT_GT(kept, 2);
        EXPECT_LT(kept * 10, whole);
    }
}
