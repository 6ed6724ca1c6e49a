#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "engine/CollisionQueryResult.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/scene/SceneSystem.h"
#include "tests/support/TempUserFolder.h"

// The ray query's shortcuts (level objects passed over by their spheres, their instances kept
// at hand, childless sounds and effects passed over, only the instances the scene's grid finds
// near a ray or sphere looked at) against the plain walk of every instance and object: the
// same answers, bit for bit, on the bundled levels.

namespace {
struct tagAnswer {
    int hit = 0, object = -1, node = -1, part = -1;
    COrvelModelInstance* instance = nullptr;
    float distance = 0, position[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    bool operator==(const tagAnswer& o) const {
        return hit == o.hit && object == o.object && node == o.node && part == o.part && instance == o.instance &&
               std::memcmp(&distance, &o.distance, sizeof distance) == 0 &&
               std::memcmp(position, o.position, sizeof position) == 0 && std::memcmp(normal, o.normal, sizeof normal) == 0;
    }
};

class CRayShortcuts : public ::testing::Test {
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
    int Place(const char* file, float x, float y, float z, float turn = 0) {
        tagModelDesc d;
        d.file = file;
        d.pos[0] = x;
        d.pos[1] = y;
        d.pos[2] = z;
        if (turn != 0) {
            const float c = std::cos(turn), s = std::sin(turn);
            const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
            for (int i = 0; i < 9; ++i) d.orient[i] = m[i];
        }
        return world->LoadModel(&d);
    }
    tagAnswer Trace(const float o[3], const float to[3], bool shortcuts) {
        CSceneSystem::SetRayShortcuts(shortcuts);
        COrvelRaycaster* r = world->GetRaycaster();
        r->SetMode(1);
        r->SetFlag(1);
        tagAnswer a;
        a.hit = r->TraceSegment(o, to);
        a.object = r->GetHitObjectId();
        a.node = r->GetHitNode();
        a.part = r->GetHitPart();
        a.instance = r->GetHitInstance();
        a.distance = r->GetHitDistance();
        std::memcpy(a.position, r->GetHitPosition(), sizeof a.position);
        std::memcpy(a.normal, r->GetHitNormal(), sizeof a.normal);
        return a;
    }
    // Rays from a little above the ground to anywhere within reach, over the middle of the
    // level; both ways of walking must agree on every one. Answers how many hit something
    // other than the terrain.
    // Every other ray is aimed near one of the targets (level objects and placed models).
    int CompareRays(COrvelTerrain* terrain, const std::vector<std::vector<float>>& targets, unsigned seed, int count) {
        std::mt19937 draw(seed);
        std::uniform_real_distribution<float> across(-2500.0f, 2500.0f), turn(-3.14159f, 3.14159f), lift(-0.15f, 0.1f),
            length(50.0f, 4000.0f), above(2.0f, 30.0f), near(-400.0f, 400.0f), miss(-12.0f, 12.0f);
        int objects = 0;
        for (int i = 0; i < count; ++i) {
            float o[3], to[3];
            if (i % 2 && !targets.empty()) {
                const std::vector<float>& t = targets[draw() % targets.size()];
                const float x = t[0] + near(draw), z = t[2] + near(draw);
                o[0] = x;
                o[1] = terrain->GetHeight(x, z) + above(draw);
                o[2] = z;
                to[0] = t[0] + miss(draw);
                to[1] = t[1] + above(draw);
                to[2] = t[2] + miss(draw);
            } else {
                const float x = across(draw), z = across(draw);
                o[0] = x;
                o[1] = terrain->GetHeight(x, z) + above(draw);
                o[2] = z;
                const float h = turn(draw), p = lift(draw), len = length(draw);
                to[0] = o[0] + std::sin(h) * std::cos(p) * len;
                to[1] = o[1] + std::sin(p) * len;
                to[2] = o[2] + std::cos(h) * std::cos(p) * len;
            }
            const tagAnswer plain = Trace(o, to, false);
            const tagAnswer quick = Trace(o, to, true);
            EXPECT_TRUE(plain == quick) << "ray " << i << " from " << o[0] << "," << o[1] << "," << o[2] << ": plain hit "
                                        << plain.hit << " object " << plain.object << " at " << plain.distance
                                        << ", shortcut hit " << quick.hit << " object " << quick.object << " at " << quick.distance;
            if (plain.hit && plain.part >= 0) ++objects;
        }
        return objects;
    }
    // Sphere queries round the targets, both ways.
    void CompareSpheres(const std::vector<std::vector<float>>& targets) {
        for (size_t i = 0; i < targets.size(); i += 2) {
            const float centre[3] = {targets[i][0], targets[i][1], targets[i][2]};
            std::vector<COrvelModelInstance*> found[2];
            for (int way = 0; way < 2; ++way) {
                CSceneSystem::SetRayShortcuts(way == 1);
                world->QueryInstancesInSphere(centre, 30.0f + static_cast<float>(i % 7) * 150.0f);
                for (int k = 0; k < world->GetQueryCount(); ++k) found[way].push_back(world->GetQueryInstance(k));
            }
            EXPECT_EQ(found[0], found[1]) << "sphere round target " << i;
        }
    }
    // The level placed anew at the origin, and up to `most` of its objects with where each
    // stands; the level must have at least five objects in reach.
    void PlaceLevelWithObjects(const char* file, size_t most, int* level, std::vector<COrvelModelInstance*>* objects,
                               std::vector<std::vector<float>>* targets) {
        world.reset();
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
        *level = Place(file, 0, 0, 0);
        ASSERT_GE(*level, 0);
        auto* terrain = static_cast<COrvelTerrain*>(world->GetModelInstance(*level)->GetComponent(0));
        ASSERT_NE(terrain, nullptr);
        const float centre[3] = {0, 0, 0};
        const int near = terrain->QueryObjects(centre, 1e6f);
        ASSERT_GE(near, 5);
        for (int i = 0; i < near && objects->size() < most; ++i) {
            COrvelModelInstance* object = nullptr;
            float at[3];
            if (terrain->GetQueriedObject(i, at, nullptr, &object) && object) {
                objects->push_back(object);
                targets->push_back({at[0], at[1], at[2]});
            }
        }
    }
    // Collision boxes round the targets, both ways: the same triangles in the same order.
    void CompareBoxes(const std::vector<std::vector<float>>& targets) {
        for (size_t i = 0; i < targets.size(); ++i) {
            const float half = 15.0f + static_cast<float>(i % 5) * 40.0f;
            const float lo[3] = {targets[i][0] - half, targets[i][1] - half, targets[i][2] - half};
            const float hi[3] = {targets[i][0] + half, targets[i][1] + half, targets[i][2] + half};
            std::vector<float> found[2];
            for (int way = 0; way < 2; ++way) {
                CSceneSystem::SetRayShortcuts(way == 1);
                CCollisionQueryResult* q = world->QueryCollisionBox(lo, hi, -1, 0);
                for (CCollisionQueryResult* r = q; r; r = r->next) {
                    found[way].insert(found[way].end(), r->triangles.begin(), r->triangles.end());
                    found[way].insert(found[way].end(), r->normals.begin(), r->normals.end());
                }
                ReleaseCQR(q);
            }
            EXPECT_EQ(found[0], found[1]) << "box round target " << i;
        }
    }
    // An area gathered round each target, and boxes inside it cut from it: the very triangles
    // and normals the box query gives, in its order (boxes of every size up to the area,
    // shifted to its sides, flat ones, ones on the terrain's cell lines); a box reaching out of
    // the area is refused. A cut numbered as the one before holds the same triangles, and the
    // same box cut again is numbered so. Answers how many cut boxes held triangles.
    int CompareAreaCuts(const std::vector<std::vector<float>>& targets, unsigned seed) {
        auto flatten = [](CCollisionQueryResult* q) {
            std::vector<float> all;
            for (CCollisionQueryResult* r = q; r; r = r->next) {
                all.insert(all.end(), r->triangles.begin(), r->triangles.end());
                all.insert(all.end(), r->normals.begin(), r->normals.end());
            }
            return all;
        };
        // As bit patterns: a NaN the query gives must come out of the cut as well.
        auto bits = [](const std::vector<float>& v) {
            std::vector<uint32_t> out(v.size());
            if (!v.empty()) std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
            return out;
        };
        std::mt19937 draw(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        CCollisionArea area;
        int filled = 0;
        uint64_t lastPicked = 0;
        std::vector<float> lastGot;
        int repeats = 0, sameAgain = 0;
        CSceneSystem::SetRayShortcuts(true);
        for (size_t i = 0; i < targets.size(); ++i) {
            const float half = 20.0f + static_cast<float>(i % 4) * 30.0f;
            const float lo[3] = {targets[i][0] - half, targets[i][1] - half, targets[i][2] - half};
            const float hi[3] = {targets[i][0] + half, targets[i][1] + half, targets[i][2] + half};
            EXPECT_TRUE(world->GatherCollisionArea(lo, hi, -1, &area)) << "target " << i;
            EXPECT_TRUE(area.Holds(lo, hi));
            for (int k = 0; k < 24; ++k) {
                float a[3], b[3];
                for (int j = 0; j < 3; ++j) {
                    const float size = k == 0 ? hi[j] - lo[j] : (hi[j] - lo[j]) * unit(draw) * (k % 3 == 1 ? 0.1f : 1.0f);
                    a[j] = k % 4 == 2 ? lo[j] : k % 4 == 3 ? hi[j] - size : lo[j] + (hi[j] - lo[j] - size) * unit(draw);
                    b[j] = k % 5 == 4 ? a[j] : a[j] + size;
                    if (b[j] > hi[j]) b[j] = hi[j];
                }
                if (k % 6 == 5) {
                    // Sides on the lines between the terrain's cells (40 units across).
                    for (int j : {0, 2}) {
                        a[j] = std::ceil(lo[j] / 40.0f) * 40.0f;
                        b[j] = std::max(a[j], std::floor(hi[j] / 40.0f) * 40.0f);
                        if (b[j] > hi[j]) a[j] = b[j] = hi[j];
                    }
                }
                CCollisionQueryResult* cut = nullptr;
                uint64_t picked = 0;
                if (!area.Cut(a, b, &cut, &picked)) {
                    ADD_FAILURE() << "not cut: target " << i << " box " << k;
                    continue;
                }
                CSceneSystem::SetRayShortcuts(false);
                CCollisionQueryResult* plain = world->QueryCollisionBox(a, b, -1, 0);
                CSceneSystem::SetRayShortcuts(true);
                EXPECT_NE(plain, nullptr);
                const std::vector<float> want = flatten(plain), got = flatten(cut);
                EXPECT_TRUE(bits(want) == bits(got)) << "target " << i << " box " << k << ": " << got.size() << " values cut, " << want.size() << " asked";
                if (picked == lastPicked) {
                    EXPECT_TRUE(bits(got) == bits(lastGot)) << "numbered as the cut before, target " << i << " box " << k;
                }
                CCollisionQueryResult* again = nullptr;
                uint64_t pickedAgain = 0;
                EXPECT_TRUE(area.Cut(a, b, &again, &pickedAgain));
                // Asked with the number of the cut the caller holds, a cut of the same
                // triangles copies nothing; with a number never given it copies them.
                CCollisionQueryResult* kept = nullptr;
                uint64_t pickedKept = 0;
                EXPECT_TRUE(area.Cut(a, b, &kept, &pickedKept, pickedAgain));
                if (pickedKept == pickedAgain) EXPECT_EQ(kept, nullptr) << "target " << i << " box " << k;
                else EXPECT_TRUE(kept && bits(flatten(kept)) == bits(want)) << "target " << i << " box " << k;
                ReleaseCQR(kept);
                CCollisionQueryResult* other = nullptr;
                EXPECT_TRUE(area.Cut(a, b, &other, nullptr, pickedAgain + 1000));
                EXPECT_TRUE(other && bits(flatten(other)) == bits(want)) << "target " << i << " box " << k;
                ReleaseCQR(other);
                ++repeats;
                sameAgain += pickedAgain == picked ? 1 : 0;
                lastPicked = picked;
                lastGot = got;
                filled += want.empty() ? 0 : 1;
                ReleaseCQR(plain);
                ReleaseCQR(cut);
                ReleaseCQR(again);
            }
            {
                // A box walking through the area in small steps, as a body's does, each cut
                // asked with the number of the copy held: that copy, or the new one, is what
                // the box query gives.
                CCollisionQueryResult* held = nullptr;
                uint64_t heldPicked = 0;
                const float size = half * (i % 2 == 0 ? 0.2f : 0.6f);
                float a[3] = {lo[0], lo[1] + half * 0.5f, lo[2] + half * 0.2f};
                for (int k = 0; k < 150; ++k) {
                    const float b[3] = {std::min(a[0] + size, hi[0]), std::min(a[1] + size, hi[1]), std::min(a[2] + size, hi[2])};
                    CCollisionQueryResult* cut = nullptr;
                    uint64_t picked = 0;
                    if (!area.Cut(a, b, &cut, &picked, heldPicked)) {
                        ADD_FAILURE() << "not cut: target " << i << " walk " << k;
                        break;
                    }
                    if (!cut) {
                        EXPECT_EQ(picked, heldPicked);
                    } else {
                        ReleaseCQR(held);
                        held = cut;
                        heldPicked = picked;
                    }
                    CSceneSystem::SetRayShortcuts(false);
                    CCollisionQueryResult* plain = world->QueryCollisionBox(a, b, -1, 0);
                    CSceneSystem::SetRayShortcuts(true);
                    EXPECT_TRUE(bits(flatten(plain)) == bits(flatten(held))) << "target " << i << " walk " << k;
                    ReleaseCQR(plain);
                    // Steps of up to a unit across, less up and down, the last sometimes none.
                    a[0] = std::min(a[0] + unit(draw), hi[0] - size);
                    a[1] = std::min(std::max(a[1] + (unit(draw) - 0.5f) * 0.4f, lo[1]), hi[1] - size);
                    if (k % 7 != 0) a[2] = std::min(a[2] + unit(draw) * 0.5f, hi[2] - size);
                }
                ReleaseCQR(held);
            }
            const float out[3] = {hi[0] + 0.01f, hi[1], hi[2]};
            CCollisionQueryResult* cut = nullptr;
            EXPECT_FALSE(area.Cut(lo, out, &cut));
            EXPECT_EQ(cut, nullptr);
        }
        // The same box cut again keeps its number.
        EXPECT_EQ(sameAgain, repeats);
        return filled;
    }
    // Rays straight down and up through collision boxes round the targets: the prepared chain
    // answers as RaytraceCQR, bit for bit, also for a second ray at the same spot, from
    // points right on the triangles' corners and edges; a fresh one, and one prepared again for
    // every box, larger and smaller, that keeps its lists' room from the boxes before.
    void CompareVerticalRays(const std::vector<std::vector<float>>& targets, unsigned seed) {
        std::mt19937 draw(seed);
        CVerticalRays reused;
        for (size_t i = 0; i < targets.size(); ++i) {
            const float half = 15.0f + static_cast<float>(i % 5) * 40.0f;
            const float lo[3] = {targets[i][0] - half, targets[i][1] - half, targets[i][2] - half};
            const float hi[3] = {targets[i][0] + half, targets[i][1] + half, targets[i][2] + half};
            CCollisionQueryResult* q = world->QueryCollisionBox(lo, hi, -1, 0);
            if (!q) continue;
            CVerticalRays rays;
            rays.Prepare(q);
            reused.Prepare(q);
            std::uniform_real_distribution<float> x(lo[0], hi[0]), y(lo[1], hi[1]), z(lo[2], hi[2]);
            std::vector<std::vector<float>> spots;
            for (int k = 0; k < 40; ++k) spots.push_back({x(draw), y(draw), z(draw)});
            for (int k = 0; k < q->GetNumTriangles() && k < 30; ++k) {
                float t[9];
                q->GetTriangle(k, t);
                spots.push_back({t[0], y(draw), t[2]});                                       // a corner
                spots.push_back({(t[3] + t[6]) * 0.5f, y(draw), (t[5] + t[8]) * 0.5f});     // an edge
            }
            for (const auto& spot : spots)
                for (int way : {0, 1, 0}) {
                    const float o[3] = {spot[0], way ? spot[1] + 3.0f : spot[1], spot[2]};
                    const float d[3] = {0.0f, way ? 1.0f : -1.0f, 0.0f};
                    float p1[3] = {0, 0, 0}, n1[3] = {0, 0, 0}, h1 = 0, p2[3] = {0, 0, 0}, n2[3] = {0, 0, 0}, h2 = 0;
                    CCollisionQueryResult* plain = RaytraceCQR(q, o, d, p1, n1, &h1);
                    CCollisionQueryResult* quick = rays.Trace(o, way == 1, p2, n2, &h2);
                    EXPECT_EQ(plain, quick) << "box " << i << " at " << o[0] << "," << o[1] << "," << o[2];
                    EXPECT_EQ(std::memcmp(p1, p2, sizeof p1), 0);
                    EXPECT_EQ(std::memcmp(n1, n2, sizeof n1), 0);
                    EXPECT_EQ(std::memcmp(&h1, &h2, sizeof h1), 0);
                    float p3[3] = {0, 0, 0}, n3[3] = {0, 0, 0}, h3 = 0;
                    EXPECT_EQ(reused.Trace(o, way == 1, p3, n3, &h3), plain) << "reused, box " << i;
                    EXPECT_EQ(std::memcmp(p1, p3, sizeof p1), 0);
                    EXPECT_EQ(std::memcmp(n1, n3, sizeof n1), 0);
                    EXPECT_EQ(std::memcmp(&h1, &h3, sizeof h1), 0);
                }
            // The same triangles in a new chain, after rays at the spots have met them: made
            // ready for it as the same triangles, the rays answer for it, not for the old chain,
            // whose values are spoilt first.
            CCollisionQueryResult copy;
            for (CCollisionQueryResult* r = q; r; r = r->next) {
                copy.triangles.insert(copy.triangles.end(), r->triangles.begin(), r->triangles.end());
                copy.normals.insert(copy.normals.end(), r->normals.begin(), r->normals.end());
            }
            for (CCollisionQueryResult* r = q; r; r = r->next) std::fill(r->triangles.begin(), r->triangles.end(), 7.0f);
            rays.Forget();
            rays.PrepareSame(&copy);
            for (const auto& spot : spots)
                for (int way : {0, 1}) {
                    const float o[3] = {spot[0], spot[1], spot[2]};
                    const float d[3] = {0.0f, way ? 1.0f : -1.0f, 0.0f};
                    float p1[3] = {0, 0, 0}, n1[3] = {0, 0, 0}, h1 = 0, p2[3] = {0, 0, 0}, n2[3] = {0, 0, 0}, h2 = 0;
                    CCollisionQueryResult* plain = RaytraceCQR(&copy, o, d, p1, n1, &h1);
                    EXPECT_EQ(rays.Trace(o, way == 1, p2, n2, &h2), plain) << "same triangles, box " << i;
                    EXPECT_EQ(std::memcmp(p1, p2, sizeof p1), 0);
                    EXPECT_EQ(std::memcmp(n1, n2, sizeof n1), 0);
                    EXPECT_EQ(std::memcmp(&h1, &h2, sizeof h1), 0);
                }
            ReleaseCQR(q);
        }
    }
    std::unique_ptr<CTempUserFolder> folder;
    CLog log;
    CNullBackend backend;
    std::unique_ptr<COrvelWorld> world;
};

const char* const kLevels[] = {"Data\\Levels\\MooseRiver\\level.ter", "Data\\Levels\\PineLake\\level.ter",
                               "Data\\Levels\\KestrelRidge\\level.ter"};
const char* const kMoose = "Data\\Animals\\Moose\\Moose_M.j3d";
const char* const kSplash = "Data\\CommonFX\\WaterSplash\\Splash.j3d";
const char* const kSplashEffect = "Data\\CommonFX\\WaterSplash\\Splash.par";
}  // namespace

TEST_F(CRayShortcuts, TheSameHitsAsThePlainWalkOnEveryBundledLevel) {
    for (const char* file : kLevels) {
        SCOPED_TRACE(file);
        world.reset();
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
        const int level = Place(file, 0, 0, 0);
        ASSERT_GE(level, 0);
        auto* terrain = static_cast<COrvelTerrain*>(world->GetModelInstance(level)->GetComponent(0));
        ASSERT_NE(terrain, nullptr);
        // Animals and splashes among the level's objects, some turned.
        std::vector<std::vector<float>> targets;
        const float centre[3] = {0, 0, 0};
        const int near = terrain->QueryObjects(centre, 1e6f);
        ASSERT_GE(near, 5);
        for (int i = 0; i < near; ++i) {
            float at[3];
            if (terrain->GetQueriedObject(i, at, nullptr, nullptr)) targets.push_back({at[0], at[1], at[2]});
        }
        std::mt19937 draw(11);
        std::uniform_real_distribution<float> across(-2000.0f, 2000.0f);
        std::vector<int> placed;
        for (int i = 0; i < 40; ++i) {
            const float x = across(draw), z = across(draw);
            placed.push_back(Place(i % 2 ? kMoose : kSplash, x, terrain->GetHeight(x, z), z, 0.3f * static_cast<float>(i)));
            ASSERT_GE(placed.back(), 0);
            targets.push_back({x, terrain->GetHeight(x, z), z});
        }
        EXPECT_GT(CompareRays(terrain, targets, 5, 1500), 50) << "too few rays meet a model to tell anything";
        CompareSpheres(targets);
        CompareBoxes(targets);
        EXPECT_GT(CompareAreaCuts(targets, 3), 100);
        // Released models leave both walks alike.
        for (size_t i = 0; i < placed.size(); i += 4) world->ReleaseModel(placed[i]);
        CompareRays(terrain, targets, 8, 400);
        CompareSpheres(targets);

        // Objects hidden and moved, and the level itself moved: the shortcuts either follow
        // or stand aside.
        for (int i = 0; i < near; i += 3) {
            COrvelModelInstance* object = nullptr;
            float at[3];
            ASSERT_TRUE(terrain->GetQueriedObject(i, at, nullptr, &object));
            if (i % 2) object->SetAlpha(0.0f);
            else {
                at[0] += 40.0f;
                object->SetPosition(at);
            }
        }
        CompareRays(terrain, targets, 6, 800);
        CompareBoxes(targets);
        CompareVerticalRays(targets, 9);
        COrvelModelInstance* root = world->GetModelInstance(level);
        const float shifted[3] = {25.0f, -3.0f, 10.0f};
        root->SetPosition(shifted);
        CompareRays(terrain, targets, 7, 400);
        CompareBoxes(targets);
        EXPECT_EQ(log.GetErrorCount(), 0);
    }
}

// Box queries keep each level model's triangles posed in the world: they must follow the
// model moved, turned, scaled or released, the level moved and turned, models given to the
// level and taken away, and a pose that changes between queries. One case a level, so that
// the levels run side by side (a level takes minutes under the sanitizers).
class CRayShortcutsOnLevel : public CRayShortcuts, public ::testing::WithParamInterface<const char*> {};

TEST_P(CRayShortcutsOnLevel, BoxQueriesFollowMovedPosedAndReleasedModels) {
    int level = -1;
    std::vector<COrvelModelInstance*> objects;
    std::vector<std::vector<float>> targets;
    ASSERT_NO_FATAL_FAILURE(PlaceLevelWithObjects(GetParam(), static_cast<size_t>(-1), &level, &objects, &targets));
    COrvelModelInstance* root = world->GetModelInstance(level);
    ASSERT_FALSE(objects.empty());
    // Moose given to the level itself, standing among its objects.
    std::vector<int> given;
    for (size_t i = 0; i < targets.size() && given.size() < 6; i += 3) {
        const int c = root->AttachChild(kMoose, -1, 0);
        ASSERT_GE(c, 0);
        given.push_back(c);
        const float at[3] = {targets[i][0] + 6.0f, targets[i][1], targets[i][2] - 4.0f};
        root->GetChild(c)->SetPosition(at);
    }
    auto boxes = [&](const char* what) {
        SCOPED_TRACE(what);
        CompareBoxes(targets);
        CompareBoxes(targets);   // again, from what the first round kept
        CompareAreaCuts(targets, 4);
    };
    boxes("as placed");
    std::mt19937 draw(5);
    std::uniform_real_distribution<float> nudge(-8.0f, 8.0f), angle(-3.0f, 3.0f), size(0.5f, 2.0f);
    // Each object only moved, only turned or only scaled.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i % 3 == 0) {
            float at[3];
            objects[i]->GetPosition(at);
            at[0] += nudge(draw);
            at[2] += nudge(draw);
            objects[i]->SetPosition(at);
        } else if (i % 3 == 1) {
            const float c = std::cos(angle(draw)), s = std::sin(angle(draw));
            const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
            objects[i]->SetOrientation(m);
        } else {
            objects[i]->SetScale(size(draw));
        }
    }
    boxes("objects moved, turned and scaled");
    // The given moose bent at a bone, a little more on every round.
    for (int round = 0; round < 3; ++round) {
        for (int c : given) {
            COrvelSkeleton* sk = root->GetChild(c)->GetSkeleton();
            ASSERT_NE(sk, nullptr);
            ASSERT_GT(sk->GetBoneCount(), 1);
            const float a = 0.4f, co = std::cos(a), si = std::sin(a);
            const float m[9] = {1, 0, 0, 0, co, si, 0, -si, co};
            sk->SetBoneRotation(sk->GetBoneCount() / 2, m);
            sk->SetBoneRotation(0, m);
        }
        boxes("moose posed");
    }
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const float turn[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    const float shifted[3] = {12.0f, -2.0f, -7.0f};
    root->SetOrientation(turn);
    boxes("level turned");
    root->SetPosition(shifted);
    boxes("level moved");
    root->SetScale(1.25f);
    boxes("level scaled");
    for (size_t i = 1; i < objects.size(); i += 3) world->ReleaseModel(objects[i]->GetModelHandle());
    root->DetachChild(given.front());
    boxes("objects released, a moose taken away");
    EXPECT_EQ(log.GetErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, CRayShortcutsOnLevel, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // "Data\\Levels\\<name>\\level.ter" gives <name>.
                             std::string name = info.param;
                             name = name.substr(0, name.rfind('\\'));
                             return name.substr(name.rfind('\\') + 1);
                         });

// An area gathered again over its own box stays as it is while nothing it read has changed:
// after every kind of change between two gathers, what it cuts is what the box query gives, and
// with nothing changed it is kept (its cuts keep their numbers).
TEST_F(CRayShortcuts, AnAreaGatheredAgainCutsAsTheBoxQueryAfterEveryChange) {
    auto flatten = [](CCollisionQueryResult* q) {
        std::vector<uint32_t> all;
        for (CCollisionQueryResult* r = q; r; r = r->next)
            for (const std::vector<float>* v : {&r->triangles, &r->normals}) {
                const size_t at = all.size();
                all.resize(at + v->size());
                if (!v->empty()) std::memcpy(all.data() + at, v->data(), v->size() * sizeof(float));
            }
        return all;
    };
    for (const char* file : kLevels) {
        SCOPED_TRACE(file);
        int level = -1;
        std::vector<COrvelModelInstance*> objects;
        std::vector<std::vector<float>> targets;
        ASSERT_NO_FATAL_FAILURE(PlaceLevelWithObjects(file, 24, &level, &objects, &targets));
        COrvelModelInstance* root = world->GetModelInstance(level);
        ASSERT_GE(objects.size(), 6u);
        // Moose given to the level, each beside an object, inside that object's area.
        std::vector<int> given;
        auto give = [&](size_t i) {
            const int c = root->AttachChild(kMoose, -1, 0);
            ASSERT_GE(c, 0);
            given.push_back(c);
            const float at[3] = {targets[i][0] + 6.0f, targets[i][1], targets[i][2] - 4.0f};
            root->GetChild(c)->SetPosition(at);
        };
        for (size_t i = 0; i < targets.size(); i += 4) give(i);
        CompareBoxes(targets);   // every skeleton posed once, as a frame's queries would
        std::vector<CCollisionArea> areas(targets.size());
        CSceneSystem::SetRayShortcuts(true);
        for (size_t i = 0; i < targets.size(); ++i) {
            const float lo[3] = {targets[i][0] - 30.0f, targets[i][1] - 30.0f, targets[i][2] - 30.0f};
            const float hi[3] = {targets[i][0] + 30.0f, targets[i][1] + 30.0f, targets[i][2] + 30.0f};
            ASSERT_TRUE(world->GatherCollisionArea(lo, hi, -1, &areas[i])) << "target " << i;
        }
        // Each area gathered again over its box and cut (its middle, its whole box) as the
        // plain box query answers; answers how many were kept.
        auto check = [&](const char* what) {
            SCOPED_TRACE(what);
            int kept = 0;
            for (size_t i = 0; i < areas.size(); ++i) {
                CCollisionArea& area = areas[i];
                float box[6];
                std::memcpy(box, area.GetBox(), sizeof box);
                float mid[6];
                for (int j = 0; j < 3; ++j) {
                    mid[j] = box[j] + (box[j + 3] - box[j]) * 0.25f;
                    mid[j + 3] = box[j + 3] - (box[j + 3] - box[j]) * 0.25f;
                }
                CCollisionQueryResult* before = nullptr;
                uint64_t pickedBefore = 0;
                EXPECT_TRUE(area.Cut(mid, mid + 3, &before, &pickedBefore)) << "target " << i;
                ReleaseCQR(before);
                if (!world->GatherCollisionArea(box, box + 3, -1, &area)) {
                    ADD_FAILURE() << "not gathered: target " << i;
                    continue;
                }
                for (const float* b : {mid, box}) {
                    CCollisionQueryResult* cut = nullptr;
                    uint64_t picked = 0;
                    EXPECT_TRUE(area.Cut(b, b + 3, &cut, &picked)) << "target " << i;
                    if (b == mid && picked == pickedBefore) ++kept;
                    CSceneSystem::SetRayShortcuts(false);
                    CCollisionQueryResult* plain = world->QueryCollisionBox(b, b + 3, -1, 0);
                    CSceneSystem::SetRayShortcuts(true);
                    EXPECT_TRUE(plain && flatten(cut) == flatten(plain))
                        << "target " << i << (b == mid ? " middle" : " whole") << ": " << flatten(cut).size() << " values cut, "
                        << flatten(plain).size() << " asked";
                    ReleaseCQR(cut);
                    ReleaseCQR(plain);
                }
            }
            return kept;
        };
        const int all = static_cast<int>(areas.size());
        EXPECT_EQ(check("nothing changed"), all);
        std::mt19937 draw(17);
        std::uniform_real_distribution<float> nudge(-6.0f, 6.0f), angle(-3.0f, 3.0f), size(0.5f, 2.0f);
        // One kind of change a round, each followed by a round with none.
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"objects moved",
             [&] {
                 for (size_t i = 0; i < objects.size(); i += 3) {
                     float at[3];
                     objects[i]->GetPosition(at);
                     at[0] += nudge(draw);
                     at[1] += 0.5f;
                     objects[i]->SetPosition(at);
                 }
             }},
            {"objects turned",
             [&] {
                 for (size_t i = 1; i < objects.size(); i += 3) {
                     const float c = std::cos(angle(draw)), s = std::sin(angle(draw));
                     const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
                     objects[i]->SetOrientation(m);
                 }
             }},
            {"objects scaled", [&] { for (size_t i = 2; i < objects.size(); i += 3) objects[i]->SetScale(size(draw)); }},
            {"moose moved",
             [&] {
                 for (int c : given) {
                     float at[3];
                     root->GetChild(c)->GetPosition(at);
                     at[0] += 2.0f;
                     root->GetChild(c)->SetPosition(at);
                 }
             }},
            {"moose posed",
             [&] {
                 for (int c : given) {
                     COrvelSkeleton* sk = root->GetChild(c)->GetSkeleton();
                     ASSERT_TRUE(sk && sk->GetBoneCount() > 1);
                     const float a = 0.5f, co = std::cos(a), si = std::sin(a);
                     const float m[9] = {1, 0, 0, 0, co, si, 0, -si, co};
                     sk->SetBoneRotation(sk->GetBoneCount() / 2, m);
                     sk->SetBoneRotation(0, m);
                 }
             }},
            {"a moose given", [&] { give(1); }},
            {"a moose taken away",
             [&] {
                 root->DetachChild(given.front());
                 given.erase(given.begin());
             }},
            {"objects released",
             [&] {
                 for (size_t i = 0; i < objects.size(); i += 5) world->ReleaseModel(objects[i]->GetModelHandle());
             }},
            {"level moved",
             [&] {
                 const float shifted[3] = {3.0f, -1.0f, 2.0f};
                 root->SetPosition(shifted);
             }},
            {"level turned",
             [&] {
                 const float c = std::cos(0.2f), s = std::sin(0.2f);
                 const float turn[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
                 root->SetOrientation(turn);
             }},
            {"level scaled", [&] { root->SetScale(1.1f); }},
            {"level placed anew",
             [&] {
                 given.clear();
                 world->ReleaseModel(level);
                 level = Place(file, 0, 0, 0);
                 ASSERT_GE(level, 0);
                 root = world->GetModelInstance(level);
             }},
        };
        for (const auto& change : changes) {
            change.second();
            const int kept = check(change.first);
            EXPECT_LT(kept, all) << change.first << ": no area gathered anew";
            EXPECT_EQ(check("nothing changed since"), all) << "after " << change.first;
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(log.GetErrorCount(), 0);
    }
}

// The scene's grid follows what moves: models walked, turned and scaled between queries (or
// moved many times without one), placed and released, given children and losing them, moved
// beyond the grid or to no finite spot at all. Every query must still answer as the plain walk.
TEST_F(CRayShortcuts, MovedAddedAndRemovedInstancesKeepTheSameAnswers) {
    for (const char* file : kLevels) {
        SCOPED_TRACE(file);
        world.reset();
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
        const int level = Place(file, 0, 0, 0);
        ASSERT_GE(level, 0);
        auto* terrain = static_cast<COrvelTerrain*>(world->GetModelInstance(level)->GetComponent(0));
        ASSERT_NE(terrain, nullptr);
        std::mt19937 draw(23);
        std::uniform_real_distribution<float> across(-2400.0f, 2400.0f), step(-600.0f, 600.0f), angle(-3.0f, 3.0f),
            size(0.3f, 4.0f);
        struct tagPlaced {
            int handle;
            std::vector<int> children;
        };
        std::vector<tagPlaced> placed;
        auto add = [&](int i) {
            const float x = across(draw), z = across(draw);
            const int h = Place(i % 3 ? kMoose : kSplash, x, terrain->GetHeight(x, z), z, 0.2f * static_cast<float>(i));
            ASSERT_GE(h, 0);
            placed.push_back({h, {}});
        };
        for (int i = 0; i < 60; ++i) add(i);
        // Effects, which sphere queries find and rays never meet, moving among the models.
        std::vector<int> effects;
        for (int i = 0; i < 20; ++i) {
            const float x = across(draw), z = across(draw);
            effects.push_back(Place(kSplashEffect, x, terrain->GetHeight(x, z), z));
            ASSERT_GE(effects.back(), 0);
        }
        // Targets where the models stand now, so that half of the rays go near them.
        auto targets = [&] {
            std::vector<std::vector<float>> out;
            for (const tagPlaced& p : placed) {
                float at[3];
                COrvelModelInstance* inst = world->GetModelInstance(p.handle);
                if (inst && inst->GetPosition(at) && std::isfinite(at[0])) out.push_back({at[0], at[1], at[2]});
                for (int c : p.children)
                    if (COrvelModelInstance* child = inst ? inst->GetChild(c) : nullptr; child && child->GetPosition(at))
                        out.push_back({at[0], at[1], at[2]});
            }
            return out;
        };
        CompareRays(terrain, targets(), 31, 300);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(round);
            for (size_t i = 0; i < placed.size(); ++i) {
                COrvelModelInstance* inst = world->GetModelInstance(placed[i].handle);
                ASSERT_NE(inst, nullptr);
                float at[3];
                inst->GetPosition(at);
                // Several steps before the next query: only the last one counts.
                for (int k = 0; k < 1 + static_cast<int>(i % 3); ++k) {
                    at[0] = std::clamp(at[0] + step(draw), -2500.0f, 2500.0f);
                    at[2] = std::clamp(at[2] + step(draw), -2500.0f, 2500.0f);
                    at[1] = terrain->GetHeight(at[0], at[2]);
                    inst->SetPosition(at);
                }
                if (i % 4 == 1) {
                    const float c = std::cos(angle(draw)), s = std::sin(angle(draw));
                    const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
                    inst->SetOrientation(m);
                }
                if (i % 5 == 2) inst->SetScale(size(draw));
                if (i % 7 == 3 && placed[i].children.size() < 2) {
                    // A child standing well away from its parent: rays must find it there.
                    const int child = inst->AttachChild(kMoose, -1, 0);
                    ASSERT_GE(child, 0);
                    placed[i].children.push_back(child);
                    const float aside[3] = {at[0] + 220.0f, at[1], at[2] - 150.0f};
                    inst->GetChild(child)->SetPosition(aside);
                } else if (i % 7 == 4 && !placed[i].children.empty()) {
                    inst->DetachChild(placed[i].children.back());
                    placed[i].children.pop_back();
                }
            }
            std::vector<std::vector<float>> around;
            for (size_t i = 0; i < effects.size(); ++i)
                if (COrvelModelInstance* effect = world->GetModelInstance(effects[i])) {
                    float at[3];
                    effect->GetPosition(at);
                    at[0] = std::clamp(at[0] + step(draw), -2500.0f, 2500.0f);
                    effect->SetPosition(at);
                    around.push_back({at[0], at[1], at[2]});
                }
            CompareSpheres(around);
            // One beyond the grid's reach, one at no finite spot, both then brought back.
            // By handle: either may be among those released below.
            const int farHandle = placed[round].handle, nowhereHandle = placed[round + 10].handle;
            const float beyond[3] = {round % 2 ? 9500.0f : -30000.0f, 20.0f, 300.0f};
            const float nowhere[3] = {std::nanf(""), 0.0f, 0.0f};
            world->GetModelInstance(farHandle)->SetPosition(beyond);
            world->GetModelInstance(nowhereHandle)->SetPosition(nowhere);
            // Some go, some come.
            for (int k = 0; k < 4; ++k) {
                const size_t at = draw() % placed.size();
                world->ReleaseModel(placed[at].handle);
                placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(at));
            }
            for (int k = 0; k < 5; ++k) add(round * 5 + k);
            const std::vector<std::vector<float>> now = targets();
            EXPECT_GT(CompareRays(terrain, now, 40 + round, 300), 5) << "too few rays meet a model to tell anything";
            CompareSpheres(now);
            CompareBoxes(now);
            // A child given to a model that has stood still since the last query, and taken away.
            tagPlaced& still = placed[placed.size() / 2];
            COrvelModelInstance* holder = world->GetModelInstance(still.handle);
            float hp[3];
            holder->GetPosition(hp);
            const int c = holder->AttachChild(kMoose, -1, 0);
            ASSERT_GE(c, 0);
            const float aside[3] = {hp[0] - 200.0f, terrain->GetHeight(hp[0] - 200.0f, hp[2] + 180.0f), hp[2] + 180.0f};
            holder->GetChild(c)->SetPosition(aside);
            EXPECT_GT(CompareRays(terrain, {{aside[0], aside[1], aside[2]}}, 70 + round, 60), 0);
            holder->DetachChild(c);
            CompareRays(terrain, {{aside[0], aside[1], aside[2]}, {hp[0], hp[1], hp[2]}}, 80 + round, 40);
            // Queries between moves of the same model.
            COrvelModelInstance* walker = world->GetModelInstance(placed.back().handle);
            for (int k = 0; k < 5; ++k) {
                float at[3];
                walker->GetPosition(at);
                at[0] += 90.0f;
                walker->SetPosition(at);
                CompareRays(terrain, {{at[0], at[1], at[2]}}, 60 + k, 20);
                CompareSpheres({{at[0], at[1], at[2]}});
            }
            const float back[3] = {100.0f, terrain->GetHeight(100.0f, 100.0f), 100.0f};
            for (const int handle : {farHandle, nowhereHandle})
                if (COrvelModelInstance* inst = world->GetModelInstance(handle)) inst->SetPosition(back);
        }
        EXPECT_EQ(log.GetErrorCount(), 0);
    }
}
