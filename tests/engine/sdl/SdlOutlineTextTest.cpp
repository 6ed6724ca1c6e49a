#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlWorldFixture.h"
#include "engine/OrvelConfig.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/TextureTable.h"

// A text's outline drawn by the sdl backend in one blend of a font's outline page, against
// the nine blended copies it stands for (the interface's default outline).
namespace {

enum { CRISP, SMOOTH, OWN_ALPHA };

// A 7 x 11 cell font page (as the small interface font) with glyphs for 'A', 'B' and 'C'
// that reach every edge of their cells. CRISP: opaque, white glyphs on black, on or off;
// SMOOTH: opaque, grey levels (the larger interface fonts); OWN_ALPHA: white, coverage in
// the alpha channel.
int AddFont(int kind) {
    const int cw = 7, ch = 11, width = cw * 16, height = ch * 16;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (kind == OWN_ALPHA) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
        else rgba[i + 3] = 255;
    }
    for (int code : {'A', 'B', 'C'})
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                int level = (x * 37 + y * 11 + code * 7) % 5 * 64;
                if (x == 0 || y == 0 || x == cw - 1 || y == ch - 1) level = (x + y + code) % 3 ? 255 : 0;
                if (kind == CRISP) level = level >= 128 ? 255 : 0;
                level = std::min(level, 255);
                unsigned char* p = &rgba[((static_cast<size_t>((code / 16) * ch + y)) * width + (code % 16) * cw + x) * 4];
                if (kind == OWN_ALPHA) p[3] = static_cast<unsigned char>(level);
                else p[0] = p[1] = p[2] = static_cast<unsigned char>(level);
            }
    return CTextureTable::Get().Add("Test\\OutlineFont.pcx", width, height, std::move(rgba));
}

class SdlOutlineText : public ::testing::Test {
protected:
    void SetUp() override {
        KM_NEED_DISPLAY();
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        tagOrvelSettings settings;
        settings.width = 320;
        settings.height = 200;
        backend = std::make_unique<CSdlBackend>();
        ASSERT_EQ(backend->Init(settings, 0), 1);
        grfx = backend->GetGrfx();
    }
    void TearDown() override { backend.reset(); }
    // One frame: two colours behind the text, the outline (nine copies or the one page), the
    // text over it unless without; read back.
    std::vector<unsigned char> Frame(int font, float x, float y, int grey, int alpha, const char* text, bool nine, bool withText = true) {
        return sdltest::DrawnFrame(*backend, [&] {
            grfx->FillScreen(0, 1, 40, 120, 200);
            grfx->Blit2D(-1, 0, 0, 320, 90, 255, 0, 230, 180, 20);
            grfx->Blit2D(-1, 0, 90, 320, 20, 150, 0, 255, 255, 255);
            if (nine) grfx->CGrfx::DrawTextOutline(font, x, y, grey, grey, grey, alpha, text);
            else grfx->DrawTextOutline(font, x, y, grey, grey, grey, alpha, text);
            if (withText) grfx->DrawTextA(font, x, y, 250, 250, 250, 255, text);
        });
    }
    std::unique_ptr<CSdlBackend> backend;
    CGrfx* grfx = nullptr;
};

TEST_F(SdlOutlineText, OnePageBlendsAsTheNineCopies) {
    // Where a pixel takes more than one partly covering copy, the nine blends round nine times
    // and the page once: a few levels apart at most; on-or-off glyphs at full strength match.
    struct tagCase {
        int kind, grey, alpha;
        float x, y;
        const char* text;
        int most;   // largest difference in a channel allowed
    } cases[] = {
        {CRISP, 0, 255, 100, 80, "AB C\nCAB", 0},
        {CRISP, 0, 128, 33.25f, 95.75f, "ABBA", 2},
        {SMOOTH, 0, 255, 100, 80, "AB C\nCAB", 2},
        {SMOOTH, 0, 90, 1, 1, "CCC\nA", 2},
        {SMOOTH, 96, 200, 250, 150, "BAC", 2},
        {OWN_ALPHA, 0, 255, 100, 80, "AB C\nCAB", 2},
        {OWN_ALPHA, 0, 40, 310, 190, "ABC", 2},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(c.kind) + " alpha " + std::to_string(c.alpha));
        const int font = AddFont(c.kind);
        const std::vector<unsigned char> nine = Frame(font, c.x, c.y, c.grey, c.alpha, c.text, true);
        const std::vector<unsigned char> one = Frame(font, c.x, c.y, c.grey, c.alpha, c.text, false);
        const std::vector<unsigned char> bare = Frame(font, c.x, c.y, c.grey, 0, c.text, true);
        const std::vector<unsigned char> outlineOnly = Frame(font, c.x, c.y, c.grey, c.alpha, c.text, false, false);
        const std::vector<unsigned char> nothing = Frame(font, c.x, c.y, c.grey, 0, c.text, true, false);
        CTextureTable::Get().Remove(font);
        ASSERT_EQ(nine.size(), one.size());
        ASSERT_EQ(nine.size(), bare.size());
        int most = 0, outlined = 0, around = 0;
        for (size_t i = 0; i < nine.size(); ++i) {
            most = std::max(most, std::abs(nine[i] - one[i]));
            if (nine[i] != bare[i]) ++outlined;
            if (outlineOnly[i] != nothing[i]) ++around;
        }
        EXPECT_LE(most, c.most);
        // The outline shows: beyond the glyphs and between them.
        EXPECT_GT(outlined, 0);
        EXPECT_GT(around, outlined);
    }
}

TEST_F(SdlOutlineText, TheOutlineFollowsAFontDrawnAgainUnderItsId) {
    // A font picture replaced under the same name (the id may come back) outlines its own glyphs.
    const int first = AddFont(CRISP);
    const std::vector<unsigned char> before = Frame(first, 100, 80, 0, 255, "AB", false);
    CTextureTable::Get().Remove(first);
    const int second = AddFont(SMOOTH);
    const std::vector<unsigned char> nine = Frame(second, 100, 80, 0, 255, "AB", true);
    const std::vector<unsigned char> one = Frame(second, 100, 80, 0, 255, "AB", false);
    CTextureTable::Get().Remove(second);
    int most = 0;
    size_t changed = 0;
    for (size_t i = 0; i < nine.size(); ++i) {
        most = std::max(most, std::abs(nine[i] - one[i]));
        if (before[i] != one[i]) ++changed;
    }
    EXPECT_LE(most, 2);
    EXPECT_GT(changed, 0u);
}

}  // namespace
