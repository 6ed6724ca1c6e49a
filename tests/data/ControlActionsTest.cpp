/*
 * Checks the table of control actions and the way CGame::IsActionActive turns a player's bindings
 * into an answer. The ControlsTest fixture puts a recording input in g_pInput and gives the game a
 * database with one selected player. Its tests change that player's controls or the held keys, ask
 * for an action, and compare the answer, and in places the codes the input was asked for.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "data/ControlActions.h"
#include "data/Database.h"
#include "engine/Input.h"
#include "game/Game.h"
#include "engine/Systems.h"
#include "tests/support/TempUserFolder.h"

namespace {
// Input that holds the keys a test presses and remembers every code it was asked about.
class CRecordingInput : public CInput {
public:
    int KeyRead(int code) override {
        // Noted before the answer, so codes that are not held are recorded too.
        asked.push_back(code);
        return held.count(code) ? 1 : 0;
    }
    void SetKeyReadingStatus(int) override {}
    void ClearKeyMap() override {}
    int CaptureKey() override { return -1; }
    const char* GetKeyString(int) override { return ""; }
    void GetMousePosition(int* x, int* y) override { *x = *y = 0; }
    std::set<int> held;
    std::vector<int> asked;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before it is replaced, since TearDown puts it back; the fixture's input dies with
        // the test, and g_pInput must not go on pointing to it.
        previousInput = g_pInput;
        g_pInput = &input;
        game.database = new CDatabase;
        // The profile exists for the game only once a player is selected, so adding comes first
        // and its result picks the player.
        game.database->SelectPlayer(game.database->AddPlayer("Keys"));
        profile = game.database->GetPlayerProfile();
        // A fatal failure here makes the framework skip the test body, so the tests can use
        // profile without checking it.
        ASSERT_NE(profile, nullptr);
    }
    void TearDown() override { g_pInput = previousInput; }
    CTempUserFolder folder;   // the game saves its players when it goes
    CRecordingInput input;
    CInput* previousInput = nullptr;
    CGame game;
    CPlayerProfile* profile = nullptr;
};
}

TEST(ControlActions, TheTable) {
    EXPECT_STREQ(CONTROL_ACTION_NAMES[0], "Move Forward");
    EXPECT_STREQ(CONTROL_ACTION_NAMES[11], "Use Item/Shoot");
    EXPECT_STREQ(CONTROL_ACTION_NAMES[10], "Walk/Run Toggle");
    EXPECT_STREQ(CONTROL_ACTION_NAMES[22], "Vehicle Free Look");
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) {
        // Actions 0 to 18 are keys; of the rest, mouse speed is a value and the others are
        // toggles. Those that are not keys hold the same default in both slots.
        const int expected = i < 19 ? ACTION_KIND_KEY : (i == ACTION_MOUSE_SPEED ? ACTION_KIND_VALUE : ACTION_KIND_TOGGLE);
        EXPECT_EQ(GetControlActionKind(i), expected) << i;
        if (expected != ACTION_KIND_KEY) {
            EXPECT_EQ(CONTROL_ACTION_DEFAULTS[i][0], CONTROL_ACTION_DEFAULTS[i][1]);
        }
    }
    EXPECT_EQ(GetControlActionKind(-1), -1);
    EXPECT_EQ(GetControlActionKind(23), -1);
    // Each row is an action and its two default codes, with -1 for an empty slot.
    const int pairs[][3] = {{0, 0x11, 0xC8}, {2, 0x1E, -1}, {8, 0xB8, 0x38}, {11, 0xF0, 0x1D},
                            {14, 0xF1, 0x39}, {17, 0x0C, -1}, {18, 0x14, -1}, {21, 25, 25}};
    for (const auto& p : pairs) {
        EXPECT_EQ(CONTROL_ACTION_DEFAULTS[p[0]][0], p[1]) << p[0];
        EXPECT_EQ(CONTROL_ACTION_DEFAULTS[p[0]][1], p[2]) << p[0];
    }
}

TEST_F(ControlsTest, KeysTogglesAndValues) {
    EXPECT_EQ(game.IsActionActive(ACTION_MOVE_FORWARD), 0);
    // Either of the two bindings is enough alone: the held set contains just one key at a time.
    for (int key : {0x11, 0xC8}) {
        input.held = {key};
        EXPECT_EQ(game.IsActionActive(ACTION_MOVE_FORWARD), 1) << key;
    }
    input.held.clear();
    EXPECT_EQ(game.IsActionActive(ACTION_MOVE_FORWARD), 0);

    // Two actions may share a key.
    profile->controls[ACTION_ZOOM_IN][1] = 0x11;
    input.held = {0x11};
    EXPECT_EQ(game.IsActionActive(ACTION_MOVE_FORWARD), 1);
    EXPECT_EQ(game.IsActionActive(ACTION_ZOOM_IN), 1);

    // A value action returns its stored number, here the default 25, and not 0 or 1.
    EXPECT_EQ(game.IsActionActive(ACTION_MOUSE_SPEED), 25);
    EXPECT_EQ(game.IsActionActive(ACTION_USE_MOUSE), 1);
    EXPECT_EQ(game.IsActionActive(ACTION_INVERT_MOUSE), 0);
    profile->controls[ACTION_INVERT_MOUSE][0] = 1;
    EXPECT_EQ(game.IsActionActive(ACTION_INVERT_MOUSE), 1);
}

TEST_F(ControlsTest, OnlyCodesTheInputKnowsReachIt) {
    // Bindings come from a player file: unbound, damaged or out-of-range codes are never asked about.
    const int codes[][2] = {{-1, 0}, {0, -1}, {256, 1000}, {-5, 0x7FFFFFFF}, {int(0x80000000), 300}};
    // 0 and 256 lie just outside the accepted codes at either end; the other pairs try negative
    // numbers and the extremes of int.
    for (const auto& c : codes) {
        profile->controls[ACTION_RELOAD][0] = c[0];
        profile->controls[ACTION_RELOAD][1] = c[1];
        input.asked.clear();
        EXPECT_EQ(game.IsActionActive(ACTION_RELOAD), 0);
        // With no key held the answer would be 0 anyway, so only the empty record shows that the
        // codes were stopped before the input.
        EXPECT_TRUE(input.asked.empty()) << c[0] << " " << c[1];
    }
    // A bad code in the first slot must not keep the second from being read.
    profile->controls[ACTION_RELOAD][0] = 300;
    profile->controls[ACTION_RELOAD][1] = 0x13;
    input.held = {0x13};
    input.asked.clear();
    EXPECT_EQ(game.IsActionActive(ACTION_RELOAD), 1);
    EXPECT_EQ(input.asked, std::vector<int>{0x13});

    // No such action, no player: nothing is active and nothing is read.
    input.asked.clear();
    for (int action : {-1, 23, 1000}) EXPECT_EQ(game.IsActionActive(action), 0);
    // Deselects the player, so even mouse speed, which needs no key, must give 0 and not its
    // stored 25.
    game.database->SelectPlayer(-1);
    EXPECT_EQ(game.IsActionActive(ACTION_MOVE_FORWARD), 0);
    EXPECT_EQ(game.IsActionActive(ACTION_MOUSE_SPEED), 0);
    EXPECT_TRUE(input.asked.empty());
}
