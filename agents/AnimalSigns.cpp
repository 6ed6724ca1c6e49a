// An animal's group, its voice and its droppings: the leader a group takes when its leader
// dies, a call every few minutes and the answer to a hunter's call, and loads of dung.
#include <cmath>
#include <string>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/BoneTranslation.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Numbers.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
// Null when this process runs no game server, so the if around each use also decides whether there
// are clients to tell.
CNetServer* ServerNetwork() { return g_pGameServer ? g_pGameServer->GetNetServer() : nullptr; }
}  // namespace

// The factor is one static value for all animals, derived from the local hunter alone. It is put
// back to 1 first, so that a process without a hunter keeps neutral loudness. A presence skill of
// 0.4 gives 1.2, a skill of 1 gives 1.5.
void UpdateAnimalSoundVolume() {
    CAnimal::soundVolumeFactor = 1.0f;
    CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (!hunter) return;
    float skills[SKILL_COUNT] = {};
    hunter->GetSkills(skills);
    CAnimal::soundVolumeFactor = 1.0f + 0.5f * skills[SKILL_PRESENCE];
}

// Walks the agents twice: first to find the biggest member of the group, then to relabel each
// member with that animal's id. A group is thus named after its leader, and an animal whose group
// id equals its own id is the leader. On equal sizes the first one met wins, since the comparison
// is strict.
void CAnimal::ElectGroupLeader() {
    if (!g_pGame) return;
    // Copied because the second walk may relabel this animal too; comparing with the field would
    // then miss the members after it.
    const int group = groupId;
    CAnimal* best = nullptr;
    float bestSize = -1.0f;
    for (CAgent* a = g_pGame->GetFirstAgent(); a; a = g_pGame->GetNextAgent()) {
        if (a->GetType(1) != AGENT_ANIMAL) continue;
        CAnimal* member = static_cast<CAnimal*>(a);
        if (member->GetGroupId() != group) continue;
        if (member->GetSizeFactor() > bestSize) {
            bestSize = member->GetSizeFactor();
            best = member;
        }
    }
    if (!best) return;
    const int leader = best->GetId();
    // The position of the walk is held by the game, not by the caller, so the two walks must
    // follow each other and cannot be nested.
    for (CAgent* a = g_pGame->GetFirstAgent(); a; a = g_pGame->GetNextAgent()) {
        if (a->GetType(1) != AGENT_ANIMAL) continue;
        CAnimal* member = static_cast<CAnimal*>(a);
        if (member->GetGroupId() == group) member->SetGroupId(leader);
    }
}

// Voice 0 is the random call and voice 1 the answer to a hunter. A hosting game passes either on
// to its clients.
void CAnimal::PlayVoice(int sound) {
    // The kind may come from a message: only the two voices there are.
    if ((sound != 0 && sound != 1) || !profile) return;
    const std::string& file = profile->soundFiles[sound == 0 ? ANIMAL_SOUND_RANDOM : ANIMAL_SOUND_CALL_RESPOND];
    if (!file.empty() && body) Play3DSound(file.c_str(), body->GetPosition(), soundVolumeFactor);
    lastBreathTime = 0.0f;
    // Outside the test for a file and a body: clients are told even when nothing was played here.
    if (CNetServer* server = ServerNetwork()) server->BroadcastAnimalSound(id, sound);
}

// Runs two separate timers, one for the random call and one for a pending answer; both end in
// PlayVoice.
void CAnimal::UpdateVoice() {
    if (!profile) return;
    // Females are kept quiet only where the profile reserves the random call for males. The answer
    // below has no such condition.
    const bool calls = init.gender != GENDER_FEMALE || !profile->randomSoundOnlyMale;
    if (calls && !profile->soundFiles[ANIMAL_SOUND_RANDOM].empty()) {
        // Zero means not yet scheduled, so the first pass only picks a time and a new animal does
        // not call at once. The wait is 100 to 300 seconds: at clock 50 with a roll of 0.5 the
        // call is due at 250.
        if (nextRandomVoiceTime == 0.0f) {
            nextRandomVoiceTime = clock + 100.0f + 200.0f * Rand01();
        } else if (clock > nextRandomVoiceTime) {
            PlayVoice(0);
            nextRandomVoiceTime = clock + 100.0f + 200.0f * Rand01();
            lastBreathTime = 0.0f;
        }
    }
    // Zero means that no answer is pending. The delay is set back to exactly zero before playing,
    // otherwise the negative rest would trigger the answer again in the next frame.
    if (callAnswerDelay != 0.0f) {
        callAnswerDelay -= frameTime;
        if (callAnswerDelay <= 0.0f) {
            callAnswerDelay = 0.0f;
            PlayVoice(1);
        }
    }
}

// Starts a load at once, outside the schedule of UpdateDroppings, and does nothing while one is
// under way. It raises the count to at least one, whereas a scheduled load that rolls zero is
// skipped.
void CAnimal::StartDroppings() {
    if (dropping || !profile) return;
    int count = FloatToInt(profile->minDropPerLoad + Rand01() * (profile->maxDropPerLoad - profile->minDropPerLoad));
    if (count < 1) count = 1;
    droppingsThisLoad = count;
    droppingsDropped = 0;
    dropping = 1;
    droppingTimer = 0.0f;
}

