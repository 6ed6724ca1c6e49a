#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/OrvelConfig.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/Time.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "tests/engine/sdl/DisplayRequired.h"
#include "tests/engine/sdl/SdlWorldFixture.h"
#include "tests/support/TempUserFolder.h"

using namespace sdltest;

namespace {
double g_clock = 1000.0;
double TestClock() { return g_clock; }
}

// What the game places besides models and terrain, each in a small scene of its own, drawn by
// the real renderer and held against a reference picture; the spot where the feature shows is
// also compared with the same scene without it, so a feature that draws nothing fails even
// against a wrong reference.
class SdlEffects : public CWorldTest {
protected:
    void SetUp() override {
        g_clock = 1000.0;
        SetTimeSource(TestClock);
        CWorldTest::SetUp();
    }
    void TearDown() override {
        CWorldTest::TearDown();
        SetTimeSource(nullptr);
    }
    tagPicture Frame() {
        lastShot = folder->File("frame" + std::to_string(shots++) + ".jpg");
        return Shoot(lastShot);
    }
    // The last frame against its reference (KM_UPDATE_REFERENCE=1 writes it anew).
    void MatchesReference(const tagPicture& shot, const char* name) {
        const std::string ref = std::string(KM_FIXTURES_DIR) + "/sdl/" + name + ".jpg";
        if (std::getenv("KM_UPDATE_REFERENCE")) {
            std::filesystem::create_directories(std::string(KM_FIXTURES_DIR) + "/sdl");
            std::filesystem::copy_file(lastShot, ref, std::filesystem::copy_options::overwrite_existing);
        }
        tagPicture reference;
        ASSERT_TRUE(reference.Load(ref)) << ref;
        EXPECT_LT(shot.MeanDifference(reference), 3.0) << name;
    }
    static int Diff(const tagRgb& a, const tagRgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

    int shots = 0;
    std::string lastShot;
};

TEST_F(SdlEffects, AMarkOnAModelRidesOnItsSurface) {
    Put("Data\\M\\Wall.j3d", "J3D 1\nbone Body - 0 0 0\npart Face box min -40 0 -2 max 40 80 2 bone Body colour 230 230 230\n");
    PutPicture("Test\\Wound.tga", 200, 0, 0);
    const int mark = world->LoadResource("Test\\Wound.tga", 0);
    ASSERT_GE(mark, 0);
    Look(0, 40, -150);
    const int wall = Place("Data\\M\\Wall.j3d", 0, 0, 0);
    ASSERT_GE(wall, 0);
    world->UpdateScene(-1);
    const tagPicture before = Frame();
    COrvelSkeleton* skeleton = world->GetModelInstance(wall)->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const float hit[3] = {0, 40, -2}, dir[3] = {0, 0, 1};
    ASSERT_GE(skeleton->ProjectMark(hit, 20.0f, dir, mark, 1.0f), 0);
    const tagPicture after = Frame();
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().marks, 1);
    const tagRgb spot = after.At(320, 240);
    EXPECT_GT(spot.r, spot.g + 80) << "the mark shows red on the wall";
    EXPECT_GT(Diff(spot, before.At(320, 240)), 120);
    // Away from the mark the wall is as it was.
    EXPECT_LT(Diff(after.At(320, 160), before.At(320, 160)), 20);
    MatchesReference(after, "effect_mark");
}

TEST_F(SdlEffects, ADecalLiesOnFlatGroundAndFadesAtTheEndOfItsLife) {
    FlatLevel();
    Put("Data\\FX\\Stain.lay", "LAYER 1\nsize 60\ncolour 230 20 230\nalpha 1\nlifetime 100\nfade 10\n");
    Look(0, 60, -100, 30);
    world->UpdateScene(-1);
    const tagPicture before = Frame();
    const int stain = Place("Data\\FX\\Stain.lay", 0, 0, 0);
    ASSERT_GE(stain, 0);
    world->UpdateScene(-1);
    const tagPicture after = Frame();
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().decals, 1);
    const tagRgb spot = after.At(320, 290);
    EXPECT_GT(spot.r, spot.g + 100) << spot.r << "," << spot.g << "," << spot.b;
    EXPECT_GT(spot.b, spot.g + 100);
    EXPECT_LT(Diff(after.At(320, 460), before.At(320, 460)), 20) << "ground outside the decal unchanged";
    EXPECT_EQ(world->GetModelInstance(stain)->IsVisible(), 1);
    MatchesReference(after, "effect_decal");

    // Halfway through its fade it is half as strong.
    g_clock += 95.0;
    const tagPicture fading = Frame();
    const tagRgb half = fading.At(320, 290), ground = before.At(320, 290);
    EXPECT_GT(half.r, ground.r + 40);
    EXPECT_LT(half.r, spot.r - 30);
}

