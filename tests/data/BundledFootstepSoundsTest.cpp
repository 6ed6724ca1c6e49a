// The footstep sounds of the bundled data. Every file the hunters', the animals' and the
// horse's footstep code can name (gait + ground material + variation) is in the built game
// folder and reads as a short sound, and headless walks, runs and a ride on every bundled
// level ask for no file the data lacks.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "data/AnimalProfile.h"
#include "engine/Log.h"
#include "engine/SoundTable.h"
#include "engine/Strings.h"
#include "engine/scene/WaveReader.h"
#include "tests/support/HuntProcess.h"

namespace fs = std::filesystem;

namespace {
// The ground materials a level's "Footstep_" properties can name.
const char* const MATERIALS[] = {"GRASS", "SAND", "GRAVEL", "ROCK", "WATER", "SNOW"};

struct tagGait {
    const char* name;
    int variants;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "" when the game file (backslashes) is a short, audible one-shot sound; else why not.
std::string SoundProblem(std::string gameFile) {
    for (char& c : gameFile)
        if (c == '\\') c = '/';
    const fs::path path = fs::path(KM_GAME_DATA_DIR) / gameFile;
    if (!fs::is_regular_file(path)) return "missing";
    const std::string bytes = ReadAll(path);
    tagSoundData sound;
    std::string error;
    if (!CWaveReader::Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sound, error)) return error;
    const int frames = sound.GetFrameCount();
    if (sound.frequency == 0 || frames == 0) return "empty";
    if (static_cast<double>(frames) / sound.frequency > 1.0) return "longer than a second";
    if (sound.loop) return "a loop";
    bool audible = false;
    for (unsigned char b : sound.samples) audible = audible || (sound.bits == 16 ? b != 0 : b != 128);
    return audible ? "" : "silent";
}

// Every gait x material x variation under the folder, with the problem of each bad one.
std::string BadSteps(const std::string& folder, const std::vector<tagGait>& gaits) {
    std::string bad;
    for (const tagGait& g : gaits)
        for (const char* m : MATERIALS)
            for (int v = 1; v <= g.variants; ++v) {
                const std::string file = folder + "\\" + g.name + m + std::to_string(v) + ".wav";
                const std::string problem = SoundProblem(file);
                if (!problem.empty()) bad += file + ": " + problem + "\n";
            }
    return bad;
}
}  // namespace

// Walking and crouching play "Walk" and running "Run", four variations each; the landing after
// a fall plays "Jump", two variations.
TEST(BundledFootsteps, EveryHunterStepIsAShortSound) {
    EXPECT_EQ(BadSteps("Data\\Hunters\\Common\\Footsteps", {{"Walk", 4}, {"Run", 4}, {"Jump", 2}}), "");
}

// Each animal asks in the folder of its profile with its own count of variations; the horse
// asks for "Walk" and "Run" in the animals' common folder, two variations.
TEST(BundledFootsteps, EveryAnimalAndHoofStepIsAShortSound) {
    std::string bad = BadSteps("Data\\Animals\\Common\\Sounds\\Footsteps", {{"Walk", 2}, {"Run", 2}});
    int withSounds = 0;
    const fs::path animals = fs::path(KM_GAME_DATA_DIR) / "Data" / "Animals";
    for (const auto& entry : fs::recursive_directory_iterator(animals)) {
        if (!entry.is_regular_file() || StrICmp(entry.path().filename().c_str(), "Profile.txt") != 0) continue;
        const std::string text = ReadAll(entry.path());
        CLog log;
        log.SetOutputMode(LOG_TO_BUFFER);
        CAnimalProfile p;
        ASSERT_EQ(ReadAnimalProfileText(entry.path().c_str(), text.data(), static_cast<int>(text.size()), p, &log), 1) << entry.path();
        if (p.footstepSoundsVariations <= 0) continue;
        ++withSounds;
        bad += BadSteps(p.footstepSoundsFolder, {{"Walk", p.footstepSoundsVariations}, {"Run", p.footstepSoundsVariations}});
    }
    EXPECT_GT(withSounds, 0);
    EXPECT_EQ(bad, "");
}

