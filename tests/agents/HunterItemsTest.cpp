#include <cstring>
#include "data/ControlActions.h"
#include "items/Weapon.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
constexpr int KEY_DIGIT_1 = 2;
constexpr int KEY_DIGIT_0 = 11;
constexpr int KEY_F9 = 0x43;
}  // namespace

class HunterItemsTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        h = Spawn({});
        ASSERT_NE(h, nullptr);
        h->actionScanTimer = 1000.0f;   // the tests choose the available action themselves
    }
    // A press and a release of a key over two thinks.
    void Press(int code) {
        input->SetKey(code, 1);
        Think(h);
        input->SetKey(code, 0);
        Think(h);
    }
    void PressAction(int action) { Press(db->GetPlayerProfile()->controls[action][0]); }
    CHunter* h = nullptr;
};

TEST_F(HunterItemsTest, TheInventoryKeyEndsAnAimBeforeItOpens) {
    CItem* rifle = CreateItem(db->GetItemProfile("Semi-Auto .308"), 0, h);
    ASSERT_NE(rifle, nullptr);
    h->items.push_back(rifle);
    h->selectableItems.insert(h->selectableItems.begin(), rifle);
    h->selectedItem = 0;
    Think(h);   // the keys' previous states start as held
    rifle->SetRaised();
    auto* weapon = static_cast<CWeapon*>(rifle);
    ASSERT_EQ(weapon->IsAimComplete(), 1);
    PressAction(ACTION_CALL_INVENTORY);
    EXPECT_EQ(weapon->GetAimWanted(), 0);
    EXPECT_EQ(h->inventoryCursor, -1);
    EXPECT_EQ(h->selectedItem, 0);
    // Once the aim is down, the next press opens the inventory on the item in hand.
    rifle->SetLowered();
    PressAction(ACTION_CALL_INVENTORY);
    EXPECT_EQ(h->inventoryCursor, 0);
    EXPECT_EQ(h->selectedItem, -1);
}

TEST_F(HunterItemsTest, DigitKeysSelectOnlyItemsThatExist) {
    std::vector<CStandInItem*> items = GiveStandIns(h, 2);
    Think(h);
    ASSERT_EQ(items[0]->raises, 1);
    // Digit 3 with two items: only the sound.
    Press(KEY_DIGIT_1 + 2);
    EXPECT_EQ(h->selectedItem, 0);
    EXPECT_STREQ(h->actionText, "");
    // The digit of the item in hand shows its name again and changes nothing.
    Press(KEY_DIGIT_1 + 0);
    EXPECT_EQ(h->selectedItem, 0);
    EXPECT_STREQ(h->actionText, "Stand-in 0");
    EXPECT_EQ(items[0]->lowers, 0);
    // Digit 2: the first goes down, the second comes up once every item is down.
    Press(KEY_DIGIT_1 + 1);
    EXPECT_EQ(h->selectedItem, 1);
    EXPECT_EQ(items[0]->lowers, 1);
    EXPECT_EQ(items[1]->raises, 1);
    EXPECT_STREQ(h->actionText, "Stand-in 1");
}

TEST_F(HunterItemsTest, TheInventoryCyclesThroughTheItemsAndTheAction) {
    GiveStandIns(h, 3);
    h->action = HUNTER_ACTION_TROPHY;
    h->actionTarget = 9999;
    Think(h);
    PressAction(ACTION_CALL_INVENTORY);
    std::vector<int> cursor = {h->inventoryCursor};
    for (int i = 0; i < 4; ++i) {
        PressAction(ACTION_CALL_INVENTORY);
        cursor.push_back(h->inventoryCursor);
    }
    EXPECT_EQ(cursor, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(h->selectedItem, -1);
}

TEST_F(HunterItemsTest, AnActionWithdrawnUnderTheCursorNeverBecomesTheItemInHand) {
    std::vector<CStandInItem*> items = GiveStandIns(h, 2);
    h->action = HUNTER_ACTION_STOP_DRIVING;
    Think(h);
    PressAction(ACTION_CALL_INVENTORY);
    PressAction(ACTION_CALL_INVENTORY);
    PressAction(ACTION_CALL_INVENTORY);
    ASSERT_EQ(h->inventoryCursor, 2);   // the action's entry
    // The action goes without a scan (the vehicle set off); the use key then must not take
    // entry 2 as an item.
    h->action = HUNTER_ACTION_NONE;
    PressAction(ACTION_USE_ITEM);
    EXPECT_GE(h->selectedItem, 0);
    EXPECT_LT(h->selectedItem, 2);
    EXPECT_EQ(h->inventoryCursor, -1);
    // Without items the inventory simply closes.
    CHunter* empty = Spawn({});
    ASSERT_NE(empty, nullptr);
    empty->selectableItems.clear();
    empty->selectedItem = -1;
    empty->actionScanTimer = 1000.0f;
    empty->action = HUNTER_ACTION_STOP_DRIVING;
    Think(empty);
    input->SetKey(db->GetPlayerProfile()->controls[ACTION_CALL_INVENTORY][0], 1);
    Think(empty);
    input->SetKey(db->GetPlayerProfile()->controls[ACTION_CALL_INVENTORY][0], 0);
    ASSERT_EQ(empty->inventoryCursor, 0);
    empty->action = HUNTER_ACTION_NONE;
    Think(empty);
    EXPECT_EQ(empty->inventoryCursor, -1);
    game->RemoveAgent(empty->GetId());
}

TEST_F(HunterItemsTest, HoldingUseSelectsOnceThenUsesWithTheKeyHeld) {
    std::vector<CStandInItem*> items = GiveStandIns(h, 2);
    Think(h);
    PressAction(ACTION_CALL_INVENTORY);
    PressAction(ACTION_CALL_INVENTORY);
    ASSERT_EQ(h->inventoryCursor, 1);
    Key(ACTION_USE_ITEM, 1);
    Think(h);
    EXPECT_EQ(h->selectedItem, 1);
    EXPECT_TRUE(items[1]->uses.empty());
    Think(h);
    Think(h);
    EXPECT_EQ(items[1]->uses, (std::vector<int>{1, 1}));
    Key(ACTION_USE_ITEM, 0);
    Think(h);
    // Before the hunt clock starts, use does nothing; reload works while held.
    game->huntTime = -1.0f;
    Key(ACTION_USE_ITEM, 1);
    Key(ACTION_RELOAD, 1);
    Think(h);
    Think(h);
    EXPECT_EQ(items[1]->uses.size(), 2u);
    EXPECT_EQ(items[1]->reloads, 2);
}

TEST_F(HunterItemsTest, KeyZeroRunsTheActionAndF9TogglesTheHud) {
    GiveStandIns(h, 1);
    // During the warm-up the action key does nothing: the action stays on offer.
    game->huntTime = -3.0f;
    h->action = HUNTER_ACTION_STOP_DRIVING;
    Press(KEY_DIGIT_0);
    EXPECT_EQ(h->action, HUNTER_ACTION_STOP_DRIVING);
    game->huntTime = 0.0f;
    Press(KEY_DIGIT_0);   // no holder: the action fails, and is gone
    EXPECT_EQ(h->action, HUNTER_ACTION_NONE);
    EXPECT_EQ(h->hudVisible, 1);
    Press(KEY_F9);
    EXPECT_EQ(h->hudVisible, 0);
    Press(KEY_F9);
    EXPECT_EQ(h->hudVisible, 1);
}
