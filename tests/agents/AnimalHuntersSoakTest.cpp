// Game minutes of a bundled level with its whole population and two hunters standing among
// the animals, with dangerous animals on: the senses find the hunters, predators may strike,
// and every animal stays where it belongs with no escape or attack outliving its time.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/AISettings.h"
#include "data/PlayerProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/Strings.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "tests/agents/HuntersAmongAnimals.h"
#include "tests/game/WorldFixture.h"

namespace {
// Runs while the tests are being registered, before any world exists, so it reads the level files
// directly. A levels folder that can't be opened gives an empty list instead of an exception.
std::vector<std::string> LevelDescriptions() {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(KM_GAME_DATA_DIR) / "Data" / "Levels";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path() / "level.ter");
        std::string line;
        while (std::getline(in, line)) {
            // Matches only at the start of the line. The prefix is 13 characters long, so the name
            // starts at index 13: for description "Elk Ridge" the closing quote is at 22 and
            // substr takes 9 characters.
            if (line.rfind("description \"", 0) != 0) continue;
            const size_t end = line.find('"', 13);
            if (end != std::string::npos) names.push_back(line.substr(13, end - 13));
            break;
        }
    }
    // Directory order is unspecified; sorting keeps the order of the tests the same on every
    // machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Sanitizers run in fewer, longer frames, and over less game time: a frame with hunters among
// a whole population costs them many times what it costs a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kClockRate = 4;
constexpr int kMinutes = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The query sits in a nested #if because a compiler without
// it can't parse the call, even behind a defined() test.
constexpr int kClockRate = 4;
constexpr int kMinutes = 1;
#else
constexpr int kClockRate = 1;
constexpr int kMinutes = 10;
#endif
#else
constexpr int kClockRate = 1;
constexpr int kMinutes = 10;
#endif

// True only for an animal killer whose attack list holds the prey's type name, ignoring case. A
// null killer or a hunter gives false, and the type is checked before the cast.
bool NamesPrey(CAgent* killer, CAnimal* prey) {
    if (!killer || killer->GetType(1) != AGENT_ANIMAL) return false;
    const auto& list = static_cast<CAnimal*>(killer)->GetProfile()->attack;
    for (const std::string& name : list)
        if (EqualNoCase(name, prey->GetTypeName())) return true;
    return false;
}

// Where an animal is, against where its kind belongs; "" when it is there.
std::string Misplaced(CGame* game, CAnimal* animal, const CPhysicsLimits& limits) {
    const float* p = animal->GetBody()->GetPosition();
    // Must come first: every comparison with NaN is false, so a lost position would pass the range
    // checks below.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return "lost its position";
    if (std::fabs(p[0]) > limits.xExtent || std::fabs(p[2]) > limits.zExtent) return "left the area";
    const float ground = game->GetTerrainHeight(p[0], p[2], 0);
    const int type = animal->GetType(-1);
    if (type == AGENT_BIRD) return p[1] < ground ? "flies under the ground" : "";
    if (animal->GetProfile()->createOnWater) {
        // The result is used as a child index in the world, negative when there is no water at the
        // point. That child's surface height is the upper bound for the animal.
        const int w = game->FindWaterAt(p, 0.0f);
        COrvelModelInstance* area = w >= 0 ? game->GetWorld()->GetChild(w) : nullptr;
        if (!area) return "is out of its water";
        if (p[1] < ground - 0.01f || p[1] > area->GetSurfaceHeight() + 0.01f) return "is not in its water";
        return "";
    }
    if (animal->IsSwimming()) return "";
    // Checked every second: the feet may stand on a rock, or be in the air over a drop for a
    // moment, but never under the ground nor high above it.
    const float feet = p[1] - animal->GetBody()->GetState()->eyeHeight;
    // The body position is at eye height, hence the subtraction above. With the ground at 100,
    // feet at 99.4 fail and feet at 119 pass.
    if (feet - ground < -0.5f || feet - ground > 20.0f)
        return "does not stand on the ground (" + std::to_string(feet - ground) + ")";
    return "";
}
}  // namespace

class AnimalHuntersSoak : public ::testing::TestWithParam<std::string> {};