namespace {
// Walks out, runs (the walk/run toggle), turns, crouches and stands, changes the camera (the
// third-person steps go by the body animation's frames), runs and walks again.
const char* const WALK_SCRIPT =
    "1 key 0x11 down\n20 key 0x2A down\n21 key 0x2A up\n120 key 0xCB down\n150 key 0xCB up\n"
    "200 key 0x2A down\n201 key 0x2A up\n260 key 0x2E down\n261 key 0x2E up\n330 key 0x2E down\n"
    "331 key 0x2E up\n340 key 0x2F down\n341 key 0x2F up\n360 key 0x2A down\n361 key 0x2A up\n"
    "420 key 0xCD down\n450 key 0xCD up\n520 key 0x2A down\n521 key 0x2A up\n590 key 0x11 up\n";
// Turns to the nearest ride and gets on (11 the action key), rides out, walks, gets off.
const char* const RIDE_SCRIPT =
    "20 key 205 down\n22 key 205 up\n25 key 11 down\n27 key 11 up\n35 key 17 down\n225 key 17 up\n"
    "270 key 11 down\n272 key 11 up\n290 key 205 down\n384 key 205 up\n390 key 42 down\n392 key 42 up\n"
    "395 key 17 down\n397 key 17 up\n400 key 11 down\n402 key 11 up\n410 key 17 down\n500 key 42 down\n"
    "502 key 42 up\n700 key 17 up\n705 key 11 down\n707 key 11 up\n";

struct tagHuntCase {
    const char* name;
    const char* level;
    const char* start;   // where the walk crosses several ground materials
    const char* script;
    std::vector<std::string> more;
};
void PrintTo(const tagHuntCase& c, std::ostream* os) { *os << c.name; }

// kmhunt headless and seeded in the folder.
huntprocess::tagRun RunHunt(const CTempUserFolder& user, const tagHuntCase& c) {
    std::vector<std::string> args = {"-player:Walker", std::string("-level:") + c.level, std::string("-start:") + c.start};
    args.insert(args.end(), c.more.begin(), c.more.end());
    return huntprocess::RunToEnd(user, args, c.script, huntprocess::Seeded());
}

// The log's lines that tell of a file the game asked for and did not get.
std::string MissingFileLines(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        std::string lower = line;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const char* sign : {"not found", "missing", "could not", "cannot"})
            if (lower.find(sign) != std::string::npos) {
                out += line + "\n";
                break;
            }
    }
    return out;
}

class BundledFootstepHunt : public ::testing::TestWithParam<tagHuntCase> {};
}  // namespace

TEST_P(BundledFootstepHunt, AsksForNoFileTheDataLacks) {
    const tagHuntCase& c = GetParam();
    CTempUserFolder user;
    const huntprocess::tagRun run = RunHunt(user, c);
    const std::string& report = run.report;
    const std::string& log = run.log;
    ASSERT_EQ(run.exitCode, 0) << report << run.errors << log;
    EXPECT_EQ(huntprocess::Value(report, "level"), c.level);
    // Every step lays a print with some chance: prints show that steps were asked for.
    EXPECT_GT(std::atoi(huntprocess::Value(report, "footprints").c_str()), 0) << report;
    EXPECT_EQ(MissingFileLines(log), "");
}

// Starts where the seeded walk crosses grass and water (Moose River Flats), grass, gravel and
// rock (Kestrel Ridge) and grass, sand and water (Pine Lake); the ride is on the horse.
INSTANTIATE_TEST_SUITE_P(
    BundledLevels, BundledFootstepHunt,
    ::testing::Values(tagHuntCase{"MooseRiverFlats", "Moose River Flats", "500,-3000", WALK_SCRIPT, {"-frames:600", "-step:0.2"}},
                      tagHuntCase{"KestrelRidge", "Kestrel Ridge", "2000,2000", WALK_SCRIPT, {"-frames:600", "-step:0.2"}},
                      tagHuntCase{"PineLake", "Pine Lake", "-1000,1000", WALK_SCRIPT, {"-frames:600", "-step:0.2"}},
                      tagHuntCase{"KestrelRidgeRide", "Kestrel Ridge", "2000,2000", RIDE_SCRIPT,
                                  {"-frames:720", "-step:0.0333", "-items:ATV,Horse"}}),
    [](const auto& info) { return std::string(info.param.name); });
