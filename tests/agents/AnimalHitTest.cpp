#include <cmath>
#include <limits>
#include "agents/Animal.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "tests/agents/AnimalWorld.h"

namespace {
// The hunter's side of a kill and of a shot into water, as the animal reports them.
struct CHunterReports {
    static CHunterReports& Get() {
        static CHunterReports r;
        return r;
    }
    std::vector<std::pair<CAgent*, CAnimal*>> kills;
    std::vector<std::pair<CAgent*, std::string>> voids;
    static void Kill(CAgent* hunter, CAnimal* animal) { Get().kills.emplace_back(hunter, animal); }
    static void Void(CAgent* hunter, const char* message) { Get().voids.emplace_back(hunter, message ? message : "(none)"); }
};

// A shooter the animals take for a hunter.
class CFakeHunter : public CAgent {
public:
    int GetType(int level) override { return level < 0 || level == 1 ? AGENT_HUNTER : AGENT_BASE; }
};

class AnimalHitTest : public AnimalWorldTest {
protected:
    void SetUp() override {
        AnimalWorldTest::SetUp();
        CHunterReports::Get() = CHunterReports();
        CAnimal::onHunterKill = &CHunterReports::Kill;
        CAnimal::onNullifyHunt = &CHunterReports::Void;
        hunter = new CFakeHunter;
        game->AddAgent(hunter);
    }
    void TearDown() override {
        CAnimal::onHunterKill = nullptr;
        CAnimal::onNullifyHunt = nullptr;
        AnimalWorldTest::TearDown();
    }
    CFakeHunter* hunter = nullptr;
};
}  // namespace

// Damage piles up against the thresholds of the wound class; exactly a threshold does not
// pass it. Elk: KILLZONE 60 / 200, OUTKILLZONE 50 / 100; Head, Neck and Lungs are fatal.
TEST_F(AnimalHitTest, DamagePilesUpAgainstTheThresholds) {
    struct tagShot {
        int area;
        float damage;
    };
    enum Outcome { WOUNDED, MORTAL, DEAD };
    const struct {
        const char* what;
        std::vector<tagShot> shots;
        Outcome outcome;
        int woundClass;
        float share;   // of a mortal wound: the count-down is 30 x share +- 5, at least 5
    } table[] = {
        {"40 then 40 in the legs", {{HIT_AREA_LFRONTLEG, 40}, {HIT_AREA_RBACKLEG, 40}}, MORTAL, 2, 0.4f},
        {"first 40 only wounds", {{HIT_AREA_LFRONTLEG, 40}}, WOUNDED, 2, 0},
        {"exactly the mortal threshold", {{HIT_AREA_ABDOMEN, 50}}, WOUNDED, 2, 0},
        {"one more than the mortal threshold", {{HIT_AREA_ABDOMEN, 51}}, MORTAL, 2, 0.98f},
        {"exactly the instant threshold", {{HIT_AREA_ABDOMEN, 100}}, MORTAL, 2, 0.0f},
        {"one more than the instant threshold", {{HIT_AREA_ABDOMEN, 101}}, DEAD, 2, 0},
        {"a fatal area keeps KILLZONE", {{HIT_AREA_LUNGS, 30}, {HIT_AREA_LBACKLEG, 30}}, WOUNDED, 1, 0},
        {"then passes KILLZONE_RUNSSOME", {{HIT_AREA_LUNGS, 30}, {HIT_AREA_LBACKLEG, 31}}, MORTAL, 1, 59.0f / 60.0f},
        {"and KILLZONE_INSTANTDEATH", {{HIT_AREA_HEAD, 150}, {HIT_AREA_TAIL, 51}}, DEAD, 1, 0},
        {"a fatal area after a leg counts too", {{HIT_AREA_LBACKLEG, 30}, {HIT_AREA_NECK, 25}}, WOUNDED, 1, 0},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.what);
        CTestAnimal* elk = MakeElk(0.0f, -600.0f);
        ASSERT_NE(elk, nullptr);
        const float fullSpeed = elk->GetBody()->GetState()->maxSpeed;
        for (const tagShot& shot : t.shots) elk->Hit(nullptr, shot.damage, 500.0f, hunter, shot.area);
        EXPECT_EQ(elk->GetWoundClass(), t.woundClass);
        if (t.outcome != DEAD) {
            EXPECT_EQ(elk->IsWounded(), 1);
            EXPECT_EQ(elk->IsMortallyWounded(), t.outcome == MORTAL ? 1 : 0);
        }
        EXPECT_EQ(elk->IsDead(), t.outcome == DEAD ? 1 : 0);
        EXPECT_FLOAT_EQ(elk->GetBody()->GetState()->maxSpeed, fullSpeed * 0.75f);
        if (t.outcome == MORTAL) {
            const float expected = std::max(5.0f, 30.0f * t.share);
            EXPECT_NEAR(elk->GetTimeToDeath(), std::min(30.0f, expected), 5.0f);
            EXPECT_GE(elk->GetTimeToDeath(), 5.0f);
            EXPECT_LE(elk->GetTimeToDeath(), 30.0f);
            EXPECT_EQ(elk->GetKillerId(), hunter->GetId());
            EXPECT_EQ(elk->GetDeathCause(), t.shots.back().area);
        }
        if (t.outcome == DEAD) {
            EXPECT_EQ(elk->GetDeathCause(), t.shots.back().area);
            EXPECT_FLOAT_EQ(elk->GetDeathValue(), 500.0f);
            ASSERT_EQ(CHunterReports::Get().kills.size(), 1u);
            EXPECT_EQ(CHunterReports::Get().kills[0].first, hunter);
            EXPECT_EQ(CHunterReports::Get().kills[0].second, elk);
            EXPECT_EQ(elk->GetKiller(), hunter);
            // A dead animal takes no more hits and dies once.
            elk->Hit(nullptr, 500.0f, 10.0f, hunter, HIT_AREA_HEAD);
            elk->Die(HIT_AREA_HEAD, 1.0f, hunter->GetId());
            EXPECT_EQ(CHunterReports::Get().kills.size(), 1u);
            EXPECT_EQ(elk->GetDeathCause(), t.shots.back().area);
        } else {
            EXPECT_TRUE(CHunterReports::Get().kills.empty());
        }
        CHunterReports::Get().kills.clear();
        game->RemoveAgent(elk->GetId());
    }
}

