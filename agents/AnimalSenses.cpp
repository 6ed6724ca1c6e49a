// What an animal notices: sight and smell on their one-second beats, sounds once they have
// travelled to it, and the hunter's lures; each ends in a look, an alert, an escape or an attack.
#include <cmath>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/AISettings.h"
#include "data/BoneTranslation.h"
#include "data/Database.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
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
CNetServer* ServerNetwork() { return g_pGameServer ? g_pGameServer->GetNetServer() : nullptr; }

// False as long as game, database or player profile is absent, in which case GetAttackRelation
// spares hunters.
bool DangerousAnimals() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
    return player && player->dangerousAnimals;
}

// Compares whole names without regard to case; a null name is in no list.
bool NameInList(const std::vector<std::string>& list, const char* name) {
    if (!name) return false;
    for (const std::string& entry : list)
        if (StrICmp(entry.c_str(), name) == 0) return true;
    return false;
}

bool HasAnimation(const CBoneTranslation* record, int action) { return record && !record->resources[action].empty(); }

// The same needs the behaviour draw checks: ROAM wants a gait, EAT one of EAT, REST or STOP.
bool CanPlayLureBehaviours(const CBoneTranslation* record, bool food) {
    const bool gait = HasAnimation(record, ANIMAL_ACTION_WALK) || HasAnimation(record, ANIMAL_ACTION_TROT) ||
        HasAnimation(record, ANIMAL_ACTION_RUN);
    if (!gait) return false;
    return !food || HasAnimation(record, ANIMAL_ACTION_EAT) || HasAnimation(record, ANIMAL_ACTION_REST) ||
        HasAnimation(record, ANIMAL_ACTION_STOP);
}

// The sense walks copy the collected agents: a reaction may collect agents itself.
struct CSensed {
    CAgent* agent;
    // The true distance, already rooted, while the game hands out squares.
    float distance;
};
// One buffer serves sight and smell for all animals. Nothing called inside a walk over it may call
// CollectSensed, which would clear the list under the loop; that is why the reactions wait until
// the loops are done.
std::vector<CSensed>& SensedBuffer() {
    static std::vector<CSensed> buffer;
    return buffer;
}
void CollectSensed(const float point[3], float radius) {
    std::vector<CSensed>& out = SensedBuffer();
    // Emptied before the game is checked, so a call without a game leaves no agents of an earlier
    // walk.
    out.clear();
    if (!g_pGame) return;
    g_pGame->CollectAgentsInRadius(point, radius);
    const std::vector<CAgent*>& agents = g_pGame->GetCollectedAgents();
    const std::vector<float>& distancesSq = g_pGame->GetCollectedDistances();
    for (size_t i = 0; i < agents.size() && i < distancesSq.size(); ++i)
        out.push_back({agents[i], std::sqrt(distancesSq[i])});
}
}  // namespace

int CAnimal::Fears(CAgent* agent) { return Fears(agent, nullptr); }

// Splits the question in two: whether the kind is feared, which can be remembered in "known" for a
// whole walk, and whether this one agent is, which depends on its being dead and on the no-fear
// mode and is asked each time.
int CAnimal::Fears(CAgent* agent, CFearNames* known) {
    if (!agent) return 0;
    const char* name = agent->GetTypeName();
    CFearNames::CName kind{name, false, false};
    // The slot where a new kind would go, or -1 once the kind is found. When the memory is full,
    // the answer is still worked out but not kept.
    int at = known ? known->count : 0;
    for (int i = 0; known && i < known->count; ++i)
        if (known->names[i].name == name) {
            kind = known->names[i];
            at = -1;
            break;
        }
    if (at >= 0) {
        kind.own = StrICmp(name, GetTypeName()) == 0;
        kind.feared = !kind.own && profile && NameInList(profile->fear, name);
        if (known && at < CFearNames::SIZE) known->names[known->count++] = kind;
    }
    // Its own kind frightens an animal only as a carcass; with other kinds it is the reverse, and
    // the dead are not feared.
    if (kind.own) return agent->IsDead() ? 1 : 0;
    // A kind not feared is answered before the questions that only ever turn fear away.
    if (!kind.feared) return 0;
    if (agent->IsDead()) return 0;
    if (agent->GetType(1) == AGENT_HUNTER && g_pGameClient && g_pGameClient->IsNoFearMode()) return 0;
    return 1;
}

