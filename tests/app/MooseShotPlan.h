#pragma once
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/PathPlanner.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "tests/app/JourneyScript.h"
#include "tests/support/HuntHarness.h"
#include "tests/support/ProgramRunDetail.h"
#include "ui/LocationMap.h"

// Where to put the pin so that the hunter of a program run starts within rifle range of a
// moose, on level, dry and open ground. The level's animal groups are made here as a run with
// the same seed makes them (they stand still until the hunter is placed), so the plan follows
// the level and its prey lists.
namespace journey {
struct tagMooseShotPlan {
    int mooseId = -1;
    float moose[3] = {0, 0, 0};   // its chest
    int pinX = 0, pinY = 0;        // screen pixels on the start-position map
    float startX = 0, startZ = 0;  // where that pin puts the hunter
    float distance = 0;            // world units to the chest, on the ground
    float width = 0, depth = 0;    // the level's extent
};

// A standing hunter's eye above the ground (world units).
constexpr float EYE_HEIGHT = 17.0f;
// A standing moose's chest is higher above the ground than this (world units).
constexpr float STANDING_CHEST = 11.0f;

// The map of the start-position screen, in design pixels.
constexpr float MAP_LEFT = 290, MAP_TOP = 146, MAP_RIGHT = 732, MAP_BOTTOM = 583;

// The screen pixel of a world point on the map, and the world point that pixel gives back.
inline void PinOf(float width, float depth, float x, float z, int* px, int* py, float* backX, float* backZ) {
    float u = 0, v = 0;
    CLocationMap::WorldToMap(width, depth, x, z, &u, &v);
    *px = static_cast<int>(std::lround((MAP_LEFT + (MAP_RIGHT - MAP_LEFT) * u) * WIDTH / 1024.0f));
    *py = static_cast<int>(std::lround((MAP_TOP + (MAP_BOTTOM - MAP_TOP) * v) * HEIGHT / 768.0f));
    const float mu = (static_cast<float>(*px) / WIDTH - MAP_LEFT / 1024.0f) / ((MAP_RIGHT - MAP_LEFT) / 1024.0f);
    const float mv = (static_cast<float>(*py) / HEIGHT - MAP_TOP / 768.0f) / ((MAP_BOTTOM - MAP_TOP) / 768.0f);
    CLocationMap::MapToWorld(width, depth, mu, mv, backX, backZ);
}

// A plan in a game whose level is loaded and whose animals stand where they are now: a moose
// of that gender (-1: either) alive and owned here, and a start point at one of the reaches
// (world units, tried in their order) on level, dry, open ground.
// With lineOfSight the first thing a shot from a standing hunter's eye there meets must be the
// moose (a bedded moose hides behind a bush that a standing one stands above).
inline bool PlanShotInGame(CGame* game, int gender, tagMooseShotPlan* plan, const std::vector<float>& reaches,
                           bool lineOfSight = false) {
    if (!game || !g_pGameClient) return false;
    const float width = game->GetCellSize() * static_cast<float>(game->GetMapCellsX());
    const float depth = game->GetCellSize() * static_cast<float>(game->GetMapCellsZ());
    std::map<int, CAnimal*> moose;
    for (auto& [id, agent] : *game->GetAgentMap())
        if (agent->GetType(1) == AGENT_ANIMAL && StrICmp(agent->GetTypeName(), "Moose") == 0 && !agent->IsDead() &&
            !agent->IsRemote() && (gender < 0 || static_cast<CAnimal*>(agent)->GetGender() == gender))
            moose[id] = static_cast<CAnimal*>(agent);
    for (auto& [id, animal] : moose) {
        float chest[3];
        COrvelSkeleton* skeleton = animal->GetSkeleton();
        COrvelModelInstance* model = animal->GetModelInstance();
        const float* local = skeleton ? skeleton->GetBonePosition(skeleton->FindBone("Chest")) : nullptr;
        if (!local || !model) continue;
        float m[9], t[3];
        model->GetWorldTransform(m, t);
        for (int i = 0; i < 3; ++i) chest[i] = t[i] + local[0] * m[i] + local[1] * m[3 + i] + local[2] * m[6 + i];
        const float* feet = animal->GetBody()->GetPosition();
        const float ground = game->GetTerrainHeight(feet[0], feet[2], 0);
        // A bedded moose's chest lies low, and shots at it pass over its body.
        if (lineOfSight && chest[1] - ground < STANDING_CHEST) continue;
        for (float reach : reaches) {
            for (int step = 0; step < 24; ++step) {
                const float a = static_cast<float>(step) * 15.0f * 3.14159265f / 180.0f;
                int px = 0, py = 0;
                float x = 0, z = 0;
                PinOf(width, depth, chest[0] + reach * std::sin(a), chest[2] + reach * std::cos(a), &px, &py, &x, &z);
                float cx = x, cz = z;
                CLocationMap::ClampToLevel(width, depth, &cx, &cz);
                if (cx != x || cz != z) continue;
                if (!g_pGameClient->IsStartPositionFree(10.0f, x, z) || !g_pGameClient->IsStartPositionFree(40.0f, x + 50.0f, z))
                    continue;
                // Level, dry and open all the way: the eye line runs through the chest.
                bool open = true;
                for (float f = 0.0f; f <= 1.0f && open; f += 0.05f) {
                    const float p[3] = {x + (chest[0] - x) * f, 0.0f, z + (chest[2] - z) * f};
                    const float h = game->GetTerrainHeight(p[0], p[2], 0);
                    const float at[3] = {p[0], h, p[2]};
                    open = std::fabs(h - ground) < 1.0f && !game->IsOnWater(at, 0.0f) &&
                           (f > 0.8f || !game->GetPathPlanner()->HasObstacleNear(at, 5.0f));
                }
                if (!open) continue;
                if (lineOfSight) {
                    COrvelRaycaster* ray = g_pRender ? g_pRender->GetRaycaster() : nullptr;
                    if (!ray) continue;
                    const float eye[3] = {x, game->GetTerrainHeight(x, z, 0) + EYE_HEIGHT, z};
                    ray->SetMode(1);
                    ray->SetFlag(1);
                    if (!ray->TraceSegment(eye, chest) || ray->GetHitObjectId() != animal->GetModelHandle()) continue;
                }
                plan->mooseId = id;
                for (int i = 0; i < 3; ++i) plan->moose[i] = chest[i];
                plan->pinX = px;
                plan->pinY = py;
                plan->startX = x;
                plan->startZ = z;
                plan->distance = std::hypot(chest[0] - x, chest[2] - z);
                plan->width = width;
                plan->depth = depth;
                return true;
            }
        }
    }
    return false;
}

// A plan for the level of that description with that seed; false (why says why) when no moose
// of the level stands where a hunter can start within range on level, dry, open ground.
// The reaches (world units) are tried in their order.
inline bool PlanMooseShot(const char* level, const char* seed, tagMooseShotPlan* plan, std::string* why,
                          std::vector<float> reaches = {400.0f, 350.0f, 450.0f, 300.0f}) {
    programrun::CScopedEnv env;
    env.Set("KESTRELMARK_SEED", seed);
    CHuntHarness hunt;
    if (!hunt.Ok()) return *why = hunt.Why(), false;
    if (!hunt.LoadLevel(level)) return *why = "the level did not load", false;
    CGame* game = hunt.Game();
    if (!game->CreateAllAnimalGroups()) return *why = "the level's animals were not made", false;
    hunt.Step(1);
    if (PlanShotInGame(game, -1, plan, reaches)) return true;
    *why = "no moose stands within range of open level ground";
    return false;
}
}  // namespace journey
