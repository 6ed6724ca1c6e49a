#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "data/ItemProfile.h"
#include "engine/Memory.h"
#include "fuzz/PondWorld.h"
#include "items/Blind.h"
#include "items/ElectronicCall.h"
#include "items/Food.h"
#include "items/TreeStand.h"
#include "items/Tripod.h"
#include "items/Vehicle.h"

// Received item states of the tripod, the blind, the tree stand, the bait, the electronic call
// and the vehicle, on the small "Test Pond" level with a remote hunter who owns one of each.
// The first byte picks the item, the rest is the block; a block is freed once on every road (ASan), and
// an accepted state is one the item can send again.
namespace {
const std::string kSource = std::filesystem::path(__FILE__).parent_path().parent_path().string();

struct tagWorld {
    CItemProfile profiles[6];
    CItem* items[6] = {};
};

tagWorld* Make() {
    CGame* game = pondworld::LoadPond(kSource);
    CHunter* hunter = pondworld::AddRemoteHunter(game);

    auto* world = new tagWorld;
    const int types[6] = {ITEM_TRIPOD, ITEM_BLIND, ITEM_TREE_STAND, ITEM_FOOD, ITEM_ELECTRONIC_CALL, ITEM_VEHICLE};
    for (int i = 0; i < 6; ++i) {
        CItemProfile& p = world->profiles[i];
        p.type = types[i];
        p.name = "Fuzz";
        p.files[ITEM_FILE_MODEL] = "Data\\Items\\Test\\Target.j3d";
        p.files[ITEM_FILE_INSTANCE_MODEL] = "Data\\Items\\Test\\Target.j3d";
        p.reals[ITEM_MAX_INSTANCES] = 3.0f;
        if (types[i] == ITEM_VEHICLE) {
            p.files[ITEM_FILE_MODEL] = "Data\\Items\\Test\\ATV.j3d";
            p.files[ITEM_FILE_WHEEL] = "Data\\Items\\Test\\Wheel.j3d";
        }
        CItem* item = nullptr;
        switch (types[i]) {
        case ITEM_TRIPOD: item = new CTripod(hunter); break;
        case ITEM_BLIND: item = new CBlind(hunter); break;
        case ITEM_TREE_STAND: item = new CTreeStand(hunter); break;
        case ITEM_FOOD: item = new CFood(hunter); break;
        case ITEM_VEHICLE: item = new CVehicle(hunter); break;
        default: item = new CElectronicCall(hunter); break;
        }
        if (!item->Init(&p, i)) std::abort();
        hunter->items.push_back(item);
        world->items[i] = item;
    }
    return world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tagWorld* world = Make();
    if (size < 1 || size > 4096) return 0;
    CItem* item = world->items[data[0] % 6];
    const unsigned length = static_cast<unsigned>(size - 1);
    void* block = nullptr;
    if (length > 0 || data[0] >= 128) {   // high first byte with nothing after: an empty block
        block = FastAlloc(length ? length : 1);
        if (!block) return 0;
        if (length) std::memcpy(block, data + 1, length);
    }
    const int accepted = item->SetNetState(block, length);
    unsigned sent = 0;
    void* again = item->GetNetState(&sent);
    if (accepted && block && length && sent != length) std::abort();   // an accepted state is sent as it came
    FastFree(again);
    return 0;
}