TEST_P(AnimalHuntersSoak, AnimalsLiveAmongTwoHunters) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    world.Db()->SelectPlayer(world.Db()->AddPlayer("Tester"));
    ASSERT_NE(world.Db()->GetCurrentHunt(), nullptr);
    world.Db()->GetPlayerProfile()->dangerousAnimals = 1;
    world.StartLocalHunt();
    const int level = world.LevelIndex(GetParam().c_str());
    ASSERT_GE(level, 0);
    // Fixed for each level, so level 3 runs with 5203; the trace prints it with any failure so
    // that the run can be repeated.
    const long long seed = 5200 + level;
    SCOPED_TRACE("KESTRELMARK_SEED=" + std::to_string(seed));
    // Taken before the level change, so errors logged while the level loads count against the test
    // too.
    const int errorsBefore = g_pLog->GetErrorCount();
    world.Db()->GetPlayerProfile()->location = level;
    game->levelSeed = seed;
    ASSERT_EQ(game->ChangeLevel(nullptr), 1);
    game->timeScale = static_cast<float>(kClockRate);
    ASSERT_EQ(game->SetTimeOfDay(9, 0, 0.0f), 1);

    // The hunters stand beside two land animals: among them, where the senses look.
    const std::vector<int> hunters = PlaceHuntersAmongAnimals(game, world.Db(), 60.0f);
    ASSERT_EQ(hunters.size(), 2u);

    const CAISettings* ai = world.Db()->GetAISettings();
    ASSERT_NE(ai, nullptr);
    const float longestEscape = (*ai)[AI_ESCAPE_MAX_TIME];
    const float longestAttack = (*ai)[AI_ATTACK_MAX_TIME];
    CPhysicsLimits limits;
    game->GetPhysics()->GetLimits(&limits);
    // The steps add up to the same game time at either rate: 18000 frames of 1/30 s make 10
    // minutes, 450 frames of 4/30 s make one.
    const float step = static_cast<float>(kClockRate) / 30.0f;
    const int frames = kMinutes * 60 * 30 / kClockRate;
    size_t longestList = 0;
    int escapes = 0, attacks = 0;
    // Keyed by agent id and reported after the loop, so an animal that stays wrong for many frames
    // gives one failure, not thousands.
    std::map<int, std::string> problems;
    for (int frame = 0; frame < frames; ++frame) {
        game->frameTime = step;
        game->UpdateClock();
        game->UpdateAgents(step);
        for (auto& [id, agent] : *game->GetAgentMap()) {
            if (agent->GetType(1) != AGENT_ANIMAL) continue;
            auto* animal = static_cast<CAnimal*>(agent);
            longestList = std::max(longestList, animal->GetStimuli().size());
            if (animal->IsEscaping()) {
                // Counts frames spent escaping, summed over the animals, not separate escapes;
                // attacks is counted the same way.
                ++escapes;
                if (animal->GetEscapeTimeout() > longestEscape) problems[id] = "an escape longer than its longest time";
            }
            if (animal->IsAttacking()) {
                ++attacks;
                if (animal->GetAttackTimeout() > longestAttack) problems[id] = "an attack longer than its longest time";
            }
            // An animal with a recorded problem is skipped, so the message keeps the first frame
            // and place where it was found astray.
            if (frame % 30 == 0 && problems.find(id) == problems.end()) {
                const std::string where = Misplaced(game, animal, limits);
                if (!where.empty()) {
                    const float* p = animal->GetBody()->GetPosition();
                    problems[id] = where + " at frame " + std::to_string(frame) + (animal->IsDead() ? ", dead" : "") +
                                   " at " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                                   " action " + std::to_string(animal->GetCurrentAction());
                }
            }
        }
    }
    for (const auto& [id, what] : problems) {
        // An animal with a problem may have left the game since, so its name is looked up with a
        // fallback.
        CAgent* agent = game->GetAgent(id);
        ADD_FAILURE() << (agent ? agent->GetTypeName() : "?") << " " << id << " " << what;
    }
    for (auto& [id, agent] : *game->GetAgentMap()) {
        if (agent->GetType(1) != AGENT_ANIMAL) continue;
        auto* animal = static_cast<CAnimal*>(agent);
        if (!animal->IsDead()) continue;
        // The killer must still be in the game and be an animal that preys on this kind; a death
        // with no such killer fails.
        EXPECT_TRUE(NamesPrey(game->GetAgent(animal->GetKillerId()), animal))
            << animal->GetTypeName() << " " << id << " dead, killer " << animal->GetKillerId();
    }
    for (const int id : hunters) EXPECT_NE(game->GetAgent(id), nullptr);
    // The peak over all animals and frames, so a list that grew and later drained is still caught.
    EXPECT_LE(longestList, 64u) << "the sensed events pile up";
    EXPECT_GT(escapes + attacks, 0) << "the hunters among the animals went unnoticed";
    EXPECT_EQ(g_pLog->GetErrorCount(), errorsBefore);
    // Adds the text of each logged error to the output, since the count above shows only that
    // there were some.
    for (const std::string& line : LogLines("E: ")) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, AnimalHuntersSoak, ::testing::ValuesIn(LevelDescriptions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest doesn't accept spaces or punctuation in test names, so
                             // "Elk Ridge 2" becomes "ElkRidge2". Names must also be unique: two
                             // descriptions that differ only in dropped characters would clash.
                             std::string name;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });
