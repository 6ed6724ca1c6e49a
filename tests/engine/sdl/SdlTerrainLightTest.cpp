#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "tests/engine/sdl/SdlWorldFixture.h"

using namespace sdltest;

// The ground lit by a sun that stays the same from frame to frame looks as it does in the first
// frame under that sun, and follows the sun when it changes.
class SdlTerrainLight : public CWorldTest {
protected:
    // One frame read back exactly (RGB rows).
    std::vector<unsigned char> Frame() { return DrawnFrame(backend, [this] { world->RenderScene(0); }); }
    struct tagDiff { int most = 0; size_t pixels = 0; double mean = 0; };
    static tagDiff Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        tagDiff d;
        if (a.size() != b.size() || a.empty()) return {255, a.size() / 3, 255.0};
        double sum = 0;
        for (size_t i = 0; i < a.size(); i += 3) {
            int worst = 0;
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i + k] - b[i + k]));
            d.most = std::max(d.most, worst);
            d.pixels += worst > 0;
            sum += worst;
        }
        d.mean = sum / static_cast<double>(a.size() / 3);
        return d;
    }
};

TEST_F(SdlTerrainLight, SteadySunLooksAsTheFirstFrameUnderIt) {
    // Hills with two layers under a low sun, so slopes are lit unlike each other, in fog.
    Put("Data\\Levels\\Hills\\level.ter",
        "LEVEL 1\ndescription \"Hills\"\nterrain cells 64 64 size 40\n"
        "height noise seed 3 base 0 amplitude 200 scale 700 octaves 3\n"
        "layer Grass colour 60 150 50\nlayer Rock slope 15 90 colour 150 130 110\n"
        "light Sun dir 0.7 -0.5 0.3 colour 255 230 200 intensity 1\nfog 800 2400\n");
    COrvelTerrain* terrain = nullptr;
    // A fresh world loads the level anew: its first frame is drawn as the renderer first sees it.
    auto freshWorld = [&]() {
        world = std::make_unique<COrvelWorld>(&backend, nullptr);
        const int level = Place("Data\\Levels\\Hills\\level.ter", 0, 0, 0);
        ASSERT_GE(level, 0);
        terrain = world->GetModelInstance(level)->GetTerrain();
        ASSERT_NE(terrain, nullptr);
        Look(0, 320, -1100, 20, 3000);
        world->UpdateScene(-1);
    };
    const float noon = 0.5f, morning = 0.3f;
    std::vector<unsigned char> first[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(freshWorld());
        terrain->UpdateDayTransition(i ? morning : noon, 1.0f, 0, 0, 0, 0);
        first[i] = Frame();
    }
    const tagDiff suns = Compare(first[0], first[1]);
    EXPECT_GT(suns.mean, 2.0) << "the two suns light the ground unlike each other";

    // In one world the sun stays a few frames, moves, and comes back: every frame looks as the
    // first frame under its sun did. Rounding may move a channel by one step here and there.
    ASSERT_NO_FATAL_FAILURE(freshWorld());
    const int order[] = {0, 0, 0, 1, 1, 1, 0, 0};
    for (size_t f = 0; f < sizeof(order) / sizeof(order[0]); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f) + (order[f] ? " morning" : " noon"));
        terrain->UpdateDayTransition(order[f] ? morning : noon, 1.0f, 0, 0, 0, 0);
        const std::vector<unsigned char> shot = Frame();
        const tagDiff d = Compare(first[order[f]], shot);
        EXPECT_LE(d.most, 1) << d.pixels << " pixels differ";
        EXPECT_LT(d.pixels, shot.size() / 3 / 100);
    }
    // The ground is shaded: many colours, not one flat one.
    tagPicture p;
    p.width = 640;
    p.height = 480;
    p.rgb = first[0];
    EXPECT_GT(p.DistinctColours(), 40);
}
