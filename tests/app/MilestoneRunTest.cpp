#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ControlActions.h"
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "engine/Input.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/ItemTypes.h"
#include "items/Weapon.h"
#include "session/GameClient.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/HuntPlayer.h"
#include "tests/app/MooseShotPlan.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"

// The milestone: the real program, headless, from the login of a fresh user folder into a
// quick hunt on Moose River Flats and back out, with a moose taken with the rifle on the way.
//
// The menus are a fixed script. The hunt is played once in this process by a small player
// that looks at the moose and steers as a person would (raise the rifle, aim at the chest,
// shoot, walk to the carcass, take the trophy, leave); every key and mouse event it makes is
// written down with its frame. The program binary then replays the menus and those events
// as one input script with the same seed and frame time, and must come out the same.

namespace {
using journey::CScript;

constexpr const char* SEED = "5";
constexpr const char* FRAME_TIME = "0.02";

struct tagMenuRoad {
    std::string script;
    int huntX = 0, huntY = 0;   // where the mouse stands after HUNT
};

// From the login to HUNT: add Ann, quick hunt, the level at 7 am, the locker, the pin.
tagMenuRoad MenusToTheHunt(const journey::CLevelLayout& layout, const journey::tagMooseShotPlan& plan) {
    CScript s;
    s.At(120);
    s.Key("0x1C");   // ADD NEW has the focus on an empty list
    s.Wait(20);
    s.Text("Ann");
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    s.Key("0x1C");   // SELECT
    s.Wait(60);
    s.Click(161, 297);   // QUICK HUNT
    s.Wait(60);
    s.Key("0x1C");   // NEXT
    s.Wait(60);
    const int rowY = CScript::Y(154) + layout.rowHeight * layout.level.row + layout.rowHeight / 2;
    s.ClickScreen(CScript::X(150), rowY);   // the level
    s.Wait(5);
    s.Click(595, 540);   // the start hour one up: 7 am
    s.Wait(10);
    s.Click(846, 664);   // NEXT: loading
    s.Wait(200);
    // -- locker: the Firearms category, two presses on the rifle's slot pack it, NEXT --
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);
    s.Click(837, 228);
    s.Click(837, 228);
    s.Wait(5);
    s.Click(846, 664);
    s.Wait(60);
    // -- start position: the pin dragged to the plan's point --
    s.MouseScreen(CScript::X(600), CScript::Y(400));
    s.Wait(2);
    s.Button(1);
    s.Wait(4);
    s.MouseScreen(plan.pinX, plan.pinY);
    s.Wait(4);
    s.Button(0);
    s.Wait(4);
    s.Click(846, 664);   // HUNT
    return {s.text, CScript::X(846), CScript::Y(664)};
}

bool HasLine(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }
}  // namespace

TEST(MilestoneRun, AnnTakesAMooseWithTheRifleFromTheLoginToTheTrophyRoomAndQuits) {
    journey::tagMooseShotPlan plan;
    std::string why;
    ASSERT_TRUE(journey::PlanMooseShot("Moose River Flats", SEED, &plan, &why)) << why;
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0) << "the bundled data has no Moose River Flats";
    ASSERT_GT(layout.rowHeight, 0);
    const tagMenuRoad menus = MenusToTheHunt(layout, plan);

    // The hunt played in this process.
    journey::tagPlayer player;
    player.mooseId = plan.mooseId;
    player.mouseX = menus.huntX;
    player.mouseY = menus.huntY;
    tagProgramRun played;
    {
        CTempUserFolder user;
        played = journey::PlayInProcess(user.Path(), menus.script, &player, SEED, FRAME_TIME);
    }
    ASSERT_TRUE(player.why.empty()) << player.why << "\n" << played.log;
    ASSERT_EQ(played.exitCode, 0) << played.log;
    ASSERT_TRUE(HasLine(played.log, "Congratulations \"Ann\"!")) << played.log;

    // The program binary on a fresh user folder, with one script: the menus and the hunt.
    CTempUserFolder user;
    tagProgramRun run;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        env.Set("KESTRELMARK_SEED", SEED);
        run = RunProgramBinary(user.Path(), {"-debug"}, menus.script + player.lines);
    }
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<int> expected = {0, 1, 2, 4, 8, 21, 9, 19, 14, 18, 15, 6, 4, 2, 15};
    EXPECT_EQ(journey::ScreensOf(run.log), expected) << run.log;
    EXPECT_TRUE(HasLine(run.log, "Congratulations \"Ann\"!")) << "the replayed hunt went otherwise\n" << run.log;

    // The saved player, read back with the player-file reader.
    const std::string bytes = ReadTextFile(user.Path() + "/Profiles/Ann.pro");
    ASSERT_FALSE(bytes.empty()) << run.log;
    CPlayerProfile ann;
    ASSERT_EQ(DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &ann,
                                  nullptr),
              1);
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(ann.selected, 1);
    EXPECT_EQ(ann.location, layout.level.index);
    EXPECT_EQ(ann.firstDayHour, 7);
    EXPECT_EQ(ann.gameTimeMultiplier, 10.0f);
    ASSERT_EQ(ann.startPositions.count(layout.level.index), 1u);
    const CMapPosition pin = ann.startPositions.at(layout.level.index);
    float pinX = 0, pinZ = 0;
    CLocationMap::MapToWorld(plan.width, plan.depth, pin.x, pin.z, &pinX, &pinZ);
    EXPECT_NEAR(pinX, plan.startX, 1.0f);
    EXPECT_NEAR(pinZ, plan.startZ, 1.0f);
    ASSERT_GE(ann.quickHunter, 0);
    ASSERT_LT(ann.quickHunter, static_cast<int>(ann.quickHunters.size()));
    const CHunterRecord& hunter = ann.quickHunters[static_cast<size_t>(ann.quickHunter)];
    ASSERT_EQ(hunter.trophies.size(), 1u) << run.log;
    EXPECT_EQ(hunter.trophies[0].species, "Moose");
    EXPECT_EQ(hunter.trophies[0].weapon, "Bolt-Action .30-06");
    EXPECT_GT(hunter.trophies[0].credits, 0);
    EXPECT_GT(hunter.trophies[0].distance, 0.0f);

    // A second start: Ann is the player, and the location screen shows what she chose.
    CScript again;
    again.At(120);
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
    const std::vector<int> road = {0, 2, 15};
    EXPECT_EQ(journey::ScreensOf(second.log), road) << second.log;
    const std::string after = ReadTextFile(user.Path() + "/Profiles/Ann.pro");
    CPlayerProfile kept;
    ASSERT_EQ(DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(after.data()), after.size(), &kept,
                                  nullptr),
              1);
    EXPECT_EQ(kept.selected, 1);
    EXPECT_EQ(kept.location, ann.location);
    EXPECT_EQ(kept.firstDayHour, 7);
    EXPECT_EQ(kept.gameTimeMultiplier, 10.0f);
    ASSERT_EQ(kept.startPositions.count(layout.level.index), 1u);
    EXPECT_FLOAT_EQ(kept.startPositions.at(layout.level.index).x, pin.x);
    EXPECT_FLOAT_EQ(kept.startPositions.at(layout.level.index).z, pin.z);
}
