// The animal's behaviour machine: behaviours drawn by the profile's weights, actions inside
// them, the pace they set and the steering along the planned path.
#include <cmath>
#include <cstdio>
#include <string>
#include "agents/Animal.h"
#include "agents/PathPlanner.h"
#include "data/AISettings.h"
#include "data/BoneTranslation.h"
#include "data/Database.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "net/NetServer.h"
#include "session/GameServer.h"

namespace {
// Each action table is paired by index with the weight table below it, and UpdateBehaviour passes
// their length by hand, so a new entry needs all three changed together.
constexpr int kRoamActions[] = {ANIMAL_ACTION_WALK, ANIMAL_ACTION_TROT, ANIMAL_ACTION_RUN, ANIMAL_ACTION_STOP};
constexpr float kRoamWeights[] = {0.6f, 0.3f, 0.05f, 0.05f};
constexpr int kRestActions[] = {ANIMAL_ACTION_REST, ANIMAL_ACTION_STOP, ANIMAL_ACTION_WALK};
constexpr float kRestWeights[] = {0.8f, 0.15f, 0.05f};
// The weights need not add up to 1, because DrawWeighted scales by their total. Here the total is
// 0.7, so with r = 0.5 the target is 0.35; the running sums 0.3 and 0.4 make that a stop.
constexpr int kEatActions[] = {ANIMAL_ACTION_WALK, ANIMAL_ACTION_STOP, ANIMAL_ACTION_EAT};
constexpr float kEatWeights[] = {0.3f, 0.1f, 0.3f};

// Which actions and behaviours a wounded animal may still use.
constexpr bool kActionWhileWounded[ANIMAL_ACTION_COUNT] = {true,  true,  true,  true, true, false, false,
                                                           true,  true,  false, false, true, false};
// Indexed by behaviour number like the table above, so both must keep the order of their enums.
// Only the first two behaviours stay open to a wounded animal.
constexpr bool kBehaviourWhileWounded[BEHAVIOUR_COUNT] = {true, true, false, false, false, false};

// The shortest stretch a path is laid over: a look-ahead of 0 would make every step infinite.
constexpr float kMinLookAhead = 100.0f;

const char* ActionName(int action) {
    return action >= 0 && action < ANIMAL_ACTION_COUNT ? ANIMAL_ACTION_NAMES[action] : "UNDEFINED";
}
// BEHAVIOUR_COUNT stands for no behaviour chosen yet, so it must come out as text here instead of
// indexing past the table.
const char* BehaviourName(int behaviour) {
    return behaviour >= 0 && behaviour < BEHAVIOUR_COUNT ? ANIMAL_BEHAVIOUR_NAMES[behaviour] : "UNDEFINED";
}

// The draw shared by behaviours and actions: x = r × total over the counting candidates, the
// first whose running sum reaches x. A candidate of weight 0 is never taken unless every
// weight is 0, which takes the first one. -1 when nothing counts.
template <typename Counts>
int DrawWeighted(const float* weights, int count, float r, Counts counts) {
    // Two passes: the first totals the weights of the candidates that count, the second walks them
    // again to the target. With the roam weights and r = 0.7, the sums 0.6 and 0.9 pick index 1.
    // The counts test must answer the same in both passes, or total and running sum no longer
    // match.
    float total = 0.0f;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (!counts(i)) continue;
        if (first < 0) first = i;
        // Negative and NaN weights fail this test and add nothing, so one bad weight cannot spoil
        // the total.
        if (weights[i] > 0.0f) total += weights[i];
    }
    if (first < 0) return -1;
    if (!(total > 0.0f)) return first;
    const float x = r * total;
    float sum = 0.0f;
    int last = first;
    for (int i = 0; i < count; ++i) {
        // Zero weights must be skipped here as well: with r = 0 the target is 0, and a leading
        // candidate of weight 0 would otherwise reach it at once.
        if (!counts(i) || !(weights[i] > 0.0f)) continue;
        sum += weights[i];
        last = i;
        if (sum >= x) return i;
    }
    // Reached only when the running sum stays below the target, for instance with r above 1; the
    // last weighted candidate is then taken.
    return last;
}
}  // namespace