// Answers 0 for no attack, 2 for an animal it attacks and 1 for any other target. Callers treat 2
// as attack at any distance and 1 as attack only when close.
int CAnimal::GetAttackRelation(CAgent* agent) {
    if (!agent || !profile) return 0;
    if (mortallyWounded) return 0;
    if (init.gender == GENDER_FEMALE && profile->onlyMaleAttacks) return 0;
    if (agent->IsDead()) return 0;
    // Set by UpdateAttack at an attack's end, which gives the animal its rest between attacks.
    if (clock < nextAttackTime) return 0;
    if (agent->GetType(1) == AGENT_HUNTER) {
        // An agent may call itself a hunter without being one (a stand-in): it sits in no holder.
        CHunter* hunter = dynamic_cast<CHunter*>(agent);
        if (!DangerousAnimals() || (hunter && hunter->GetHolder())) return 0;
    } else if (wounded) {
        // A wounded animal still goes for hunters, but no longer for other agents.
        return 0;
    }
    if (!NameInList(profile->attack, agent->GetTypeName())) return 0;
    return agent->GetType(1) == AGENT_ANIMAL ? 2 : 1;
}

// How far off others can see this animal, in world units. A still one has its own radius, and any
// moving action but WALK and TROT, swimming included, counts as running. The settings must lie in
// the order of the MOVER_ values, since the state is added to the first index.
float CAnimal::GetMoverRadius(int) {
    int state = MOVER_RUNNING;
    if (speedRatio < 0.001f) state = MOVER_STOPPED;
    else if (currentAction == ANIMAL_ACTION_WALK) state = MOVER_WALKING;
    else if (currentAction == ANIMAL_ACTION_TROT) state = MOVER_TROTTING;
    float radius = SettingOf(AI_MOVER_RADIUS + state);
    if (body && body->IsCrouched()) radius = radius * SettingOf(AI_SIGHT_CROUCHED_FACTOR);
    if (IsExpertHunt()) radius = radius * SettingOf(AI_SIGHT_EXPERT_MODE_RADIUS_BOOST);
    return radius * 10.0f;
}

// Scales the range at which others hear this agent; HearSound multiplies its radius by it.
float CAnimal::GetNoiseFactor(int) { return body && body->IsCrouched() ? SettingOf(AI_HEARING_CROUCHED_FACTOR) : 1.0f; }

void CAnimal::PlayAlert() {
    if (profile && body && !profile->soundFiles[ANIMAL_SOUND_ALERT].empty())
        Play3DSound(profile->soundFiles[ANIMAL_SOUND_ALERT].c_str(), body->GetPosition(), soundVolumeFactor);
}

void CAnimal::SetAlertLook(float distance, const float point[3], float duration) {
    // The distance doubles as priority: ReactToSenses lets a new sound take over the look only if
    // it is no farther than the one being looked at.
    lookAtPriority = distance;
    lookAtActive = 1;
    lookAtDuration = duration;
    lookAtWeight = 1.0f;
    VectorCopy(lookAtTarget, point);
    // Sent only where this machine runs the server, so that the clients' copies turn their heads
    // as well.
    if (CNetServer* server = ServerNetwork()) server->BroadcastAnimalLookAt(id, lookAtTarget, duration);
}