// The death count-down never grows and never drops below 5 s; the gait falls from RUN to TROT
// to WALK as it runs out; at its end the animal dies in the name of the mortal shot's shooter.
TEST_F(AnimalHitTest, AMortallyWoundedAnimalRunsOnThenDies) {
    CTestAnimal* elk = MakeElk(0.0f, -600.0f);
    ASSERT_NE(elk, nullptr);
    CScriptedRand::Set({16384});   // 2r - 1 = 0
    elk->Hit(nullptr, 80.0f, 300.0f, hunter, HIT_AREA_ABDOMEN);   // share 1 - 30/50 = 0.4: 12 s
    ASSERT_EQ(elk->IsMortallyWounded(), 1);
    EXPECT_NEAR(elk->GetTimeToDeath(), 12.0f, 0.01f);
    elk->ScheduleDeath(HIT_AREA_HEAD, 10.0f, hunter->GetId());   // the same damage: 12 again, no growth
    EXPECT_NEAR(elk->GetTimeToDeath(), 12.0f, 0.01f);
    CScriptedRand::Set({32767});   // +5: would grow
    elk->ScheduleDeath(HIT_AREA_HEAD, 10.0f, hunter->GetId());
    EXPECT_NEAR(elk->GetTimeToDeath(), 12.0f, 0.01f);
    CScriptedRand::Set({0});
    elk->Hit(nullptr, 60.0f, 300.0f, hunter, HIT_AREA_TAIL);   // 140 in all: past the instant threshold
    EXPECT_EQ(elk->IsDead(), 1);
    EXPECT_EQ(elk->GetDeathCause(), HIT_AREA_TAIL);

    CTestAnimal* second = MakeElk(100.0f, -600.0f);
    ASSERT_NE(second, nullptr);
    CScriptedRand::Set({0});
    second->Hit(nullptr, 99.0f, 300.0f, hunter, HIT_AREA_ABDOMEN);   // share 0.02, -5: below 5
    EXPECT_EQ(second->GetTimeToDeath(), 5.0f);
    CAnimal::randomSource = &OrvelRand;
    Step(3);   // 4.9 s left
    ASSERT_LT(second->GetTimeToDeath(), 5.0f);
    second->ScheduleDeath(HIT_AREA_HEAD, 1.0f, -1);   // changes nothing any more
    EXPECT_EQ(second->GetDeathCause(), HIT_AREA_ABDOMEN);

    // The gait over the count-down, and the death at its end.
    CTestAnimal* third = MakeElk(200.0f, -600.0f);
    ASSERT_NE(third, nullptr);
    CScriptedRand::Set({32767, 16384});
    third->Hit(nullptr, 51.0f, 300.0f, hunter, HIT_AREA_ABDOMEN);   // share 0.98, +5: capped at 30
    EXPECT_EQ(third->GetTimeToDeath(), 30.0f);
    CAnimal::randomSource = &OrvelRand;
    std::vector<int> gaits;
    for (int frame = 0; frame < 30 * 40 && !third->IsDead(); ++frame) {
        Step(1);
        if (third->IsDead()) break;
        if (gaits.empty() || gaits.back() != third->GetCurrentAction()) gaits.push_back(third->GetCurrentAction());
    }
    EXPECT_EQ(gaits, (std::vector<int>{ANIMAL_ACTION_RUN, ANIMAL_ACTION_TROT, ANIMAL_ACTION_WALK}));
    ASSERT_EQ(third->IsDead(), 1);
    EXPECT_EQ(third->GetKillerId(), hunter->GetId());
    EXPECT_EQ(third->GetDeathCause(), HIT_AREA_ABDOMEN);
    EXPECT_EQ(third->GetActionBeforeDeath(), ANIMAL_ACTION_WALK);
    EXPECT_EQ(third->GetBody()->GetState()->snapToGround, 0);
    EXPECT_EQ(third->GetBody()->GetState()->slideOnSlopes, 1);
    // The carcass settles; its controls fade out with the death fall and are 0 at its end.
    Step(30 * 10);
    for (int c = 0; c < PHYS_CHANNEL_COUNT; ++c) EXPECT_EQ(third->GetBody()->GetControl(c), 0.0f) << c;
}

