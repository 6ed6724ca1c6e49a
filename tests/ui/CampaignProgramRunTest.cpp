#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "tests/app/JourneyScript.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"

namespace {
using journey::CScript;

int Count(const std::string& log, const std::string& text) {
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

CPlayerProfile ReadPlayer(const std::string& folder, const char* name) {
    CPlayerProfile player;
    const std::string bytes = ReadTextFile(folder + "/Profiles/" + name + ".pro");
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(DecodePlayerProfile(name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &player,
                                  nullptr),
              1);
    return player;
}

tagProgramRun RunGame(const std::string& home, const std::string& script) {
    programrun::CScopedEnv env;
    env.Set("KESTRELMARK_FRAME_TIME", "0.02");
    env.Set("KESTRELMARK_SEED", "7");
    return RunProgramBinary(home, {"-debug"}, script);
}

// The campaign hunter as the first run leaves him: renamed, five points on tracking, the
// rifle bought and packed.
void ExpectTheHunterOfTheFirstRun(const CPlayerProfile& cid) {
    ASSERT_EQ(cid.campaignHunters.size(), 1u);
    const CHunterRecord& h = cid.campaignHunters[0];
    EXPECT_EQ(h.name, "Scout");
    EXPECT_EQ(h.skillPoints, 25);
    EXPECT_NEAR(h.abilities[ABILITY_TRACKING], 0.05f, 1e-4f);
    EXPECT_EQ(h.credits, 50);
    ASSERT_EQ(h.items.size(), 1u);
    EXPECT_EQ(h.items[0], "Bolt-Action .30-06");
    EXPECT_EQ(h.selectedItems, std::vector<int>{0});
}
}  // namespace

// The real program, headless, on a fresh user folder: a new player's campaign hunter puts five
// points on tracking, takes a new name, buys the bolt-action rifle in the store, packs it in
// the locker by a double click and hunts Moose River Flats until Escape and Y. A second start
// finds him as he was, and the trophy room loads its models once however often it is visited.
TEST(CampaignProgramRun, TheStoreTheLockerAndTheTrophyRoomOnTheRealProgram) {
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0) << "the bundled data has no Moose River Flats";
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
    s.Click(846, 664);   // HUNT
    s.Wait(150);
    s.Key("1");   // Escape in the hunt
    s.Wait(20);
    s.Key("0x15");   // Y
    s.Wait(200);
    s.Click(893, 730);   // the campaign's BACK
    s.Wait(60);
    s.Click(893, 730);   // QUIT
    s.Wait(20);
    s.Key("0x15");   // Y
    s.Wait(200);
    s.Close();

    CTempUserFolder user;
    const tagProgramRun first = RunGame(user.Path(), s.text);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    const std::vector<int> road = {0, 1, 2, 5, 7, 5, 8, 21, 9, 19, 14, 18, 15, 5, 2, 15};
    EXPECT_EQ(journey::ScreensOf(first.log), road) << first.log;
    EXPECT_NE(first.log.find("Locker: Scout takes Bolt-Action .30-06."), std::string::npos) << first.log;
    ExpectTheHunterOfTheFirstRun(ReadPlayer(user.Path(), "Cid"));

    // The second start: CAMPAIGN, TROPHY ROOM, STATISTICS, back to the trophy room, BACK,
    // BACK, QUIT and Y.
    CScript again;
    again.At(120);
    again.Click(161, 223);   // CAMPAIGN
    again.Wait(60);
    again.Click(568, 730);   // TROPHY ROOM
    again.Wait(60);
    again.Click(484, 692);   // STATISTICS
    again.Wait(60);
    again.Click(893, 730);   // the statistics' BACK: the trophy room
    again.Wait(60);
    again.Click(893, 730);   // the trophy room's BACK: the campaign
    again.Wait(60);
    again.Click(893, 730);   // BACK
    again.Wait(60);
    again.Click(893, 730);   // QUIT
    again.Wait(20);
    again.Key("0x15");   // Y
    again.Wait(200);
    again.Close();
    const tagProgramRun second = RunGame(user.Path(), again.text);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const std::vector<int> shown = {0, 2, 5, 6, 10, 6, 5, 2, 15};
    EXPECT_EQ(journey::ScreensOf(second.log), shown) << second.log;
    EXPECT_EQ(Count(second.log, ">>> Loading trophy models..."), 1) << second.log;
    ExpectTheHunterOfTheFirstRun(ReadPlayer(user.Path(), "Cid"));
}
