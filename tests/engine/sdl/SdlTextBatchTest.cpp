#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlWorldFixture.h"
#include "engine/OrvelConfig.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/TextureTable.h"

// Outlined texts of a font drawn by the sdl backend from one texture holding the font page and
// its outline page: a page's texts and outlines go to GL in a draw a font, with the pixels the
// two pages drawn apart give.
namespace {

// A font page of cw x ch cells with glyphs for 'A', 'B' and 'C' whose pixels reach every edge of
// their cells (and of the page, where the glyph of code 255 lies): grey levels on black, opaque,
// or white with the coverage in alpha.
int AddFont(const char* name, int cw, int ch, bool ownAlpha) {
    const int width = cw * 16, height = ch * 16;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (ownAlpha) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
        else rgba[i + 3] = 255;
    }
    for (int code : {int{'A'}, int{'B'}, int{'C'}, 255})
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                int level = (x * 37 + y * 11 + code * 7) % 5 * 63;
                if (x == 0 || y == 0 || x == cw - 1 || y == ch - 1) level = (x + y + code) % 3 ? 255 : 0;
                unsigned char* p = &rgba[((static_cast<size_t>((code / 16) * ch + y)) * width + (code % 16) * cw + x) * 4];
                if (ownAlpha) p[3] = static_cast<unsigned char>(level);
                else p[0] = p[1] = p[2] = static_cast<unsigned char>(level);
            }
    return CTextureTable::Get().Add(name, width, height, std::move(rgba));
}

class SdlTextBatch : public ::testing::Test {
protected:
    void SetUp() override {
        KM_NEED_DISPLAY();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        small = AddFont("Test\\BatchSmall.pcx", 7, 11, false);
        big = AddFont("Test\\BatchBig.pcx", 10, 14, true);
    }
    void TearDown() override {
        backend.reset();
        CTextureTable::Get().Remove(small);
        CTextureTable::Get().Remove(big);
    }
    // A 320 x 200 window (full screen: enlarged on the screen); textures at most maxSize on a
    // side, so that a small limit keeps each font's two pages apart.
    void Start(int fullScreen, int maxSize) {
        backend.reset();
        tagOrvelSettings settings;
        settings.width = 320;
        settings.height = 200;
        settings.textureMaxSize = maxSize;
        backend = std::make_unique<CSdlBackend>();
        ASSERT_EQ(backend->Init(settings, fullScreen), 1);
        // Full screen: the video mode enlarged to fit.
        ASSERT_EQ(backend->GetLayout().scale > 1.5f, fullScreen != 0);
        grfx = backend->GetGrfx();
    }
    // Outlined as the interface does: the outline, then the text over it.
    void Outlined(int font, float x, float y, int alpha, const char* text, int grey = 250) {
        grfx->DrawTextOutline(font, x, y, 0, 0, 0, alpha, text);
        grfx->DrawTextA(font, x, y, grey, grey, grey, 255, text);
    }
    // A page of texts read back, and the 2-D draws it took: each text's outline reaching over the
    // text before it, a text without outline before and after the outlined ones, a second font
    // between, an outline fading (another alpha), a glyph on the page's last cell.
    std::vector<unsigned char> Page(int* draws, int fade = 128) {
        const int before = backend->GetGlContext()->GetDrawCalls2D();
        std::vector<unsigned char> rgb = sdltest::DrawnFrame(*backend, [&] {
            grfx->FillScreen(0, 1, 40, 120, 200);
            grfx->Blit2D(-1, 0, 0, 320, 90, 255, 0, 230, 180, 20);
            grfx->Blit2D(-1, 0, 90, 320, 20, 150, 0, 255, 255, 255);
            grfx->DrawTextA(small, 10, 10, 255, 40, 40, 255, "CAB");
            Outlined(small, 20, 30, 255, "AB C\nCAB");
            Outlined(small, 24, 33, 255, "BCA", 120);
            Outlined(big, 60, 60, 255, "ABC");
            Outlined(big, 70, 75, 255, "CC");
            Outlined(small, 150, 90, fade, "ACB\xff");
            grfx->DrawTextA(small, 150, 120, 200, 200, 90, 200, "BBA");
            Outlined(small, 200, 150, 255, "\xff" "A");
        });
        *draws = backend->GetGlContext()->GetDrawCalls2D() - before;
        return rgb;
    }
    std::unique_ptr<CSdlBackend> backend;
    CGrfx* grfx = nullptr;
    int small = -1, big = -1;
};

TEST_F(SdlTextBatch, FontPagesTogetherDrawTheSamePixelsInFewerDraws) {
    // Texel for pixel, and enlarged four times with filtering (where a glyph's edge reads the
    // texel beyond it).
    for (int fullScreen : {0, 1}) {
        SCOPED_TRACE("full screen " + std::to_string(fullScreen));
        int apart = 0, together = 0;
        Start(fullScreen, 256);
        const std::vector<unsigned char> reference = Page(&apart);
        Start(fullScreen, 1024);
        const std::vector<unsigned char> batched = Page(&together);
        ASSERT_EQ(reference.size(), batched.size());
        size_t differ = 0;
        for (size_t i = 0; i < reference.size(); ++i) differ += reference[i] != batched[i];
        EXPECT_EQ(differ, 0u);
        // The rectangles in one, each font's texts and outlines at one alpha in one, the fading
        // outline and what follows of its font in one; apart, each change of page is one.
        EXPECT_EQ(together, 5);
        EXPECT_GT(apart, together + 8);
    }
}

TEST_F(SdlTextBatch, AFadesOutlinesKeepAFewTexturesAndComeBackTheSame) {
    Start(0, 1024);
    int draws = 0;
    const std::vector<unsigned char> first = Page(&draws, 1);
    const int textures = backend->GetGlContext()->GetTextureCount();
    for (int alpha = 2; alpha <= 60; ++alpha) Page(&draws, alpha);
    EXPECT_LE(backend->GetGlContext()->GetTextureCount(), textures + 8);
    const std::vector<unsigned char> again = Page(&draws, 1);
    EXPECT_TRUE(first == again);
    int changed = 0;
    const std::vector<unsigned char> other = Page(&draws, 200);
    for (size_t i = 0; i < other.size(); ++i) changed += other[i] != first[i];
    EXPECT_GT(changed, 0);
}

}  // namespace
