// Escape and attack: while one is under way it replaces the behaviour machine; each ends on its
// time-out (an attack also on a strike or a lost target) and hands back to the behaviours.
#include <cmath>
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/AISettings.h"
#include "data/BoneTranslation.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

// Lets an ended escape or attack pass on to the next behaviour within the same update. Deeper than
// one level of thinking it does nothing, so that an end reached from a nested Think does not start
// yet another.
void CAnimal::RethinkOnce() {
    if (thinkDepth <= 1) Think();
}

// Starts, renews or sharpens an escape. A running attack is dropped before any check, so even a
// call without a usable source ends it.
void CAnimal::StartEscape(CAgent* source, int light) {
    attackTarget = nullptr;
    attackTargetId = -1;
    if (IsDead() || !source || !source->GetBody()) return;
    const float* at = source->GetBody()->GetPosition();
    // The same source again only moves the remembered position; the time-out is not extended. The
    // exception is a light escape followed by a full one, which passes on and starts anew as full.
    // A full escape is never softened to a light one by its own source.
    if (source == escapeSource && (!escapeIsLight || escapeIsLight == light)) {
        VectorCopy(escapeSourcePosition, at);
        return;
    }
    if (!IsActionAvailable(ANIMAL_ACTION_WALK) && !IsActionAvailable(ANIMAL_ACTION_TROT) && !IsActionAvailable(ANIMAL_ACTION_RUN)) {
        BehaviourError("To the animal be able to escape, at least one of the animations WALK, TROT or RUN are required.");
        return;
    }
    escapeSource = source;
    escapeSourceId = source->GetId();
    escapeIsLight = light ? 1 : 0;
    const float minTime = SettingOf(AI_ESCAPE_MIN_TIME);
    const float maxTime = SettingOf(AI_ESCAPE_MAX_TIME);
    // Drawn evenly between the two settings: with 10 and 20, a draw of 0.25 gives 12.5 seconds.
    escapeTimeout = minTime + Rand01() * (maxTime - minTime);
    VectorCopy(lookAtTarget, at);
    VectorCopy(escapeSourcePosition, at);
    BecomeAlert();
    // Makes the next UpdateEscape choose a gait at once instead of finishing the old action's
    // time.
    nextActionTime = 0.0f;
}

void CAnimal::UpdateEscape() {
    escapeTimeout -= frameTime;
    if (escapeTimeout <= 0.0f) {
        // One past the last behaviour, so none counts as current when Think runs. The source is
        // cleared before that call as well, or the escape would still seem under way.
        currentBehaviour = BEHAVIOUR_COUNT;
        escapeSourceId = -1;
        escapeSource = nullptr;
        lookAtActive = 0;
        RethinkOnce();
        return;
    }
    // The look follows the remembered position, which moves only when StartEscape is called again
    // for this source, not the source itself.
    if (lookAtActive) VectorCopy(lookAtTarget, escapeSourcePosition);
    nextActionTime -= frameTime;
    if (nextActionTime > 0.0f) return;
    if (escapeIsLight) {
        // A light escape trots in three of four draws if the model can, and walks otherwise.
        SetAction(Rand01() < 0.75f && IsActionAvailable(ANIMAL_ACTION_TROT) ? ANIMAL_ACTION_TROT : ANIMAL_ACTION_WALK);
    } else if (IsActionAvailable(ANIMAL_ACTION_RUN)) {
        SetAction(ANIMAL_ACTION_RUN);
    } else {
        SetAction(IsActionAvailable(ANIMAL_ACTION_TROT) ? ANIMAL_ACTION_TROT : ANIMAL_ACTION_WALK);
    }
}

// Spreads an attack through a group, then starts it for this animal. A leader is an animal whose
// groupId is its own id. A member that finds a target hands it to its leader, which calls the
// members back with fromGroup set; that flag keeps them from asking the leader again.
void CAnimal::StartAttack(CAgent* target, int fromGroup) {
    if (!target || !profile || !body || !g_pGame) return;
    if (profile->groupAttack) {
        // The factors make 15 in all: a groupRadius of 20 reaches 300 world units.
        const float reach = profile->groupRadius * 10.0f * 1.5f;
        if (groupId == id) {
            // The members are listed before any of them starts: starting walks the agents too.
            std::vector<int> members;
            for (CAgent* a = g_pGame->GetFirstAgent(); a; a = g_pGame->GetNextAgent()) {
                if (a == this || a->GetType(1) != AGENT_ANIMAL || !a->GetBody()) continue;
                if (static_cast<CAnimal*>(a)->GetGroupId() != id) continue;
                if (!(Distance2D(a->GetBody()->GetPosition(), body->GetPosition()) < reach)) continue;
                members.push_back(a->GetId());
            }
            for (const int memberId : members) {
                // Looked up again by id, since an attack started earlier in this loop may have
                // changed the agents; a member no longer found is skipped.
                CAgent* a = g_pGame->GetAgent(memberId);
                if (!a) continue;
                CAnimal* member = static_cast<CAnimal*>(a);
                if (member->GetAttackRelation(target) != 0) member->StartAttack(target, 1);
            }
            // A leader that will not attack this target itself has still sent its members.
            if (GetAttackRelation(target) == 0) return;
        } else if (!fromGroup) {
            CAgent* leader = groupId >= 0 ? g_pGame->GetAgent(groupId) : nullptr;
            // Only a leader of its own group takes the target over: two animals naming each
            // other would hand it back and forth for ever.
            if (leader && leader != this && leader->GetType(1) == AGENT_ANIMAL && leader->GetBody() &&
                static_cast<CAnimal*>(leader)->GetGroupId() == leader->GetId() &&
                Distance2D(leader->GetBody()->GetPosition(), body->GetPosition()) < reach) {
                static_cast<CAnimal*>(leader)->StartAttack(target, 0);
                // The member does nothing more here: it has been started through the leader's loop
                // if its relation allows. Without a leader in reach it goes on alone below.
                return;
            }
        }
    }
    // An attack replaces an escape, and this comes before the checks, so a repeated call for the
    // same target still ends the escape. That repeated call leaves the attack's time-out as it
    // was.
    escapeSource = nullptr;
    escapeSourceId = -1;
    if (IsDead() || attackTarget == target || !target->GetBody()) return;
    if (!IsActionAvailable(ANIMAL_ACTION_WALK) && !IsActionAvailable(ANIMAL_ACTION_TROT) &&
        !IsActionAvailable(ANIMAL_ACTION_RUN) && !IsActionAvailable(ANIMAL_ACTION_ATTACK)) {
        BehaviourError("To the animal be able to attack, at least one of the animations WALK, TROT, RUN or ATTACK are required.");
        return;
    }
    attackTarget = target;
    attackTargetId = target->GetId();
    attackHit = 0;
    const float minTime = SettingOf(AI_ATTACK_MIN_TIME);
    const float maxTime = SettingOf(AI_ATTACK_MAX_TIME);
    attackTimeout = minTime + Rand01() * (maxTime - minTime);
    VectorCopy(lookAtTarget, target->GetBody()->GetPosition());
    BecomeAlert();
    nextActionTime = 0.0f;
}