// The area comes from the bone nearest the hit point; a bone listed in two areas counts for the
// later one (the elk lists Head under Head and Horns); a bone of no area misses.
TEST_F(AnimalHitTest, TheHitPointFindsItsArea) {
    CTestAnimal* elk = MakeElk(0.0f, -600.0f);
    ASSERT_NE(elk, nullptr);
    Step(1);
    COrvelSkeleton* skeleton = elk->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    auto pointAt = [&](const char* bone, float out[3]) {
        float m[9], t[3];
        elk->GetModelInstance()->GetWorldTransform(m, t);
        const float* local = skeleton->GetBonePosition(skeleton->FindBone(bone));
        ASSERT_NE(local, nullptr);
        for (int i = 0; i < 3; ++i) out[i] = local[0] * m[i] + local[1] * m[3 + i] + local[2] * m[6 + i] + t[i];
    };
    float head[3], body[3];
    pointAt("Head", head);
    pointAt("Root", body);
    elk->Hit(head, 10.0f, 100.0f, hunter, HIT_AREA_COUNT);
    EXPECT_TRUE(LogHas("Animal \"Elk\" hit: Horns (Head) damage: 10, dist: 10m"));
    EXPECT_EQ(elk->GetWoundClass(), 2);   // Horns is not fatal
    elk->Hit(body, 10.0f, 100.0f, hunter, HIT_AREA_COUNT);
    EXPECT_TRUE(LogHas("Animal \"Elk\" hit: Tail (Root) damage: 10, dist: 10m"));   // Hindquarters, then Tail
    Elk()->bones[HIT_AREA_HORNS].clear();
    elk->Hit(head, 10.0f, 100.0f, hunter, HIT_AREA_COUNT);
    EXPECT_TRUE(LogHas("Animal \"Elk\" hit: Head (Head) damage: 10, dist: 10m"));
    EXPECT_EQ(elk->GetWoundClass(), 1);
    EXPECT_FLOAT_EQ(elk->GetDamageTaken(), 30.0f);
    Elk()->bones[HIT_AREA_HINDQUARTERS].clear();
    Elk()->bones[HIT_AREA_TAIL].clear();
    elk->Hit(body, 10.0f, 100.0f, hunter, HIT_AREA_COUNT);
    EXPECT_TRUE(LogHas("Animal \"Elk\" hit: Root <- BONE NOT DEFINED AT ANY AREAS"));
    EXPECT_FLOAT_EQ(elk->GetDamageTaken(), 30.0f);
}

