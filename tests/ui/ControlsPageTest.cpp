#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullGrfx.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlTestPictures.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/TempUserFolder.h"
#include "ui/CheckBox.h"
#include "ui/ControlManager.h"
#include "ui/HunterModelView.h"
#include "ui/Image.h"
#include "ui/KeyCapture.h"
#include "ui/ListBox.h"
#include "ui/LocationList.h"
#include "ui/RadioGroup.h"
#include "ui/ScrollBar.h"
#include "ui/Slider.h"
#include "ui/SpinList.h"
#include "ui/UIColorTable.h"
#include "ui/UpDown.h"
#include "ui/UserInterface.h"

namespace {
// Design pixels to screen fractions (the run is at 1024 x 768).
float X(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
float Y(int pixels) { return static_cast<float>(pixels) / 768.0f; }

// Every kind of these controls on one menu page, driven by an input script through the
// game's own frame loop on the null backend: clicks, drags, arrow and page keys, Tab and a
// key capture.
const char* const SCRIPT =
    // The list: a click on its fourth row, Page Down, Down.
    "20 mouse 200 ROW3\n21 button 0 down\n22 button 0 up\n"
    "25 key 209 down\n26 key 209 up\n"
    "28 key 208 down\n29 key 208 up\n"
    // Its scroll bar dragged past the bottom.
    "35 mouse 370 110\n36 button 0 down\n38 mouse 370 190\n40 mouse 370 700\n42 button 0 up\n"
    // The spin list: focused by a click, stepped by the next; ten steps up on its up-down.
    "50 mouse 490 112\n51 button 0 down\n52 button 0 up\n55 button 0 down\n56 button 0 up\n"
    "60 mouse 575 105\n61 button 1 down\n62 button 1 up\n"
    // The second location.
    "70 mouse 500 LOCATION1\n71 button 0 down\n72 button 0 up\n"
    // The check box.
    "80 mouse 70 430\n81 button 0 down\n82 button 0 up\n"
    // The slider dragged beyond its right end, then Left held for a few frames.
    "90 mouse 220 480\n91 button 0 down\n93 mouse 1000 480\n95 button 0 up\n"
    "97 key 203 down\n100 key 203 up\n"
    // The radio group: the second option, then the third.
    "105 mouse 110 550\n106 button 0 down\n107 button 0 up\n"
    "110 mouse 150 550\n111 button 0 down\n112 button 0 up\n"
    // Tab from the last option to the next control, the first key field.
    "115 key 15 down\n116 key 15 up\n"
    // The hunter turned by a drag.
    "140 mouse 800 500\n141 button 0 down\n143 mouse 850 500\n146 mouse 900 520\n150 button 0 up\n";

// The first key field: focused by a click, the capture started by Space, K bound.
const char* const KEY_SCRIPT =
    "20 mouse 495 430\n21 button 0 down\n22 button 0 up\n"
    "30 key 57 down\n31 key 57 up\n"
    "40 key 37 down\n41 key 37 up\n";


std::string Expand(std::string text, const char* name, int value) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name))
        text.replace(at, std::strlen(name), std::to_string(value));
    return text;
}
}  // namespace

class ControlsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<CTempUserFolder>();
        std::ofstream(folder->File("Orvel.cfg")) << "width = 1024\nheight = 768\nfull_screen = 0\n";
    }
    void TearDown() override {
        if (game) {
            delete game->database;
            game->database = nullptr;
        }
        game.reset();
        g_pGame = nullptr;
        COrvel* orvel = g_pOrvel;
        ClearEngineSystems();
        if (orvel) DestroyOrvel(orvel);
        ::unsetenv("KESTRELMARK_SCRIPT");
        clock.reset();
        folder.reset();
    }
    // The engine with the script, a game with one player and the menu interface on a
    // screen that has nothing of its own but its picture.
    void Start(const std::string& script) {
        const std::string path = folder->File("script.txt");
        std::ofstream(path) << script;
        ::setenv("KESTRELMARK_VIDEO", video, 1);
        ::setenv("KESTRELMARK_SCRIPT", path.c_str(), 1);
        clock = std::make_unique<CSteppedClock>(100.0);
        g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
        ASSERT_NE(nullptr, g_pOrvel);
        InstallEngineSystems(g_pOrvel);
        game = std::make_unique<CGame>();
        g_pGame = game.get();
        game->database = new CDatabase;
        game->database->SelectPlayer(game->database->AddPlayer("Tester"));
        ASSERT_EQ(1, game->StartInterface(0));
        ASSERT_EQ(1, game->menuInterface->OpenScreen(SCREEN_JOIN_GAME));
        page = game->menuInterface->GetScreenControls();
        ASSERT_NE(nullptr, page);
    }
    template <class T>
    T* Add(T* control, int created) {
        EXPECT_EQ(1, created) << "creating a control";
        EXPECT_EQ(1, page->AddControl(control));
        control->SetEnabled(1);
        return control;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock->Advance(0.02);
            ASSERT_EQ(1, game->Frame());
        }
    }

    // The script's placeholders (rows depend on the font) filled in, the engine started
    // with it, and the page built: a list of 40 rows with its scroll bar, a spin list with an
    // up-down, a location list with its picture, a check box, a slider, a radio group, two
    // key fields and a hunter model view.
    void StartPage(const std::string& scriptText) {
        Start("");
        int w = 0;
        page->GetGrfx()->GetTextSize(page->GetFont(0), &w, &h, CListBox::ROW_HEIGHT_TEXT);
        ASSERT_GT(h, 0);
        const std::string script =
            Expand(Expand(scriptText, "LOCATION1", 160 + h + h / 2), "ROW3", 100 + 3 * h + h / 2);
        TearDown();
        SetUp();
        Start(script);
    const tagUIColor* c = UIColorTable;
    list = new CListBox(page);
    Add(list, list->Create("L_ROWS", X(60), Y(100), X(360), Y(100 + 10 * h + h / 2), c[UICOLOR_LIST_DISABLED],
                           c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                           c[UICOLOR_LIST_SEL_FOCUSED], 0, 255));
    for (int i = 0; i < 40; ++i) list->AddItem(("Hunter " + std::to_string(i)).c_str(), 100 + i);
    bar = new CScrollBar(page);
    Add(bar, bar->Create("VB_ROWS", X(365), Y(100), X(375), Y(300), c[UICOLOR_LIST_DISABLED],
                         c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, list));
    spin = new CSpinList(page);
    Add(spin, spin->CreateSpin("L_DETAIL", X(420), Y(100), X(560), Y(125), c[UICOLOR_LIST_DISABLED],
                               c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 1, 255));
    for (const char* t : {"Low", "Medium", "High"}) spin->AddItem(t, 0);
    spin->SetSelection(0);
    upDown = new CUpDown(page);
    Add(upDown, upDown->Create("A_DETAIL", CUpDown::PICTURE_FILE, X(565), Y(100), X(585), Y(139),
                               c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 255,
                               spin));
    picture = new CImage(page);
    Add(picture, picture->Create("S_LOCATION", "", X(720), Y(160), X(900), Y(260), 0, 1));
    locations = new CLocationList(page);
    Add(locations, locations->Create("L_LOCATIONS", X(420), Y(160), X(700), Y(260), c[UICOLOR_LIST_DISABLED],
                                     c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED],
                                     c[UICOLOR_LIST_SEL_NON_FOCUSED], c[UICOLOR_LIST_SEL_FOCUSED], 0, 255, picture));
    locations->AddItem("Pine Lake", 0, "Data\\Art2D\\Interface\\Ribbon.tga");
    locations->AddItem("Bear Creek", 1, "Data\\Art2D\\Interface\\Tips.tga");
    wind = new CCheckBox(page);
    Add(wind, wind->Create("C_WIND", X(60), Y(420), X(80), Y(440), CCheckBox::CHECKED_FILE, CCheckBox::UNCHECKED_FILE,
                           c[UICOLOR_CHECK_BOX_DISABLED], c[UICOLOR_CHECK_BOX_NON_FOCUSED],
                           c[UICOLOR_CHECK_BOX_FOCUSED], 255, 0));
    volume = new CSlider(page);
    Add(volume, volume->Create("S_VOLUME", 0.5f, X(120), X(320), Y(480), X(20), "Data\\Art2D\\Interface\\SliderOff.tga",
                               "Data\\Art2D\\Interface\\SliderOn.tga", "Data\\Art2D\\Interface\\SliderBG.tga",
                               UISOUND_SOUND_TEST));
    group = new CRadioGroup(page);
    ASSERT_EQ(1, group->Create("RG_GAME_TYPE"));
    for (int v = 0; v < 3; ++v)
        ASSERT_EQ(1, group->AddOption(v, X(60 + 40 * v), Y(540), X(80 + 40 * v), Y(560), CCheckBox::CHECKED_FILE,
                                      CCheckBox::UNCHECKED_FILE, c[UICOLOR_CHECK_BOX_DISABLED],
                                      c[UICOLOR_CHECK_BOX_NON_FOCUSED], c[UICOLOR_CHECK_BOX_FOCUSED], 255));
    ASSERT_EQ(1, page->AddControl(group));
    group->Select(0);
    forward = new CKeyCapture(page);
    Add(forward, forward->Create("K_FORWARD", X(420), Y(420), X(570), Y(440), "Data\\Art2D\\Interface\\TextBox.tga",
                                 c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 1,
                                 255, 0x11));
    back = new CKeyCapture(page);
    Add(back, back->Create("K_BACK", X(420), Y(460), X(570), Y(480), "Data\\Art2D\\Interface\\TextBox.tga",
                           c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 1, 255,
                           0x1F));
    game->menuInterface->SetViewRect(X(600), Y(300), X(1000), Y(740));
    hunter = new CHunterModelView(page);
    Add(hunter, hunter->Create("M_HUNTER", X(600), Y(300), X(1000), Y(740), "Data\\Art2D\\Interface\\Hunter_lights.j3d"));
    hunter->SetRotationRange(0, 360);
    hunter->SetHeightOffset(0.8f);
    hunter->SetAnimationFile("Data\\Hunters\\Common\\Anim\\Walk.skl");
    hunter->LoadModel("Data\\Hunters\\Bob\\model.j3d", 0.4f);
    ASSERT_NE(nullptr, hunter->GetInstance());
    }

    const char* video = "null";
    int h = 0;
    CListBox* list = nullptr;
    CScrollBar* bar = nullptr;
    CSpinList* spin = nullptr;
    CUpDown* upDown = nullptr;
    CImage* picture = nullptr;
    CLocationList* locations = nullptr;
    CCheckBox* wind = nullptr;
    CSlider* volume = nullptr;
    CRadioGroup* group = nullptr;
    CKeyCapture* forward = nullptr;
    CKeyCapture* back = nullptr;
    CHunterModelView* hunter = nullptr;

    std::unique_ptr<CTempUserFolder> folder;
    std::unique_ptr<CSteppedClock> clock;
    std::unique_ptr<CGame> game;
    CControlManager* page = nullptr;
};

