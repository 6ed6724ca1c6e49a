/*
 * Gives animal tests a disposable world and the means to steer what happens in it. The fixture
 * builds the folder, loads the level from it and hands out elks whose protected state can be set
 * directly and whose pose calls are recorded instead of carried out. Random draws come from a
 * seeded generator, or from a scripted list once a test installs one. The generator hook is static
 * and outlives a test, so the fixture puts it back before and after each one.
 */
#pragma once
// The animal tests' world: the world fixtures copied into a temporary game folder with one
// more species (an elk with every action) and one more level: flat ground with a hill to the
// east, a pond to the west and a single rock to the north.
#include <gtest/gtest.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "data/BoneTranslation.h"
#include "game/PhysicsBody.h"
#include "tests/game/WorldFixture.h"

// An animal whose inner state the tests set and whose engine pose calls they record.
class CTestAnimal : public CAnimal {
public:
    struct tagPlay {
        tagBoneMap* map;
        COrvelResource* animation;
        float frameA, frameB, blend, weight;
    };
    // Both records grow with each pose call and are not emptied here, so a test that looks at one
    // step clears them first.
    std::vector<tagPlay> plays;
    std::vector<int> rotatedBones;

    void SetWounded(int value) { wounded = value; }
    // Sets the two water values together, so a test cannot change the flag and leave an old height
    // behind.
    void SetOnWater(int value, float heightToGround) {
        onWater = value;
        waterHeightToGround = heightToGround;
    }
    void SetVisible(int value) { visible = value; }
    void SetSpeedRatio(float value) { speedRatio = value; }
    void SetFrameTime(float value) { frameTime = value; }
    void SetClock(float value) { clock = value; }
    void SetBehaviour(int behaviour) { currentBehaviour = behaviour; }
    void SetCurrentAction(int action) { currentAction = action; }
    void SetNextActionTime(float value) { nextActionTime = value; }
    void SetNextDirectionTime(float value) { nextDirectionTime = value; }
    void SetNextBehaviourTime(float value) { nextBehaviourTime = value; }
    void SetDeathCause(int cause) { deathCause = cause; }
    void SetMovementDirection(const float d[3]) { VectorCopy(movementDirection, d); }
    void SetWaterFlags(int looking, int found) {
        lookingForWater = looking;
        waterFound = found;
    }
    void SetLookAtWeight(float value) { lookAtWeight = value; }
    float GetLookAtWeight() const { return lookAtWeight; }
    int IsLookAtActive() const { return lookAtActive; }
    void RunOneShotWeights() { UpdateOneShotWeights(); }
    void RunBlend() { BlendBoneAnimations(); }
    void RunLookAt() { UpdateLookAt(); }
    void RunRoll() { UpdateRoll(); }
    void RunTail() { UpdateTailSway(); }
    // Any layer other than 0 picks the secondary state. The result is a reference, so a test can
    // write through it as well as read.
    CAnimationState& State(int action, int layer) { return layer ? secondaryStates[action] : primaryStates[action]; }

protected:
    // The base class is not called, so no pose is applied; the returned 1 is what the caller sees
    // for every animation.
    int PlayBoneAnimation(tagBoneMap* map, COrvelResource* animation, float a, float b, float blend, float weight) override {
        plays.push_back({map, animation, a, b, blend, weight});
        return 1;
    }
    // Records which bone was turned and drops the rotation itself.
    void SetBoneRotation(int bone, const float*) override { rotatedBones.push_back(bone); }
};

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text has been
    // handed to the file before the next step reads it. An existing file is overwritten.
    std::ofstream(path) << text;
}

