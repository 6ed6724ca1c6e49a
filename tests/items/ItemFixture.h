#pragma once
// The item tests' harness: the world fixtures' level ("Test Pond": flat ground at 0, a pond
// around (700, 700) with its surface at -5) with the items' own test art copied into the
// user folder, a bare hunter with hands and a body, profiles made in code, an animal that
// records what it hears and what hits it, and counters of the sounds played.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/backend/null/NullGrfx.h"
#include "game/PhysicsBody.h"
#include "items/Item.h"
#include "items/ItemFactory.h"
#include "items/Weapon.h"
#include "tests/game/WorldFixture.h"

#define TEST_ART "Data\\Items\\Test\\"

// An animal that keeps what reaches it.
class CEarAnimal : public CAnimal {
public:
    struct Heard {
        int type;
        float distance;
    };
    struct Hit_ {
        float damage, distance;
        CAgent* shooter;
        int area;
    };
    void HearSound(const float*, int soundType, CAgent*, float distance) override { heard.push_back({soundType, distance}); }
    void Hit(const float*, float damage, float distance, CAgent* shooter, int area) override {
        hits.push_back({damage, distance, shooter, area});
    }
    int CountHeard(int type) const {
        int n = 0;
        for (const Heard& h : heard) n += h.type == type;
        return n;
    }
    std::vector<Heard> heard;
    std::vector<Hit_> hits;
};

class CItemHarness {
public:
    CItemHarness() {
        why = "engine";
        if (!world.Ok()) return;
        const std::string home = CDisk::GetUserFolder();
        why = "home";
        if (home.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::copy(fs::path(KM_FIXTURES_DIR) / "items", home, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
        why = "copy " + ec.message();
        if (ec) return;
        // The sounds are made here, long enough that none ends (and leaves the scene) while a
        // test counts them.
        for (const char* name : {"Use", "Empty", "ClipIn", "ClipOut", "BulletIn", "Pump"})
            if (!WriteSilence(home + "/Data/Items/Test/" + name + ".wav", 8000 * 120)) {
                why = "sounds";
                return;
            }
        why = "level";
        if (!world.LoadWorldData() || world.Load("Test Pond") != 1) return;
        for (const char* file : {"Shoot21.skl", "Reload40.skl", "Aim.skl", "Scope.skl", "ChangeItem.skl", "TPAim.skl",
                                 "TPShoot.skl", "Crosshair.tga", "CrosshairBad.tga", "Bullet.tga", "Overlay.tga",
                                 "ScopeCross.tga", "ScopeCrossBad.tga", "Hurt.tga", "Mark.tga"})
            if (g_pRender->LoadResource((std::string(TEST_ART) + file).c_str()) < 0) {
                why = std::string("load ") + file;
                return;
            }
        grfx = static_cast<CNullGrfx*>(g_pGrfx);
        ok = true;
        why.clear();
    }
    ~CItemHarness() {
        if (world.Game()) world.Game()->RemoveAllAgents();
    }

    bool Ok() const { return ok; }
    CGame* Game() const { return world.Game(); }
    CWorldHarness& World() { return world; }

    // A local hunter standing at (x, z) on the ground, eye 10 units up, looking along +z.
    CHunter* MakeHunter(float x = 0.0f, float z = 0.0f, int withHands = 1, int withBody = 1) {
        auto* hunter = new CHunter;
        Game()->AddAgent(hunter);
        CPhysicsState state;
        state.SetDefaults();
        state.position[0] = x;
        state.position[1] = 0.0f;
        state.position[2] = z;
        if (!hunter->Create(state, withBody ? TEST_ART "Body.j3d" : nullptr)) ADD_FAILURE() << "hunter body";
        if (withHands) {
            tagModelDesc desc;
            desc.file = TEST_ART "Hands.j3d";
            desc.pos[0] = x;
            desc.pos[1] = 10.0f;
            desc.pos[2] = z;
            const int handle = g_pRender->LoadModel(&desc);
            hunter->hands = g_pRender->GetModelInstance(handle);
            hunter->handsSkeleton = hunter->hands ? hunter->hands->GetSkeleton() : nullptr;
        }
        hunter->SetViewPosition(x, 10.0f, z);
        hunter->SetViewDirection(0.0f, 0.0f, 1.0f);
        return hunter;
    }

    // A recording animal standing at (x, z).
    CEarAnimal* MakeEar(float x, float z, const char* model = TEST_ART "Animal.j3d") {
        auto* ear = new CEarAnimal;
        Game()->AddAgent(ear);
        CPhysicsState state;
        state.SetDefaults();
        state.position[0] = x;
        state.position[1] = 0.0f;
        state.position[2] = z;
        if (!ear->Create(state, model)) ADD_FAILURE() << "animal body";
        if (ear->GetModelInstance()) ear->GetModelInstance()->SetPosition(state.position);
        return ear;
    }

    // A placed model (target, horse) at a position; its handle.
    int Place(const char* file, float x, float y, float z) {
        tagModelDesc desc;
        desc.file = file;
        desc.pos[0] = x;
        desc.pos[1] = y;
        desc.pos[2] = z;
        return g_pRender->LoadModel(&desc);
    }

    // Instances in the scene made from a file (sounds are placed as models).
    // Instances made from a file, attached children included (sounds are placed as models).
    static int CountInstances(const char* file) {
        std::vector<COrvelModelInstance*> roots;
        for (COrvelModelInstance* i = g_pRender->GetFirstModelInstance(); i; i = g_pRender->GetNextModelInstance())
            roots.push_back(i);
        int n = 0;
        for (COrvelModelInstance* i : roots) n += CountIn(i, file);
        return n;
    }
    static int CountIn(COrvelModelInstance* instance, const char* file) {
        int n = std::string(instance->GetFileName()) == file ? 1 : 0;
        for (int c = 0; c < instance->GetChildCount(); ++c)
            if (COrvelModelInstance* child = instance->GetChild(c)) n += CountIn(child, file);
        return n;
    }

    // A mono 8-bit 8000 Hz silence of the given length.
    static bool WriteSilence(const std::string& path, unsigned samples) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        auto u32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 255), f); };
        auto u16 = [&](unsigned v) { for (int i = 0; i < 2; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 255), f); };
        std::fputs("RIFF", f);
        u32(36 + samples);
        std::fputs("WAVEfmt ", f);
        u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        std::fputs("data", f);
        u32(samples);
        std::vector<unsigned char> data(samples, 128);
        const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        return std::fclose(f) == 0 && ok;
    }

    CNullGrfx* grfx = nullptr;
    std::string why;   // the step the set-up stopped at