// Gives 0 when the game, the database or the settings are missing, so callers must cope with 0.
// The index itself is not checked.
float CAnimal::SettingOf(int index) const {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CAISettings* ai = db ? db->GetAISettings() : nullptr;
    return ai ? (*ai)[index] : 0.0f;
}

// The setting is scaled by 10 and held to the minimum: 30 gives 300, while 5 gives 50 and becomes
// 100. NaN and infinity also fall back to the minimum. BuildPathAhead and FollowPath must both use
// this length, since progress is measured as a fraction of it.
float CAnimal::LookAheadLength() const {
    const float length = SettingOf(AI_BUILD_PATH_LOOK_AHEAD_DIST) * 10.0f;
    return std::isfinite(length) && length > kMinLookAhead ? length : kMinLookAhead;
}

// Only the first resource in the list decides. This is stricter than the check in
// RandomizeBehavior, which accepts any list that is not empty.
int CAnimal::IsActionAvailable(int action) const {
    if (!boneRecord || action < 0 || action >= ANIMAL_ACTION_COUNT) return 0;
    const auto& list = boneRecord->resources[action];
    return !list.empty() && list[0] ? 1 : 0;
}

// Tests the animal's state only, not whether an animation exists; that is IsActionAvailable's
// part, and a draw needs both. On water just the gaits, attack, drink and die remain, so an animal
// that rests or eats there loses its action at the next UpdateBehaviour.
int CAnimal::IsActionAllowed(int action) const {
    if (onWater && action != ANIMAL_ACTION_WALK && action != ANIMAL_ACTION_TROT && action != ANIMAL_ACTION_RUN &&
        action != ANIMAL_ACTION_ATTACK && action != ANIMAL_ACTION_DRINK && action != ANIMAL_ACTION_DIE)
        return 0;
    if (wounded && action >= 0 && action < ANIMAL_ACTION_COUNT && !kActionWhileWounded[action]) return 0;
    return 1;
}

int CAnimal::IsBehaviorAllowed(int behaviour) const {
    if (!wounded || behaviour < 0 || behaviour >= BEHAVIOUR_COUNT) return 1;
    return kBehaviourWhileWounded[behaviour] ? 1 : 0;
}

// Logs which animal, gender and time of day failed, then hands the reason to the game's
// EndWithError, or to the log when there is no game. It returns normally, so callers must leave by
// themselves.
void CAnimal::BehaviourError(const char* reason) {
    int period = g_pGame ? g_pGame->GetDayPeriod() : DAY_PERIOD_DAWN;
    // The period and the gender index name tables, so values out of range are folded to a valid
    // entry first.
    if (period < 0 || period >= DAY_PERIODS) period = DAY_PERIOD_DAWN;
    const int gender = init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    if (g_pLog)
        g_pLog->Error("ANIMAL BEHAVIOR ERROR: (animal \"%s\", gender \"%s\", day-time \"%s\")", GetTypeName(),
                      ANIMAL_GENDER_NAMES[gender], DAY_PERIOD_SHORT_NAMES[period]);
    if (g_pGame) g_pGame->EndWithError(reason);
    else if (g_pLog) g_pLog->Error("%s", reason);
}

// Undoes what LookForWater did to the ground mark. waterFound tells that the saved copy is valid,
// which makes repeated calls harmless. Clearing waterFound elsewhere without this would leave the
// animal tied to the water's edge.
void CAnimal::RestoreGroundMark() {
    if (!waterFound) return;
    waterFound = 0;
    VectorCopy(nearbyMark, savedMark);
    keepNearMark = savedKeepNearMark;
}