// Checks the view angle first and traces a ray only for agents inside it. The eye must be a unit
// vector in the ground plane; height plays no part in the angle.
int CAnimal::InView(CAgent* agent, const float eye[3], int* endedOffWorld) {
    *endedOffWorld = 0;
    if (!body || !agent->GetBody() || !profile) return 0;
    const float* from = body->GetPosition();
    const float* to = agent->GetBody()->GetPosition();
    float toward[3] = {to[0] - from[0], 0.0f, to[2] - from[2]};
    VectorNormalize(toward);
    float cosine = eye[0] * toward[0] + eye[2] * toward[2];
    // Rounding can push the product slightly beyond 1, where acos gives NaN, so it is clamped.
    if (cosine > 1.0f) cosine = 1.0f;
    if (cosine < -1.0f) cosine = -1.0f;
    const float angle = std::acos(cosine) * 57.29578f;
    // viewAngle is the whole width: 200 degrees allow 100 to either side.
    if (angle > profile->viewAngle * 0.5f) return 0;
    COrvelRaycaster* ray = g_pRender ? g_pRender->GetRaycaster() : nullptr;
    if (!ray) return 1;
    ray->SetMode(2);
    ray->SetFlag(1);
    // The ray starts inside the animal's own body and would otherwise hit its own model.
    ray->Exclude(modelHandle, -1);
    if (!ray->TraceSegment(from, to)) return 1;
    COrvelModelInstance* hit = ray->GetHitInstance();
    COrvelModelInstance* world = g_pGame ? g_pGame->GetWorld() : nullptr;
    if (!hit) return 1;
    // Only the world, or a model the world owns, blocks the view. Anything else in the way lets it
    // pass but is reported through endedOffWorld, and UpdateSenses then scales the full-escape
    // radius by senseScale.
    if (hit == world || (world && hit->GetOwnerInstance() == world)) return 0;
    *endedOffWorld = 1;
    return 1;
}

