/*
 * Feeds the game's source settings and profile texts to their readers and checks the records that
 * come back. A test loads a file whole with ReadText, hands the bytes to one reader with a fresh
 * record and a buffered CErrorLog, and goes on to the fields only if the reader returned 1;
 * otherwise the log's text is printed. The animal and item tests also gather names or types over
 * all their files and check the coverage after the loop. The tests share no state but the constant
 * SOURCE path, so their order does not matter.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "data/AISettings.h"
#include "data/AnimalProfile.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "data/TextProfile.h"
#include "data/WeatherSettings.h"
#include "engine/Log.h"
#include "engine/Strings.h"

namespace fs = std::filesystem;

// The bundled profiles read through the readers alone: every file parses and the records
// hold what a hunt needs. (The full load with the engine's files is DatabaseLoadTest.)
namespace {
// Climbs two levels from the fixtures folder, so the content folder must stay beside the fixtures
// folder's parent; moving either one leaves these tests without input.
const std::string SOURCE = std::string(KM_FIXTURES_DIR) + "/../../content/Game/Data";

// Binary mode keeps line ends as they are on disk, so the length given to a reader is the true
// byte count. A file that cannot be opened gives an empty string and no failure here; the reader's
// result has to show it.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The directory iterator gives no fixed order, so callers must not depend on one. It throws if the
// folder does not exist, which fails the test. A folder without profiles gives an empty list and a
// loop that checks nothing; the species and type checks after the loops catch that.
std::vector<fs::path> Profiles(const std::string& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE + "/" + folder))
        if (entry.is_regular_file() && StrICmp(entry.path().filename().c_str(), "Profile.txt") == 0) out.push_back(entry.path());
    return out;
}

// A log that keeps its lines in memory, so that a failed read can print the reader's own messages
// beside the assertion. A new one is made for each profile, which keeps one file's messages out of
// another's.
class CErrorLog {
public:
    // The mode is set before a reader can get the log, because Text finds only what went to the
    // buffer.
    CErrorLog() { log.SetOutputMode(LOG_TO_BUFFER); }
    CLog* Get() { return &log; }
    // Copies the lines out between LockText and UnlockText, so the result stays valid after the
    // unlock. A null line is skipped, since building a std::string from a null pointer is
    // undefined.
    std::string Text() {
        std::string all;
        CTextBuffer* text = log.LockText();
        for (int i = 0; i < text->GetLineCount(); ++i)
            if (text->GetLine(i)) all += std::string(text->GetLine(i)) + "\n";
        log.UnlockText();
        return all;
    }

private:
    CLog log;
};
}

TEST(BundledProfiles, SettingsRead) {
    CErrorLog log;
    const std::string ai = ReadText(SOURCE + "/AISettings.txt");
    CAISettings settings;
    ASSERT_EQ(ReadAISettingsProfileText("AISettings.txt", ai.data(), static_cast<int>(ai.size()), settings, log.Get()), 1)
        << log.Text();
    // The one index left out of the loop may hold zero or less; any setting added to the table
    // later must be above zero or be left out here too.
    for (int i = 0; i < AI_SETTINGS_COUNT; ++i)
        if (i != AI_MAX_MOVER_RADIUS) {
            EXPECT_GT(settings.values[i], 0.0f) << "index " << i << " is not set";
        }
    const std::string weather = ReadText(SOURCE + "/WeatherSettings.txt");
    CWeatherSettings w;
    ASSERT_EQ(ReadWeatherProfileText("WeatherSettings.txt", weather.data(), static_cast<int>(weather.size()), w, log.Get()), 1)
        << log.Text();
    for (const std::string& f : w.cloudFiles) EXPECT_FALSE(f.empty());
}

TEST(BundledProfiles, AnimalsCoverEverySpecies) {
    std::set<std::string> names;
    for (const fs::path& path : Profiles("Animals")) {
        SCOPED_TRACE(path.string());
        CErrorLog log;
        const std::string text = ReadText(path);
        CAnimalProfile p;
        ASSERT_EQ(ReadAnimalProfileText(path.c_str(), text.data(), static_cast<int>(text.size()), p, log.Get()), 1) << log.Text();
        // The insert reports false for a name already in the set, so a profile copied without
        // renaming it fails here; the same set serves the species check at the end.
        EXPECT_TRUE(names.insert(p.name).second) << "two profiles named " << p.name;
        EXPECT_LT(p.agentType, ANIMAL_AGENT_TYPE_COUNT);
        EXPECT_FALSE(p.modelFiles[GENDER_MALE].empty());
        EXPECT_FALSE(p.modelFiles[GENDER_FEMALE].empty());
        for (int g = 0; g < GENDER_COUNT; ++g) {
            EXPECT_LE(p.weightMin[g], p.weightMax[g]);
            EXPECT_GT(p.weightMin[g], 0.0f);
        }
        // A negative index means the name is not in the table, so a misspelt hit area in a profile
        // is caught here.
        for (const std::string& area : p.fatalAreas) EXPECT_GE(FindProfileName(area.c_str(), HIT_AREA_NAMES, HIT_AREA_COUNT), 0);
        EXPECT_FALSE(p.groups.empty());
        if (p.agentType == 1) {
            // A land animal must be able to roam, rest, eat and die.
            for (int a : {ANIMAL_ACTION_WALK, ANIMAL_ACTION_TROT, ANIMAL_ACTION_RUN, ANIMAL_ACTION_STOP, ANIMAL_ACTION_REST,
                          ANIMAL_ACTION_EAT, ANIMAL_ACTION_DIE})
                EXPECT_FALSE(p.actions[a].animFiles.empty()) << ANIMAL_ACTION_NAMES[a];
            // Behaviours with weight need their animations.
            for (int g = 0; g < GENDER_COUNT; ++g)
                for (int t = 0; t < DAY_PERIOD_COUNT; ++t) {
                    // Weights are kept by gender and day period, so a single weight above zero,
                    // say for females in one period only, is enough to require the animation.
                    if (p.behaviourWeights[g][t][BEHAVIOUR_FIGHT] > 0) {
                        EXPECT_FALSE(p.actions[ANIMAL_ACTION_FIGHT].animFiles.empty());
                    }
                    if (p.behaviourWeights[g][t][BEHAVIOUR_HUNT] > 0) {
                        EXPECT_FALSE(p.actions[ANIMAL_ACTION_ATTACK].animFiles.empty());
                    }
                }
            // Both pairs must fall strictly: equal damage for the two outcomes fails as well.
            EXPECT_GT(p.damage[KILLZONE_INSTANTDEATH], p.damage[KILLZONE_RUNSSOME]);
            EXPECT_GT(p.damage[OUTKILLZONE_INSTANTDEATH], p.damage[OUTKILLZONE_RUNSSOME]);
        }
    }
    // Only these names are required; a further species in the data does not fail the test.
    for (const char* species : {"Bighorn", "Black Bear", "Brown Bear", "Caribou", "Moose", "Mountain Goat", "Mountain Lion", "Wolf"})
        EXPECT_TRUE(names.count(species)) << species;
}

TEST(BundledProfiles, ItemsCoverEveryTypeWithAClass) {
    std::set<int> types;
    std::set<std::string> names;
    for (const fs::path& path : Profiles("Items")) {
        SCOPED_TRACE(path.string());
        CErrorLog log;
        const std::string text = ReadText(path);
        CItemProfile p;
        ASSERT_EQ(ReadItemProfileText(path.c_str(), text.data(), static_cast<int>(text.size()), p, log.Get()), 1) << log.Text();
        EXPECT_TRUE(names.insert(p.name).second) << "two items named " << p.name;
        // An ASSERT leaves the whole test, so the first item with a type outside the table also
        // ends the checks of the items after it.
        ASSERT_LT(p.type, ITEM_TYPE_COUNT);
        types.insert(p.type);
        EXPECT_GT(p.reals[ITEM_COST], 0.0f);
        EXPECT_EQ(p.flags[ITEM_DEBUG_ITEM], 0);
        if (p.type == ITEM_BOW || p.type == ITEM_CROSSBOW || p.type == ITEM_SHOTGUN || p.type == ITEM_MUZZLELOADER ||
            (p.type >= ITEM_RIFLE && p.type <= ITEM_BOLT_RIFLE) || p.type == ITEM_LEVER_RIFLE || p.type == ITEM_SINGLE_SHOT_RIFLE) {
            EXPECT_LT(p.weaponSkill, ITEM_WEAPON_SKILL_NONE);
            // With fewer than three points the loop below would prove little, and with one or none
            // it would not run at all.
            ASSERT_GE(p.energyCurve.size(), 3u);
            // Starts at 1 to compare each point with the one before it. Distances 0, 100, 200 with
            // values 50, 40, 30 pass; a repeated distance or a level value fails.
            for (size_t i = 1; i < p.energyCurve.size(); ++i) {
                EXPECT_GT(p.energyCurve[i].distance, p.energyCurve[i - 1].distance);
                EXPECT_LT(p.energyCurve[i].value, p.energyCurve[i - 1].value);   // energy falls off
            }
            // Unlike energy, drop may stay level between points, and an empty drop curve passes.
            for (size_t i = 1; i < p.dropCurve.size(); ++i) EXPECT_GE(p.dropCurve[i].value, p.dropCurve[i - 1].value);
        }
    }
    // Types 0 and 1 are not asked for, nor are the two skipped below. Any other type added to the
    // table needs a bundled item before this passes.
    for (int t = 2; t < ITEM_TYPE_COUNT; ++t) {
        if (t == ITEM_HUNTER_HOLDER || t == ITEM_RECURVE_BOW) continue;
        EXPECT_TRUE(types.count(t)) << "no item of type " << ITEM_TYPE_NAMES[t];
    }
}

TEST(BundledProfiles, HuntersHaveTwoModelsOfEachGender) {
    CErrorLog log;
    const std::string text = ReadText(SOURCE + "/Hunters/Profile.txt");
    CHunterProfile p;
    ASSERT_EQ(ReadHunterProfileText("Profile.txt", text.data(), static_cast<int>(text.size()), p, log.Get()), 1) << log.Text();
    ASSERT_GT(p.modelCount, 0);
    // The lists run parallel, one entry per model, so a model's index must be valid in each of
    // them.
    EXPECT_EQ(p.names.size(), static_cast<size_t>(p.modelCount));
    EXPECT_EQ(p.folders.size(), p.names.size());
    EXPECT_EQ(p.breathFiles.size(), p.names.size());
    EXPECT_EQ(p.heights.size(), p.names.size());
    ASSERT_EQ(p.genders.size(), p.names.size());
    // Tallies the models by gender value; two of each means that at least four models are needed,
    // though the check above asks only for one.
    int count[2] = {0, 0};
    for (int g : p.genders) ++count[g];
    EXPECT_GE(count[0], 2);
    EXPECT_GE(count[1], 2);
    // The default hunter and the quick-hunt characters.
    for (const char* model : {"Bob", "Jim", "Ray", "Sally", "Billy"}) EXPECT_GE(p.FindModel(model), 0) << model;
}