// The temporary game folder, made once per test and removed with it.
class CAnimalGameFolder {
public:
    CAnimalGameFolder() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/km-animals-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = made ? made : "";
        if (root.empty()) return;
        namespace fs = std::filesystem;
        // The copy comes first and the extra files are laid over it, so the fixtures' own folder
        // stays unchanged.
        fs::copy(WorldFixtureFolder(), root + "/Game", fs::copy_options::recursive);
        const fs::path game = root + "/Game";
        WriteText(game / "Data/Models/Rock.j3d",
                  "J3D 1\n# A rock for the path tests: 60 across.\nbone Root - 0 0 0\npart Stone box min -30 0 -30 max 30 40 30 colour 120 120 120\n");
        // Frames are numbered from 0, so the second key stands at the count less one: frame 5 in
        // the file of 6. The count is part of the file name, and the elk's profile below picks its
        // lengths by it, such as 6 for WALK and 10 for RUN.
        for (int frames : {1, 6, 8, 10, 12, 14}) {
            std::string skl = "SKL 1\nframes " + std::to_string(frames) + " rate 30\nkey Head 0 rot 0 0 0\nkey Head " +
                              std::to_string(frames - 1) + " rot -10 0 0\n";
            WriteText(game / ("Data/Models/Anim" + std::to_string(frames) + ".skl"), skl);
        }
        // East is positive x and north is positive z. With 256 cells of 40 the ground is 10240
        // across. The water circle of 420 fits inside the basin of 500 around the same centre, and
        // an elk made at the default origin starts on flat ground away from the hill, pond and
        // rock. Changing these places moves what the tests walk into.
        WriteText(game / "Data/Levels/Probe/level.ter",
                  "LEVEL 1\n# Flat ground, a hill to the east, a pond to the west and one rock to the north.\n"
                  "description \"Probe Hills\"\nproperty PREY \"Elk(G:0)\"\nterrain cells 256 256 size 40\nheight flat 0\n"
                  "hill 1400 0 700 260\nbasin -1200 0 500 40\nwater Pond circle -1200 0 420 surface -4\n"
                  "layer Grass colour 100 130 70\nobject \"Data\\Models\\Rock.j3d\" 0 800\n");
        // Some bones serve two hit areas: Root is both Hindquarters and Tail, and Head is both
        // Head and Horns. Head, Neck and Lungs are the fatal areas. The text is a raw string, so
        // backslashes stand as written, and a closing parenthesis directly followed by a double
        // quote would end it early.
        WriteText(game / "Data/Animals/Elk/Profile.txt", R"(// An elk for the animal tests: every action has an animation.
General
{
    Name = Elk;
    model[MALE] = Data\Models\Animal.j3d;
    model[FEMALE] = Data\Models\Animal.j3d;
    trophy[MALE] = Data\Models\Animal.j3d;
    MinWaterHeightDesired = 1.0;
    damage[KILLZONE_INSTANTDEATH] = 200;
    damage[KILLZONE_RUNSSOME] = 60;
    damage[OUTKILLZONE_RUNSSOME] = 50;
    damage[OUTKILLZONE_INSTANTDEATH] = 100;
}
Grouping { radius = 100; group[Bull][MALE] = 1, 1; }
Behavior { type = Animal; AvoidWater = ALWAYS; }
Size
{
    weight[MALE] = 100, 200;
    weight[FEMALE] = 80, 120;
    points[MALE] = 10, 20;
    points[FEMALE] = 1, 5;
}
Physics
{
    MaxVelocity = 36;
    Acceleration = 6;
    Friction = 4;
    MaxMoveAngle = 30;
    RollFXFactor = 0.5;
    GroundAlignFactor = 0.5;
}
Action[WALK] { Speed = 0.1; AnimFPS = 30; AnimFiles = Data\Models\Anim6.skl; }
Action[TROT] { Speed = 0.4; AnimFPS = 30; AnimFiles = Data\Models\Anim8.skl; }
Action[RUN] { Speed = 0.8; AnimFPS = 30; AnimFiles = Data\Models\Anim10.skl; }
Action[STOP] { AnimFPS = 30; AnimFiles = Data\Models\Anim12.skl; }
Action[REST] { AnimFPS = 30; AnimFiles = Data\Models\Anim14.skl; }
Action[EAT] { AnimFPS = 30; AnimFiles = Data\Models\Anim14.skl; }
Action[FIGHT] { AnimFPS = 30; AnimFiles = Data\Models\Anim1.skl; }
Action[DRINK] { AnimFPS = 30; AnimFiles = Data\Models\Anim14.skl; }
Action[DIE] { AnimFPS = 30; AnimFiles = Data\Models\Anim6.skl, Data\Models\Anim8.skl, Data\Models\Anim10.skl; }
Skeleton
{
    MoveTailOnCurvesFactor = 0.5;
    LookAtNeckFactor = 0.6;
    LookAtHeadFactor = 0.4;
    FatalAreas = Head, Neck, Lungs;
    bones[Head] = Head;
    bones[Neck] = Neck;
    bones[Lungs] = Chest;
    bones[Hindquarters] = Root;
    bones[Tail] = Root;
    bones[Horns] = Head;
}
)");
    }
    ~CAnimalGameFolder() {
        std::error_code ec;
        // The empty check keeps a failed mkdtemp from leading to a removal, and the error code
        // form keeps remove_all from throwing file system errors out of the destructor.
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    std::string Game() const { return root + "/Game"; }

private:
    std::string root;
};

