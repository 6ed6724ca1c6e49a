/*
 * Puts picture controls on a test page and checks what they leave behind: recorded draw calls,
 * sounds, focus, clicked control and log text. Set-up writes a small picture into the user folder,
 * so the controls load a real file by name. A test adds its controls, sets the pointer or a key,
 * and runs a frame, which passes the input on and draws; only then are the results read. The order
 * in which controls are added matters, because it decides the order of drawing and who meets a
 * press first.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "tests/ui/UiPageFixture.h"
#include "ui/Arrow.h"
#include "ui/Background.h"
#include "ui/Button.h"
#include "ui/Fade.h"
#include "ui/GlowImage.h"
#include "ui/Image.h"
#include "ui/MouseCursor.h"

namespace {

// A list stand-in that counts its steps.
class CStepList : public CControl {
public:
    explicit CStepList(CControlManager* c) : CControl(c) {}
    int SelectPrevious() override { ++previous; return 1; }
    int SelectNext() override { ++next; return 1; }
    int previous = 0, next = 0;
};

// Counts presses it is handed without the focus.
class CPressWatcher : public CControl {
public:
    // Without the focus it can get a press by the unfocused route alone, and that route is closed
    // once an earlier control has used the press up.
    explicit CPressWatcher(CControlManager* c) : CControl(c) { canFocus = 0; }
    int WantsInputUnfocused() override { return 1; }
    void OnLeftClick() override { ++presses; }
    int presses = 0;
};

}  // namespace

class PictureTest : public UiPageTest {
protected:
    void SetUp() override {
        // WritePicture works through engine, which comes from the base fixture, so the base is set
        // up first.
        UiPageTest::SetUp();
        WritePicture("Data/Art2D/Interface/TestPicture.tga", 64, 32);
    }
    // An uncompressed 32-bit picture in the user folder (read before the game folder).
    void WritePicture(const std::string& relative, int width, int height) {
        // The header has 18 bytes: type 2 is uncompressed true colour, width and height follow
        // with the low byte first, then the bits per pixel; 0x28 means 8 alpha bits and rows from
        // the top down.
        std::vector<unsigned char> tga(18, 0);
        tga[2] = 2;
        tga[12] = width & 0xFF;
        tga[13] = width >> 8;
        tga[14] = height & 0xFF;
        tga[15] = height >> 8;
        tga[16] = 32;
        tga[17] = 0x28;
        // Only the new bytes get the value 200, so the header stays as set. A picture of 64 x 32
        // makes 18 + 8192 bytes.
        tga.resize(18 + width * height * 4, 200);
        const std::string path = engine->Folder().File(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // control loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
    }
    static constexpr const char* PICTURE = "Data\\Art2D\\Interface\\TestPicture.tga";

    CImage* AddImage(const char* name, const char* file, int keepAspect, int shadow = 0) {
        auto* i = new CImage(page.get());
        // 201 x 201 pixels at (100, 100): right - left is 200 design pixels.
        EXPECT_EQ(1, i->Create(name, file, X(100), Y(100), X(300), Y(300), shadow, keepAspect));
        // EXPECT, not ASSERT, because a failed ASSERT returns without a value and so does not
        // compile in a function that returns a pointer.
        EXPECT_EQ(1, page->AddControl(i));
        return i;
    }
    CGlowImage* AddGlow(const char* name, int group, int x) {
        auto* g = new CGlowImage(page.get());
        EXPECT_EQ(1, g->Create(name, "", "", "", X(x), Y(100), X(x + 50), Y(150), UIColorTable[UICOLOR_IMAGE_GLOW_ACTIVE],
                               UIColorTable[UICOLOR_IMAGE_GLOW_FOCUSED], 0, 0));
        g->SetUserData(group);
        EXPECT_EQ(1, page->AddControl(g));
        return g;
    }
};

TEST_F(PictureTest, KeepAspectFitsThePictureAndAPictureWithoutASizeIsStretched) {
    UI_REQUIRE_PAGE();
    CImage* image = AddImage("S_PREVIEW", "", 1);
    struct Case { int width, height; float x, y, w, h; };
    // The longer side fills the 201 pixels and the other is centred. For 640 x 480 the height is
    // 201 x 480 / 640 = 150.75, drawn as 151, and (201 - 151) / 2 = 25 moves it to y 125.
    const Case cases[] = {
        {640, 480, 100, 125, 201, 151},
        {480, 640, 125, 100, 151, 201},
        {100, 100, 100, 100, 201, 201},
        {640, 0, 100, 100, 201, 201},   // a bad texture: no division by zero
        {0, 480, 100, 100, 201, 201},
    };
    for (const Case& c : cases) {
        const int texture = AddTexture("aspect", c.width, c.height);
        Grfx()->ClearCalls();
        image->DrawImage(texture, nullptr, 0);
        auto blits = Blits(texture);
        ASSERT_EQ(1u, blits.size());
        EXPECT_EQ(c.x, blits[0].x) << c.width << "x" << c.height;
        EXPECT_EQ(c.y, blits[0].y) << c.width << "x" << c.height;
        EXPECT_EQ(c.w, blits[0].w) << c.width << "x" << c.height;
        EXPECT_EQ(c.h, blits[0].h) << c.width << "x" << c.height;
        EXPECT_EQ(1, blits[0].blend);
    }
}

TEST_F(PictureTest, TheShadowIsABlackCopyMovedByHalfAPercentOfTheWidth) {
    UI_REQUIRE_PAGE();
    CImage* image = AddImage("S_PICTURE", PICTURE, 0, 96);
    Frame();
    auto blits = Blits(image->GetTexture());
    ASSERT_EQ(2u, blits.size());
    // The shadow is drawn first, so the picture covers it. Its offset follows the screen's width,
    // not the picture's: 0.5 % of 1024 is 5.12, taken as 5 in both directions.
    EXPECT_EQ(105, blits[0].x);
    EXPECT_EQ(105, blits[0].y);
    EXPECT_EQ(96, blits[0].alpha);
    EXPECT_EQ(0, blits[0].r + blits[0].g + blits[0].b);
    EXPECT_EQ(100, blits[1].x);
    EXPECT_EQ(255, blits[1].alpha);
    EXPECT_EQ(255, blits[1].r);
}

TEST_F(PictureTest, LoadImageReloadsOnlyANewNameAndAnEmptyNameReleases) {
    UI_REQUIRE_PAGE();
    CImage* image = AddImage("S_PICTURE", PICTURE, 0);
    const int texture = image->GetTexture();
    ASSERT_GE(texture, 0);
    // Names are compared without regard to case, so this counts as the same picture and the
    // texture is kept.
    EXPECT_EQ(1, image->LoadImage("DATA\\art2d\\INTERFACE\\testpicture.TGA"));
    EXPECT_EQ(texture, image->GetTexture());
    // A failed load does not fall back on the old picture: the texture goes and the name is
    // emptied, so asking for PICTURE again below is a real load.
    EXPECT_EQ(0, image->LoadImage("Data\\Art2D\\Interface\\Missing.tga"));
    EXPECT_EQ(-1, image->GetTexture());
    EXPECT_EQ("", image->GetFileName());
    EXPECT_LT(g_pRender->GetResourceByName(PICTURE), 0) << "the old picture is released";
    EXPECT_EQ(1, image->LoadImage(PICTURE));
    // An empty name is a valid request, not a failure: it returns 1 and leaves nothing to draw.
    EXPECT_EQ(1, image->LoadImage(""));
    EXPECT_EQ(-1, image->GetTexture());
    EXPECT_LT(g_pRender->GetResourceByName(PICTURE), 0);
    Frame();
    EXPECT_EQ(0, Count(tagGrfxCall::BLIT));
}

TEST_F(PictureTest, AGlowImageSelectsOutItsGroupOnly) {
    UI_REQUIRE_PAGE();
    CGlowImage* a = AddGlow("S_SLOT_A", 3, 100);
    CGlowImage* b = AddGlow("S_SLOT_B", 3, 200);
    CGlowImage* c = AddGlow("S_SLOT_C", 4, 300);
    auto* button = new CButton(page.get());
    button->Create("B_X", X(500), Y(500), X(600), Y(540), "X", UIColorTable[0], UIColorTable[1], UIColorTable[2], 1, 0);
    // The button carries the group number of a and b, so the group also holds a control that is no
    // glow image.
    button->SetUserData(3);
    page->AddControl(button);
    // b starts selected in the group of a, and c in group 4. When a selects itself, b must be
    // cleared and c left alone.
    b->SetSelected(1);
    c->SetSelected(1);
    page->SetFocus(a);
    Frame();   // a focused image without an active picture selects itself
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    ClearSounds();
    Press(0x1C);
    EXPECT_EQ(1, Played(UISOUND_BUTTON_CLICK));
    Key(0x1C, 1);
    Frame();
    EXPECT_EQ(a, page->GetClickedControl()) << "Enter marks it clicked";
    Key(0x1C, 0);
    Frame();
    ClearSounds();
    MouseAt(125, 125);
    Key(0xF0, 1);
    Frame();
    EXPECT_EQ(a, page->GetClickedControl());
    EXPECT_EQ(1, Played(UISOUND_BUTTON_CLICK)) << "a left click sounds once";
    Key(0xF0, 0);
}

TEST_F(PictureTest, AnArrowStepsItsListAndHidesThePressFromLaterControls) {
    UI_REQUIRE_PAGE();
    auto* list = new CStepList(page.get());
    list->Create("L_ITEMS", X(100), Y(400), X(400), Y(600));
    page->AddControl(list);
    auto* left = new CArrow(page.get());
    ASSERT_EQ(1, left->Create("A_LEFT", PICTURE, X(100), Y(100), X(130), Y(130), UIColorTable[UICOLOR_ARROW], 0, 0, list));
    page->AddControl(left);
    auto* right = new CArrow(page.get());
    ASSERT_EQ(1, right->Create("A_RIGHT", PICTURE, X(200), Y(100), X(230), Y(130), UIColorTable[UICOLOR_ARROW], 0, 1, list));
    page->AddControl(right);
    // Added after both arrows, so they meet a press before it does. Its tiny corner rectangle
    // stays clear of the clicks below.
    auto* watcher = new CPressWatcher(page.get());
    watcher->Create("W", 0, 0, 1, 1);
    page->AddControl(watcher);
    Frame();
    EXPECT_TRUE(Blits(left->GetTexture()).empty()) << "an untouched arrow is invisible";
    // This is the middle of the right arrow. The press steps the list forward and hands it the
    // focus.
    Click(215, 115);
    EXPECT_EQ(1, list->next);
    EXPECT_TRUE(list->IsFocused());
    EXPECT_EQ(0, watcher->presses);
    Click(115, 115);
    EXPECT_EQ(1, list->previous);
    // The left arrow was added first, so its blit is number 0 and the right arrow's is number 1.
    auto blits = Blits(left->GetTexture());   // both arrows share the picture
    ASSERT_EQ(2u, blits.size());
    EXPECT_EQ(1, blits[1].flag) << "the right arrow is mirrored";
    EXPECT_LT(blits[1].alpha, blits[0].alpha) << "and fading";
    EXPECT_EQ(tagGrfxCall::BLIT_MAPPED, blits[0].kind);
    EXPECT_EQ(0, blits[0].flag);   // not mirrored
    EXPECT_EQ(UIColorTable[UICOLOR_ARROW].a, blits[0].alpha);
    // Off the arrow it fades out in half a second (frames of 20 ms).
    MouseAt(700, 700);
    Frames(10);
    // Ten frames are 0.2 s of the 0.5 s fade: 1 - 0.2 / 0.5 = 0.6. Twenty more pass the end, where
    // the level has to stop at exactly 0.
    EXPECT_NEAR(0.6f, left->GetBrightness(), 0.05f);
    Frames(20);
    EXPECT_EQ(0.0f, left->GetBrightness());
    EXPECT_EQ(0.0f, right->GetBrightness());
    EXPECT_TRUE(Blits(left->GetTexture()).empty());
    // A disabled list: the arrow neither shows nor reacts.
    list->SetLocked(1);
    list->SetEnabled(0);
    MouseAt(215, 115);
    Key(0xF0, 1);
    page->Update();
    Key(0xF0, 0);
    page->Update();
    EXPECT_EQ(1, list->next);
    EXPECT_EQ(0.0f, right->GetBrightness());
}

TEST_F(PictureTest, AnArrowOutlivesTheListItSteps) {
    UI_REQUIRE_PAGE();
    auto* list = new CStepList(page.get());
    list->Create("L_ITEMS", X(100), Y(400), X(400), Y(600));
    page->AddControl(list);
    auto* arrow = new CArrow(page.get());
    ASSERT_EQ(1, arrow->Create("A_RIGHT", PICTURE, X(200), Y(100), X(230), Y(130), UIColorTable[UICOLOR_ARROW], 0, 1, list));
    page->AddControl(arrow);
    Frame();
    // The arrow was created with a pointer to this list; from here on it must not use it.
    EXPECT_EQ(1, page->RemoveControl("L_ITEMS"));
    Click(215, 115);   // now an arrow without a list: clicked like a button
    MouseAt(215, 115);
    Key(0xF0, 1);
    Frame();
    EXPECT_EQ(arrow, page->GetClickedControl());
    Key(0xF0, 0);
}

TEST_F(PictureTest, ThePointerIsDrawnLastWithItsShadow) {
    UI_REQUIRE_PAGE();
    auto* background = new CBackground(page.get());
    ASSERT_EQ(1, background->Create("BACKGROUND", PICTURE));
    page->AddControl(background);
    auto* fade = new CFade(page.get());
    fade->Create("FADE", 0.25f, UIColorTable[UICOLOR_FADE]);
    page->AddControl(fade);
    fade->SetLevel(0.5f);
    auto* mouse = new CMouseCursor(page.get());
    ASSERT_EQ(1, mouse->Create("MOUSE", PICTURE, 1.0f, UIColorTable[UICOLOR_MOUSE]));
    page->AddControl(mouse);
    MouseAt(512, 384);
    Frame();
    const auto& calls = Grfx()->calls;
    // Exactly four calls, in the order the controls were added: page picture, fade, pointer
    // shadow, pointer.
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(0, calls[0].x);   // the page picture over the whole screen
    EXPECT_EQ(1024, calls[0].w);
    EXPECT_EQ(768, calls[0].h);
    EXPECT_EQ(-1, calls[1].texture);   // the fade
    EXPECT_EQ(512, calls[2].x);        // the pointer's shadow, moved down only
    EXPECT_EQ(384 + 5, calls[2].y);
    EXPECT_EQ(0x80, calls[2].alpha);
    EXPECT_EQ(20, calls[2].w);
    EXPECT_EQ(512, calls[3].x);
    EXPECT_EQ(384, calls[3].y);
    EXPECT_EQ(255, calls[3].r);
    EXPECT_EQ(255, calls[3].g);
    EXPECT_EQ(0, calls[3].b);
    EXPECT_EQ(0, background->GetRect(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(PictureTest, AMissingPictureFailsItsCreate) {
    UI_REQUIRE_PAGE();
    // These controls are locals and are not handed to the page, so they end with the test body
    // while the page still exists.
    CBackground background(page.get());
    EXPECT_EQ(0, background.Create("BACKGROUND", "Data\\Art2D\\Interface\\Missing.tga"));
    CMouseCursor mouse(page.get());
    EXPECT_EQ(0, mouse.Create("MOUSE", "Data\\Art2D\\Cursors\\Missing.tga", 1.0f, UIColorTable[UICOLOR_MOUSE]));
    CImage image(page.get());
    EXPECT_EQ(0, image.Create("S_X", "Data\\Art2D\\Interface\\Missing.tga", 0, 0, 1, 1, 0, 0));
    EXPECT_NE(std::string::npos, engine->Log().find("Missing.tga"));
}