// Values a message can carry that no shot has are refused and change nothing.
TEST_F(AnimalHitTest, HitsWithImpossibleValuesAreRefused) {
    CTestAnimal* elk = MakeElk(0.0f, -600.0f);
    ASSERT_NE(elk, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int area;
        float damage, distance;
        bool shooter;
    } table[] = {
        {-1, 10, 10, true},  {13, 10, 10, true},  {HIT_AREA_COUNT, 10, 10, true},   // no position
        {0, 10, 10, false},  {0, nan, 10, true},  {0, -1, 10, true},
        {0, inf, 10, true},  {0, 10, nan, true},  {0, 10, -5, true},
    };
    for (const auto& t : table) elk->Hit(nullptr, t.damage, t.distance, t.shooter ? hunter : nullptr, t.area);
    EXPECT_EQ(elk->GetDamageTaken(), 0.0f);
    EXPECT_EQ(elk->IsWounded(), 0);
    EXPECT_EQ(elk->GetWoundClass(), 0);
    EXPECT_TRUE(LogHas("hit refused"));
    // The other message roads take no impossible value either.
    elk->ScheduleDeath(57, 10.0f, -1);
    EXPECT_EQ(elk->GetDeathCause(), HIT_AREA_COUNT);
    const float point[3] = {1.0f, 2.0f, 3.0f};
    const float bad[3] = {nan, 0.0f, 0.0f};
    elk->SetLookAtTarget(bad, 2.0f);
    EXPECT_EQ(elk->IsLookAtActive(), 0);
    elk->SetLookAtTarget(point, -1.0f);
    EXPECT_EQ(elk->IsLookAtActive(), 0);
    elk->SetLookAtTarget(point, 0.0f);
    EXPECT_EQ(elk->IsLookAtActive(), 0);
    elk->SetLookAtTarget(point, 2.0f);
    EXPECT_EQ(elk->IsLookAtActive(), 1);
    CTestAnimal* other = MakeElk(100.0f, -600.0f);
    ASSERT_NE(other, nullptr);
    other->Die(-4, 1.0f, -1);
    EXPECT_EQ(other->IsDead(), 1);
    EXPECT_EQ(other->GetDeathCause(), HIT_AREA_COUNT);
    EXPECT_EQ(other->GetDeathFallEntry(), 0);
}