TEST_F(ControlsPageTest, APageOfEveryKindRunsAScriptThroughTheGameFrameLoop) {
    StartPage(SCRIPT);
    const float yawBefore = hunter->GetYaw();
    Frames(15);
    float placed[3];
    ASSERT_EQ(1, hunter->GetInstance()->GetPosition(placed));
    EXPECT_NEAR(20.0f, placed[2], 5.0f) << "placed ahead of the interface camera";
    EXPECT_EQ(game->menuScene, hunter->GetInstance()->GetSceneId());
    float walkA = hunter->GetAnimationTime();
    Frames(115);
    EXPECT_TRUE(forward->IsFocused()) << "Tab from the last option reaches the key field";
    Frames(170);
    ASSERT_EQ(UI_ACTIVE, game->menuInterface->GetMode()) << "the page stays up: " << game->menuInterface->GetScreen();

    // The list: row 3 clicked, one row down; the view paged, then dragged to its last page.
    EXPECT_EQ(4, list->GetSelection());
    EXPECT_EQ(104, list->GetSelectedData());
    EXPECT_EQ(30, list->GetTopIndex());
    EXPECT_EQ(300, bar->GetThumbY() + bar->GetThumbHeight() - 1) << "the thumb at the bottom of its track";
    // The spin list stepped once, then ten steps up from Medium stop at Low.
    EXPECT_EQ(0, spin->GetSelection());
    EXPECT_STREQ("Data\\Art2D\\Interface\\Tips.tga", picture->GetFileName().c_str());
    EXPECT_EQ(1, wind->GetValue());
    // Dragged past the end (clamped at 1.0), then Left for three frames of 20 ms.
    EXPECT_LT(volume->GetValue(), 1.0f);
    EXPECT_GT(volume->GetValue(), 0.95f);
    EXPECT_EQ(2, group->GetSelected());
    EXPECT_EQ(0, group->GetOption(1)->GetValue());
    // The hunter turned by the drag and walked.
    EXPECT_NE(yawBefore, hunter->GetYaw());
    EXPECT_NEAR(yawBefore - 100.0f / 1024.0f * 300.0f, hunter->GetYaw(), 0.5f);
    EXPECT_NE(walkA, hunter->GetAnimationTime());

    // One more frame, on the record: the rows from 30 down.
    auto* grfx = dynamic_cast<CNullGrfx*>(g_pGrfx);
    ASSERT_NE(nullptr, grfx);
    grfx->ClearCalls();
    Frames(1);
    bool lastPage = false;
    for (const tagGrfxCall& call : grfx->calls)
        if (call.kind == tagGrfxCall::TEXT && call.text == "Hunter 30" && call.y == 100.0f) lastPage = true;
    EXPECT_TRUE(lastPage);
    float turned[9];
    hunter->GetInstance()->GetOrientation(turned);
    EXPECT_GT(std::fabs(turned[2]), 0.05f) << "the hunter no longer faces the camera straight";
}