// A valid index forces that behaviour and leaves the water search as it is; an index out of range,
// such as BEHAVIOUR_COUNT, asks for a draw from the profile's row for gender and day period.
// Either way the animations are checked afterwards.
void CAnimal::RandomizeBehavior(int behaviour) {
    if (!profile) return;
    if (behaviour < 0 || behaviour >= BEHAVIOUR_COUNT) {
        int period = g_pGame ? g_pGame->GetDayPeriod() : DAY_PERIOD_DAWN;
        if (period < 0 || period >= DAY_PERIODS) period = DAY_PERIOD_DAWN;
        const int gender = init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
        const float* row = profile->behaviourWeights[gender][period];
        const int drawn = DrawWeighted(row, BEHAVIOUR_COUNT, Rand01(), [this](int b) { return IsBehaviorAllowed(b) != 0; });
        // A draw of -1 means no behaviour is allowed, and roaming is the fallback.
        behaviour = drawn >= 0 ? drawn : BEHAVIOUR_ROAM;
        const auto& drink = boneRecord ? boneRecord->resources[ANIMAL_ACTION_DRINK] : std::vector<COrvelResource*>();
        // Water is sought only when eating was drawn, the animal has not drunk yet, eating weighs
        // more than 0.3 in this period and drink animations are listed. Any other draw ends the
        // search and gives the old ground mark back.
        if (behaviour == BEHAVIOUR_EAT && !drinkDoneToday && row[BEHAVIOUR_EAT] > 0.3f && !drink.empty()) {
            lookingForWater = 1;
        } else {
            lookingForWater = 0;
            RestoreGroundMark();
        }
    }
    currentBehaviour = behaviour;
    // Makes UpdateBehaviour draw an action that suits the new behaviour without waiting for the
    // action timer.
    behaviourChanged = 1;
    nextBehaviourTime = 60.0f + Rand01() * 60.0f;

    // The behaviour needs its animations; which ones the table below says.
    auto has = [this](int action) { return boneRecord && !boneRecord->resources[action].empty(); };
    // Every behaviour needs at least one gait, even resting. It is tested last and only if the
    // behaviour's own check passed, so the first reason written is the one reported.
    const bool gait = has(ANIMAL_ACTION_WALK) || has(ANIMAL_ACTION_TROT) || has(ANIMAL_ACTION_RUN);
    const char* name = ANIMAL_BEHAVIOUR_NAMES[behaviour];
    char reason[256];
    auto three = [&](int a, int b, int c) {
        std::snprintf(reason, sizeof(reason), "To use behavior status %s, at least one of the animations %s, %s or %s are required.",
                      name, ANIMAL_ACTION_NAMES[a], ANIMAL_ACTION_NAMES[b], ANIMAL_ACTION_NAMES[c]);
    };
    bool ok = true;
    switch (behaviour) {
    case BEHAVIOUR_REST:
        if (!has(ANIMAL_ACTION_REST) && !has(ANIMAL_ACTION_STOP)) {
            std::snprintf(reason, sizeof(reason), "To use behavior status %s, at least one of the animations %s or %s are required.",
                          name, ANIMAL_ACTION_NAMES[ANIMAL_ACTION_REST], ANIMAL_ACTION_NAMES[ANIMAL_ACTION_STOP]);
            ok = false;
        }
        break;
    case BEHAVIOUR_EAT:
        if (!has(ANIMAL_ACTION_EAT) && !has(ANIMAL_ACTION_REST) && !has(ANIMAL_ACTION_STOP)) {
            three(ANIMAL_ACTION_EAT, ANIMAL_ACTION_REST, ANIMAL_ACTION_STOP);
            ok = false;
        }
        break;
    case BEHAVIOUR_FIGHT:
    case BEHAVIOUR_HUNT: {
        const int needed = behaviour == BEHAVIOUR_FIGHT ? ANIMAL_ACTION_FIGHT : ANIMAL_ACTION_ATTACK;
        if (!has(needed)) {
            std::snprintf(reason, sizeof(reason), "To use behavior status %s, the animation %s is required.", name,
                          ANIMAL_ACTION_NAMES[needed]);
            ok = false;
        }
        break;
    }
    default: break;
    }
    if (ok && !gait) {
        three(ANIMAL_ACTION_WALK, ANIMAL_ACTION_TROT, ANIMAL_ACTION_RUN);
        ok = false;
    }
    if (!ok) BehaviourError(reason);
}

