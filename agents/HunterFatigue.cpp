// The hunter's body under strain: running tires him, an attack knocks him out, and walking
// bodies push each other apart.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include "agents/Hunter.h"
#include "data/ControlActions.h"
#include "data/Database.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "engine/OrvelModelInstance.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/Item.h"
#include "items/ItemTypes.h"
#include "net/ConnectRequest.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "session/GameServer.h"

namespace {
constexpr float TIRED_WARNING = 3.0f;     // seconds before the limit the hunter is tired
constexpr float RECOVERY_TIME = 60.0f;    // a multiplayer knock-out
constexpr float PUSH_LENGTH = 2.0f;

int Action(int action) { return g_pGame && g_pGame->IsActionActive(action) ? 1 : 0; }

CNetServer* HostNetServer() { return g_pGameServer ? g_pGameServer->GetNetServer() : nullptr; }
}  // namespace

// Alternates between two phases. While exhaustedTime is zero or less, running fills runTime and
// rest drains it; once the limit is passed, exhaustedTime counts down and the hunter can only
// walk.
void CHunter::UpdateFatigue() {
    const int keys = Action(ACTION_MOVE_FORWARD) || Action(ACTION_MOVE_BACKWARD) || Action(ACTION_MOVE_LEFT) ||
                     Action(ACTION_MOVE_RIGHT) ||
                     (Action(ACTION_STRAFE) && (Action(ACTION_TURN_LEFT) || Action(ACTION_TURN_RIGHT)));
    const int runningWithKeys = running && keys;
    const float hardiness = skills[SKILL_HARDINESS];
    // Hardiness moves the limit between the two profile values: 20 and 60 with hardiness 0.5 give
    // 40, so he is tired from 37 on.
    const float limit = profile ? profile->minRunningToTired + (profile->maxRunningToTired - profile->minRunningToTired) * hardiness : 0.0f;
    const float lag = profile ? profile->minTiredLag + (profile->maxTiredLag - profile->minTiredLag) * hardiness : 0.0f;
    if (IsRemote() || !profile) return;
    const float dt = frameTime;
    tired = 0;
    if (exhaustedTime <= 0.0f) {
        // Running keys held while in a holder count as rest.
        if (runningWithKeys && !holder) runTime += dt;
        else runTime -= dt * profile->restMultiplier;
        if (runTime > limit - TIRED_WARNING) tired = 1;
        if (runTime < 0.0f) runTime = 0.0f;
    } else {
        exhaustedTime -= dt;
        // Keeps him tired for the first second of exhaustion, so the breathing does not stop the
        // moment the limit is passed. With a lag of 10 this lasts until 9 remain.
        if (lag - exhaustedTime < 1.0f) tired = 1;
    }
    if (runTime > limit) {
        exhaustedTime = lag;
        runTime = 0.0f;
    }
    // Overrides the speed from UpdateToggles but leaves the running flag alone, so he runs again
    // by himself afterwards.
    if (exhaustedTime > 0.0f && body) body->SetControl(PHYS_SPEED, profile->walkSpeedFactor);
}

// A hit while already down is ignored, so neither the timer nor the messages restart. With a
// server running here, the others are told as well.
void CHunter::Hit(const float*, float, float, CAgent* attacker, int) {
    if (knockedOut) return;
    if (CNetServer* server = HostNetServer()) {
        char name[32] = {0};
        if (IsRemote()) {
            if (CNetServerClient* connection = server->GetClient(clientId))
                std::snprintf(name, sizeof(name), "%s", connection->GetConnectData().name);
        } else {
            CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
            const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
            if (player) std::snprintf(name, sizeof(name), "%s", player->name.c_str());
        }
        char text[128];
        std::snprintf(text, sizeof(text), "%s has been knocked out! Will recover in 60s...", name);
        server->BroadcastText(text, 0);
        // The host's own hunter has no client id and is announced as -1.
        server->BroadcastKnockOut(IsRemote() ? clientId : -1, GetId());
    }
    animations[HUNTER_ANIM_DIE].frame = 0.0f;
    knockedOut = 1;
    firstPerson = 0;
    // Pitch, yaw and distance from which UpdateThirdPersonCamera starts circling the fallen
    // hunter.
    cameraOffset[0] = -30.0f;
    cameraOffset[1] = 90.0f;
    cameraOffset[2] = 50.0f;
    SetAlignToGround(1);
    SetGroundAlignFactor(1.0f);
    // Everything taken in this hunt is lost. A voided hunt keeps its negative score, which the
    // scoreboard shows as voided.
    if (score >= 0) score = 0;
    bestTrophy = -1;
    trophies.clear();
    // In a single game no timer is started, so UpdateAfterPhysics does not bring him back.
    if (!g_pGame || g_pGame->GetGameType() == GAME_SINGLE) {
        if (attacker) {
            std::string species = attacker->GetTypeName() ? attacker->GetTypeName() : "";
            // The cast to unsigned char is needed because toupper is undefined for negative values
            // other than EOF.
            for (char& c : species) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            char text[256];
            std::snprintf(text, sizeof(text), "You have been knocked out in a %s attack!", species.c_str());
            ShowMessage(text);
        } else {
            ShowMessage("You have been knocked out!");
        }
    } else {
        knockOutTimer = RECOVERY_TIME;
    }
}

// Restores the stance and, for the local hunter, the first-person view. The score and trophies
// cleared by Hit stay lost.
void CHunter::Recover() {
    knockedOut = 0;
    knockOutTimer = -1.0f;
    SetAlignToGround(0);
    if (!IsRemote()) {
        firstPerson = 1;
        if (hands) hands->SetAlpha(1.0f);
    }
}

// Adds a horizontal push of fixed length 2 away from b if the circles touch, however deep the
// overlap. An offset of (3, 4) adds (1.2, 1.6). Coinciding centres give no direction and would
// divide by zero, so they are skipped.
void CHunter::AddPushAway(float push[3], const float* a, float ra, const float* b, float rb) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    const float d2 = dx * dx + dz * dz;
    if ((ra + rb) * (ra + rb) < d2 || d2 == 0.0f) return;
    const float d = std::sqrt(d2);
    push[0] += dx * PUSH_LENGTH / d;
    push[2] += dz * PUSH_LENGTH / d;
}

// Sums the pushes from other hunters and from placed vehicles, so neighbours on opposite sides can
// cancel out.
void CHunter::PushApart() {
    if (!body || !g_pGame) return;
    float push[3] = {0.0f, 0.0f, 0.0f};
    const float* p = body->GetPosition();
    const float r = body->GetState()->radius;
    // The registry map itself, in id order: the shared walk cursor may be in use by the
    // agents' update that called this.
    for (const auto& entry : *g_pGame->GetAgentMap()) {
        CAgent* agent = entry.second;
        if (!agent || agent->GetType(-1) != AGENT_HUNTER) continue;
        auto* other = static_cast<CHunter*>(agent);
        if (other != this && other->GetBody())
            AddPushAway(push, p, r, other->GetBody()->GetPosition(), other->GetBody()->GetState()->radius);
        for (CItem* item : other->items) {
            // His own vehicles push him too, since the loop also visits his items; only the one he
            // is using is left out.
            if (!item || item->GetType(2) != ITEM_VEHICLE || item == static_cast<CItem*>(holder)) continue;
            const float* placed = item->GetPlacedPosition();
            if (!placed || !item->GetProfile()) continue;
            AddPushAway(push, p, r, placed, item->GetProfile()->Get(ITEM_RADIUS) * 10.0f);
        }
    }
    // Set even when nothing touched him, which clears the push of the previous frame.
    body->SetPushDirection(push);
}
