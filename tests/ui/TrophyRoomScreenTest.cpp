/*
 * Covers the trophy room from its record helpers to the whole screen: stepping through trophies,
 * kill dates, ribbons, model scale, deletion and the change of hunter. The first tests call static
 * methods on hand-made records. The rest open the screen on a database with the bundled animals,
 * then click controls or call DeleteTrophy and read the panel's texts. Deleting only marks a
 * trophy's status and leaves it in the list, so the indexes stay put and every step or count has
 * to skip marked entries.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "game/Game.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/ModelView.h"
#include "ui/ProgressJob.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"
#include "ui/screens/TrophyRoomScreen.h"

namespace {
constexpr int MOUSE_LEFT = 0xF0, KEY_Y = 0x15;
using T = CTrophyRoomScreen;

// The gender is left at its default, which the panel shows as male. The distance of 84.6 is there
// to prove rounding.
CTrophyRecord Trophy(const char* species, float weight, int status = 0) {
    CTrophyRecord t;
    t.species = species;
    t.weight = weight;
    t.status = status;
    t.credits = 150;
    t.location = "Moose River Flats";
    t.weapon = "Bolt-Action .30-06";
    t.distance = 84.6f;
    return t;
}

// The trophy room in front of the bundled animals and a campaign hunter with trophies.
class TrophyRoomTest : public InterfaceTest {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use moose
    // without checking it.
    void SetUp() override {
        InterfaceTest::SetUp();
        game->database = new CDatabase;
        ASSERT_GT(Db()->LoadAnimalProfiles("Data\\Animals", "Profile.txt"), 0);
        Db()->SelectPlayer(Db()->AddPlayer("Tester"));
        game->huntMode = 0;
        moose = Db()->GetAnimalProfile("Moose");
        ASSERT_NE(moose, nullptr);
    }
    CDatabase* Db() const { return game->database; }
    CHunterRecord* Hunter() const { return Db()->GetCurrentHunt(); }
    T* Screen() const { return dynamic_cast<T*>(ui->GetScreenObject()); }
    void Open() {
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_TROPHY_ROOM), 1);
        Frames(20);
    }
    void ClickControl(const char* name) {
        CControl* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        float l = 0, t = 0, r = 0, b = 0;
        control->GetRect(&l, &t, &r, &b);
        // The sums of the edges are twice the centre, hence half of 1024 and of 768 as factors.
        MouseAt(static_cast<int>((l + r) * 512.0f), static_cast<int>((t + b) * 384.0f));
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frame();
    }
    std::string Text(const char* name) const { return dynamic_cast<CStaticText*>(Find(name))->GetText(); }

    // This points at the database's own profile, so a weight limit set through it is what
    // HasRibbon and the screen see.
    CAnimalProfile* moose = nullptr;
};
}  // namespace

// Both steps return an index, or -1 when nothing is left to show. The last argument allows
// wrapping: from 2 the next is 0 with it and -1 without.
TEST(TrophyRecords, StepsSkipDeletedTrophiesAndWrap) {
    CHunterRecord h;
    h.trophies = {Trophy("A", 1), Trophy("B", 1, T::STATUS_DELETED), Trophy("C", 1)};
    EXPECT_EQ(T::NextTrophy(h, 0, 1), 2);
    EXPECT_EQ(T::NextTrophy(h, 2, 1), 0);
    EXPECT_EQ(T::NextTrophy(h, 2, 0), -1);
    EXPECT_EQ(T::PreviousTrophy(h, 2, 1), 0);
    EXPECT_EQ(T::PreviousTrophy(h, 0, 1), 2);
    EXPECT_EQ(T::PreviousTrophy(h, 0, 0), -1);
    EXPECT_EQ(T::PreviousTrophy(h, 3, 1), 2) << "from the length: the newest";
    CHunterRecord none;
    // With every entry deleted, a wrapping search must stop after one round instead of looking for
    // ever. The starts of -1 and 1 lie just outside the list on purpose.
    none.trophies = {Trophy("A", 1, T::STATUS_DELETED)};
    EXPECT_EQ(T::NextTrophy(none, -1, 1), -1);
    EXPECT_EQ(T::PreviousTrophy(none, 1, 1), -1);
    EXPECT_EQ(T::PreviousTrophy(CHunterRecord{}, 0, 1), -1);
}

// Hours from 12 on are pm and those above 12 lose 12, so 23 becomes 11, while midnight stays 00. A
// year of 0 or a field out of range gives an empty text. The leading line break sets the date
// apart from the bonus lines above it.
TEST(TrophyRecords, KillDates) {
    const struct {
        int year, month, day, hour, minute, second;
        const char* text;
    } cases[] = {{2026, 6, 14, 12, 30, 5, "\nJune 14, 2026 12:30:05 pm"},
                 {2026, 12, 31, 23, 59, 59, "\nDecember 31, 2026 11:59:59 pm"},
                 {2026, 1, 1, 0, 10, 0, "\nJanuary 1, 2026 00:10:00 am"},
                 {2026, 3, 2, 11, 0, 0, "\nMarch 2, 2026 11:00:00 am"},
                 {0, 6, 14, 12, 30, 5, ""},
                 {2026, 13, 14, 12, 30, 5, ""},
                 {2026, 0, 14, 12, 30, 5, ""},
                 {2026, 6, 32, 12, 30, 5, ""},
                 {2026, 6, 14, 24, 30, 5, ""},
                 {2026, 6, 14, 12, 60, 5, ""}};
    for (const auto& c : cases) {
        CTrophyRecord t;
        t.year = c.year;
        t.month = static_cast<unsigned char>(c.month);
        t.day = static_cast<unsigned char>(c.day);
        t.hour = static_cast<unsigned char>(c.hour);
        t.minute = static_cast<unsigned char>(c.minute);
        t.second = static_cast<unsigned char>(c.second);
        EXPECT_EQ(T::FormatKillDate(t), c.text) << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
    }
}

TEST_F(TrophyRoomTest, RibbonsAndScalesFollowTheSpeciesMaximum) {
    // The fixed limit makes the edge exact: 1000.0 only equals it and earns nothing, 1000.1 beats
    // it. The lower-case species must still find its profile.
    moose->weightMax[GENDER_MALE] = 1000.0f;
    EXPECT_EQ(T::HasRibbon(Db(), Trophy("Moose", 1000.0f)), 0) << "at the maximum";
    EXPECT_EQ(T::HasRibbon(Db(), Trophy("moose", 1000.1f)), 1);
    CTrophyRecord cow = Trophy("Moose", 1000.1f);
    cow.gender = 1;
    // The limit is looked up by gender. A limit of 0 means that none is known, and without that
    // rule every cow would earn a ribbon.
    moose->weightMax[GENDER_FEMALE] = 0.0f;
    EXPECT_EQ(T::HasRibbon(Db(), cow), 0) << "no maximum weight";
    // A species without a profile and an award have no limit to beat, whatever their weight.
    EXPECT_EQ(T::HasRibbon(Db(), Trophy("Unicorn", 5000.0f)), 0);
    EXPECT_EQ(T::HasRibbon(Db(), Trophy("GRAND SLAM", 5000.0f)), 0);
    EXPECT_FLOAT_EQ(T::TrophyScale(1000.0f, 1000.0f), 1.18f);
    EXPECT_FLOAT_EQ(T::TrophyScale(500.0f, 1000.0f), 1.10f);
    // A limit of 0 or below can't be divided by, so the trophy gets the same scale as one at the
    // maximum.
    EXPECT_FLOAT_EQ(T::TrophyScale(500.0f, 0.0f), 1.18f);
    EXPECT_FLOAT_EQ(T::TrophyScale(500.0f, -3.0f), 1.18f);
}

// The first visit loads the models behind the LOAD box; the panel shows the newest trophy,
// the arrows skip the deleted one, and a second visit loads nothing.
TEST_F(TrophyRoomTest, TheNewestTrophyFirstAndTheArrowsSkipTheDeleted) {
    // The newest trophy stands last. The deleted one sits in the middle so that a step in either
    // direction has to pass over it.
    Hunter()->trophies = {Trophy("Moose", 1020.4f), Trophy("Moose", 900.0f, T::STATUS_DELETED), Trophy("Moose", 980.6f)};
    Hunter()->trophies[0].bonuses[2] = 25;
    Hunter()->trophies[0].year = 2026;
    Hunter()->trophies[0].month = 10;
    Hunter()->trophies[0].day = 3;
    Hunter()->trophies[0].hour = 7;
    // The limit lies between the two weights shown, so 1020.4 has a ribbon and 980.6 has none.
    moose->weightMax[GENDER_MALE] = 1000.0f;
    // The LOAD box appears only when the models are still to be loaded, so this has to hold before
    // Open.
    ASSERT_EQ(Db()->HasTrophyModels(), 0);
    Open();
    EXPECT_EQ(Db()->HasTrophyModels(), 1);
    ASSERT_NE(Find("LOAD_MSGBOX_TEXT"), nullptr);
    EXPECT_EQ(Text("LOAD_MSGBOX_TEXT"), "Loading trophy models, please wait...");
    EXPECT_FLOAT_EQ(ui->GetProgress()->load(), 1.0f);
    EXPECT_EQ(ActiveGroup(), 0);
    // The index counts deleted entries but the text doesn't: index 2 is the second of two
    // trophies.
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 2);
    EXPECT_EQ(Text("T_TROPHY_INFO"), "2 of 2 trophies");
    EXPECT_EQ(Text("S_TYPESEX"), "Moose / Male");
    EXPECT_EQ(Text("S_WEIGHT"), "981 pounds");
    EXPECT_EQ(Text("S_DISTANCE"), "85 meters");
    EXPECT_FALSE(Find("I_RIBBON")->IsVisible());
    EXPECT_TRUE(Find("B_DELETE")->IsEnabled());
    auto* view = dynamic_cast<CModelView*>(Find("M_TROPHY"));
    EXPECT_EQ(std::string(view->GetModelFile()), moose->trophyFiles[GENDER_MALE]);
    EXPECT_FLOAT_EQ(view->GetScale(), T::TrophyScale(980.6f, 1000.0f));
    // Index 2 is the last, so the right arrow wraps to 0.
    ClickControl("A_TROPHY_RIGHT");
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 0) << "wrapped";
    EXPECT_EQ(Text("T_TROPHY_INFO"), "1 of 2 trophies");
    // The 25 set in bonuses[2] comes out as the clean kill line. Minute and second were never set
    // and print as 00.
    EXPECT_EQ(Text("S_BONUS"), "Credits: 150\nClean kill: +25 points\n\nOctober 3, 2026 07:00:00 am");
    Frame();
    EXPECT_TRUE(Find("I_RIBBON")->IsVisible());
    ClickControl("A_TROPHY_LEFT");
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 2);

    ClickControl("B_BACK");
    ASSERT_TRUE(FramesUntilScreen(SCREEN_CAMPAIGN, 60));
    // The screen is set directly and searched before any frame runs, so a LOAD box could not have
    // come and gone unseen.
    ASSERT_EQ(ui->SetScreen(SCREEN_TROPHY_ROOM), 1);
    EXPECT_EQ(Find("LOAD_MSGBOX_TEXT"), nullptr) << "the second visit shows no LOAD box";
}

TEST_F(TrophyRoomTest, OneConfirmationDeletesOneTrophyAndTheLastLeavesAnEmptyPanel) {
    // The award is the newest and therefore shown first.
    Hunter()->trophies = {Trophy("Moose", 1.0f), Trophy("Moose", 2.0f), Trophy("GRAND SLAM", 0.0f)};
    Open();
    EXPECT_EQ(Text("S_TYPESEX"), "Grand Slam");
    Frame();
    EXPECT_FALSE(Find("B_DELETE")->IsEnabled()) << "awards stay";
    ClickControl("A_TROPHY_LEFT");
    ASSERT_EQ(Screen()->GetCurrentTrophy(), 1);
    ClickControl("B_DELETE");
    // The button only opens the question, and nothing is deleted yet. The second button has the
    // focus, but the Y key confirms regardless.
    ASSERT_EQ(ActiveGroup(), T::GROUP_DELETE);
    EXPECT_TRUE(Find("DELETE_MSGBOX_B2")->IsFocused());
    Press(KEY_Y);
    // The extra frame would expose a confirmation that is still in force and deletes the next
    // trophy as well.
    Frame();
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(Hunter()->trophies[1].status, T::STATUS_DELETED);
    EXPECT_EQ(Hunter()->trophies[0].status, 0) << "one confirmation, one trophy";
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 2) << "on to the next one";
    // Deleting the last of the list moves back; deleting the only one empties the panel.
    Hunter()->trophies.pop_back();
    // With the award gone, index 0 is the only trophy not deleted, so deleting it leaves nothing
    // to show and the current index becomes -1.
    Frame();
    ASSERT_EQ(Screen()->DeleteTrophy(0), 1);
    EXPECT_EQ(Screen()->DeleteTrophy(1), 0) << "not twice in a frame";
    EXPECT_EQ(Screen()->GetCurrentTrophy(), -1);
    EXPECT_EQ(Text("S_TYPESEX"), "");
    EXPECT_EQ(Text("T_TROPHY_INFO"), "");
    Frame();
    EXPECT_FALSE(Find("B_DELETE")->IsEnabled());
    // An index past the end of the list is refused.
    EXPECT_EQ(Screen()->DeleteTrophy(5), 0);
}

TEST_F(TrophyRoomTest, HunterArrowsStepTheOtherWayAndStatisticsIsNext) {
    CPlayerProfile* player = Db()->GetPlayerProfile();
    // Three hunters are needed to tell the directions apart, since with two, left and right would
    // lead to the same one.
    player->campaignHunters.resize(3);
    player->campaignHunters[0].name = "First";
    player->campaignHunters[1].name = "Second";
    player->campaignHunters[1].trophies = {Trophy("Moose", 1.0f), Trophy("Moose", 1.0f, T::STATUS_DELETED)};
    player->campaignHunters[2].name = "Third";
    player->campaignHunter = 0;
    Open();
    EXPECT_EQ(Text("S_HUNTER_NAME"), "First");
    EXPECT_EQ(Screen()->GetCurrentTrophy(), -1);
    // The left arrow steps forward, from hunter 0 to 1.
    ClickControl("A_HUNTER_LEFT");
    EXPECT_EQ(player->campaignHunter, 1);
    EXPECT_EQ(Text("S_HUNTER_NAME"), "Second");
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 0) << "the newest that is not deleted";
    // The two clicks go from 1 to 0 and then wrap to 2.
    ClickControl("A_HUNTER_RIGHT");
    ClickControl("A_HUNTER_RIGHT");
    EXPECT_EQ(player->campaignHunter, 2) << "from the first to the last";
    ClickControl("B_STATS");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_STATS, 60));
}

// A progress thread that cannot start: the models load without the bar.
TEST_F(TrophyRoomTest, AThreadThatCannotStartStillLoads) {
    // A hook that returns 0 stands for a failed start. It belongs to the class and not to one job,
    // so it must be cleared after Open or later tests would run without the thread.
    CProgressJob::StartHook() = [] { return 0; };
    Open();
    CProgressJob::StartHook() = nullptr;
    EXPECT_EQ(Db()->HasTrophyModels(), 1);
    EXPECT_EQ(ui->GetScreen(), SCREEN_TROPHY_ROOM);
}

TEST_F(TrophyRoomTest, DeletingTheLastOfTheListMovesBackAndAMiddleOneMovesOn) {
    Hunter()->trophies = {Trophy("Moose", 1.0f), Trophy("Moose", 2.0f), Trophy("Moose", 3.0f)};
    Open();
    ASSERT_EQ(Screen()->GetCurrentTrophy(), 2);
    // Nothing follows index 2, so the screen falls back to 1.
    ASSERT_EQ(Screen()->DeleteTrophy(2), 1);
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 1);
    Frame();
    // The deleted trophy is not the one on show. The next one after index 0 is 1, so the panel
    // stays where it is.
    ASSERT_EQ(Screen()->DeleteTrophy(0), 1);
    EXPECT_EQ(Screen()->GetCurrentTrophy(), 1);
    EXPECT_EQ(Text("T_TROPHY_INFO"), "") << "one trophy shown";
    EXPECT_EQ(Text("S_WEIGHT"), "2 pounds");
}