// Draws among the actions that are both allowed and available, so the weights of the rest drop
// out: roaming on water loses stop, and the total falls from 1.0 to 0.95. Success goes through
// SetAction, which restarts the timer. On failure an expired timer stays expired, and the next
// UpdateBehaviour draws again.
void CAnimal::RandomizeAction(const int* actions, const float* weights, int count) {
    if (!actions || !weights || count <= 0) return;
    const int drawn = DrawWeighted(weights, count, Rand01(),
                                   [&](int i) { return IsActionAllowed(actions[i]) && IsActionAvailable(actions[i]); });
    if (drawn >= 0) {
        SetAction(actions[drawn]);
        return;
    }
    // Nothing can be drawn: the animal keeps the action it has.
    if (!g_pLog) return;
    if (!wounded) {
        g_pLog->Error("Could not randomize a valid action. The reason is there is an internal bug!");
        return;
    }
    int period = g_pGame ? g_pGame->GetDayPeriod() : DAY_PERIOD_DAWN;
    if (period < 0 || period >= DAY_PERIODS) period = DAY_PERIOD_DAWN;
    g_pLog->Error("ANIMAL BEHAVIOR ERROR: (animal \"%s\", gender \"%s\", day-time \"%s\")", GetTypeName(),
                  ANIMAL_GENDER_NAMES[init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE],
                  DAY_PERIOD_SHORT_NAMES[period]);
    g_pLog->Error("Could not randomize a valid action. The reasons are there is an internal bug, or;");
    g_pLog->Error("There is no action available because this animal is wounded. A wounded animal doesn't use the following actions:");
    for (int a = 0; a < ANIMAL_ACTION_COUNT; ++a)
        g_pLog->Error(kActionWhileWounded[a] ? " * %s - Can be used when the animal is wounded"
                                             : " * %s - Cannot be used when the animal is wounded",
                      ANIMAL_ACTION_NAMES[a]);
}

// Once the animal is dead its action is frozen. Numbers above ANIMAL_ACTION_DIE are refused: on a
// replica with a debug line, elsewhere through BehaviourError, which ends the game.
void CAnimal::SetAction(int action) {
    if (IsDead()) return;
    if (action < 0 || action > ANIMAL_ACTION_DIE) {
        // A replica's action comes from the server: a value it cannot play is refused.
        if (remote) {
            if (g_pLog) g_pLog->Debug("Animal \"%s\" (Id %d): action %d refused.", GetTypeName(), id, action);
            return;
        }
        char reason[96];
        if (action == ANIMAL_ACTION_DIVE) std::snprintf(reason, sizeof(reason), "Use of non-implemented action! (%s)", ActionName(action));
        else std::snprintf(reason, sizeof(reason), "Use of non-implemented action! (%d)", action);
        BehaviourError(reason);
        return;
    }
    // Refuses a list whose first entry is null. An empty list passes, so an action without any
    // animation can still be set.
    if (boneRecord && !boneRecord->resources[action].empty() && !boneRecord->resources[action][0]) {
        char reason[160];
        std::snprintf(reason, sizeof(reason), "Behavior status %s using the non-defined animation %s. It's possibly an internal bug.",
                      BehaviourName(currentBehaviour), ActionName(action));
        BehaviourError(reason);
        return;
    }
    currentAction = action;
    // The sound starts with each call that sets eating, also when the animal was eating already.
    if (action == ANIMAL_ACTION_EAT && profile && !profile->soundFiles[ANIMAL_SOUND_EATING].empty() && body)
        Play3DSound(profile->soundFiles[ANIMAL_SOUND_EATING].c_str(), body->GetPosition(), soundVolumeFactor);
    // The action lasts 5 to 10 seconds. A replica gets no timer, since Think returns for it before
    // UpdateBehaviour could count one down.
    if (!remote) nextActionTime = 5.0f + Rand01() * 5.0f;
}

