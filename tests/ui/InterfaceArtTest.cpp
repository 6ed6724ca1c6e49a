/*
 * Loads the interface's pictures, sounds and fonts through a headless engine and checks that they
 * arrive in a usable form. A file name gives a resource handle, the handle gives a texture or
 * sound id, and the texture table gives the size and pixels behind a texture id. Fonts are also
 * checked glyph by glyph, and the full-page pictures and the animation strip for their exact size.
 * Handles are released at the end of each check, after the last use of their textures.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/OrvelWorld.h"
#include "engine/core/TextureTable.h"
#include "engine/Systems.h"
#include "tests/support/HeadlessEngine.h"
#include "ui/ControlManager.h"

namespace {

// Every picture of the interface toolkit and the screens, as the game names them.
const char* const PICTURES[] = {
    "Data\\Art2D\\Cursors\\Pointer.tga",
    "Data\\Art2D\\Interface\\Animation\\BG.tga", "Data\\Art2D\\Interface\\Animation\\FG.pcx",
    "Data\\Art2D\\Interface\\KM2003_Splash.tga", "Data\\Art2D\\Interface\\Tips.tga",
    "Data\\Art2D\\Interface\\MainMenu.tga", "Data\\Art2D\\Interface\\Login.tga", "Data\\Art2D\\Interface\\Campaign.tga",
    "Data\\Art2D\\Interface\\QuickHunt.tga", "Data\\Art2D\\Interface\\Settings.tga",
    "Data\\Art2D\\Interface\\Multiplayer.tga", "Data\\Art2D\\Interface\\LaunchServer.tga",
    "Data\\Art2D\\Interface\\JoinLocalGame.tga", "Data\\Art2D\\Interface\\JoinInternetGame.tga",
    "Data\\Art2D\\Interface\\Favorites.tga", "Data\\Art2D\\Interface\\Location.tga",
    "Data\\Art2D\\Interface\\ChooseMapLocation.tga", "Data\\Art2D\\Interface\\ChooseHunter.tga",
    "Data\\Art2D\\Interface\\Locker.tga", "Data\\Art2D\\Interface\\Store.tga", "Data\\Art2D\\Interface\\Stats.tga",
    "Data\\Art2D\\Interface\\TrophyRoom.tga", "Data\\Art2D\\Interface\\HuntSummary.tga",
    "Data\\Art2D\\Interface\\Credits.tga", "Data\\Art2D\\Interface\\KestrelMark.tga",
    "Data\\Art2D\\Interface\\PlayerName.tga", "Data\\Art2D\\Interface\\GameSpy.tga",
    "Data\\Art2D\\Interface\\GameSpy_glow.tga", "Data\\Art2D\\Interface\\MessageBox0.tga",
    "Data\\Art2D\\Interface\\MessageBox1.tga", "Data\\Art2D\\Interface\\MessageBox1Big.tga",
    "Data\\Art2D\\Interface\\MessageBox2.tga", "Data\\Art2D\\Interface\\MessageBox2Big.tga",
    "Data\\Art2D\\Interface\\TrophyBear.tga", "Data\\Art2D\\Interface\\Ribbon.tga",
    "Data\\Art2D\\Interface\\ScreenshotFrame.tga", "Data\\Art2D\\Interface\\TextBox.tga",
    "Data\\Art2D\\Interface\\CheckOn.tga", "Data\\Art2D\\Interface\\CheckOff.tga",
    "Data\\Art2D\\Interface\\SliderOn.tga", "Data\\Art2D\\Interface\\SliderOff.tga",
    "Data\\Art2D\\Interface\\SliderBG.tga", "Data\\Art2D\\Interface\\UpDown.tga",
    "Data\\Art2D\\Interface\\LR_Arrow.tga", "Data\\Art2D\\Interface\\LoadingUnit.tga",
    "Data\\Art2D\\Interface\\Pin_Map_Green.tga", "Data\\Art2D\\Interface\\Pin_Map_Red.tga",
};

// The brightest pixel of a font's cell (the pixels' red channel: fonts are grey).
int CellPeak(const tagTexture* t, int code) {
    // The code picks the cell, 16 to a row. In a font of 256 x 256 pixels, code 65 is column 1 of
    // row 4, so its cell starts at (16, 64). The sides must divide by 16, or the cells drift off
    // the glyphs.
    const int cw = t->width / 16, ch = t->height / 16, x0 = (code % 16) * cw, y0 = (code / 16) * ch;
    int peak = 0;
    for (int y = y0; y < y0 + ch; ++y)
        for (int x = x0; x < x0 + cw; ++x) peak = std::max(peak, static_cast<int>(t->rgba[(static_cast<size_t>(y) * t->width + x) * 4]));
    return peak;
}

}  // namespace

TEST(InterfaceArtTest, EveryInterfacePictureFontAndSoundLoadsWithoutAComplaint) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    // The handles are kept until the end, so the whole set is loaded at once before anything is
    // released.
    std::vector<int> handles;
    for (const char* file : PICTURES) {
        const int handle = g_pRender->LoadResource(file);
        // An ASSERT, because the lines after it use the handle; a missing file ends the test with
        // its name.
        ASSERT_GE(handle, 0) << file;
        handles.push_back(handle);
        const tagTexture* t = CTextureTable::Get().Find(g_pRender->GetTextureId(handle));
        ASSERT_NE(nullptr, t) << file;
        EXPECT_GT(t->width, 0) << file;
        EXPECT_GT(t->height, 0) << file;
    }
    // The names come from the manager's own lists, so a sound or font added there is covered here
    // without a change.
    for (const char* file : CControlManager::SOUND_FILES) {
        const int handle = g_pRender->LoadResource(file);
        ASSERT_GE(handle, 0) << file;
        EXPECT_GE(g_pRender->GetSoundId(handle), 0) << file;
        handles.push_back(handle);
    }
    for (const char* file : CControlManager::FONT_FILES) {
        const int handle = g_pRender->LoadResource(file);
        ASSERT_GE(handle, 0) << file;
        handles.push_back(handle);
        const tagTexture* t = CTextureTable::Get().Find(g_pRender->GetTextureId(handle));
        ASSERT_NE(nullptr, t);
        // Both sides must be multiples of 16, since CellPeak divides them as integers and would
        // otherwise lose the remainder.
        EXPECT_EQ(0, t->width % 16) << file;
        EXPECT_EQ(0, t->height % 16) << file;
        // A 16 x 16 grid: every printable character has a glyph, the others are empty.
        if (!t->rgba.empty()) {
            // Codes 33 to 126 are the visible ASCII characters. The blank, 32, is left out because
            // its cell has to be empty, as the next line checks.
            for (int code = 33; code < 127; ++code) EXPECT_GT(CellPeak(t, code), 128) << file << " '" << char(code) << "'";
            // A sample of control codes, the blank, 127 and one code above ASCII. A peak of 0
            // means that not one pixel of the cell is lit.
            for (int code : {0, 10, 31, 32, 127, 200}) EXPECT_EQ(0, CellPeak(t, code)) << file << " code " << code;
        }
    }
    // A valid handle does not rule out a complaint, so the whole log is searched for lines marked
    // as errors or warnings. The log itself is the failure message.
    const std::string log = engine.Log();
    EXPECT_EQ(std::string::npos, log.find("E: ")) << log;
    EXPECT_EQ(std::string::npos, log.find("W: ")) << log;
    for (int handle : handles) g_pRender->ReleaseResource(handle);
}

TEST(InterfaceArtTest, PagePicturesCoverTheDesignGrid) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    // One menu page, one other page and the animated background stand for the full-page pictures,
    // which must all be 1024 x 768.
    for (const char* file : {"Data\\Art2D\\Interface\\MainMenu.tga", "Data\\Art2D\\Interface\\Stats.tga",
                             "Data\\Art2D\\Interface\\Animation\\BG.tga"}) {
        const int handle = g_pRender->LoadResource(file);
        ASSERT_GE(handle, 0);
        const tagTexture* t = CTextureTable::Get().Find(g_pRender->GetTextureId(handle));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(1024, t->width) << file;
        EXPECT_EQ(768, t->height) << file;
        g_pRender->ReleaseResource(handle);
    }
    // The strip of the menu background: 20 frames of 512 x 100.
    const int strip = g_pRender->LoadResource("Data\\Art2D\\Interface\\Animation\\FG.pcx");
    ASSERT_GE(strip, 0);
    const tagTexture* t = CTextureTable::Get().Find(g_pRender->GetTextureId(strip));
    ASSERT_NE(nullptr, t);
    // Two frames of 512 fit across 1024 and ten of 100 fit down 1000, which makes the 20. Another
    // size would move the frame borders.
    EXPECT_EQ(1024, t->width);
    EXPECT_EQ(1000, t->height);
    g_pRender->ReleaseResource(strip);
}
