// Senses, lures, escape and attack, groups, voices and droppings of the walking animals, on the
// "Probe Hills" world with every AI value that a case reads set by the case.
#include <gtest/gtest.h>
#include <cmath>
#include <deque>
#include <string>
#include "agents/Animal.h"
#include "data/AISettings.h"
#include "data/Database.h"
#include "engine/OrvelModelInstance.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "tests/agents/AnimalWorld.h"

namespace {
// The draws a case scripts; once they run out the engine's generator answers.
std::deque<int> g_draws;
int ScriptedDraw() {
    if (g_draws.empty()) return OrvelRand();
    const int v = g_draws.front();
    g_draws.pop_front();
    return v;
}

// An agent of a kind the case names, with the radii it shows to the senses.
class CFakeAgent : public CAgent {
public:
    std::string name = "Wolf";
    int type = AGENT_BASE;
    int dead = 0;
    float mover = 50.0f;
    float noise = 1.0f;
    float scent = 0.0f;
    int hits = 0;
    const char* kind = nullptr;   // a name shared with other agents, as a species' is
    const char* GetTypeName() override { return kind ? kind : name.c_str(); }
    int GetType(int level) override { return level == 1 ? type : CAgent::GetType(level); }
    int IsDead() override { return dead; }
    float GetMoverRadius(int) override { return mover; }
    float GetNoiseFactor(int) override { return noise; }
    float GetScentFactor() override { return scent; }
    void Hit(const float*, float, float, CAgent*, int) override { ++hits; }
};

// The elk with its sense state open to the cases.
class CSenseElk : public CTestAnimal {
public:
    void Calm() {
        attentionFactor = 1.0f;
        attentionChangeTime = 1.0e9f;
        senseScale = 1.0f;
        sightBeat = 100.0f;
        smellBeat = 100.0f;
        frameTime = 0.01f;
    }
    void SetSenseScale(float v) { senseScale = v; }
    void SetPanic(float v) { panicTime = v; }
    void SetBeats(float sight, float smell) {
        sightBeat = sight;
        smellBeat = smell;
    }
    void SetSize(float v) { sizeFactor = v; }
    void SetNextAttack(float v) { nextAttackTime = v; }
    void SetCallAnswerDelay(float v) { callAnswerDelay = v; }
    void SetDroppingTimes(float next) { nextDroppingTime = next; }
    void RunSenses() { UpdateSenses(); }
    void RunAttack() { UpdateAttack(); }
    void RunDroppings() { UpdateDroppings(); }
    void Rethink() { Think(); }
    // The horizontal way the model faces.
    void Eye(float out[3]) {
        float m[9];
        modelInstance->GetOrientation(m);
        out[0] = m[6];
        out[1] = 0.0f;
        out[2] = m[8];
        VectorNormalize(out);
    }
};
}  // namespace

class AnimalSensesTest : public AnimalWorldTest {
protected:
    void SetUp() override {
        AnimalWorldTest::SetUp();
        g_draws.clear();
        CAISettings& ai = world.Db()->aiSettings;
        ai.values[AI_MIN_ATTENTION_FACTOR] = 1.0f;
        ai.values[AI_MAX_ATTENTION_FACTOR] = 1.0f;
        ai.values[AI_SOUND_SPEED] = 34.0f;
        ai.values[AI_HEARING_FULL_ESCAPE_RADIUS_FACTOR] = 0.5f;
        ai.values[AI_PREDATOR_SOUND_DELAY] = 2.0f;
        ai.values[AI_HEARING_PANIC_MODE_MIN_TIME] = 10.0f;
        ai.values[AI_HEARING_PANIC_MODE_MAX_TIME] = 10.0f;
        for (int s = 0; s < MOVER_STATE_COUNT; ++s) ai.values[AI_MOVER_RADIUS + s] = 5.0f * static_cast<float>(s + 1);
        ai.values[AI_MAX_MOVER_RADIUS] = 20.0f;
        ai.values[AI_SIGHT_CROUCHED_FACTOR] = 0.5f;
        ai.values[AI_SIGHT_FULL_ESCAPE_RADIUS_FACTOR] = 0.5f;
        ai.values[AI_SIGHT_EXPERT_MODE_RADIUS_BOOST] = 1.0f;
        ai.values[AI_SMELL_RADIUS] = 10.0f;
        ai.values[AI_SMELL_RADIUS_WIND_INFLUENCE] = 0.5f;
        ai.values[AI_SCENT_KILLER_FACTOR] = 1.0f;
        ai.values[AI_PREDATOR_SMELL_DELAY] = 5.0f;
        ai.values[AI_SMELL_PANIC_MODE_MIN_TIME] = 20.0f;
        ai.values[AI_SMELL_PANIC_MODE_MAX_TIME] = 20.0f;
        ai.values[AI_SMELL_FULL_ESCAPE_RADIUS_FACTOR] = 0.5f;
        ai.values[AI_ESCAPE_MIN_TIME] = 10.0f;
        ai.values[AI_ESCAPE_MAX_TIME] = 20.0f;
        ai.values[AI_ATTACK_MIN_TIME] = 10.0f;
        ai.values[AI_ATTACK_MAX_TIME] = 20.0f;
        ai.values[AI_PREDATOR_ATTACK_MIN_DIST] = 0.0f;
        CAnimalProfile* p = Elk();
        p->sight = 1.0f;
        p->smell = 1.0f;
        p->viewAngle = 90.0f;
        p->fear = {"Wolf"};
        p->attack.clear();
        CAnimal::randomSource = &ScriptedDraw;
    }