TEST_F(SdlEffects, AParticleSystemAtAFixedTimeLooksTheSameEveryTime) {
    Put("Data\\FX\\Puff.par",
        "PARTICLES 1\ncount 40\nlifetime 0\nrate 20\nparticlelife 2\nspeed 20\nspread 20\n"
        "size 6 14\ncolour 250 240 40\nalpha 1 0.5\ngravity 0\n");
    Look(0, 0, -120);
    const float up[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};   // emits along +y
    tagModelDesc d;
    d.file = "Data\\FX\\Puff.par";
    for (int i = 0; i < 9; ++i) d.orient[i] = up[i];
    const int puff = world->LoadModel(&d);
    ASSERT_GE(puff, 0);
    g_clock += 1.5;
    world->UpdateScene(-1);
    const tagPicture shot = Frame();
    // 1.5 s at 20 a second: 31 born, all still alive.
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().particles, 31);
    // The stream rises from the emitter at the centre of the view to about 30 units up.
    const tagRgb low = shot.At(320, 230, 4), high = shot.At(320, 160, 4), beside = shot.At(560, 240, 4);
    EXPECT_GT(low.r, 150) << low.r << "," << low.g << "," << low.b;
    EXPECT_LT(low.b, 120);
    EXPECT_GT(high.r, 120);
    EXPECT_LT(beside.r + beside.g + beside.b, 60) << "nothing drawn far to the side";
    MatchesReference(shot, "effect_particles");
    // The same time gives the same frame.
    const tagPicture again = Frame();
    EXPECT_LT(again.MeanDifference(shot), 0.5);
    // Long after, the stream keeps its size: as many die as are born.
    g_clock += 100.0;
    Frame();
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().particles, 40);
}

TEST_F(SdlEffects, AModelCastsAShadowUntilItsShadowIsSwitchedOff) {
    FlatLevel("light Sun dir 0 -1 0.2 colour 255 255 255 intensity 1 glare 0\n");
    Put("Data\\M\\Block.j3d", "J3D 1\nbone Body - 0 0 0\npart Body box min -20 30 -20 max 20 60 20 bone Body colour 200 200 200\n");
    Look(0, 120, -160, 35);
    const int block = Place("Data\\M\\Block.j3d", 0, 0, 0);
    ASSERT_GE(block, 0);
    world->UpdateScene(-1);
    const tagPicture lit = Frame();
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().shadows, 1);
    MatchesReference(lit, "effect_shadow");
    COrvelSkeleton* skeleton = world->GetModelInstance(block)->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    skeleton->SetShadow(0);
    const tagPicture plain = Frame();
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().shadows, 0);
    // Somewhere on the ground just beside the block, the shadow is darker than the bare ground.
    int darkest = 0;
    for (int y = 250; y < 470; y += 6)
        for (int x = 200; x < 440; x += 6) {
            const tagRgb a = lit.At(x, y), b = plain.At(x, y);
            darkest = std::max(darkest, (b.r + b.g + b.b) - (a.r + a.g + a.b));
        }
    EXPECT_GT(darkest, 90);
}

