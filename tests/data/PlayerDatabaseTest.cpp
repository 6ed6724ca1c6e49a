/*
 * Checks how CDatabase keeps player profiles: the defaults of a new player, hunter ranks, key
 * bindings, the choice of the current player, and above all the way to .pro files and back. The
 * file tests make a temporary user folder, write whole or damaged files into it, call LoadPlayers,
 * change the players, call SavePlayers, and then look at both the files and the log. CLogScope
 * replaces g_pLog while it lives, so it has to exist before the database calls whose lines are
 * checked. Two tests use child processes, one to kill a save midway and one to show that nothing
 * but the file carries a player from one run to the next.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "data/ControlActions.h"
#include "data/Database.h"
#include "data/PlayerFile.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

// From PlayerFileTest.cpp.
namespace playertest {
// Declared by hand, so the signatures have to be kept equal to the definitions: a changed
// parameter type shows up as an undefined symbol at link time.
std::string DescribePlayer(const CPlayerProfile& p);
CPlayerProfile MakeRichPlayer();
std::vector<std::string> LogLines(CLog& log);
std::vector<unsigned char> ReadBytes(const std::string& hostPath);
void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes);
}
using namespace playertest;

namespace {
// The environment variable through which RunHelper tells the new process which user folder to work
// in.
const char* const HELPER_HOME = "KM_PLAYER_HELPER_HOME";

// The engine log as the database uses it, kept in memory for the test.
class CLogScope {
public:
    // The old pointer is saved in the initialiser, before the body replaces it. Scopes therefore
    // have to nest, the inner one ending first.
    CLogScope() : previous(g_pLog) {
        log.SetOutputMode(LOG_TO_BUFFER | LOG_DEBUG);
        g_pLog = &log;
    }
    // Without this, g_pLog would point at a log that is about to be destroyed.
    ~CLogScope() { g_pLog = previous; }
    std::vector<std::string> Lines() { return LogLines(log); }
    bool Has(const std::string& line) {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Lets a test claim that nothing went wrong at all, without naming the lines it does not
    // expect.
    int Errors() const { return log.GetErrorCount(); }

private:
    CLog log;
    CLog* previous;
};

// Lists every entry of the folder, not just .pro files, so stray temporary files and subfolders
// would show too. A missing folder gives an empty list because errors go to ec. Sorting is needed
// since directory order is unspecified; by character value "Bert (2).pro" comes before "Bert.pro",
// as a space sorts before a dot.
std::vector<std::string> ProFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes a saved profile would have, so a test can place or damage a file without going through
// SavePlayers.
std::vector<unsigned char> FileOf(const CPlayerProfile& p) {
    std::vector<unsigned char> bytes;
    EncodePlayerProfile(&p, bytes);
    return bytes;
}

CPlayerProfile NamedPlayer(const std::string& name, int selected = 0) {
    CPlayerProfile p;
    InitDefaultPlayer(&p);
    // Set after the defaults, so that InitDefaultPlayer cannot replace either value.
    p.name = name;
    p.selected = selected;
    return p;
}

// Keeps the iteration order of players, which the load tests rely on to check the order in which
// the files were read.
std::vector<std::string> Names(CDatabase& db) {
    std::vector<std::string> out;
    for (const auto& [id, p] : db.players) out.push_back(p.name);
    return out;
}

// Runs one of the helper tests below in a new process of this program.
int RunHelper(const std::string& test, const std::string& home) {
    // The child replaces itself with a fresh run of this program, so memory from the parent is
    // gone and just the environment and the files pass over. If the exec fails, the child leaves
    // with 127 and skips the parent's exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(HELPER_HOME, home.c_str(), 1);
        // The child's own gtest report goes to the null device, where it cannot mix with the
        // parent's. Error output is left alone.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        // The helpers carry the DISABLED_ prefix so that a normal run skips them; it takes both
        // this filter and the flag to run one.
        const std::string filter = "--gtest_filter=PlayerProcessHelper.DISABLED_" + test;
        ::execl("/proc/self/exe", "test_data", "--gtest_also_run_disabled_tests", filter.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A failed fork or wait, or a child ended by a signal, gives -1. Otherwise the result is the
    // exit code, which gtest sets to 0 when the tests passed.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}

TEST(PlayerDefaults, ANewPlayerHasTheDefaultsAndTheFiveCharacters) {
    CDatabase db;
    const int id = db.AddPlayer("Ann");
    db.SelectPlayer(id);
    const CPlayerProfile* p = db.GetPlayerProfile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "Ann");
    EXPECT_EQ(p->snowAndRain, 1);
    EXPECT_EQ(p->dangerousAnimals, 1);
    EXPECT_EQ(p->firstDayHour, 6);
    EXPECT_EQ(p->gameTimeMultiplier, 10.0f);
    EXPECT_EQ(p->gameType, 2);
    EXPECT_EQ(p->publish, 1);
    EXPECT_EQ(p->timeLimit, 20);
    EXPECT_EQ(p->maxPlayers, 10);
    EXPECT_STREQ(p->password, "");
    EXPECT_STREQ(p->serverName, "Unnamed Hunt");
    // Each action has two bindings, and both have to come from the default table.
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) {
        EXPECT_EQ(p->controls[i][0], CONTROL_ACTION_DEFAULTS[i][0]);
        EXPECT_EQ(p->controls[i][1], CONTROL_ACTION_DEFAULTS[i][1]);
    }
    ASSERT_EQ(p->campaignHunters.size(), 1u);
    const CHunterRecord& h = p->campaignHunters[0];
    EXPECT_EQ(h.name, "Hunter");
    EXPECT_EQ(h.model, "Bob");
    EXPECT_EQ(h.skillPoints, 30);
    EXPECT_EQ(h.credits, 1250);
    EXPECT_EQ(h.isQuickHunter, 0);
    EXPECT_TRUE(h.items.empty() && h.trophies.empty());

    // The nine numbers are the five abilities followed by the four weapon skills, which is why the
    // second loop below reads from 5 + i.
    const struct {
        const char* name;
        const char* model;
        float stats[9];
    } quick[] = {
        {"Jim \"The Bear\" Hollert", "Jim", {0.35f, 0.8f, 0.25f, 0.6f, 0, 0.75f, 0.75f, 0.35f, 0.15f}},
        {"Ray \"Gray\" Vandrel", "Ray", {0.55f, 0.35f, 0.5f, 0.6f, 0, 0.75f, 0.15f, 0.35f, 0.75f}},
        {"Sally \"Tracker\" Morrask", "Sally", {0.7f, 0.3f, 0.7f, 0.3f, 0, 0.35f, 0.15f, 0.75f, 0.75f}},
        {"Billy \"The Stick\" Trevane", "Billy", {0.55f, 0.65f, 0.4f, 0.3f, 0, 0.75f, 0.45f, 0.75f, 0.15f}},
        {"Bob Quillock", "Bob", {0.5f, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    ASSERT_EQ(p->quickHunters.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        const CHunterRecord& q = p->quickHunters[static_cast<size_t>(k)];
        EXPECT_EQ(q.name, quick[k].name);
        EXPECT_EQ(q.model, quick[k].model);
        EXPECT_EQ(q.isQuickHunter, 1);
        EXPECT_EQ(q.skillPoints + q.credits + q.hunts, 0);
        // Exact comparison of floats works here because both sides are meant to be the same
        // constants, with no arithmetic between.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(q.abilities[i], quick[k].stats[i]) << k << " " << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q.weaponSkills[i], quick[k].stats[5 + i]) << k << " " << i;
    }

    // A model already present (in any case) is not added twice.
    CPlayerProfile some;
    some.quickHunters.emplace_back();
    // The lower-case "bob" counts as Bob, so the record stays at 0 and the other four follow in
    // their usual order, from Jim at 1 to Billy at 4.
    some.quickHunters[0].model = "bob";
    CreateQuickHunters(&some);
    ASSERT_EQ(some.quickHunters.size(), 5u);
    EXPECT_EQ(some.quickHunters[1].model, "Jim");
    EXPECT_EQ(some.quickHunters[4].model, "Billy");
}

TEST(PlayerDatabase, RanksFromTheTable) {
    CDatabase db;
    // The cases fit skill points counted in hundredths and added to the abilities: 80 points and
    // an ability of 0.8 both give rank 1, and 20 points with five times 0.2 make 1.2 and rank 2.
    // The ends are clamped: -500 points stay at 0, and sums of 4 and 5 both give 9.
    const struct {
        int points;
        float abilities[5];
        int rank;
    } cases[] = {
        {30, {0, 0, 0, 0, 0}, 0},       {0, {0.8f, 0, 0, 0, 0}, 1},      {0, {0.5f, 0.5f, 0.5f, 0.5f, 0}, 4},
        {0, {1, 1, 1, 1, 0}, 9},        {0, {1, 1, 1, 1, 1}, 9},         {79, {0, 0, 0, 0, 0}, 0},
        {80, {0, 0, 0, 0, 0}, 1},       {20, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 2},
        {-500, {0, 0, 0, 0, 0}, 0},     {0, {0.6f, 0.6f, 0.6f, 0.6f, 0}, 5},
    };
    for (const auto& c : cases) {
        CHunterStats s;
        s.skillPoints = c.points;
        std::copy(std::begin(c.abilities), std::end(c.abilities), s.abilities);
        EXPECT_EQ(db.GetHunterRank(&s), c.rank) << c.points << " " << c.abilities[0];
    }
    EXPECT_STREQ(GetHunterRankName(4), "Outdoorsman");
    EXPECT_STREQ(GetHunterRankName(9), "Master Hunter");
    // One past the last rank gives an empty string, not null, so the result can be printed as it
    // is.
    EXPECT_STREQ(GetHunterRankName(10), "");
    EXPECT_EQ(db.GetHunterRank(nullptr), 0);
}

TEST(PlayerDatabase, GrandSlam) {
    CDatabase db;
    for (const char* name : {"Moose", "Caribou", "Wolf", "Duck"}) {
        // Fills the table directly, taking the next free id as the loader would, so no profile
        // files are needed.
        CAnimalProfile& a = db.animals[db.nextAnimalId++];
        a.name = name;
        // strcmp gives 0 for "Duck", so it is the one species without a trophy model. The slam
        // below succeeds without a duck, which shows that such species are not asked for.
        if (std::strcmp(name, "Duck")) a.trophyFiles[GENDER_MALE] = std::string(name) + "Trophy.kmm";
    }
    auto trophy = [](const char* species, int gender, int status = 0) {
        CTrophyRecord t;
        t.species = species;
        t.gender = gender;
        t.status = status;
        return t;
    };
    CHunterRecord all;
    all.trophies = {trophy("moose", 0), trophy("Caribou", 0, 4), trophy("WOLF", 0)};
    CHunterRecord female = all;
    // Index 2 is the wolf. With gender 1 it no longer fills the place of the wolf trophy, although
    // the species is there.
    female.trophies[2].gender = 1;
    CHunterRecord awarded = all;
    // The award is itself stored as a trophy, and its presence is what stops a second one.
    awarded.trophies.push_back(trophy("Grand Slam", 0));
    EXPECT_EQ(db.HasGrandSlam(&all), 1);       // a trophy deleted in the trophy room still counts
    EXPECT_EQ(db.HasGrandSlam(&female), 0);
    EXPECT_EQ(db.HasGrandSlam(&awarded), 0);   // given once
    EXPECT_EQ(db.HasGrandSlam(nullptr), 0);
    // With no animals there is nothing left to miss, so without a rule of its own an empty table
    // would count as complete.
    CDatabase none;
    EXPECT_EQ(none.HasGrandSlam(&all), 0);     // no trophy species, no slam
}

TEST(PlayerDatabase, CurrentHuntAndKeys) {
    CDatabase db;
    EXPECT_EQ(db.GetCurrentHunt(), nullptr);
    db.SelectPlayer(db.AddPlayer("Ann"));
    CPlayerProfile* p = db.GetPlayerProfile();
    ASSERT_NE(p, nullptr);
    p->campaignHunters.resize(3);
    // An index outside the three hunters, on either side, goes to the last one, and the corrected
    // 2 is written back to the profile.
    for (int index : {7, -1}) {
        p->campaignHunter = index;
        EXPECT_EQ(db.GetCurrentHunt(), &p->campaignHunters[2]);
        EXPECT_EQ(p->campaignHunter, 2);
    }
    {
        CGame game;
        g_pGame = &game;
        // Hunt mode 1 takes the hunter from the quick list; without a game, as above, the campaign
        // list is used.
        game.huntMode = 1;
        p->quickHunter = 3;
        EXPECT_EQ(db.GetCurrentHunt(), &p->quickHunters[3]);
        p->quickHunters.clear();
        // An empty list has no last hunter to fall back on, so the answer is null.
        EXPECT_EQ(db.GetCurrentHunt(), nullptr);
        // Cleared while game still exists, because the global would otherwise point at a dead
        // object for the tests that follow.
        g_pGame = nullptr;
    }
    p->campaignHunters.clear();
    EXPECT_EQ(db.GetCurrentHunt(), nullptr);

    db.UnbindKey(0x11);   // W
    // Just the slot holding the key becomes -1; the second binding of the same action is kept.
    EXPECT_EQ(p->controls[ACTION_MOVE_FORWARD][0], -1);
    EXPECT_EQ(p->controls[ACTION_MOVE_FORWARD][1], 0xC8);
    // Puts one key on two actions to show that unbinding clears it from both.
    p->controls[ACTION_ZOOM_IN][1] = 0xC8;
    db.UnbindKey(0xC8);
    EXPECT_EQ(p->controls[ACTION_MOVE_FORWARD][1], -1);
    EXPECT_EQ(p->controls[ACTION_ZOOM_IN][1], -1);
    // The P key's code equals Mouse Speed's 25 and Use Mouse holds 1 (the Esc code): settings stay.
    db.UnbindKey(25);
    db.UnbindKey(1);
    // Some entries of controls hold settings, not key codes, so comparing numbers alone would wipe
    // them; UnbindKey has to know which entries are which.
    EXPECT_EQ(p->controls[ACTION_MOUSE_SPEED][0], 25);
    EXPECT_EQ(p->controls[ACTION_USE_MOUSE][0], 1);
}

TEST(PlayerDatabase, RemovingTheCurrentPlayerLeavesNoneCurrent) {
    CDatabase db;
    const int a = db.AddPlayer("A");
    const int b = db.AddPlayer("B");
    db.SelectPlayer(a);
    ASSERT_NE(db.GetPlayerProfile(), nullptr);
    EXPECT_EQ(db.RemovePlayer(a), 1);
    // Removing the current player leaves none selected; it does not pass the role on to B.
    EXPECT_EQ(db.GetPlayerProfile(), nullptr);
    EXPECT_EQ(db.GetCurrentHunt(), nullptr);
    // An id that is already gone gives 0 and does no harm.
    EXPECT_EQ(db.RemovePlayer(a), 0);
    // Erasing from the map directly, as a screen may, is no danger either.
    db.SelectPlayer(b);
    // The database gets no notice of this, so the getter has to find out by itself that the
    // current entry no longer exists.
    db.players.erase(b);
    EXPECT_EQ(db.GetPlayerProfile(), nullptr);
    EXPECT_EQ(db.GetPlayer("b"), nullptr);
}

TEST(PlayerDatabase, LoadingChoosesTheCurrentPlayer) {
    CTempUserFolder folder;
    CLogScope log;
    const std::string profiles = folder.File("Profiles/");
    {
        CDatabase db;
        // A missing folder counts as no players, not as an error, and the closing log line is
        // still written.
        EXPECT_EQ(db.LoadPlayers("Profiles"), 0);   // no folder at all
        EXPECT_EQ(db.GetPlayerProfile(), nullptr);
        EXPECT_TRUE(log.Has("*** Player profiles loaded."));
    }
    // Two files are saved as selected. "Bert" wins over "Carl" because his file comes first in
    // name order, although it was written second and its name starts in lower case.
    WriteBytes(profiles + "Carl.pro", FileOf(NamedPlayer("Carl", 1)));
    WriteBytes(profiles + "bert.pro", FileOf(NamedPlayer("Bert", 1)));
    WriteBytes(profiles + "Anna.pro", FileOf(NamedPlayer("Anna", 0)));
    WriteBytes(profiles + "notes.txt", {1, 2, 3});
    {
        CDatabase db;
        // Loaded players take their ids from this counter: Anna gets 5, Bert 6 and Carl 7. That is
        // why GetPlayerFile is asked for 6 below.
        db.nextPlayerId = 5;
        EXPECT_EQ(db.LoadPlayers("Profiles\\"), 3);
        EXPECT_EQ(Names(db), (std::vector<std::string>{"Anna", "Bert", "Carl"}));   // name order, any case
        EXPECT_EQ(db.players.begin()->first, 5);
        ASSERT_NE(db.GetPlayerProfile(), nullptr);
        EXPECT_EQ(db.GetPlayerProfile()->name, "Bert");   // the first found saved as selected
        // The path keeps the spelling found on disk, so a later save goes back to the same file.
        EXPECT_STREQ(db.GetPlayerFile(6), "Profiles\\bert.pro");
    }
    fs::remove(profiles + "bert.pro");
    fs::remove(profiles + "Carl.pro");
    {
        CDatabase db;
        EXPECT_EQ(db.LoadPlayers("Profiles\\"), 1);
        ASSERT_NE(db.GetPlayerProfile(), nullptr);   // none saved as selected: the first loaded
        EXPECT_EQ(db.GetPlayerProfile()->name, "Anna");
        // The fallback also marks the player as selected, so the choice is there for the next
        // save.
        EXPECT_EQ(db.GetPlayerProfile()->selected, 1);
    }
    EXPECT_EQ(log.Errors(), 0);
}

TEST(PlayerDatabase, ADamagedFileIsRefusedAndKeptWhileTheOthersLoadAndSave) {
    CTempUserFolder folder;
    CLogScope log;
    const std::string profiles = folder.File("Profiles/");
    WriteBytes(profiles + "Anna.pro", FileOf(NamedPlayer("Anna", 1)));
    std::vector<unsigned char> damaged = FileOf(NamedPlayer("Bert"));
    // Flips one bit in the middle and leaves the length alone, so the damage has to be found from
    // the content.
    damaged[damaged.size() / 2] ^= 0x40;
    WriteBytes(profiles + "Bert.pro", damaged);
    WriteBytes(profiles + "Carl.pro", FileOf(NamedPlayer("Carl")));
    // A few bytes are enough: this file is refused for its version, with a message different from
    // that for damage.
    const std::vector<unsigned char> newer = {20, 0, 0, 0, 0, 0};
    WriteBytes(profiles + "Dora.pro", newer);

    CDatabase db;
    EXPECT_EQ(db.LoadPlayers("Profiles\\"), 2);
    EXPECT_EQ(Names(db), (std::vector<std::string>{"Anna", "Carl"}));
    // Either message will do, because it depends on where the flipped bit lands whether the
    // reading itself breaks or the data is found wrong afterwards.
    EXPECT_TRUE(log.Has("READING(Profiles\\Bert.pro): File corrupted. It could not be read.") ||
                log.Has("READING(Profiles\\Bert.pro): Error while reading this file!"));
    EXPECT_TRUE(log.Has("Error while loading player profile \"Profiles\\Bert.pro\"!"));
    EXPECT_TRUE(log.Has("READING(Profiles\\Dora.pro): New profile version. It could not be read."));

    // A new player named like a file that did not load gets a name of its own.
    db.AddPlayer("Bert");
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);
    // Both refused files are unchanged to the byte: the player may still be able to rescue them.
    // The new Bert therefore went to "Bert (2).pro".
    EXPECT_EQ(ReadBytes(profiles + "Bert.pro"), damaged);
    EXPECT_EQ(ReadBytes(profiles + "Dora.pro"), newer);
    EXPECT_EQ(ProFiles(profiles), (std::vector<std::string>{"Anna.pro", "Bert (2).pro", "Bert.pro", "Carl.pro", "Dora.pro"}));
    EXPECT_TRUE(log.Has("*** Player profiles saved."));
}

TEST(PlayerDatabase, SavingKeepsEveryPlayerInAFileOfItsOwn) {
    CTempUserFolder folder;
    CLogScope log;
    const std::string profiles = folder.File("Profiles/");
    CDatabase db;
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);   // nothing in memory: nothing written
    // With nobody to save, not even the folder is made.
    EXPECT_FALSE(fs::exists(profiles));
    // Names that clean to one file name: characters a file name cannot hold, case, and what
    // lies past the 30th character.
    const std::vector<std::string> names = {"Bob?", "Bob*", "bob ", std::string(30, 'x') + "1",
                                            std::string(30, 'x') + "2", "Ann"};
    for (const std::string& n : names) db.AddPlayer(n.c_str());
    // Ids start at 0 here, so 5 is the sixth name, "Ann".
    db.SelectPlayer(5);
    EXPECT_EQ(db.SavePlayers("Profiles"), 1);
    // As many files as players: names that clean to the same text must not overwrite one another.
    EXPECT_EQ(ProFiles(profiles).size(), names.size());

    CDatabase back;
    EXPECT_EQ(back.LoadPlayers("Profiles\\"), static_cast<int>(names.size()));
    // A multiset, since cleaned names repeat. "Bob?" and "Bob*" both come back as "Bob ", and the
    // two long names both shrink to 30 times x.
    std::multiset<std::string> loaded, expected;
    for (const auto& [id, p] : back.players) loaded.insert(p.name);
    for (const std::string& n : std::vector<std::string>{"Bob ", "Bob ", "bob ", std::string(30, 'x'),
                                                         std::string(30, 'x'), "Ann"})
        expected.insert(n);
    EXPECT_EQ(loaded, expected);
    ASSERT_NE(back.GetPlayerProfile(), nullptr);
    EXPECT_EQ(back.GetPlayerProfile()->name, "Ann");
    int selected = 0;
    // Summing the flags counts the selected players; exactly one may be marked after a load.
    for (const auto& [id, p] : back.players) selected += p.selected;
    EXPECT_EQ(selected, 1);

    // Saved again, every player goes back to its own file: no file more, none less.
    back.GetPlayer("Ann")->campaignHunters[0].credits = 99;
    EXPECT_EQ(back.SavePlayers("Profiles\\"), 1);
    // If saving forgot which file each player came from, the players with equal names would get
    // new numbered files here.
    EXPECT_EQ(ProFiles(profiles).size(), names.size());
    CDatabase third;
    EXPECT_EQ(third.LoadPlayers("Profiles\\"), static_cast<int>(names.size()));
    EXPECT_EQ(third.GetPlayer("ann")->campaignHunters[0].credits, 99);
    EXPECT_EQ(log.Errors(), 0);
}

TEST(PlayerDatabase, OnlyRemovedPlayersLoseTheirFiles) {
    CTempUserFolder folder;
    CLogScope log;
    const std::string profiles = folder.File("Profiles/");
    for (const char* n : {"Anna", "Bert", "Carl"}) WriteBytes(profiles + n + ".pro", FileOf(NamedPlayer(n)));
    CDatabase db;
    ASSERT_EQ(db.LoadPlayers("Profiles\\"), 3);
    db.RemovePlayer(db.players.begin()->first);   // Anna
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);
    // Anna's file goes at the save, since she was loaded from it and is no longer in memory.
    EXPECT_EQ(ProFiles(profiles), (std::vector<std::string>{"Bert.pro", "Carl.pro"}));

    // A player removed and made again under the same name keeps one file.
    const int bert = db.GetPlayer("Bert") ? 1 : 0;
    ASSERT_EQ(bert, 1);
    // The loop has to stop right after the removal, because erasing the entry ends the life of the
    // iterator it runs on.
    for (auto& [id, p] : db.players)
        if (p.name == "Bert") { db.RemovePlayer(id); break; }
    db.AddPlayer("Bert");
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);
    // The old Bert's file is due for deletion while the new Bert wants the same name. The result
    // must be one file, neither lost nor joined by a "Bert (2).pro".
    EXPECT_EQ(ProFiles(profiles), (std::vector<std::string>{"Bert.pro", "Carl.pro"}));

    // Removing every player removes every file that loaded; a file that never loaded stays.
    WriteBytes(profiles + "Dora.pro", {20, 0, 0, 0, 0, 0});
    while (!db.players.empty()) db.RemovePlayer(db.players.begin()->first);
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);
    // Dora's file was put there after the load, so it belongs to no player this database knew, and
    // the save leaves it.
    EXPECT_EQ(ProFiles(profiles), (std::vector<std::string>{"Dora.pro"}));
}

TEST(PlayerDatabase, AFailedWriteKeepsTheLastGoodFile) {
    CTempUserFolder folder;
    CLogScope log;
    const std::string profiles = folder.File("Profiles/");
    CDatabase db;
    db.SelectPlayer(db.AddPlayer("Anna"));
    db.AddPlayer("Bert");
    ASSERT_EQ(db.SavePlayers("Profiles\\"), 1);
    // The exact bytes of the first save, to compare after the failed one.
    const std::vector<unsigned char> good = ReadBytes(profiles + "Anna.pro");

    // One hunter above the limit makes the encoder refuse this player, which stands in for a write
    // that fails.
    db.GetPlayerProfile()->campaignHunters.resize(PLAYER_FILE_MAX_HUNTERS + 1);   // cannot be written
    db.GetPlayer("Bert")->campaignHunters[0].credits = 5;
    // The call still gives 1: a single failing profile is reported in the log, and the rest of the
    // save goes on.
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);
    EXPECT_TRUE(log.Has("WRITING(Profiles\\Anna.pro): Error while writing this file!"));
    EXPECT_TRUE(log.Has("Error while writing player profile \"Profiles\\Anna.pro\"!"));
    EXPECT_EQ(ReadBytes(profiles + "Anna.pro"), good);
    CDatabase back;
    EXPECT_EQ(back.LoadPlayers("Profiles\\"), 2);
    EXPECT_EQ(back.GetPlayer("Anna")->campaignHunters.size(), 1u);
    EXPECT_EQ(back.GetPlayer("Bert")->campaignHunters[0].credits, 5);   // the others were still written
}

TEST(PlayerDatabase, TheFolderSearchStaysInTheFolderAndEnds) {
    CTempUserFolder folder;
    CLogScope log;
    const std::string profiles = folder.File("Profiles/");
    const std::string outside = folder.File("Elsewhere/");
    // Three files should be read: Anna.pro, the Bert.pro inside the folder Old.PRO, and Twin.pro.
    // The search enters a folder when its own name fits the pattern, so Plain is passed by, and
    // Emil.txt does not fit inside.
    WriteBytes(profiles + "Anna.pro", FileOf(NamedPlayer("Anna")));
    WriteBytes(profiles + "Old.PRO/Bert.pro", FileOf(NamedPlayer("Bert")));   // a folder the pattern finds
    WriteBytes(profiles + "Plain/Carl.pro", FileOf(NamedPlayer("Carl")));     // one it does not
    WriteBytes(outside + "Dora.pro", FileOf(NamedPlayer("Dora")));
    WriteBytes(profiles + "Old.PRO/Emil.txt", FileOf(NamedPlayer("Emil")));
    // These links test the limits of the search: one leads out of the folder and the next two lead
    // back into it, which would make a search that follows them go round without end.
    fs::create_directory_symlink(outside, profiles + "Linked.pro");
    fs::create_directory_symlink(profiles, profiles + "Loop.pro");
    fs::create_directory_symlink(profiles + "Old.PRO", profiles + "Old.PRO/Again.pro");
    fs::create_symlink(outside + "Dora.pro", profiles + "Dora.pro");
    fs::create_symlink(profiles + "Anna.pro", profiles + "Twin.pro");   // inside: read

    CDatabase db;
    EXPECT_EQ(db.LoadPlayers("Profiles\\"), 3);
    // The second "Anna" is read through Twin.pro, a link whose target lies within the folder.
    EXPECT_EQ(Names(db), (std::vector<std::string>{"Anna", "Bert", "Anna"}));
    EXPECT_STREQ(db.GetPlayerFile(1), "Profiles\\Old.PRO\\Bert.pro");
    EXPECT_EQ(log.Errors(), 0);

    // Players loaded from the inner folder are saved back there.
    EXPECT_EQ(db.SavePlayers("Profiles\\"), 1);
    // A copy in the outer folder would make Bert appear twice at the next load.
    EXPECT_FALSE(fs::exists(profiles + "Bert.pro"));
    EXPECT_TRUE(fs::exists(outside + "Dora.pro"));
}

TEST(PlayerDatabase, KillingTheProcessWhileSavingLeavesWholeFiles) {
    CTempUserFolder folder;
    const std::string profiles = folder.File("Profiles/");
    // Two states of three players, big enough that a save takes a while.
    CDatabase db;
    for (const char* n : {"Anna", "Bert", "Carl"}) db.AddPlayer(n);
    db.SelectPlayer(0);
    // State 0 gives 400 trophies whose species is 100 times "a", state 1 gives 450 with "b". The
    // states differ in count, text and credits, so a file mixed from both would match neither
    // description.
    auto setState = [&](int state) {
        for (auto& [id, p] : db.players) {
            p.campaignHunters[0].credits = state;
            p.campaignHunters[0].trophies.assign(400 + 50 * static_cast<size_t>(state), CTrophyRecord());
            for (CTrophyRecord& t : p.campaignHunters[0].trophies) t.species = std::string(100, 'a' + state);
        }
    };
    // One set per player, indexed by id, which runs from 0 to 2 in this database.
    std::set<std::string> allowed[3];
    for (int state = 0; state < 2; ++state) {
        setState(state);
        for (auto& [id, p] : db.players) {
            // Set by hand to what a save records for the current player, so that the descriptions
            // match those read back.
            p.selected = id == 0 ? 1 : 0;
            allowed[id].insert(DescribePlayer(p));
        }
    }
    // A complete first save, so that a child killed before it has written anything still leaves
    // three files to load.
    setState(0);
    ASSERT_EQ(db.SavePlayers("Profiles\\"), 1);

    // A fixed seed makes the delays the same sequence in each run.
    OrvelSrand(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child has no way out of this loop; it alternates between the two states until
            // the parent kills it.
            for (int state = 1;; state ^= 1) {
                setState(state);
                db.SavePlayers("Profiles\\");
            }
        }
        ASSERT_GT(pid, 0);
        // Waits about 0.5 to 20.5 milliseconds, so the kills fall on different moments of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + OrvelRand() % 20000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        // A new log each round, so the error count speaks for this load alone.
        CLogScope log;
        CDatabase back;
        ASSERT_EQ(back.LoadPlayers("Profiles\\"), 3) << "round " << round;
        EXPECT_EQ(log.Errors(), 0);
        // Each player has to be wholly in one of the two states. Different players may be in
        // different ones, as the kill can come between two files.
        for (const auto& [id, p] : back.players)
            EXPECT_EQ(allowed[id].count(DescribePlayer(p)), 1u) << "round " << round << " player " << id;
        // A killed save can leave a temporary file behind. It is removed so that the next round
        // starts with just the profiles. The names were copied beforehand, so deleting does not
        // disturb the loop.
        for (const std::string& name : ProFiles(profiles))
            if (name.find(".tmp-") != std::string::npos) fs::remove(profiles + name);
    }
}

TEST(PlayerDatabase, APlayerSavedInOneProcessIsTheSameInTheNext) {
    CTempUserFolder folder;
    // The first process has ended before the second starts, so the file on disk is the one link
    // between them.
    ASSERT_EQ(RunHelper("SaveRichPlayer", folder.Path()), 0);
    ASSERT_EQ(RunHelper("DescribeLoadedPlayers", folder.Path()), 0);
    std::ifstream in(folder.File("description.txt"));
    // The extra brackets around the first argument keep the line from being read as a function
    // declaration.
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(description, DescribePlayer(MakeRichPlayer()));
}

// The two halves of the test above, each run in a process of its own.
TEST(PlayerProcessHelper, DISABLED_SaveRichPlayer) {
    const char* home = std::getenv(HELPER_HOME);
    ASSERT_NE(home, nullptr);
    // Points the user folder at the parent's temporary one. It has to come before the database is
    // used, since paths such as "Profiles\\" are resolved against it.
    CDisk::SetRoots(KM_GAME_DATA_DIR, home);
    CDatabase db;
    const int id = db.AddPlayer("Rich Hunter");
    // AddPlayer gives the entry its id; the whole profile is then replaced, name included, so the
    // file holds exactly what the parent compares with.
    db.players[id] = MakeRichPlayer();
    db.SelectPlayer(id);
    ASSERT_EQ(db.SavePlayers("Profiles\\"), 1);
}

TEST(PlayerProcessHelper, DISABLED_DescribeLoadedPlayers) {
    const char* home = std::getenv(HELPER_HOME);
    ASSERT_NE(home, nullptr);
    CDisk::SetRoots(KM_GAME_DATA_DIR, home);
    CDatabase db;
    ASSERT_EQ(db.LoadPlayers("Profiles\\"), 1);
    // The text is the result handed back to the parent, whose RunHelper sees just an exit code.
    // The temporary stream closes here, so the file is complete when the process ends.
    std::ofstream(std::string(home) + "/description.txt") << DescribePlayer(*db.GetPlayerProfile());
}