    CSenseElk* MakeSenseElk(float x, float z, int gender = GENDER_MALE, int replica = 0) {
        int id = -1;
        world.Db()->GetAnimalProfile("Elk", &id);
        auto* animal = new CSenseElk;
        game->AddAgent(animal);
        animal->SetRemote(replica);
        CAnimalInitRecord record;
        record.profileId = id;
        record.gender = gender;
        record.sizeFactor = 0.5f;
        record.x = x;
        record.z = z;
        if (!animal->Init(record)) {
            ADD_FAILURE() << "the elk did not init";
            game->RemoveAgent(animal->GetId());
            return nullptr;
        }
        animal->Calm();
        return animal;
    }
    CFakeAgent* MakeFake(float x, float z, const char* name = "Wolf") {
        auto* fake = new CFakeAgent;
        fake->name = name;
        game->AddAgent(fake);
        CPhysicsState state;
        state.SetDefaults();
        state.position[0] = x;
        state.position[1] = game->GetTerrainHeight(x, z, 0) + state.eyeHeight;
        state.position[2] = z;
        EXPECT_EQ(fake->Create(state, "Data\\Models\\Animal.j3d"), 1);
        return fake;
    }
    // A fake `distance` ahead of the elk along its eye turned by `degrees`.
    CFakeAgent* FakeAhead(CSenseElk* elk, float distance, float degrees = 0.0f, const char* name = "Wolf") {
        float eye[3];
        elk->Eye(eye);
        const float c = std::cos(degrees / 57.29578f), s = std::sin(degrees / 57.29578f);
        const float d[2] = {eye[0] * c - eye[2] * s, eye[0] * s + eye[2] * c};
        const float* at = elk->GetBody()->GetPosition();
        return MakeFake(at[0] + d[0] * distance, at[2] + d[1] * distance, name);
    }
    float& Ai(int index) { return world.Db()->aiSettings.values[index]; }
};

