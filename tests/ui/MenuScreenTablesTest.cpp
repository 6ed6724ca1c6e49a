/*
 * Checks the rules behind the menu screens as small tables of inputs and expected results, calling
 * static functions of the screen classes instead of opening a screen. The helpers at the top build
 * list boxes, prey entries and player results in one line, so that a case reads as a row.
 * Databases and lists are built inside the tests that use them, and the random generator is seeded
 * right before each draw from it. Some tests are sequences rather than tables: deleting rows and
 * reading the record flag build on the steps before them and must keep their order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "data/AnimalProfile.h"
#include "data/ControlActions.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/backend/null/NullBackend.h"
#include "game/Game.h"
#include "ui/ListBox.h"
#include "ui/UserInterface.h"
#include "ui/LocationMap.h"
#include "ui/screens/HuntSummaryScreen.h"
#include "ui/screens/HunterSkills.h"
#include "ui/screens/LocationScreen.h"
#include "ui/screens/LoginScreen.h"
#include "ui/screens/MainMenuScreen.h"
#include "ui/screens/QuickHuntScreen.h"
#include "ui/screens/StartPositionScreen.h"

namespace {
// Adds the rows as given and then sorts, so expected row indexes must be counted in sorted order,
// not in the order of the braces. The int becomes the item's data, which the login tests use as
// the player id.
void Fill(CListBox& list, const std::vector<std::pair<const char*, int>>& rows) {
    for (const auto& [text, data] : rows) list.AddItem(text, data, 0);
    list.Sort();
}

CPreyEntry Prey(const char* name, int m, int f, int b) {
    CPreyEntry entry;
    // Copies at most one character less than the array holds. For the short names used here
    // strncpy fills the rest with zeros, so the text ends inside the copied part.
    std::strncpy(entry.name, name, sizeof(entry.name) - 1);
    entry.males = m;
    entry.females = f;
    entry.eitherSex = b;
    return entry;
}

// Sets the four values that ranking and the text columns depend on. Gender, weight and the best
// trophy's name keep their defaults, and a test that needs them sets them afterwards.
CPlayerResult Result(const char* name, int trophies, int best, int total) {
    CPlayerResult r;
    r.name = name;
    r.trophies = trophies;
    r.bestTrophyPoints = best;
    r.totalPoints = total;
    return r;
}

// Joins the names in their current order, so one string comparison checks a whole ranking. This
// stays unambiguous because the callers use names of one character.
std::string Names(const std::vector<CPlayerResult>& results) {
    std::string out;
    for (const CPlayerResult& r : results) out += r.name;
    return out;
}
}  // namespace

// A name is refused when it is empty or matches an existing profile without regard to case. Spaces
// count as characters: "Bob " differs from "Bob", and a name of nothing but spaces is accepted.
TEST(LoginTables, NamesThatMayBecomeANewProfile) {
    CDatabase database;
    database.AddPlayer("Bob");
    struct {
        const char* typed;
        int allowed;
    } cases[] = {
        {"", 0}, {"bob", 0}, {"BOB", 0}, {"Bob ", 1}, {"Ann", 1}, {"   ", 1}, {"a b", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CLoginScreen::CanAdd(&database, c.typed), c.allowed) << '"' << c.typed << '"';
}

// A given name takes precedence over the current player: "BOB" with current id 7 gives row 1, not
// Cid's row 2. A given name that matches nothing gives row 0 and does not fall back to the current
// player, as "Nobody" with id 5 shows.
TEST(LoginTables, TheFirstRowByTheCommandLineNameOrTheCurrentPlayer) {
    CListBox list(nullptr);
    Fill(list, {{"Cid", 7}, {"ann", 3}, {"Bob", 5}});   // sorted: ann, Bob, Cid
    struct {
        const char* given;
        int currentId;
        int row;
    } cases[] = {
        {"", 5, 1}, {"", 9, 0}, {"", -1, 0}, {"BOB", 7, 1}, {"cid", -1, 2}, {"Nobody", 5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CLoginScreen::FirstRow(&list, c.given, c.currentId), c.row) << c.given;
    // With no rows there is nothing to fall back to, so the answer is -1 instead of row 0.
    CListBox empty(nullptr);
    EXPECT_EQ(CLoginScreen::FirstRow(&empty, "", 0), -1);
}

// The item data ties a row to its profile, so deleting the selected row must remove the same
// player from the database. Each call works on the list the previous one left behind.
TEST(LoginTables, DeletingFixesTheSelectionUp) {
    CDatabase database;
    const int a = database.AddPlayer("A"), b = database.AddPlayer("B"), c = database.AddPlayer("C");
    CListBox list(nullptr);
    Fill(list, {{"A", a}, {"B", b}, {"C", c}});
    list.SetSelection(2);   // the last row: the new last row is selected
    CLoginScreen::DeleteSelected(&list, &database);
    EXPECT_EQ(database.players.count(c), 0u);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetSelection(), 1);
    list.SetSelection(0);   // a middle row: the same index, now the next profile
    CLoginScreen::DeleteSelected(&list, &database);
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_STREQ(list.GetItemText(0), "B");
    CLoginScreen::DeleteSelected(&list, &database);   // the only row: nothing selected
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(database.players.empty());
    CLoginScreen::DeleteSelected(&list, &database);   // nothing left: nothing happens
}

TEST(LoginTables, StartModesRoute) {
    EXPECT_EQ(CLoginScreen::NextScreenOf(START_MENUS), SCREEN_MAIN_MENU);
    EXPECT_EQ(CLoginScreen::NextScreenOf(START_JOIN), SCREEN_TIPS);
    EXPECT_EQ(CLoginScreen::NextScreenOf(START_LISTEN), SCREEN_LAUNCH_SERVER);
}

TEST(MainMenuTables, TheRenameRule) {
    // The profile being renamed is always "Ann", with "Bob" as the other one. Empty and taken
    // names leave it as it was, and so does its own name in another case. A slash becomes a space,
    // and the last row's 31 characters are cut to 30.
    struct {
        const char* typed;
        const char* after;
    } cases[] = {
        {"", "Ann"}, {"bob", "Ann"}, {"ann", "Ann"}, {"ANN", "Ann"}, {"Annie", "Annie"}, {"a/b", "a b"},
        {"123456789012345678901234567890X", "123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        // A fresh database for each case, since a successful rename would change the starting
        // point of the next one.
        CDatabase database;
        database.AddPlayer("Bob");
        database.SelectPlayer(database.AddPlayer("Ann"));
        CMainMenuScreen::Rename(&database, c.typed);
        EXPECT_EQ(database.GetPlayerProfile()->name, c.after) << c.typed;
    }
}

TEST(QuickHuntTables, DescriptionsAndPaging) {
    // The text is found by the first name in the hunter's name, whatever its case or what follows
    // it. It must not be null here, because building a std::string from a null pointer is
    // undefined.
    EXPECT_EQ(std::string(QuickHunterDescription("Jim \"The Bear\" Hollert")).substr(0, 3), "Jim");
    EXPECT_EQ(std::string(QuickHunterDescription("Jim and Bob")).substr(0, 3), "Jim");
    EXPECT_EQ(std::string(QuickHunterDescription("bob quillock")).substr(0, 3), "Bob");
    EXPECT_EQ(QuickHunterDescription("Hunter"), nullptr);
    struct {
        // Stepping wraps at both ends: forward from 4 of 5 gives 0, back from 0 gives 4. An index
        // past the end, 9 of 5, comes back to the last entry, and a count of 0 gives 0 without
        // dividing by it.
        int index, count, forward, next;
    } steps[] = {{4, 5, 1, 0}, {0, 5, 1, 1}, {0, 5, 0, 4}, {3, 5, 0, 2}, {9, 5, 0, 4}, {0, 0, 1, 0}};
    for (const auto& s : steps) EXPECT_EQ(CQuickHuntScreen::Step(s.index, s.count, s.forward), s.next);
    EXPECT_EQ(HUNTER_SKILL_TEXTS[ABILITY_RESPONSIBILITY].fixed, 1);
    EXPECT_STREQ(WEAPON_SKILL_TEXTS[WEAPON_SKILL_BOW].upperName, "BOW");
}

TEST(LocationTables, BagLimitsCaptionsAndComments) {
    // A nonzero either-sex limit replaces the separate counts, so the 1 male of this entry does
    // not appear.
    EXPECT_EQ(CLocationScreen::BagLimitText({Prey("Moose", 1, 0, 2)}), "Moose - 2 either sex\n");
    EXPECT_EQ(CLocationScreen::BagLimitText({Prey("Moose", 2, 1, 0)}), "Moose - 2 male, 1 female\n");
    // A species with all limits at zero gets no line. When that holds for the whole list the text
    // is empty, which differs from the message for a list without entries.
    EXPECT_EQ(CLocationScreen::BagLimitText({Prey("Wolf", 0, 3, 0), Prey("Trout", 0, 0, 0)}), "Wolf - 3 female\n");
    EXPECT_EQ(CLocationScreen::BagLimitText({Prey("Trout", 0, 0, 0)}), "");
    EXPECT_EQ(CLocationScreen::BagLimitText({}), "(could not find prey on this level)");
    // Hours past 12 have 12 taken off, so 17 becomes 5 pm. Noon itself must stay 12 and already
    // counts as pm.
    const int hours[] = {17, 13, 12, 11, 6};
    const char* captions[] = {"5 pm", "1 pm", "12 pm", "11 am", "6 am"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CLocationScreen::StartHourCaption(hours[i]), captions[i]);

    // Names and values are parallel arrays, matched by index. The first level has the "vlt_CUSTOM"
    // property and shows its comment as it is; a level without that property gets the "[Custom
    // Map]" prefix.
    char* names[] = {const_cast<char*>("vlt_CUSTOM"), const_cast<char*>("Comments")};
    char* values[] = {const_cast<char*>(""), const_cast<char*>("Willows.")};
    CLevelInfo own;
    own.propertyNames = names;
    own.propertyValues = values;
    own.propertyCount = 2;
    EXPECT_EQ(CLocationScreen::CommentsOf(&own), "Willows.");
    CLevelInfo custom = own;
    // Moves both pointers on by one over the same arrays, which drops the first pair and keeps
    // "Comments" matched with its value.
    custom.propertyNames = names + 1;
    custom.propertyValues = values + 1;
    custom.propertyCount = 1;
    EXPECT_EQ(CLocationScreen::CommentsOf(&custom), "[Custom Map] Willows.");
    CLevelInfo bare;
    EXPECT_EQ(CLocationScreen::CommentsOf(&bare), "(could not find comments about this level)");
}

TEST(LocationTables, TheRandomMapSkipsLevelsLeftOutOfTheDraw) {
    char* skip[] = {const_cast<char*>("dont_rand_this_map")};
    char* empty[] = {const_cast<char*>("")};
    CLevelInfo levels[4];
    // Level 2 is the one level without the property, so each draw from 0 to 7 has to end there,
    // including the draws that hit a skipped level first.
    for (int i : {0, 1, 3}) {
        levels[i].propertyNames = skip;
        levels[i].propertyValues = empty;
        levels[i].propertyCount = 1;
    }
    for (int drawn = 0; drawn < 8; ++drawn) EXPECT_EQ(CLocationScreen::RandomLevel(levels, 4, drawn), 2) << drawn;
    levels[2] = levels[0];   // every level left out: the drawn one
    // With nothing left to choose, the draw wraps by the count and stands: 5 over four levels
    // gives 1.
    EXPECT_EQ(CLocationScreen::RandomLevel(levels, 4, 5), 1);
    EXPECT_EQ(CLocationScreen::RandomLevel(levels, 0, 5), -1);
    // With the engine's seeded generator the same seed gives the same map.
    OrvelSrand(7);
    // All four levels are still marked here, so the result follows the drawn number. With a single
    // free level this check would pass for any seed.
    const int first = CLocationScreen::RandomLevel(levels, 4, OrvelRand());
    OrvelSrand(7);
    EXPECT_EQ(CLocationScreen::RandomLevel(levels, 4, OrvelRand()), first);
}

TEST(StartPositionTables, TheMapTransformAndTheEdgeMargin) {
    const float W = 20000.0f, D = 10000.0f;
    float u = 0, v = 0, x = 0, z = 0;
    // The world's origin is the middle of the level and maps to the middle of the picture.
    CLocationMap::WorldToMap(W, D, 0.0f, 0.0f, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // World z grows upwards on the map while v grows downwards: u = 0.5 + 5000/20000 = 0.75 and v
    // = 0.5 - 2500/10000 = 0.25.
    CLocationMap::WorldToMap(W, D, 5000.0f, 2500.0f, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.75f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    CLocationMap::MapToWorld(W, D, 1.0f, 1.0f, &x, &z);   // the bottom-right corner
    // The corner is (10000, -5000). A margin of 1500 on each side brings it to (8500, -3500),
    // which maps back to 0.5 + 0.425 and 0.5 + 0.35.
    CLocationMap::ClampToLevel(W, D, &x, &z);
    EXPECT_FLOAT_EQ(x, 8500.0f);
    EXPECT_FLOAT_EQ(z, -3500.0f);
    CLocationMap::WorldToMap(W, D, x, z, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.925f);
    EXPECT_FLOAT_EQ(v, 0.85f);
    x = -99999.0f, z = 0.0f;   // a level narrower than two margins: the far bound wins
    // Half of 2000 is 1000, so the bounds cross: the lower one is -1000 + 1500 = 500 and the upper
    // one 1000 - 1500 = -500. Applying the upper bound last gives -500.
    CLocationMap::ClampToLevel(2000.0f, 2000.0f, &x, &z);
    EXPECT_FLOAT_EQ(x, -500.0f);
}

// Keys are found without regard to case and the number ends at the first character that does not
// belong to it. A missing key, an empty value and a value that is not a number all read as 0; "x:,
// z:3" must not pick up the 3.
TEST(StartPositionTables, TheStartPosParser) {
    struct {
        const char* text;
        const char* key;
        float value;
    } cases[] = {
        {"x:120.5, z:-40; yaw:300", "x:", 120.5f}, {"x:120.5, z:-40; yaw:300", "z:", -40.0f},
        {"X:7,Z:8", "z:", 8.0f},                   {"yaw:300", "x:", 0.0f},
        {"x:, z:3", "x:", 0.0f},                   {"x:abc", "x:", 0.0f},
        {"", "x:", 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(CLocationMap::StartPositionValue(c.text, c.key), c.value) << c.text;
    EXPECT_FLOAT_EQ(CLocationMap::StartPositionValue(nullptr, "x:"), 0.0f);
    // A number longer than the reader's buffer is read bounded.
    const std::string longText = "x:" + std::string(500, '9');
    // The check is a lower bound, since the exact value depends on how many of the 500 digits are
    // read.
    EXPECT_GT(CLocationMap::StartPositionValue(longText.c_str(), "x:"), 1e30f);
}

// Negative time is the time still to go. The fraction is dropped, not rounded, so -12.6 shows 12
// and the last second shows 0; from 0.0 on the game has begun.
TEST(StartPositionTables, TheCountdown) {
    EXPECT_EQ(CStartPositionScreen::CountdownText(-12.6f), "Game will begin in 12 seconds.");
    EXPECT_EQ(CStartPositionScreen::CountdownText(-0.2f), "Game will begin in 0 seconds.");
    EXPECT_EQ(CStartPositionScreen::CountdownText(0.0f), "Game has begun.");
    EXPECT_EQ(CStartPositionScreen::CountdownText(40.0f), "Game has begun.");
}

// The return value tells whether there is a winner, and the vector is reordered in place so that
// the winner comes first.
TEST(HuntSummaryTables, RankingByGameType) {
    std::vector<CPlayerResult> first = {Result("A", 0, 0, 0), Result("B", 2, 0, 0), Result("C", 1, 0, 0)};
    EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(first, GAME_FIRST_TROPHY), 1);
    EXPECT_EQ(Names(first), "BCA");
    // "2" and "3" tie at 90 points and keep the order they came in, so equal results do not swap
    // places.
    std::vector<CPlayerResult> best = {Result("1", 1, 40, 1), Result("2", 1, 90, 1), Result("3", 1, 90, 1),
                                       Result("4", 0, 0, 0)};
    EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(best, GAME_BEST_TROPHY), 1);
    EXPECT_EQ(Names(best), "2314");
    std::vector<CPlayerResult> none = {Result("X", 0, 0, 0), Result("Y", 0, 0, 0)};
    EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(none, GAME_MOST_POINTS), 0);
    EXPECT_EQ(Names(none), "XY");
    // P wins on 30 points without a trophy. N, at -10, still stands before Z, at 0, so this order
    // is not a plain descending sort by total.
    std::vector<CPlayerResult> most = {Result("N", 1, 5, -10), Result("P", 0, 0, 30), Result("Z", 0, 0, 0)};
    EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(most, GAME_MOST_POINTS), 1);
    EXPECT_EQ(Names(most), "PNZ");
    // A single hunt has no winner and is not reordered, although T is ahead in all three values.
    std::vector<CPlayerResult> single = {Result("S", 3, 3, 3), Result("T", 9, 9, 9)};
    EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(single, GAME_SINGLE), 0);
    EXPECT_EQ(Names(single), "ST");
}

// A negative total marks the hunt as illegal, and it outweighs 4 trophies and 900 points in the
// three competitive game types. If the other hunter has nothing either, nobody wins; one fair
// trophy is enough to take first place.
TEST(HuntSummaryTables, AnIllegalHuntIsNeverTheWinner) {
    for (int type : {GAME_FIRST_TROPHY, GAME_BEST_TROPHY, GAME_MOST_POINTS}) {
        std::vector<CPlayerResult> results = {Result("Cheat", 4, 900, -1), Result("Fair", 0, 0, 0)};
        EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(results, type), 0) << type;
        std::vector<CPlayerResult> mixed = {Result("Cheat", 4, 900, -1), Result("Fair", 1, 10, 10)};
        EXPECT_EQ(CHuntSummaryScreen::SortHuntResults(mixed, type), 1) << type;
        EXPECT_EQ(mixed.front().name, "Fair") << type;
    }
}

TEST(HuntSummaryTables, ColumnsTrophiesAndTexts) {
    const CPlayerResult illegal = Result("N", 2, 50, -5), fair = Result("F", 2, 50, 120);
    // An illegal hunt shows a dash for the count, a dash for the best trophy and the word in the
    // credits column, which join to "--Illegal".
    EXPECT_EQ(CHuntSummaryScreen::TrophyCountText(illegal) + CHuntSummaryScreen::BestTrophyText(illegal) +
                  CHuntSummaryScreen::CreditsText(illegal),
              "--Illegal");
    EXPECT_EQ(CHuntSummaryScreen::TrophyCountText(fair) + "|" + CHuntSummaryScreen::BestTrophyText(fair) + "|" +
                  CHuntSummaryScreen::CreditsText(fair),
              "2|50|120");

    CAnimalProfile moose;
    // Just the entry at index 0 is filled, so gender 0 is the one with a trophy to describe.
    moose.trophyFiles[0] = "Data\\Animals\\Moose\\Trophy.j3d";
    CPlayerResult r = fair;
    r.bestTrophy = "Moose";
    r.gender = 0;
    r.weight = 1019.6f;
    EXPECT_EQ(CHuntSummaryScreen::TrophyDescription(r, &moose), "Moose Male (1020 pounds)");
    struct {
        // Cases without a description: genders other than the filled one, and weights that cannot
        // be shown. NaN needs its own row because it compares false with everything, so a test for
        // negative weights would let it pass.
        int gender;
        float weight;
    } hidden[] = {{1, 500.0f}, {2, 500.0f}, {-3, 500.0f}, {0, -1.0f}, {0, std::numeric_limits<float>::quiet_NaN()},
                  {0, std::numeric_limits<float>::infinity()}};
    for (const auto& h : hidden) {
        r.gender = h.gender;
        r.weight = h.weight;
        EXPECT_EQ(CHuntSummaryScreen::TrophyDescription(r, &moose), "") << h.gender << " " << h.weight;
    }
    EXPECT_EQ(CHuntSummaryScreen::TrophyDescription(fair, nullptr), "");

    int record = 0;
    EXPECT_FLOAT_EQ(CHuntSummaryScreen::TrophyScale(1000.0f, 1000.0f, &record), 1.18f);
    EXPECT_EQ(record, 0);   // exactly at the maximum: no ribbon
    CHuntSummaryScreen::TrophyScale(1001.0f, 1000.0f, &record);
    EXPECT_EQ(record, 1);
    // The flag is still 1 from the call before, so this also checks that the function clears it
    // and does not merely set it.
    EXPECT_FLOAT_EQ(CHuntSummaryScreen::TrophyScale(700.0f, 0.0f, &record), 1.18f);   // no maximum: ratio 1
    EXPECT_EQ(record, 0);

    EXPECT_EQ(CHuntSummaryScreen::RestartText(30.0f), "Restart In 30 Seconds");
    EXPECT_EQ(CHuntSummaryScreen::RestartText(-0.01f), "Restarting...");
    EXPECT_EQ(CHuntSummaryScreen::ChatLine("Ann", "gg"), "[Ann] gg");
    // Names and messages come from players, so percent signs in them must come out as plain text
    // and not act as format codes.
    EXPECT_EQ(CHuntSummaryScreen::ChatLine("%s%n", "%d"), "[%s%n] %d");
    // The limit covers the whole line: "[Ann] " takes 6 of the 255 characters, which leaves 249 of
    // the 400.
    EXPECT_EQ(CHuntSummaryScreen::ChatLine("Ann", std::string(400, 'x').c_str()).size(), 255u);
}

TEST(PlayerActions, EveryDefaultKeyHasTheEnginesName) {
    for (int action = 0; action < CONTROL_ACTION_COUNT; ++action) {
        if (CONTROL_ACTION_KINDS[action] != ACTION_KIND_KEY) continue;
        for (int slot = 0; slot < 2; ++slot) {
            const int code = CONTROL_ACTION_DEFAULTS[action][slot];
            // A negative code is an unbound slot and has no name to look up.
            if (code < 0) continue;
            EXPECT_STRNE(GetScanCodeName(code), "") << CONTROL_ACTION_NAMES[action] << " key " << code;
        }
    }
    EXPECT_STREQ(CONTROL_ACTION_NAMES[ACTION_USE_ITEM], "Use Item/Shoot");
    EXPECT_EQ(CONTROL_ACTION_DEFAULTS[ACTION_USE_ITEM][0], 240);
    EXPECT_EQ(CONTROL_ACTION_DEFAULTS[ACTION_MOUSE_SPEED][0], 25);
}

// A missing or empty setting is accepted and gives 0.0, while a written "0" is refused, so 0.0 can
// stand for no fixed step. Text after the number makes the whole setting invalid.
TEST(ScriptedRuns, TheFixedFrameTimeSetting) {
    struct {
        const char* text;
        int ok;
        double seconds;
    } cases[] = {
        {nullptr, 1, 0.0}, {"", 1, 0.0},   {"0.02", 1, 0.02}, {"1", 1, 1.0},   {"0", 0, 0.0},
        {"-0.5", 0, 0.0},  {"2", 0, 0.0},  {"nan", 0, 0.0},   {"0.02s", 0, 0.0}, {"fast", 0, 0.0},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so an accepted setting that leaves the output
        // unwritten fails.
        double seconds = -1.0;
        EXPECT_EQ(ReadFixedFrameTime(c.text, &seconds), c.ok) << (c.text ? c.text : "(unset)");
        // For a refused setting the output is not checked, so nothing may be assumed about it.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        }
    }
}
