/*
 * Runs the settings screen with simulated clicks and keys, and checks what reaches g_Config, the
 * engine and the files on disk. A recording target takes the place of the engine's own mode
 * changes, notes each request and can refuse one group. The tests share a path: open the screen,
 * which keeps a backup of the settings, change some, press B_BACK, and answer the question box if
 * a setting differs. Yes sends the changed groups to the target and saves, No restores the backup,
 * and a refused group leads to the error box.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "data/ConfigBlock.h"
#include "data/ControlActions.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Grfx.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/Button.h"
#include "ui/ControlEx.h"
#include "ui/ControlManager.h"
#include "ui/UserInterface.h"
#include "ui/screens/SettingsScreen.h"

namespace {
constexpr int MOUSE_LEFT = 0xF0;

// Records what the engine is asked to change; a chosen group answers "refused".
class CRecordingTarget : public COrvelConfigTarget {
public:
    // A request is recorded even when it is refused. The group indexes last without a check, so it
    // has to be 0 to 3.
    int ApplyMode(int group, const tagOrvelSettings& next, float* progress) override {
        calls.push_back(group);
        last[group] = next;
        if (progress) *progress = 0.5f;
        return group != failing;
    }
    int Count(int group) const {
        int n = 0;
        for (int g : calls) n += g == group;
        return n;
    }
    std::vector<int> calls;
    // Holds the latest settings per group. Clearing calls does not clear it, so an entry means
    // something only when Count for its group is above 0.
    tagOrvelSettings last[4];
    // No group has the number -1, so by default nothing is refused.
    int failing = -1;
};

class SettingsScreenTest : public InterfaceTest {
protected:
    // Defaults go in before a test opens the screen, because the backup taken there is what later
    // changes are compared with.
    void SetUp() override {
        InterfaceTest::SetUp();
        SetDefaultConfig();
        game->database = new CDatabase;
        game->database->SelectPlayer(game->database->AddPlayer("Tester"));
        ASSERT_NE(Config(), nullptr);
        Config()->SetTarget(&target);
    }
    // The config holds the address of a member of this fixture, so it must let go of it before the
    // fixture is destroyed. Config can be null here if SetUp stopped early.
    void TearDown() override {
        if (Config()) Config()->SetTarget(nullptr);
        InterfaceTest::TearDown();
    }
    COrvelConfig* Config() const { return g_pRender ? g_pRender->GetConfig() : nullptr; }
    // An ASSERT in a helper ends the helper and not the test, so a failure here can be followed by
    // others from the caller.
    void Open() {
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_SETTINGS), 1);
        Frames(20);
    }
    CSettingsScreen* Screen() const { return dynamic_cast<CSettingsScreen*>(ui->GetScreenObject()); }
    void ClickControl(const char* name) {
        CControl* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        float l = 0, t = 0, r = 0, b = 0;
        control->GetRect(&l, &t, &r, &b);
        // GetRect gives fractions of the screen and MouseAt takes pixels of 1024 x 768. The centre
        // is (l + r) / 2 * 1024, hence 512, and likewise 384 for the height: edges at 0.25 and 0.5
        // give x = 384.
        MouseAt(static_cast<int>((l + r) * 512.0f), static_cast<int>((t + b) * 384.0f));
        // The pointer gets a frame over the control before the button goes down, and press and
        // release get one each, so the screen sees them as separate events.
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frame();
    }
    int Written(const char* relative) const { return std::filesystem::exists(engine->Folder().File(relative)); }
    CPlayerProfile* Profile() const { return game->database->GetPlayerProfile(); }

    CRecordingTarget target;
};
}  // namespace

TEST_F(SettingsScreenTest, TabsShowTheirPanelAndPresetButtons) {
    Open();
    EXPECT_EQ(Screen()->GetTab(), CSettingsScreen::TAB_CONTROLS);
    EXPECT_TRUE(Find("B_BACK")->IsFocused());
    EXPECT_TRUE(Find("CEX_CONTROLS")->IsVisible());
    EXPECT_FALSE(Find("CEX_VIDEO")->IsVisible());
    // B_HIGH serves two tabs: on the controls tab it loads the defaults, on the video tab it is a
    // preset. On the audio tab it is disabled but carries the preset caption again.
    EXPECT_EQ(dynamic_cast<CButton*>(Find("B_HIGH"))->GetCaption(), "Load Defaults");
    EXPECT_FALSE(Find("B_MEDIUM")->IsEnabled());
    EXPECT_EQ(dynamic_cast<CControlEx*>(Find("CEX_CONTROLS"))->GetRows().size(), 23u);
    ClickControl("B_VIDEO");
    EXPECT_TRUE(Find("CEX_VIDEO")->IsVisible());
    EXPECT_FALSE(Find("CEX_CONTROLS")->IsVisible());
    EXPECT_EQ(dynamic_cast<CButton*>(Find("B_HIGH"))->GetCaption(), "HIGH");
    EXPECT_TRUE(Find("B_MEDIUM")->IsEnabled());
    ClickControl("B_AUDIO");
    EXPECT_TRUE(Find("CEX_SOUND")->IsVisible());
    EXPECT_FALSE(Find("B_HIGH")->IsEnabled());
    EXPECT_EQ(dynamic_cast<CButton*>(Find("B_HIGH"))->GetCaption(), "HIGH");
}

TEST_F(SettingsScreenTest, PresetsSetThePerformanceFieldsOnlyAndLoadDefaultsResetsEveryAction) {
    // 70 and 40 are set before the screen opens and must survive all three presets, which shows
    // that a preset leaves gamma and volume alone.
    g_Config.gamma = 70;
    g_Config.masterVolume = 40;
    Open();
    ClickControl("B_VIDEO");
    const struct {
        const char* button;
        int resolution, colorDepth, trilinear, treeDensity;
    } cases[] = {{"B_HIGH", 2, 32, 1, 100}, {"B_LOW", 0, 16, 0, 50}, {"B_MEDIUM", 1, 16, 0, 100}};
    // Each preset starts from the one before. After B_LOW, B_MEDIUM has to raise resolution from 0
    // to 1 and treeDensity from 50 to 100, while colorDepth and trilinear stay.
    for (const auto& c : cases) {
        ClickControl(c.button);
        EXPECT_EQ(g_Config.resolution, c.resolution) << c.button;
        EXPECT_EQ(g_Config.colorDepth, c.colorDepth) << c.button;
        EXPECT_EQ(g_Config.trilinear, c.trilinear) << c.button;
        EXPECT_EQ(g_Config.treeDensity, c.treeDensity) << c.button;
        EXPECT_EQ(g_Config.gamma, 70);
        EXPECT_EQ(g_Config.masterVolume, 40);
    }
    ClickControl("B_CONTROLS");
    // 99 fills both slots of each action, so a slot that the reset passes over stands out against
    // its default. This needs the controls tab, where B_HIGH means Load Defaults.
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a) Profile()->controls[a][0] = Profile()->controls[a][1] = 99;
    ClickControl("B_HIGH");   // Load Defaults
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a)
        for (int k = 0; k < 2; ++k) EXPECT_EQ(Profile()->controls[a][k], CONTROL_ACTION_DEFAULTS[a][k]) << a;
    // The mouse speed is kept in the same table as the keys, so the reset covers it too.
    EXPECT_EQ(Profile()->controls[ACTION_MOUSE_SPEED][0], 25);
}

TEST_F(SettingsScreenTest, BackWithoutChangesLeavesAtOnceAndKeysDoNotCount) {
    Open();
    // Key bindings live in the player's profile and not in g_Config, so this edit does not bring
    // up the question box.
    Profile()->controls[0][0] = 30;
    ClickControl("B_BACK");
    EXPECT_NE(ActiveGroup(), CSettingsScreen::GROUP_APPLY);
    EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 60));
    EXPECT_TRUE(target.calls.empty());
    EXPECT_FALSE(Written("Profiles/Cfg.dat"));
}

TEST_F(SettingsScreenTest, YesHandsTheChangedGroupsToTheEngineAndSavesBothFiles) {
    Open();
    ClickControl("B_VIDEO");
    // Starting from the defaults, this preset changes the video, texture and shadow groups but
    // nothing in sound, which is why sound must see no request below.
    ClickControl("B_HIGH");   // 1024 x 768, 32 bits, shadows and textures High
    ClickControl("B_BACK");
    ASSERT_EQ(ActiveGroup(), CSettingsScreen::GROUP_APPLY);
    // The requests are made within the three frames of this click, so they can be counted straight
    // after it.
    ClickControl("APPLY_MSGBOX_B1");
    EXPECT_EQ(target.Count(ORVEL_MODE_VIDEO), 1);
    EXPECT_EQ(target.last[ORVEL_MODE_VIDEO].width, 1024);
    EXPECT_EQ(target.last[ORVEL_MODE_VIDEO].height, 768);
    EXPECT_EQ(target.last[ORVEL_MODE_VIDEO].colourBits, 32);
    EXPECT_EQ(target.Count(ORVEL_MODE_TEXTURE), 1);
    EXPECT_EQ(target.last[ORVEL_MODE_TEXTURE].textureMaxSize, 1024);
    EXPECT_EQ(target.Count(ORVEL_MODE_SHADOW), 1);
    EXPECT_EQ(target.last[ORVEL_MODE_SHADOW].shadowDetail, 128);
    EXPECT_EQ(target.Count(ORVEL_MODE_SOUND), 0);
    EXPECT_EQ(Config()->GetSettings()->modelDetail, 1);
    EXPECT_TRUE(Written("Orvel.cfg"));
    EXPECT_TRUE(Written("Profiles/Cfg.dat"));
    EXPECT_TRUE(Find("MOUSE") != nullptr) << "the pointer is back after the texture reload";
    EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 60));
}

TEST_F(SettingsScreenTest, AFailingStepRestoresItsOwnGroupShowsErrorAndSavesNothing) {
    const struct {
        int failing;
        int changedElsewhere;   // a field of the same group changed beside the trigger
    } cases[] = {{ORVEL_MODE_SOUND, 0}, {ORVEL_MODE_TEXTURE, 0}, {ORVEL_MODE_VIDEO, 0}, {ORVEL_MODE_SHADOW, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        SetDefaultConfig();
        target.calls.clear();
        // The target refuses one group in each pass, and that group alone must fall back to its
        // old values.
        target.failing = c.failing;
        Open();
        // Every group changes: sampling and master volume, textures, resolution and gamma, shadows.
        g_Config.sampleRate = 44100;
        // These edits come after Open, so the backup still holds the defaults. Volume belongs to
        // the sound group and gamma to the video group, so each must share the fate of its group.
        g_Config.masterVolume = 60;
        g_Config.textureDetail = 2;
        g_Config.resolution = 2;
        g_Config.gamma = 80;
        g_Config.shadows = 2;
        const CConfigBlock old = Screen()->GetBackup();
        ClickControl("B_BACK");
        ClickControl("APPLY_MSGBOX_B1");
        EXPECT_EQ(ActiveGroup(), CSettingsScreen::GROUP_ERROR);
        // With ORVEL_MODE_VIDEO refused, resolution and gamma return to the backup, while
        // sampleRate stays 44100, masterVolume 60, textureDetail 2 and shadows 2.
        EXPECT_EQ(g_Config.sampleRate, c.failing == ORVEL_MODE_SOUND ? old.sampleRate : 44100);
        EXPECT_EQ(g_Config.masterVolume, c.failing == ORVEL_MODE_SOUND ? old.masterVolume : 60);
        EXPECT_EQ(g_Config.textureDetail, c.failing == ORVEL_MODE_TEXTURE ? old.textureDetail : 2);
        EXPECT_EQ(g_Config.resolution, c.failing == ORVEL_MODE_VIDEO ? old.resolution : 2);
        EXPECT_EQ(g_Config.gamma, c.failing == ORVEL_MODE_VIDEO ? old.gamma : 80);
        EXPECT_EQ(g_Config.shadows, c.failing == ORVEL_MODE_SHADOW ? old.shadows : 2);
        EXPECT_FALSE(Written("Orvel.cfg"));
        EXPECT_FALSE(Written("Profiles/Cfg.dat"));
        EXPECT_TRUE(Find("MOUSE") != nullptr);
        ClickControl("ERROR_MSGBOX_B1");
        EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 60));
        // The interface is dropped so that the next pass opens the screen on a new one, with a new
        // backup.
        ui.reset();
    }
}

TEST_F(SettingsScreenTest, GammaFollowsTheSettingAtOnceAndNoPutsItBack) {
    g_Config.gamma = 50;
    Open();
    EXPECT_FLOAT_EQ(g_pGrfx->GetGamma(), 0.5f);
    g_Config.gamma = 90;
    // One frame is enough for the screen to pass 90 on as 0.9, before any question is answered.
    Frame();
    EXPECT_FLOAT_EQ(g_pGrfx->GetGamma(), 0.9f);
    ClickControl("B_BACK");
    ASSERT_EQ(ActiveGroup(), CSettingsScreen::GROUP_APPLY);
    // No restores both the setting and the gamma already in effect. Gamma is set without the
    // target, so no request is recorded although the picture changed twice.
    ClickControl("APPLY_MSGBOX_B2");
    EXPECT_EQ(g_Config.gamma, 50);
    EXPECT_FLOAT_EQ(g_pGrfx->GetGamma(), 0.5f);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 60));
    EXPECT_FALSE(Written("Profiles/Cfg.dat"));
}

// The question box answers its hotkeys as its buttons: Y applies and saves, N puts the old
// values back; both leave for the main menu.
TEST_F(SettingsScreenTest, TheQuestionBoxAnswersYAndN) {
    constexpr int KEY_Y = 21, KEY_N = 49;
    for (const int key : {KEY_Y, KEY_N}) {
        SCOPED_TRACE(key == KEY_Y ? "Y" : "N");
        target.calls.clear();
        // The Y pass leaves the B_HIGH values in g_Config. Without this reset the N pass would
        // open with them, the preset would change nothing and no question box would appear.
        SetDefaultConfig();
        Open();
        ClickControl("B_VIDEO");
        ClickControl("B_HIGH");
        ClickControl("B_BACK");
        ASSERT_EQ(ActiveGroup(), CSettingsScreen::GROUP_APPLY);
        Key(key, 1);
        Frame();
        Key(key, 0);
        Frame();
        // Y must produce one video request and N none; this relies on calls being cleared at the
        // top of the pass.
        EXPECT_EQ(target.Count(ORVEL_MODE_VIDEO), key == KEY_Y ? 1 : 0);
        EXPECT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 60));
    }
}
