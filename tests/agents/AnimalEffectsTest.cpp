// The signs of a carcass (the pool under it, the thud of its fall), swimming at the surface,
// and the skeleton layers of the duck and the bird, with the eagle's catch.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "agents/BloodPoolGrowth.h"
#include "agents/Bird.h"
#include "agents/Duck.h"
#include "data/AISettings.h"
#include "data/Database.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "tests/agents/AnimalWorld.h"

namespace {
// What the recording kinds share: the noises heard, the frames played, the bones turned.
struct CRecord {
    std::vector<int> heard;
    std::vector<CTestAnimal::tagPlay> plays;
    std::vector<std::pair<int, std::vector<float>>> rotations;
    int PlaysOf(COrvelResource* animation) const {
        int n = 0;
        for (const auto& p : plays) n += p.animation == animation ? 1 : 0;
        return n;
    }
};

// An elk that keeps what it hears.
class CEarElk : public CTestAnimal {
public:
    CRecord record;
    void HearSound(const float*, int type, CAgent*, float) override { record.heard.push_back(type); }
};

// An elk whose breath clock the case sets.
class CBreathElk : public CTestAnimal {
public:
    void SetLastBreath(float value) { lastBreathTime = value; }
};

class CRecordedDuck : public CDuck {
public:
    CRecord record;
    void Pose(float yaw, float ratio, float dt) {
        headYaw = headYawTarget = yaw;
        nextHeadTurnTime = 1.0e9f;
        speedRatio = ratio;
        frameTime = dt;
        visible = 1;
    }
    CAnimationState& State(int action) { return primaryStates[action]; }
    void SetClock(float value) { clock = value; }

protected:
    int PlayBoneAnimation(tagBoneMap* map, COrvelResource* animation, float a, float b, float blend, float weight) override {
        record.plays.push_back({map, animation, a, b, blend, weight});
        return 1;
    }
    void SetBoneRotation(int bone, const float* m) override { record.rotations.push_back({bone, std::vector<float>(m, m + 9)}); }
};

class CRecordedBird : public CBird {
public:
    CRecord record;
    void Swooping(float animationTime, float dt) {
        currentAction = ANIMAL_ACTION_ATTACK;
        touchedWater = 1;
        swoopWeight = 1.0f;
        swoopAnimationTime = animationTime;
        frameTime = dt;
        visible = 1;
    }
    void SetClock(float value) { clock = value; }

protected:
    int PlayBoneAnimation(tagBoneMap* map, COrvelResource* animation, float a, float b, float blend, float weight) override {
        record.plays.push_back({map, animation, a, b, blend, weight});
        return 1;
    }
};

const char* const kWidgeon = R"(General
{
    Name = Widgeon;
    model[MALE] = Data\Models\Duck.j3d;
    model[FEMALE] = Data\Models\Duck.j3d;
    MinWaterHeightAllowed = 0.4;
    MinHeight = 0.2;
    MaxHeight = 0.2;
    CreateOnWater = true;
}
Grouping { radius = 40; group[Pair][MALE] = 1, 1; }
Behavior { type = Duck; }
Physics { MaxVelocity = 8; Acceleration = 4; Friction = 3; }
Action[SWIM] { Speed = 0.5; AnimFPS = 30; AnimFiles = Data\Models\Anim12.skl; }
Action[DIVE] { AnimFPS = 90; AnimFiles = Data\Models\Anim12.skl; }
Action[DIE] { AnimFPS = 30; AnimFiles = Data\Models\Anim30.skl; }
)";

const char* const kOsprey = R"(General
{
    Name = Osprey;
    model[MALE] = Data\Models\Osprey.j3d;
    model[FEMALE] = Data\Models\Osprey.j3d;
}
Grouping { radius = 200; group[Single][MALE] = 1, 1; }
Behavior { type = Bird; attack = Trout; }
Physics { MaxVelocity = 60; Acceleration = 4; Friction = 1; }
Action[FLY] { Speed = 1.0; AnimFPS = 30; AnimFiles = Data\Models\Anim12.skl, Data\Models\Anim14.skl; }
Action[ATTACK] { AnimFPS = 90; AnimFiles = Data\Models\Anim60.skl; }
Action[DIE] { AnimFPS = 30; AnimFiles = Data\Models\Anim6.skl, Data\Models\Anim8.skl, Data\Models\Anim10.skl; }
)";
// The osprey's flight on a body without a "@fish" node.
std::string KiteProfile() {
    std::string text = kOsprey;
    text.replace(text.find("Osprey"), 6, "Kite");
    for (size_t at; (at = text.find("Osprey.j3d")) != std::string::npos;) text.replace(at, 10, "Animal.j3d");
    return text;
}
}  // namespace