private:
    CWorldHarness world;
    bool ok = false;
};

// A complete bolt-action test profile: every file, animation and frame the rifles use.
inline CItemProfile TestRifleProfile(int type = ITEM_BOLT_RIFLE) {
    CItemProfile p;
    p.type = type;
    p.name = "Test Rifle";
    p.helper = "RightHand";
    p.tpHelper = "RightHand";
    p.weaponSkill = 0;
    p.files[ITEM_FILE_MODEL] = TEST_ART "Rifle.j3d";
    p.files[ITEM_FILE_CROSSHAIR_NORMAL] = TEST_ART "Crosshair.tga";
    p.files[ITEM_FILE_CROSSHAIR_BAD] = TEST_ART "CrosshairBad.tga";
    p.files[ITEM_FILE_ICON_BULLET] = TEST_ART "Bullet.tga";
    p.files[ITEM_FILE_SOUND_USE] = TEST_ART "Use.wav";
    p.files[ITEM_FILE_SOUND_EMPTY] = TEST_ART "Empty.wav";
    p.files[ITEM_FILE_SOUND_CLIP_IN] = TEST_ART "ClipIn.wav";
    p.files[ITEM_FILE_SOUND_CLIP_OUT] = TEST_ART "ClipOut.wav";
    p.files[ITEM_FILE_SOUND_BULLET_IN] = TEST_ART "BulletIn.wav";
    p.files[ITEM_FILE_SOUND_PUMP] = TEST_ART "Pump.wav";
    p.files[ITEM_FILE_MODEL_CLIP] = TEST_ART "Clip.j3d";
    p.files[ITEM_FILE_MODEL_BULLET] = TEST_ART "Cartridge.j3d";
    p.files[ITEM_FILE_MODEL_USED_BULLET] = TEST_ART "Casing.j3d";
    p.files[ITEM_FILE_SCOPE_SUPPORT] = TEST_ART "Support.j3d";
    p.files[ITEM_FILE_HURT_MARK] = TEST_ART "Hurt.tga";
    p.anims[ITEM_ANIM_CHANGE_ITEM] = TEST_ART "ChangeItem.skl";
    p.anims[ITEM_ANIM_RELOAD] = TEST_ART "Reload40.skl";
    p.anims[ITEM_ANIM_SCOPE] = TEST_ART "Scope.skl";
    p.anims[ITEM_ANIM_AIM] = TEST_ART "Aim.skl";
    p.anims[ITEM_ANIM_SHOOT] = TEST_ART "Shoot21.skl";
    p.tpAnims[ITEM_TPANIM_AIM] = TEST_ART "TPAim.skl";
    p.tpAnims[ITEM_TPANIM_SHOOT] = TEST_ART "TPShoot.skl";
    p.reals[ITEM_MAX_LOAD] = 5;
    p.reals[ITEM_USE_LATENCY] = 1.0f;
    p.reals[ITEM_RELOAD_TIME] = 4.0f;
    p.reals[ITEM_HOLD_TIME] = 0.5f;
    p.reals[ITEM_DROP_TIME] = 0.5f;
    p.reals[ITEM_SCOPE_IN_TIME] = 0.4f;
    p.reals[ITEM_SCOPE_OUT_TIME] = 0.4f;
    p.reals[ITEM_AIM_FOV] = 40.0f;
    p.reals[ITEM_MAX_RANGE] = 150.0f;
    p.reals[ITEM_SHOOT_FIRST_FRAME] = 5;
    p.reals[ITEM_SHOOT_LAST_FRAME] = 15;
    p.reals[ITEM_SHELL_EJECT_FRAME] = 10;
    p.reals[ITEM_SHOOT_OPEN_START_FRAME] = 2;
    p.reals[ITEM_SHOOT_OPEN_END_FRAME] = 6;
    p.reals[ITEM_SHOOT_CLOSE_START_FRAME] = 12;
    p.reals[ITEM_SHOOT_CLOSE_END_FRAME] = 16;
    p.reals[ITEM_CLIP_OUT_FRAME] = 8;
    p.reals[ITEM_CLIP_IN_FRAME] = 20;
    p.reals[ITEM_BULLET_START_FRAME] = 9;
    p.reals[ITEM_BULLET_END_FRAME] = 19;
    p.reals[ITEM_BULLET_LINK_FRAME] = 10;
    p.reals[ITEM_BULLET_UNLINK_FRAME] = 17;
    p.reals[ITEM_RELOAD_OPEN_START_FRAME] = 2;
    p.reals[ITEM_RELOAD_OPEN_END_FRAME] = 7;
    p.reals[ITEM_RELOAD_CLOSE_START_FRAME] = 22;
    p.reals[ITEM_RELOAD_CLOSE_END_FRAME] = 27;
    p.dropCurve = {{1000.0f, 0.0f}, {2000.0f, 1.5f}};
    p.energyCurve = {{100.0f, 2000.0f}, {500.0f, 1000.0f}};
    return p;
}

// Makes an item and hands it to the hunter, who owns it from then on.
inline CItem* Give(CHunter* hunter, CItemProfile* profile, int index = 0) {
    CItem* item = CreateItem(profile, index, hunter);
    if (item) {
        hunter->items.push_back(item);
        hunter->selectableItems.push_back(item);
    }
    return item;
}

// One frame of the hunter's item loop for one item, with its time step.
inline void Step(CItem* item, float dt) {
    item->AdvanceTime(dt);
    item->Update();
    item->UpdateWorld();
    item->PostRender();
}

inline void StepFor(CItem* item, float seconds, float dt = 1.0f / 60.0f) {
    for (float t = 0.0f; t < seconds - 1e-5f; t += dt) Step(item, dt);
}
