#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "data/PlayerFile.h"
#include "data/PlayerProfile.h"
#include "tests/app/JourneyScript.h"
#include "tests/app/WeaponHuntPlayer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"

// The real program, headless, from the login of a fresh user folder into a quick hunt on
// Moose River Flats with one weapon packed in the locker, a bow or a shotgun, a moose taken
// with it, its trophy, and out. The hunt is scouted and then played in this process (every
// key and mouse event written down with its frame); the program binary replays the menus and
// those events with the same seed and frame time, and the player file it saves, read back,
// holds the trophy with the weapon's name and bonus.

namespace {
using journey::CScript;

// Seeds tried in turn until a hunt played in this process takes its moose with one shot; each
// weapon starts with the one that did last, as a sanitizer build plays every try slowly.
const char* const SEEDS[] = {"5", "6", "7", "8", "9", "10"};
constexpr const char* FRAME_TIME = "0.02";
// Bonus entries of a trophy record: the clean kill's, the compound bow's and the shotgun's.
constexpr int BONUS_CLEAN_KILL = 2, BONUS_COMPOUND_BOW = 4, BONUS_SHOTGUN = 6;

struct tagWeaponRun {
    const char* weapon;
    int categoryClicks;   // the locker's category arrow from the first category to the weapon's
    int slotY;            // design y of the weapon's slot (first column)
    float reach;          // the farthest shot planned, world units
    int bonusEntry, bonus;
    const char* firstSeed;
};
void PrintTo(const tagWeaponRun& c, std::ostream* out) { *out << c.weapon; }

// From the login to HUNT: add Ann, quick hunt, the level at 7 am, the weapon packed, the pin.
std::string MenusToTheHunt(const journey::CLevelLayout& layout, const tagWeaponRun& c, int pinX, int pinY) {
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
    // -- locker: the weapon's category, two presses on its slot pack it, NEXT --
    for (int i = 0; i < c.categoryClicks; ++i) s.Click(1005, 157);
    s.Click(837, c.slotY);
    s.Click(837, c.slotY);
    s.Wait(5);
    s.Click(846, 664);
    s.Wait(60);
    // -- start position: the pin dragged to the plan's point --
    s.MouseScreen(CScript::X(600), CScript::Y(400));
    s.Wait(2);
    s.Button(1);
    s.Wait(4);
    s.MouseScreen(pinX, pinY);
    s.Wait(4);
    s.Button(0);
    s.Wait(4);
    s.Click(846, 664);   // HUNT
    return s.text;
}

// The program in this process on the menus, played from the hunt on by the frame player.
tagProgramRun RunInProcess(const std::string& userFolder, const char* seed, const std::string& menus,
                           journey::tagPlayer* player, void (*framePlayer)(CNullInput*, int)) {
    programrun::CScopedEnv env;
    env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
    env.Set("KESTRELMARK_SEED", seed);
    env.Set("KESTRELMARK_HOME", userFolder);
    env.Set("KESTRELMARK_GAME", KM_GAME_DATA_DIR);
    player->mouseX = CScript::X(846);
    player->mouseY = CScript::Y(664);
    journey::g_player = player;
    journey::g_releases.clear();
    CNullInput::SetFramePlayer(framePlayer);
    const tagProgramRun run = RunStartUpInProcess(userFolder, "-debug", menus);
    CNullInput::SetFramePlayer(nullptr);
    journey::g_player = nullptr;
    return run;
}

bool ReadPlayer(const std::string& folder, CPlayerProfile* out) {
    const std::string bytes = ReadTextFile(folder + "/Profiles/Ann.pro");
    return !bytes.empty() && DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 bytes.size(), out, nullptr) == 1;
}

const CHunterRecord* QuickHunterOf(const CPlayerProfile& p) {
    if (p.quickHunter < 0 || p.quickHunter >= static_cast<int>(p.quickHunters.size())) return nullptr;
    return &p.quickHunters[static_cast<size_t>(p.quickHunter)];
}