// Shadows are flattened from the faces towards the sun and left out when wholly out of view:
// a sheet casts one whichever way it is wound, a caster out of view still darkens the ground
// in view, and a shadow out of view is not drawn.
TEST_F(SdlEffects, ShadowsFallFromSheetsAndFromCastersOutOfView) {
    FlatLevel("light Sun dir 1 -1 1 colour 255 255 255 intensity 1 glare 0\n");
    Put("Data\\M\\Front.j3d", "J3D 1\npart Board mesh colour 200 200 200\n"
        "v -30 20 0\nv 30 20 0\nv 30 80 0\nv -30 80 0\nf 0 1 2\nf 0 2 3\nend\n");
    Put("Data\\M\\Back.j3d", "J3D 1\npart Board mesh colour 200 200 200\n"
        "v -30 20 0\nv 30 20 0\nv 30 80 0\nv -30 80 0\nf 0 2 1\nf 0 3 2\nend\n");
    Put("Data\\M\\Pole.j3d", "J3D 1\nbone Body - 0 0 0\npart Body box min -10 0 -10 max 10 200 10 bone Body colour 200 200 200\n");
    struct tagCase {
        const char* what;
        const char* model;
        float look[3];   // straight down from here
        int shadows;     // drawn
    };
    const tagCase cases[] = {
        // The sun goes towards +x and +z: a board's shadow lies 20 to 80 beyond it on both.
        {"a sheet wound one way", "Data\\M\\Front.j3d", {50, 150, 50}, 1},
        {"a sheet wound the other", "Data\\M\\Back.j3d", {50, 150, 50}, 1},
        // The pole is out of the view, the middle of its shadow in it.
        {"a caster out of view", "Data\\M\\Pole.j3d", {130, 90, 130}, 1},
        {"a shadow out of view", "Data\\M\\Pole.j3d", {-400, 90, -400}, 0},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        Look(c.look[0], c.look[1], c.look[2], 90);
        const int caster = Place(c.model, 0, 0, 0);
        ASSERT_GE(caster, 0);
        world->UpdateScene(-1);
        const tagPicture cast = Frame();
        EXPECT_EQ(backend.GetRenderer().GetEffectCounts().shadows, c.shadows);
        COrvelSkeleton* skeleton = world->GetModelInstance(caster)->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        skeleton->SetShadow(0);
        const tagPicture plain = Frame();
        const tagRgb a = cast.At(320, 240, 4), b = plain.At(320, 240, 4);
        if (c.shadows) {
            EXPECT_GT((b.r + b.g + b.b) - (a.r + a.g + a.b), 60) << "the ground in the middle is darker";
        }
        world->ReleaseModel(caster);
        world->UpdateScene(-1);
    }
}

// Seen from above over rough ground, the terrain's levels of detail meet without a gap: no
// pixel of the sky's colour shows through where a coarse chunk meets a finer one (their
// skirts close it) or where two of the same level meet.
TEST_F(SdlEffects, TerrainLevelsOfDetailMeetWithoutGaps) {
    Put("Data\\Levels\\Rough\\level.ter",
        "LEVEL 1\ndescription \"Rough\"\nterrain cells 128 128 size 40\n"
        "height noise seed 3 base 0 amplitude 320 scale 260 octaves 3\nlayer Grass colour 40 160 40\n"
        "sky day 250 0 250 night 250 0 250\nfog 40000 50000\n");
    const int level = Place("Data\\Levels\\Rough\\level.ter", 0, 0, 0);
    ASSERT_GE(level, 0);
    world->GetModelInstance(level)->GetTerrain()->UpdateDayTransition(0.5f, 1.0f, 0, 0, 0, 0);
    world->UpdateScene(-1);
    // Looking down over the ground at three headings, near chunks fine and far ones coarse.
    const float headings[3][2] = {{0, 1}, {1, 0}, {0.6f, -0.8f}};
    for (const auto& h : headings) {
        const float pitch = 42 * 3.14159265f / 180.0f;
        const float c = std::cos(pitch), s = std::sin(pitch);
        // Rows: right, up, forward; forward along the heading, pitched down.
        const float orient[9] = {h[1], 0, -h[0], s * h[0], c, s * h[1], c * h[0], -s, c * h[1]};
        const float pos[3] = {-h[0] * 1400, 1000, -h[1] * 1400};
        world->SetCameraPosition(pos);
        world->SetCameraOrientation(orient);
        world->SetCameraFov(60.0f);
        world->SetClipPlanes(1.0f, 20000.0f);
        const tagPicture shot = Frame();
        int sky = 0, ground = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const unsigned char* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
                if (p[0] > 170 && p[1] < 90 && p[2] > 170) ++sky;
                if (p[1] > p[0] + 30) ++ground;
            }
        EXPECT_EQ(sky, 0) << "heading " << h[0] << "," << h[1];
        EXPECT_GT(ground, shot.width * shot.height * 9 / 10) << "the view is all ground";
    }
}

