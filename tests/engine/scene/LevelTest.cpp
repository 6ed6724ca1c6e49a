/*
 * Puts small level files in place and checks what the engine makes of them: the list a folder scan
 * returns, and the instance, terrain, water, layers, objects and lights built from one level. The
 * expected coordinates and heights are worked out from the level text, so the two have to change
 * together. The scan test goes through the world alone, while the others load the lake with a
 * shared helper and reach its terrain as component 0 of the instance.
 */
#include "tests/engine/scene/SceneFixture.h"
#include <cmath>
#include <cstring>
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelTerrain.h"

// Levels: the scan, the scene instance, its terrain, water, layers, objects and lights.

namespace {
// 40 by 30 cells of 10 make 400 by 300 units centred on the origin, so x runs from -200 to 200 and
// z from -150 to 150. The basin takes the flat 20 down by 40 to -20 at (50, 0), and the pond's
// surface at 10 lies between the two.
const char* kLake = "LEVEL 1\n"
                    "description \"Test Lake\"\n"
                    "property PREY \"Moose(M:1, F:1, B:0, G:3, E:1)\"\n"
                    "property PREY \"Deer(M:2)\"\n"
                    "property WEATHER SNOW\n"
                    "property dont_rand_this_map\n"
                    "terrain cells 40 30 size 10\n"
                    "height flat 20\n"
                    "basin 50 0 60 40\n"
                    "water Pond circle 50 0 50 surface 10\n"
                    "water Far box 150 100 190 140 surface 50\n"
                    "layer Grass\n"
                    "layer Rock slope 20 90 strength 0.5\n"
                    "layer Sand shore 15\n"
                    "object Tree.j3d -100 -100 yaw 90\n"
                    "scatter Tree.j3d count 50 seed 4 maxslope 10\n"
                    "mark Spawn -150 80 property NearbyMark Moose\n"
                    "extra Tree.j3d 0 100\n"
                    "light Sun dir 0 -1 1 colour 255 200 100 intensity 1 glare 2\n";
const char* kTree = "J3D 1\npart Trunk cylinder from 0 0 0 to 0 30 0 radius 2\nnode treestand pos 0 10 -2 dir 0 0 -1\n";
}  // namespace

class CLevelTest : public CSceneFixture {
protected:
    // The base set-up comes first because Put and the world belong to it. The tree has to sit
    // beside level.ter, since the level names it without a folder.
    void SetUp() override {
        CSceneFixture::SetUp();
        Put("Data\\Levels\\Lake\\level.ter", kLake);
        Put("Data\\Levels\\Lake\\Tree.j3d", kTree);
    }
    // Density is set on the loaded resource before Place, because the scatter is put down for the
    // density held then. If the file does not load, the result is null and handle is left
    // unwritten.
    COrvelModelInstance* LoadLake(int* handle = nullptr, float density = 1.0f) {
        const int file = world->LoadResource("Data\\Levels\\Lake\\level.ter");
        if (file < 0) return nullptr;
        world->GetResourceObject(file)->SetParameter(density);
        const int h = Place("Data\\Levels\\Lake\\level.ter");
        if (handle) *handle = h;
        return world->GetModelInstance(h);
    }
};