// Works in three stages: decide whether a load is due, release its pieces one by one, then move
// and fade each piece already in the list.
void CAnimal::UpdateDroppings() {
    if (!profile || !g_pGame) return;
    const float dt = frameTime;
    if (!remote && !dropping && clock > nextDroppingTime) {
        // The first pass finds zero here and only sets the time, so no load falls right after
        // spawning.
        if (nextDroppingTime != 0.0f) {
            const int count =
                FloatToInt(profile->minDropPerLoad + Rand01() * (profile->maxDropPerLoad - profile->minDropPerLoad));
            if (count != 0) {
                droppingsThisLoad = count;
                droppingsDropped = 0;
                dropping = 1;
                droppingTimer = 0.0f;
                if (serverSide == 1)
                    if (CNetServer* server = ServerNetwork()) server->BroadcastAnimalDroppings(id);
            }
        }
        // Set even when the count was zero, or the roll would be repeated each frame. Limits of 5
        // and 10 minutes with a roll of 0.5 give 450 seconds.
        nextDroppingTime =
            clock + 60.0f * (profile->minDropMinutes + Rand01() * (profile->maxDropMinutes - profile->minDropMinutes));
    }

    // Pieces fall only while the animal stands or walks. In other actions the timer stands still
    // and the load resumes later.
    if (dropping && (currentAction == ANIMAL_ACTION_STOP || currentAction == ANIMAL_ACTION_WALK)) {
        droppingTimer -= dt;
        if (droppingTimer < 0.0f) {
            droppingTimer = 1.0f + 2.0f * Rand01();
            CDroppingRecord record;
            record.falling = 1;
            record.firstOfLoad = droppingsDropped == 0 ? 1 : 0;
            float at[3];
            if (modelInstance && !profile->droppingFiles.empty() && g_pRender &&
                modelInstance->GetNodePosition("@ass", at, nullptr)) {
                tagModelDesc desc;
                desc.file = profile->droppingFiles[0].c_str();
                VectorCopy(desc.pos, at);
                modelInstance->GetOrientation(desc.orient);
                record.handle = g_pRender->LoadModel(&desc);
                record.instance = record.handle >= 0 ? g_pRender->GetModelInstance(record.handle) : nullptr;
                if (record.instance) droppings.push_back(record);
            }
            // Counted even if no model could be made, so that a load ends when the node or the
            // file is missing.
            ++droppingsDropped;
            if (droppingsDropped >= droppingsThisLoad) dropping = 0;
        }
    }

    // The index moves on only past records that stay; after an erase the next record already sits
    // at the same index.
    for (size_t i = 0; i < droppings.size();) {
        CDroppingRecord& record = droppings[i];
        // The level may have released the model under the record.
        record.instance = g_pRender ? g_pRender->GetModelInstance(record.handle) : nullptr;
        if (!record.instance) {
            droppings.erase(droppings.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        COrvelModelInstance* instance = record.instance;
        if (record.falling) {
            float p[3];
            instance->GetPosition(p);
            const float ground = g_pGame->GetTerrainHeight(p[0], p[2], 1);
            if (p[1] <= ground) {
                p[1] = ground;
                instance->SetPosition(p);
                record.falling = 0;
                // Only the first piece of a load leaves a pile, and only if the profile names a
                // second file. The pile starts fully transparent and is faded in below.
                if (record.firstOfLoad && profile->droppingFiles.size() >= 2) {
                    tagModelDesc desc;
                    desc.file = profile->droppingFiles[1].c_str();
                    VectorCopy(desc.pos, p);
                    DegreesToUVN(0.0f, Rand01() * 360.0f, 0.0f, desc.orient);
                    const int handle = g_pRender->LoadModel(&desc);
                    if (COrvelModelInstance* pile = handle >= 0 ? g_pRender->GetModelInstance(handle) : nullptr) {
                        pile->SetAlpha(0.0f);
                        CDroppingRecord made;
                        made.instance = pile;
                        made.handle = handle;
                        made.fadingIn = 1;
                        droppings.push_back(made);   // may move the list: nothing of it is read below
                    }
                }
            } else {
                // Speed grows by 100 units per second each second and stops at 200. From rest, a
                // frame of 0.1 seconds gives speed 10 and a drop of 1 unit.
                record.fallSpeed += 100.0f * dt;
                if (record.fallSpeed > 200.0f) record.fallSpeed = 200.0f;
                p[1] -= record.fallSpeed * dt;
                instance->SetPosition(p);
            }
            ++i;
            continue;
        }
        // A landed piece loses a quarter of its opacity per second and is released after four
        // seconds from full. A pile gains at the same rate, then stays at 1 because fadingIn is
        // not cleared here.
        if (!record.fadingIn) {
            const float alpha = instance->GetAlpha() - 0.25f * dt;
            if (alpha > 0.0f) {
                instance->SetAlpha(alpha);
            } else {
                g_pRender->ReleaseModel(record.handle);
                droppings.erase(droppings.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        } else {
            const float alpha = instance->GetAlpha() + 0.25f * dt;
            instance->SetAlpha(alpha > 1.0f ? 1.0f : alpha);
        }
        ++i;
    }
}

// Counts the step frames passed since the last update, on counters that keep running over cycles.
// With 30 frames, steps at 5 and 20 and a move from 33 to 36, the base is 30 and the step at 35
// counts. The lower bound is open and the upper closed, so a step hit exactly is counted once, not
// again in the next frame.
int CountFootstepFrames(float previousRunning, float running, int frames, const std::vector<float>& footstepFrames) {
    if (frames <= 0 || !(running > previousRunning)) return 0;
    // The base comes from the new count: a step of the previous cycle passed in the same frame
    // as the cycle boundary is not played.
    const float n = static_cast<float>(frames);
    const float base = std::floor(running / n) * n;
    int steps = 0;
    for (const float f : footstepFrames)
        if (previousRunning < base + f && base + f <= running) ++steps;
    return steps;
}

// Works only where there is a local hunter, whose tracking skill sets how many marks and blood
// drops appear.
void CAnimal::UpdateFootsteps() {
    CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (!hunter || !profile || !boneRecord || !body) return;
    float skills[SKILL_COUNT] = {};
    hunter->GetSkills(skills);
    const float tracking = skills[SKILL_TRACKING];
    for (const int gait : {ANIMAL_ACTION_WALK, ANIMAL_ACTION_TROT, ANIMAL_ACTION_RUN, ANIMAL_ACTION_ATTACK}) {
        if (currentAction != gait || !IsActionAvailable(gait)) continue;
        const CAnimationState& s = primaryStates[gait];
        const int steps = CountFootstepFrames(s.previousRunningFrames, s.runningFrames,
                                              boneRecord->resources[gait][0]->GetCount(), profile->actions[gait].footstepFrames);
        const bool walk = profile->actions[gait].speed <= 0.5f;
        for (int i = 0; i < steps; ++i) PlayFootstep(walk ? "Walk" : "Run", walk ? 0 : 2, tracking);
        break;
    }
    // From here on it is the blood trail of a moving, wounded animal, tried every 1 to 3 seconds.
    // Without tracking skill about half of the tries leave a drop; at skill 1 all do.
    if (!wounded || !(speedRatio > 0.01f) || !modelInstance) return;
    bloodDropTimer -= frameTime;
    if (bloodDropTimer >= 0.0f) return;
    bloodDropTimer = 1.0f + 2.0f * Rand01();
    if (!(Rand01() <= 0.5f * tracking + 0.5f)) return;
    float p[3], m[9];
    modelInstance->GetPosition(p);
    modelInstance->GetOrientation(m);
    const float side = (2.0f * Rand01() - 1.0f) * 2.0f;
    for (int k = 0; k < 3; ++k) p[k] += side * m[k];
    float o[9];
    DegreesToUVN(0.0f, Rand01() * 360.0f, 0.0f, o);
    g_pGameClient->PlayPositionalSound(p, o, 2.0f + Rand01(), 180.0f, bloodTrailLayer);
}

// One step has three independent results: a sound chosen by ground material, a noise to other
// agents in one step out of four, and a visible mark. The mark's chance is 5 percent without
// tracking skill and 50 percent at skill 1.
void CAnimal::PlayFootstep(const char* gait, int noiseType, float tracking) {
    if (!profile || !body || !g_pGame) return;
    const float* b = body->GetPosition();
    const float p[3] = {b[0], g_pGame->GetTerrainHeight(b[0], b[2], 0) + 0.01f, b[2]};
    if (profile->footstepSoundsVariations > 0 && g_pGameClient) {
        if (const char* material = g_pGameClient->GetGroundMaterial(p)) {
            // The number is written whole: ten variations or more stay file names.
            const std::string file = profile->footstepSoundsFolder + "\\" + gait + material +
                                     std::to_string(1 + randomSource() % profile->footstepSoundsVariations) + ".wav";
            Play3DSound(file.c_str(), b, soundVolumeFactor);
        }
    }
    if ((randomSource() & 3) == 0) g_pGame->MakeNoise(b, noiseType, this);
    if (!(Rand01() <= 0.45f * tracking + 0.05f) || profile->footstepMarkHandles.empty() || !modelInstance || !g_pGameClient)
        return;
    float at[3], m[9];
    modelInstance->GetPosition(at);
    modelInstance->GetOrientation(m);
    // The side flips only when a mark is placed, so visible marks alternate even though most steps
    // leave none.
    const float shift = footSide == 1 ? 2.0f : -2.0f;
    footSide = -footSide;
    for (int k = 0; k < 3; ++k) at[k] += shift * m[k];
    const int handle = profile->footstepMarkHandles[static_cast<size_t>(randomSource()) % profile->footstepMarkHandles.size()];
    g_pGameClient->PlayPositionalSound(at, m, 1.0f, 180.0f, handle);
}