// Hearing: the edge of the radius, the kind by what the animal makes of the source, and when
// the sound arrives.
TEST_F(AnimalSensesTest, HeardSoundsBecomeEventsByRadiusKindAndTravelTime) {
    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    CFakeAgent* wolf = MakeFake(300.0f, 0.0f);
    CFakeAgent* stag = MakeFake(-300.0f, 0.0f, "Stag");
    const float point[3] = {10.0f, 0.0f, 0.0f};
    // Sound type 0 has a radius of 10 m: 100 units at attention 1 and sense scale 1.
    struct {
        CAgent* source;
        float distance;
        float panic;
        int heard;
        int kind;
    } cases[] = {
        {nullptr, 100.0f, 0.0f, 0, 0},                       // exactly the radius: not heard
        {nullptr, 99.9f, 0.0f, 1, STIMULUS_FULL_ESCAPE},     // no source: a full escape
        {stag, 60.0f, 0.0f, 1, STIMULUS_LOOK},               // not feared: a look
        {wolf, 60.0f, 0.0f, 1, STIMULUS_ALERT},              // feared, no panic yet: alert
        {wolf, 60.0f, 5.0f, 1, STIMULUS_LIGHT_ESCAPE},       // in panic, beyond half the radius
        {wolf, 50.0f, 5.0f, 1, STIMULUS_FULL_ESCAPE},        // in panic, within half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        elk->SetPanic(c.panic);
        const size_t before = elk->GetStimuli().size();
        elk->HearSound(point, 0, c.source, c.distance);
        ASSERT_EQ(elk->GetStimuli().size(), before + (c.heard ? 1u : 0u));
        if (!c.heard) continue;
        const CAnimalStimulus& e = elk->GetStimuli().back();
        EXPECT_EQ(e.kind, c.kind);
        // Without a source the nearest feared agent is taken for it.
        EXPECT_EQ(e.sourceId, c.source ? c.source->GetId() : wolf->GetId());
        EXPECT_FLOAT_EQ(e.dueTime, elk->GetClock() + c.distance / 340.0f);
    }
    // A noisy source widens the radius; a sound speed of 0 arrives at once.
    wolf->noise = 2.0f;
    Ai(AI_SOUND_SPEED) = 0.0f;
    elk->HearSound(point, 0, wolf, 150.0f);
    ASSERT_FALSE(elk->GetStimuli().empty());
    EXPECT_FLOAT_EQ(elk->GetStimuli().back().dueTime, elk->GetClock());
    // Due events are handled in the next think and leave the list.
    elk->SetFrameTime(0.01f);
    elk->SetClock(10.0f);
    elk->Rethink();
    EXPECT_TRUE(elk->GetStimuli().empty());
    EXPECT_TRUE(elk->IsEscaping());
    EXPECT_FLOAT_EQ(elk->GetHearingPause(), 2.0f);
}

// Sight: the radius a mover shows, the view cone and the line of sight; distances are the
// square roots of what the registry collects.
TEST_F(AnimalSensesTest, SightNeedsTheMoverRadiusTheConeAndAFreeLine) {
    struct {
        float distance;
        float degrees;
        int seen;
    } cases[] = {
        {49.0f, 0.0f, 1},    // 49 < 50, though 49 squared is far beyond 50
        {51.0f, 0.0f, 0},
        {30.0f, 44.0f, 1},   // half of a 90-degree cone
        {30.0f, 46.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance + c.degrees);
        CSenseElk* elk = MakeSenseElk(0.0f, -200.0f);
        ASSERT_NE(elk, nullptr);
        CFakeAgent* wolf = FakeAhead(elk, c.distance, c.degrees);
        elk->SetBeats(0.0f, 100.0f);
        elk->RunSenses();
        EXPECT_EQ(elk->GetEscapeSource() == wolf, c.seen != 0);
        // Light beyond the full-escape share of the radius: 50 x 0.5.
        if (c.seen) {
            EXPECT_EQ(elk->IsEscapeLight(), c.distance > 25.0f ? 1 : 0);
        }
        game->RemoveAgent(wolf->GetId());
        game->RemoveAgent(elk->GetId());
    }
    // Behind the hill to the east or the rock to the north the wolf is hidden; the same
    // distance over flat ground is seen.
    Ai(AI_MAX_MOVER_RADIUS) = 100.0f;
    const float hill[3] = {1400.0f, 0.0f, 0.0f};
    const float flat[3] = {0.0f, 0.0f, -1200.0f};
    const float rock[3] = {0.0f, 0.0f, 800.0f};
    for (const float* centre : {hill, flat, rock}) {
        SCOPED_TRACE(centre[0] + centre[2]);
        CSenseElk* elk = MakeSenseElk(centre[0], centre[2] - 300.0f);
        ASSERT_NE(elk, nullptr);
        float eye[3];
        elk->Eye(eye);
        const float from[3] = {centre[0] - eye[0] * 400.0f, 0.0f, centre[2] - eye[2] * 400.0f};
        const float body[3] = {from[0], game->GetTerrainHeight(from[0], from[2], 0) + 20.0f, from[2]};
        elk->GetBody()->SetPosition(body);
        elk->UpdateOrientation();
        CFakeAgent* wolf = MakeFake(centre[0] + eye[0] * 400.0f, centre[2] + eye[2] * 400.0f);
        wolf->mover = 900.0f;
        elk->SetBeats(0.0f, 100.0f);
        elk->RunSenses();
        EXPECT_EQ(elk->GetEscapeSource() == wolf, centre == flat);
        game->RemoveAgent(wolf->GetId());
        game->RemoveAgent(elk->GetId());
    }
}

