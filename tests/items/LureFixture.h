/*
 * Extends the item harness with what the lure tests need. CLureHarness writes small text models
 * and a three-second sound into the test user's folder once the base class has prepared it, and
 * MakeLureEar puts recording animals into the game. LureProfile supplies matching item settings,
 * while StateBlock and PutFloat build the byte blocks that tests pass to SetNetState.
 */
#pragma once
// The lure and stand tests' harness: an animal that records the lures it is told of, small
// test models (a stand with a seat node, a bait piece, a device resting 2 units below its
// origin's floor, trees with and without the stand nodes) and the profiles of the lure items.
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "data/ItemProfile.h"
#include "engine/Memory.h"
#include "tests/items/ItemFixture.h"

class CLureEar : public CAnimal {
public:
    // One report from a lure, with the position stored by value because the callback receives only
    // a pointer.
    struct Told {
        int lureId;
        float duration, strength;
        float at[3];
        int kind;
    };
    void ReactToLure(CAgent*, int lureId, float duration, float strength, const float position[3], int kind) override {
        told.push_back({lureId, duration, strength, {position[0], position[1], position[2]}, kind});
    }
    const char* GetTypeName() override { return species.c_str(); }
    int IsDead() override { return dead; }
    void SetGender(int gender) { init.gender = gender; }

    std::string species = "Moose";
    int dead = 0;
    std::vector<Told> told;
};

class CLureHarness : public CItemHarness {
public:
    CLureHarness() {
        // The base constructor has already run and created the folder. If it failed, lureOk stays
        // false and nothing is written.
        if (!Ok()) return;
        const std::string dir = CDisk::GetUserFolder() + "/Data/Items/Test/";
        // Checks fclose as well, because buffered text may fail to reach the disk only at that
        // point.
        auto write = [&](const char* name, const char* text) {
            std::FILE* f = std::fopen((dir + name).c_str(), "wb");
            if (!f) return false;
            std::fputs(text, f);
            return std::fclose(f) == 0;
        };
        // The && chain stops at the first file that fails. The stand's seat node lies on top of
        // its 12-unit box, and the tree's two stand nodes lie on opposite faces of the trunk at
        // height 30.
        lureOk = write("Stand.j3d",
                       "J3D 1\nbone Root - 0 0 0\npart Seat box min -3 0 -3 max 3 12 3\nnode hunter pos 0 12 0\n") &&
                 write("Piece.j3d", "J3D 1\nbone Root - 0 0 0\npart Bait box min -1 0 -1 max 1 1 1\n") &&
                 write("Device.j3d", "J3D 1\nbone Root - 0 0 0\npart Box box min -1 -2 -1 max 1 1 1\n") &&
                 write("Tree.j3d",
                       "J3D 1\nbone Root - 0 0 0\npart Trunk box min -2 0 -2 max 2 80 2\n"
                       "node treestand pos 0 30 -2\nnode treestand_bound pos 0 30 2\n") &&
                 write("BareTree.j3d", "J3D 1\nbone Root - 0 0 0\npart Trunk box min -2 0 -2 max 2 80 2\n") &&
                 write("NoBoundTree.j3d",
                       "J3D 1\nbone Root - 0 0 0\npart Trunk box min -2 0 -2 max 2 80 2\nnode treestand pos 0 30 -2\n") &&
                 WriteSilence(dir + "Call3.wav", 8000 * 3);
    }
    bool LureOk() const { return Ok() && lureOk; }

    // Species and gender are set before the animal joins the game; y allows one to hang above the
    // ground.
    CLureEar* MakeLureEar(float x, float z, const char* species = "Moose", int gender = 0, float y = 0.0f) {
        auto* ear = new CLureEar;
        ear->species = species;
        ear->SetGender(gender);
        Game()->AddAgent(ear);
        CPhysicsState state;
        state.SetDefaults();
        state.position[0] = x;
        state.position[1] = y;
        state.position[2] = z;
        if (!ear->Create(state, TEST_ART "Animal.j3d")) ADD_FAILURE() << "animal body";
        float p[3] = {x, y, z};
        ear->GetBody()->SetPosition(p);
        return ear;
    }

private:
    bool lureOk = false;
};

// A lure profile: MaxRange 10 m (100 units), calling male and female moose.
inline CItemProfile LureProfile(int type) {
    CItemProfile p;
    p.type = type;
    p.name = "Test Lure";
    p.files[ITEM_FILE_SOUND_USE] = TEST_ART "Use.wav";
    p.files[ITEM_FILE_INSTANCE_MODEL] = type == ITEM_FOOD ? TEST_ART "Piece.j3d" : TEST_ART "Device.j3d";
    p.reals[ITEM_USE_LATENCY] = 2.0f;
    p.reals[ITEM_MAX_RANGE] = 10.0f;
    p.reals[ITEM_DURATION] = 20.0f;
    p.reals[ITEM_LIFETIME] = 60.0f;
    // Index 0 lists the males and index 1 the females. The different capitals exercise matching
    // without regard to case.
    p.callAnimals[0] = {"moose"};
    p.callAnimals[1] = {"Moose"};
    return p;
}

// A FastAlloc copy of bytes, as a received item state arrives.
inline void* StateBlock(const std::vector<unsigned char>& bytes) {
    // An empty state still gets one byte, so it arrives as a real block of size 0 and stays
    // distinct from a null block.
    void* block = FastAlloc(bytes.empty() ? 1 : bytes.size());
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Appends the float's four bytes in the machine's own order, the way the tests read states back.
inline void PutFloat(std::vector<unsigned char>& out, float v) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}
