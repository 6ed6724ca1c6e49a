/*
 * Checks the locker's packing rules twice: by static calls on a hunter record, and by mouse clicks
 * on the running screen. The record's items vector holds what the hunter owns, and selectedItems
 * holds indices into it in packing order. A test fills both before Open builds the interface, then
 * reads the outcome from the record through Packed or from the slots through Shows. Item slots
 * carry an index into items, while the slots of packed things carry a position in selectedItems.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "game/Game.h"
#include "net/ServerInfo.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/GlowImage.h"
#include "ui/ListBox.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"
#include "ui/screens/LockerScreen.h"

namespace {
// The mouse button is sent through the same Key call as a keyboard key.
constexpr int MOUSE_LEFT = 0xF0;
using L = CLockerScreen;

// The locker in front of the bundled items and levels and a campaign hunter who owns a few.
class LockerScreenTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        game->database = new CDatabase;
        ASSERT_GT(Db()->LoadItemProfiles("Data\\Items", "Profile.txt", nullptr, 0.0f), 0);
        ASSERT_GT(Db()->LoadLevels("Data\\Levels"), 0);
        Db()->SelectPlayer(Db()->AddPlayer("Tester"));
        game->huntMode = 0;
        // The callback writes to a member, and since the test framework builds a new fixture for
        // each test, the count starts at 0 every time.
        CUserInterface::DefaultJobs().stopGame = [this] { ++stops; };
    }
    CDatabase* Db() const { return game->database; }
    CHunterRecord* Hunter() const { return Db()->GetCurrentHunt(); }
    // The packed numbers are indices into the given items, so {0, 1, 2} packs the first three.
    // Both vectors are replaced, and by default nothing is packed.
    void Own(const std::vector<std::string>& items, const std::vector<int>& packed = {}) {
        Hunter()->items = items;
        Hunter()->selectedItems = packed;
    }
    // Turns indices into names and keeps the packing order, so a comparison checks order as well
    // as content: items {"Compass", "Horse"} with selection {1, 0} give {"Horse", "Compass"}. The
    // indices must lie within items.
    std::vector<std::string> Packed() const {
        std::vector<std::string> names;
        for (int i : Hunter()->selectedItems) names.push_back(Hunter()->items[static_cast<size_t>(i)]);
        return names;
    }
    void Open() {
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_LOCKER), 1);
        Frames(20);
    }
    void ClickControl(const char* name, int frames = 1) {
        CControl* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        float l = 0, t = 0, r = 0, b = 0;
        control->GetRect(&l, &t, &r, &b);
        // The rectangle is in fractions of the screen, and the factors are half of 1024 and half
        // of 768, which gives the centre. A control from 0.25 to 0.5 across is clicked at x = 0.75
        // * 512 = 384.
        MouseAt(static_cast<int>((l + r) * 512.0f), static_cast<int>((t + b) * 384.0f));
        // The pointer rests on the control for a frame before the button goes down, and the button
        // stays down for a frame, so move, press and release reach the screen separately.
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frames(frames);
    }
    // The second press follows three frames after the first: release, move and press take one
    // each. That has to stay within the time the screen accepts as a double click.
    void DoubleClick(const char* name) {
        ClickControl(name);
        ClickControl(name);
    }
    void ShowCategory(const char* category) {
        // Twelve clicks are the limit, so a category that does not exist ends in the failed ASSERT
        // below. When the category is already showing, nothing is clicked.
        for (int i = 0; i < 12 && std::string(Category()) != category; ++i) ClickControl("A_CATEGORY_RIGHT");
        ASSERT_EQ(std::string(Category()), category);
    }
    const char* Category() const {
        CControl* list = Find("L_CATEGORIES");
        return list ? dynamic_cast<CListBox*>(list)->GetItemText(list->GetSelection()) : "";
    }
    // An empty slot gives -1. The named control must exist and be a glow image, as the cast's
    // result is used directly.
    int Shows(const char* slot) const { return dynamic_cast<CGlowImage*>(Find(slot))->GetUserData2(); }
    std::string Text(const char* name) const { return dynamic_cast<CStaticText*>(Find(name))->GetText(); }

    int stops = 0;
};
}  // namespace

TEST_F(LockerScreenTest, BundledItemsFallIntoTheirClasses) {
    const struct {
        const char* name;
        int itemClass;
    } cases[] = {{"Bolt-Action .30-06", L::CLASS_WEAPON}, {"Pump Shotgun 12 Gauge", L::CLASS_WEAPON},
                 {".50 Muzzleloader", L::CLASS_WEAPON},   {"Crossbow", L::CLASS_WEAPON},
                 {"ATV", L::CLASS_VEHICLE},               {"Horse", L::CLASS_VEHICLE},
                 {"Scope 4x32", L::CLASS_SCOPE},          {"compass", L::CLASS_COMPASS},
                 {"GPS Unit", L::CLASS_GENERAL},          {"Moose Call", L::CLASS_GENERAL},
                 {"No Such Item", L::CLASS_GENERAL}};
    // A name without a profile falls back to the general class, and that is why such an entry
    // counts towards the limit of general items in a later test. The lower-case "compass" must
    // class like the "Compass" owned elsewhere.
    for (const auto& c : cases) EXPECT_EQ(L::GetLockerItemClass(Db(), c.name), c.itemClass) << c.name;
}

TEST_F(LockerScreenTest, ASecondWeaponReplacesTheFirstAndUnpacksWhatDoesNotFitIt) {
    Own({"Bolt-Action .30-06", "Scope 4x32", "Pump Shotgun 12 Gauge", "Moose Call", "Compass", "Gone"});
    CHunterRecord& h = *Hunter();
    EXPECT_EQ(L::FitsSelectedWeapon(Db(), h, 1), 1) << "with no weapon packed everything fits";
    EXPECT_EQ(L::FitsSelectedWeapon(Db(), h, 5), 0) << "an item without a profile never fits";
    ASSERT_EQ(L::PackItem(Db(), &h, 0), 1);
    ASSERT_EQ(L::PackItem(Db(), &h, 1), 1);
    ASSERT_EQ(L::PackItem(Db(), &h, 3), 1);
    EXPECT_EQ(L::FitsSelectedWeapon(Db(), h, 1), 1);
    // The selection was {0, 1, 3}. The rifle gives way to the shotgun, the scope leaves because it
    // does not fit, and the newcomer goes to the end: {3, 2}.
    ASSERT_EQ(L::PackItem(Db(), &h, 2), 1);   // the shotgun takes no scope
    EXPECT_EQ(Packed(), (std::vector<std::string>{"Moose Call", "Pump Shotgun 12 Gauge"}));
    EXPECT_EQ(L::FitsSelectedWeapon(Db(), h, 1), 0);
    // Unpacking the weapon keeps what was packed for it; then every item fits again.
    ASSERT_EQ(L::PackItem(Db(), &h, 0), 1);
    // Packing the rifle has made the selection {3, 0}, and the scope makes it {3, 0, 1}. The rifle
    // is therefore at position 1, where the next line erases it without going through PackItem.
    ASSERT_EQ(L::PackItem(Db(), &h, 1), 1);
    h.selectedItems.erase(h.selectedItems.begin() + 1);   // the rifle
    EXPECT_EQ(Packed(), (std::vector<std::string>{"Moose Call", "Scope 4x32"}));
    EXPECT_EQ(L::FitsSelectedWeapon(Db(), h, 1), 1);
}

TEST_F(LockerScreenTest, EightGeneralItemsAtMostAndTheLeavingOrder) {
    Own({"Moose Call", "Duck Call", "Predator Call", "Caribou Grunt Call", "Bait Apples", "Scent Killer",
         "Moose Lure Scent", "Bear Lure Scent", "GPS Unit", "Compass", "Horse", "Scope 4x32", "Lever-Action .30-30"});
    CHunterRecord& h = *Hunter();
    // Seven of these ten, 0 to 6, are general items. The horse (10), the compass (9) and the scope
    // (11) have places of their own and do not count towards the eight.
    for (int i : {10, 0, 9, 1, 2, 11, 3, 4, 5, 6}) ASSERT_EQ(L::PackItem(Db(), &h, i), 1) << i;
    // An entry of a general item without a profile still takes its place among the eight.
    h.items.push_back("Unknown Thing");
    h.selectedItems.push_back(13);
    EXPECT_EQ(L::PackItem(Db(), &h, 7), 0) << "a ninth general item";
    EXPECT_EQ(L::PackItem(Db(), &h, 8), 0);
    // The limit does not hold back a weapon. Entry 13 has no profile, so it cannot fit the rifle
    // and is dropped.
    ASSERT_EQ(L::PackItem(Db(), &h, 12), 1);
    // The order goes from {10, 0, 9, 1, 2, 11, 3, 4, 5, 6, 12} to weapon, scope, general items,
    // vehicle, compass: {12, 11, 0, 1, 2, 3, 4, 5, 6, 10, 9}.
    L::SortSelectedItems(Db(), &h);
    EXPECT_EQ(Packed(), (std::vector<std::string>{"Lever-Action .30-30", "Scope 4x32", "Moose Call", "Duck Call",
                                                  "Predator Call", "Caribou Grunt Call", "Bait Apples", "Scent Killer",
                                                  "Moose Lure Scent", "Horse", "Compass"}))
        << "the weapon unpacks what has no profile";
}

TEST_F(LockerScreenTest, TheVehicleRule) {
    const CItemProfile* atv = Db()->GetItemProfile("ATV");
    const CItemProfile* horse = Db()->GetItemProfile("Horse");
    // A null vehicle is a case of its own in the table, so a failed lookup must not slip in as
    // one.
    ASSERT_TRUE(atv && horse);
    const int NO_VEHICLES = CServerInfo::FLAG_NO_VEHICLES;
    const struct {
        int levelRule, gameType, flags;
        const CItemProfile* vehicle;
        int allowed;
    } cases[] = {{0, GAME_SINGLE, 0, atv, 1},
                 {1, GAME_SINGLE, 0, horse, 1},
                 {1, GAME_SINGLE, 0, atv, 0},
                 {2, GAME_SINGLE, 0, horse, 0},
                 {0, GAME_SINGLE, NO_VEHICLES, atv, 1},   // the flag is a multiplayer option
                 {0, GAME_BEST_TROPHY, NO_VEHICLES, horse, 0},
                 {0, GAME_BEST_TROPHY, 0, atv, 1},
                 {1, GAME_FIRST_TROPHY, 0, nullptr, 0}};
    // VehicleRule first merges the level's rule with the multiplayer flag, and VehicleAllowed then
    // judges the vehicle by the result. Level rule 0 lets both through, 1 lets the horse through
    // but not the ATV, and 2 refuses the horse.
    for (const auto& c : cases)
        EXPECT_EQ(L::VehicleAllowed(c.vehicle, L::VehicleRule(c.levelRule, c.gameType, c.flags)), c.allowed)
            << c.levelRule << " " << c.gameType << " " << c.flags << " " << (c.vehicle ? c.vehicle->name : "none");
}

TEST_F(LockerScreenTest, PreyTextsListWhatCanBeBagged) {
    ASSERT_GT(Db()->GetLevelCount(), 0);
    std::vector<CPreyEntry>& prey = Db()->levelPrey[0];
    prey.clear();
    // An empty list, an index below zero and the index just past the last level all give the same
    // text.
    EXPECT_EQ(L::PreyText(Db(), 0), "(could not find prey on this level)");
    EXPECT_EQ(L::PreyText(Db(), -1), "(could not find prey on this level)");
    EXPECT_EQ(L::PreyText(Db(), Db()->GetLevelCount()), "(could not find prey on this level)");
    prey.push_back(ParsePreyValue("Moose(M:1, F:1, B:0, G:3)"));
    prey.push_back(ParsePreyValue("Wolf(M:0, F:0, B:0, G:2)"));
    prey.push_back(ParsePreyValue("Caribou(B:1, G:1)"));
    // The wolf is left out although its G is 2, because its other three values are 0. The caribou
    // needs no more than B:1 to be listed.
    EXPECT_EQ(L::PreyText(Db(), 0), "Moose\nCaribou\n");
    // A long list is never cut.
    for (int i = 0; i < 200; ++i) prey.push_back(ParsePreyValue("Mountain Goat(M:1)"));
    // "Mountain Goat" and its line break are 14 characters, and repeated entries are not merged,
    // so 200 of them add 2800 to the 14 of the first two lines.
    EXPECT_EQ(L::PreyText(Db(), 0).size(), std::string("Moose\nCaribou\n").size() + 200 * 14);
}

// A double click packs the rifle from the Firearms category; NEXT then goes on and lets the
// trophy models go.
TEST_F(LockerScreenTest, DoubleClickPacksTheRifleAndNextGoesOn) {
    Own({"Compass", "Bolt-Action .30-06", "Pump Shotgun 12 Gauge"});
    float progress = 0.0f;
    // The models have to be there at the start, or finding none after NEXT would prove nothing.
    Db()->LoadTrophyModels(&progress);
    ASSERT_EQ(Db()->HasTrophyModels(), 1);
    Open();
    EXPECT_TRUE(Find("B_NEXT")->IsFocused());
    EXPECT_EQ(Text("S_COMMENTS"), "Please select items for your hunter to use this trip.");
    ShowCategory("Firearms");
    // The values are indices into items: the rifle is 1 and the shotgun 2. The compass at 0
    // belongs to another category, and the third slot is empty.
    EXPECT_EQ(Shows("S_ITEM_00"), 1);
    EXPECT_EQ(Shows("S_ITEM_01"), 2);
    EXPECT_EQ(Shows("S_ITEM_02"), -1);
    ClickControl("S_ITEM_00");
    EXPECT_TRUE(Find("B_ADD")->IsFocused()) << "one press selects the item and focuses ADD";
    EXPECT_TRUE(Hunter()->selectedItems.empty());
    // This second press completes the double click begun above, so the frames between the two
    // count.
    ClickControl("S_ITEM_00");
    ASSERT_EQ(Packed(), (std::vector<std::string>{"Bolt-Action .30-06"}));
    // The 0 is the rifle's position in selectedItems, not its index 1 in items.
    EXPECT_EQ(Shows("S_SEL_WEAPON"), 0);
    EXPECT_EQ(Shows("S_ITEM_00"), 2) << "the packed rifle leaves the item slots";
    ClickControl("B_NEXT");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_CHOOSE_MAP_LOCATION, 60));
    EXPECT_EQ(Db()->HasTrophyModels(), 0);
    EXPECT_EQ(stops, 0);
}

TEST_F(LockerScreenTest, NextWithoutAWeaponAsksAndCancelStays) {
    Own({"Compass"});
    Open();
    ClickControl("B_NEXT");
    EXPECT_EQ(ActiveGroup(), L::GROUP_WARN);
    EXPECT_TRUE(Find("WARN_MSGBOX_B2")->IsFocused());
    // Cancelling gets three frames, so that group 0 is active again before the next click on
    // B_NEXT.
    ClickControl("WARN_MSGBOX_B2", 3);
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(ui->GetScreen(), SCREEN_LOCKER);
    ClickControl("B_NEXT");
    ClickControl("WARN_MSGBOX_B1");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_CHOOSE_MAP_LOCATION, 60));
}

TEST_F(LockerScreenTest, RemovingByDoubleClickAndBackStopsTheGame) {
    Own({"Compass", "Horse", "Bolt-Action .30-06"}, {0, 1, 2});
    game->levelIndex = 0;
    // Every level gets the rule, and it is set before the screen opens. The horse is packed
    // already and stays so; the screen marks it as not allowed instead of removing it.
    Db()->levelVehicleRules.assign(static_cast<size_t>(Db()->GetLevelCount()), VEHICLE_RULE_NO_VEHICLES);
    Open();
    EXPECT_EQ(Shows("S_SEL_COMPASS"), 0);
    EXPECT_EQ(Shows("S_SEL_VEHICLE"), 1);
    EXPECT_EQ(Shows("S_SEL_WEAPON"), 2);
    EXPECT_EQ(Text("S_NOT_ALLOWED_VEHICLE"), "Not allowed in this area");
    EXPECT_EQ(Find("S_SEL_VEHICLE")->GetHelpText(), "Horse (This vehicle is not allowed in the selected area)");
    DoubleClick("S_SEL_VEHICLE");
    EXPECT_EQ(Packed(), (std::vector<std::string>{"Compass", "Bolt-Action .30-06"}));
    // The notice is read after one more frame, which gives the screen time to clear it.
    Frame();
    EXPECT_EQ(Text("S_NOT_ALLOWED_VEHICLE"), "");
    ClickControl("B_BACK");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_LOCATION, 60));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(Packed(), (std::vector<std::string>{"Bolt-Action .30-06", "Compass"})) << "sorted on leaving";
}

TEST_F(LockerScreenTest, QuickHuntersHaveNoStoreAndLongCategoriesFillTenSlots) {
    game->huntMode = 1;
    // The hunt mode is switched before this call, which then provides the items of a quick hunter.
    Db()->ValidatePlayerItems();
    Open();
    Frame();
    EXPECT_FALSE(Find("B_STORE")->IsEnabled());
    ShowCategory("Firearms");
    // The quick hunter owns every item: the seven firearms fit in the ten slots.
    int shown = 0;
    for (int n = 0; n < L::ITEM_SLOTS; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "S_ITEM_%02d", n);
        if (Shows(name) >= 0) ++shown;
    }
    EXPECT_EQ(shown, 7);
    // Eight entries cannot fill ten slots alone, so the bows already owned count too. They are
    // added before the category changes, and what exceeds the slots is reported in the log.
    for (int i = 0; i < 8; ++i) Hunter()->items.push_back("Compound Bow");
    ShowCategory("Bows");
    EXPECT_GE(Shows("S_ITEM_09"), 0);
    EXPECT_NE(engine->Log().find("more items of \"Bows\" than slots"), std::string::npos);
}