TEST_F(SdlEffects, ARenderEffectSetsTheLightAndTheBackground) {
    Put("Data\\M\\Box.j3d", "J3D 1\npart Body box min -20 -20 -20 max 20 20 20 colour 255 255 255\n");
    Put("Data\\FX\\Red.rfx", "RENDERFX 1\nambient 120 0 0\nlight 130 0 0\nlightdir 0 0 1\nclear 0 0 200\n");
    Look(0, 0, -100);
    ASSERT_GE(Place("Data\\M\\Box.j3d", 0, 0, 0), 0);
    world->UpdateScene(-1);
    const tagPicture plain = Frame();
    const tagRgb white = plain.At(320, 240);
    EXPECT_GT(white.g, 150);
    ASSERT_GE(world->LoadResource("Data\\FX\\Red.rfx", 0), 0);
    ASSERT_GE(Place("Data\\FX\\Red.rfx", 0, 0, 0), 0);
    world->UpdateScene(-1);
    const tagPicture red = Frame();
    EXPECT_EQ(backend.GetRenderer().GetEffectCounts().renderFx, 1);
    const tagRgb box = red.At(320, 240), sky = red.At(40, 40);
    EXPECT_GT(box.r, 180);
    EXPECT_LT(box.g, 40);
    EXPECT_TRUE(Near(sky, 0, 0, 200, 20)) << sky.r << "," << sky.g << "," << sky.b;
    MatchesReference(red, "effect_renderfx");
}

TEST_F(SdlEffects, ASkinSetOnTheSkeletonReplacesTheModelsPicture) {
    PutPicture("Test\\Green.tga", 0, 220, 0);
    PutPicture("Test\\Blue.tga", 0, 0, 220);
    const int blueResource = world->LoadResource("Test\\Blue.tga", 0);
    ASSERT_GE(blueResource, 0);
    const int blue = world->GetResourceObject(blueResource) ? world->GetResourceObject(blueResource)->GetTextureId() : -1;
    ASSERT_GE(blue, 0);
    Put("Data\\M\\Sign.j3d",
        "J3D 1\nbone Body - 0 0 0\npart Board mesh bone Body texture Test\\Green.tga colour 255 255 255\n"
        "v -30 -30 0 0 0\nv 30 -30 0 1 0\nv 30 30 0 1 1\nv -30 30 0 0 1\nf 0 1 2\nf 0 2 3\nend\n");
    Look(0, 0, -100);
    const int sign = Place("Data\\M\\Sign.j3d", 0, 0, 0);
    ASSERT_GE(sign, 0) << "the sign model loads";
    world->UpdateScene(-1);
    const tagRgb own = Frame().At(320, 240);
    EXPECT_GT(own.g, own.b + 80) << own.r << "," << own.g << "," << own.b;
    COrvelSkeleton* skeleton = world->GetModelInstance(sign)->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    skeleton->SetTexture(0, blue);
    const tagRgb skinned = Frame().At(320, 240);
    EXPECT_GT(skinned.b, skinned.g + 80) << skinned.r << "," << skinned.g << "," << skinned.b;
    skeleton->SetTexture(0, -1);
    EXPECT_GT(Frame().At(320, 240).g, 150) << "the model's own picture again";
}

TEST_F(SdlEffects, LessTerrainDetailDrawsFewerTriangles) {
    Put("Data\\Levels\\Big\\level.ter",
        "LEVEL 1\ndescription \"Big\"\nterrain cells 256 256 size 20\nheight flat 0\nlayer Grass colour 40 160 40\nfog 3000 5000\n");
    const int level = Place("Data\\Levels\\Big\\level.ter", 0, 0, 0);
    ASSERT_GE(level, 0);
    Look(0, 30, -2000, 5);
    world->UpdateScene(-1);
    COrvelTerrain* terrain = world->GetModelInstance(level)->GetTerrain();
    ASSERT_NE(terrain, nullptr);
    int triangles[3] = {0, 0, 0};
    const float details[3] = {0.0f, 0.1f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        terrain->SetDetail(details[i]);
        Frame();
        triangles[i] = backend.GetRenderer().GetDrawnTriangles();
    }
    EXPECT_GT(triangles[0], triangles[1]);
    EXPECT_GT(triangles[1], triangles[2]);
}