TEST_F(ControlsPageTest, AKeyIsCapturedThroughTheGameFrameLoop) {
    StartPage(KEY_SCRIPT);
    Frames(60);
    EXPECT_EQ(0x25, forward->GetValue()) << "K bound";
    EXPECT_FALSE(forward->IsCapturing());
    auto* grfx = dynamic_cast<CNullGrfx*>(g_pGrfx);
    ASSERT_NE(nullptr, grfx);
    grfx->ClearCalls();
    Frames(1);
    bool keyShown = false;
    for (const tagGrfxCall& call : grfx->calls)
        if (call.kind == tagGrfxCall::TEXT && call.text == "K" && call.y < 440.0f) keyShown = true;
    EXPECT_TRUE(keyShown) << "shown by name";
}

// The same page on the sdl backend, under Xvfb: the hunter walks and is turned between two
// screenshots a second apart, so they differ inside the model view's rectangle; outside it
// both match the reference picture, with a tolerance.
class SdlControlsPageTest : public ControlsPageTest {
protected:
    struct tagRect { int left, top, right, bottom; };
    // Mean absolute difference per channel over the pixels inside (or outside) the rectangle.
    static double Difference(const sdltest::tagPicture& a, const sdltest::tagPicture& b, const tagRect& r, bool inside) {
        if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 255.0;
        double sum = 0;
        long count = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (in != inside) continue;
                const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
                for (int k = 0; k < 3; ++k) sum += std::abs(static_cast<int>(a.rgb[i + k]) - static_cast<int>(b.rgb[i + k]));
                count += 3;
            }
        return count ? sum / static_cast<double>(count) : 0.0;
    }
};

TEST_F(SdlControlsPageTest, TheHunterWalksAndTurnsInsideItsViewOnly) {
    KM_NEED_DISPLAY();
    video = "sdl";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The pointer rests inside the view for both pictures; between them a drag turns the
    // hunter, and the pointer comes back without a button.
    const char* script =
        "1 mouse 800 500\n"
        "60 key 68 down\n61 key 68 up\n"
        "70 button 0 down\n72 mouse 860 500\n75 mouse 920 500\n78 button 0 up\n80 mouse 800 500\n"
        "110 key 68 down\n111 key 68 up\n";
    StartPage(script);
    std::filesystem::create_directories(folder->File("Scrshots"));
    Frames(130);

    sdltest::tagPicture first, second, reference;
    ASSERT_TRUE(first.Load(folder->File("Scrshots/KM2003-000.jpg")));
    ASSERT_TRUE(second.Load(folder->File("Scrshots/KM2003-001.jpg")));
    ASSERT_EQ(1024, first.width);
    ASSERT_EQ(768, first.height);
    const tagRect view{600, 300, 1000, 740};
    EXPECT_GT(Difference(first, second, view, true), 1.0) << "the hunter walks and turns";
    EXPECT_LT(Difference(first, second, view, false), 1.5) << "nothing else moves";

    const std::string refPath = std::string(KM_FIXTURES_DIR) + "/sdl/controls_page_reference.jpg";
    if (std::getenv("KM_UPDATE_REFERENCE"))
        std::filesystem::copy_file(folder->File("Scrshots/KM2003-000.jpg"), refPath,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(reference.Load(refPath)) << refPath;
    EXPECT_LT(Difference(first, reference, view, false), 4.0);
    EXPECT_LT(Difference(second, reference, view, false), 4.0);
}
