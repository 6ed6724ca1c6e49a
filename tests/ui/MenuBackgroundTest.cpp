#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Systems.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/core/TextureTable.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/MenuBackground.h"

namespace {
// The random numbers a test hands to the animation choice, in order.
const float* g_draws = nullptr;
float NextDraw() { return *g_draws++; }

std::vector<tagGrfxCall> StripCalls(const std::vector<tagGrfxCall>& calls) {
    std::vector<tagGrfxCall> strip;
    for (const tagGrfxCall& c : calls)
        if (c.kind == tagGrfxCall::BLIT_MAPPED) strip.push_back(c);
    return strip;
}

bool SameCall(const tagGrfxCall& a, const tagGrfxCall& b) {
    return a.texture == b.texture && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           std::memcmp(a.src, b.src, sizeof(a.src)) == 0;
}

// Every screen row of the strip's blits, for each frame: the texel rows its filter reads (the
// two round the row's centre) hold in the cell drawn what frame's own cell holds there, over
// every column the strip reads. texel(x, y) gives a texel as a comparable value.
template <class Texel>
void ExpectTheFramesTexels(const std::vector<std::vector<tagGrfxCall>>& frames, int top, int height, Texel texel) {
    for (size_t f = 0; f < frames.size(); ++f) {
        const int fx = 512 * static_cast<int>(f % 2), fy = 100 * static_cast<int>(f / 2);
        int rowsSeen = 0, bad = 0;
        for (const tagGrfxCall& c : frames[f]) {
            ASSERT_EQ(c.y, static_cast<float>(top + rowsSeen)) << "frame " << f << ": the bands follow each other";
            const int cx = static_cast<int>(c.src[0]) - 1, cy = static_cast<int>(std::floor(c.src[1] - 1.0f)) / 100 * 100;
            for (int y = 0; y < static_cast<int>(c.h); ++y) {
                const float v = c.src[1] + (c.src[3] - c.src[1]) * (static_cast<float>(y) + 0.5f) / c.h - 0.5f;
                const int r = static_cast<int>(std::floor(v));
                for (int row = r; row <= r + 1; ++row)
                    for (int x = 0; x <= 513; ++x)
                        if (texel(cx + x, row) != texel(fx + x, fy + row - cy)) ++bad;
            }
            rowsSeen += static_cast<int>(c.h);
        }
        EXPECT_EQ(rowsSeen, height) << "frame " << f;
        EXPECT_EQ(bad, 0) << "frame " << f << ": texels drawn from another frame differ from its own";
    }
}

// Draws the strip of every frame with a recording stand-in.
std::vector<std::vector<tagGrfxCall>> DrawFrames(const std::vector<CMenuBackground::tagStripBand>& bands, int w, int h) {
    CNullGrfx grfx;
    CGrfx* was = g_pGrfx;
    g_pGrfx = &grfx;
    std::vector<std::vector<tagGrfxCall>> frames;
    for (int f = 0; f < CMenuBackground::STRIP_FRAMES; ++f) {
        grfx.ClearCalls();
        CMenuBackground::DrawStrip(7, bands, f, w, h);
        frames.push_back(StripCalls(grfx.calls));
    }
    g_pGrfx = was;
    return frames;
}
}  // namespace