class AnimalEffectsTest : public AnimalWorldTest {
protected:
    void SetUp() override {
        const std::filesystem::path game = folder.Game();
        // The test body with the nodes the signs need.
        WriteText(game / "Data/Models/Animal.j3d",
                  "J3D 1\nbone Root - 0 8 0\nbone Chest Root 0 9 5\nbone Neck Chest 0 12 7\nbone Head Neck 0 14 9\n"
                  "part Body box min -3 4 -8 max 3 12 8 bone Root colour 120 90 60\n"
                  "part Head box min -2 11 7 max 2 15 11 bone Head colour 120 90 60\n"
                  "node @die pos 0 6 0 dir 0 0 1 up 0 1 0\nnode blood_head pos 0 13 10 bone Head\n"
                  "node blood_front pos 0 9 6 bone Chest\nnode @breath pos 0 13 11 bone Head\n");
        WriteText(game / "Data/Models/Duck.j3d",
                  "J3D 1\nbone Root - 0 2 0\nbone Neck Root 0 3 2\nbone Neck2 Neck 0 4 3\nbone Head Neck2 0 5 4\n"
                  "part Body box min -1 0 -2 max 1 3 2 bone Root colour 90 90 60\n");
        WriteText(game / "Data/Models/Osprey.j3d",
                  "J3D 1\nbone Root - 0 2 0\nbone Body Root 0 2 0\nbone Head Body 0 3 2\npart Body box min -2 1 -3 max 2 3 3 bone Body colour 90 80 70\n"
                  "node @die pos 0 0.5 0\nnode @fish pos 0 1 0.5 bone Body\n");
        for (int frames : {30, 60})
            WriteText(game / ("Data/Models/Anim" + std::to_string(frames) + ".skl"),
                      "SKL 1\nframes " + std::to_string(frames) + " rate 30\nkey Root 0 rot 0 0 0\nkey Root " +
                          std::to_string(frames - 1) + " rot 0 10 0\n");
        WriteText(game / "Data/Animals/Widgeon/Profile.txt", kWidgeon);
        WriteText(game / "Data/Animals/Osprey/Profile.txt", kOsprey);
        WriteText(game / "Data/Animals/Kite/Profile.txt", KiteProfile());
        WriteText(game / "Data/CommonFX/Blood/Blood.lay", "LAYER 1\nsize 6\nalpha 0.9\n");
        WriteText(game / "Data/CommonFX/Breath/Breath.par", "PARTICLES 1\ncount 4\nlifetime 1\nparticlelife 1\n");
        WriteText(game / "Data/Levels/Snowy/level.ter",
                  "LEVEL 1\ndescription \"Snowy Flats\"\nproperty PREY \"Elk(G:0)\"\nproperty WEATHER SNOW\n"
                  "terrain cells 64 64 size 40\nheight flat 0\nlayer Snow colour 240 240 240\n");
        AnimalWorldTest::SetUp();
        world.Db()->aiSettings.values[AI_SOUND_RADIUS + 3] = 100.0f;   // the FALL noise reaches 1000 units
    }

    template <class T>
    T* Make(const char* species, float x, float z) {
        int id = -1;
        world.Db()->GetAnimalProfile(species, &id);
        EXPECT_EQ(world.Db()->LoadAnimalFiles(species), 1);
        auto* animal = new T;
        game->AddAgent(animal);
        CAnimalInitRecord record;
        record.profileId = id;
        record.sizeFactor = 0.5f;
        record.x = x;
        record.z = z;
        if (animal->Init(record)) return animal;
        ADD_FAILURE() << species << " did not init";
        game->RemoveAgent(animal->GetId());
        return nullptr;
    }
    static float LastFrame(CAnimal* animal, int action, int entry) {
        return static_cast<float>(animal->GetBoneRecord()->resources[action][static_cast<size_t>(entry)]->GetCount() - 1);
    }
    static void NodeAt(CAnimal* animal, const char* node, float out[3]) {
        ASSERT_EQ(animal->GetModelInstance()->GetNodePosition(node, out, nullptr), 1) << node;
    }
};

