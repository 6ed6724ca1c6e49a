#pragma once
#include <cmath>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/Bow.h"
#include "items/ItemTypes.h"
#include "session/GameClient.h"
#include "tests/app/HuntPlayer.h"
#include "tests/app/MooseShotPlan.h"
#include "ui/LocationMap.h"

// A bow or shotgun hunt of a program run, planned and played in this process.
//
// A hunter who comes into the world makes a start noise that sends every animal within its
// radius fleeing, and a hunter near an animal is smelled, from much further upwind than
// downwind. So the run is scouted first: at the spawn, the scout reads each moose's attention
// and senses and the wind, and picks the nearest start point downwind of a moose that the
// start noise misses. The player walks up to where the moose's nose just fails to reach him
// and shoots from there, a bow aimed above the chest by the arrow's drop over the distance.
namespace weaponhunt {
inline constexpr int NOISE_HUNTER_START = 10;

struct tagPlan {
    int mooseId = -1;
    float attention = 0;       // the moose's at the spawn, as scouted
    int pinX = 0, pinY = 0;     // screen pixels on the start-position map
    float startX = 0, startZ = 0;
    float distance = 0;         // world units from the start to the moose, on the ground
    float approach = 0;         // walk up to this distance from the moose: its nose reaches no further
    std::string why;            // set when no plan was found
};

// Where the start noise of a hunter standing at (x, z) reaches no moose, with a margin.
inline bool UnheardAt(float x, float z, float margin) {
    const CAISettings* ai = g_pGame->GetDatabase()->GetAISettings();
    if (!ai) return false;
    for (auto& [id, agent] : *g_pGame->GetAgentMap()) {
        if (!agent || agent->GetType(1) != AGENT_ANIMAL || !agent->GetBody() || StrICmp(agent->GetTypeName(), "Moose") != 0)
            continue;
        auto* animal = static_cast<CAnimal*>(agent);
        const float* p = animal->GetBody()->GetPosition();
        const float reach = (*ai)[AI_SOUND_RADIUS + NOISE_HUNTER_START] * 10.0f * animal->GetAttentionFactor() * animal->GetSenseScale();
        if (std::hypot(p[0] - x, p[2] - z) < reach + margin) return false;
    }
    return true;
}

// The plan, made in the live program right after the spawn; reach limits the shot (units).
inline tagPlan PlanFromLiveHunt(float reach) {
    tagPlan plan;
    CGame* game = g_pGame;
    const float width = game->GetCellSize() * static_cast<float>(game->GetMapCellsX());
    const float depth = game->GetCellSize() * static_cast<float>(game->GetMapCellsZ());
    const float* wind = game->GetWindVector();
    const float wx = wind ? wind[0] : 0.0f, wz = wind ? wind[2] : 0.0f;
    const float wl = std::hypot(wx, wz);
    const float windHeading = wl > 0.0f ? std::atan2(wx / wl, wz / wl) : 0.0f;
    float best = reach + 1.0f;
    for (auto& [id, agent] : *game->GetAgentMap()) {
        if (!agent || agent->GetType(1) != AGENT_ANIMAL || StrICmp(agent->GetTypeName(), "Moose") != 0) continue;
        auto* moose = static_cast<CAnimal*>(agent);
        float chest[3];
        if (!journey::ChestOf(moose, chest)) continue;
        const float* feet = moose->GetBody()->GetPosition();
        const float ground = game->GetTerrainHeight(feet[0], feet[2], 0);
        // Downwind or across it (never upwind): the moose smells a fifth of its reach there.
        for (float d = 250.0f; d <= reach && d < best; d += 10.0f) {
            for (int step = 0; step <= 10 && d < best; ++step) {
                const float turn = static_cast<float>((step + 1) / 2) * 15.0f * (step % 2 ? 1.0f : -1.0f);
                const float a = windHeading + turn * 3.14159265f / 180.0f;
                int px = 0, py = 0;
                float x = 0, z = 0;
                journey::PinOf(width, depth, feet[0] + d * std::sin(a), feet[2] + d * std::cos(a), &px, &py, &x, &z);
                float cx = x, cz = z;
                CLocationMap::ClampToLevel(width, depth, &cx, &cz);
                if (cx != x || cz != z) continue;
                if (!UnheardAt(x, z, 30.0f)) continue;
                if (!g_pGameClient->IsStartPositionFree(10.0f, x, z) || !g_pGameClient->IsStartPositionFree(40.0f, x + 50.0f, z))
                    continue;
                // The eye stands as high above its ground as the chest above the moose's; the line
                // between them clears the ground, and the walk up to it stays dry and open.
                const float eye = game->GetTerrainHeight(x, z, 0) + (chest[1] - ground);
                bool open = true;
                for (float t = 0.0f; t <= 1.0f && open; t += 0.05f) {
                    const float p[3] = {x + (chest[0] - x) * t, 0.0f, z + (chest[2] - z) * t};
                    const float h = game->GetTerrainHeight(p[0], p[2], 0);
                    const float at[3] = {p[0], h, p[2]};
                    open = h < eye + (chest[1] - eye) * t - 4.0f && !game->IsOnWater(at, 0.0f) &&
                           (t > 0.8f || !game->GetPathPlanner()->HasObstacleNear(at, 5.0f));
                }
                if (!open) continue;
                best = d;
                plan.mooseId = id;
                plan.attention = moose->GetAttentionFactor();
                plan.pinX = px;
                plan.pinY = py;
                plan.startX = x;
                plan.startZ = z;
                plan.distance = std::hypot(feet[0] - x, feet[2] - z);
                const CAISettings* ai = game->GetDatabase()->GetAISettings();
                plan.approach = (*ai)[AI_SMELL_RADIUS] * 10.0f * moose->GetProfile()->smell * moose->GetAttentionFactor() *
                                    moose->GetSenseScale() * (1.0f - (*ai)[AI_SMELL_RADIUS_WIND_INFLUENCE]) + 30.0f;
            }
        }
    }
    if (plan.mooseId < 0) plan.why = "no moose has open ground downwind within reach that the start noise misses";
    return plan;
}

// The scout: a player who plans on the second hunt frame and then leaves as the hunt player does.
struct tagScout {
    float reach = 0;
    int frames = 0;
    tagPlan plan;
    std::vector<std::string> weapons;   // what the hunter carries of them
    float speedRatio = -1, moverRadius = -1, standingRadius = -1;   // his, and the stopped radius
};
inline tagScout* g_scout = nullptr;

inline void Scout(CNullInput* in, int frame) {
    journey::tagPlayer* p = journey::g_player;
    if (g_scout && p && p->phase < 9 && frame != p->last) {
        CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
        if (hunter && hunter->GetBody() && !g_pGame->GetInterface() && ++g_scout->frames == 2) {
            g_scout->plan = PlanFromLiveHunt(g_scout->reach);
            g_scout->speedRatio = hunter->GetSpeedRatio();
            g_scout->moverRadius = hunter->GetMoverRadius(0);
            if (const CAISettings* ai = g_pGame->GetDatabase()->GetAISettings())
                g_scout->standingRadius = (*ai)[AI_MOVER_RADIUS + MOVER_STOPPED] * 10.0f;
            for (int i = 0; i < hunter->GetItemCount(); ++i)
                if (const CItemProfile* profile = hunter->GetItem(i)->GetProfile(); profile && hunter->GetItem(i)->GetType(1) == ITEM_WEAPON)
                    g_scout->weapons.push_back(profile->name);
            p->phase = 9;
            p->mark = frame;
        }
    }
    journey::Play(in, frame);
}

// The drop (units) of an arrow of this bow shot level over that distance, by the bow's own flight.
inline float ArrowDrop(CBow* bow, float distance, float frameTime) {
    CArrowRecord arrow;
    arrow.velocity[2] = bow->GetProfile()->reals[ITEM_ARROW_VELOCITY] * 10.0f;
    for (int frame = 0; frame < 1000 && arrow.position[2] < distance; ++frame) {
        for (int i = 0; i < 3; ++i) arrow.position[i] += arrow.velocity[i] * frameTime;
        for (float left = frameTime; left > 0.0f;) {
            const float step = left > 0.01f ? 0.01f : left;
            left = left > 0.01f ? left - 0.01f : 0.0f;
            bow->IntegrateArrow(&arrow, step);
        }
    }
    return -arrow.position[1];
}

// Turns and pitches the view towards a point with one mouse move; answers the larger error
// left (degrees).
inline float Aim(journey::tagPlayer* p, CNullInput* in, int frame, CHunter* hunter, const float* target) {
    const float* eye = hunter->GetViewPosition();
    const float ground = std::hypot(target[0] - eye[0], target[2] - eye[2]);
    const float wantYaw = std::atan2(target[0] - eye[0], target[2] - eye[2]) * 57.2957795f;
    float yawError = hunter->GetBody()->GetYaw() - wantYaw;
    while (yawError > 180.0f) yawError -= 360.0f;
    while (yawError <= -180.0f) yawError += 360.0f;
    // The view's angle above the horizon falls as the mouse's y grows.
    const float wantPitch = std::atan2(target[1] - eye[1], ground) * 57.2957795f;
    const float* view = hunter->GetViewDirection();
    const float pitchError = wantPitch - std::asin(std::fmax(-1.0f, std::fmin(1.0f, view[1]))) * 57.2957795f;
    const float perPixel = 0.25f * (static_cast<float>(g_pGame->IsActionActive(ACTION_MOUSE_SPEED)) / 40.0f + 0.1f);
    const int dx = static_cast<int>(std::lround(yawError / perPixel));
    const int dy = -static_cast<int>(std::lround(pitchError / perPixel));
    if (dx != 0 || dy != 0) p->Mouse(in, frame, p->mouseX + dx, p->mouseY + dy);
    return std::fmax(std::fabs(yawError), std::fabs(pitchError));
}

// The point to aim at: the chest, raised by a bow's arrow drop over the distance.
inline bool AimPoint(CAgent* moose, CHunter* hunter, CWeapon* weapon, float frameTime, float out[3]) {
    if (!journey::ChestOf(moose, out)) return false;
    if (weapon->GetType(-1) == ITEM_BOW) {
        const float* eye = hunter->GetViewPosition();
        out[1] += ArrowDrop(static_cast<CBow*>(weapon), std::hypot(out[0] - eye[0], out[2] - eye[2]), frameTime);
    }
    return true;
}

// The hunt player: journey::Play's road with the aim in both axes; the walk and the tail are its.
inline float g_frameTime = 0.02f;
inline float g_approach = 0.0f;   // units from the moose where the walk up ends; 0 none
inline int g_huntFrames = 0;
inline float g_attention = 0.0f;   // the planned moose's on the second hunt frame
inline void Play(CNullInput* in, int frame) {
    journey::tagPlayer* p = journey::g_player;
    CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (p && frame != p->last && hunter && hunter->GetBody() && !g_pGame->GetInterface() && ++g_huntFrames == 2)
        if (auto* moose = static_cast<CAnimal*>(g_pGame->GetAgent(p->mooseId))) g_attention = moose->GetAttentionFactor();
    if (p && frame != p->last && p->phase == 1 && g_approach > 0.0f && hunter && hunter->GetBody() && !g_pGame->GetInterface()) {
        // The walk up, before the weapon comes up: steer to the moose with W held.
        p->last = frame;
        CAgent* moose = g_pGame->GetAgent(p->mooseId);
        if (!moose) return;
        const float* me = hunter->GetBody()->GetPosition();
        const float* it = moose->GetBody()->GetPosition();
        if (std::hypot(it[0] - me[0], it[2] - me[2]) > g_approach) {
            const float error = journey::Steer(p, in, frame, hunter, it);
            if (error < 5.0f && !p->walking) p->Key(in, frame, journey::KEY_W, 1);
            p->walking = p->walking || error < 5.0f;
            return;
        }
        if (p->walking) p->Key(in, frame, journey::KEY_W, 0);
        p->walking = 0;
        g_approach = 0.0f;
        p->mark = frame;
        return;
    }
    if (!p || frame == p->last || (p->phase != 2 && p->phase != 3) || !hunter || !hunter->GetBody() || g_pGame->GetInterface()) {
        journey::Play(in, frame);
        return;
    }
    p->last = frame;
    journey::Release(p, in, frame);
    CAgent* moose = g_pGame->GetAgent(p->mooseId);
    CWeapon* weapon = journey::WeaponOf(hunter);
    float target[3];
    if (!moose || !weapon || !AimPoint(moose, hunter, weapon, g_frameTime, target)) return;
    const float error = Aim(p, in, frame, hunter, target);
    const bool ready = p->phase == 2 ? frame - p->mark > 5 && weapon->IsRaised() : frame - p->mark > 3 && weapon->IsAimComplete() && error < 0.1f;
    if (!ready) return;
    if (p->phase == 3) {
        const float* me = hunter->GetBody()->GetPosition();
        float chest[3];
        journey::ChestOf(moose, chest);
        p->shotDistance = std::hypot(chest[0] - me[0], chest[2] - me[2]) * 0.1f;
        ++p->shots;
    }
    p->Button(in, frame, 1);
    journey::g_releases.push_back({frame + 2, KEY_MOUSE0});
    p->phase += 1;
    p->mark = frame;
}
}  // namespace weaponhunt
