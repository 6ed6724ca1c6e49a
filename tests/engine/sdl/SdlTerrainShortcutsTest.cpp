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
};

TEST_F(SdlTerrainShortcuts, GroundLooksAsDrawnThePlainWay) {
    // Steep hills on a map of 64 cells a side (65 corners a row: a stride the shortcut moves),
    // under a sun and fog, so faces turned every way are on screen.
    Put("Data\\Levels\\Steep\\level.ter",
        "LEVEL 1\ndescription \"Steep\"\nterrain cells 64 64 size 40\n"
        "height noise seed 11 base 0 amplitude 320 scale 500 octaves 3\n"
        "layer Grass colour 60 150 50\nlayer Rock slope 15 90 colour 150 130 110\n"
        "light Sun dir 0.6 -0.6 0.3 colour 255 230 200 intensity 1\nfog 1500 4000\n");
    const int level = Place("Data\\Levels\\Steep\\level.ter", 0, 0, 0);
    ASSERT_GE(level, 0);
    COrvelTerrain* terrain = world->GetModelInstance(level)->GetTerrain();
    ASSERT_NE(terrain, nullptr);
    terrain->UpdateDayTransition(0.5f, 1.0f, 0, 0, 0, 0);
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