// Each engine setting changed, and the state of the backend read back.
TEST_F(SdlEffects, SettingsTakeEffectInTheBackend) {
    const int picture = CTextureTable::Get().Add("Test\\Big.tga", 512, 256, std::vector<unsigned char>(512 * 256 * 4, 200));
    ASSERT_GE(picture, 0);
    struct tagCase {
        const char* what;
        int group;
        void (*change)(tagOrvelSettings&);
        int swap, minFilter, magFilter, width;
    };
    const tagCase cases[] = {
        {"vsync on", ORVEL_MODE_VIDEO, [](tagOrvelSettings& s) { s.vsync = 1; }, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 512},
        {"vsync off", ORVEL_MODE_VIDEO, [](tagOrvelSettings& s) { s.vsync = 0; }, 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 512},
        {"nearest", ORVEL_MODE_TEXTURE, [](tagOrvelSettings& s) { s.textureFilter = 0; }, 0, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 512},
        {"bilinear", ORVEL_MODE_TEXTURE, [](tagOrvelSettings& s) { s.textureFilter = 1; s.trilinear = 0; }, 0, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 512},
        {"trilinear", ORVEL_MODE_TEXTURE, [](tagOrvelSettings& s) { s.textureFilter = 2; }, 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 512},
        {"no mipmaps", ORVEL_MODE_TEXTURE, [](tagOrvelSettings& s) { s.textureMipmaps = 0; }, 0, GL_LINEAR, GL_LINEAR, 512},
        {"size limit 128", ORVEL_MODE_TEXTURE, [](tagOrvelSettings& s) { s.textureMaxSize = 128; }, 0, GL_LINEAR, GL_LINEAR, 128},
        {"size limit 1024", ORVEL_MODE_TEXTURE, [](tagOrvelSettings& s) { s.textureMaxSize = 1024; }, 0, GL_LINEAR, GL_LINEAR, 512},
    };
    tagOrvelSettings s = settings;
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(s);
        ASSERT_EQ(backend.ApplyMode(c.group, s, nullptr), 1);
        CSdlBackend::CDrawLock lock(backend);
        ASSERT_NE(lock.context, nullptr);
        // What the settings ask for, and what the driver runs with: the same unless it cannot
        // change it (Xvfb's software driver has no swap control, so it stays off there).
        EXPECT_EQ(backend.GetWantedSwapInterval(), c.swap);
        EXPECT_EQ(backend.GetSwapInterval(), SDL_GL_GetSwapInterval());
        if (!c.swap) {
            EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
        }
        ASSERT_NE(lock.context->BindTexture(picture, 0), 0u);
        GLint minFilter = 0, magFilter = 0, width = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(minFilter, c.minFilter);
        EXPECT_EQ(magFilter, c.magFilter);
        EXPECT_EQ(width, c.width);
    }
}

// A mipmapped picture's smaller levels, made down to one texel: each texel the mean of the
// four of the level above (two, where a side is one texel already), rounded. Without mipmaps
// there is only the picture.
TEST_F(SdlEffects, MipmapLevelsAreTheMeansOfTheLevelAbove) {
    // Red by texel, 4 x 2; green half of it, blue 7, opaque.
    const int red[8] = {0, 10, 100, 200, 20, 30, 50, 50};
    std::vector<unsigned char> rgba(4 * 2 * 4);
    for (int i = 0; i < 8; ++i) {
        rgba[static_cast<size_t>(i) * 4] = static_cast<unsigned char>(red[i]);
        rgba[static_cast<size_t>(i) * 4 + 1] = static_cast<unsigned char>(red[i] / 2);
        rgba[static_cast<size_t>(i) * 4 + 2] = 7;
        rgba[static_cast<size_t>(i) * 4 + 3] = 255;
    }
    const int picture = CTextureTable::Get().Add("Test\\Levels.tga", 4, 2, rgba);
    ASSERT_GE(picture, 0);
    struct tagLevel {
        int width, height;
        std::vector<int> red, green;
    };
    // (0 + 10 + 20 + 30 + 2) / 4, (100 + 200 + 50 + 50 + 2) / 4; then (15 + 100 + 1) / 2.
    const std::vector<tagLevel> levels = {{2, 1, {15, 100}, {8, 50}}, {1, 1, {58}, {29}}};
    for (int mipmaps : {1, 0}) {
        SCOPED_TRACE(mipmaps ? "mipmaps" : "no mipmaps");
        tagOrvelSettings s = settings;
        s.textureMipmaps = mipmaps;
        ASSERT_EQ(backend.ApplyMode(ORVEL_MODE_TEXTURE, s, nullptr), 1);
        CSdlBackend::CDrawLock lock(backend);
        ASSERT_NE(lock.context, nullptr);
        ASSERT_NE(lock.context->BindTexture(picture, 0), 0u);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (size_t l = 0; l < levels.size(); ++l) {
            const GLint level = static_cast<GLint>(l + 1);
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
            if (!mipmaps) {
                EXPECT_EQ(width, 0) << "level " << level;
                continue;
            }
            ASSERT_EQ(width, levels[l].width) << "level " << level;
            ASSERT_EQ(height, levels[l].height) << "level " << level;
            std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            for (int i = 0; i < width * height; ++i) {
                EXPECT_EQ(texels[static_cast<size_t>(i) * 4], levels[l].red[static_cast<size_t>(i)]) << "level " << level << " texel " << i;
                EXPECT_EQ(texels[static_cast<size_t>(i) * 4 + 1], levels[l].green[static_cast<size_t>(i)]) << "level " << level << " texel " << i;
                EXPECT_EQ(texels[static_cast<size_t>(i) * 4 + 2], 7);
                EXPECT_EQ(texels[static_cast<size_t>(i) * 4 + 3], 255);
            }
        }
        GLint beyond = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &beyond);
        EXPECT_EQ(beyond, 0);
    }
    CTextureTable::Get().Remove(picture);
}