// Redraws the attention now and then, then runs sight and smell on separate one-second beats. Both
// work alike: collect agents in the widest radius, measure how deep each lies inside its own
// limit, keep the deepest, and react once after the loop. An attack goes before an escape.
void CAnimal::UpdateSenses() {
    if (!body || !profile || !g_pGame) return;
    const float dt = frameTime;
    const bool expert = IsExpertHunt() != 0;
    if (clock > attentionChangeTime) {
        const float minTime = SettingOf(AI_ATTENTION_CHANGE_MIN_TIME);
        const float maxTime = SettingOf(AI_ATTENTION_CHANGE_MAX_TIME);
        attentionChangeTime = clock + minTime + Rand01() * (maxTime - minTime);
        const float minFactor = SettingOf(AI_MIN_ATTENTION_FACTOR);
        const float maxFactor = SettingOf(AI_MAX_ATTENTION_FACTOR);
        attentionFactor = minFactor + Rand01() * (maxFactor - minFactor);
        // Allows ReactToSenses one more raise of the attention in the new period.
        attentionRaised = 0;
    }
    const float* position = body->GetPosition();

    sightBeat -= dt;
    if (sightBeat <= 0.0f) {
        sightBeat = 1.0f;
        float eye[3] = {0.0f, 0.0f, 1.0f};
        if (modelInstance) {
            float m[9];
            modelInstance->GetOrientation(m);
            // The forward axis is read from the matrix's third row; leaving out the height keeps
            // the gaze in the ground plane InView works in.
            eye[0] = m[6];
            eye[2] = m[8];
        }
        VectorNormalize(eye);
        if (lookAtActive) {
            float toward[3] = {lookAtTarget[0] - position[0], 0.0f, lookAtTarget[2] - position[2]};
            VectorNormalize(toward);
            float blended[3];
            // A turned head shifts the field of view: the weight moves the gaze from the body's
            // direction towards the look target.
            InterpolVector(eye, toward, lookAtWeight, blended);
            blended[1] = 0.0f;
            VectorNormalize(blended);
            // Opposite directions can cancel out to nothing; the body's direction is kept then.
            if (blended[0] != 0.0f || blended[2] != 0.0f) VectorCopy(eye, blended);
        }
        const float scale = attentionFactor * profile->sight;
        // A first sieve with the largest mover radius; each agent's own radius decides below.
        float radius = SettingOf(AI_MAX_MOVER_RADIUS) * 10.0f * scale * senseScale;
        if (expert) radius = radius * SettingOf(AI_SIGHT_EXPERT_MODE_RADIUS_BOOST);
        CollectSensed(position, radius);
        CAgent* attackCandidate = nullptr;
        float attackMargin = 0.0f;
        CAgent* escapeCandidate = nullptr;
        float escapeMargin = 0.0f;
        int escapeLight = 0;
        const float attackClose = SettingOf(AI_PREDATOR_ATTACK_MIN_DIST) * 10.0f;
        for (const CSensed& sensed : SensedBuffer()) {
            CAgent* a = sensed.agent;
            if (a == this) continue;
            const float d = sensed.distance;
            // Negative means inside the limit, and the lower the deeper: at 300 from a mover of
            // radius 500 with a scale of 0.8, it is 300 - 400 = -100. Picking the lowest favours
            // the most conspicuous agent, not simply the nearest.
            const float m = d - a->GetMoverRadius(1) * scale * senseScale;
            if (!(m < 0.0f) || attackTarget) continue;
            int seen = -1, offWorld = 0;
            // The ray is costly, so it is traced only when the other conditions hold, and at most
            // once for each agent although two tests may ask.
            auto inView = [&]() {
                if (seen < 0) seen = InView(a, eye, &offWorld);
                return seen != 0;
            };
            const int relation = GetAttackRelation(a);
            if ((relation == 2 || (relation == 1 && d < attackClose)) && (!attackCandidate || m < attackMargin) && inView()) {
                attackCandidate = a;
                attackMargin = m;
            }
            // Once there is something to attack, escapes need no more thought, as the attack wins
            // after the loop.
            if (attackCandidate) continue;
            if (Fears(a) && (!escapeCandidate || m < escapeMargin) && inView()) {
                escapeCandidate = a;
                escapeMargin = m;
                // Inside this smaller radius the escape is full, outside it light. With the
                // numbers above and a factor of 0.5 it is 200, so an agent at 300 causes a light
                // escape.
                float full = a->GetMoverRadius(0) * scale * SettingOf(AI_SIGHT_FULL_ESCAPE_RADIUS_FACTOR);
                if (offWorld) full = full * senseScale;
                escapeLight = d > full ? 1 : 0;
            }
        }
        if (attackCandidate) StartAttack(attackCandidate, 0);
        else if (escapeCandidate) StartEscape(escapeCandidate, escapeLight);
    }

    smellBeat -= dt;
    if (smellBeat > 0.0f) return;
    smellBeat = 1.0f;
    // Smell is not weighed while the animal flees or attacks, nor during the pause after a scent.
    // The beat has been reset already, so the next try comes a second later.
    if (escapeSource || attackTarget || smellPause != 0.0f) return;
    float radius = SettingOf(AI_SMELL_RADIUS) * 10.0f * profile->smell * attentionFactor * senseScale;
    if (expert) radius = radius * SettingOf(AI_EXPERT_MODE_SMELL_RADIUS_BOOST);
    CollectSensed(position, radius);
    const float* wind = g_pGame->GetWindVector();
    const float influence = SettingOf(AI_SMELL_RADIUS_WIND_INFLUENCE);
    const float killer = SettingOf(AI_SCENT_KILLER_FACTOR);
    const float attackClose = SettingOf(AI_PREDATOR_ATTACK_MIN_DIST) * 10.0f;
    CAgent* attackCandidate = nullptr;
    float attackMargin = 0.0f;
    CAgent* escapeCandidate = nullptr;
    float escapeMargin = 0.0f;
    int escapeLight = 0;
    for (const CSensed& sensed : SensedBuffer()) {
        CAgent* a = sensed.agent;
        if (a == this || !a->GetBody()) continue;
        const float d = sensed.distance;
        const float* from = a->GetBody()->GetPosition();
        // Points from the agent to the animal, so its product with the wind is positive when the
        // wind carries the scent here. A wind blowing the other way counts as 0, not as less.
        float u[3] = {position[0] - from[0], 0.0f, position[2] - from[2]};
        if (d != 0.0f) {
            u[0] /= d;
            u[2] /= d;
        }
        float w = wind ? u[0] * wind[0] + u[1] * wind[1] + u[2] * wind[2] : 0.0f;
        if (w < 0.0f) w = 0.0f;
        // With a radius of 100 and an influence of 0.6, a full tail of wind gives 100 and none
        // gives 40.
        const float s1 = radius - radius * influence * (1.0f - w);
        // The scent killer takes its part off: a scent factor of 0.5 and a setting of 0.4 turn 100
        // into 80.
        const float s2 = s1 - a->GetScentFactor() * s1 * killer;
        const float m = d - s2;
        if (!(m < 0.0f)) continue;
        const int relation = GetAttackRelation(a);
        if ((relation == 2 || (relation == 1 && d < attackClose)) && (!attackCandidate || m < attackMargin)) {
            attackCandidate = a;
            attackMargin = m;
        }
        if (attackCandidate) continue;
        if (Fears(a) && (!escapeCandidate || m < escapeMargin)) {
            escapeCandidate = a;
            escapeMargin = m;
            escapeLight = d > s2 * SettingOf(AI_SMELL_FULL_ESCAPE_RADIUS_FACTOR) ? 1 : 0;
        }
    }
    if (attackCandidate) {
        StartAttack(attackCandidate, 0);
    } else if (escapeCandidate) {
        // The first scent only alarms: the animal calls, looks around and pauses its nose. A scent
        // caught while panicTime still runs makes it flee. HearSound reads the same time, so a
        // scent also readies the animal for sounds.
        if (panicTime > 0.0f) {
            StartEscape(escapeCandidate, escapeLight);
        } else {
            PlayAlert();
            StartLookAround();
            if (CNetServer* server = ServerNetwork()) server->BroadcastAnimalLookAround(id);
            smellPause = SettingOf(AI_PREDATOR_SMELL_DELAY);
            const float minTime = SettingOf(AI_SMELL_PANIC_MODE_MIN_TIME);
            const float maxTime = SettingOf(AI_SMELL_PANIC_MODE_MAX_TIME);
            panicTime = minTime + Rand01() * (maxTime - minTime);
        }
    }
}

