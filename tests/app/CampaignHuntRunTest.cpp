#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "tests/app/CampaignHuntPlayer.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/MooseShotPlan.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"

// The campaign from a fresh user folder to a moose taken with the bought rifle, on the real
// program: the hunt is played once in this process, its events written down, and the program
// binary replays menus and hunt with the same seed and frame time. A second start keeps the
// hunter, his rifle and his trophy, and the trophy room loads its models without the box.

namespace {
using journey::CScript;

constexpr const char* SEED = "5";
constexpr const char* FRAME_TIME = "0.02";

int Count(const std::string& log, const std::string& text) {
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// The credits the hunt's bonus lines give on top of the trophy's.
int BonusCredits(const std::string& log) {
    int sum = 0;
    const std::string mark = "BONUS: +";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        sum += std::atoi(log.c_str() + at + mark.size());
    return sum;
}

CPlayerProfile ReadPlayer(const std::string& folder) {
    CPlayerProfile player;
    const std::string bytes = ReadTextFile(folder + "/Profiles/Cid.pro");
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(DecodePlayerProfile("Cid.pro", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                  &player, nullptr),
              1);
    return player;
}

// From the login to HUNT: Cid's campaign hunter with five points on tracking, renamed Scout,
// buys the rifle, packs it and starts at the plan's pin.
std::string MenusToTheHunt(const journey::CLevelLayout& layout, const journey::tagMooseShotPlan& plan) {
    CScript s;
    s.At(120);
    s.Key("0x1C");   // ADD NEW
    s.Wait(20);
    s.Text("Cid");
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    s.Key("0x1C");   // SELECT
    s.Wait(60);
    s.Click(161, 223);   // CAMPAIGN
    s.Wait(60);
    for (int i = 0; i < 5; ++i) s.Click(687, 363);   // tracking's up arrow
    s.Click(571, 229);   // the hunter's name
    s.Text("\b\b\b\b\b\bScout");
    s.Wait(10);
    s.Click(568, 672);   // STORE
    s.Wait(60);
    for (int i = 0; i < 3; ++i) s.Click(607, 160);   // the category arrow: Firearms
    s.Wait(5);
    s.Click(250, 218);   // BUY
    s.Wait(10);
    s.Click(893, 730);   // BACK to the campaign
    s.Wait(60);
    s.Click(846, 664);   // NEXT
    s.Wait(60);
    s.ClickScreen(CScript::X(150), CScript::Y(154) + layout.rowHeight * layout.level.row + layout.rowHeight / 2);
    s.Wait(5);
    s.Click(846, 664);   // NEXT: loading
    s.Wait(200);
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);   // the locker's category arrow: Firearms
    s.Click(837, 228);   // two presses on the rifle pack it
    s.Click(837, 228);
    s.Wait(5);
    s.Click(846, 664);   // the locker's NEXT
    s.Wait(60);
    s.MouseScreen(CScript::X(600), CScript::Y(400));   // the pin dragged to the plan's point
    s.Wait(2);
    s.Button(1);
    s.Wait(4);
    s.MouseScreen(plan.pinX, plan.pinY);
    s.Wait(4);
    s.Button(0);
    s.Wait(4);
    s.Click(846, 664);   // HUNT
    return s.text;
}
}  // namespace