// How far an animal shows: its gait's mover radius, shrunk while crouched.
TEST_F(AnimalSensesTest, AnAnimalShowsTheMoverRadiusOfItsGait) {
    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    struct {
        float speedRatio;
        int action;
        float radius;
    } cases[] = {
        {0.0005f, ANIMAL_ACTION_RUN, 50.0f},   // standing still: STOPPED whatever the action
        {0.5f, ANIMAL_ACTION_WALK, 100.0f},
        {0.5f, ANIMAL_ACTION_TROT, 150.0f},
        {0.5f, ANIMAL_ACTION_RUN, 200.0f},
        {0.5f, ANIMAL_ACTION_EAT, 200.0f},
    };
    for (const auto& c : cases) {
        elk->SetSpeedRatio(c.speedRatio);
        elk->SetCurrentAction(c.action);
        EXPECT_FLOAT_EQ(elk->GetMoverRadius(1), c.radius) << c.action;
    }
    EXPECT_FLOAT_EQ(elk->GetNoiseFactor(1), 1.0f);
}

// Smell: the wind from the agent to the animal gives the whole radius, the other way it shrinks;
// a scent killer strong enough hides the agent at any distance.
TEST_F(AnimalSensesTest, SmellFollowsTheWindAndTheScentKiller) {
    const float* wind = game->GetWindVector();
    ASSERT_NEAR(wind[0] * wind[0] + wind[2] * wind[2], 1.0f, 1e-3f);
    struct {
        float distance;
        float upwind;   // +1 the wind blows from the wolf to the elk, -1 the other way
        float scent;
        int smelled;
    } cases[] = {
        {90.0f, 1.0f, 0.0f, 1},    // whole radius 100
        {90.0f, -1.0f, 0.0f, 0},   // shrunk to 50
        {40.0f, -1.0f, 0.0f, 1},
        {40.0f, 1.0f, 0.5f, 1},    // 100 - 0.5 x 100
        {60.0f, 1.0f, 0.5f, 0},
        {1.0f, 1.0f, 1.0f, 0},     // scent x killer 1: never
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance * c.upwind + c.scent);
        CSenseElk* elk = MakeSenseElk(0.0f, -300.0f);
        ASSERT_NE(elk, nullptr);
        const float* at = elk->GetBody()->GetPosition();
        CFakeAgent* wolf = MakeFake(at[0] - wind[0] * c.distance * c.upwind, at[2] - wind[2] * c.distance * c.upwind);
        wolf->scent = c.scent;
        elk->SetBeats(100.0f, 0.0f);
        elk->RunSenses();
        // The first smell of danger only alerts: panic and a pause of the nose.
        EXPECT_EQ(elk->GetPanicTime() > 0.0f, c.smelled != 0);
        EXPECT_EQ(elk->GetSmellPause() > 0.0f, c.smelled != 0);
        EXPECT_EQ(elk->GetHeadTurnCount() >= 8, c.smelled != 0);
        if (c.smelled) {
            // In panic the next smell starts the escape.
            elk->SetBeats(100.0f, 0.0f);
            elk->Calm();
            elk->SetBeats(100.0f, 0.0f);
            // The nose rests for the smell pause first.
            elk->RunSenses();
            EXPECT_FALSE(elk->IsEscaping());
        }
        game->RemoveAgent(wolf->GetId());
        game->RemoveAgent(elk->GetId());
    }
}

// Fear: its own kind only when dead, others by the fear list and only while alive.
TEST_F(AnimalSensesTest, FearTakesTheSpeciesAndDeathIntoAccount) {
    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    struct {
        const char* name;
        int dead;
        int feared;
    } cases[] = {{"Elk", 0, 0}, {"ELK", 1, 1}, {"Wolf", 0, 1}, {"wolf", 1, 0}, {"Stag", 0, 0}};
    for (const auto& c : cases) {
        CFakeAgent* a = MakeFake(100.0f, 0.0f, c.name);
        a->dead = c.dead;
        EXPECT_EQ(elk->Fears(a), c.feared) << c.name << c.dead;
        game->RemoveAgent(a->GetId());
    }
}