// A picture of the strip's cells in which a few rows change, each for both cells of a row
// of the picture (the filter's border reaches into the cell beside): the first four texels of
// row 11 of the cell in frames 6-13, row 60 in every frame, row 95 in frames 0 and 1 only. The rest is the same in
// every cell. Drawn 100 rows high, a screen row draws the same blit as the frame before
// exactly where the texels it reads (with the border) did not change.
TEST(MenuBackgroundStrip, ABandIsDrawnAgainOnlyWhereItsTexelsChange) {
    const int width = 1024, height = 1000, band = 100;
    std::vector<unsigned char> texels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(((x % 512) * 7 + (y % 100) * 3) % 251);
    auto cellRow = [&](int f, int row, unsigned char value, int columns = 512) {
        for (int x = 0; x < columns; ++x) texels[static_cast<size_t>(100 * (f / 2) + row) * width + 512 * (f % 2) + x] = value;
    };
    for (int f = 0; f < 20; ++f) cellRow(f, 60, static_cast<unsigned char>(f + 1));
    for (int f = 6; f < 14; ++f) cellRow(f, 11, 200, 4);
    for (int f = 0; f < 2; ++f) cellRow(f, 95, 250);

    const std::vector<CMenuBackground::tagStripBand> bands = CMenuBackground::StripBands(texels.data(), width, height, band);
    ASSERT_FALSE(bands.empty());
    // A screen of 380 rows has a strip of 100 rows from row 281.
    const std::vector<std::vector<tagGrfxCall>> frames = DrawFrames(bands, 640, 380);
    ExpectTheFramesTexels(frames, 281, band, [&](int x, int y) {
        return texels[static_cast<size_t>(((y % height) + height) % height) * width + static_cast<size_t>(((x % width) + width) % width)];
    });
    // Which blit draws a screen row of the strip at frame f.
    auto callAt = [&](int f, int row) -> const tagGrfxCall* {
        for (const tagGrfxCall& c : frames[static_cast<size_t>(f)])
            if (c.y <= 281.0f + row && c.y + c.h > 281.0f + row) return &c;
        return nullptr;
    };
    // Screen row (about 1.01 texel rows to a screen row, a border of 4 texels) and the frames
    // whose draw there differs from the frame before.
    const std::vector<int> every = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const struct { int row; std::vector<int> changes; } cases[] = {
        {0, {}}, {5, {}}, {6, {6, 14}}, {10, {6, 14}}, {15, {6, 14}}, {16, {}}, {40, {}}, {54, {}},
        {55, every}, {64, every}, {65, {}}, {89, {}}, {90, {0, 2}}, {99, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<int> changes;
        for (int f = 0; f < 20; ++f) {
            const tagGrfxCall* now = callAt(f, c.row);
            const tagGrfxCall* before = callAt((f + 19) % 20, c.row);
            ASSERT_TRUE(now && before);
            if (!SameCall(*now, *before)) changes.push_back(f);
        }
        EXPECT_EQ(changes, c.changes);
    }

    // A picture too small for the cells has no bands: the strip is one blit of the frame's cell.
    EXPECT_TRUE(CMenuBackground::StripBands(texels.data(), 512, 1000, band).empty());
    const std::vector<std::vector<tagGrfxCall>> whole = DrawFrames({}, 640, 380);
    ASSERT_EQ(whole[3].size(), 1u);
    EXPECT_EQ(whole[3][0].y, 281.0f);
    EXPECT_EQ(whole[3][0].h, 100.0f);
    EXPECT_EQ(whole[3][0].w, 641.0f);
    const float cell[4] = {513.0f, 101.0f, 1024.0f, 200.0f};
    EXPECT_EQ(std::memcmp(whole[3][0].src, cell, sizeof(cell)), 0);
}

// The game's strip at 1280 x 1024, drawn in black: a texel shows only its alpha, and every
// frame's texels show as the engine decodes the picture (opaque), so the strip is the same
// blits in every frame.
TEST_F(InterfaceTest, TheStripDrawsTheSameBlitsWhileItsFramesLookTheSame) {
    MakeInterface();
    CMenuBackground* background = ui->GetBackground();
    ASSERT_NE(background, nullptr);
    const tagTexture* picture = CTextureTable::Get().Find(background->GetStripTexture());
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->rgba.size(), static_cast<size_t>(picture->width) * picture->height * 4);
    std::vector<std::vector<tagGrfxCall>> frames;
    for (int f = 0; f < 20; ++f) {
        Grfx()->ClearCalls();
        background->Draw(1280, 1024, f == 0 ? 0.0f : 0.05f);
        frames.push_back(StripCalls(Grfx()->calls));
        ASSERT_EQ(CMenuBackground::StripFrame(background->GetStripTime()), f);
    }
    for (const std::vector<tagGrfxCall>& frame : frames)
        for (const tagGrfxCall& c : frame) {
            EXPECT_EQ(c.r + c.g + c.b, 0) << "drawn in black";
            EXPECT_EQ(c.alpha, 255);
        }
    const int width = picture->width, height = picture->height;
    const unsigned char* rgba = picture->rgba.data();
    ExpectTheFramesTexels(frames, 757, 268, [&](int x, int y) {
        return rgba[(static_cast<size_t>(((y % height) + height) % height) * width + static_cast<size_t>(((x % width) + width) % width)) * 4 + 3];
    });
    for (int f = 1; f < 20; ++f) {
        ASSERT_EQ(frames[f].size(), frames[0].size());
        for (size_t i = 0; i < frames[f].size(); ++i) EXPECT_TRUE(SameCall(frames[f][i], frames[0][i])) << f;
    }
}

