#pragma once
// Stand-ins and a fixture for the hunter's tests: a hunt on "Moose River Flats" with the local
// hunter placed, and items that rise, fall and report their uses.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/Item.h"
#include "items/ItemFactory.h"
#include "session/GameClient.h"
#include "tests/support/HuntHarness.h"

// An item that rises and falls at once and reports every use.
class CStandInItem : public CItem {
public:
    CStandInItem(CHunter* owner, CItemProfile* p, int level1 = ITEM_BASE, int level2 = ITEM_BASE)
        : CItem(owner), typeAt1(level1), typeAt2(level2) {
        Init(p, 0);
    }
    int GetType(int level) override { return level == 1 ? typeAt1 : (level == 2 ? typeAt2 : CItem::GetType(level)); }
    int Use(int held) override {
        uses.push_back(held);
        return 1;
    }
    void Reload() override { ++reloads; }
    void Raise() override { SetRaised(); ++raises; }
    void Lower() override { SetLowered(); ++lowers; }
    std::vector<int> uses;
    int reloads = 0, raises = 0, lowers = 0;
    int typeAt1, typeAt2;
};

// A vehicle-kind or stand-kind holder, placed where the test says.
class CStandInHolder : public CHunterHolder {
public:
    CStandInHolder(CHunter* owner, CItemProfile* p, int kind) : CHunterHolder(owner), kind(kind) { Init(p, 0); }
    int GetType(int level) override { return level == 2 ? kind : CHunterHolder::GetType(level); }
    int IsPlaced() override { return 1; }
    int CanUseItems() override { return kind == ITEM_TRIPOD ? 1 : 0; }
    void Place(float x, float y, float z) { position[0] = x; position[1] = y; position[2] = z; }
    int kind;
};

// An item profile kept by the database, so that the hunter's lookups by name find it.
inline CItemProfile* AddItemProfile(CDatabase* db, const char* name, int type, int useable) {
    const int id = db->nextItemId++;
    CItemProfile& p = db->items[id];
    p.name = name;
    p.type = type;
    p.flags[ITEM_USEABLE] = useable;
    return &p;
}

class HuntTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hunt.Ok()) << hunt.Why();
        ASSERT_TRUE(hunt.LoadLevel("Moose River Flats"));
        game = hunt.Game();
        db = hunt.Db();
        input = hunt.Engine().Input();
        grfx = hunt.Engine().Grfx();
        ASSERT_NE(input, nullptr);
        level = game->GetLevelIndex();
    }
    CHunterRecord* Record() { return db->GetCurrentHunt(); }
    // The current hunter with just these items packed.
    CHunter* Spawn(const std::vector<std::string>& carried, float x = 0.0f, float z = 0.0f, float heading = 0.0f) {
        CHunterRecord* r = Record();
        r->items = carried;
        r->selectedItems.clear();
        for (size_t i = 0; i < carried.size(); ++i) r->selectedItems.push_back(static_cast<int>(i));
        return hunt.SpawnLocalHunter(x, z, heading);
    }
    // One think of the hunter with the keys as they are now.
    void Think(CHunter* h, float dt = 1.0f / 30.0f) {
        input->BeginUpdate();
        h->AdvanceTime(dt);
        h->UpdateBeforePhysics();
    }
    void Key(int action, int down) { input->SetKey(db->GetPlayerProfile()->controls[action][0], down); }
    // Replaces the hunter's selectable items by n stand-ins (the carried list keeps them too).
    std::vector<CStandInItem*> GiveStandIns(CHunter* h, int n) {
        std::vector<CStandInItem*> made;
        h->selectableItems.clear();
        for (int i = 0; i < n; ++i) {
            auto* item = new CStandInItem(h, AddItemProfile(db, ("Stand-in " + std::to_string(i)).c_str(), ITEM_BASE, 1));
            h->items.push_back(item);
            h->selectableItems.push_back(item);
            made.push_back(item);
        }
        h->selectedItem = n > 0 ? 0 : -1;
        return made;
    }
    CHuntHarness hunt;
    CGame* game = nullptr;
    CDatabase* db = nullptr;
    CNullInput* input = nullptr;
    CNullGrfx* grfx = nullptr;
    int level = -1;
};