// An unseen noise's maker is the nearest agent feared as it is: agents of one kind name may
// be feared or not, by whether they are dead, whichever of them comes first.
TEST_F(AnimalSensesTest, AnUnseenNoiseIsPutOnTheNearestAgentFearedAsItIs) {
    static const char* const kWolf = "Wolf";
    const float point[3] = {10.0f, 0.0f, 0.0f};
    for (const bool deadFirst : {true, false}) {
        SCOPED_TRACE(deadFirst);
        CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
        ASSERT_NE(elk, nullptr);
        std::vector<CFakeAgent*> made;
        auto wolf = [&](float x, int dead) {
            CFakeAgent* a = MakeFake(x, 0.0f);
            a->kind = kWolf;
            a->dead = dead;
            made.push_back(a);
            return a;
        };
        CFakeAgent* live = nullptr;
        if (deadFirst) {
            wolf(20.0f, 1);
            live = wolf(80.0f, 0);
        } else {
            live = wolf(80.0f, 0);
            wolf(20.0f, 1);
        }
        CFakeAgent* deadElk = MakeFake(-90.0f, 0.0f, "Elk");   // its own kind, dead: feared
        deadElk->dead = 1;
        made.push_back(deadElk);
        made.push_back(MakeFake(30.0f, 0.0f, "Elk"));        // alive: not feared
        elk->HearSound(point, 0, nullptr, 60.0f);
        ASSERT_FALSE(elk->GetStimuli().empty());
        EXPECT_EQ(elk->GetStimuli().back().sourceId, live->GetId());
        for (CFakeAgent* a : made) game->RemoveAgent(a->GetId());
        game->RemoveAgent(elk->GetId());
    }
}

// The same maker as a walk that asks every agent whether it is feared and keeps the nearest
// (the first of equals): layouts with many agents at equal distances, of kinds feared or not,
// dead or alive.
TEST_F(AnimalSensesTest, AnUnseenNoiseFindsTheMakerOfTheWholeWalk) {
    static const char* const kKinds[] = {"Wolf", "Elk", "Stag"};
    const float point[3] = {10.0f, 0.0f, 0.0f};
    unsigned seed = 12345u;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int layout = 0; layout < 8; ++layout) {
        SCOPED_TRACE(layout);
        CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
        ASSERT_NE(elk, nullptr);
        std::vector<CFakeAgent*> made;
        for (int i = 0; i < 14; ++i) {
            // A coarse grid, mirrored about the elk: many distances come out equal.
            const float x = (static_cast<float>(next(5)) - 2.0f) * 30.0f, z = (static_cast<float>(next(5)) - 2.0f) * 30.0f;
            CFakeAgent* a = MakeFake(x, z);
            a->kind = kKinds[next(3)];
            a->dead = next(3) == 0;
            made.push_back(a);
        }
        int expected = -1;
        float best = 0.0f;
        for (const auto& [id, a] : *game->GetAgentMap()) {
            if (a == elk || !a->GetBody() || !elk->Fears(a)) continue;
            const float d = DistanceSq2D(a->GetBody()->GetPosition(), elk->GetBody()->GetPosition());
            if (expected < 0 || d < best) {
                best = d;
                expected = id;
            }
        }
        elk->HearSound(point, 0, nullptr, 60.0f);
        ASSERT_FALSE(elk->GetStimuli().empty());
        EXPECT_EQ(elk->GetStimuli().back().sourceId, expected);
        for (CFakeAgent* a : made) game->RemoveAgent(a->GetId());
        game->RemoveAgent(elk->GetId());
    }
}