// Runs when the animal neither escapes nor attacks. The behaviour is settled first, then the
// action within it, then the search for water, and drinking comes last so that it can replace the
// action just drawn.
void CAnimal::UpdateBehaviour() {
    const float dt = frameTime;
    if (currentBehaviour == BEHAVIOUR_COUNT) RandomizeBehavior(BEHAVIOUR_COUNT);
    nextBehaviourTime -= dt;
    if (nextBehaviourTime <= 0.0f) RandomizeBehavior(BEHAVIOUR_COUNT);
    // An action that is no longer allowed, after a wound or a step into water, expires now instead
    // of running out its time.
    if (IsActionAllowed(currentAction)) nextActionTime -= dt;
    else nextActionTime = -1.0f;
    if (behaviourChanged || nextActionTime <= 0.0f) {
        switch (currentBehaviour) {
        case BEHAVIOUR_ROAM: RandomizeAction(kRoamActions, kRoamWeights, 4); break;
        case BEHAVIOUR_REST: RandomizeAction(kRestActions, kRestWeights, 3); break;
        case BEHAVIOUR_EAT: RandomizeAction(kEatActions, kEatWeights, 3); break;
        default: break;   // FUN, FIGHT and HUNT keep the action they have
        }
    }
    if (currentBehaviour == BEHAVIOUR_EAT && !drinkDoneToday && lookingForWater) {
        // A negative timer means no search has run yet: the first comes after a random 0 to 3
        // seconds, the later ones every 3 seconds. Each tries one new random heading.
        if (waterSearchTimer < 0.0f) waterSearchTimer = Rand01() * 3.0f;
        waterSearchTimer -= dt;
        if (waterSearchTimer < 0.0f) {
            waterSearchTimer = 3.0f;
            LookForWater();
        }
    }
    // Drinking needs water found by the search and a depth above 0 and up to 2. It ends the search
    // for the day, and the ground mark goes back so that the animal may leave the water.
    if (!drinkDoneToday && waterFound && onWater && waterHeightToGround > 0.0f && waterHeightToGround <= 2.0f) {
        lookingForWater = 0;
        drinkDoneToday = 1;
        SetAction(ANIMAL_ACTION_DRINK);
        RestoreGroundMark();
    }
    // Cleared only after the draw above has seen it, so one change of behaviour forces one draw.
    behaviourChanged = 0;
}

// Turns the action into a speed control where running is 1 and the other gaits take their profile
// value. Actions not listed give 0, which stops the animal.
void CAnimal::UpdateSpeedControl() {
    if (!body || !profile) return;
    // A dying animal keeps the pace of its last action, so it does not halt the moment it dies.
    const int pace = currentAction == ANIMAL_ACTION_DIE ? actionBeforeDeath : currentAction;
    float factor = 0.0f;
    switch (pace) {
    case ANIMAL_ACTION_WALK:
    case ANIMAL_ACTION_TROT:
    case ANIMAL_ACTION_ATTACK: factor = profile->actions[pace].speed; break;
    case ANIMAL_ACTION_RUN: factor = 1.0f; break;
    default: break;
    }
    // Swimming overrides the pace of any action, standing included; without swim animations it
    // falls back to 0.1.
    if (swimming) factor = profile->actions[ANIMAL_ACTION_SWIM].animFiles.empty() ? 0.1f : profile->actions[ANIMAL_ACTION_SWIM].speed;
    body->SetControl(PHYS_SPEED, factor);
}

