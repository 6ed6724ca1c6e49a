/*
 * Exercises the store screen: its price rule, the sale of an owned item, the filtered offer with
 * its wrapping arrows, a purchase and the way back. The price and sale tests call static methods
 * of the screen directly, while the others drive it through simulated mouse clicks and then read
 * the controls and the hunter's record. All but the price test share a fixture whose SetUp fills a
 * fresh database with five items and selects a new player, so each test starts from the same
 * catalogue. Changes to the hunter are made before Open, so that the screen builds its offer from
 * them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "game/Game.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"
#include "ui/screens/StoreScreen.h"

namespace {
constexpr int MOUSE_LEFT = 0xF0;

// The model file stays empty unless one is given, so the items made in SetUp have no model.
CItemProfile Item(const char* name, const char* category, float cost, const char* model = "") {
    CItemProfile p;
    p.name = name;
    p.category = category;
    p.reals[ITEM_COST] = cost;
    p.files[ITEM_FILE_MODEL] = model;
    p.comments = "A fine piece.";
    return p;
}

// The store in front of a hunter with 1250 credits and four items of his own.
class StoreScreenTest : public InterfaceTest {
protected:
    // The base SetUp comes first because the database is hung on the game object. Selecting the
    // added player is what gives Hunter() a record to return.
    void SetUp() override {
        InterfaceTest::SetUp();
        game->database = new CDatabase;
        CDatabase* db = game->database;
        db->items[0] = Item("Bolt-Action .30-06", "Firearms", 1200.0f);
        db->items[1] = Item("Lever-Action .30-30", "Firearms", 99.6f);
        db->items[2] = Item("Shotgun", "Firearms", 500.0f);
        db->items[3] = Item("Broken", "Firearms", -5.0f);
        db->items[4] = Item("Compass", "Accessories", 20.0f);
        db->SelectPlayer(db->AddPlayer("Tester"));
        game->huntMode = 0;
    }
    CHunterRecord* Hunter() const { return game->database->GetCurrentHunt(); }
    CStoreScreen* Screen() const { return dynamic_cast<CStoreScreen*>(ui->GetScreenObject()); }
    // A failed ASSERT in here leaves only this helper, and the calling test goes on.
    void Open() {
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_STORE), 1);
        Frames(20);
    }
    void ClickControl(const char* name) {
        CControl* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        float l = 0, t = 0, r = 0, b = 0;
        control->GetRect(&l, &t, &r, &b);
        // GetRect gives fractions of the screen, so half the sum of two edges times 1024 or 768 is
        // the centre in pixels. Edges at 0.25 and 0.75 give (0.25 + 0.75) * 512 = 512.
        MouseAt(static_cast<int>((l + r) * 512.0f), static_cast<int>((t + b) * 384.0f));
        // Move, press and release each get a frame of their own, so the screen sees them as three
        // separate input states.
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frame();
    }
    std::string Comments() const { return dynamic_cast<CStaticText*>(Find("S_COMMENTS"))->GetText(); }
    // An empty offer has no entry to index, so it reads as an empty name.
    std::string Offered() const {
        return Screen()->GetOffer().empty() ? "" : Screen()->GetOffer()[static_cast<size_t>(Screen()->GetOfferIndex())]->name;
    }
};
}  // namespace

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. A cost of -0.5 is tested
// before rounding could turn it into 0, so it gives -1 like NaN and infinity. A cost of 0 is a
// real price.
TEST(StorePrices, CostsRoundToTheNearestAndDamagedCostsAreNoPrice) {
    const struct {
        float cost;
        int price;
    } cases[] = {{99.6f, 100}, {2.5f, 2}, {3.5f, 4}, {0.0f, 0}, {1200.0f, 1200}, {-0.5f, -1},
                 {std::numeric_limits<float>::quiet_NaN(), -1}, {std::numeric_limits<float>::infinity(), -1}};
    for (const auto& c : cases) EXPECT_EQ(CStoreScreen::Price(Item("x", "y", c.cost)), c.price) << c.cost;
}

// selectedItems holds indexes into items, so removing an item must also lower the indexes above
// it. Selling index 1 drops the entry 1 from {3, 1, 2, 0} and shifts 3 to 2 and 2 to 1, which
// leaves {2, 1, 0}.
TEST_F(StoreScreenTest, SellingAPackedItemKeepsTheOtherPackedEntriesOnTheirItems) {
    CHunterRecord h;
    h.credits = 10;
    h.items = {"Compass", "Lever-Action .30-30", "Shotgun", "Bolt-Action .30-06"};
    h.selectedItems = {3, 1, 2, 0};
    ASSERT_EQ(CStoreScreen::SellItem(&h, 1), 1);
    // The sale pays the rounded price: 10 credits plus 100 for the cost of 99.6.
    EXPECT_EQ(h.credits, 110);
    ASSERT_EQ(h.items.size(), 3u);
    ASSERT_EQ(h.selectedItems.size(), 3u);
    EXPECT_EQ(h.items[static_cast<size_t>(h.selectedItems[0])], "Bolt-Action .30-06");
    EXPECT_EQ(h.items[static_cast<size_t>(h.selectedItems[1])], "Shotgun");
    EXPECT_EQ(h.items[static_cast<size_t>(h.selectedItems[2])], "Compass");
    // The new item lands at index 3. The sale succeeds and removes it, but its price of -1 must
    // not be taken off the credits.
    h.items.push_back("Broken");
    ASSERT_EQ(CStoreScreen::SellItem(&h, 3), 1);
    EXPECT_EQ(h.credits, 110) << "a damaged cost sells for 0";
    // A name that the catalogue lacks is refused with 0, and the item stays with the hunter.
    h.items.push_back("Unknown");
    EXPECT_EQ(CStoreScreen::SellItem(&h, 3), 0);
    EXPECT_EQ(h.items.size(), 4u);
}

TEST_F(StoreScreenTest, TheOfferHoldsNoOwnedNameAndNoDamagedCostAndItsArrowsWrap) {
    // The lower-case name must still hide "Shotgun", so ownership is compared without regard to
    // case.
    Hunter()->items = {"shotgun"};
    Open();
    ASSERT_EQ(Screen()->GetOffer().size(), 1u);   // Accessories sorts first
    ClickControl("A_CATEGORY_RIGHT");
    // Of the four firearms, the owned shotgun and the one with the negative cost drop out.
    ASSERT_EQ(Screen()->GetOffer().size(), 2u);
    for (const CItemProfile* p : Screen()->GetOffer()) {
        EXPECT_NE(p->name, "Shotgun");
        EXPECT_NE(p->name, "Broken");
    }
    EXPECT_EQ(Offered(), "Bolt-Action .30-06");
    // No model file: still named and priced.
    EXPECT_EQ(Comments(), "Bolt-Action .30-06: (Cost $1200) A fine piece.");
    // Left from index 0 goes to the last entry, and right from there comes back to index 0.
    ClickControl("A_SEL_ITEM_LEFT");
    EXPECT_EQ(Offered(), "Lever-Action .30-30");
    ClickControl("A_SEL_ITEM_RIGHT");
    EXPECT_EQ(Offered(), "Bolt-Action .30-06");
}

TEST_F(StoreScreenTest, BuyingTakesThePriceAndExactlyThePriceIsEnough) {
    // Credits equal to the price are the edge case: a check for more than the price would refuse
    // this purchase.
    Hunter()->credits = 1200;
    Open();
    ClickControl("A_CATEGORY_RIGHT");
    ASSERT_EQ(Offered(), "Bolt-Action .30-06");
    Frame();
    EXPECT_TRUE(Find("B_BUY")->IsEnabled());
    ClickControl("B_BUY");
    EXPECT_EQ(Hunter()->credits, 0);
    ASSERT_EQ(Hunter()->items.size(), 1u);
    EXPECT_EQ(Hunter()->items[0], "Bolt-Action .30-06");
    // The bought item leaves the offer at once, so the next rifle is now the one shown. It costs
    // 100 against 0 credits, which is why the button goes off.
    EXPECT_EQ(Offered(), "Lever-Action .30-30");
    Frame();
    EXPECT_FALSE(Find("B_BUY")->IsEnabled());
    // A click on the disabled button must change neither the credits nor the items.
    ClickControl("B_BUY");
    EXPECT_EQ(Hunter()->credits, 0);
    EXPECT_EQ(Hunter()->items.size(), 1u);
}

// The store is reached through the campaign screen's own button here, so that it has a screen to
// go back to. A change of screen takes several frames, and the test allows up to 60 for each.
TEST_F(StoreScreenTest, BackReturnsToTheScreenItCameFrom) {
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_CAMPAIGN), 1);
    Frames(20);
    ClickControl("B_STORE");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_STORE, 60));
    Frames(20);
    ClickControl("B_BACK");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_CAMPAIGN, 60));
}