// The "vsync" of the settings file is what the window starts with.
TEST(SdlSettings, TheWindowStartsWithTheSwapIntervalOfTheSettings) {
    KM_NEED_DISPLAY();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    for (int vsync : {0, 1}) {
        CTempUserFolder folder;
        COrvelConfig config;
        const std::string text = "width = 640\nheight = 480\nvsync = " + std::to_string(vsync) + "\n";
        ASSERT_EQ(config.LoadText(text.c_str(), static_cast<int>(text.size())), 1);
        CSdlBackend backend;
        ASSERT_EQ(backend.Init(*config.GetSettings(), 0), 1);
        CSdlBackend::CDrawLock lock(backend);
        EXPECT_EQ(backend.GetWantedSwapInterval(), vsync);
        EXPECT_EQ(backend.GetSwapInterval(), SDL_GL_GetSwapInterval());
        if (!vsync) {
            EXPECT_EQ(SDL_GL_GetSwapInterval(), 0) << "no longer forced on";
        }
    }
}

// Buffers made for a level go when the level goes; the next level makes its own, no more.
TEST_F(SdlEffects, GlBuffersAreReleasedOnALevelChange) {
    Put("Data\\M\\Box.j3d", "J3D 1\npart Body box min -20 0 -20 max 20 40 20 colour 220 30 30\n");
    for (const char* name : {"One", "Two"})
        Put(std::string("Data\\Levels\\") + name + "\\level.ter",
            "LEVEL 1\ndescription \"L\"\nterrain cells 64 64 size 40\nheight flat 0\nlayer Grass colour 40 160 40\nfog 3000 5000\n");
    Look(0, 20, -100);
    CGlContext* context = backend.GetGlContext();
    ASSERT_NE(context, nullptr);
    const int empty = context->GetBufferCount();
    const int one = Place("Data\\Levels\\One\\level.ter", 0, 0, 0);
    const int box = Place("Data\\M\\Box.j3d", 0, 0, 100);
    ASSERT_GE(one, 0);
    ASSERT_GE(box, 0);
    world->UpdateScene(-1);
    Frame();
    const int withLevel = context->GetBufferCount();
    EXPECT_GE(withLevel, empty + 4) << "terrain and the box drawn from buffers";

    world->ReleaseModel(one);
    world->UpdateScene(-1);
    Frame();
    EXPECT_EQ(context->GetBufferCount(), withLevel - 2) << "the terrain's two buffers are gone with it";
    const int two = Place("Data\\Levels\\Two\\level.ter", 0, 0, 0);
    ASSERT_GE(two, 0);
    world->UpdateScene(-1);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(context->GetBufferCount(), withLevel) << "the new level has as many as the old, no more";
    // Unused long enough, the box's mesh goes too.
    world->ReleaseModel(box);
    world->UpdateScene(-1);
    for (int i = 0; i < 601; ++i) {   // swept every 300 frames, once unused for 300
        CSdlBackend::CDrawLock lock(backend);
        world->RenderScene(0);
    }
    EXPECT_EQ(context->GetBufferCount(), withLevel - 2) << "only the level's buffers are left";
}