// A shot at a trophy animal standing 3.5 units deep in water voids the shooter's hunt.
TEST_F(AnimalHitTest, AShotIntoTheWaterVoidsTheHunt) {
    CTestAnimal* elk = MakeElk(0.0f, -600.0f);
    ASSERT_NE(elk, nullptr);
    Step(1);
    // Stand it where the water is the depth asked: the pond's surface is at -4.
    auto standAt = [&](float depth) {
        float p[3] = {-1200.0f, 0.0f, 0.0f};
        // From the pond's middle outwards to where the ground lies depth below the surface.
        for (float x = -1200.0f; x < -600.0f; x += 0.05f) {
            if (-4.0f - game->GetTerrainHeight(x, 0.0f, 0) <= depth) {
                p[0] = x;
                break;
            }
        }
        p[1] = game->GetTerrainHeight(p[0], 0.0f, 0) + elk->GetBody()->GetState()->eyeHeight;
        elk->GetBody()->SetPosition(p);
        elk->UpdateOrientation();
        return elk->GetWaterDepth();
    };
    EXPECT_GE(standAt(3.6f), 3.5f);
    elk->Hit(nullptr, 1.0f, 100.0f, hunter, HIT_AREA_TAIL);
    ASSERT_EQ(CHunterReports::Get().voids.size(), 1u);
    EXPECT_EQ(CHunterReports::Get().voids[0].first, hunter);
    EXPECT_EQ(CHunterReports::Get().voids[0].second.rfind("Please hunt responsibly and avoid shooting animals in the water.  It", 0), 0u);
    const float shallow = standAt(3.45f);
    EXPECT_LT(shallow, 3.5f);
    EXPECT_GT(shallow, 3.3f);
    elk->Hit(nullptr, 1.0f, 100.0f, hunter, HIT_AREA_TAIL);
    EXPECT_EQ(CHunterReports::Get().voids.size(), 1u);
    // A female has no trophy model: never.
    CTestAnimal* cow = MakeElk(0.0f, -700.0f, GENDER_FEMALE);
    ASSERT_NE(cow, nullptr);
    float p[3];
    VectorCopy(p, elk->GetBody()->GetPosition());
    standAt(3.6f);
    VectorCopy(p, elk->GetBody()->GetPosition());
    cow->GetBody()->SetPosition(p);
    cow->UpdateOrientation();
    EXPECT_GE(cow->GetWaterDepth(), 3.5f);
    cow->Hit(nullptr, 1.0f, 100.0f, hunter, HIT_AREA_TAIL);
    EXPECT_EQ(CHunterReports::Get().voids.size(), 1u);
}

// A replica resolves and forwards the hit (no network client yet) but takes no damage itself.
TEST_F(AnimalHitTest, AReplicaTakesNoDamageOfItsOwn) {
    CTestAnimal* replica = MakeElk(0.0f, -600.0f, GENDER_MALE, 1);
    ASSERT_NE(replica, nullptr);
    const float fullSpeed = replica->GetBody()->GetState()->maxSpeed;
    replica->Hit(nullptr, 500.0f, 100.0f, hunter, HIT_AREA_HEAD);
    EXPECT_EQ(replica->GetDamageTaken(), 0.0f);
    EXPECT_EQ(replica->IsDead(), 0);
    EXPECT_FLOAT_EQ(replica->GetBody()->GetState()->maxSpeed, fullSpeed * 0.75f);
    // The server's word makes it mortally wounded (25 to 30 s) and then dead.
    replica->ScheduleDeath(HIT_AREA_HEAD, 100.0f, hunter->GetId());
    EXPECT_EQ(replica->IsMortallyWounded(), 1);
    EXPECT_GE(replica->GetTimeToDeath(), 25.0f);
    Step(30 * 40);
    EXPECT_EQ(replica->IsDead(), 0);   // the count-down does not run on a replica
    replica->Die(HIT_AREA_HEAD, 100.0f, hunter->GetId());
    EXPECT_EQ(replica->IsDead(), 1);
    EXPECT_EQ(CHunterReports::Get().kills.size(), 1u);
}

// Trophy values by size, and the binoculars' estimate that comes closer with each look.
TEST_F(AnimalHitTest, SizeGivesTheTrophyValues) {
    CTestAnimal* elk = MakeElk(0.0f, -600.0f);   // size 0.5: 150 lb, 15 points
    ASSERT_NE(elk, nullptr);
    EXPECT_EQ(elk->GetWeight(), 150);
    EXPECT_EQ(elk->GetPoints(), 15);
    const float e0 = elk->GetWeightEstimateError();
    elk->EstimateWeight(1.0f);
    EXPECT_NEAR(elk->GetWeightEstimateError(), e0 * 0.075f, 1e-6f);
    elk->EstimateWeight(0.0f);
    EXPECT_NEAR(elk->GetWeightEstimateError(), e0 * 0.075f * 0.825f, 1e-6f);
    for (int i = 0; i < 20; ++i) elk->EstimateWeight(0.5f);
    EXPECT_EQ(elk->EstimateWeight(0.5f), 150);
}
