#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "data/ItemProfile.h"
#include "engine/Memory.h"
#include "engine/OrvelWorld.h"
#include "fuzz/PondWorld.h"
#include "items/Horse.h"

// Received horse states on the small "Test Pond" level, for the horse of a remote hunter: a
// block is freed once on every road (ASan), an accepted one is sent back as it came, and a
// few frames after each the horse and its rider are still where a state may put them.
namespace {
const std::string kSource = std::filesystem::path(__FILE__).parent_path().parent_path().string();
#define ART "Data\\Items\\Test\\"

struct tagWorld {
    CItemProfile profile;
    CHunter* hunter = nullptr;
    CHorse* horse = nullptr;
};

tagWorld* Make() {
    CGame* game = pondworld::LoadPond(kSource);
    for (const char* f : {"RideWalk40.skl", "RideTrot30.skl", "RideRun16.skl", "RideStop20.skl", "RiderSit10.skl"})
        if (g_pRender->LoadResource((std::string(ART) + f).c_str()) < 0) std::abort();

    auto* world = new tagWorld;
    world->hunter = pondworld::AddRemoteHunter(game);
    CItemProfile& p = world->profile;
    p.type = ITEM_HORSE;
    p.name = "Fuzz";
    p.files[ITEM_FILE_MODEL] = ART "RideHorse.j3d";
    p.tpAnims[ITEM_TPANIM_WALK] = p.tpAnims[ITEM_TPANIM_TURN] = ART "RideWalk40.skl";
    p.tpAnims[ITEM_TPANIM_TROT] = ART "RideTrot30.skl";
    p.tpAnims[ITEM_TPANIM_RUN] = ART "RideRun16.skl";
    p.tpAnims[ITEM_TPANIM_STOP] = ART "RideStop20.skl";
    for (int c = ITEM_TPANIM_HUNTER_WALK; c <= ITEM_TPANIM_HUNTER_TURN; ++c) p.tpAnims[c] = ART "RiderSit10.skl";
    p.reals[ITEM_RADIUS] = 2.0f;
    p.reals[ITEM_MAX_VELOCITY] = 36.0f;
    world->horse = new CHorse(world->hunter);
    if (!world->horse->Init(&p, 0)) std::abort();
    world->hunter->items.push_back(world->horse);
    return world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tagWorld* world = Make();
    if (size > 4096) return 0;
    CHorse* horse = world->horse;
    void* block = nullptr;
    if (size > 0) {
        block = FastAlloc(static_cast<unsigned>(size));
        if (!block) return 0;
        std::memcpy(block, data, size);
    }
    const int accepted = horse->SetNetState(block, static_cast<unsigned>(size));
    for (int i = 0; i < 3; ++i) {
        horse->AdvanceTime(1.0f / 30.0f);
        horse->UpdateWorld();
    }
    if (horse->GetLastQueries() != horse->GetLastReleases()) std::abort();
    const float* at = horse->GetPlacedPosition();
    if (at && !(std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2]))) std::abort();
    unsigned sent = 0;
    void* again = horse->GetNetState(&sent);
    if (accepted && block && sent != size) std::abort();   // an accepted state is sent as it came
    FastFree(again);
    return 0;
}