// Xvfb runs no window manager: a full-screen window must cover the screen by itself, and the
// frame is laid out for the drawable it really has.
TEST(SdlFullScreen, WithoutAWindowManagerTheWindowCoversTheScreen) {
    KM_NEED_DISPLAY();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    CTempUserFolder folder;
    tagOrvelSettings settings;
    settings.width = 640;
    settings.height = 480;
    CSdlBackend backend;
    ASSERT_EQ(backend.Init(settings, 1), 1);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    CSdlBackend::CDrawLock lock(backend);
    ASSERT_NE(lock.context, nullptr);
    // A new context's viewport is the drawable's size when it was first made current.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], desktop.w);
    EXPECT_EQ(viewport[3], desktop.h);
    const CSdlBackend::tagLayout layout = backend.GetLayout();
    EXPECT_EQ(layout.drawableWidth, viewport[2]);
    EXPECT_EQ(layout.drawableHeight, viewport[3]);
    // The 640 x 480 mode scaled into it, centred.
    EXPECT_FLOAT_EQ(layout.scale, std::min(desktop.w / 640.0f, desktop.h / 480.0f));
}

// A page of text and pictures goes to GL in a handful of draws, not one per glyph or blit,
// and still shows every piece.
TEST_F(SdlEffects, APageOf2DIsAHandfulOfDraws) {
    const int font = AddBlockFont("Test\\PageFont.pcx");
    const int picture = AddRedBlue("Test\\PagePicture.tga");
    ASSERT_GE(font, 0);
    ASSERT_GE(picture, 0);
    CGlContext* context = backend.GetGlContext();
    ASSERT_NE(context, nullptr);
    CGrfx* g = backend.GetGrfx();
    ASSERT_EQ(backend.BeginScene(), 1);
    const int before = context->GetDrawCalls2D();
    for (int i = 0; i < 20; ++i) g->Blit2D(picture, 20.0f + i * 30, 20, 20, 20, 255, 1, 255, 255, 255);
    for (int i = 0; i < 30; ++i) g->DrawTextA(font, 20, 60.0f + i * 12, 255, 255, 255, 255, "ABABABAB");
    backend.EndScene();
    const std::string path = folder->File("page.jpg");
    ASSERT_EQ(backend.SaveScreenshot(path.c_str()), 1);
    EXPECT_LE(context->GetDrawCalls2D() - before, 3);
    tagPicture shot;
    ASSERT_TRUE(shot.Load(path));
    EXPECT_GT(shot.At(24, 30, 1).r, 150) << "the first picture";
    EXPECT_GT(shot.At(20 + 19 * 30 + 16, 30, 1).b, 150) << "the last picture";
    EXPECT_GT(shot.At(23, 60 + 29 * 12 + 3, 1).g, 150) << "the last line of text";
}

// A string model stretched to its target point (a drawn bow string), then to an end point.
TEST_F(SdlEffects, ALineModelReachesItsTargetPoint) {
    Put("Data\\M\\String.j3d", "J3D 1\npart Body box min -1 0 -1 max 1 10 1 colour 250 250 250\n");
    Look(0, 0, -100);
    const int line = Place("Data\\M\\String.j3d", -30, 0, 0);
    ASSERT_GE(line, 0);
    world->UpdateScene(-1);
    // Whether anything bright lies in a box of the frame.
    auto bright = [](const tagPicture& p, int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (p.At(x, y, 0).r > 150) return true;
        return false;
    };
    const tagPicture upright = Frame();
    // Left of the centre, from the middle row up a little way.
    EXPECT_TRUE(bright(upright, 100, 300, 225, 228)) << "standing at its own length";
    EXPECT_FALSE(bright(upright, 100, 300, 120, 160)) << "no higher than that";
    EXPECT_LT(upright.At(320, 240, 1).r, 60);
    COrvelModelInstance* inst = world->GetModelInstance(line);
    const float target[3] = {30, 0, 0};
    inst->SetTargetMode(1);
    inst->SetTargetPoint(target);
    const tagPicture stretched = Frame();
    EXPECT_GT(stretched.At(320, 240, 1).r, 150) << "across the middle";
    EXPECT_GT(stretched.At(400, 240, 1).r, 150) << "to the point";
    EXPECT_FALSE(bright(stretched, 100, 300, 200, 228)) << "no longer upright";
    inst->SetTargetMode(0);
    const float end[3] = {-30, 30, 0};
    inst->SetEndPoint(end);
    const tagPicture raised = Frame();
    EXPECT_TRUE(bright(raised, 100, 300, 120, 160)) << "up to the end point";
}