// Must be called only while attackTarget is set, as the target is read before any check. One
// update closes in, strikes or gives up, and an end by any route runs through the outcome at the
// bottom.
void CAnimal::UpdateAttack() {
    CAgent* target = attackTarget;
    const bool hunter = target->GetType(1) == AGENT_HUNTER;
    float d2 = 0.0f;
    if (IsDead() || !body || !target->GetBody() || target->IsDead() ||
        (hunter && dynamic_cast<CHunter*>(target) && dynamic_cast<CHunter*>(target)->GetHolder())) {
        // Below zero forces the end in this same update, so the d2 left at 0 is never taken for a
        // target within reach.
        attackTimeout = -1.0f;
    } else {
        d2 = DistanceSq2D(body->GetPosition(), target->GetBody()->GetPosition());
        // Squared distances: 400 is 20 units for the strike, and 4900 below is 70 units for the
        // attack animation.
        if (d2 < 400.0f) {
            // The damage is huge but finite, because CAnimal::Hit refuses an infinite one.
            target->Hit(body->GetPosition(), 1.7014117e38f, std::sqrt(d2), this, HIT_AREA_LUNGS);
            attackTimeout = -1.0f;
            attackHit = 1;
        }
    }
    attackTimeout -= frameTime;
    if (attackTimeout > 0.0f) {
        if (lookAtActive) VectorCopy(lookAtTarget, target->GetBody()->GetPosition());
        if (d2 < 4900.0f && IsActionAvailable(ANIMAL_ACTION_ATTACK)) {
            if (currentAction != ANIMAL_ACTION_ATTACK) SetAction(ANIMAL_ACTION_ATTACK);
            return;
        }
        nextActionTime -= frameTime;
        // An animal that falls out of the 70 units still plays ATTACK, so it takes a gait at once
        // instead of waiting for the action's time.
        if (nextActionTime <= 0.0f || currentAction == ANIMAL_ACTION_ATTACK) {
            if (IsActionAvailable(ANIMAL_ACTION_RUN)) SetAction(ANIMAL_ACTION_RUN);
            else SetAction(IsActionAvailable(ANIMAL_ACTION_TROT) ? ANIMAL_ACTION_TROT : ANIMAL_ACTION_WALK);
        }
        return;
    }

    // The outcome sets when the animal may attack again and what it does meanwhile.
    auto settle = [this](bool withEat) {
        // The first action available wins, in this order; resting is left out on water. If none is
        // available, the action already set stays.
        for (const int action : {ANIMAL_ACTION_EAT, ANIMAL_ACTION_REST, ANIMAL_ACTION_STOP}) {
            if (action == ANIMAL_ACTION_EAT && !withEat) continue;
            if (action == ANIMAL_ACTION_REST && onWater) continue;
            if (!IsActionAvailable(action)) continue;
            SetAction(action);
            behaviourChanged = 0;
            break;
        }
    };
    if (attackHit && hunter) {
        // After striking a hunter the next attack waits 60 to 75 seconds; after any other target,
        // 200 to 300.
        nextAttackTime = clock + 60.0f + Rand01() * 15.0f;
        RandomizeBehavior(BEHAVIOUR_ROAM);
    } else if (attackHit) {
        nextAttackTime = clock + 200.0f + Rand01() * 100.0f;
        RandomizeBehavior(BEHAVIOUR_EAT);
        nextBehaviourTime += 120.0f;
        settle(true);
    } else if (hunter) {
        // No new waiting time is set after failing to strike a hunter, so the animal may attack
        // again as soon as its senses offer a target.
        RandomizeBehavior(BEHAVIOUR_ROAM);
    } else {
        nextAttackTime = clock + 200.0f + Rand01() * 100.0f;
        RandomizeBehavior(BEHAVIOUR_REST);
        nextBehaviourTime += 120.0f;
        settle(false);
    }
    // Cleared before RethinkOnce, so that Think finds no attack under way.
    attackTarget = nullptr;
    attackTargetId = -1;
    attackHit = 0;
    lookAtActive = 0;
    RethinkOnce();
}
