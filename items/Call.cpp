/*
 * Runs the hand-held lure: a use passes the readiness test, starts the latency timer, plays a
 * sound at the owner's body and walks the agents so that listed animals in range react. Update
 * keeps the hand model linked and counts the timer down once the sound instance is gone, so the
 * next local use depends on Update running. The notification pass takes position, range mode and
 * kind from its caller, so other lures can share it.
 */
#include "items/Call.h"
#include <cmath>
#include <map>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/AISettings.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"

int CCall::Update() {
    if (!owner || !profile) return 1;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    if (IsLowered()) {
        UnlinkHandModel(hands);
        return 1;
    }
    LinkHandModel(hands, ITEM_FILE_MODEL);
    UpdateRaise();
    // The end of a sound shows as its model instance no longer being found. Dropping the handle
    // here lets the countdown below start in the same frame.
    if (useSound >= 0 && (!g_pRender || !g_pRender->GetModelInstance(useSound))) useSound = -1;
    // The next use waits for the end of the sound, then UseLatency.
    if (useSound < 0) {
        useTimer -= frameTime;
        // The clamp to exactly 0 matters: StartUse tests the timer for equality with 0, so a small
        // negative rest would block local uses.
        if (useTimer < 0.0f) useTimer = 0.0f;
    }
    if (raiseProgress != 0.0f) PoseHands(ITEM_ANIM_CHANGE_ITEM, raiseProgress, "CHANGE_ITEM");
    return 1;
}

const float* CCall::OwnerPosition() const {
    CPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    return body ? body->GetPosition() : nullptr;
}

int CCall::StartUse() {
    if (!owner || !profile) return 0;
    if (!owner->IsRemote() && (!IsRaised() || useTimer != 0.0f)) return 0;
    useTimer = profile->Get(ITEM_USE_LATENCY);
    return 1;
}

int CCall::PlayUseSound() {
    const char* file = GetFileName(ITEM_FILE_SOUND_USE);
    const float* at = OwnerPosition();
    if (!file || !at) return -1;
    const int handle = Play3DSound(file, at, 1.0f);
    return handle >= 0 ? handle : -1;
}

int CCall::Use(int) {
    if (!StartUse()) return 0;
    // A sound that failed to start leaves -1 here, so the latency simply runs from the next
    // Update.
    useSound = PlayUseSound();
    if (const float* at = OwnerPosition()) NotifyAnimals(at, PASS_FULL_3D, 0);
    return 1;
}

float CCall::GetWindInfluence() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CAISettings* ai = db ? db->GetAISettings() : nullptr;
    if (!ai) return 0.0f;
    const float w = (*ai)[AI_SMELL_RADIUS_WIND_INFLUENCE];
    return std::isfinite(w) ? w : 0.0f;
}

void CCall::NotifyAnimals(const float at[3], int mode, int kind) {
    if (!g_pGame || !profile || !at) return;
    const float range = profile->Get(ITEM_MAX_RANGE) * 10.0f;
    const float rangeSq = range * range;
    const float influence = mode == PASS_WIND ? GetWindInfluence() : 0.0f;
    const float* wind = g_pGame->GetWindVector();
    const float duration = profile->Get(ITEM_DURATION);
    float center[3] = {at[0], at[1], at[2]};   // the lure may move while animals react
    // Animals of one species share their profile's name: each species is matched against the
    // list once per gender and pass, not once per animal.
    struct tagMatch {
        const char* name;
        signed char listed[2];   // -1 not matched yet, else 0 or 1
    };
    // The cache holds 16 names. Species beyond that still work, they just search the profile's
    // list again for each animal.
    tagMatch matches[16];
    int matchCount = 0;
    for (auto& entry : *g_pGame->GetAgentMap()) {
        CAgent* agent = entry.second;
        // The distance first: most agents of a level lie beyond a lure's reach.
        if (!agent || agent == owner || !agent->GetBody()) continue;
        const float* p = agent->GetBody()->GetPosition();
        const float dx = p[0] - center[0], dz = p[2] - center[2];
        const float d2 = mode == PASS_FULL_3D ? VectorDistanceSq(center, p) : dx * dx + dz * dz;
        // The negated form also rejects a NaN distance, besides an animal exactly at the range.
        if (!(d2 < rangeSq)) continue;
        if (agent->GetType(1) != AGENT_ANIMAL || agent->IsDead()) continue;
        auto* animal = static_cast<CAnimal*>(agent);
        const int gender = animal->GetGender();
        if (gender < 0 || gender > 1) continue;
        const char* name = animal->GetTypeName();
        if (!name) continue;
        // Names are compared by address, which is enough for a cache: equal names at two addresses
        // take two entries, and the real match below compares the text without regard to case.
        int m = 0;
        while (m < matchCount && matches[m].name != name) ++m;
        if (m == matchCount && matchCount < 16) matches[matchCount++] = {name, {-1, -1}};
        bool listed = false;
        if (m < matchCount && matches[m].listed[gender] >= 0) {
            listed = matches[m].listed[gender] != 0;
        } else {
            for (const std::string& entryName : profile->callAnimals[gender])
                if (StrICmp(entryName.c_str(), name) == 0) {
                    listed = true;
                    break;
                }
            if (m < matchCount) matches[m].listed[gender] = listed ? 1 : 0;
        }
        if (!listed) continue;
        const float d = std::sqrt(d2);
        if (mode != PASS_WIND) {
            animal->ReactToLure(owner, profileIndex, duration, range != 0.0f ? d / range : 0.0f, center, kind);
            continue;
        }
        // The horizontal unit vector from the lure to the animal. At zero distance it stays zero
        // instead of dividing by zero.
        float u[3] = {0.0f, 0.0f, 0.0f};
        if (d != 0.0f) {
            u[0] = dx / d;
            u[2] = dz / d;
        }
        float w = wind ? VectorDot(u, wind) : 0.0f;
        if (!(w > 0.0f)) w = 0.0f;
        // Wind blowing from the lure towards the animal preserves the range. With range 100 and
        // influence 0.4, w = 0 gives a reach of 60, w = 0.5 gives 80 and w = 1 the full 100.
        const float reach = range - range * influence * (1.0f - w);
        if (d < reach) animal->ReactToLure(owner, profileIndex, duration, reach != 0.0f ? d / reach : 0.0f, center, kind);
    }
}