// Decides at once what a sound will mean, but only queues it; HandleDueStimuli carries it out when
// the sound has arrived. Replicas, dead animals and those in their hearing pause take nothing in.
void CAnimal::HearSound(const float point[3], int soundType, CAgent* source, float distance) {
    if (remote || IsDead() || hearingPause != 0.0f || !profile || !body || !g_pGame) return;
    if (!point || soundType < 0 || soundType >= AI_SOUND_TYPE_COUNT || !std::isfinite(distance)) return;
    float radius = SettingOf(AI_SOUND_RADIUS + soundType) * 10.0f * attentionFactor * senseScale;
    if (IsExpertHunt()) radius = radius * SettingOf(AI_EXPERT_MODE_SOUND_RADIUS_BOOST);
    if (source) radius = radius * source->GetNoiseFactor(1);
    // Out of earshot, or too busy attacking to listen.
    if (!(distance - radius < 0.0f) || attackTarget) return;

    CAnimalStimulus event;
    if (!source) {
        // An unseen noise: the nearest agent it fears is taken for its maker. Whether it is
        // feared is asked only of one nearer than the maker found so far: the answer has no
        // effects and the same maker comes out.
        struct CAsk {
            CAnimal* animal;
            CFearNames kinds;
        } ask{this, {}};
        auto feared = [](void* context, CAgent* a) {
            auto* asked = static_cast<CAsk*>(context);
            return asked->animal->Fears(a, &asked->kinds);
        };
        // The kinds memory spares the name lists for every further agent of a kind already asked
        // about.
        if (CAgent* maker = g_pGame->FindNearestAgent(body->GetPosition(), this, feared, &ask)) event.sourceId = maker->GetId();
        event.kind = STIMULUS_FULL_ESCAPE;
    } else {
        // The id is kept and not the pointer, because the source may be gone by the time the sound
        // arrives.
        event.sourceId = source->GetId();
        // An animal in flight does not turn to attack on a sound.
        const int relation = escapeSource ? 0 : GetAttackRelation(source);
        if (relation == 2 || (relation == 1 && distance < SettingOf(AI_PREDATOR_ATTACK_MIN_DIST) * 10.0f))
            event.kind = STIMULUS_ATTACK;
        else if (!Fears(source)) event.kind = STIMULUS_LOOK;
        else if (panicTime == 0.0f && !escapeSource) event.kind = STIMULUS_ALERT;
        else event.kind = distance > radius * SettingOf(AI_HEARING_FULL_ESCAPE_RADIUS_FACTOR) ? STIMULUS_LIGHT_ESCAPE
                                                                                               : STIMULUS_FULL_ESCAPE;
    }
    // A speed of 0 or less (a settings file that leaves it out) makes the sound arrive at once;
    // read as written it would never arrive and the list would grow for the rest of the hunt.
    const float speed = SettingOf(AI_SOUND_SPEED) * 10.0f;
    // With a speed setting of 340, a sound from 1700 units away arrives 1700 / 3400 = 0.5 seconds
    // later.
    event.dueTime = speed > 0.0f ? clock + distance / speed : clock;
    event.distance = distance;
    VectorCopy(event.position, point);
    stimuli.push_back(event);
}

