/*
 * Checks how a fade's level and a progress bar's value turn into recorded drawing, frame by frame
 * on a clock the tests control. A test sets a level or value, runs Frame, then reads what was
 * drawn through Blits, where -1 selects the plain fills and a texture id selects that picture. The
 * expected numbers rest on 20 ms frames, a fade of 0.25 s and a page of 1024 x 768 pixels.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <vector>
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/Fade.h"
#include "ui/ProgressBar.h"

class FadeTest : public UiPageTest {
protected:
    CFade* AddFade() {
        // The fade goes to the page through AddControl and is not deleted here; tests keep using
        // the returned pointer while the page draws it.
        auto* f = new CFade(page.get());
        EXPECT_EQ(1, f->Create("FADE", 0.25f, UIColorTable[UICOLOR_FADE]));
        EXPECT_EQ(1, page->AddControl(f));
        return f;
    }
};

TEST_F(FadeTest, AZeroDurationFails) {
    UI_REQUIRE_PAGE();
    CFade fade(page.get());
    EXPECT_EQ(0, fade.Create("FADE", 0.0f, UIColorTable[UICOLOR_FADE]));
}

TEST_F(FadeTest, AFadeOutFromHalfwayTakesHalfTheDuration) {
    UI_REQUIRE_PAGE();
    CFade* fade = AddFade();
    fade->SetLevel(0.5f);
    Frame();
    fade->StartFadeOut();
    // Frames 20 ms apart: the first Draw after the start takes no step, then 0.08 a frame.
    int frames = 0;
    while (!fade->IsOpaque() && frames < 100) {
        Frame();
        ++frames;
    }
    // The 7th Draw only reaches 0.5 + 6 x 0.08 = 0.98, which does not count as opaque yet.
    EXPECT_EQ(8, frames);   // 0.5 + 7 x 0.08 = 1.06: opaque on the 8th Draw, 0.14 s
    auto fills = Blits(-1);
    ASSERT_EQ(1u, fills.size());
    EXPECT_EQ(255, fills[0].alpha);
    EXPECT_EQ(0, fills[0].blend);
    EXPECT_EQ(1024, fills[0].w);
    EXPECT_EQ(768, fills[0].h);
}

TEST_F(FadeTest, OpaqueAndClearAreExactLevels) {
    UI_REQUIRE_PAGE();
    CFade* fade = AddFade();
    // 0.9999 x 255 rounds to 255, so such a level would look solid on screen. IsOpaque must still
    // say no, because it compares the level and not the drawn alpha.
    fade->SetLevel(0.9999f);
    EXPECT_FALSE(fade->IsOpaque());
    fade->SetLevel(1.0f);
    EXPECT_TRUE(fade->IsOpaque());
    fade->SetLevel(0.0f);
    EXPECT_TRUE(fade->IsClear());
    Frame();
    EXPECT_TRUE(Blits(-1).empty()) << "a clear fade draws nothing";
}

TEST_F(FadeTest, AFadeInStartsOpaqueAndClearsInItsDuration) {
    UI_REQUIRE_PAGE();
    CFade* fade = AddFade();
    fade->StartFadeIn();
    Frame();
    ASSERT_EQ(1u, Blits(-1).size());
    EXPECT_EQ(255, Blits(-1)[0].alpha);
    // The Draw before these took no step, so the level is now 1 - 6 x 0.08 = 0.52.
    Frames(6);   // 6 x 0.08
    EXPECT_NEAR(0.52f, fade->GetLevel(), 1e-4f);
    EXPECT_EQ(133, Blits(-1)[0].alpha);   // round(0.52 x 255)
    // Thirteen steps add up to 1.04, more than the whole ramp, so the level must stop at exactly 0
    // for IsClear to hold.
    Frames(7);
    EXPECT_TRUE(fade->IsClear());
    EXPECT_TRUE(Blits(-1).empty());
}

// A long job in the frame that starts the fade (settings applied, a level loaded) must not
// count as fading time: the screen would switch without any visible fade.
TEST_F(FadeTest, TimeSpentBeforeTheFirstStepIsNotFadingTime) {
    UI_REQUIRE_PAGE();
    CFade* fade = AddFade();
    Frames(3);
    clock->Advance(4.0);   // the job, before the fade starts
    fade->StartFadeOut();
    Frame();
    EXPECT_EQ(0.0f, fade->GetLevel());
    // Starting again makes the next Draw a first one once more, so the 4 s that follow are dropped
    // as well.
    fade->StartFadeOut();
    clock->Advance(4.0);   // the job, after the fade started
    Frame();
    EXPECT_EQ(0.0f, fade->GetLevel());
    Frames(2);
    EXPECT_NEAR(0.16f, fade->GetLevel(), 1e-4f);
    // A running ramp follows the wall clock: a slow frame moves it by its own length.
    clock->Advance(0.1);
    // The extra 0.1 s and the frame's own 0.02 s make 0.12 s, and 0.12 / 0.25 = 0.48.
    Frame();
    EXPECT_NEAR(0.16f + 0.48f, fade->GetLevel(), 1e-4f);
}

class ProgressBarTest : public UiPageTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because WritePicture needs the engine's folder.
        UiPageTest::SetUp();
        WritePicture("Data/Art2D/Interface/TestSegment.tga");
        WritePicture("Data/Art2D/Interface/TestBarBack.tga");
    }
    void WritePicture(const std::string& relative) {
        // An uncompressed true-colour TGA of 8 x 8 pixels at 32 bits with the top row first. Only
        // the low bytes of width and height are set, as the high ones stay 0. The resize keeps the
        // 18 header bytes and fills just the added pixel bytes with 255, which gives opaque white.
        std::vector<unsigned char> tga(18, 0);
        tga[2] = 2;
        tga[12] = 8;
        tga[14] = 8;
        tga[16] = 32;
        tga[17] = 0x28;
        tga.resize(18 + 8 * 8 * 4, 255);
        const std::string path = engine->Folder().File(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
    }
    // The same files as in SetUp, but with the backslashes that resource names use. The release
    // test looks them up by these exact strings.
    static constexpr const char* SEGMENT = "Data\\Art2D\\Interface\\TestSegment.tga";
    static constexpr const char* BACK = "Data\\Art2D\\Interface\\TestBarBack.tga";
};

TEST_F(ProgressBarTest, ASolidBarShowsItsClampedValue) {
    UI_REQUIRE_PAGE();
    auto* bar = new CProgressBar(page.get());
    ASSERT_EQ(1, bar->Create("P_PROGRESS", 0.0f, 0.25f, 0.75f, 0.5f, 0.02f, 0.04f, nullptr, nullptr,
                             &UIColorTable[UICOLOR_SPLASH_PROGRESS_FG]));
    page->AddControl(bar);
    struct Case { float value; float width; };
    // The full bar spans 0.25 to 0.75 of 1024 pixels, which is 512. 1.7 is clamped to 1 and fills
    // all of it, 0.5 gives 256, and -0.2 is clamped to 0, where one fill of zero width is still
    // recorded.
    for (const Case& c : {Case{1.7f, 512}, Case{-0.2f, 0}, Case{0.5f, 256}}) {
        bar->SetValue(c.value);
        Frame();
        auto fills = Blits(-1);
        ASSERT_EQ(1u, fills.size());
        EXPECT_EQ(c.width, fills[0].w) << c.value;
        EXPECT_EQ(256, fills[0].x);
        // The bar's y of 0.5 is its middle, so the top lies half of the 0.02 height above it.
        EXPECT_EQ(page->ToPixelY(0.5f - 0.01f), fills[0].y);
        EXPECT_EQ(page->ToPixelX(0.02f), fills[0].h);   // measured on the horizontal scale
        EXPECT_EQ(128, fills[0].alpha);
        EXPECT_EQ(255, fills[0].b);
        EXPECT_EQ(0, fills[0].blend);
    }
}

TEST_F(ProgressBarTest, ASegmentedBarDrawsTheRoundedNumberOfSegments) {
    UI_REQUIRE_PAGE();
    auto* bar = new CProgressBar(page.get());
    ASSERT_EQ(1, bar->Create("P_LOADING", 0.0f, 0.25f, 0.75f, 0.5f, 0.02f, 0.04f, SEGMENT, BACK, nullptr));
    page->AddControl(bar);
    const int background = g_pGrfx->GetTextureId(BACK), segment = g_pGrfx->GetTextureId(SEGMENT);
    struct Case { float value; int segments; };
    // The bar is 0.5 wide and a segment 0.02, so 25 fit. 0.55 x 25 = 13.75 rounds up to 14, while
    // 0.01 x 25 = 0.25 rounds down to none, and the background is drawn even then.
    for (const Case& c : {Case{0.55f, 14}, Case{0.01f, 0}, Case{1.0f, 25}}) {
        bar->SetValue(c.value);
        Frame();
        EXPECT_EQ(c.segments, static_cast<int>(Blits(segment).size())) << c.value;
        EXPECT_EQ(1u, Blits(background).size());
        if (c.segments > 1) {  // the second segment
            auto s = Blits(segment);
            // The second segment starts one segment width after the first, so there is no gap
            // between them.
            EXPECT_EQ(page->ToPixelX(0.25f + 0.02f), s[1].x);
            EXPECT_EQ(page->ToPixelX(0.02f), s[1].w);
            EXPECT_EQ(1, s[1].blend);
        }
    }
}

TEST_F(ProgressBarTest, BothPicturesAreReleasedWithTheBar) {
    UI_REQUIRE_PAGE();
    // Three rounds under the same name show that nothing piles up from one bar to the next. A
    // negative lookup afterwards means the name is no longer loaded.
    for (int i = 0; i < 3; ++i) {
        auto* bar = new CProgressBar(page.get());
        ASSERT_EQ(1, bar->Create("P_LOADING", 0.0f, 0.25f, 0.75f, 0.5f, 0.02f, 0.04f, SEGMENT, BACK, nullptr));
        page->AddControl(bar);
        page->RemoveControl("P_LOADING");
    }
    EXPECT_LT(g_pRender->GetResourceByName(SEGMENT), 0);
    EXPECT_LT(g_pRender->GetResourceByName(BACK), 0);
}

TEST_F(ProgressBarTest, AMissingPictureFailsTheBar) {
    UI_REQUIRE_PAGE();
    CProgressBar bar(page.get());
    EXPECT_EQ(0, bar.Create("P", 0.0f, 0.25f, 0.75f, 0.5f, 0.02f, 0.04f, "Data\\Missing.tga", nullptr, nullptr));
}