TEST_F(CLevelTest, ScanListsEachLevelWithItsDescriptionAndProperties) {
    Put("Data\\Levels\\Hills\\LEVEL.TER", "LEVEL 1\ndescription Hills\nproperty VEHICLES NONE\nterrain cells 4 4\n");
    Put("Data\\Levels\\Broken\\level.ter", "LEVEL 7\n");
    Put("Data\\Levels\\Notes\\readme.txt", "no level here\n");
    CLevelInfo* table = nullptr;
    // Four folders are scanned and two come back: LEVEL 7 is refused with the one logged error,
    // and Notes, which has no level file, is passed over without one.
    const int n = world->EnumerateLevels("Data\\Levels", &table);
    ASSERT_EQ(n, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].folder, "Data\\Levels\\Hills\\level.ter");   // sorted, ending in the nine characters
    EXPECT_STREQ(table[0].description, "Hills");
    ASSERT_EQ(table[0].propertyCount, 1);
    EXPECT_STREQ(table[0].propertyNames[0], "VEHICLES");
    EXPECT_STREQ(table[0].propertyValues[0], "NONE");
    EXPECT_STREQ(table[1].folder, "Data\\Levels\\Lake\\level.ter");
    EXPECT_STREQ(table[1].description, "Test Lake");
    ASSERT_EQ(table[1].propertyCount, 4);
    EXPECT_STREQ(table[1].propertyNames[1], "PREY");
    EXPECT_STREQ(table[1].propertyValues[1], "Deer(M:2)");
    EXPECT_STREQ(table[1].propertyNames[3], "dont_rand_this_map");
    EXPECT_STREQ(table[1].propertyValues[3], "");
    EXPECT_EQ(log.GetErrorCount(), 1);   // the broken level, logged and left out
    world->FreeLevels(table, n);
    world->FreeLevels(table, n);         // not ours any more: ignored

    // Starts as a non-null value so that the check below proves the call cleared it though it
    // found nothing.
    CLevelInfo* none = reinterpret_cast<CLevelInfo*>(1);
    EXPECT_EQ(world->EnumerateLevels("Data\\Nowhere", &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CLevelTest, SceneInstanceCarriesTerrainWaterAndProperties) {
    int handle = -1;
    COrvelModelInstance* lvl = LoadLake(&handle);
    ASSERT_NE(lvl, nullptr);
    EXPECT_EQ(lvl->GetKind(), KIND_LEVEL);
    EXPECT_STREQ(world->GetResourceObject(lvl->GetModelId())->GetDescription(), "Test Lake");
    CTextFile text;
    ASSERT_TRUE(lvl->GetProperty("weather", &text));
    EXPECT_STREQ(text.text, "SNOW");
    EXPECT_FALSE(lvl->GetProperty("DYNAMIC_OBJS", &text));

    auto* t = static_cast<COrvelTerrain*>(lvl->GetComponent(0));
    ASSERT_NE(t, nullptr);
    int cx = 0, cz = 0;
    float size = 0;
    t->GetInfo(&cx, &cz, &size);
    EXPECT_EQ(cx, 40);
    EXPECT_EQ(cz, 30);
    EXPECT_EQ(size, 10.0f);
    EXPECT_NEAR(t->GetHeight(-150, 100, 0), 20.0f, 1e-4f);
    EXPECT_NEAR(t->GetHeight(50, 0, 0), -20.0f, 1e-4f);   // the bottom of the basin
    EXPECT_NEAR(t->GetHeight(9999, 0, 0), 20.0f, 1e-4f);  // outside: the nearest edge

    // Water area i is child i; inside the pond but on dry ground it is no water.
    const float inPond[3] = {50, 0, 0}, dry[3] = {-150, 0, 0}, highBox[3] = {170, 0, 120};
    const int pond = t->FindWaterArea(inPond, 0);
    ASSERT_EQ(pond, 0);
    ASSERT_NE(lvl->GetChild(pond), nullptr);
    EXPECT_EQ(lvl->GetChild(pond)->GetKind(), KIND_WATER);
    EXPECT_EQ(lvl->GetChild(pond)->GetSurfaceHeight(), 10.0f);
    // This spot is 200 units from the pond's centre, beyond its radius of 50, and its ground at 20
    // is above the surface.
    EXPECT_EQ(t->FindWaterArea(dry, 0), -1);
    // (170, 120) falls in the box from (150, 100) to (190, 140), where the ground at 20 is under
    // the surface of 50. Far is the second water line, hence 1.
    EXPECT_EQ(t->LookupGround(highBox, 0), 1);
    EXPECT_EQ(lvl->GetChild(1)->GetSurfaceHeight(), 50.0f);

    // Layers: names, strengths (negative for unused), coverage and slope per cell.
    char name[32];
    ASSERT_TRUE(t->GetLayerName(1, name));
    EXPECT_STREQ(name, "Rock");
    // A layer index that is not there still writes the output, here an empty name. QueryPlacement
    // does the same below with a negative strength.
    EXPECT_FALSE(t->GetLayerName(5, name));
    EXPECT_STREQ(name, "");
    tagLayerPlacement lp;
    ASSERT_TRUE(t->QueryPlacement(1, &lp));
    EXPECT_EQ(lp.strength, 0.5f);
    EXPECT_FALSE(t->QueryPlacement(7, &lp));
    EXPECT_LT(lp.strength, 0.0f);
    int cell[2];
    // Cells count from the corner at (-200, -150): (-150 + 200) / 10 = 5 and (0 + 150) / 10 = 15.
    // CellToWorld gives the cell's low corner, which is this very point.
    t->WorldToCell(dry, cell);
    EXPECT_EQ(cell[0], 5);
    EXPECT_EQ(cell[1], 15);
    const float* corner = t->CellToWorld(cell[0], cell[1], 0);
    EXPECT_EQ(corner[0], -150.0f);
    EXPECT_EQ(corner[2], 0.0f);
    const unsigned char* slope = t->GetSlopeMap();
    const unsigned char* grass = t->GetLayerMap(0, 0, 0);
    const unsigned char* rock = t->GetLayerMap(1, 0, 0);
    ASSERT_NE(slope, nullptr);
    ASSERT_NE(rock, nullptr);
    // The maps run row by row along x, one byte a cell: 15 * 40 + 5 = 605.
    const int flat = cell[1] * cx + cell[0];
    EXPECT_EQ(slope[flat], 0);
    EXPECT_EQ(grass[flat], 255);
    EXPECT_EQ(rock[flat], 0);
    const float bank[3] = {50 + 35, 0, 0};   // the steep side of the basin
    t->WorldToCell(bank, cell);
    EXPECT_GT(slope[cell[1] * cx + cell[0]], 64);
    EXPECT_GT(rock[cell[1] * cx + cell[0]], 200);
    EXPECT_EQ(t->GetLayerMap(6), nullptr);
}

TEST_F(CLevelTest, ObjectsMarksExtrasAndLights) {
    int handle = -1;
    COrvelModelInstance* lvl = LoadLake(&handle);
    ASSERT_NE(lvl, nullptr);
    auto* t = static_cast<COrvelTerrain*>(lvl->GetComponent(0));
    const float at[3] = {-100, 0, -100};
    // The tree stands at height 20 and the query at 0 with a radius of 1, so height does not count
    // in the distance. GetQueriedObject reads the results by index, so the query has to come
    // first.
    ASSERT_GE(t->QueryObjects(at, 1), 1);
    float pos[3];
    int model = -1;
    COrvelModelInstance* obj = nullptr;
    ASSERT_TRUE(t->GetQueriedObject(0, pos, &model, &obj));
    EXPECT_EQ(pos[0], -100.0f);
    EXPECT_NEAR(pos[1], 20.0f, 1e-4f);   // set on the ground
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetOwnerInstance(), lvl);
    EXPECT_EQ(model, world->GetResourceByName("Data\\Levels\\Lake\\Tree.j3d"));
    ASSERT_NE(world->GetResourceObject(model), nullptr);
    EXPECT_NE(world->GetResourceObject(model)->GetEntry(0), nullptr);
    EXPECT_TRUE(obj->GetNodePosition("treestand", static_cast<tagNodeRecord*>(nullptr), nullptr));
    const float everywhere[3] = {0, 0, 0};
    const int all = t->QueryObjects(everywhere, 1000);
    EXPECT_GT(all, 10);

    // The mark is found by its property among the children.
    COrvelModelInstance* found = nullptr;
    // GetNextChild takes no argument, so the place in the walk is remembered elsewhere and a
    // second walk of this parent must not start inside the loop.
    for (COrvelModelInstance* c = lvl->GetFirstChild(); c; c = lvl->GetNextChild())
        if (c->GetProperty("NearbyMark", nullptr)) found = c;
    ASSERT_NE(found, nullptr);
    CTextFile v;
    ASSERT_TRUE(found->GetProperty("NearbyMark", &v));
    EXPECT_STREQ(v.text, "Moose");
    found->GetPosition(pos);
    EXPECT_EQ(pos[0], -150.0f);

    // The optional detail layer is one child of kind 19.
    int extras = -1;
    for (int i = 0; i < lvl->GetChildCount(); ++i)
        if (lvl->GetChild(i) && lvl->GetChild(i)->GetKind() == KIND_EXTRAS) extras = i;
    ASSERT_GE(extras, 0);
    lvl->DetachChild(extras);
    EXPECT_EQ(lvl->GetChild(extras), nullptr);

    // The sun glares by day only.
    ASSERT_EQ(t->GetLightCount(), 1);
    COrvelModelInstance* sun = t->GetLight(0);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->GetGlareStrength(), 2.0f);
    // At 0.5, noon, the glare must stay above 1 of the file's 2. At 0 it drops to nothing, and the
    // light falls below half of the file's intensity of 1.
    t->UpdateDayTransition(0.5f, 1.0f, 0, 0, 0, 0);
    EXPECT_GT(sun->GetGlareStrength(), 1.0f);
    float m[9];
    sun->GetOrientation(m);
    EXPECT_LT(m[7], -0.5f);   // row 2 points down at noon
    t->UpdateDayTransition(0.0f, 1.0f, 0, 0, 0, 0);
    EXPECT_EQ(sun->GetGlareStrength(), 0.0f);
    float r, g, b, i;
    sun->GetLightColour(&r, &g, &b, &i);
    EXPECT_LT(i, 0.5f);

    // A thinner tree density places fewer of the scattered objects; the level goes whole.
    world->ReleaseModel(handle);
    EXPECT_EQ(world->GetModelInstance(handle), nullptr);
    // LoadLake loads the file itself as well as placing it, so the resource is released too before
    // the level is built again at another density.
    world->ReleaseResource(world->GetResourceByName("Data\\Levels\\Lake\\level.ter"));
    COrvelModelInstance* thin = LoadLake(&handle, 0.5f);
    ASSERT_NE(thin, nullptr);
    const int fewer = static_cast<COrvelTerrain*>(thin->GetComponent(0))->QueryObjects(everywhere, 1000);
    EXPECT_LT(fewer, all);
    EXPECT_GE(fewer, 1);   // the placed object always stays
    EXPECT_EQ(log.GetErrorCount(), 0);
}
