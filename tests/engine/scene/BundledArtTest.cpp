/*
 * Loads the generated game art through a real world on a null backend and checks that it works
 * together. One test loads every file of the listed kinds and wants a log without errors or
 * warnings. The other places a moose on the level's terrain, then checks rays, bones and collision
 * triangles against each other. A handle is negative on failure; resources and placed models are
 * released separately, and a file's name stays known until its last user lets go.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/CollisionQueryResult.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullBackend.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneSystem.h"
#include "engine/Strings.h"
#include "tests/support/TempUserFolder.h"

// The art the build generated into the game folder.

namespace {
// Each test gets a new world and log, so error counts start from nothing.
class CBundledArt : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<CTempUserFolder>(KM_GAME_DATA_DIR);
        log.SetOutputMode(0);
        // The scene system's log is set through a static call, not held by the world, so it is set
        // before the world exists and must be cleared again in TearDown.
        CSceneSystem::SetLog(&log);
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
    }
    void TearDown() override {
        // The world goes first, while the log, the backend and the folder it was made with still
        // exist.
        world.reset();
        CSceneSystem::SetLog(nullptr);
        folder.reset();
    }
    // Puts a model file into the world at a position, with the descriptor's defaults for the rest.
    // The handle is that of the placed model, not of its file.
    int Place(const char* file, const float pos[3]) {
        tagModelDesc d;
        d.file = file;
        for (int i = 0; i < 3; ++i) d.pos[i] = pos[i];
        return world->LoadModel(&d);
    }
    std::unique_ptr<CTempUserFolder> folder;
    CLog log;
    CNullBackend backend;
    std::unique_ptr<COrvelWorld> world;
};

const char* kLevel = "Data\\Levels\\PineLake\\level.ter";
const char* kMoose = "Data\\Animals\\Moose\\Moose_M.j3d";
}  // namespace

TEST_F(CBundledArt, EveryGeneratedFileLoadsWithoutAnError) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(KM_GAME_DATA_DIR);
    ASSERT_TRUE(fs::is_directory(root / "Data")) << "the build makes the game folder";
    // Files of other kinds are passed over, since the engine refuses to load an unknown extension.
    const char* kinds[] = {".tga", ".pcx", ".png", ".jpg", ".wav", ".j3d", ".skl", ".lay", ".par", ".rfx", ".fog", ".ter"};
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // Lowered first, so that an extension in capitals is compared like the others.
        const std::string ext = LowerCopy(e.path().extension().string());
        if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return ext == k; })) continue;
        std::string rel = fs::relative(e.path(), root).string();
        // Resource names are written with backslashes, whatever separator the platform uses.
        std::replace(rel.begin(), rel.end(), '/', '\\');
        files.push_back(rel);
    }
    // Directory order is unspecified; sorting loads the files in the same order on each run.
    std::sort(files.begin(), files.end());
    // Without a lower bound an almost empty folder would pass the loop below with nothing tested.
    ASSERT_GT(files.size(), 50u);
    for (const auto& f : files) {
        const int h = world->LoadResource(f.c_str());
        EXPECT_GE(h, 0) << f;
        world->ReleaseResource(h);
    }
    EXPECT_EQ(log.GetErrorCount(), 0);
    // A model whose texture is missing still loads and logs just a warning, so the handles alone
    // wouldn't show it.
    EXPECT_EQ(log.GetWarningCount(), 0);
}

TEST_F(CBundledArt, ShotsFindTheMooseHeadAndTheGroundBehindIt) {
    // Starts outside the range 0 to 1, so the check below proves that the load reported its end.
    float progress = -1;
    const int levelFile = world->LoadResource(kLevel, &progress);
    ASSERT_GE(levelFile, 0);
    EXPECT_EQ(progress, 1.0f);
    const float origin[3] = {0, 0, 0};
    const int level = Place(kLevel, origin);
    ASSERT_GE(level, 0);
    COrvelModelInstance* world0 = world->GetModelInstance(level);
    ASSERT_NE(world0, nullptr);
    // The cast is unchecked: it relies on component 0 of a level being its terrain, as component 0
    // of the moose is its skeleton.
    auto* terrain = static_cast<COrvelTerrain*>(world0->GetComponent(0));
    ASSERT_NE(terrain, nullptr);

    // A dry, gentle, open spot for the moose.
    float spot[3] = {0, 0, 0};
    bool found = false;
    // Walks a 20 by 20 grid with 240 units between points, x first: i = 25 gives x = -1200, z =
    // -2160. The first spot that fits is taken.
    for (int i = 0; i < 400 && !found; ++i) {
        const float p[3] = {-2400.0f + (i % 20) * 240.0f, 0, -2400.0f + (i / 20) * 240.0f};
        float n[3];
        terrain->GetNormal(p[0], p[2], n);
        const float q[3] = {p[0], terrain->GetHeight(p[0], p[2]), p[2]};
        // A unit normal with y above 0.97 means a slope of less than about 14 degrees.
        if (n[1] > 0.97f && terrain->FindWaterArea(q, 100) < 0 && terrain->QueryObjects(q, 300) == 0) {
            for (int k = 0; k < 3; ++k) spot[k] = q[k];
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const int moose = Place(kMoose, spot);
    ASSERT_GE(moose, 0);
    COrvelModelInstance* m = world->GetModelInstance(moose);
    ASSERT_NE(m, nullptr);
    auto* skeleton = static_cast<COrvelSkeleton*>(m->GetComponent(0));
    ASSERT_NE(skeleton, nullptr);
    // No one loaded the moose's file beforehand; placing it did, and registered its name.
    EXPECT_EQ(m->GetModelId(), world->GetResourceByName(kMoose));
    const int head = skeleton->FindBone("Head");
    ASSERT_GE(head, 0);
    const float* headPos = skeleton->GetBonePosition(head);
    ASSERT_NE(headPos, nullptr);

    // From in front of the moose (it faces north, +z) straight at its head.
    COrvelRaycaster* ray = world->GetRaycaster();
    ray->SetMode(1);
    ray->SetFlag(1);
    // The bone's height is added to the spot's, as the bone position is relative to the model. The
    // start is 200 units in front, within the reach of 500.
    const float from[3] = {spot[0], spot[1] + headPos[1], spot[2] + 200};
    const float south[3] = {0, 0, -1};
    ASSERT_TRUE(ray->Trace(from, south, 500));
    EXPECT_EQ(ray->GetHitObjectId(), moose);
    EXPECT_EQ(ray->GetHitInstance(), m);
    EXPECT_EQ(ray->GetHitNode(), head);
    const CModelData* model = world->GetResourceObject(m->GetModelId())->GetModel();
    // Must hold before the part is used as an index on the next line.
    ASSERT_GE(ray->GetHitPart(), 0);
    EXPECT_EQ(model->parts[ray->GetHitPart()].name, "Head");
    EXPECT_GT(ray->GetHitPosition()[2], spot[2] + 15);   // the snout end of the moose
    // The ray runs along -z alone, so its length is the difference in z.
    EXPECT_NEAR(ray->GetHitDistance(), from[2] - ray->GetHitPosition()[2], 0.01f);
    EXPECT_GT(ray->GetHitNormal()[2], 0.5f);              // facing the shooter
    // The hit-area lookup agrees: the snout belongs to the head, not to the antlers above it.
    EXPECT_EQ(skeleton->FindNearestBone(ray->GetHitPosition(), 0), head);

    // Beside the head, down to the ground behind the moose.
    const float behind[3] = {spot[0] + 25, terrain->GetHeight(spot[0] + 25, spot[2] - 60), spot[2] - 60};
    const float from2[3] = {spot[0] + 25, spot[1] + 40, spot[2] + 200};
    // A little past the ground point, so the segment surely reaches the ground.
    const float to2[3] = {behind[0] + (behind[0] - from2[0]) * 0.1f, behind[1] + (behind[1] - from2[1]) * 0.1f, behind[2] + (behind[2] - from2[2]) * 0.1f};
    // From 200 in front to 60 behind is 260 units in z; the added tenth ends the segment 26 units
    // further on.
    ASSERT_TRUE(ray->TraceSegment(from2, to2));
    EXPECT_EQ(ray->GetHitObjectId(), level);
    EXPECT_EQ(ray->GetHitInstance(), world0);
    // A hit on the far side shows that the segment passed the moose and wasn't stopped by it.
    EXPECT_LT(ray->GetHitPosition()[2], spot[2]);
    EXPECT_NEAR(ray->GetHitPosition()[0], behind[0], 1.0f);
    EXPECT_NEAR(ray->GetHitPosition()[2], behind[2], 1.0f);
    EXPECT_GT(ray->GetHitNormal()[1], 0.9f);

    // The ground under the moose as collision triangles.
    const float lo[3] = {spot[0] - 10, spot[1] - 20, spot[2] - 20}, hi[3] = {spot[0] + 10, spot[1] + 30, spot[2] + 20};
    CCollisionQueryResult* q = world->QueryCollisionBox(lo, hi, moose, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->kind, 0);
    EXPECT_GE(q->GetNumTriangles(), 2);
    for (int i = 0; i < q->GetNumTriangles(); ++i) {
        float n[3];
        q->GetTriangleNormal(i, n);
        // Upward normals throughout mean that only ground came back, and no side of the moose
        // standing in the box.
        EXPECT_GT(n[1], 0.9f);
    }
    const float above[3] = {spot[0], spot[1] + 25, spot[2]}, down[3] = {0, -1, 0};
    float hitPoint[3], hitNormal[3], distance = 0;
    // A hit returns the query result that was struck, here the one passed in.
    EXPECT_EQ(RaytraceCQR(q, above, down, hitPoint, hitNormal, &distance), q);
    // The ray starts 25 above the spot, whose height came from the terrain, so the triangles must
    // agree with GetHeight.
    EXPECT_NEAR(distance, 25.0f, 0.05f);
    // The caller holds the query result until it releases it.
    ReleaseCQR(q);

    world->ReleaseModel(moose);
    world->ReleaseModel(level);
    // The level was both loaded and placed, so it takes two releases; the moose was only placed
    // and needs one.
    world->ReleaseResource(levelFile);
    EXPECT_LT(world->GetResourceByName(kLevel), 0);
    EXPECT_LT(world->GetResourceByName(kMoose), 0);
    EXPECT_EQ(log.GetErrorCount(), 0);
}
