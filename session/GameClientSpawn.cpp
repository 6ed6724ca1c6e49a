/*
 * Finds a starting place for the local player's hunter and creates him there. SpawnLocalHunter has
 * FindFreeStartPosition search outward from startX and startZ, with IsStartPositionFree judging
 * each candidate, then registers the hunter, builds him and sends the join request. The search
 * changes startX and startZ in place, so it must run before the spawn record is filled. The wind
 * and ambience loops are started silent and get their volume later from the wind update.
 */
#include <cstdlib>
#include <cstring>
#include <new>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "agents/PathPlanner.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/Item.h"
#include "net/NetClient.h"
#include "session/GameClient.h"

namespace {
constexpr float BORDER_MARGIN = 1500.0f;
// The highest slope map value still accepted; 65 is refused.
constexpr int SLOPE_LIMIT = 64;
constexpr float HUNTER_CLEARANCE = 10.0f;
constexpr float MOUNT_CLEARANCE = 40.0f;
constexpr float MOUNT_OFFSET = 50.0f;
constexpr float AGENT_MARGIN = 10.0f;
constexpr float PLACED_ITEM_MARGIN = 40.0f;
constexpr int RING_LIMIT = 5000;
constexpr int RING_STEP_LIMIT = 1000;

// Starts a loop at -10000, the bottom of the volume range used here, and returns its channel, or
// -1 without a sound or a sound system.
int PlayLoopSilently(int sound) {
    if (sound < 0 || !g_pSndfx) return -1;
    tagPlaybackSettings playback{};
    playback.loop = 1;
    playback.volume = -10000;
    return g_pSndfx->Playback(sound, &playback);
}
}  // namespace

// The yaw of a "Start_pos" text: the number after "yaw:" (any case) up to "," or ";" or the
// end; 0 without one.
float StartPositionYaw(const char* text) {
    const char* key = text ? stristr(text, "yaw:") : nullptr;
    if (!key) return 0.0f;
    char number[64];
    size_t n = 0;
    // Starts behind the four characters of "yaw:" and leaves room for the terminator.
    // "x:10;yaw:90;z:5" yields "90", hence 90 degrees; text that is no number yields 0.
    for (const char* p = key + 4; *p && *p != ',' && *p != ';' && n + 1 < sizeof(number); ++p) number[n++] = *p;
    number[n] = 0;
    return static_cast<float>(std::atof(number));
}

// Tests one circle on the ground against the map border, slope, water, obstacles, agents and items
// placed by hunters. Distances to agents and items use x and z only, so height makes no
// difference.
int CGameClient::IsStartPositionFree(float radius, float x, float z) {
    if (!g_pGame) return 0;
    const float cell = g_pGame->GetCellSize();
    // The map is centred on the origin. With 1000 cells of size 40 it reaches from -20000 to
    // 20000, and the margin allows -18500 to 18500.
    const float hx = static_cast<float>(g_pGame->GetMapCellsX()) * cell * 0.5f;
    const float hz = static_cast<float>(g_pGame->GetMapCellsZ()) * cell * 0.5f;
    if (x < -hx + BORDER_MARGIN || x > hx - BORDER_MARGIN || z < -hz + BORDER_MARGIN || z > hz - BORDER_MARGIN) return 0;
    COrvelTerrain* terrain = g_pGame->GetTerrain();
    const unsigned char* slopes = terrain ? terrain->GetSlopeMap() : nullptr;
    if (!slopes || cell <= 0.0f) return 0;
    // Adding half the extent moves the origin to the map's corner, so cells count from 0; the
    // slope map is stored row by row along x.
    const int cx = FloatToInt((x + hx) / cell), cz = FloatToInt((z + hz) / cell);
    // The border margin keeps the point well inside; the rounding may still reach the last row.
    if (cx < 0 || cz < 0 || cx >= g_pGame->GetMapCellsX() || cz >= g_pGame->GetMapCellsZ()) return 0;
    if (slopes[static_cast<size_t>(cz) * static_cast<size_t>(g_pGame->GetMapCellsX()) + static_cast<size_t>(cx)] > SLOPE_LIMIT)
        return 0;
    const float point[3] = {x, terrain->GetHeight(x, z, 0), z};
    if (g_pGame->IsOnWater(point, 0.0f)) return 0;
    if (CPathPlanner* planner = g_pGame->GetPathPlanner(); planner && planner->HasObstacleNear(point, radius)) return 0;
    // Squared once here so the loops can compare squared distances without a root. A radius of 10
    // keeps agents 20 away and placed items 50 away.
    const float agentReach = (radius + AGENT_MARGIN) * (radius + AGENT_MARGIN);
    const float itemReach = (radius + PLACED_ITEM_MARGIN) * (radius + PLACED_ITEM_MARGIN);
    // The game object remembers the position of this walk, so the loop body must not start another
    // walk over the agents.
    for (CAgent* agent = g_pGame->GetFirstAgent(); agent; agent = g_pGame->GetNextAgent()) {
        if (CPhysicsBody* body = agent->GetBody()) {
            const float* p = body->GetPosition();
            const float dx = p[0] - x, dz = p[2] - z;
            if (agentReach > dx * dx + dz * dz) return 0;
        }
        // The cast below is valid only for hunters, so the other agents leave the loop here.
        if (agent->GetType(1) != AGENT_HUNTER) continue;
        CHunter* hunter = static_cast<CHunter*>(agent);
        for (int i = 0; i < hunter->GetItemCount(); ++i) {
            CItem* item = hunter->GetItem(i);
            const float* placed = item ? item->GetPlacedPosition() : nullptr;
            if (!placed) continue;
            const float dx = placed[0] - x, dz = placed[2] - z;
            if (itemReach > dx * dx + dz * dz) return 0;
        }
    }
    return 1;
}