// Steers towards a point a little ahead on the path. Progress is the distance from pathStart as a
// fraction of the look-ahead, plus 0.15: 60 units along a path of 300 aims at 0.35.
void CAnimal::FollowPath() {
    CPathPlanner* planner = g_pGame ? g_pGame->GetPathPlanner() : nullptr;
    if (!body || !planner) return;
    const float* position = body->GetPosition();
    const float lookAhead = LookAheadLength();
    const float t = Distance2D(pathStart, position) / lookAhead + 0.15f;
    // A path the animal did not advance on is laid again.
    pathAmount = t > pathAmount ? t : 1.1f;
    // Past the end, or without progress, the path is laid anew from where the animal stands. The
    // old direction is kept if its probe still passes; otherwise ChooseDirection replaces it
    // first.
    if (pathAmount > 1.0f) {
        if (!ProbeDirection(movementDirection)) ChooseDirection(nullptr);
        BuildPathAhead(movementDirection);
        pathAmount = 0.15f;
    }
    float aimPoint[3];
    if (!planner->GetPathPosition(path, pathAmount, aimPoint)) return;
    float aim[3];
    if (Direction2D(position, aimPoint, aim) == 0.0f) return;

    if (attackTarget && attackTarget->GetBody()) {
        // Head for where the target will be.
        const float* target = attackTarget->GetBody()->GetPosition();
        const float d = Distance2D(position, target);
        // The lead is the time to cover the gap at the current speed plus half a second: 50 units
        // at speed 25 gives 2.5 seconds. Standing still leaves just the half second, which avoids
        // a division by zero.
        const float lead = (d > 0.0f && speed > 0.0f ? d / speed : 0.0f) + 0.5f;
        float predicted[3];
        attackTarget->PredictPosition(predicted, lead);
        float v[3] = {predicted[0] - position[0], 0.0f, predicted[2] - position[2]};
        const float len = std::sqrt(v[0] * v[0] + v[2] * v[2]);
        const float f = len * 0.01f;
        // The path gives way to the target only within 100 units and when the predicted point lies
        // on the path's side. Testing f first also keeps len from being zero in the division.
        if (f > 0.0f && f < 1.0f && (v[0] * aim[0] + v[2] * aim[2]) / len > 0.0f) {
            // The share left to the path shrinks with the distance: 0.25 near 100 units, 0.0625 at
            // 50.
            const float w = (f * 0.5f) * (f * 0.5f);
            float bent[3] = {v[0] / len * (1.0f - w) + aim[0] * w, 0.0f, v[2] / len * (1.0f - w) + aim[2] * w};
            VectorNormalize(bent);
            if (bent[0] != 0.0f || bent[2] != 0.0f) VectorCopy(aim, bent);
        }
    }

    // This comes after the bend towards the target, so a chase cannot overrule the push away from
    // the map's edge.
    const float push = AvoidMapBorders(aim);
    float pitch = 0.0f, heading = 0.0f;
    VectorToAngles(aim, &pitch, &heading);
    const float yaw = body->GetYaw();
    AngleDiff(&heading, yaw, 1);
    // The turn follows the pace; a body held against a rock or a wall makes no pace and would
    // never turn away, so it turns at the pace it wishes.
    const float wished = body->GetControl(PHYS_SPEED);
    // For example, a wish of 1 with a speed ratio under 0.1 counts as held, and the turn then uses
    // 1.
    const float pace = wished > 0.0f && speedRatio < wished * 0.1f ? wished : speedRatio;
    const float turned = Approach(yaw, heading, frameTime * 5.0f * pace);
    body->SetControl(PHYS_TURN, (yaw - turned) * 4.0f);
    // A push above 0.5 means an edge closer than 125 units; the path itself must change then, or
    // it would keep pulling the animal outwards.
    if (push > 0.5f) ChooseDirection(nullptr);
}

// One update of the animal: timers and stimuli, senses, then one of escape, attack or behaviour in
// that priority, and finally pace and steering. A replica only has its controls cleared and its
// speed set from its current action.
void CAnimal::Think() {
    if (!body) return;
    // Counts nested calls of Think; the destructor lowers the count on each way out, the early
    // return for replicas included.
    struct CDepth {
        int& depth;
        explicit CDepth(int& d) : depth(d) { ++depth; }
        ~CDepth() { --depth; }
    } depthGuard(thinkDepth);
    const float dt = frameTime;
    auto countDown = [dt](float& timer) {
        timer -= dt;
        if (timer < 0.0f) timer = 0.0f;
    };
    if (!remote) {
        countDown(smellPause);
        countDown(hearingPause);
        countDown(panicTime);
        if (lureTimer > 0.0f) {
            countDown(lureTimer);
            // countDown clamps to exactly 0, so this comparison holds in the update where the lure
            // runs out.
            if (lureTimer == 0.0f) currentLure = -1;
        }
        HandleDueStimuli();
    }
    // Controls do not carry over between updates; whatever is not set again below stays cleared.
    body->ClearControls();
    if (remote) {
        UpdateSpeedControl();
        return;
    }
    if (!IsDead()) UpdateSenses();
    if (escapeSource) UpdateEscape();
    else if (attackTarget) UpdateAttack();
    else UpdateBehaviour();

    // Must come before the test below and before FollowPath, as both read PHYS_SPEED.
    UpdateSpeedControl();
    if (body->GetControl(PHYS_SPEED) != 0.0f) {
        // The direction is renewed only while moving. An animal that stood past its time picks a
        // new one as soon as it walks, and FollowPath then uses the fresh path.
        if (clock >= nextDirectionTime) ChooseDirection(nullptr);
        body->SetControl(PHYS_FORWARD, forwardAmount);
    }
    FollowPath();
}