// Lures: answered with the chance 1 - ratio squared, ignored while the animal is busy or has
// followed it before; food within reach is eaten.
TEST_F(AnimalSensesTest, LuresAreAnsweredByChanceAndFollowedOnce) {
    const float far[3] = {0.0f, 0.0f, 600.0f};
    struct {
        float ratio;
        int draw;
        int followed;
    } chances[] = {{1.0f, 32767, 1}, {1.0f, 32766, 0}, {0.0f, 0, 1}};
    for (const auto& c : chances) {
        CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
        ASSERT_NE(elk, nullptr);
        g_draws = {c.draw};
        elk->ReactToLure(nullptr, 7, 30.0f, c.ratio, far, 0);
        EXPECT_EQ(elk->GetCurrentLure() == 7, c.followed != 0) << c.ratio << " " << c.draw;
        if (c.followed) {
            EXPECT_FLOAT_EQ(elk->GetLureTimer(), 30.0f);
            EXPECT_FLOAT_EQ(elk->GetNextBehaviourTime(), 30.0f);
            EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_ROAM);
        }
        game->RemoveAgent(elk->GetId());
    }

    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    elk->ReactToLure(nullptr, 1, 30.0f, 0.0f, far, 0);
    ASSERT_EQ(elk->GetCurrentLure(), 1);
    elk->ReactToLure(nullptr, 2, 30.0f, 0.0f, far, 0);   // another lure while following one
    EXPECT_EQ(elk->GetCurrentLure(), 1);
    // Food within reach: the animal eats and will not follow that food again.
    const float here[3] = {elk->GetBody()->GetPosition()[0] + 5.0f, 0.0f, elk->GetBody()->GetPosition()[2]};
    elk->ReactToLure(nullptr, 1, 30.0f, 0.0f, here, 1);
    EXPECT_EQ(elk->GetCurrentAction(), ANIMAL_ACTION_EAT);
    EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_EAT);
    EXPECT_EQ(elk->GetCurrentLure(), -1);
    EXPECT_TRUE(elk->HasReactedToLure(1));
    elk->ReactToLure(nullptr, 1, 30.0f, 0.0f, far, 0);
    EXPECT_EQ(elk->GetCurrentLure(), -1);
    // Wounded or escaping: no lure is followed.
    elk->SetWounded(1);
    elk->ReactToLure(nullptr, 3, 30.0f, 0.0f, far, 0);
    EXPECT_EQ(elk->GetCurrentLure(), -1);
    elk->SetWounded(0);
    CFakeAgent* wolf = MakeFake(300.0f, 300.0f);
    elk->StartEscape(wolf, 0);
    elk->ReactToLure(nullptr, 3, 30.0f, 0.0f, far, 0);
    EXPECT_EQ(elk->GetCurrentLure(), -1);
}

// Escape: the same source never turns a full escape light; a new source starts afresh.
TEST_F(AnimalSensesTest, AnEscapeKeepsItsKindFromTheSameSource) {
    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    CFakeAgent* wolf = MakeFake(200.0f, 0.0f);
    CFakeAgent* other = MakeFake(-200.0f, 0.0f);
    elk->StartEscape(wolf, 0);
    ASSERT_EQ(elk->GetEscapeSource(), wolf);
    const float timeout = elk->GetEscapeTimeout();
    EXPECT_GE(timeout, 10.0f);
    EXPECT_LE(timeout, 20.0f);
    elk->StartEscape(wolf, 1);
    EXPECT_EQ(elk->IsEscapeLight(), 0);
    EXPECT_FLOAT_EQ(elk->GetEscapeTimeout(), timeout);
    g_draws = {0};
    elk->StartEscape(other, 1);
    EXPECT_EQ(elk->GetEscapeSource(), other);
    EXPECT_EQ(elk->IsEscapeLight(), 1);
    EXPECT_FLOAT_EQ(elk->GetEscapeTimeout(), 10.0f);
    // A full escape runs, a light one trots or walks.
    elk->SetFrameTime(0.01f);
    elk->Rethink();
    EXPECT_TRUE(elk->GetCurrentAction() == ANIMAL_ACTION_TROT || elk->GetCurrentAction() == ANIMAL_ACTION_WALK);
    elk->StartEscape(wolf, 0);
    elk->Rethink();
    EXPECT_EQ(elk->GetCurrentAction(), ANIMAL_ACTION_RUN);
}

