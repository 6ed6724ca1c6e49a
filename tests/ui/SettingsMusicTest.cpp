#include <gtest/gtest.h>
#include "data/Database.h"
#include "game/Game.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/Control.h"
#include "ui/ControlManager.h"
#include "ui/UserInterface.h"

namespace {
constexpr int MOUSE_LEFT = 0xF0;
class SettingsMusicTest : public InterfaceTest {};
}  // namespace

// The settings screen keeps the music running while it is shown (its music slider may stand
// at 0) and lets it go as it leaves.
TEST_F(SettingsMusicTest, TheMusicIsAlwaysOnWhileTheSettingsAreShown) {
    game->database = new CDatabase;
    game->database->SelectPlayer(game->database->AddPlayer("Tester"));
    MakeInterface();
    EXPECT_EQ(game->musicAlwaysOn, 0);
    ASSERT_EQ(ui->OpenScreen(SCREEN_SETTINGS), 1);
    EXPECT_EQ(game->musicAlwaysOn, 1);
    Frames(20);
    CControl* back = Find("B_BACK");
    ASSERT_NE(back, nullptr);
    float l = 0, t = 0, r = 0, b = 0;
    back->GetRect(&l, &t, &r, &b);
    MouseAt(static_cast<int>((l + r) * 512.0f), static_cast<int>((t + b) * 384.0f));
    Frame();
    Key(MOUSE_LEFT, 1);
    Frame();
    Key(MOUSE_LEFT, 0);
    ASSERT_TRUE(FramesUntilScreen(SCREEN_MAIN_MENU, 60));
    EXPECT_EQ(game->musicAlwaysOn, 0);
}