// Starts a look of 3 to 4 seconds, resets the attention and drops lure and water search.
// lookAtTarget is broadcast as it stands, so it must be set before the call.
int CAnimal::BecomeAlert() {
    lookAtActive = 1;
    lookAtWeight = 1.0f;
    lookAtDuration = 3.0f + Rand01();
    lookAtPriority = 2.0f;
    if (CNetServer* server = g_pGameServer ? g_pGameServer->GetNetServer() : nullptr)
        server->BroadcastAnimalLookAt(id, lookAtTarget, lookAtDuration);
    const float minTime = SettingOf(AI_ATTENTION_CHANGE_MIN_TIME);
    const float maxTime = SettingOf(AI_ATTENTION_CHANGE_MAX_TIME);
    attentionChangeTime = clock + minTime + Rand01() * (maxTime - minTime);
    attentionFactor = SettingOf(AI_MAX_ATTENTION_FACTOR);
    attentionRaised = 0;
    currentLure = -1;
    lureTimer = 0.0f;
    lookingForWater = 0;
    // The old mark must be back before the direction is chosen, or FindFreeDirection could still
    // head for the water.
    RestoreGroundMark();
    return ChooseDirection(nullptr);
}

// Records the start that FollowPath measures progress from, then has the planner fill the path.
// Returns 0 without touching either when body, planner or direction is missing.
int CAnimal::BuildPathAhead(const float direction[3]) {
    CPathPlanner* planner = g_pGame ? g_pGame->GetPathPlanner() : nullptr;
    if (!body || !planner || !direction) return 0;
    VectorCopy(pathStart, body->GetPosition());
    return planner->BuildPath(&path, pathStart, direction, LookAheadLength());
}

// Samples one random heading at 31 points, from the animal's own spot to 3000 units away. The
// first point under less than 1.5 of water becomes the ground mark, which FindFreeDirection then
// steers to.
void CAnimal::LookForWater() {
    if (!body || !g_pGame || !g_pGame->GetWorld()) return;
    float d[3];
    AnglesToVector(0.0f, Rand01() * 360.0f, d);
    const float* position = body->GetPosition();
    for (int i = 0; i <= 30; ++i) {
        const float distance = 100.0f * static_cast<float>(i);
        float p[3] = {position[0] + d[0] * distance, 0.0f, position[2] + d[2] * distance};
        p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0) + 0.01f;
        const int w = g_pGame->FindWaterAt(p, 0.0f);
        COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
        if (!area) continue;
        const float above = area->GetSurfaceHeight() - p[1];
        if (!(above > 0.0f && above < 1.5f)) continue;
        const float distanceSq = DistanceSq2D(p, position);
        // Later searches replace the mark only with a nearer spot. The first find is taken
        // whatever distance an earlier search left behind.
        if (distanceSq < bestWaterDistance || !waterFound) {
            bestWaterDistance = distanceSq;
            // The mark is saved once per search; saving it again at a nearer find would store the
            // water spot as the original.
            if (!waterFound) {
                waterFound = 1;
                VectorCopy(savedMark, nearbyMark);
                savedKeepNearMark = keepNearMark;
            }
            keepNearMark = 1;
            nearbyMark[0] = p[0];
            nearbyMark[1] = p[1];
            nearbyMark[2] = p[2];
        }
        // Points further along the heading lie further away, so the walk ends here even if the
        // mark was kept.
        return;
    }
}

