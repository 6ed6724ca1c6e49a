/*
 * Runs CDatabase's loaders and lookups in a headless engine over a fixture tree. Most tests build
 * a CGame with an empty database, call Load for the start-up load, then compare the tables, the
 * exact log lines and the model instances left in the renderer. Failure cases write short profile
 * texts into the user folder and mostly read them with a second, fresh CDatabase, so earlier
 * results do not get in the way. The log and renderer are reached through the globals g_pLog and
 * g_pRender, which the helpers use while the fixture's engine is up. The tests of name expansion
 * and prey values need no engine and are plain tables of input and expected output.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "engine/Systems.h"
#include "tests/support/HeadlessEngine.h"

namespace {
const std::string TREE = std::string(KM_FIXTURES_DIR) + "/data/tree";

// The engine log's lines since the start of the test, without their level prefix.
std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    // The lines are copied into strings of their own before the unlock, so the result stays valid
    // while later calls go on logging.
    CTextBuffer* text = g_pLog->LockText();
    // A line of three characters or fewer becomes an empty string, which keeps line + 3 inside the
    // text. A null line is passed over, so the result can be shorter than GetLineCount.
    for (int i = 0; i < text->GetLineCount(); ++i)
        if (const char* line = text->GetLine(i)) out.emplace_back(std::strlen(line) > 3 ? line + 3 : "");
    g_pLog->UnlockText();
    return out;
}

// Compares whole lines, exactly. It tells that a line has appeared so far, not when or how often;
// tests that care about order walk LogLines themselves.
bool Logged(const std::string& line) {
    for (const std::string& l : LogLines())
        if (l == line) return true;
    return false;
}

// Used as a failure message. gtest evaluates what is streamed into an assertion when it fails, so
// passing checks do not pay for this copy.
std::string AllLog() {
    std::string all;
    for (const std::string& l : LogLines()) all += l + "\n";
    return all;
}

// Writes a file into the user folder, which the game reads before the game folder.
void WriteUserFile(const CHeadlessEngine& engine, const std::string& gamePath, const std::string& text) {
    std::string relative = gamePath;
    // Game paths use backslashes, which a POSIX file system takes as ordinary characters of a
    // name. Without this step "Data\\P.txt" would be one file instead of a file in a folder.
    for (char& c : relative)
        if (c == '\\') c = '/';
    const std::filesystem::path path = engine.Folder().File(relative);
    // An ofstream does not create folders, so the parents have to exist first.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends such as "\r\n" byte for byte, which the preload cases need. The
    // temporary stream closes at the end of the statement, so the file is complete before a loader
    // opens it, and an older file of the same name is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Walks the renderer's list from first to last. The tests use it to show that instances placed to
// read a skeleton are taken out again.
int CountModelInstances() {
    int n = 0;
    for (COrvelModelInstance* m = g_pRender->GetFirstModelInstance(); m; m = g_pRender->GetNextModelInstance()) ++n;
    return n;
}

// A database filled from the fixture tree by the game's own start-up load.
class DatabaseTree : public ::testing::Test {
protected:
    // The width comes first because names are expanded by it as profiles are read: 800 gives
    // "Data\\Art2D\\800". The engine has to be up before the game loads anything.
    void SetUp() override {
        CDatabase::SetUIBaseWidthForTests(800);
        engine = std::make_unique<CHeadlessEngine>(TREE);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, with
        // db still null.
        ASSERT_TRUE(engine->Ok());
        game = std::make_unique<CGame>();
        game->database = new CDatabase;
        db = game->database;
    }
    // Undoes SetUp in reverse: loaded animal files are released while the engine still exists,
    // then the game goes, then the engine.
    void TearDown() override {
        if (db) db->FreeAnimalFiles();
        game.reset();
        engine.reset();
        // The width is static and outlives the fixture, so it is put back to 0 to keep this test's
        // value out of the next one.
        CDatabase::SetUIBaseWidthForTests(0);
    }
    // Gives 1 when the whole load worked. Tests that need an empty database skip it or make one of
    // their own.
    int Load() { return game->LoadGeneralFiles(&progress); }

    // Declared before the game, so that even plain member destruction would take the game down
    // before the engine.
    std::unique_ptr<CHeadlessEngine> engine;
    std::unique_ptr<CGame> game;
    // A second pointer to the database held by game, not an owner.
    CDatabase* db = nullptr;
    std::atomic<float> progress{0.0f};
};
}

TEST_F(DatabaseTree, LoadOrderProgressAndLogLines) {
    ASSERT_EQ(Load(), 1) << AllLog();
    EXPECT_NEAR(progress.load(), 1.0f, 1e-4f);
    // The steps in their order, each announced before it runs.
    const std::vector<std::string> expected = {
        ">>> Loading players...", "*** Player profiles loaded.", ">>> Loading general files...",
        ">>> Loading game variables...", ">>> Looking for available locations...",
        ">>> Loading items...", ">>> Item \"Knife\" loaded.", ">>> Item \"Lamp\" loaded.", ">>> Loading hunters...",
        ">>> Hunter \"Bob\" loaded.", ">>> Hunter \"Sally\" loaded.", ">>> Parsing animals...", ">>> Animal \"Elk\" loaded.",
        ">>> Animal \"Hare\" loaded."};
    const std::vector<std::string> lines = LogLines();
    // Matches a subsequence: at moves on when the next awaited line turns up, and other lines may
    // stand between. If "Lamp" were logged before "Knife", it would be passed over while at is 6,
    // "Knife" would raise at to 7, and the message would name the "Lamp" line as missing.
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < expected.size() && line == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "missing or out of order: " << (at < expected.size() ? expected[at] : "") << "\n" << AllLog();
    bool levelLine = false;
    // rfind with position 0 is a starts-with test. What follows the bracket is left open, so the
    // check does not depend on it.
    for (const std::string& line : lines) levelLine = levelLine || line.rfind("*** Level \"Tiny Meadow\" (", 0) == 0;
    EXPECT_TRUE(levelLine);

    // Two items although the tree also holds a debug item and a second "LAMP": neither is counted.
    // In the same way, the rejected species is not among the two animals.
    EXPECT_EQ(db->GetItemCount(), 2);
    EXPECT_EQ(db->GetAnimalCount(), 2);
    ASSERT_EQ(db->GetLevelCount(), 2);
    // Fatal checks stand before each dereference, so a missing table fails the test instead of
    // crashing the program.
    ASSERT_NE(db->GetAISettings(), nullptr);
    EXPECT_FLOAT_EQ(db->GetAISettings()->values[AI_MAX_MOVER_RADIUS], 60.0f);
    ASSERT_NE(db->GetHunterProfile(), nullptr);
}

TEST_F(DatabaseTree, MendedScanRoadsKeepTheLoadGoing) {
    // The load still answers 1 although one item and one species are dropped below: a bad profile
    // in a scan costs itself, not the whole start-up.
    ASSERT_EQ(Load(), 1) << AllLog();
    // A debug item is left out with a line of its own; the scan goes on.
    EXPECT_TRUE(Logged(">>> Item \"Test Gadget\" is a debug item and was left out (Data\\Items\\Debug\\Profile.txt).")) << AllLog();
    EXPECT_EQ(db->GetItemProfile("Test Gadget"), nullptr);
    // A species with an unknown fatal area is dropped; the others load.
    EXPECT_TRUE(Logged("-> Unknown skeleton area \"Heart\" in FatalAreas, section SKELETON."));
    // A failed profile gives two lines: the reason, marked "->", and then this summary naming the
    // file.
    EXPECT_TRUE(Logged("Error while loading animal profile \"Data\\Animals\\Bad\\Profile.txt\"!"));
    EXPECT_EQ(db->GetAnimalProfile("Wyvern"), nullptr);
    EXPECT_NE(db->GetAnimalProfile("elk"), nullptr);
}

TEST_F(DatabaseTree, LookupsIgnoreCaseAndFirstNameWins) {
    ASSERT_EQ(Load(), 1);
    int id = -1;
    // The second argument receives the id. Ids count from 0 in load order, so "Knife" is 0 and
    // "Lamp" is 1.
    CItemProfile* lamp = db->GetItemProfile("lAmP", &id);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(lamp->type, ITEM_WATCH);   // the first "Lamp", not the later "LAMP" of type Compass
    EXPECT_EQ(db->GetItemProfileById(1), lamp);
    // Loading a profile that is already in the table answers with its existing id, 1, and adds no
    // entry, which the count after it confirms.
    EXPECT_EQ(db->LoadItemProfile("Data\\Items\\Light\\Profile.txt"), 1);
    EXPECT_EQ(db->GetItemCount(), 2);
    EXPECT_EQ(db->GetAnimalProfileById(0), db->GetAnimalProfile("ELK"));
    // An id without a profile gives null, so callers have to test the result.
    EXPECT_EQ(db->GetAnimalProfileById(7), nullptr);
    // "@RD@" names are stored expanded.
    EXPECT_EQ(db->GetItemProfile("Knife")->files[ITEM_FILE_ICON], "Data\\Art2D\\800\\Interface\\Logo.skl");
    EXPECT_GE(db->GetItemProfile("Knife")->fileWidths[ITEM_FILE_MODEL], 0);
    EXPECT_EQ(db->GetItemProfile("Lamp")->fileWidths[ITEM_FILE_MODEL], -1);
}

TEST_F(DatabaseTree, ProfilesAreCheckedAfterTheRead) {
    ASSERT_EQ(Load(), 1);
    const CAnimalProfile* elk = db->GetAnimalProfile("Elk");
    ASSERT_NE(elk, nullptr);
    // The two male dawn weights checked here add up to one: 0.75 + 0.25.
    EXPECT_FLOAT_EQ(elk->behaviourWeights[GENDER_MALE][DAY_DAWN][BEHAVIOUR_ROAM], 0.75f);
    EXPECT_FLOAT_EQ(elk->behaviourWeights[GENDER_MALE][DAY_DAWN][BEHAVIOUR_REST], 0.25f);
    EXPECT_FLOAT_EQ(elk->behaviourWeights[GENDER_FEMALE][DAY_NOON][BEHAVIOUR_EAT], 1.0f);
    // A time of day without weights is reported but does not fail the profile: Load answered 1 and
    // "Elk" is in the table.
    EXPECT_TRUE(Logged("-> Behavior \"Male[noon][...]\" does not define any weight."));
    EXPECT_EQ(elk->footstepSoundsVariations, 0);
    // The start-up load reads profiles, not models. The handle stays -1 until LoadAnimalFiles is
    // called for the species.
    EXPECT_EQ(elk->modelHandles[GENDER_MALE], -1);
    const CWeatherSettings* weather = db->GetWeatherSettings();
    ASSERT_NE(weather, nullptr);
    // -1 stands for no size, which has to be kept apart from a real one: the medium cloud below is
    // checked for 0 or more.
    EXPECT_EQ(weather->cloudWidths[CLOUD_LIGHT1], -1);
    EXPECT_EQ(weather->cloudHeights[CLOUD_LIGHT1], -1);
    EXPECT_GE(weather->cloudWidths[CLOUD_MEDIUM1], 0);
}

TEST_F(DatabaseTree, HunterFilesAreWarningsAndKeepTheirIndexes) {
    ASSERT_EQ(Load(), 1);
    CDatabaseModelLists* models = db->GetHunterModels();
    // The lists run parallel to the hunters, Bob at 0 and Sally at 1. A file that cannot be read
    // leaves a null in its place; leaving it out would shift Sally's entries onto Bob's index.
    ASSERT_EQ(models->hands.size(), 2u);
    ASSERT_EQ(models->models.size(), 2u);
    EXPECT_EQ(models->hands[0], nullptr);       // Bob has no Hands.j3d
    EXPECT_NE(models->models[0], nullptr);
    EXPECT_EQ(models->models[1], nullptr);      // Sally's folder is missing
    EXPECT_TRUE(Logged("-> Could not read hands file \"Data\\Models\\Hands.j3d\" from hunter \"Bob\"."));
    EXPECT_TRUE(Logged("-> Could not read model file \"Data\\Missing\\Model.j3d\" from hunter \"Sally\"."));
    EXPECT_TRUE(Logged("-> Could not read animation file \"Data\\Hunters\\Common\\Anim\\Run.skl\"."));
    ASSERT_NE(models->animations[HUNTER_ANIM_WALK], nullptr);
    // The first index is the animation, the second the hunter. Bob has a model, so walking is
    // translated for him; Sally's model is missing, so her entry is null. Running is null even for
    // Bob because the animation file itself is missing.
    ASSERT_EQ(models->animationIds[HUNTER_ANIM_WALK].size(), 2u);
    EXPECT_NE(models->animationIds[HUNTER_ANIM_WALK][0], nullptr);
    EXPECT_EQ(models->animationIds[HUNTER_ANIM_WALK][1], nullptr);
    EXPECT_EQ(models->animationIds[HUNTER_ANIM_RUN][0], nullptr);
    EXPECT_EQ(CountModelInstances(), 0);   // the skeleton work leaves no model behind
    // A second call answers at once.
    EXPECT_EQ(db->LoadHunterProfile("Data\\Hunters\\Profile.txt", nullptr, 0.3f), 1);
    // Still two, so the repeated call did not append the hunters a second time.
    EXPECT_EQ(models->models.size(), 2u);
}

TEST_F(DatabaseTree, HunterProfileFailures) {
    // Each text parses but fails a later check. In the first, the second General section sets one
    // folder while the two names of the first section remain, hence 2 entries for 1 model.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        // The lists of separate General sections must still describe the same models.
        {"General { Names = A, B; genders = Male, Male; heights = 1, 1; FileBreath = x, y; } General { Folders = f; }",
         "-> Names has 2 entries for 1 models, in GENERAL."},
        {"Physics { MaxVelocity = 10; }", "-> No models defined in GENERAL."},
        {"General { Names = ABCDEFGHIJKLMNOPQRSTUVWXYZ01234; Folders = f; FileBreath = b; genders = Male; heights = 1; }",
         "-> Name too long, exceeding the limit of 30 chars, in GENERAL."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteUserFile(*engine, "Data\\Hunters\\Bad.txt", c.text);
        // A new database for each case, since one that already holds a hunter profile answers at
        // once without reading the file.
        CDatabase fresh;
        EXPECT_EQ(fresh.LoadHunterProfile("Data\\Hunters\\Bad.txt", nullptr, 0.3f), 0);
        EXPECT_TRUE(Logged(c.reason)) << AllLog();
        EXPECT_TRUE(Logged("Error while loading hunter profile \"Data\\Hunters\\Bad.txt\"!"));
        // After a failure the getter gives null, so a half-read profile is not visible to callers.
        EXPECT_EQ(fresh.GetHunterProfile(), nullptr);
    }
    // The edge of the name limit: 26 letters and 4 digits make 30 characters and pass, while the
    // 31 of the last failing case do not. The folder "f" does not exist, but missing hunter files
    // are warnings, so the load still gives 1.
    WriteUserFile(*engine, "Data\\Hunters\\Thirty.txt",
                  "General { Names = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123; Folders = f; FileBreath = b; genders = Male; heights = 1; }");
    CDatabase fresh;
    EXPECT_EQ(fresh.LoadHunterProfile("Data\\Hunters\\Thirty.txt", nullptr, 0.3f), 1);
}

TEST_F(DatabaseTree, LoaderReasonLines) {
    // The item flag picks the loader. A missing type, name or agent type has a reason line of its
    // own, while an unknown value or key gives the general parsing error. Unlike for hunters, a
    // missing file named by an item fails its profile.
    const struct {
        const char* path;
        const char* text;
        const char* reason;
        const char* summary;
        bool item;
    } cases[] = {
        {"Data\\T\\NoType.txt", "General { Name = Thing; }", "-> No item type defined in GENERAL.",
         "Error while loading item profile \"Data\\T\\NoType.txt\"!", true},
        {"Data\\T\\NoName.txt", "General { Type = Watch; }", "-> Missing name in GENERAL.",
         "Error while loading item profile \"Data\\T\\NoName.txt\"!", true},
        {"Data\\T\\BadItem.txt", "General { Type = Spear; }", "-> Profile parsing error.",
         "Error while loading item profile \"Data\\T\\BadItem.txt\"!", true},
        {"Data\\T\\NoFile.txt", "General { Type = Watch; Name = W; File[OVERLAY] = Data\\Nothing.tga; }",
         "-> Could not read filename \"Data\\Nothing.tga\" of type OVERLAY in GENERAL.",
         "Error while loading item profile \"Data\\T\\NoFile.txt\"!", true},
        {"Data\\T\\NoAnim.txt", "General { Type = Watch; Name = W; TPAnim[HUNTER_TURN] = Data\\Nothing.skl; }",
         "-> Could not read third-person animation \"Data\\Nothing.skl\" of type HUNTER_TURN in GENERAL.",
         "Error while loading item profile \"Data\\T\\NoAnim.txt\"!", true},
        {"Data\\T\\NoAnimalName.txt", "Behavior { type = Bird; }", "-> Missing name in GENERAL.",
         "Error while loading animal profile \"Data\\T\\NoAnimalName.txt\"!", false},
        {"Data\\T\\NoAgentType.txt", "General { Name = Ghost; }", "-> No agent type defined in BEHAVIOR.",
         "Error while loading animal profile \"Data\\T\\NoAgentType.txt\"!", false},
        {"Data\\T\\BadAnimal.txt", "General { Name = Ghost; } Senses { Taste = 1; }", "-> Profile parsing error.",
         "Error while loading animal profile \"Data\\T\\BadAnimal.txt\"!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WriteUserFile(*engine, c.path, c.text);
        CDatabase fresh;
        // These loaders return an id, and 0 is a valid id, so failure is -1 here and not the 0 the
        // settings loaders below give.
        EXPECT_EQ(c.item ? fresh.LoadItemProfile(c.path) : fresh.LoadAnimalProfile(c.path), -1);
        EXPECT_TRUE(Logged(c.reason)) << AllLog();
        EXPECT_TRUE(Logged(c.summary));
    }
    CDatabase fresh;
    EXPECT_EQ(fresh.GetAISettings(), nullptr);
    EXPECT_EQ(fresh.LoadAISettings("Data\\T\\None.txt"), 0);
    EXPECT_TRUE(Logged("READING(Data\\T\\None.txt): Profile not found!"));
    EXPECT_TRUE(Logged("Error while loading AI settings profile \"Data\\T\\None.txt\"!"));
    // Settings that failed to load stay null instead of turning into an object of defaults.
    EXPECT_EQ(fresh.GetAISettings(), nullptr);
    WriteUserFile(*engine, "Data\\T\\Weather.txt", "RainAndSnow { File[SNOW] = Data\\NoSnow.tga; }");
    // A weather file that names a missing texture fails as a whole, and the settings stay null as
    // well.
    EXPECT_EQ(fresh.LoadWeatherSettings("Data\\T\\Weather.txt"), 0);
    EXPECT_TRUE(Logged("-> Could not read filename \"Data\\NoSnow.tga\" of type SNOW in RAINANDSNOW."));
    EXPECT_TRUE(Logged("Error while loading weather settings profile \"Data\\T\\Weather.txt\"!"));
    EXPECT_EQ(fresh.GetWeatherSettings(), nullptr);
}

TEST_F(DatabaseTree, PreloadListExpandsResolutionNames) {
    // Overrides the 800 set by SetUp before anything is expanded. TearDown resets it.
    CDatabase::SetUIBaseWidthForTests(640);
    CDatabase fresh;
    ASSERT_EQ(fresh.PreloadFiles("Data\\InGamePreload.txt"), 1) << AllLog();
    // The resource is registered under its expanded name, and a negative answer means it is not
    // loaded. Load is not called in this test, so the 800 variant cannot be there from the
    // start-up.
    EXPECT_GE(g_pRender->GetResourceByName("Data\\Art2D\\640\\Interface\\Logo.skl"), 0);
    EXPECT_LT(g_pRender->GetResourceByName("Data\\Art2D\\800\\Interface\\Logo.skl"), 0);

    // Spaces and tabs before a name are skipped, and the carriage return and the comment in the
    // last case do no harm. A space after a name belongs to it, so "Nod.skl " is looked for with
    // the space and not found.
    const struct {
        const char* text;
        int result;
        const char* line;   // null: no line of its own
    } cases[] = {
        {"", 0, "-> The preload list \"Data\\P.txt\" is missing or empty."},
        {"Data\\Models\\Nod.skl \n", 0, "-> Could not read filename \"Data\\Models\\Nod.skl \" from script \"Data\\P.txt\"."},
        {"/* open", 0, "READING(Data\\P.txt): Syntax error on comments!"},
        {"  \t Data\\Models\\Nod.skl\r\n// done\n", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteUserFile(*engine, "Data\\P.txt", c.text);
        // The same database takes every case in turn: each call reads the list again, whatever the
        // one before gave.
        EXPECT_EQ(fresh.PreloadFiles("Data\\P.txt"), c.result);
        if (c.line) {
            EXPECT_TRUE(Logged(c.line)) << AllLog();
        }
    }
    // A list that does not exist gives the same answer and the same line as an empty one.
    EXPECT_EQ(fresh.PreloadFiles("Data\\NoSuchList.txt"), 0);
    EXPECT_TRUE(Logged("-> The preload list \"Data\\NoSuchList.txt\" is missing or empty."));
}

TEST(DatabaseNames, ResolutionDependentNames) {
    // Widths below 800 use the 640 folder and widths from 800 up the 800 folder, so 799 gives 640
    // and 1024 gives 800. The tag counts in any case, but just at the start of the name and with
    // its closing "@"; otherwise the name comes back unchanged.
    const struct {
        int width;
        const char* in;
        const char* out;
    } cases[] = {
        {800, "@RD@\\Interface\\Logo.tga", "Data\\Art2D\\800\\Interface\\Logo.tga"},
        {1024, "@rd@\\x.tga", "Data\\Art2D\\800\\x.tga"},
        {640, "@Rd@\\Interface\\Logo.tga", "Data\\Art2D\\640\\Interface\\Logo.tga"},
        {799, "@RD@", "Data\\Art2D\\640"},
        {800, "Data\\@RD@.tga", "Data\\@RD@.tga"},
        {800, "@RD", "@RD"},
    };
    for (const auto& c : cases) {
        CDatabase::SetUIBaseWidthForTests(c.width);
        EXPECT_EQ(CDatabase::ExpandName(c.in), c.out);
    }
    // This test has no fixture to reset the static width, so it does so itself.
    CDatabase::SetUIBaseWidthForTests(0);
}

TEST(PreyValue, Grammar) {
    // The name runs up to the bracket: spaces before it go, a space after it stays, as in "Bighorn
    // ". Keys must be capitals, a repeated key takes its last value (M:1, M:3 gives 3), and a
    // value that is no number gives 0. A missing closing bracket is accepted, text after it is
    // ignored, and a number too big for an int stops at 2147483647.
    const struct {
        const char* value;
        const char* name;
        int m, f, b, g, e;
    } cases[] = {
        {"Moose(M:1, F:1, B:0, G:3, E:1)", "Moose", 1, 1, 0, 3, 1},
        {"Bighorn (M:1, F:0, B:1, G:2, E:1)", "Bighorn ", 1, 0, 1, 2, 1},
        {"   Black Bear(G:4)", "Black Bear", 0, 0, 0, 4, 0},
        {"Wolf", "Wolf", 0, 0, 0, 0, 0},
        {"Wolf(m:1, f:2, G:1)", "Wolf", 0, 0, 0, 1, 0},
        {"Elk(M:1, M:3)", "Elk", 3, 0, 0, 0, 0},
        {"Elk(G:2) trailing", "Elk", 0, 0, 0, 2, 0},
        {"Elk(B:x, E:7", "Elk", 0, 0, 0, 0, 7},
        {"(M:1)", "(", 1, 0, 0, 0, 0},
        {"", "", 0, 0, 0, 0, 0},
        {"Elk(M:99999999999)", "Elk", 2147483647, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CPreyEntry e = ParsePreyValue(c.value);
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(e.males, c.m);
        EXPECT_EQ(e.females, c.f);
        EXPECT_EQ(e.eitherSex, c.b);
        EXPECT_EQ(e.groups, c.g);
        EXPECT_EQ(e.extraGroups, c.e);
    }
    const std::string longName(400, 'x');
    // A name of 400 characters is cut to 259, yet the counts behind it are still read: the cut
    // shortens the stored name, not the scan for the bracket.
    EXPECT_EQ(std::strlen(ParsePreyValue((longName + "(G:1)").c_str()).name), 259u);
    EXPECT_EQ(ParsePreyValue((longName + "(G:1)").c_str()).groups, 1);
}

TEST_F(DatabaseTree, LevelsPreyListsAndBagLimits) {
    ASSERT_EQ(Load(), 1);
    // Levels are found by description because their order in the table is not what this test is
    // about. The fatal checks below keep -1 from being used as an index.
    int tiny = -1, second = -1;
    for (int i = 0; i < db->GetLevelCount(); ++i) {
        const std::string name = db->GetLevel(i)->description;
        if (name == "Tiny Meadow") tiny = i;
        if (name == "Second Field") second = i;
    }
    ASSERT_GE(tiny, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(db->GetLevelVehicleRule(tiny), VEHICLE_RULE_NO_VEHICLES);    // "vehicles none", any case
    EXPECT_EQ(db->GetLevelVehicleRule(second), VEHICLE_RULE_ANIMALS);      // a later unknown value leaves it
    ASSERT_EQ(db->GetLevelEntryCount(tiny), 2);
    CPreyEntry elk;
    ASSERT_EQ(db->GetLevelEntry(tiny, 0, &elk), 1);
    EXPECT_STREQ(elk.name, "Elk");
    EXPECT_EQ(elk.GetMaleLimit(), 2);
    EXPECT_EQ(elk.GetFemaleLimit(), 1);
    // The total is not the sum of the two limits: 2 males and 1 female, but 2 animals in all.
    EXPECT_EQ(elk.GetTotalLimit(), 2);
    EXPECT_EQ(elk.groups, 2);
    EXPECT_EQ(elk.extraGroups, 1);
    // Two PREY lines of one species are two entries.
    EXPECT_EQ(db->GetLevelEntryCount(second), 2);
    // Out of range answers nothing, so a bad stored location cannot reach past the table.
    EXPECT_EQ(db->GetLevel(db->GetLevelCount()), nullptr);
    EXPECT_EQ(db->GetLevel(-1), nullptr);
    // A bad index gives 0 from the count, entry and vehicle calls, and null from GetLevel, so
    // callers can pass a stored number and test the answer.
    EXPECT_EQ(db->GetLevelEntryCount(99), 0);
    EXPECT_EQ(db->GetLevelEntry(tiny, 5, &elk), 0);
    EXPECT_EQ(db->GetLevelVehicleRule(99), 0);
    CPlayerProfile player;
    player.location = 12;
    // With two levels, location 12 is out of range and falls back to level 0, while 1 is kept.
    EXPECT_EQ(player.GetLocation(db->GetLevelCount()), 0);
    player.location = 1;
    EXPECT_EQ(player.GetLocation(db->GetLevelCount()), 1);
    // A reload replaces the table.
    EXPECT_EQ(db->LoadLevels("Data\\Levels"), 2);
    // Two entries again, not four: the old prey lists went with the old table.
    EXPECT_EQ(db->GetLevelEntryCount(tiny), 2);
}

TEST_F(DatabaseTree, AnimalFilesLoadAndRelease) {
    ASSERT_EQ(Load(), 1);
    CAnimalProfile* elk = db->GetAnimalProfile("Elk");
    ASSERT_EQ(db->LoadAnimalFiles("Elk"), 1) << AllLog();
    EXPECT_GE(elk->modelHandles[GENDER_MALE], 0);
    EXPECT_EQ(elk->modelHandles[GENDER_FEMALE], -1);   // no female model: no record for it
    ASSERT_EQ(elk->actions[ANIMAL_ACTION_WALK].animations.size(), 1u);
    // Bone records are looked up by model file name, not by species.
    CBoneTranslation* bones = db->GetModelBonesByName("Data\\Models\\Box.j3d");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->model, "Data\\Models\\Box.j3d");
    ASSERT_EQ(bones->animationIds[ANIMAL_ACTION_WALK].size(), 1u);
    EXPECT_NE(bones->animationIds[ANIMAL_ACTION_WALK][0], nullptr);
    EXPECT_EQ(CountModelInstances(), 0);

    // A species named twice in a prey list loads twice and rebuilds its one record.
    ASSERT_EQ(db->LoadAnimalFiles("Elk"), 1);
    // The second load finds the record of the same model and fills it anew, so there is one record
    // with one walk entry.
    EXPECT_EQ(db->modelBones.size(), 1u);
    EXPECT_EQ(db->GetModelBonesByName("Data\\Models\\Box.j3d")->animationIds[ANIMAL_ACTION_WALK].size(), 1u);
    // The profile's own list is not rebuilt: each load appends, so the one walk animation is now
    // there twice.
    EXPECT_EQ(elk->actions[ANIMAL_ACTION_WALK].animations.size(), 2u);

    db->FreeAnimalFiles();
    EXPECT_EQ(elk->modelHandles[GENDER_MALE], -1);
    EXPECT_TRUE(elk->actions[ANIMAL_ACTION_WALK].animations.empty());
    EXPECT_TRUE(db->modelBones.empty());
    // One FreeAnimalFiles is enough after two loads: the animation has left the renderer's
    // resources.
    EXPECT_LT(g_pRender->GetResourceByName("Data\\Models\\Step.skl"), 0);   // released
    // A name that no profile has fails with one line naming it.
    const size_t before = LogLines().size();
    // The name has a space at its end and is not trimmed, so it does not match "Hare".
    // ParsePreyValue keeps such a space, so a prey line written as "Hare (G:1)" would end up here.
    EXPECT_EQ(db->LoadAnimalFiles("Hare "), 0);
    EXPECT_TRUE(Logged("-> No animal profile for the species \"Hare \" of this level's PREY list.")) << AllLog();
    EXPECT_EQ(LogLines().size(), before + 1);
}

TEST_F(DatabaseTree, MissingBoneFailsTheSpeciesAndReleasesTheModel) {
    ASSERT_EQ(Load(), 1);
    // Counted before the call, so the check at the end holds whatever was placed earlier.
    const int instances = CountModelInstances();
    EXPECT_EQ(db->LoadAnimalFiles("Hare"), 0);
    // The bones the model does have are listed so that whoever edits the profile can pick a right
    // name. The lines have to come in this order, though others may stand between.
    const std::vector<std::string> expected = {
        "-> Bone name \"Ears\" not found in model \"Data\\Models\\Box.j3d\".",
        "-> This bone was defined in Bones[Ears], section SKELETON.",
        "-> Bone names available in this model:",
        "->    Root",
        "->    Head",
        "->    Chest",
        "-> Could create models information (bones translations).",
        "Error while loading animal \"Hare\" files (bones translations)",
    };
    const std::vector<std::string> lines = LogLines();
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < expected.size() && line == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << AllLog();
    EXPECT_EQ(CountModelInstances(), instances);   // the placed model went back
}

TEST_F(DatabaseTree, ValidatePlayerItemsShiftsSelections) {
    ASSERT_EQ(Load(), 1);
    // Indexing creates player 40. The records below are copied into it, so the results have to be
    // read from the player and not from the local variables.
    CPlayerProfile& player = db->players[40];
    CHunterRecord campaign;
    campaign.items = {"Knife", "Sling", "lamp", "Spear"};
    // The database knows "Knife" and "Lamp". Position 0 stays 0, 1 and 3 go with "Sling" and
    // "Spear", 2 becomes 1, and 7 and -1 point at nothing and are dropped, which leaves 0 and 1.
    campaign.selectedItems = {0, 1, 2, 3, 7, -1};
    player.campaignHunters.push_back(campaign);
    CHunterRecord quick;
    quick.items = {"Lamp", "Sling"};
    quick.selectedItems = {0, 1, 5};
    player.quickHunters.push_back(quick);
    db->ValidatePlayerItems();
    const CHunterRecord& c = player.campaignHunters[0];
    EXPECT_EQ(c.items, (std::vector<std::string>{"Knife", "lamp"}));
    // The selection of "lamp" follows it from position 2 to 1; the removed ones go.
    EXPECT_EQ(c.selectedItems, (std::vector<int>{0, 1}));
    const CHunterRecord& q = player.quickHunters[0];
    // A quick hunter ends up with the database's two items in their order, including "Knife",
    // which the record did not have. "Lamp" moves from 0 to 1 and its selection with it; 1 and 5
    // are dropped.
    EXPECT_EQ(q.items, (std::vector<std::string>{"Knife", "Lamp"}));
    EXPECT_EQ(q.selectedItems, (std::vector<int>{1}));
}

TEST_F(DatabaseTree, TrophyModelsLoadOnce) {
    ASSERT_EQ(Load(), 1);
    // Set by hand to a model the fixture has, so that one trophy can load.
    db->GetAnimalProfile("Elk")->trophyFiles[GENDER_MALE] = "Data\\Models\\Box.j3d";
    // A plain float, hiding the fixture's atomic of the same name, because LoadTrophyModels is
    // given a float pointer.
    float progress = 0.0f;
    db->LoadTrophyModels(&progress);
    // Progress reaches the end even though some models could not be read.
    EXPECT_FLOAT_EQ(progress, 1.0f);
    EXPECT_EQ(db->trophyModels.size(), 1u);   // the two interface models are not in the fixture
    EXPECT_TRUE(Logged("-> Could not read trophy model file in GENERAL (Data\\Art2D\\Interface\\Kestrel_mark.j3d)."));
    db->LoadTrophyModels(&progress);
    // The second call adds nothing. The list has to be emptied with FreeTrophyModels to start
    // afresh.
    EXPECT_EQ(db->trophyModels.size(), 1u);
    db->FreeTrophyModels();
    EXPECT_TRUE(db->trophyModels.empty());
}