TEST(CampaignHuntRun, ScoutTakesAMooseWithTheBoughtRifleAndKeepsItAll) {
    journey::tagMooseShotPlan plan;
    std::string why;
    ASSERT_TRUE(journey::PlanMooseShot("Moose River Flats", SEED, &plan, &why)) << why;
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0) << "the bundled data has no Moose River Flats";
    ASSERT_GT(layout.rowHeight, 0);
    const std::string menus = MenusToTheHunt(layout, plan);

    campaignhunt::tagPlayer player;
    player.mooseId = plan.mooseId;
    player.mouseX = CScript::X(846);
    player.mouseY = CScript::Y(664);
    tagProgramRun played;
    {
        CTempUserFolder user;
        played = campaignhunt::PlayInProcess(user.Path(), menus, &player, SEED, FRAME_TIME);
    }
    ASSERT_TRUE(player.why.empty()) << player.why << "\n" << played.log;
    ASSERT_EQ(played.exitCode, 0) << played.log;
    // STATISTICS in the played run: one male moose, its weight the heaviest; the count, the
    // hunts and the legal kills are the only ones; every other figure but the score is 0.
    const size_t pound = played.log.find(" pound male Moose");
    ASSERT_NE(pound, std::string::npos) << played.log;
    const std::string weight = played.log.substr(played.log.rfind(' ', pound - 1) + 1,
                                                 pound - played.log.rfind(' ', pound - 1) - 1);
    int ones = 0, weights = 0, others = 0;
    for (const std::string& t : player.statistics) {
        if (t == "1") ++ones;
        else if (t == weight) ++weights;
        else if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos && t != "0") ++others;
    }
    ASSERT_GT(weights, 0) << weight;
    EXPECT_EQ(ones, 3 * weights);
    EXPECT_EQ(others, weights);   // the best score

    CTempUserFolder user;
    tagProgramRun run;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        env.Set("KESTRELMARK_SEED", SEED);
        run = RunProgramBinary(user.Path(), {"-debug"}, menus + player.lines);
    }
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<int> road = {0, 1, 2, 5, 7, 5, 8, 21, 9, 19, 14, 18, 15, 6, 10, 6, 5, 2, 15};
    EXPECT_EQ(journey::ScreensOf(run.log), road) << run.log;
    EXPECT_NE(run.log.find("Congratulations \"Cid\"!"), std::string::npos) << "the replayed hunt went otherwise\n"
                                                                            << run.log;
    EXPECT_EQ(Count(run.log, ">>> Loading trophy models..."), 1) << run.log;

    const CPlayerProfile cid = ReadPlayer(user.Path());
    ASSERT_EQ(cid.campaignHunters.size(), 1u);
    const CHunterRecord& h = cid.campaignHunters[0];
    EXPECT_EQ(h.name, "Scout");
    EXPECT_GE(h.skillPoints, 25);   // 25 left after tracking, and what the kill earned
    ASSERT_EQ(h.items.size(), 1u);
    EXPECT_EQ(h.items[0], "Bolt-Action .30-06");
    EXPECT_EQ(h.selectedItems, std::vector<int>{0});
    ASSERT_EQ(h.trophies.size(), 1u) << run.log;
    EXPECT_EQ(h.trophies[0].species, "Moose");
    EXPECT_EQ(h.trophies[0].weapon, "Bolt-Action .30-06");
    // 1250 less the rifle's 1200, the trophy's credits and the bonuses.
    EXPECT_EQ(h.credits, 50 + h.trophies[0].credits + BonusCredits(run.log)) << run.log;

    // The second start: CAMPAIGN, the trophy room twice, BACK, QUIT and Y.
    CScript again;
    again.At(120);
    again.Click(161, 223);   // CAMPAIGN
    again.Wait(60);
    for (int visit = 0; visit < 2; ++visit) {
        again.Click(568, 730);   // TROPHY ROOM
        again.Wait(60);
        again.Click(893, 730);   // BACK: the campaign
        again.Wait(60);
    }
    again.Click(893, 730);   // BACK
    again.Wait(60);
    again.Click(893, 730);   // QUIT
    again.Wait(20);
    again.Key("0x15");   // Y
    again.Wait(200);
    again.Close();
    tagProgramRun second;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        second = RunProgramBinary(user.Path(), {"-debug"}, again.text);
    }
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(journey::ScreensOf(second.log), (std::vector<int>{0, 2, 5, 6, 5, 6, 5, 2, 15})) << second.log;
    EXPECT_EQ(Count(second.log, ">>> Loading trophy models..."), 1) << second.log;
    const CPlayerProfile kept = ReadPlayer(user.Path());
    ASSERT_EQ(kept.campaignHunters.size(), 1u);
    const CHunterRecord& k = kept.campaignHunters[0];
    EXPECT_EQ(k.name, h.name);
    EXPECT_EQ(k.skillPoints, h.skillPoints);
    EXPECT_EQ(k.credits, h.credits);
    EXPECT_EQ(k.abilities[ABILITY_TRACKING], h.abilities[ABILITY_TRACKING]);
    EXPECT_EQ(k.selectedItems, h.selectedItems);
    ASSERT_EQ(k.trophies.size(), 1u);
    EXPECT_EQ(k.trophies[0].species, "Moose");
}