// Where the filter reads beyond the bands' border (the picture uploaded at a quarter of its
// size, or halved and compressed in blocks) or the strip is shrunk, it is one blit again.
TEST_F(InterfaceTest, TheStripIsOneBlitWhereItsBandsCannotHold) {
    MakeInterface();
    CMenuBackground* background = ui->GetBackground();
    ASSERT_NE(background, nullptr);
    tagOrvelSettings* settings = g_pRender->GetConfig()->GetSettings();
    const tagOrvelSettings kept = *settings;
    const struct { int maxSize, compressed, w, h; bool bands; } cases[] = {
        {1024, 0, 1280, 1024, true}, {1024, 1, 1280, 1024, true}, {512, 0, 1280, 1024, true},
        {512, 1, 1280, 1024, false}, {256, 0, 1280, 1024, false}, {1024, 0, 400, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxSize << " " << c.compressed << " " << c.w << "x" << c.h);
        settings->textureMaxSize = c.maxSize;
        settings->textureCompressed = c.compressed;
        Grfx()->ClearCalls();
        background->Draw(c.w, c.h, 0.05f);
        // One blit of the frame's own cell, or bands (here: from the first frame).
        const int f = CMenuBackground::StripFrame(background->GetStripTime());
        ASSERT_NE(f, 0);
        const std::vector<tagGrfxCall> strip = StripCalls(Grfx()->calls);
        const bool own = strip.size() == 1 && strip[0].src[0] == static_cast<float>(512 * (f % 2) + 1) &&
                         strip[0].src[1] == static_cast<float>(100 * (f / 2) + 1);
        EXPECT_EQ(!own, c.bands);
    }
    *settings = kept;
}


TEST(MenuBackgroundChoice, TheNextAnimationFollowsTheCurrentOne) {
    struct {
        int current;
        std::vector<float> draws;
        int next;
    } cases[] = {
        {0, {0.9f}, 0},        {0, {0.91f}, 2},         {1, {}, 0},             {2, {0.75f}, 4},
        {2, {0.8f}, 3},        {3, {0.25f, 0.5f}, 3},   {3, {0.25f, 0.6f}, 1},  {4, {0.3f}, 4},
        {4, {0.1f, 0.9f}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        std::vector<float> draws = c.draws;
        draws.push_back(-1.0f);
        g_draws = draws.data();
        EXPECT_EQ(CMenuBackground::NextAnimation(c.current, NextDraw), c.next);
        EXPECT_EQ(g_draws, draws.data() + c.draws.size());   // as many draws as the rule takes
    }
    EXPECT_EQ(CMenuBackground::StripFrame(0.0f), 0);
    EXPECT_EQ(CMenuBackground::StripFrame(0.95f), 19);
    EXPECT_EQ(CMenuBackground::StripFrame(0.999f), 19);
}

TEST_F(InterfaceTest, TheStripAndTheMooseAdvanceByTheFrameTime) {
    MakeInterface();
    CMenuBackground* background = ui->GetBackground();
    ASSERT_NE(background, nullptr);
    background->SetCurrentAnimation(0);
    Grfx()->ClearCalls();
    background->Draw(1024, 768, 0.1f);
    std::vector<tagGrfxCall> strip = StripCalls(Grfx()->calls);
    ASSERT_FALSE(strip.empty());
    EXPECT_EQ(CMenuBackground::StripFrame(background->GetStripTime()), 2);
    EXPECT_EQ(strip.front().y, 568.0f);
    EXPECT_EQ(strip.back().y + strip.back().h, 568.0f + 201.0f);
    EXPECT_EQ(strip.front().w, 1025.0f);
    EXPECT_FLOAT_EQ(background->GetAnimationTime(), 2.0f);   // 20 frames a second

    Grfx()->ClearCalls();
    background->Draw(1024, 768, 0.85f);   // strip time 0.95: the last cell
    EXPECT_EQ(CMenuBackground::StripFrame(background->GetStripTime()), 19);
    Grfx()->ClearCalls();
    background->Draw(1024, 768, 0.1f);   // past 1.0 the cycle starts again
    EXPECT_NEAR(background->GetStripTime(), 0.05f, 1e-5f);
}

TEST_F(InterfaceTest, AnAnimationThatEndsChoosesTheNextAndStartsIt) {
    MakeInterface();
    CMenuBackground* background = ui->GetBackground();
    ASSERT_NE(background, nullptr);
    background->SetCurrentAnimation(1);   // lowering the head is always followed by eating
    for (int i = 0; i < 2000 && background->GetCurrentAnimation() == 1; ++i) background->Draw(1024, 768, 0.05f);
    EXPECT_EQ(background->GetCurrentAnimation(), 0);
    EXPECT_EQ(background->GetAnimationTime(), 0.0f);
}
