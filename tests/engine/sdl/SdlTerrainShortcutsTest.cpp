#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

using namespace sdltest;

// The terrain's shortcuts (faces turned away from an eye above the ground left out, corners
// laid out for the driver's vertex table) draw the same picture as the plain way, from eyes
// where they apply and from eyes where they must not (under the ground, beside the map).
class SdlTerrainShortcuts : public CWorldTest {
protected:
    void TearDown() override {
        CGlRenderer::SetTerrainShortcuts(true);
        CWorldTest::TearDown();
    }
    // The third frame, read back exactly: by then the ground is drawn from its baked light.
    std::vector<unsigned char> Frame() {
        std::vector<unsigned char> rgb;
        for (int i = 0; i < 3; ++i)
            rgb = DrawnFrame(backend, [this] {
                world->UpdateScene(-1);
                world->RenderScene(0);
            });
        return rgb;
    }
    // Steep hills on a map of 64 cells a side (65 corners a row: a stride the shortcut moves),
    // under a sun and fog at noon, so faces turned every way are on screen.
    COrvelTerrain* SteepHills() {
        return PlaceGround("Data\\Levels\\Steep\\level.ter",
            "LEVEL 1\ndescription \"Steep\"\nterrain cells 64 64 size 40\n"
            "height noise seed 11 base 0 amplitude 320 scale 500 octaves 3\n"
            "layer Grass colour 60 150 50\nlayer Rock slope 15 90 colour 150 130 110\n"
            "light Sun dir 0.6 -0.6 0.3 colour 255 230 200 intensity 1\nfog 1500 4000\n");
    }
    // Gently rolling ground 128 cells a side, as a hunter sees it: far off, its faces are
    // slivers under a pixel tall, many holding no pixel's centre.
    COrvelTerrain* RollingGround() {
        return PlaceGround("Data\\Levels\\Rolling\\level.ter",
            "LEVEL 1\ndescription \"Rolling\"\nterrain cells 128 128 size 40\n"
            "height noise seed 5 base 30 amplitude 90 scale 2600 octaves 4\n"
            "layer Grass colour 100 125 60\nlayer Gravel slope 10 35 colour 140 135 125\n"
            "light Sun dir -0.3 -0.8 0.5 colour 255 245 225 intensity 1\nfog 3000 10000\n");
    }
    // A level file written and placed at the origin, its ground lit at noon.
    COrvelTerrain* PlaceGround(const char* file, const char* text) {
        Put(file, text);
        const int level = Place(file, 0, 0, 0);
        COrvelTerrain* terrain = level >= 0 ? world->GetModelInstance(level)->GetTerrain() : nullptr;
        if (terrain) terrain->UpdateDayTransition(0.5f, 1.0f, 0, 0, 0, 0);
        return terrain;
    }
    // Pixels where two frames differ.
    static size_t Differ(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        size_t n = 0;
        for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
};

TEST_F(SdlTerrainShortcuts, GroundLooksAsDrawnThePlainWay) {
    COrvelTerrain* terrain = SteepHills();
    ASSERT_NE(terrain, nullptr);
    const float ground = terrain->GetHeight(0, 0), edge = terrain->GetHeight(0, -1270);
    struct tagEye { const char* name; float x, y, z, down; };
    const tagEye eyes[] = {
        {"a hunter's eye across the hills", 0, ground + 17, 0, 0},
        {"high above, looking down", 0, ground + 900, -300, 40},
        {"under the ground, looking up", 0, ground - 60, 0, -30},
        {"beside the map below its edge, looking in", 0, edge - 120, -1500, -10},
    };
    for (const tagEye& eye : eyes) {
        SCOPED_TRACE(eye.name);
        Look(eye.x, eye.y, eye.z, eye.down, 6000);
        CGlRenderer::SetTerrainShortcuts(false);
        const std::vector<unsigned char> plain = Frame();
        CGlRenderer::SetTerrainShortcuts(true);
        const std::vector<unsigned char> quick = Frame();
        ASSERT_EQ(plain.size(), quick.size());
        ASSERT_FALSE(plain.empty());
        // The ground fills a good part of the view (it is drawn, from above or below).
        size_t fog = 0, differ = 0;
        for (size_t i = 0; i < plain.size(); i += 3) {
            fog += plain[i] == plain[0] && plain[i + 1] == plain[1] && plain[i + 2] == plain[2];
            differ += plain[i] != quick[i] || plain[i + 1] != quick[i + 1] || plain[i + 2] != quick[i + 2];
        }
        EXPECT_LT(fog, plain.size() / 3 * 9 / 10) << "hardly any ground on screen";
        EXPECT_LE(differ, plain.size() / 3 / 2000) << differ << " pixels differ from the plain way";
    }
}

// Faces that give no pixel are left out, and while the view stays the ground's list of faces
// is the last frame's; a walk, a turn or less detail lists them anew. Each frame after a
// change is the one drawn from scratch (the ground made again) and the plain way's, exactly.
TEST_F(SdlTerrainShortcuts, AChangedViewListsTheGroundAnew) {
    COrvelTerrain* terrain = RollingGround();
    ASSERT_NE(terrain, nullptr);
    struct tagStep { const char* name; float x, above, z, down, detail; };
    const tagStep steps[] = {
        {"a hunter's eye across the hills", 0, 17, 0, 0, 1},
        {"a walk to the next rise", 900, 17, 600, 0, 1},
        {"looking a little down", 900, 17, 600, 3, 1},
        {"less detail", 900, 17, 600, 3, 0.3f},
        {"high above", 900, 700, 0, 35, 0.3f},
    };
    for (const tagStep& step : steps) {
        SCOPED_TRACE(step.name);
        Look(step.x, terrain->GetHeight(step.x, step.z) + step.above, step.z, step.down, 6000);
        terrain->SetDetail(step.detail);
        // Straight on from the last step's frames.
        const std::vector<unsigned char> kept = Frame();
        CGlRenderer::SetTerrainShortcuts(false);
        const std::vector<unsigned char> plain = Frame();
        CGlRenderer::SetTerrainShortcuts(true);
        const std::vector<unsigned char> fresh = Frame();
        ASSERT_FALSE(kept.empty());
        ASSERT_EQ(kept.size(), fresh.size());
        EXPECT_EQ(Differ(kept, fresh), 0u) << "the frame after the change differs from one drawn from scratch";
        EXPECT_EQ(Differ(plain, fresh), 0u) << "pixels differ from the plain way";
    }
}