// Attack: a strike needs the target within 20 units, and the cool-down follows the outcome.
TEST_F(AnimalSensesTest, AnAttackStrikesBelowTwentyUnitsAndCoolsDownByOutcome) {
    Elk()->attack = {"Wolf"};
    struct {
        float distance;
        int hit;
    } cases[] = {{20.0f, 0}, {19.9f, 1}};
    for (const auto& c : cases) {
        CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
        ASSERT_NE(elk, nullptr);
        const float* at = elk->GetBody()->GetPosition();
        CFakeAgent* wolf = MakeFake(at[0] + c.distance, at[2]);
        elk->StartAttack(wolf, 0);
        ASSERT_EQ(elk->GetAttackTarget(), wolf);
        elk->SetFrameTime(0.01f);
        elk->RunAttack();
        EXPECT_EQ(wolf->hits, c.hit) << c.distance;
        if (c.hit) {
            // A strike on an animal-kind target: 200 to 300 s before the next, then eating.
            EXPECT_EQ(elk->GetAttackTarget(), nullptr);
            EXPECT_GE(elk->GetNextAttackTime(), elk->GetClock() + 200.0f);
            EXPECT_LE(elk->GetNextAttackTime(), elk->GetClock() + 300.0f);
            EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_EAT);
            EXPECT_EQ(elk->GetAttackRelation(wolf), 0);
        }
        game->RemoveAgent(wolf->GetId());
        game->RemoveAgent(elk->GetId());
    }
    // A time-out without a strike on such a target: the same cool-down, then rest.
    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    CFakeAgent* wolf = MakeFake(500.0f, 0.0f);
    Ai(AI_ATTACK_MIN_TIME) = Ai(AI_ATTACK_MAX_TIME) = 0.005f;
    elk->StartAttack(wolf, 0);
    elk->SetFrameTime(0.01f);
    elk->RunAttack();
    EXPECT_EQ(wolf->hits, 0);
    EXPECT_EQ(elk->GetAttackTarget(), nullptr);
    EXPECT_GE(elk->GetNextAttackTime(), elk->GetClock() + 200.0f);
    EXPECT_EQ(elk->GetCurrentBehaviour(), BEHAVIOUR_REST);
}