// Sounds are handled when due, whatever their order in the list; one due exactly now counts as
// arrived.
void CAnimal::HandleDueStimuli() {
    for (size_t i = 0; i < stimuli.size();) {
        if (stimuli[i].dueTime > clock) {
            ++i;
            continue;
        }
        // Copied and removed before reacting, since a reaction could add to the list and move its
        // elements. The index stays put because the next sound has slid into this place.
        const CAnimalStimulus event = stimuli[i];
        stimuli.erase(stimuli.begin() + static_cast<std::ptrdiff_t>(i));
        ReactToSenses(event);
    }
}

// Carries out a queued sound. All kinds but a mere look end in the shared part below: a hearing
// pause, a turn of the head and a raised attention.
void CAnimal::ReactToSenses(const CAnimalStimulus& event) {
    switch (event.kind) {
    case STIMULUS_LIGHT_ESCAPE:
    case STIMULUS_FULL_ESCAPE:
    case STIMULUS_ATTACK:
        // If the source no longer exists there is no escape or attack, but the animal still pauses
        // and looks.
        if (CAgent* source = event.sourceId >= 0 && g_pGame ? g_pGame->GetAgent(event.sourceId) : nullptr) {
            if (event.kind == STIMULUS_ATTACK) StartAttack(source, 0);
            else StartEscape(source, event.kind == STIMULUS_LIGHT_ESCAPE ? 1 : 0);
        }
        break;
    case STIMULUS_ALERT: {
        PlayAlert();
        const float minTime = SettingOf(AI_HEARING_PANIC_MODE_MIN_TIME);
        const float maxTime = SettingOf(AI_HEARING_PANIC_MODE_MAX_TIME);
        // While this runs, HearSound turns the next feared sound into an escape instead of another
        // alert.
        panicTime = minTime + Rand01() * (maxTime - minTime);
        break;
    }
    case STIMULUS_LOOK:
        if (!lookAtActive || !(event.distance > lookAtPriority)) SetAlertLook(event.distance, event.position, 3.0f + Rand01());
        // Returns without a hearing pause, so a harmless sound does not deafen the animal to the
        // next one.
        return;
    default: return;
    }
    hearingPause = SettingOf(AI_PREDATOR_SOUND_DELAY);
    // A look of no length would never fade.
    if (hearingPause > 0.0f && (!lookAtActive || !(event.distance > lookAtPriority)))
        SetAlertLook(event.distance, event.position, hearingPause);
    // Raised once in each attention period, so that a string of sounds does not drive it to the
    // maximum.
    if (!attentionRaised) {
        attentionRaised = 1;
        const float maxFactor = SettingOf(AI_MAX_ATTENTION_FACTOR);
        attentionFactor += 0.1f;
        if (attentionFactor > maxFactor) attentionFactor = maxFactor;
    }
}

