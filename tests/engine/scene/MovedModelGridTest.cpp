// The scene's grid after models are moved, turned, stretched and scaled: rays that pass a
// model only at the edge of its reach, well away from where it stands, must find what the
// plain walk of every instance finds. A model grown large covers cells its spot does not.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/scene/SceneSystem.h"
#include "tests/support/TempUserFolder.h"

namespace {
const char* const kMoose = "Data\\Animals\\Moose\\Moose_M.j3d";

struct tagAnswer {
    int hit = 0, part = -1;
    COrvelModelInstance* instance = nullptr;
    float distance = 0;
    bool operator==(const tagAnswer& o) const {
        return hit == o.hit && part == o.part && instance == o.instance && std::memcmp(&distance, &o.distance, sizeof distance) == 0;
    }
};

class CMovedModelGrid : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<CTempUserFolder>(KM_GAME_DATA_DIR);
        log.SetOutputMode(0);
        CSceneSystem::SetLog(&log);
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
    }
    void TearDown() override {
        CSceneSystem::SetRayShortcuts(true);
        world.reset();
        CSceneSystem::SetLog(nullptr);
        folder.reset();
    }
    tagAnswer Trace(const float o[3], const float to[3], bool shortcuts) {
        CSceneSystem::SetRayShortcuts(shortcuts);
        COrvelRaycaster* r = world->GetRaycaster();
        r->SetMode(1);
        r->SetFlag(1);
        tagAnswer a;
        a.hit = r->TraceSegment(o, to);
        a.part = r->GetHitPart();
        a.instance = r->GetHitInstance();
        a.distance = r->GetHitDistance();
        return a;
    }

    std::unique_ptr<CTempUserFolder> folder;
    CLog log;
    CNullBackend backend;
    std::unique_ptr<COrvelWorld> world;
};
}  // namespace

TEST_F(CMovedModelGrid, RaysAtTheEdgeOfAMovedModelsReachFindWhatThePlainWalkFinds) {
    tagModelDesc d;
    d.file = kMoose;
    const int handle = world->LoadModel(&d);
    ASSERT_GE(handle, 0);
    COrvelModelInstance* moose = world->GetModelInstance(handle);
    ASSERT_NE(moose, nullptr);
    const float radius = moose->GetBoundingRadius();
    ASSERT_GT(radius, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Where the model goes, how it is turned (degrees about the upright), stretched along its
    // own axes and scaled, and a last case whose turn is not finite.
    struct {
        float x, z, degrees, sx, sy, sz, scale, turnRow;
    } cases[] = {
        {60.0f, 60.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},      {60.0f, 60.0f, 0.0f, 1.0f, 1.0f, 1.0f, 12.0f, 0.0f},
        {-300.0f, 500.0f, 35.0f, 1.0f, 1.0f, 1.0f, 9.0f, 0.0f},  {1000.0f, -700.0f, 0.0f, 1.0f, 1.0f, 8.0f, 4.0f, 0.0f},
        {127.0f, 129.0f, 90.0f, 1.0f, 1.0f, 8.0f, 4.0f, 0.0f},   {5.0f, 5.0f, 10.0f, 8.0f, 1.0f, 1.0f, 4.0f, 0.0f},
        {-900.0f, -64.0f, 300.0f, 2.0f, 0.5f, 6.0f, 3.0f, 0.0f}, {400.0f, 400.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.2f, 0.0f},
        {-1500.0f, 300.0f, 0.0f, 1.0f, 1.0f, 10.0f, 5.0f, 0.0f}, {700.0f, 1500.0f, 180.0f, 1.0f, 1.5f, 8.0f, 6.0f, 0.0f},
        {-400.0f, 800.0f, 0.0f, 1.0f, 1.0f, 1.0f, 8.0f, inf},
    };
    int hits = 0, far = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " turned " << c.degrees << " stretched " << c.sx << ","
                                        << c.sy << "," << c.sz << " scaled " << c.scale);
        const float r = c.degrees / 57.29578f, cs = std::cos(r), sn = std::sin(r);
        const float m[9] = {cs * c.sx, c.turnRow, -sn * c.sx, 0, c.sy, 0, sn * c.sz, 0, cs * c.sz};
        const float at[3] = {c.x, 0.0f, c.z};
        moose->SetOrientation(m);
        moose->SetScale(c.scale);
        moose->SetPosition(at);
        // Rays across the model at several heights, along x and along z, side by side: most
        // pass rows of cells that its spot is not in.
        const float reach = radius * c.scale * std::max(c.sx, std::max(c.sy, c.sz)), tall = radius * c.scale * c.sy;
        for (int i = 0; i < 320; ++i) {
            const float side = reach * (static_cast<float>(i % 40) / 20.0f - 0.975f);
            const float up = tall * (static_cast<float>(i / 80) * 0.1f + 0.2f);
            const bool alongX = (i / 40) % 2 == 0;
            const float o[3] = {alongX ? c.x - 3.0f * reach : c.x + side, up, alongX ? c.z + side : c.z - 3.0f * reach};
            const float to[3] = {alongX ? c.x + 3.0f * reach : c.x + side, up, alongX ? c.z + side : c.z + 3.0f * reach};
            const tagAnswer plain = Trace(o, to, false);
            const tagAnswer quick = Trace(o, to, true);
            EXPECT_TRUE(plain == quick) << "ray " << i << ": plain hit " << plain.hit << " at " << plain.distance
                                        << ", shortcut hit " << quick.hit << " at " << quick.distance;
            hits += plain.hit && plain.instance == moose;
            // Met more than two cells aside from where it stands.
            far += plain.hit && plain.instance == moose && std::fabs(side) > 2.0f * 128.0f;
        }
    }
    EXPECT_GT(hits, 200) << "too few rays meet the model to tell anything";
    EXPECT_GT(far, 5) << "too few rays meet the model far from its spot";
}