// Zero escape and attack times on a one-second frame: each end re-thinks once, no more.
TEST_F(AnimalSensesTest, ZeroTimesOnLongFramesEndWithoutRecursion) {
    for (int index : {AI_ESCAPE_MIN_TIME, AI_ESCAPE_MAX_TIME, AI_ATTACK_MIN_TIME, AI_ATTACK_MAX_TIME}) Ai(index) = 0.0f;
    Ai(AI_SOUND_SPEED) = 0.0f;
    Elk()->attack = {"Wolf"};
    CSenseElk* elk = MakeSenseElk(0.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    CFakeAgent* wolf = FakeAhead(elk, 30.0f);
    const float point[3] = {0.0f, 0.0f, 0.0f};
    for (int frame = 0; frame < 20; ++frame) {
        elk->HearSound(point, 0, wolf, 10.0f);
        elk->StartEscape(wolf, 0);
        Step(1, 1.0f);
        EXPECT_LE(elk->GetEscapeTimeout(), 0.0f);
        EXPECT_LE(elk->GetStimuli().size(), 1u);
    }
    EXPECT_FALSE(game->HasFatalError());
}

// A group attack: a member hands the target to its leader, which rallies the group; the leader
// itself joins only when it may attack the target.
TEST_F(AnimalSensesTest, AGroupAttacksThroughItsLeader) {
    CAnimalProfile* p = Elk();
    p->attack = {"Wolf"};
    p->groupAttack = 1;
    p->groupRadius = 10.0f;   // 150 units
    p->onlyMaleAttacks = 1;
    for (int leaderGender : {GENDER_MALE, GENDER_FEMALE}) {
        CSenseElk* leader = MakeSenseElk(0.0f, 0.0f, leaderGender);
        CSenseElk* a = MakeSenseElk(50.0f, 0.0f);
        CSenseElk* b = MakeSenseElk(-50.0f, 0.0f);
        CSenseElk* away = MakeSenseElk(600.0f, 0.0f);
        ASSERT_TRUE(leader && a && b && away);
        for (CSenseElk* e : {leader, a, b, away}) e->SetGroupId(leader->GetId());
        CFakeAgent* wolf = MakeFake(0.0f, 400.0f);
        a->StartAttack(wolf, 0);
        EXPECT_EQ(a->GetAttackTarget(), wolf);
        EXPECT_EQ(b->GetAttackTarget(), wolf);
        EXPECT_EQ(away->GetAttackTarget(), nullptr);   // beyond the group's reach
        EXPECT_EQ(leader->GetAttackTarget() == wolf, leaderGender == GENDER_MALE);
        for (CAgent* x : std::initializer_list<CAgent*>{leader, a, b, away, wolf}) game->RemoveAgent(x->GetId());
    }
}

// A dying leader hands its group to the largest member; among equals the first in id order.
TEST_F(AnimalSensesTest, TheLargestMemberLeadsWhenTheLeaderDies) {
    struct {
        float leader, first, second;
        int winner;   // 0 leader, 1 first member, 2 second member
    } cases[] = {{0.9f, 0.4f, 0.6f, 0}, {0.5f, 0.4f, 0.6f, 2}, {0.5f, 0.6f, 0.6f, 1}};
    for (const auto& c : cases) {
        CSenseElk* elks[3] = {MakeSenseElk(0, 0), MakeSenseElk(50, 0), MakeSenseElk(-50, 0)};
        ASSERT_TRUE(elks[0] && elks[1] && elks[2]);
        const float sizes[3] = {c.leader, c.first, c.second};
        for (int i = 0; i < 3; ++i) {
            elks[i]->SetSize(sizes[i]);
            elks[i]->SetGroupId(elks[0]->GetId());
        }
        elks[0]->Die(HIT_AREA_HEAD, 10.0f, -1);
        for (CSenseElk* e : elks) EXPECT_EQ(e->GetGroupId(), elks[c.winner]->GetId()) << c.leader << c.first << c.second;
        for (CSenseElk* e : elks) game->RemoveAgent(e->GetId());
    }
}

// Voices: a female of a males-only caller never calls at random but still answers.
TEST_F(AnimalSensesTest, RandomCallsFollowTheGenderRuleAndAnswersCome) {
    CAnimalProfile* p = Elk();
    p->soundFiles[ANIMAL_SOUND_RANDOM] = "Data\\Sounds\\ElkCall.wav";
    p->soundFiles[ANIMAL_SOUND_CALL_RESPOND] = "Data\\Sounds\\ElkAnswer.wav";
    p->randomSoundOnlyMale = 1;
    CSenseElk* bull = MakeSenseElk(0.0f, 0.0f, GENDER_MALE);
    CSenseElk* cow = MakeSenseElk(100.0f, 0.0f, GENDER_FEMALE);
    ASSERT_TRUE(bull && cow);
    cow->SetCallAnswerDelay(0.05f);
    Step(3);
    EXPECT_EQ(cow->GetNextRandomVoiceTime(), 0.0f);
    EXPECT_GE(bull->GetNextRandomVoiceTime(), 100.0f);
    EXPECT_LE(bull->GetNextRandomVoiceTime(), 300.1f);
    EXPECT_EQ(cow->GetCallAnswerDelay(), 0.0f);
}

// Droppings: no load when the owner draws none; a client's load has at least one; a run pauses
// a load.
TEST_F(AnimalSensesTest, DroppingLoadsCountAndPauseWhileRunning) {
    CAnimalProfile* p = Elk();
    p->minDropPerLoad = p->maxDropPerLoad = 0.0f;
    p->minDropMinutes = p->maxDropMinutes = 0.0f;
    CSenseElk* owner = MakeSenseElk(0.0f, 0.0f);
    CSenseElk* replica = MakeSenseElk(100.0f, 0.0f, GENDER_MALE, 1);
    ASSERT_TRUE(owner && replica);
    for (int i = 0; i < 10; ++i) {
        owner->SetClock(static_cast<float>(i + 1));
        owner->RunDroppings();
        EXPECT_EQ(owner->IsDropping(), 0);
    }
    replica->StartDroppings();
    EXPECT_EQ(replica->IsDropping(), 1);
    EXPECT_EQ(replica->GetDroppingsThisLoad(), 1);

    p->minDropPerLoad = p->maxDropPerLoad = 3.0f;
    owner->StartDroppings();
    ASSERT_EQ(owner->GetDroppingsThisLoad(), 3);
    owner->SetFrameTime(0.5f);
    owner->SetCurrentAction(ANIMAL_ACTION_RUN);
    for (int i = 0; i < 10; ++i) owner->RunDroppings();
    EXPECT_EQ(owner->GetDroppingsDropped(), 0);
    owner->SetCurrentAction(ANIMAL_ACTION_WALK);
    owner->RunDroppings();
    EXPECT_EQ(owner->GetDroppingsDropped(), 1);
    for (int i = 0; i < 40; ++i) owner->RunDroppings();
    EXPECT_EQ(owner->GetDroppingsDropped(), 3);
    EXPECT_EQ(owner->IsDropping(), 0);
}
