#include <cmath>
#include "agents/Animal.h"
#include "agents/PathPlanner.h"
#include "data/AISettings.h"
#include "engine/VectorMath.h"
#include "game/FPSPhysics.h"
#include "tests/agents/AnimalWorld.h"

namespace {
class AnimalPathTest : public AnimalWorldTest {
protected:
    // The steepest slope, in degrees, between the probe's sample points from x along +x.
    float SteepestAlongX(float x, float z, float length) {
        float steepest = 0.0f;
        float previous = game->GetTerrainHeight(x + 10.0f, z, 0);
        for (float d = 20.0f; d < length; d += 10.0f) {
            const float h = game->GetTerrainHeight(x + d, z, 0);
            steepest = std::max(steepest, std::fabs(SlopeAngleDeg(previous, h, 0.1f)));
            previous = h;
        }
        return steepest;
    }
};

const float kEast[3] = {1.0f, 0.0f, 0.0f};
const float kWest[3] = {-1.0f, 0.0f, 0.0f};
const float kNorth[3] = {0.0f, 0.0f, 1.0f};
}  // namespace

// The planner's geometry, on circles laid by hand.
TEST(PathPlanner, BendsAStretchAroundTheCirclesOnIt) {
    CPathPlanner planner;
    std::vector<CPathPoint> points;
    const float start[3] = {0.0f, 0.0f, 0.0f};
    auto circle = [](float x, float z, float r) { return CObstacle{x, z, r, r * r}; };

    planner.SetObstacles({});
    ASSERT_EQ(planner.BuildPathAround(&points, start, kNorth, 150.0f), 2);
    EXPECT_EQ(points[0].t, 0.0f);
    EXPECT_EQ(points[1].t, 1.0f);
    EXPECT_FLOAT_EQ(points[1].z, 150.0f);

    // Beyond the end of the stretch: ignored.
    planner.SetObstacles({circle(0.0f, 200.0f, 30.0f)});
    EXPECT_EQ(planner.BuildPathAround(&points, start, kNorth, 150.0f), 2);

    // In the middle: approach 20 before the entry, a side point away from the centre, leave 20
    // past the exit, then the end.
    planner.SetObstacles({circle(5.0f, 80.0f, 30.0f)});
    ASSERT_EQ(planner.BuildPathAround(&points, start, kNorth, 150.0f), 5);
    float entry = 0, exit = 0;
    ASSERT_EQ(IntersectRayCircle(5.0f, 80.0f, 900.0f, 0, 0, 0, 1, &entry, &exit), 1);
    EXPECT_NEAR(points[1].z, entry - 20.0f, 1e-3f);
    EXPECT_NEAR(points[3].z, exit + 20.0f, 1e-3f);
    EXPECT_LT(points[2].x, 0.0f);   // the centre lies at +x: the detour goes to -x
    EXPECT_NEAR(std::fabs(points[2].x), (exit + 20.0f - (entry - 20.0f) - 20.0f) * 0.25f, 1e-3f);
    EXPECT_GT(points.back().t, 1.0f);   // the detour makes the path longer than the stretch
    for (size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].t, points[i - 1].t);

    // Within 20 units of the start: the approach point is the start itself.
    planner.SetObstacles({circle(-5.0f, 30.0f, 15.0f)});
    ASSERT_GE(planner.BuildPathAround(&points, start, kNorth, 150.0f), 4);
    EXPECT_EQ(points[1].z, 0.0f);
    EXPECT_GT(points[2].x, 0.0f);

    // A short chord (a stretch of 15 over a circle at its start): no side point, only the
    // approach and leave points.
    planner.SetObstacles({circle(0.0f, 5.0f, 10.0f)});
    ASSERT_EQ(planner.BuildPathAround(&points, start, kNorth, 15.0f), 4);
    for (const CPathPoint& point : points) EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(points[1].z, 0.0f);
    EXPECT_EQ(points[2].z, 15.0f);

    // The position is clamped to t in 0..1, so an animal never aims past t = 1.
    planner.SetObstacles({circle(5.0f, 80.0f, 30.0f)});
    planner.BuildPathAround(&points, start, kNorth, 150.0f);
    float a[3], b[3];
    ASSERT_EQ(planner.GetPathPosition(points, 1.0f, a), 1);
    ASSERT_EQ(planner.GetPathPosition(points, 7.5f, b), 1);
    EXPECT_EQ(a[2], b[2]);
    EXPECT_LT(a[2], 150.0f);
    ASSERT_EQ(planner.GetPathPosition(points, -3.0f, b), 1);
    EXPECT_EQ(b[2], 0.0f);
    std::vector<CPathPoint> one(1);
    EXPECT_EQ(planner.GetPathPosition(one, 0.5f, a), 0);
    // No horizontal direction: no path.
    const float up[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(planner.BuildPathAround(&points, start, up, 150.0f), 0);
    EXPECT_TRUE(points.empty());
}