// Each call of a lure may draw the animal a step further: it is refused, or it roams towards the
// lure, or it has arrived and is done with it. A lure in luresReactedTo is not followed again.
void CAnimal::ReactToLure(CAgent*, int lureId, float duration, float distanceRatio, const float position[3], int food) {
    if (remote || IsDead() || !position || !body || !profile) return;
    // Following a lure means roaming toward it, and feeding at food: an animal without the
    // animations for those (a duck on the water) does not follow, rather than ending the hunt
    // as broken data would.
    if (!CanPlayLureBehaviours(GetBoneRecord(), food != 0)) return;
    // The nearer the lure, the likelier it works: a ratio of 0.5 passes in about three of four
    // draws, a ratio of 1 hardly ever. The negated test also refuses a NaN.
    if (!(distanceRatio * distanceRatio <= Rand01())) return;
    // One lure at a time: while one is being followed, others are ignored.
    if (currentLure >= 0 && currentLure != lureId) return;
    if (luresReactedTo.count(lureId) || escapeSource || attackTarget || wounded) return;
    const bool expert = IsExpertHunt() != 0;
    const float y = Rand01();
    if (y < (expert ? 0.25f : 0.5f)) {
        const bool answers = init.gender != GENDER_FEMALE || !profile->callRespondSoundOnlyMale;
        if (answers && !profile->soundFiles[ANIMAL_SOUND_CALL_RESPOND].empty()) {
            // Zero means no call heard yet: the first one only starts a wait of 10 seconds, and an
            // answer needs a later call after that.
            if (callAnswerTime == 0.0f) {
                callAnswerTime = clock + 10.0f;
            } else if (clock > callAnswerTime) {
                callAnswerDelay = 2.0f + Rand01();
                callAnswerTime = clock + 10.0f;
            }
        }
    } else if (expert && Rand01() < 0.1f) {
        // The animal grows wary in about 7.5 percent of expert calls (0.75 times 0.1). The lure it
        // follows is marked as done, so its later calls are refused, while this one still runs on
        // as for an animal not yet following.
        if (currentLure >= 0) luresReactedTo.insert(currentLure);
        currentLure = -1;
        lureTimer = 0.0f;
    }

    // Read before currentLure is set below. A newly lured animal stops first to listen; one
    // already following takes a gait, mostly a walk.
    const bool following = currentLure >= 0;
    RandomizeBehavior(BEHAVIOUR_ROAM);
    if (following) {
        static const int actions[] = {ANIMAL_ACTION_WALK, ANIMAL_ACTION_TROT, ANIMAL_ACTION_RUN};
        static const float weights[] = {0.6f, 0.35f, 0.05f};
        RandomizeAction(actions, weights, 3);
    } else if (IsActionAvailable(ANIMAL_ACTION_STOP)) {
        SetAction(ANIMAL_ACTION_STOP);
    }
    behaviourChanged = 0;
    // Replaces whatever time the drawn behaviour had, so roaming lasts as long as the lure works.
    nextBehaviourTime = duration;
    currentLure = lureId;
    lureTimer = duration;

    // Food must be reached to 10 units, while any other lure is done with at 100.
    const float reach = food ? 10.0f : 100.0f;
    const float* at = body->GetPosition();
    float toward[3] = {position[0] - at[0], 0.0f, position[2] - at[2]};
    const float d = std::sqrt(toward[0] * toward[0] + toward[2] * toward[2]);
    if (d > reach) {
        // The distance is above the reach here, so it cannot be zero.
        toward[0] /= d;
        toward[2] /= d;
        ChooseDirection(toward);
        SetAlertLook(d, position, 3.0f + Rand01());
        return;
    }
    if (food) {
        // At the food the animal settles for 120 seconds more than the behaviour's own time, with
        // the first of eating, resting and stopping it can play; resting is left out on water.
        RandomizeBehavior(BEHAVIOUR_EAT);
        nextBehaviourTime += 120.0f;
        for (const int action : {ANIMAL_ACTION_EAT, ANIMAL_ACTION_REST, ANIMAL_ACTION_STOP}) {
            if (action == ANIMAL_ACTION_REST && onWater) continue;
            if (!IsActionAvailable(action)) continue;
            SetAction(action);
            behaviourChanged = 0;
            break;
        }
    }
    // Arrived: the lure is used up for this animal, and currentLure is freed so that another can
    // draw it.
    luresReactedTo.insert(lureId);
    currentLure = -1;
    lureTimer = 0.0f;
}