// Tries the given start first, then square rings around it. A place fits only if the hunter's
// circle is free and a wider one, 50 units further along x, is free too. If no ring offers a
// place, startX and startZ keep their values.
int CGameClient::FindFreeStartPosition() {
    const float x = startX, z = startZ;
    auto fits = [this](float px, float pz) {
        return IsStartPositionFree(HUNTER_CLEARANCE, px, pz) && IsStartPositionFree(MOUNT_CLEARANCE, px + MOUNT_OFFSET, pz);
    };
    if (fits(x, z)) return 1;
    for (int r = 1; r < RING_LIMIT; ++r) {
        // Up to r = 1000 the step equals r, which gives eight points around the centre. Beyond
        // that the step stays 1000 and the grid grows: r = 2000 tests 24 points.
        const int s = r < RING_STEP_LIMIT ? r : RING_STEP_LIMIT;
        for (int dz = -r; dz <= r; dz += s) {
            for (int dx = -r; dx <= r; dx += s) {
                if (dx == 0 && dz == 0) continue;
                const float px = x + static_cast<float>(dx), pz = z + static_cast<float>(dz);
                if (fits(px, pz)) {
                    startX = px;
                    startZ = pz;
                    return 1;
                }
            }
        }
    }
    return 1;
}

CHunter* CGameClient::SpawnLocalHunter() {
    if (!g_pGame || !g_pGame->GetWorld()) return nullptr;
    // Runs before AddAgent, so the new hunter is not among the agents the search keeps away from.
    FindFreeStartPosition();
    auto* hunter = new (std::nothrow) CHunter;
    if (!hunter) return nullptr;
    localHunter = hunter;
    g_pGame->AddAgent(hunter);

    CHunterSpawn spawn;
    CDatabase* db = g_pGame->GetDatabase();
    spawn.record = db ? db->GetCurrentHunt() : nullptr;
    spawn.x = startX;
    spawn.z = startZ;
    CTextFile property;
    // Without a "Start_pos" property the hunter starts at the origin with heading 0, whatever the
    // search found.
    if (g_pGame->GetWorld()->GetProperty("Start_pos", &property) && property.text) {
        spawn.heading = StartPositionYaw(property.text);
    } else {
        spawn.x = 0.0f;
        spawn.z = 0.0f;
        spawn.heading = 0.0f;
    }
    if (!spawn.record || !hunter->CreateHunter(spawn)) {
        // A half-made hunter is not left in the registry to be stepped.
        localHunter = nullptr;
        g_pGame->RemoveAgent(hunter->GetId());
        return nullptr;
    }
    if (netClient && !netClient->SendJoinRequest(hunter)) return nullptr;

    // The screen starts black and WindFadeShare starts at 0, which matches the loops being started
    // silent below.
    fadeIn = 1.0f;
    dayLightFullUpdate = 1;
    if (g_pRender) {
        // The channel test keeps a second spawn from starting another loop over one that is
        // already playing.
        if (g_Config.windSound && windLoop < 0)
            windLoop = PlayLoopSilently(g_pRender->GetSoundIdByName("Data\\Sounds\\EnvSounds\\WindLoop.wav"));
        if (g_Config.ambientVolume != 0 && ambience < 0 && g_pGame->GetAmbientSound() >= 0)
            ambience = PlayLoopSilently(g_pGame->GetAmbientSound());
    }
    UpdateAnimalSoundVolume();   // a more present hunter hears the animals louder
    huntWarningCountdown = 0.0f;
    huntWarning[0] = 0;
    if (g_pLog) g_pLog->Normal("*** Local hunter spawned at (%.1f, %.1f), heading %.1f.", spawn.x, spawn.z, spawn.heading);
    return hunter;
}