// The headless world on that folder with the "Probe Hills" level loaded and a test elk maker.
class AnimalWorldTest : public ::testing::Test {
protected:
    // The harness is given the folder's path as it is built, so the folder has to be declared
    // before the world. Members are destroyed in reverse, so the files also outlast the world that
    // uses them.
    AnimalWorldTest() : world(folder.Game()) {}
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.LoadWorldData());
        ASSERT_EQ(world.Load("Probe Hills"), 1);
        game = world.Game();
        CAnimal::randomSource = &OrvelRand;
        // Seeded after the level has loaded, so draws made while loading do not shift the sequence
        // a test gets.
        OrvelSrand(1234);
    }
    // Undoes a scripted generator, which would otherwise stay installed for tests that follow in
    // the same process.
    void TearDown() override { CAnimal::randomSource = &OrvelRand; }

    CTestAnimal* MakeElk(float x = 0.0f, float z = 0.0f, int gender = GENDER_MALE, int replica = 0) {
        int id = -1;
        CAnimalProfile* profile = world.Db()->GetAnimalProfile("Elk", &id);
        EXPECT_NE(profile, nullptr);
        if (!profile) return nullptr;
        // Built directly instead of through CreateAnimal, since the tests need the recording
        // subclass.
        auto* animal = new CTestAnimal;
        game->AddAgent(animal);
        animal->SetRemote(replica);
        CAnimalInitRecord record;
        record.profileId = id;
        record.gender = gender;
        // The middle size gives a model scale of 1.0, so distances on the model are unscaled. By
        // the linear rule for weight and points, a male weighs 150 and is worth 15 points, a
        // female 100 and 3.
        record.sizeFactor = 0.5f;
        record.x = x;
        record.z = z;
        if (animal->Init(record)) return animal;
        game->RemoveAgent(animal->GetId());
        return nullptr;
    }
    CAnimalProfile* Elk() { return world.Db()->GetAnimalProfile("Elk"); }
    void Step(int frames, float dt = 1.0f / 30.0f) {
        // With the default step, 30 frames make one second of world time.
        for (int i = 0; i < frames; ++i) game->UpdateAgents(dt);
    }

    CAnimalGameFolder folder;
    CWorldHarness world;
    CGame* game = nullptr;
};

// A scripted generator: the given draws in turn, the last one repeated.
struct CScriptedRand {
    // A static inside an inline function gives one shared list for the whole program without a
    // separate source file.
    static std::vector<int>& Draws() {
        static std::vector<int> draws;
        return draws;
    }
    static size_t& Next() {
        static size_t next = 0;
        return next;
    }
    static int Draw() {
        auto& d = Draws();
        if (d.empty()) return 0;
        // The index moves on until the list is used up and then stays at the last entry: draws of
        // 3 and 7 give 3, 7, 7, 7. An empty list gives 0.
        const size_t i = Next() < d.size() ? Next()++ : d.size() - 1;
        return d[i];
    }
    // Call it from the test body, because SetUp installs OrvelRand again. Each call restarts from
    // the first draw.
    static void Set(std::vector<int> draws) {
        Draws() = std::move(draws);
        Next() = 0;
        CAnimal::randomSource = &CScriptedRand::Draw;
    }
};