bool HasLine(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

class WeaponHuntProgramRun : public ::testing::TestWithParam<tagWeaponRun> {};

// One seed: the scout, then the hunt played in this process from the plan's start. Answers
// whether the moose was taken with one shot; why says where it went otherwise.
struct tagPlayedHunt {
    std::string menus;
    journey::tagPlayer player;
    CPlayerProfile saved;
    std::string why;
};
bool PlayOneSeed(const journey::CLevelLayout& layout, const tagWeaponRun& c, const char* seed, tagPlayedHunt* out) {
    weaponhunt::tagScout scout;
    scout.reach = c.reach;
    {
        journey::tagPlayer player;
        CTempUserFolder user;
        weaponhunt::g_scout = &scout;
        const tagProgramRun run = RunInProcess(user.Path(), seed, MenusToTheHunt(layout, c, CScript::X(511), CScript::Y(364)),
                                               &player, &weaponhunt::Scout);
        weaponhunt::g_scout = nullptr;
        EXPECT_EQ(run.exitCode, 0) << run.log;
    }
    EXPECT_EQ(scout.weapons, std::vector<std::string>{c.weapon}) << "the locker packed another weapon";
    // Right after the spawn the hunter stands, and animals see him at the standing radius.
    EXPECT_EQ(scout.speedRatio, 0.0f);
    EXPECT_GT(scout.standingRadius, 0.0f);
    EXPECT_FLOAT_EQ(scout.moverRadius, scout.standingRadius);
    const weaponhunt::tagPlan& plan = scout.plan;
    if (plan.mooseId < 0) return out->why = plan.why, false;

    out->menus = MenusToTheHunt(layout, c, plan.pinX, plan.pinY);
    out->player = journey::tagPlayer();
    out->player.mooseId = plan.mooseId;
    CTempUserFolder user;
    weaponhunt::g_huntFrames = 0;
    weaponhunt::g_approach = plan.approach;
    const tagProgramRun run = RunInProcess(user.Path(), seed, out->menus, &out->player, &weaponhunt::Play);
    EXPECT_FLOAT_EQ(weaponhunt::g_attention, plan.attention) << "the hunt went otherwise than the scout's";
    EXPECT_EQ(run.exitCode, 0) << run.log;
    if (!out->player.why.empty()) return out->why = out->player.why, false;
    if (out->player.shots != 1) return out->why = std::to_string(out->player.shots) + " shots", false;
    if (!HasLine(run.log, "Congratulations \"Ann\"!")) return out->why = "no trophy", false;
    if (!ReadPlayer(user.Path(), &out->saved)) return out->why = "no player file", false;
    return true;
}
}  // namespace

TEST_P(WeaponHuntProgramRun, AnnTakesAMooseWithTheWeaponAndTheSavedTrophyCarriesItsNameAndBonus) {
    const tagWeaponRun& c = GetParam();
    const journey::CLevelLayout layout("Moose River Flats");
    ASSERT_GE(layout.level.row, 0) << "the bundled data has no Moose River Flats";
    ASSERT_GT(layout.rowHeight, 0);

    tagPlayedHunt hunt;
    const char* seed = nullptr;
    std::string tries;
    std::vector<const char*> seeds = {c.firstSeed};
    for (const char* s : SEEDS)
        if (std::string(s) != c.firstSeed) seeds.push_back(s);
    for (const char* s : seeds) {
        if (PlayOneSeed(layout, c, s, &hunt)) {
            seed = s;
            break;
        }
        tries += std::string("seed ") + s + ": " + hunt.why + "\n";
        ASSERT_FALSE(HasFailure()) << tries;
    }
    ASSERT_NE(seed, nullptr) << tries;
    const journey::tagPlayer& player = hunt.player;
    const CPlayerProfile& played = hunt.saved;

    // The program binary on a fresh user folder, with one script: the menus and the hunt.
    CTempUserFolder user;
    tagProgramRun run;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", FRAME_TIME);
        env.Set("KESTRELMARK_SEED", seed);
        run = RunProgramBinary(user.Path(), {"-debug"}, hunt.menus + player.lines);
    }
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(HasLine(run.log, "Congratulations \"Ann\"!")) << "the replayed hunt went otherwise\n" << run.log;

    // The saved player, read back with the player-file reader.
    CPlayerProfile ann;
    ASSERT_TRUE(ReadPlayer(user.Path(), &ann)) << run.log;
    const CHunterRecord* hunter = QuickHunterOf(ann);
    ASSERT_NE(hunter, nullptr);
    ASSERT_EQ(hunter->trophies.size(), 1u) << run.log;
    const CTrophyRecord& trophy = hunter->trophies[0];
    EXPECT_EQ(trophy.species, "Moose");
    EXPECT_EQ(trophy.weapon, c.weapon);
    EXPECT_EQ(trophy.bonuses[c.bonusEntry], c.bonus);
    EXPECT_EQ(trophy.bonuses[BONUS_CLEAN_KILL], 25) << "one hit did it";
    // From the eye to the hit: on the near side of the body, short of the chest by at most
    // about the moose's half width.
    EXPECT_LT(trophy.distance, player.shotDistance + 0.5f);
    EXPECT_GT(trophy.distance, player.shotDistance - 1.5f);
    EXPECT_GT(trophy.credits, 0);
    // The same trophy as the hunt played in this process.
    const CHunterRecord* same = QuickHunterOf(played);
    ASSERT_NE(same, nullptr);
    ASSERT_EQ(same->trophies.size(), 1u);
    EXPECT_FLOAT_EQ(same->trophies[0].distance, trophy.distance);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(same->trophies[0].bonuses[i], trophy.bonuses[i]) << "bonus " << i;
}

INSTANTIATE_TEST_SUITE_P(BowAndShotgun, WeaponHuntProgramRun,
                         ::testing::Values(tagWeaponRun{"Compound Bow", 1, 228, 500.0f, BONUS_COMPOUND_BOW, 150, "5"},
                                           tagWeaponRun{"Pump Shotgun 12 Gauge", 3, 364, 380.0f, BONUS_SHOTGUN, 75, "10"}),
                         [](const ::testing::TestParamInfo<tagWeaponRun>& info) {
                             return info.index == 0 ? std::string("CompoundBow") : std::string("PumpShotgun");
                         });
