/*
 * Tests the campaign and statistics screens against the hunter records of the selected player,
 * along with the static helpers that choose a new name, step through models and count trophies.
 * The screen tests prepare the profile, open the screen, work its controls by name and then
 * compare the records with what the controls show. Hunters() refers straight into the profile, so
 * a test sees there what the screen wrote. Preparation has to come before the screen opens,
 * because the screen takes its first hunter from the records.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "data/Database.h"
#include "data/DatabaseModelLists.h"
#include "data/PlayerProfile.h"
#include "game/Game.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/StaticText.h"
#include "ui/InputBox.h"
#include "ui/SkillButton.h"
#include "ui/UserInterface.h"
#include "ui/screens/CampaignScreen.h"
#include "ui/screens/StatsScreen.h"

namespace {
constexpr int KEY_Y = 0x15, MOUSE_LEFT = 0xF0;

// The records share the defaults of InitDefaultHunter and differ only in name.
std::vector<CHunterRecord> Named(std::initializer_list<const char*> names) {
    std::vector<CHunterRecord> out;
    for (const char* n : names) {
        CHunterRecord h;
        InitDefaultHunter(&h);
        h.name = n;
        out.push_back(h);
    }
    return out;
}

// The campaign screen of a new player, running.
class CampaignScreenTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        // The database needs a selected player before a test body runs, because Profile() and
        // Hunters() go through it.
        game->database = new CDatabase;
        game->database->SelectPlayer(game->database->AddPlayer("Tester"));
    }
    // Kept apart from SetUp so that a test can change the records before the screen reads them.
    void Open() {
        MakeInterface();
        ASSERT_EQ(ui->OpenScreen(SCREEN_CAMPAIGN), 1);
        Frames(20);
    }
    CPlayerProfile* Profile() const { return game->database->GetPlayerProfile(); }
    std::vector<CHunterRecord>& Hunters() const { return Profile()->campaignHunters; }
    CCampaignScreen* Screen() const { return dynamic_cast<CCampaignScreen*>(ui->GetScreenObject()); }
    // GetRect gives fractions of the screen, and the middle is scaled to 1024 by 768: edges at
    // 0.25 and 0.75 give x = 512. The pointer arrives one frame before the press, and the press
    // and the release get a frame each, so the page sees them as separate steps.
    void ClickControl(const char* name) {
        CControl* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        float l = 0, t = 0, r = 0, b = 0;
        control->GetRect(&l, &t, &r, &b);
        const int x = static_cast<int>((l + r) * 0.5f * 1024.0f), y = static_cast<int>((t + b) * 0.5f * 768.0f);
        MouseAt(x, y);
        Frame();
        Key(MOUSE_LEFT, 1);
        Frame();
        Key(MOUSE_LEFT, 0);
        Frame();
    }
    // The name must belong to a CStaticText, as the cast result is used at once. Bar hands its
    // result to the caller, which can test it for null.
    std::string Text(const char* name) const { return dynamic_cast<CStaticText*>(Find(name))->GetText(); }
    CSkillButton* Bar(const char* name) const { return dynamic_cast<CSkillButton*>(Find(name)); }
};
}  // namespace

TEST(CampaignScreenNames, NewHunterNamesAvoidEveryNameInAnyCase) {
    // The bare name is tried first, then the lowest free number, ignoring case. With "hunter",
    // "HUNTER 1" and "Hunter 3" taken, the gap at 2 is filled; with only "hunter 1" taken, the
    // bare name is still free.
    const struct {
        std::vector<CHunterRecord> hunters;
        const char* expected;
    } cases[] = {
        {{}, "Hunter"},
        {Named({"Hunter", "Hunter 1"}), "Hunter 2"},
        {Named({"HUNTER"}), "Hunter 1"},
        {Named({"Bob", "hunter 1"}), "Hunter"},
        {Named({"hunter", "HUNTER 1", "Hunter 3"}), "Hunter 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(CCampaignScreen::NewHunterName(c.hunters), c.expected);
}

TEST(CampaignScreenModels, ModelArrowsSkipUnloadedModelsAndStopAfterOneTurn) {
    // Two distinct addresses that are not null mark models as loaded, so no real resource has to
    // be made.
    char a = 0, b = 0;
    auto* one = reinterpret_cast<COrvelResource*>(&a);
    auto* two = reinterpret_cast<COrvelResource*>(&b);
    CDatabaseModelLists lists;
    lists.models = {one, nullptr, two, nullptr};
    // Only 0 and 2 are loaded. Going back from 0 wraps to 3, which is empty, and lands on 2. An
    // index past the end, 7, also counts as 0 and takes the same way.
    const struct {
        int from, forward, expected;
    } cases[] = {
        {0, 1, 2}, {2, 1, 0}, {0, 0, 2}, {2, 0, 0}, {1, 1, 2}, {3, 0, 2},
        {-1, 1, 2},   // a model name matching none starts from model 0
        {7, 0, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCampaignScreen::StepModel(c.from, 4, &lists, c.forward), c.expected) << c.from << " " << c.forward;
    // With nothing loaded, or no lists at all, the index stays as given, so the search must end
    // after one turn. A count of 0 gives 0.
    CDatabaseModelLists none;
    none.models = {nullptr, nullptr, nullptr};
    EXPECT_EQ(CCampaignScreen::StepModel(1, 3, &none, 1), 1);
    EXPECT_EQ(CCampaignScreen::StepModel(1, 3, nullptr, 0), 1);
    EXPECT_EQ(CCampaignScreen::StepModel(0, 0, &none, 1), 0);
    lists.models.resize(2);   // a shorter loaded list: the rest counts as not loaded
    // Only model 0 is left, so the step passes 1, 2 and 3 and comes back to where it began.
    EXPECT_EQ(CCampaignScreen::StepModel(0, 4, &lists, 1), 0);
}

TEST_F(CampaignScreenTest, EnteringMakesTheCampaignTheHuntModeAndShowsTheHunter) {
    Open();
    EXPECT_EQ(ui->GetHunterListFlag(), 0);
    EXPECT_EQ(game->GetHuntMode(), 0);
    EXPECT_EQ(std::string(dynamic_cast<CInputBox*>(Find("I_HUNTER_NAME"))->GetText()), "Hunter");
    EXPECT_EQ(dynamic_cast<CButton*>(Find("S_SKILL_LEVEL"))->GetCaption(), "Tenderfoot");
    EXPECT_TRUE(Find("B_NEXT")->IsFocused());
    EXPECT_EQ(Hunters()[0].skillPoints, 30);
}

TEST_F(CampaignScreenTest, AProfileWithoutCampaignHuntersGetsADefaultOne) {
    // Emptied before opening, so the default hunter can only come from the screen.
    Hunters().clear();
    Open();
    ASSERT_EQ(Hunters().size(), 1u);
    EXPECT_EQ(Hunters()[0].name, "Hunter");
    EXPECT_EQ(Hunters()[0].skillPoints, 30);
}

TEST_F(CampaignScreenTest, FifteenHuntersTakeASixteenthAndSixteenShowTheLimitBox) {
    // Fifteen names, one below the limit. The first click adds the hunter at index 15, and the
    // second finds sixteen and opens the box without adding.
    Hunters() = Named({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"});
    Open();
    ClickControl("B_NEW_CHARACTER");
    ASSERT_EQ(Hunters().size(), 16u);
    // None of the letter names clashes, so the new hunter gets the bare name.
    EXPECT_EQ(Hunters().back().name, "Hunter");
    EXPECT_EQ(Profile()->campaignHunter, 15);
    EXPECT_TRUE(Find("I_HUNTER_NAME")->IsFocused());
    EXPECT_EQ(ActiveGroup(), 0);
    ClickControl("B_NEW_CHARACTER");
    EXPECT_EQ(Hunters().size(), 16u);
    EXPECT_EQ(ActiveGroup(), CCampaignScreen::GROUP_MAX_HUNTERS);
    ClickControl("MAX_HUNTERS_MSGBOX_B1");
    EXPECT_EQ(ActiveGroup(), 0);
}

TEST_F(CampaignScreenTest, DeletingAsksAndTheOnlyHunterBecomesADefaultOne) {
    // A changed name and point count make the replacement visible: "Old" with 3 points must turn
    // into "Hunter" with 30.
    Hunters()[0].name = "Old";
    Hunters()[0].skillPoints = 3;
    Open();
    ClickControl("B_DELETE_CHARACTER");
    EXPECT_EQ(ActiveGroup(), CCampaignScreen::GROUP_DELETE);
    // The second button declines and leaves the record alone. The next round confirms with the Y
    // key.
    ClickControl("DELETE_MSGBOX_B2");
    EXPECT_EQ(ActiveGroup(), 0);
    EXPECT_EQ(Hunters()[0].name, "Old");
    ClickControl("B_DELETE_CHARACTER");
    Frames(2);
    Press(KEY_Y);
    Frame();
    ASSERT_EQ(Hunters().size(), 1u);
    EXPECT_EQ(Hunters()[0].name, "Hunter");
    EXPECT_EQ(Hunters()[0].skillPoints, 30);
    EXPECT_EQ(Profile()->campaignHunter, 0);
    EXPECT_EQ(std::string(dynamic_cast<CInputBox*>(Find("I_HUNTER_NAME"))->GetText()), "Hunter");
    EXPECT_EQ(ActiveGroup(), 0);
}

TEST_F(CampaignScreenTest, DeletingTheLastSelectsTheNewLastAndPagingWraps) {
    Hunters() = Named({"A", "B", "C"});
    // Starts on the last of three, so right wraps to 0 and left wraps back to 2. After the
    // deletion two remain, index 2 would lie past the end, and the selection moves to 1, which is
    // "B".
    Profile()->campaignHunter = 2;
    Open();
    ClickControl("A_HUNTER_RIGHT");
    EXPECT_EQ(Profile()->campaignHunter, 0);
    ClickControl("A_HUNTER_LEFT");
    EXPECT_EQ(Profile()->campaignHunter, 2);
    ClickControl("B_DELETE_CHARACTER");
    ClickControl("DELETE_MSGBOX_B1");
    ASSERT_EQ(Hunters().size(), 2u);
    EXPECT_EQ(Profile()->campaignHunter, 1);
    EXPECT_EQ(std::string(dynamic_cast<CInputBox*>(Find("I_HUNTER_NAME"))->GetText()), "B");
}

TEST_F(CampaignScreenTest, SkillPointsComeFromThePoolAndSpentPointsStaySpent) {
    Hunters() = Named({"A", "B"});
    Open();
    CSkillButton* tracking = Bar("B_TRACKING");
    ASSERT_NE(tracking, nullptr);
    // Each step moves one point from the pool to the skill at 0.01 apiece: five steps take the
    // pool from 30 to 25 and tracking to 0.05. The step down that follows gives one back.
    for (int i = 0; i < 5; ++i) tracking->StepUp();
    EXPECT_EQ(Hunters()[0].skillPoints, 25);
    EXPECT_FLOAT_EQ(Hunters()[0].abilities[ABILITY_TRACKING], 0.05f);
    tracking->StepDown();
    EXPECT_EQ(Hunters()[0].skillPoints, 26);
    // Paging away and back makes the four points still spent the bar's new floor, so the two steps
    // down change nothing: the pool stays at 26 and tracking at 0.04.
    ClickControl("A_HUNTER_RIGHT");
    ClickControl("A_HUNTER_LEFT");
    tracking->StepDown();
    tracking->StepDown();
    EXPECT_EQ(Hunters()[0].skillPoints, 26);
    EXPECT_FLOAT_EQ(Hunters()[0].abilities[ABILITY_TRACKING], 0.04f);
    EXPECT_EQ(Hunters()[1].skillPoints, 30);
    // A new hunter moves the records: the bars then write into the new one.
    ClickControl("B_NEW_CHARACTER");
    tracking->StepUp();
    // The new hunter sits at index 2 and pays from its own 30 points, while the first keeps its
    // 26.
    EXPECT_EQ(Hunters()[2].skillPoints, 29);
    EXPECT_EQ(Hunters()[0].skillPoints, 26);
    EXPECT_FALSE(Bar("B_RESPONSIBILITY")->CanFocus());
    EXPECT_FALSE(Bar("B_RIFLE")->CanFocus());
}

TEST_F(CampaignScreenTest, ATypedNameStaysWithItsHunterAndTheRoadsLeadOn) {
    Hunters() = Named({"A", "B"});
    Open();
    // The record is checked only once the hunter is left, by paging here and by the store button
    // below. Both ways out have to save the text in the box.
    Find("I_HUNTER_NAME")->SetText("Renamed");
    ClickControl("A_HUNTER_RIGHT");
    EXPECT_EQ(Hunters()[0].name, "Renamed");
    EXPECT_EQ(std::string(dynamic_cast<CInputBox*>(Find("I_HUNTER_NAME"))->GetText()), "B");
    Find("I_HUNTER_NAME")->SetText("Second");
    ClickControl("B_STORE");
    EXPECT_EQ(Hunters()[1].name, "Second");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_STORE, 60));
}

TEST_F(CampaignScreenTest, TrophyRoomAndNextLeadToTheirScreens) {
    Open();
    ClickControl("B_TROPHY_ROOM");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_TROPHY_ROOM, 60));
    // Drops the first interface so that the second road starts from a newly opened campaign
    // screen. The player stays, since the database belongs to the game object.
    ui.reset();
    Open();
    ClickControl("B_NEXT");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_LOCATION, 60));
}

namespace {
CTrophyRecord Trophy(const char* species, int gender, float weight, int credits, int status = 0, int bonus = 0) {
    CTrophyRecord t;
    t.species = species;
    t.gender = gender;
    t.weight = weight;
    t.credits = credits;
    t.status = status;
    // The score is credits plus bonus, so one filled slot is enough to test the sum.
    t.bonuses[3] = bonus;
    return t;
}
}  // namespace

TEST(StatsScreenCounts, TrophiesCountBySpeciesAndSex) {
    CHunterRecord hunter;
    hunter.hunts = 7;
    hunter.trophies = {
        Trophy("Moose", 0, 1020.4f, 150),
        Trophy("MOOSE", 0, 980.6f, 200, 0, 10),   // score 210, any case
        Trophy("moose", 1, 700.5f, -5),           // a negative best leaves 0
        Trophy("elk", 0, 600.0f, 90, 1),          // status 1 counts nowhere
        Trophy("elk", 1, 500.0f, 80, 4),          // deleted in the trophy room still counts
        Trophy("Whitetail", 0, 150.0f, 80),       // not among the nine
        Trophy("GRAND SLAM", 0, 0.0f, 0),
    };
    int v[CStatsScreen::VALUE_COUNT];
    CStatsScreen::CountTrophies(hunter, v);
    // Each species takes six values: kills, heaviest weight and best score for gender 0, then the
    // same three for gender 1. Moose in row 5 therefore starts at 30 and elk in row 4 at 24.
    const int moose = 6 * 5, elk = 6 * 4;
    EXPECT_EQ(v[moose + 0], 2);
    // Two moose of gender 0 count despite the different case. The heaviest, 1020.4, is stored as
    // 1020, and the best score is 200 + 10 = 210, ahead of 150.
    EXPECT_EQ(v[moose + 1], 1020);
    EXPECT_EQ(v[moose + 2], 210);
    EXPECT_EQ(v[moose + 3], 1);
    // 700.5 becomes 700: the fraction is cut off, not rounded up.
    EXPECT_EQ(v[moose + 4], 700);
    EXPECT_EQ(v[moose + 5], 0);
    EXPECT_EQ(v[elk + 0], 0);
    EXPECT_EQ(v[elk + 3], 1);
    // Three moose and the elk with status 4 make four. The elk with status 1, the whitetail and
    // the grand slam add nothing.
    EXPECT_EQ(v[CStatsScreen::VALUE_LEGAL_KILLS], 4);
    EXPECT_EQ(v[CStatsScreen::VALUE_HUNTS], 7);
    int total = 0;
    // Offsets 0 and 3 hold the kills of the two genders, so their sum over the species must match
    // the legal kills.
    for (int r = 0; r < CStatsScreen::SPECIES_COUNT; ++r) total += v[6 * r] + v[6 * r + 3];
    EXPECT_EQ(total, 4);
}

TEST_F(CampaignScreenTest, StatisticsPageThroughTheListInUseAndAnEmptyListStays) {
    Hunters() = Named({"A", "B"});
    Hunters()[1].trophies = {Trophy("moose", 0, 1000.0f, 100)};
    // Hunt mode and list flag are set by hand because this test opens the statistics directly,
    // without the campaign screen that would set both to 0.
    game->huntMode = 0;
    MakeInterface();
    ui->SetHunterListFlag(0);
    ASSERT_EQ(ui->OpenScreen(SCREEN_STATS), 1);
    Frames(20);
    auto* stats = dynamic_cast<CStatsScreen*>(ui->GetScreenObject());
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Text("S_HUNTER_NAME"), std::string("A"));
    // Index 30 is the moose kills of gender 0, 6 * 5 + 0. Hunter A has none and B has one, so the
    // number shows whose trophies were counted.
    EXPECT_EQ(stats->GetValues()[30], 0);
    // Left from the first hunter wraps to the last, index 1.
    ClickControl("A_HUNTER_LEFT");
    EXPECT_EQ(Profile()->campaignHunter, 1);
    EXPECT_EQ(Text("S_HUNTER_NAME"), std::string("B"));
    EXPECT_EQ(stats->GetValues()[30], 1);
    ClickControl("A_HUNTER_RIGHT");
    EXPECT_EQ(Profile()->campaignHunter, 0);
    Hunters().clear();
    ClickControl("A_HUNTER_RIGHT");   // nothing to page: the shown values stay
    EXPECT_EQ(Text("S_HUNTER_NAME"), "A");
    ClickControl("B_BACK");
    EXPECT_TRUE(FramesUntilScreen(SCREEN_TROPHY_ROOM, 60));
}