// The level's rock is an obstacle; the start-position check sees it, open ground is free.
TEST_F(AnimalPathTest, TheRockStandsInTheWay) {
    CPathPlanner* planner = game->GetPathPlanner();
    ASSERT_NE(planner, nullptr);
    const float atRock[3] = {0.0f, 0.0f, 800.0f};
    const float beside[3] = {0.0f, 0.0f, 700.0f};
    const float open[3] = {0.0f, 0.0f, -800.0f};
    EXPECT_EQ(planner->HasObstacleNear(atRock, 10.0f), 1);
    ASSERT_EQ(planner->GetObstacles().size(), 1u);
    EXPECT_NEAR(planner->GetObstacles()[0].radius, std::sqrt(30.0f * 30.0f * 2.0f) + 20.0f, 1e-3f);
    EXPECT_EQ(planner->HasObstacleNear(beside, 50.0f), 1);
    EXPECT_EQ(planner->HasObstacleNear(open, 50.0f), 0);
    // An animal's own model is no obstacle.
    CTestAnimal* elk = MakeElk(0.0f, -800.0f);
    ASSERT_NE(elk, nullptr);
    EXPECT_EQ(planner->HasObstacleNear(open, 50.0f), 0);
}

// The probe: its sample points, the slope limit, water and the edge of the playing area.
TEST_F(AnimalPathTest, TheProbeTestsTheGroundAhead) {
    CTestAnimal* elk = MakeElk(0.0f, -1500.0f);
    ASSERT_NE(elk, nullptr);
    CAnimalProfile* p = Elk();
    p->maxMoveAngle = 0.0f;
    // Look-ahead 0 still tests the points at 10 to 90: nine points, so one bad point is 8/9.
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 0.0f;
    CPhysicsLimits limits;
    game->GetPhysics()->GetLimits(&limits);
    float near[3] = {limits.xExtent - 590.0f, 0.0f, -1500.0f};
    elk->GetBody()->SetPosition(near);
    EXPECT_EQ(elk->ProbeDirection(kEast), 0);
    EXPECT_FLOAT_EQ(elk->GetProbeRatio(), 8.0f / 9.0f);
    EXPECT_EQ(elk->ProbeDirection(kWest), 1);
    EXPECT_EQ(elk->GetProbeRatio(), 1.0f);

    // Slopes just under and just over the limit, up the hill.
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 15.0f;
    float foot[3] = {500.0f, 0.0f, 0.0f};
    elk->GetBody()->SetPosition(foot);
    const float steepest = SteepestAlongX(500.0f, 0.0f, 250.0f);
    ASSERT_GT(steepest, 5.0f);
    p->maxMoveAngle = steepest + 0.01f;
    EXPECT_EQ(elk->ProbeDirection(kEast), 1);
    p->maxMoveAngle = steepest - 0.01f;
    EXPECT_EQ(elk->ProbeDirection(kEast), 0);
    EXPECT_LT(elk->GetProbeRatio(), 1.0f);
    p->maxMoveAngle = 0.0f;   // no slope test
    EXPECT_EQ(elk->ProbeDirection(kEast), 1);
    p->maxMoveAngle = 30.0f;

    // Water ahead, by the profile's rule and whether the animal escapes (it never does yet).
    float shore[3] = {-650.0f, 0.0f, 0.0f};
    elk->GetBody()->SetPosition(shore);
    const struct {
        int avoid;
        int looking;
        int passes;
    } water[] = {
        {AVOID_WATER_ALWAYS, 0, 0}, {AVOID_WATER_NOT_ESCAPING, 0, 0}, {AVOID_WATER_ESCAPING, 0, 1},
        {AVOID_WATER_NEVER, 0, 1},  {AVOID_WATER_ALWAYS, 1, 1},
    };
    p->maxMoveAngle = 0.0f;
    for (const auto& w : water) {
        SCOPED_TRACE(ANIMAL_AVOID_WATER_NAMES[w.avoid]);
        p->avoidWater = w.avoid;
        elk->SetWaterFlags(w.looking, 0);
        EXPECT_EQ(elk->ProbeDirection(kWest), w.passes);
    }
    elk->SetWaterFlags(0, 0);
    p->avoidWater = AVOID_WATER_ALWAYS;

    // Every direction bad (the pond all round): the fan search keeps the best ratio.
    float inPond[3] = {-1200.0f, 0.0f, 0.0f};
    elk->GetBody()->SetPosition(inPond);
    float d[3] = {1.0f, 0.0f, 0.0f};
    elk->FindFreeDirection(d, 1);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[2] * d[2]), 1.0f, 1e-5f);
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_EQ(elk->ProbeDirection(d), 0);
}