// A model placed in one call (turn and place together) is entered in the grid at once, not at
// the next query: rays and sphere queries must still find what the plain walk finds, for a
// herd walked about between queries, one of them carrying a child, one scaled, one mirrored.
TEST_F(CMovedModelGrid, ModelsPlacedInOneCallAreFoundAsThePlainWalkFindsThem) {
    tagModelDesc d;
    d.file = kMoose;
    COrvelModelInstance* herd[4] = {};
    for (auto*& m : herd) {
        const int handle = world->LoadModel(&d);
        ASSERT_GE(handle, 0);
        m = world->GetModelInstance(handle);
        ASSERT_NE(m, nullptr);
    }
    ASSERT_GE(herd[1]->AttachChild(kMoose, -1, 0), 0);
    herd[2]->SetScale(6.0f);
    const float radius = herd[0]->GetBoundingRadius();
    ASSERT_GT(radius, 0.0f);
    int hits = 0, found = 0;
    for (int step = 0; step < 12; ++step) {
        for (int i = 0; i < 4; ++i) {
            const float a = static_cast<float>(step * 25 + i * 90) / 57.29578f, cs = std::cos(a), sn = std::sin(a);
            const float flip = i == 3 ? -1.0f : 1.0f;
            const float m[9] = {cs * flip, 0, -sn * flip, 0, 1, 0, sn, 0, cs};
            // Each step takes every model across cells, some of them far.
            const float at[3] = {static_cast<float>(i * 300 - 450) + static_cast<float>(step) * 97.0f, 0.0f,
                                 static_cast<float>(step % 4) * 210.0f - 300.0f + static_cast<float>(i) * 40.0f};
            herd[i]->SetPlacement(m, at);
        }
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", model " << i);
            float p[3];
            ASSERT_TRUE(herd[i]->GetPosition(p));
            for (int k = 0; k < 8; ++k) {
                const float up = radius * (0.2f + 0.1f * static_cast<float>(k % 4)), side = radius * (static_cast<float>(k / 4) * 0.4f - 0.2f);
                const float o[3] = {p[0] - 40.0f * radius, up, p[2] + side}, to[3] = {p[0] + 40.0f * radius, up, p[2] + side};
                const tagAnswer plain = Trace(o, to, false);
                const tagAnswer quick = Trace(o, to, true);
                EXPECT_TRUE(plain == quick) << "ray " << k << ": plain hit " << plain.hit << " at " << plain.distance
                                            << ", shortcut hit " << quick.hit << " at " << quick.distance;
                hits += plain.hit && plain.instance == herd[i];
            }
            for (float r : {0.0f, 50.0f, 400.0f}) {
                std::vector<COrvelModelInstance*> answers[2];
                for (int shortcuts = 0; shortcuts < 2; ++shortcuts) {
                    CSceneSystem::SetRayShortcuts(shortcuts != 0);
                    world->QueryInstancesInSphere(p, r);
                    for (int q = 0; q < world->GetQueryCount(); ++q) answers[shortcuts].push_back(world->GetQueryInstance(q));
                }
                EXPECT_EQ(answers[0], answers[1]) << "sphere of " << r;
                found += std::count(answers[0].begin(), answers[0].end(), herd[i]) > 0;
            }
        }
    }
    EXPECT_GT(hits, 100) << "too few rays meet the herd to tell anything";
    EXPECT_EQ(found, 12 * 4 * 3) << "every sphere round a model holds it";
}