// Bends the direction in place, edge after edge, so near a corner both normals count. Returns the
// strongest push, 0 when no edge is within 500 units.
float CAnimal::AvoidMapBorders(float direction[3]) {
    if (!body || !direction) return 0.0f;
    CPhysicsLimits limits;
    if (g_pGame && g_pGame->GetPhysics()) g_pGame->GetPhysics()->GetLimits(&limits);
    const float* p = body->GetPosition();
    const struct {
        float distance;
        float normal[3];
    } edges[4] = {
        {std::fabs(p[0] + limits.xExtent), {1.0f, 0.0f, 0.0f}},
        {std::fabs(limits.xExtent - p[0]), {-1.0f, 0.0f, 0.0f}},
        {std::fabs(limits.zExtent - p[2]), {0.0f, 0.0f, -1.0f}},
        {std::fabs(p[2] + limits.zExtent), {0.0f, 0.0f, 1.0f}},
    };
    float strongest = 0.0f;
    for (const auto& edge : edges) {
        float s = edge.distance * 0.002f;
        if (s >= 1.0f) continue;
        if (s < 0.0f) s = 0.0f;
        // At 125 units s is 0.25 and k is 0.5, an even mix of direction and inward normal; at the
        // edge itself k is 0 and only the normal is left.
        const float k = std::sqrt(s);
        float bent[3] = {k * direction[0] + (1.0f - k) * edge.normal[0], 0.0f, k * direction[2] + (1.0f - k) * edge.normal[2]};
        VectorNormalize(bent);
        float push = 1.0f - k;
        // Heading straight out at k = 0.5 cancels to zero, which has no direction, so the normal
        // is taken with full push.
        if (bent[0] == 0.0f && bent[2] == 0.0f) {
            VectorCopy(bent, edge.normal);
            push = 1.0f;
        }
        VectorCopy(direction, bent);
        if (push > strongest) strongest = push;
    }
    return strongest;
}

void CAnimal::DrawDebug() {
    if (!g_pGrfx) return;
    char text[1024];
    // The direction time is kept as a point on the clock and shown as time left, while the
    // behaviour and action timers already count down.
    const float now = clock;
    std::snprintf(text, sizeof(text),
                  "Current behavior      : %s\nNext behavior time    : %.01f\n\nCurrent action        : %s\nNext action time      : %.01f\n\n"
                  "Escaping              : %s (%s)\nEscape time out       : %.01f\n\nMoving countdown      : %.01f\nCurrent path amount   : %.01f\n\n"
                  "Is group leader       : %s\nKeep near ground mark : %s\n\nOn water              : %s\nDrink done today      : %s\n"
                  "Looking for water     : %s\nWater found           : %s\nWater height to ground: %.01f\n\nAttacking             : %s\n\n",
                  BehaviourName(currentBehaviour), nextBehaviourTime, ActionName(currentAction), nextActionTime,
                  escapeSource ? "YES" : "NO", escapeIsLight ? "LIGHT" : "FULL", escapeTimeout, nextDirectionTime - now,
                  pathAmount * 100.0f, id == groupId ? "TRUE" : "FALSE", keepNearMark ? "TRUE" : "FALSE",
                  onWater ? "TRUE" : "FALSE", drinkDoneToday ? "TRUE" : "FALSE", lookingForWater ? "TRUE" : "FALSE",
                  waterFound ? "TRUE" : "FALSE", waterHeightToGround, attackTarget ? "TRUE" : "FALSE");
    const int font = g_pGame ? g_pGame->GetSmallFont() : -1;
    // The text is drawn in black around its place first, so the green copy on top gets an outline.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            g_pGrfx->DrawTextFS(font, 12.0f + static_cast<float>(dx), 8.0f + static_cast<float>(dy), 0, 0, 0, 255, text);
    g_pGrfx->DrawTextFS(font, 12.0f, 8.0f, 0, 255, 0, 255, text);
}