// An animal walking at the rock goes round it, never into its circle.
TEST_F(AnimalPathTest, AnAnimalWalkingAtTheRockGoesRoundIt) {
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 15.0f;
    CTestAnimal* elk = MakeElk(0.0f, 500.0f);
    ASSERT_NE(elk, nullptr);
    elk->SetBehaviour(BEHAVIOUR_FUN);   // keeps its action
    elk->SetNextBehaviourTime(1000.0f);
    elk->SetCurrentAction(ANIMAL_ACTION_TROT);
    elk->SetNextDirectionTime(1000.0f);
    elk->GetBody()->SetYaw(0.0f);
    ASSERT_EQ(elk->ChooseDirection(kNorth), 1);
    const float rock[3] = {0.0f, 0.0f, 800.0f};
    float closest = 1e9f;
    bool inside = false;
    for (int frame = 0; frame < 30 * 20; ++frame) {
        Step(1);
        const float* p = elk->GetBody()->GetPosition();
        closest = std::min(closest, Distance2D(rock, p));
        inside |= std::fabs(p[0]) < 30.0f && std::fabs(p[2] - 800.0f) < 30.0f;   // in the stone
    }
    EXPECT_FALSE(inside);
    EXPECT_LT(closest, 100.0f);   // it came by the rock
    EXPECT_GT(elk->GetBody()->GetPosition()[2], 900.0f) << "it did not get past";
}

// Within 125 units of an edge the animal chooses a new direction every frame until it is clear.
TEST_F(AnimalPathTest, AtTheEdgeAnAnimalTurnsBackEveryFrame) {
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 15.0f;
    CPhysicsLimits limits;
    game->GetPhysics()->GetLimits(&limits);
    CTestAnimal* elk = MakeElk(limits.xExtent - 60.0f, -1500.0f);
    ASSERT_NE(elk, nullptr);
    elk->GetBody()->SetYaw(0.0f);
    elk->SetBehaviour(BEHAVIOUR_FUN);
    elk->SetNextBehaviourTime(1000.0f);
    elk->SetCurrentAction(ANIMAL_ACTION_RUN);
    float probe[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_GT(elk->AvoidMapBorders(probe), 0.5f);
    EXPECT_LT(probe[0], 0.0f);   // bent inward
    int rechosen = 0;
    for (int frame = 0; frame < 30 * 10; ++frame) {
        elk->SetNextDirectionTime(1e9f);
        Step(1);
        const float x = elk->GetBody()->GetPosition()[0];
        if (elk->GetNextDirectionTime() < 1e8f) {
            ++rechosen;
            EXPECT_LT(limits.xExtent - x, 125.0f + 10.0f);
        }
    }
    EXPECT_GT(rechosen, 0);
    EXPECT_LT(std::fabs(elk->GetBody()->GetPosition()[0]), limits.xExtent);
}

// Direction choice: a given direction that fails the probe changes nothing but the timer.
TEST_F(AnimalPathTest, ARejectedDirectionLeavesThePathAsItWas) {
    world.Db()->aiSettings.values[AI_BUILD_PATH_LOOK_AHEAD_DIST] = 15.0f;
    CTestAnimal* elk = MakeElk(-650.0f, 0.0f);
    ASSERT_NE(elk, nullptr);
    elk->SetClock(5.0f);
    ASSERT_EQ(elk->ChooseDirection(kEast), 1);
    const std::vector<CPathPoint> before = elk->GetPath();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(elk->ChooseDirection(kWest), 0);   // into the pond
    EXPECT_EQ(elk->GetMovementDirection()[0], 1.0f);
    ASSERT_EQ(elk->GetPath().size(), before.size());
    EXPECT_EQ(elk->GetPath().back().x, before.back().x);
    EXPECT_GE(elk->GetNextDirectionTime(), 15.0f);
    EXPECT_LE(elk->GetNextDirectionTime(), 25.0f);
    float out[3];
    EXPECT_FLOAT_EQ(Direction3D(elk->GetBody()->GetPosition(), elk->GetBody()->GetPosition(), out), 0.0f);
    EXPECT_EQ(out[0], 0.0f);
}