// On water the body floats at the height above the ground it had when it went in, over the
// surface, but never lower than its eye height above the ground; out again it stands.
TEST_F(AnimalEffectsTest, SwimmingHoldsTheEntryHeightOverTheSurface) {
    CTestAnimal* elk = MakeElk(-1200.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    const float surface = -4.0f;
    const float eye = elk->GetBody()->GetState()->eyeHeight;
    // A shallow place: water only 3 units deep, along the pond's east shore.
    float shallowX = -1200.0f;
    for (float x = -1200.0f; x < -700.0f; x += 1.0f)
        if (surface - game->GetTerrainHeight(x, 0.0f, 0) < 3.0f) {
            shallowX = x;
            break;
        }
    const float pointCheck[3] = {shallowX, game->GetTerrainHeight(shallowX, 0.0f, 0) + 0.01f, 0.0f};
    ASSERT_GE(game->FindWaterAt(pointCheck, 0.0f), 0) << "no shallow water found";
    struct {
        float x;
        float above;      // the body above the ground as it enters
        bool clamped;     // held at the eye height above the ground
    } cases[] = {{-1200.0f, 17.0f, false}, {shallowX, 1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const float dryStart[3] = {0.0f, 50.0f, -400.0f};
        elk->GetBody()->SetPosition(dryStart);   // it enters from dry ground
        elk->UpdateOrientation();
        elk->UpdateSwimming();
        const float g = game->GetTerrainHeight(c.x, 0.0f, 0);
        const float at[3] = {c.x, g + c.above, 0.0f};
        elk->GetBody()->SetPosition(at);
        elk->UpdateOrientation();
        elk->UpdateSwimming();
        EXPECT_EQ(elk->IsSwimming(), 1);
        EXPECT_EQ(elk->IsOnWater(), 1);
        EXPECT_NEAR(elk->GetWaterHeightToGround(), surface - g, 1e-3f);
        const float expected = c.clamped ? g + eye : surface + c.above - 0.01f;
        EXPECT_NEAR(elk->GetBody()->GetPosition()[1], expected, 1e-3f);
        const CPhysicsState* s = elk->GetBody()->GetState();
        EXPECT_EQ(s->gravity, 0);
        EXPECT_EQ(s->freeMoving, 1);
        EXPECT_EQ(s->noCollision, 1);
        EXPECT_EQ(s->snapToGround, 0);
        elk->UpdateSwimming();   // the entry height is kept, not taken again
        EXPECT_NEAR(elk->GetBody()->GetPosition()[1], expected, 1e-3f);
        // Out on dry ground it stands on it again.
        const float dry[3] = {0.0f, 50.0f, -400.0f};
        elk->GetBody()->SetPosition(dry);
        elk->UpdateOrientation();
        elk->UpdateSwimming();
        EXPECT_EQ(elk->IsSwimming(), 0);
        EXPECT_EQ(elk->IsOnWater(), 0);
        EXPECT_NEAR(elk->GetBody()->GetPosition()[1], game->GetTerrainHeight(0.0f, -400.0f, 0) + eye, 1e-3f);
        EXPECT_EQ(s->snapToGround, 1);
        EXPECT_EQ(s->gravity, 1);
        EXPECT_EQ(s->freeMoving, 0);
    }
    // A carcass on the water does not swim; carried out it settles slowly.
    elk->Die(HIT_AREA_LUNGS, 10.0f, -1);
    const float deep[3] = {-1200.0f, game->GetTerrainHeight(-1200.0f, 0.0f, 0) + 17.0f, 0.0f};
    elk->GetBody()->SetPosition(deep);
    elk->UpdateOrientation();
    elk->UpdateSwimming();
    EXPECT_EQ(elk->IsOnWater(), 1);
    EXPECT_EQ(elk->IsSwimming(), 0);
    EXPECT_FLOAT_EQ(elk->GetWaterHeightToGround(), -1.0f);
}

TEST_F(AnimalEffectsTest, ACarcassLeavingTheWaterSettlesSlowly) {
    CTestAnimal* elk = MakeElk(-1200.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    elk->UpdateOrientation();
    elk->UpdateSwimming();
    ASSERT_EQ(elk->IsSwimming(), 1);
    elk->Die(HIT_AREA_HEAD, 10.0f, -1);
    const float dry[3] = {0.0f, 30.0f, -400.0f};
    elk->GetBody()->SetPosition(dry);
    elk->UpdateOrientation();
    elk->UpdateSwimming();
    EXPECT_EQ(elk->IsSwimming(), 0);
    EXPECT_EQ(elk->GetBody()->GetState()->snapToGround, 0);
    EXPECT_FLOAT_EQ(elk->GetBody()->GetState()->gravityScale, 0.05f);
    EXPECT_FLOAT_EQ(elk->GetBody()->GetPosition()[1], 30.0f);
}

// The pool comes once the fall has played to its last frame, at the head for a head or neck
// shot and at the chest otherwise; the thud comes once, past three quarters of the fall, and is
// heard as a FALL.
TEST_F(AnimalEffectsTest, ACarcassGetsItsPoolAndItsThudOnce) {
    struct {
        int cause;
        const char* node;
    } cases[] = {{HIT_AREA_HEAD, "blood_head"}, {HIT_AREA_NECK, "blood_head"}, {HIT_AREA_LUNGS, "blood_front"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        CTestAnimal* elk = MakeElk(0.0f, -400.0f);
        CEarElk* ear = Make<CEarElk>("Elk", 0.0f, -300.0f);
        ASSERT_NE(elk, nullptr);
        ASSERT_NE(ear, nullptr);
        elk->Die(c.cause, 10.0f, -1);
        const int entry = elk->GetDeathFallEntry();
        const float last = LastFrame(elk, ANIMAL_ACTION_DIE, entry);
        CAnimationState& die = elk->State(ANIMAL_ACTION_DIE, 0);
        die.framePosition = 0.75f * last;   // not yet past three quarters
        elk->UpdateFallSound();
        EXPECT_EQ(elk->IsFallSoundPlayed(), 0);
        die.framePosition = 0.75f * last + 0.01f;
        elk->UpdateFallSound();
        elk->UpdateFallSound();
        EXPECT_EQ(elk->IsFallSoundPlayed(), 1);
        EXPECT_EQ(ear->record.heard, std::vector<int>{3});
        die.framePosition = last - 0.5f;
        elk->UpdateBloodPool();
        EXPECT_EQ(elk->GetBloodPool(), -1);
        die.framePosition = last;
        elk->UpdateBloodPool();
        ASSERT_GE(elk->GetBloodPool(), 0);
        COrvelModelInstance* pool = elk->GetModelInstance()->GetChild(elk->GetBloodPool());
        ASSERT_NE(pool, nullptr);
        EXPECT_NE(dynamic_cast<CBloodPoolGrowth*>(pool->GetCallback()), nullptr);
        float want[3], got[3];
        NodeAt(elk, c.node, want);
        pool->GetPosition(got);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[k], got[k], 1e-3f);
        const int first = elk->GetBloodPool();
        elk->UpdateBloodPool();
        EXPECT_EQ(elk->GetBloodPool(), first);
        game->RemoveAgent(elk->GetId());
        game->RemoveAgent(ear->GetId());
    }
    // A living animal at the end of a DIE frame range gets neither.
    CTestAnimal* elk = MakeElk(0.0f, -400.0f);
    ASSERT_NE(elk, nullptr);
    elk->State(ANIMAL_ACTION_DIE, 0).framePosition = LastFrame(elk, ANIMAL_ACTION_DIE, 0);
    elk->UpdateBloodPool();
    elk->UpdateFallSound();
    EXPECT_EQ(elk->GetBloodPool(), -1);
    EXPECT_EQ(elk->IsFallSoundPlayed(), 0);
}

// The pool grows with the square root of its age to a size that fits the animal in 30 s.
TEST_F(AnimalEffectsTest, ThePoolSpreadsOverThirtySeconds) {
    struct {
        float radius, largest;
    } sizes[] = {{3.0f, 0.2f}, {15.0f, 0.5f}, {90.0f, 1.0f}};
    for (const auto& s : sizes) EXPECT_FLOAT_EQ(CBloodPoolGrowth(s.radius).GetLargestScale(), s.largest) << s.radius;
    CTestAnimal* elk = MakeElk(0.0f, -400.0f);
    ASSERT_NE(elk, nullptr);
    const int child = elk->GetModelInstance()->AttachChild("Data\\Models\\Animal.j3d", -1, 24);
    ASSERT_GE(child, 0);
    COrvelModelInstance* pool = elk->GetModelInstance()->GetChild(child);
    auto* growth = new CBloodPoolGrowth(15.0f);
    pool->SetCallback(growth);
    struct {
        float step;    // the frame time of this update
        float value;   // scale and alpha it sets (from the age before the step)
    } steps[] = {{7.5f, 0.0f}, {22.5f, 0.25f}, {30.0f, 0.5f}, {1.0f, 0.5f}};
    for (const auto& s : steps) {
        EXPECT_EQ(growth->update(s.step), 1);
        EXPECT_NEAR(pool->GetScale(), s.value, 1e-5f);
        EXPECT_NEAR(pool->GetAlpha(), s.value, 1e-5f);
    }
}

// The duck's neck chain carries half of the head's turn, shared by the neck bones it has;
// the head the other half.
TEST_F(AnimalEffectsTest, TheDucksNeckBonesShareHalfTheHeadTurn) {
    CRecordedDuck* duck = Make<CRecordedDuck>("Widgeon", -1200.0f, 0.0f);
    ASSERT_NE(duck, nullptr);
    const int errors = g_pLog->GetErrorCount();
    duck->Pose(40.0f, 0.0f, 0.0f);
    duck->UpdateAnimation();
    COrvelSkeleton* skeleton = duck->GetModelInstance()->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    struct {
        const char* bone;
        float yaw;
    } turns[] = {{"Neck", 10.0f}, {"Neck2", 10.0f}, {"Head", 20.0f}};
    ASSERT_EQ(duck->record.rotations.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        float m[9];
        DegreesToUVN(0.0f, turns[i].yaw, 0.0f, m);
        EXPECT_EQ(duck->record.rotations[i].first, skeleton->FindBone(turns[i].bone)) << turns[i].bone;
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(duck->record.rotations[i].second[k], m[k], 1e-5f) << turns[i].bone;
    }
    EXPECT_EQ(g_pLog->GetErrorCount(), errors);   // Neck1 and Neck3 are not missed
}

// Swimming runs 900 / AnimFPS frames a second scaled by the speed against SWIM's Speed.
TEST_F(AnimalEffectsTest, TheDuckSwimsAtAPaceOfItsSpeed) {
    CRecordedDuck* duck = Make<CRecordedDuck>("Widgeon", -1200.0f, 0.0f);
    ASSERT_NE(duck, nullptr);
    CAnimalActionProfile& swim = duck->GetProfile()->actions[ANIMAL_ACTION_SWIM];
    struct {
        float fps, speed, ratio, frames;   // frames played in 0.1 s
    } cases[] = {{30, 0.5f, 0.25f, 1.5f}, {30, 0.5f, 0.5f, 3.0f}, {30, 0.5f, 1.0f, 3.0f}, {30, 0.0f, 0.1f, 3.0f},
                 {0, 0.5f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps + c.speed + c.ratio);
        swim.animFPS = c.fps;
        swim.speed = c.speed;
        duck->State(ANIMAL_ACTION_SWIM).framePosition = 0.0f;
        duck->Pose(0.0f, c.ratio, 0.1f);
        duck->UpdateAnimation();
        EXPECT_NEAR(duck->State(ANIMAL_ACTION_SWIM).framePosition, c.frames, 1e-4f);
        EXPECT_TRUE(std::isfinite(duck->State(ANIMAL_ACTION_SWIM).framePosition));
    }
}

// DIE of 30 frames at AnimFPS 30 plays 30 frames a second: full weight after a third of a
// second, no longer applied after one.
TEST_F(AnimalEffectsTest, TheDucksDeathFadesInAndStopsAtItsEnd) {
    CRecordedDuck* duck = Make<CRecordedDuck>("Widgeon", -1200.0f, 0.0f);
    ASSERT_NE(duck, nullptr);
    COrvelResource* die = duck->GetBoneRecord()->resources[ANIMAL_ACTION_DIE][0];
    duck->Hit(nullptr, 1.0f, 10.0f, duck, 0);
    for (int frame = 1; frame <= 31; ++frame) {
        duck->Pose(0.0f, 0.0f, 1.0f / 30.0f);
        const size_t before = duck->record.plays.size();
        duck->UpdateAnimation();
        const bool played = duck->record.PlaysOf(die) > 0 && duck->record.plays.size() > before &&
                            duck->record.plays.back().animation == die;
        if (frame < 10) {
            EXPECT_LT(duck->GetDeathWeight(), 1.0f) << frame;
        }
        if (frame >= 10 && frame < 30) {
            EXPECT_NEAR(duck->GetDeathWeight(), 1.0f, 1e-5f) << frame;
        }
        if (frame < 30) {
            EXPECT_TRUE(played) << frame;
        }
        if (frame == 31) {
            EXPECT_FALSE(played);
        }
    }
}

// Past frame 55 of its swoop the bird takes the first prey it names, at its "@fish" node, and
// lets it go after 120 s; no prey, an unknown one or no node: no catch.
TEST_F(AnimalEffectsTest, TheSwoopCatchesTheFirstPreyItNames) {
    struct {
        const char* species;
        std::vector<std::string> attack;
        bool catches;
    } cases[] = {{"Osprey", {"Trout"}, true}, {"Osprey", {}, false}, {"Osprey", {"Nobody"}, false},
                 {"Kite", {"Trout"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.species) + " " + (c.attack.empty() ? "-" : c.attack[0]));
        CRecordedBird* bird = Make<CRecordedBird>(c.species, -1200.0f, 0.0f);
        ASSERT_NE(bird, nullptr);
        bird->GetProfile()->attack = c.attack;
        bird->Swooping(54.5f, 0.03f);
        bird->UpdateFlightAnimation();
        EXPECT_EQ(bird->GetCatchHandle(), -1);   // 54.8: not yet
        bird->Swooping(54.8f, 0.03f);
        bird->UpdateFlightAnimation();           // 55.1
        EXPECT_EQ(bird->GetCatchHandle() >= 0, c.catches);
        if (c.catches) {
            COrvelModelInstance* prey = bird->GetModelInstance()->GetChild(bird->GetCatchHandle());
            ASSERT_NE(prey, nullptr);
            EXPECT_STREQ(prey->GetFileName(), world.Db()->GetAnimalProfile("Trout")->modelFiles[GENDER_MALE].c_str());
            const int handle = bird->GetCatchHandle();
            bird->Swooping(70.0f, 0.03f);
            bird->UpdateFlightAnimation();   // passing 55 again takes no second catch
            EXPECT_EQ(bird->GetCatchHandle(), handle);
            bird->SetClock(bird->GetCatchTime() + 119.0f);
            bird->Think();
            EXPECT_EQ(bird->GetCatchHandle(), handle);
            bird->SetClock(bird->GetCatchTime() + 120.0f);
            bird->Think();
            EXPECT_EQ(bird->GetCatchHandle(), -1);
            EXPECT_EQ(bird->GetModelInstance()->GetChild(handle), nullptr);
        }
        game->RemoveAgent(bird->GetId());
    }
}

// A shot bird lands, is heard falling, lies down over its ground animation and only then dies,
// once; its pool is laid as it lands.
TEST_F(AnimalEffectsTest, AShotBirdDiesWhenItsGroundAnimationEnds) {
    CRecordedBird* bird = Make<CRecordedBird>("Osprey", 0.0f, -400.0f);
    CEarElk* ear = Make<CEarElk>("Elk", 0.0f, -300.0f);
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(ear, nullptr);
    Step(1);
    bird->Hit(nullptr, 1.0f, 80.0f, ear, 0);
    int frames = 0;
    while (bird->GetFlightState() != 2 && frames < 30 * 60) {
        Step(1);
        ++frames;
    }
    ASSERT_EQ(bird->GetFlightState(), 2);
    EXPECT_EQ(bird->GetHitWeight(), 1.0f);
    EXPECT_EQ(ear->record.heard, std::vector<int>{3});
    EXPECT_GE(bird->GetBloodPool(), 0);
    EXPECT_EQ(bird->IsDeathReported(), 0);
    // The ground animation: 10 frames at 30 a second, one played in the landing frame; its last
    // frame comes 0.3 s after landing.
    Step(7);
    EXPECT_EQ(bird->IsDeathReported(), 0);
    Step(2);
    EXPECT_EQ(bird->IsDeathReported(), 1);
    EXPECT_EQ(bird->GetKillerId(), ear->GetId());
    EXPECT_FLOAT_EQ(bird->GetDeathValue(), 80.0f);
    Step(30);
    EXPECT_EQ(ear->record.heard, std::vector<int>{3});
}

// Breath clouds come at the "@breath" nodes by gait, only while the level's weather is snow; a
// body without such a node stops breathing for good.
TEST_F(AnimalEffectsTest, BreathCloudsComeByGaitOnlyInSnow) {
    world.StartLocalHunt();
    auto breaths = [](CAnimal* animal) {
        int n = 0;
        for (int i = 0; i < animal->GetModelInstance()->GetChildCount(); ++i) {
            COrvelModelInstance* child = animal->GetModelInstance()->GetChild(i);
            if (child && std::string(child->GetFileName()).find("Breath") != std::string::npos) ++n;
        }
        return n;
    };
    CBreathElk* rainy = Make<CBreathElk>("Elk", 0.0f, -400.0f);
    ASSERT_NE(rainy, nullptr);
    rainy->SetVisible(1);
    rainy->SetClock(100.0f);
    rainy->UpdateBreath();   // the probe level has no WEATHER: rain
    EXPECT_EQ(breaths(rainy), 0);
    EXPECT_FLOAT_EQ(rainy->GetLastBreathTime(), 0.0f);
    game->RemoveAllAgents();

    ASSERT_EQ(world.Load("Snowy Flats"), 1);
    ASSERT_EQ(ClientWeatherKind(), 2);
    CBreathElk* elk = Make<CBreathElk>("Elk", 0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    struct {
        int action;
        float interval;
    } gaits[] = {{ANIMAL_ACTION_WALK, 3.0f}, {ANIMAL_ACTION_TROT, 2.0f}, {ANIMAL_ACTION_SWIM, 2.0f},
                 {ANIMAL_ACTION_RUN, 1.0f}, {ANIMAL_ACTION_ATTACK, 1.0f}, {ANIMAL_ACTION_STOP, 3.5f}};
    int expected = 0;
    for (const auto& g : gaits) {
        SCOPED_TRACE(g.action);
        elk->SetVisible(1);
        elk->SetCurrentAction(g.action);
        elk->SetClock(100.0f);
        elk->SetLastBreath(100.0f - g.interval + 0.01f);
        elk->UpdateBreath();
        EXPECT_EQ(breaths(elk), expected);
        elk->SetLastBreath(100.0f - g.interval - 0.01f);
        elk->UpdateBreath();
        EXPECT_EQ(breaths(elk), ++expected);
        EXPECT_LE(elk->GetLastBreathTime(), 100.0f);
        EXPECT_GE(elk->GetLastBreathTime(), 99.75f);
    }
    CRecordedDuck* duck = Make<CRecordedDuck>("Widgeon", 0.0f, 200.0f);
    ASSERT_NE(duck, nullptr);
    duck->Pose(0.0f, 0.0f, 0.0f);
    duck->SetClock(100.0f);
    duck->UpdateBreath();
    EXPECT_EQ(duck->IsBreathEnabled(), 0);
}

// A dive slows the duck to a fifteenth of its pace until DIVE reaches its last frame: 12
// frames at 900 / 90 = 10 a second end it 1.1 s in, at full speed again.
TEST_F(AnimalEffectsTest, ADiveSlowsTheDuckUntilItsAnimationEnds) {
    CRecordedDuck* duck = Make<CRecordedDuck>("Widgeon", -1200.0f, 0.0f);
    ASSERT_NE(duck, nullptr);
    const float full = duck->GetProfile()->maxVelocity / 0.36f;
    duck->SetClock(duck->GetNextDiveTime() + 0.01f);
    duck->Pose(0.0f, 0.0f, 0.1f);
    duck->UpdateAfterPhysics();
    ASSERT_EQ(duck->IsDiving(), 1);
    EXPECT_NEAR(duck->GetBody()->GetState()->maxSpeed, duck->GetProfile()->maxVelocity / 5.36f, 1e-4f);
    int frames = 0;
    while (duck->IsDiving() && frames < 100) {
        duck->Pose(0.0f, 0.0f, 0.1f);
        duck->UpdateAnimation();
        ++frames;
    }
    // The pose of the starting frame came before the dive began: 11 steps of 0.1 s reach frame 11.
    EXPECT_EQ(frames, 11);
    EXPECT_NEAR(duck->GetBody()->GetState()->maxSpeed, full, 1e-4f);
}
