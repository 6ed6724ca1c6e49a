// Every bundled weapon's frame events lie inside the animations they count in: an event past
// the last frame never fires (no casing, an action left half open).
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "data/ItemProfile.h"
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelRaycaster.h"
#include "engine/Log.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "game/Globals.h"
#include "tests/support/HeadlessEngine.h"

namespace {
bool IsWeaponType(int type) {
    switch (type) {
    case ITEM_WEAPON: case ITEM_RIFLE: case ITEM_BOLT_RIFLE: case ITEM_BOW: case ITEM_CROSSBOW: case ITEM_SHOTGUN:
    case ITEM_MUZZLELOADER: case ITEM_LEVER_RIFLE: case ITEM_SINGLE_SHOT_RIFLE:
        return true;
    default:
        return false;
    }
}

// Frames of a loaded animation, 0 without one.
int FrameCount(const std::string& name) {
    if (name.empty()) return 0;
    const int handle = g_pRender->LoadResource(name.c_str());
    COrvelResource* animation = handle >= 0 ? g_pRender->GetResourceObject(handle) : nullptr;
    return animation ? animation->GetCount() : 0;
}
}  // namespace

TEST(BundledWeapons, EveryFrameEventLiesInsideItsAnimation) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    const std::filesystem::path items = std::filesystem::path(KM_GAME_DATA_DIR) / "Data" / "Items";
    ASSERT_TRUE(std::filesystem::is_directory(items));
    int weapons = 0;
    for (const auto& entry : std::filesystem::directory_iterator(items)) {
        if (!std::filesystem::exists(entry.path() / "Profile.txt")) continue;
        const std::string path = "Data\\Items\\" + entry.path().filename().string() + "\\Profile.txt";
        CItemProfile p;
        ASSERT_EQ(ReadItemProfile(path.c_str(), p, g_pDisk, g_pLog), 1) << path;
        if (!IsWeaponType(p.type)) continue;
        ++weapons;
        SCOPED_TRACE(p.name);
        const int shootFrames = p.anims[ITEM_ANIM_SHOOT].empty() ? FrameCount(p.tpAnims[ITEM_TPANIM_SHOOT])
                                                                : FrameCount(p.anims[ITEM_ANIM_SHOOT]);
        const int reloadFrames = FrameCount(p.anims[ITEM_ANIM_RELOAD]);
        // An event fires on a frame that crosses it, and the timers end before the last frame
        // is shown: events sit at most at the last frame less one; the ends of ranges may
        // reach the last frame.
        auto inside = [&](int value, int frames, bool rangeEnd, const char* animation) {
            const float v = p.Get(value);
            if (v == 0.0f) return;   // unset, or the first frame
            const int last = frames - 1;
            EXPECT_GT(frames, 0) << ITEM_REAL_NAMES[value] << " counts in a " << animation << " animation it lacks";
            EXPECT_GE(v, 0.0f) << ITEM_REAL_NAMES[value];
            EXPECT_LE(v, static_cast<float>(rangeEnd ? last : last - 1))
                << ITEM_REAL_NAMES[value] << " = " << v << " in a " << animation << " animation of " << frames << " frames";
        };
        // The crossbow cocks in its reload: its shoot frames count there.
        const bool crossbow = p.type == ITEM_CROSSBOW;
        inside(ITEM_SHOOT_FIRST_FRAME, crossbow ? reloadFrames : shootFrames, false, crossbow ? "RELOAD" : "SHOOT");
        inside(ITEM_SHOOT_LAST_FRAME, crossbow ? reloadFrames : shootFrames, true, crossbow ? "RELOAD" : "SHOOT");
        for (int v : {ITEM_SHELL_EJECT_FRAME, ITEM_SHOOT_FIRE_FRAME, ITEM_SHOOT_OPEN_START_FRAME, ITEM_SHOOT_OPEN_END_FRAME,
                      ITEM_SHOOT_CLOSE_START_FRAME, ITEM_SHOOT_CLOSE_END_FRAME})
            inside(v, shootFrames, false, "SHOOT");
        for (int v : {ITEM_CLIP_OUT_FRAME, ITEM_CLIP_IN_FRAME, ITEM_BULLET_LINK_FRAME, ITEM_BULLET_UNLINK_FRAME,
                      ITEM_BULLET_START_FRAME, ITEM_BULLET_END_FRAME, ITEM_RELOAD_OPEN_START_FRAME, ITEM_RELOAD_OPEN_END_FRAME,
                      ITEM_RELOAD_CLOSE_START_FRAME, ITEM_RELOAD_CLOSE_END_FRAME, ITEM_RELOAD_FIRST_FRAME,
                      ITEM_RELOAD_LAST_FRAME, ITEM_RELOAD_SOUND_FRAME})
            inside(v, reloadFrames, false, "RELOAD");
        // The bolt holds the used case until the bolt has opened.
        if (p.type == ITEM_BOLT_RIFLE) {
            EXPECT_GE(p.Get(ITEM_SHELL_EJECT_FRAME), p.Get(ITEM_SHOOT_OPEN_END_FRAME));
        }
    }
    EXPECT_GE(weapons, 9);
}

// A water splash never stops a shot or a range finder.
TEST(BundledWeapons, TheWaterSplashIsNotSolid) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    tagModelDesc desc;
    desc.file = "Data\\CommonFX\\WaterSplash\\Splash.j3d";
    ASSERT_GE(g_pRender->LoadModel(&desc), 0);
    COrvelRaycaster* ray = g_pRender->GetRaycaster();
    ray->SetMode(1);
    const float from[3] = {0, 0.5f, -10}, to[3] = {0, 0.5f, 10};
    EXPECT_EQ(ray->TraceSegment(from, to), 0);
}
