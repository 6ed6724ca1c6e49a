/*
 * Runs a real game object inside a test harness and checks what loading, reusing, changing and
 * unloading a level leave behind. The tests reach the level by two routes: the harness loads one
 * by its display name, while ChangeLevel takes the index stored in the player profile's location
 * and also puts animals in where this side owns them. Results are read back from the game's own
 * members, from the engine's resource table and from the log. Role and settings are put in place
 * before the load they should affect, because much of what is checked is decided while the level
 * loads.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "agents/PathPlanner.h"
#include "data/ConfigBlock.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/DynamicObjectSet.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

namespace {
// Adds up the matches under both log prefixes, so a test need not know which of the two a message
// was written with. A line counts once however often the text occurs in it. Tests compare the
// number before and after a step to prove that the step did, or did not, do its work again.
int CountLog(const std::string& text) {
    int n = 0;
    for (const char* prefix : {"E: ", "D: "})
        for (const std::string& line : LogLines(prefix))
            if (line.find(text) != std::string::npos) ++n;
    return n;
}

// GoogleTest builds a new fixture for each test, so the harness, and the level loaded in it, do
// not carry over from one test to the next.
class LevelTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests use game
    // without checking it. The pointer is fetched after the world data has loaded.
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        game = world.Game();
    }
    CWorldHarness world;
    // Borrowed from the harness; the fixture does not delete it.
    CGame* game = nullptr;
};
}  // namespace

// The file name after the last separator is replaced and the folder part is kept with its
// separator, so "Data\Levels\Pond\level.ter" gives "Data\Levels\Pond\" plus the new name. Both
// kinds of slash count as separators. A path without one has no folder part, so the new name comes
// back alone, however short the path is.
TEST(LevelFiles, SiblingsLieBesideTheLevelFileWhateverItsLength) {
    const struct {
        const char* level;
        const char* expected;
    } table[] = {
        {"Data\\Levels\\Pond\\level.ter", "Data\\Levels\\Pond\\GameMap.tga"},
        {"Data\\Levels\\Pond\\level.xxx", "Data\\Levels\\Pond\\GameMap.tga"},
        {"Data\\Levels\\A Very Long Folder Name\\my_own_level_file.ter", "Data\\Levels\\A Very Long Folder Name\\GameMap.tga"},
        {"lvl.ter", "GameMap.tga"},
        {"x", "GameMap.tga"},
        {"", "GameMap.tga"},
        {"Data/Levels/Unix/level.ter", "Data/Levels/Unix/GameMap.tga"},
    };
    for (const auto& t : table) EXPECT_EQ(LevelSiblingPath(t.level, "GameMap.tga"), t.expected) << t.level;
    // A null level path behaves like an empty one.
    EXPECT_EQ(LevelSiblingPath(nullptr, "Ambient.wav"), "Ambient.wav");
}

TEST_F(LevelTest, ALevelLoadsWithEverythingItNeeds) {
    world.StartLocalHunt();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(world.Load("Test Pond", &progress), 1);
    EXPECT_FLOAT_EQ(progress.load(), 2.0f);   // engine 0..1, scene 0.1, pictures and sound 0.3, animals to 2.0
    EXPECT_EQ(game->GetLevelIndex(), world.LevelIndex("Test Pond"));
    ASSERT_NE(game->GetWorld(), nullptr);
    ASSERT_NE(game->GetTerrain(), nullptr);
    EXPECT_EQ(game->GetMapCellsX(), 128);
    EXPECT_EQ(game->GetMapCellsZ(), 128);
    EXPECT_EQ(game->GetCellSize(), 40.0f);
    CPhysicsLimits limits;
    game->GetPhysics()->GetLimits(&limits);
    EXPECT_EQ(limits.limitsOn, 1);
    EXPECT_EQ(limits.xExtent, 1310.0f);
    EXPECT_EQ(limits.zExtent, 1310.0f);
    EXPECT_EQ(limits.gravity, 100.0f);
    // "Frustrum_Multiplier" 1.2 at full view distance; the far plane follows.
    EXPECT_FLOAT_EQ(game->GetViewDistance(), 1655.0f * 1.2f);
    float nearPlane = 0, farPlane = 0;
    g_pRender->GetClipPlanes(&nearPlane, &farPlane);
    EXPECT_FLOAT_EQ(farPlane, game->GetViewDistance());
    EXPECT_FLOAT_EQ(game->levelResource->GetParameter(), 1.0f);   // tree density 1.0
    // The fixtures have no pictures and no ambient loop: no error, just no handles.
    EXPECT_EQ(game->mapPicture, -1);
    EXPECT_EQ(game->mapTexture, -1);
    EXPECT_EQ(game->GetAmbientSound(), -1);
    // Bushes grow on "Grass"; the reeds' "Marsh" is not a layer of this level.
    CDynamicObjectSet* objects = game->GetDynamicObjects();
    ASSERT_NE(objects, nullptr);
    // Both profiles of the objects file stay in the list. The one whose layer is not found keeps
    // its place with layer -1 and no models, rather than failing the load.
    ASSERT_EQ(objects->profiles.size(), 2u);
    EXPECT_EQ(objects->profiles[0].models.size(), 1u);
    EXPECT_EQ(objects->profiles[0].layers[0].layer, 0);
    EXPECT_TRUE(objects->profiles[1].models.empty());
    EXPECT_EQ(objects->profiles[1].layers[0].layer, -1);
    EXPECT_STREQ(game->dynamicObjectsName, "Data\\Levels\\Pond\\Objects.txt");
    EXPECT_NE(game->GetPathPlanner(), nullptr);
    // Bone records are looked up by the model's file name. The unload tests expect this same
    // lookup to give null afterwards.
    EXPECT_NE(world.Db()->GetModelBonesByName("Data\\Models\\Animal.j3d"), nullptr);
    EXPECT_EQ(CountLog(">>> Level \"Data\\Levels\\Pond\\level.ter\" (Test Pond) loaded."), 1);
    // The absent pictures and sound must not have been counted as errors either.
    EXPECT_EQ(g_pLog->GetErrorCount(), 0);
}

// Reuse is shown in two ways: the pointers stay the same, and the animal files are not logged as
// loaded a second time. The log count matters because a freed object could be replaced by a new
// one at the same address.
TEST_F(LevelTest, TheSameLevelAgainKeepsWhatItLoaded) {
    world.StartLocalHunt();
    ASSERT_EQ(world.Load("Test Pond"), 1);
    COrvelResource* resource = game->levelResource;
    CPathPlanner* planner = game->GetPathPlanner();
    CDynamicObjectSet* objects = game->GetDynamicObjects();
    const int animalLoads = CountLog(">>> Animal \"Deer\" files loaded.");
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(world.Load("Test Pond", &progress), 1);
    // A reused level ends at 3.0, while a full load ends at 2.0, so the value also tells which
    // path was taken.
    EXPECT_FLOAT_EQ(progress.load(), 3.0f);
    EXPECT_EQ(game->levelResource, resource);
    EXPECT_EQ(game->GetPathPlanner(), planner);
    EXPECT_EQ(game->GetDynamicObjects(), objects);
    EXPECT_EQ(CountLog(">>> Animal \"Deer\" files loaded."), animalLoads);
    EXPECT_NE(game->GetWorld(), nullptr);
    EXPECT_EQ(game->GetLevelIndex(), world.LevelIndex("Test Pond"));
}

// The level index goes back to -1 after a failure, so asking for the same level again cannot be
// mistaken for a level already loaded.
TEST_F(LevelTest, AFailedLoadIsNeverReused) {
    world.StartLocalHunt();
    EXPECT_EQ(world.Load("Broken Objects"), 0);
    EXPECT_EQ(CountLog("DYNAMIC OBJECTS: Could not load \"Data\\Scenery\\Missing.j3d\"!"), 1);
    EXPECT_EQ(CountLog(">>> Could not load dynamic objects!"), 1);
    EXPECT_EQ(game->GetLevelIndex(), -1);
    // Nothing half-loaded stays: no set, no name, and the bush loaded before the failure went.
    EXPECT_EQ(game->GetDynamicObjects(), nullptr);
    EXPECT_STREQ(game->dynamicObjectsName, "");
    // A negative id means that no resource of this name is loaded.
    EXPECT_LT(g_pRender->GetResourceByName("Data\\Scenery\\Bush.j3d"), 0);
    // The level resource is still there, but the next try loads anew and fails the same way.
    EXPECT_NE(game->levelResource, nullptr);
    EXPECT_EQ(world.Load("Broken Objects"), 0);
    // The count going from 1 to 2 proves that the second try really loaded the objects again
    // instead of returning an earlier result.
    EXPECT_EQ(CountLog(">>> Could not load dynamic objects!"), 2);
    // And another level loads after it.
    EXPECT_EQ(world.Load("Test Pond"), 1);
    EXPECT_NE(game->GetDynamicObjects(), nullptr);
}

TEST_F(LevelTest, ADedicatedServerLoadsNoPicturesNoSoundAndNoObjects) {
    // With a server object and no local client the game plays the dedicated role, so it has to
    // exist before the load. Path planning is still needed there, as the check on the planner
    // shows.
    g_pGameServer = new CGameServer;
    ASSERT_EQ(world.Load("Test Pond"), 1);
    EXPECT_EQ(game->GetDynamicObjects(), nullptr);
    EXPECT_EQ(game->mapPicture, -1);
    EXPECT_NE(game->GetPathPlanner(), nullptr);
    EXPECT_EQ(game->GetHuntTime(), 0.0f);
    // The game type is set before the load, and the hunt time read after that load starts at -60
    // instead of 0.
    game->SetGameType(GAME_MOST_POINTS);
    ASSERT_EQ(world.Load("Dry Flats"), 1);
    EXPECT_EQ(game->GetHuntTime(), -60.0f);   // the warm-up minute
}

TEST_F(LevelTest, UnloadingReleasesTheLevel) {
    world.StartLocalHunt();
    ASSERT_EQ(world.Load("Test Pond"), 1);
    // Remembered before the unload, which resets the member to -1; the old id is needed below to
    // see that the engine let the resource go.
    const int levelFile = game->levelFile;
    game->UnloadLevel(0);
    EXPECT_EQ(game->GetWorld(), nullptr);
    EXPECT_EQ(game->GetTerrain(), nullptr);
    EXPECT_EQ(game->GetLevelModel(), -1);
    EXPECT_EQ(game->levelFile, -1);
    EXPECT_EQ(game->levelResource, nullptr);
    EXPECT_EQ(game->GetPathPlanner(), nullptr);
    EXPECT_EQ(game->mapTexture, -1);
    EXPECT_EQ(g_pRender->GetResourceObject(levelFile), nullptr);
    EXPECT_EQ(world.Db()->GetModelBonesByName("Data\\Models\\Animal.j3d"), nullptr);
    EXPECT_NE(game->GetDynamicObjects(), nullptr);   // replaced by the next level's
    // Without a level the water search answers -1, for a null point as well as for a real one.
    EXPECT_EQ(game->FindWaterAt(nullptr, 0), -1);
    // This spot lies in the pond while Test Pond is loaded, so the -1 comes from the missing level
    // and not from dry ground.
    const float p[3] = {700, 0, 700};
    EXPECT_EQ(game->FindWaterAt(p, 0), -1);
    EXPECT_EQ(game->GetLevelIndex(), -1);   // the status record reads it
    game->UnloadLevel(0);   // twice is harmless
}

TEST_F(LevelTest, UnloadingTakesTheAnimalsAwayFirstAndKeepsAKeptLevelReusable) {
    world.StartLocalHunt();
    // ChangeLevel has no level name to go by here: it loads the level whose index is in the
    // profile's location.
    world.Db()->GetPlayerProfile()->location = world.LevelIndex("Test Pond");
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    ASSERT_FALSE(game->GetAgentMap()->empty());
    // The way a game client stops: the level is kept for the next load, but no longer current.
    COrvelResource* resource = game->levelResource;
    // With 1 the resource stays for reuse, yet the animals go and the index becomes -1. With 0,
    // further down, the level is released as well.
    game->UnloadLevel(1);
    EXPECT_TRUE(game->GetAgentMap()->empty());
    EXPECT_EQ(game->GetLevelIndex(), -1);
    ASSERT_EQ(world.Load("Test Pond"), 1);
    EXPECT_EQ(game->levelResource, resource);   // reused

    // A full unload with animals registered: they go before their bone records.
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    ASSERT_FALSE(game->GetAgentMap()->empty());
    game->UnloadLevel(0);
    EXPECT_TRUE(game->GetAgentMap()->empty());
    EXPECT_EQ(world.Db()->GetModelBonesByName("Data\\Models\\Animal.j3d"), nullptr);
}

TEST_F(LevelTest, TwoLevelChangesInARowKeepOnePopulation) {
    world.StartLocalHunt();
    // A fixed seed makes the draws repeat, so the two populations can be compared entry by entry.
    game->levelSeed = 4242;
    world.Db()->GetPlayerProfile()->location = world.LevelIndex("Test Pond");
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    std::vector<std::string> first;
    for (auto& [id, agent] : *game->GetAgentMap()) first.push_back(agent->GetTypeName());
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);   // the same level, kept
    std::vector<std::string> second;
    for (auto& [id, agent] : *game->GetAgentMap()) second.push_back(agent->GetTypeName());
    // Had the second change added to the first population instead of replacing it, this list would
    // be longer than the first.
    EXPECT_EQ(second, first);
    world.Db()->GetPlayerProfile()->location = world.LevelIndex("Dry Flats");
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);   // another level, loaded anew
    for (auto& [id, agent] : *game->GetAgentMap()) EXPECT_STREQ(agent->GetTypeName(), "Deer") << id;
}

// The first half compares positions after two full loads; the second half checks how the seed is
// read from the environment and what a refused one leads to.
TEST_F(LevelTest, AFixedSeedGivesTheSamePopulationEachLoad) {
    world.StartLocalHunt();
    world.Db()->GetPlayerProfile()->location = world.LevelIndex("Test Pond");
    // Flattens the positions to three floats for each animal in map order, so one comparison
    // covers their number, order and exact places.
    auto places = [this]() {
        std::vector<float> p;
        for (auto& [id, agent] : *game->GetAgentMap())
            for (int i = 0; i < 3; ++i) p.push_back(agent->GetBody()->GetPosition()[i]);
        return p;
    };
    game->levelSeed = 99;
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    const std::vector<float> first = places();
    // A full unload, so that equal positions come from the seed and not from animals or a level
    // that were kept.
    game->UnloadLevel(0);
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    EXPECT_EQ(places(), first);

    // The seed from the environment: decimal, 0 .. 2^32 - 1; anything else is refused.
    const struct {
        // A null text stands for an unset variable. Unset and empty both give -1, no seed, while
        // -2 marks a text that was refused: 4294967296 is one above the range, and signs, spaces,
        // hex prefixes and trailing letters are not accepted.
        const char* text;
        long long expected;
    } seeds[] = {{nullptr, -1}, {"", -1}, {"0", 0}, {"77", 77}, {"4294967295", 4294967295LL}, {"4294967296", -2},
                 {"-1", -2}, {"12abc", -2}, {" 5", -2}, {"0x10", -2}};
    for (const auto& s : seeds) {
        if (s.text) setenv("KESTRELMARK_SEED", s.text, 1);
        else unsetenv("KESTRELMARK_SEED");
        EXPECT_EQ(LevelSeedFromEnvironment(), s.expected) << (s.text ? s.text : "(unset)");
    }
    // The constructor of CGame reads the variable, so it is set just around the construction of
    // the second game and removed again at once.
    setenv("KESTRELMARK_SEED", "nonsense", 1);
    CGame other;
    unsetenv("KESTRELMARK_SEED");
    EXPECT_EQ(other.levelSeed, -2);
    // The harness built its game earlier, so the refused value is put in by hand. The level change
    // then writes the warning and turns -2 into -1, the value for no seed.
    game->levelSeed = -2;
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    EXPECT_TRUE(LogHas("KESTRELMARK_SEED is not a number from 0 to 4294967295: the clock seeds the draws."));
    EXPECT_EQ(game->levelSeed, -1);
}

// Values outside a range go to its nearest end: hour 20 becomes 17 and hour 3 becomes 6, scale -5
// becomes 1 and 500 becomes 30. NaN has no nearest end, so it gets 10 instead.
TEST_F(LevelTest, HuntClockSettingsFromAProfileAreCheckedWhereTheLevelTakesThem) {
    const int pond = world.LevelIndex("Test Pond");
    const struct {
        float scale;
        int hour;
        float expectedScale;
        int expectedHour;
    } cases[] = {
        {20.0f, 6, 20.0f, 6},  {20.0f, 20, 20.0f, 17}, {20.0f, 3, 20.0f, 6},
        {-5.0f, 9, 1.0f, 9},   {500.0f, 9, 30.0f, 9},  {std::nanf(""), 9, 10.0f, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.hour));
        // After the first case the same level is asked for again, so new clock settings have to
        // take effect on a repeated load too.
        ASSERT_EQ(game->LoadLevel(pond, 1.0f, 1.0f, c.scale, c.hour, nullptr), 1);
        EXPECT_EQ(game->timeScale, c.expectedScale);
        EXPECT_EQ(game->firstDayHour, c.expectedHour);
        // The checked first hour must also be the one the clock starts from.
        game->ResetTimeOfDay();
        EXPECT_EQ(game->GetHour(), c.expectedHour);
    }
    EXPECT_TRUE(LogHas("First hour of the hunt 20 is out of 6..17: 17 is used."));
    EXPECT_TRUE(LogHas("Game time multiplier -5 is out of 1..30: 1 is used."));
    EXPECT_TRUE(LogHas("Game time multiplier nan is out of 1..30: 10 is used."));
}

// Zero, a negative number and a word are all replaced by 1, so the view distance stays at the
// plain 1655 and the load still succeeds.
TEST_F(LevelTest, AViewMultiplierOfNoUseIsRefused) {
    world.StartLocalHunt();
    const struct {
        const char* level;
        const char* text;
    } cases[] = {{"View Zero", "0"}, {"View Negative", "-1.5"}, {"View Words", "far"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(world.Load(c.level), 1);
        game->ApplyViewDistance(1.0f);
        EXPECT_FLOAT_EQ(game->GetViewDistance(), 1655.0f);
        EXPECT_TRUE(LogHas(std::string("Level property Frustrum_Multiplier \"") + c.text +
                           "\" is not a number above 0: 1 is used."));
    }
}

TEST_F(LevelTest, TheSettingsShapeTheLevel) {
    world.StartLocalHunt();
    const struct {
        // The middle values give smaller numbers as the setting rises, and 7, which lies beyond
        // the other three, gives 0.
        int detail;
        float expected;
    } details[] = {{0, 0.5f}, {1, 0.3f}, {2, 0.1f}, {7, 0.0f}};
    // Set before the load, because the optional layer is left out or put in while the level is
    // built.
    g_Config.levelExtras = 0;
    ASSERT_EQ(world.Load("Test Pond"), 1);
    for (const auto& d : details) {
        g_Config.terrainDetail = d.detail;
        // With 0 the terrain takes its detail from the setting; with 1, below, it is 0 whatever
        // the setting says.
        game->SetTerrainDetail(0);
        EXPECT_FLOAT_EQ(game->GetTerrain()->GetDetail(), d.expected) << d.detail;
        game->SetTerrainDetail(1);
        EXPECT_EQ(game->GetTerrain()->GetDetail(), 0.0f);
    }
    bool extras = false;
    // GetNextChild takes no argument, so the place in the list is kept by the world. One walk has
    // to end before another begins.
    for (COrvelModelInstance* c = game->GetWorld()->GetFirstChild(); c; c = game->GetWorld()->GetNextChild())
        extras |= c->GetKind() == KIND_EXTRAS;
    EXPECT_FALSE(extras);   // the lowest detail drops the optional layer
    game->ApplyViewDistance(0.0f);
    // The lowest view setting keeps three quarters of the full distance: 1986 * 0.75 = 1489.5.
    EXPECT_FLOAT_EQ(game->GetViewDistance(), 1655.0f * 1.2f * 0.75f);

    g_Config.levelExtras = 1;
    // Another level goes in between on purpose: Test Pond asked for twice in a row would be kept
    // as it was, without the extras.
    ASSERT_EQ(world.Load("Dry Flats"), 1);
    game->ApplyViewDistance(1.0f);
    EXPECT_FLOAT_EQ(game->GetViewDistance(), 1655.0f);   // no multiplier
    ASSERT_EQ(world.Load("Test Pond"), 1);
    extras = false;
    for (COrvelModelInstance* c = game->GetWorld()->GetFirstChild(); c; c = game->GetWorld()->GetNextChild())
        extras |= c->GetKind() == KIND_EXTRAS;
    EXPECT_TRUE(extras);
}

TEST_F(LevelTest, WaterDepthIsAskedWithoutTouchingThePoint) {
    ASSERT_EQ(world.Load("Test Pond"), 1);
    const CAnimalProfile* trout = world.Db()->GetAnimalProfile("Trout");
    ASSERT_NE(trout, nullptr);
    // The height 123 is an arbitrary mark; the check below fails if the query writes the ground or
    // water height into the caller's point.
    const float centre[3] = {700, 123, 700};
    EXPECT_EQ(game->IsWaterTooDeep(trout, centre), 1);
    EXPECT_EQ(centre[1], 123.0f);
    EXPECT_GE(game->FindWaterAt(centre, 0), 0);
    const float dry[3] = {-700, 5, -700};
    EXPECT_EQ(game->IsWaterTooDeep(trout, dry), 0);
    EXPECT_EQ(dry[1], 5.0f);
    EXPECT_EQ(game->FindWaterAt(dry, 0), -1);
    // Without an animal profile the answer is 0, even at a point that was too deep for the trout.
    EXPECT_EQ(game->IsWaterTooDeep(nullptr, centre), 0);
}

TEST_F(LevelTest, DynamicObjectsAreKeptReplacedOrDropped) {
    world.StartLocalHunt();
    ASSERT_EQ(world.Load("Test Pond"), 1);
    CDynamicObjectSet* objects = game->GetDynamicObjects();
    // The name is compared without regard to case, so this spelling counts as the file already
    // loaded and the set stays the same object.
    EXPECT_EQ(game->LoadDynamicObjects("data\\levels\\pond\\OBJECTS.TXT"), 1);   // the same file
    EXPECT_EQ(game->GetDynamicObjects(), objects);
    // The level's own bush (an extra child) uses the file too: only the profile's load goes.
    COrvelResource* bush = g_pRender->GetResourceObject(g_pRender->GetResourceByName("Data\\Scenery\\Bush.j3d"));
    ASSERT_NE(bush, nullptr);
    EXPECT_EQ(bush->GetLoadCount(), 1);
    // Null asks for no objects at all. It drops the set and counts as a success, while the missing
    // file below gives 0.
    EXPECT_EQ(game->LoadDynamicObjects(nullptr), 1);
    EXPECT_EQ(game->GetDynamicObjects(), nullptr);
    EXPECT_STREQ(game->dynamicObjectsName, "");
    // The pointer can still be read because the level's own child keeps the resource in use. In
    // the failed load above nothing else used the bush, so there it went completely.
    EXPECT_EQ(bush->GetLoadCount(), 0);
    EXPECT_EQ(game->LoadDynamicObjects("Data\\Levels\\Pond\\Nothing.txt"), 0);
    EXPECT_EQ(game->GetDynamicObjects(), nullptr);
    EXPECT_STREQ(game->dynamicObjectsName, "");
}

TEST_F(LevelTest, ChangingLevelFillsItWithAnimalsOnlyWhereTheyAreOwned) {
    world.Db()->GetPlayerProfile()->location = -1;
    // A location of -1 names no level, so the change is refused.
    EXPECT_EQ(game->ChangeLevel(nullptr), 0);
    world.Db()->GetPlayerProfile()->location = world.LevelIndex("Test Pond");
    g_pGameClient = new CGameClient(0);   // a client of a remote server
    // The level itself loads on a remote client, but its animals belong to the server, so the map
    // stays empty.
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    EXPECT_TRUE(game->GetAgentMap()->empty());
    game->StopGame();
    world.StartLocalHunt();
    // Moved away from the first hour, so that the 6 below can come only from a reset.
    game->SetTimeOfDay(14, 30, 0.0f);
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    EXPECT_FALSE(game->GetAgentMap()->empty());
    EXPECT_EQ(game->GetHour(), 6);   // the time of day starts again
}

TEST_F(LevelTest, AFirstMapNoLevelMatchesIsWarnedOf) {
    game->settings.startMode = START_DEDICATED;
    // A part of the name in any case is enough: "pond" finds "Test Pond".
    SafeCopy(game->settings.firstMap, "pond", sizeof(game->settings.firstMap));
    game->ApplyMatchSettings();
    EXPECT_EQ(world.Db()->GetPlayerProfile()->location, world.LevelIndex("Test Pond"));
    // Has to be checked before the second name is tried, which writes this very warning.
    EXPECT_FALSE(LogHas("No level matches -firstmap:"));
    SafeCopy(game->settings.firstMap, "Nowhere", sizeof(game->settings.firstMap));
    game->ApplyMatchSettings();
    EXPECT_EQ(world.Db()->GetPlayerProfile()->location, world.LevelIndex("Test Pond"));   // kept
    EXPECT_TRUE(LogHas("No level matches -firstmap:\"Nowhere\": \"Test Pond\" is hosted first."));
}
