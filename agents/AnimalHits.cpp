// What a hit does to an animal: its body area, the damage piled up, wounds, the death
// count-down and the death; and the trophy values its size gives.
#include <cmath>
#include "agents/Animal.h"
#include "data/AISettings.h"
#include "data/BoneTranslation.h"
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
// The death fall of each hit area: 0 hind end, 1 body, 2 head and neck.
constexpr int kAreaClass[HIT_AREA_COUNT] = {2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};

// Handed to onNullifyHunt only for a shooter on this machine; for a remote one the text is null.
const char* const kWaterShotMessage =
    "Please hunt responsibly and avoid shooting animals in the water.  It is difficult to identify and retrieve animals "
    "in the water, and a stray bullet could ricochet.  As a warning, you will not gain any trophies or credits for this "
    "hunt, but may continue hunting, if you wish.";

// Brings any cause outside the areas to HIT_AREA_COUNT, which stands for no area;
// GetDeathFallEntry then takes entry 0.
int CauseOrNone(int cause) { return cause >= 0 && cause <= HIT_AREA_COUNT ? cause : HIT_AREA_COUNT; }
// A NaN fails isfinite, so it is refused too.
bool FiniteNotNegative(float v) { return std::isfinite(v) && v >= 0.0f; }

// The damage as the hit line prints it. An animal's strike carries a damage far beyond any
// threshold so that it kills outright; the line shows it as the largest int, not as the
// out-of-range answer of the rounding.
int LoggedDamage(float damage) {
    // 2147483648 is the first float above the int range; the next lower float, 2147483520, still
    // fits. The lowest int is written as a subtraction because its positive counterpart is no int.
    if (damage >= 2147483648.0f) return 2147483647;
    if (damage < -2147483648.0f) return -2147483647 - 1;
    return FloatToInt(damage);
}

// The server's connections, when this machine serves a network game.
CNetServer* ServerNetwork() { return g_pGameServer ? g_pGameServer->GetNetServer() : nullptr; }
}  // namespace

// Picks the fall that suits the hit. With three or more DIE animations the area's class is the
// index, so a cause of 6 takes entry 0 and a cause of 2 entry 1; with fewer, every death uses
// entry 0. The classes end at 2, so the index stays inside the list.
int CAnimal::GetDeathFallEntry() const {
    if (!boneRecord || deathCause < 0 || deathCause >= HIT_AREA_COUNT) return 0;
    return boneRecord->resources[ANIMAL_ACTION_DIE].size() >= 3 ? kAreaClass[deathCause] : 0;
}

// Takes a shot from check to consequence: find the area, add the damage to what earlier hits left,
// then die, start the death countdown, or fight or flee. An area of HIT_AREA_COUNT asks for a
// lookup by position; with any other area the position is not read.
void CAnimal::Hit(const float* position, float damage, float distance, CAgent* shooter, int area) {
    // A hit may come from a message: only values a shot can have are taken.
    const char* refused = nullptr;
    if (area < 0 || area > HIT_AREA_COUNT) refused = "an unknown area";
    else if (area == HIT_AREA_COUNT && !position) refused = "no area and no position";
    else if (!shooter) refused = "no shooter";
    else if (!FiniteNotNegative(damage)) refused = "a damage that is no number of 0 or more";
    else if (!FiniteNotNegative(distance)) refused = "a distance that is no number of 0 or more";
    if (refused) {
        if (g_pLog) g_pLog->Debug("Animal \"%s\" (Id %d): hit refused, %s.", GetTypeName(), id, refused);
        return;
    }
    if (IsDead() || !profile || !body) return;

    if (!profile->soundFiles[ANIMAL_SOUND_SHOT].empty())
        Play3DSound(profile->soundFiles[ANIMAL_SOUND_SHOT].c_str(), body->GetPosition(), soundVolumeFactor);

    // A trophy animal shot standing in water voids the hunt.
    const int gender = init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    // A depth of 3.5 units is 0.35 m by the scale of the hit line below, which divides by 10 for
    // metres. The hit itself still counts and goes on.
    if (!profile->trophyFiles[gender].empty() && shooter->GetType(1) == AGENT_HUNTER && GetWaterDepth() >= 3.5f) {
        if (onNullifyHunt) onNullifyHunt(shooter, shooter->IsRemote() ? nullptr : kWaterShotMessage);
    }

    const char* boneName = nullptr;
    const bool lookedUp = area == HIT_AREA_COUNT;
    if (lookedUp) {
        if (modelInstance) {
            const int nodes = modelInstance->GetNodeCount();
            // These spheres are tried before the bones, so a shot inside one counts as horns
            // whatever bone is nearest. Squares are compared to save the root: a squared distance
            // of 3 lies inside a radius of 2.
            for (int i = 0; i < nodes; ++i) {
                float centre[3] = {0, 0, 0};
                float radius = 0.0f;
                const char* name = modelInstance->GetNodeName(i, centre, &radius);
                if (!name || StrICmp(name, "@exclude") != 0) continue;
                if (VectorDistanceSq(centre, position) < radius * radius) {
                    area = HIT_AREA_HORNS;
                    boneName = "@Exclude helper";
                    break;
                }
            }
        }
        if (area == HIT_AREA_COUNT && skeleton) {
            const int bone = skeleton->FindNearestBone(position, 0);
            boneName = skeleton->GetBoneName(bone);
            if (boneName)
                for (int a = 0; a < HIT_AREA_COUNT; ++a)
                    for (const std::string& entry : profile->bones[a])
                        if (StrICmp(entry.c_str(), boneName) == 0) {
                            // The break leaves only the innermost loop, so a bone listed under
                            // several areas ends up with the last of them.
                            area = a;
                            break;
                        }
        }
        // A bone under no area does no damage, though the shot sound has played and the water rule
        // has been applied by now.
        if (area == HIT_AREA_COUNT) {
            if (g_pLog)
                g_pLog->Debug("Animal \"%s\" hit: %s <- BONE NOT DEFINED AT ANY AREAS", GetTypeName(), boneName ? boneName : "");
            return;
        }
        if (g_pLog)
            g_pLog->Debug("Animal \"%s\" hit: %s (%s) damage: %d, dist: %dm", GetTypeName(), HIT_AREA_NAMES[area],
                          boneName ? boneName : "", LoggedDamage(damage), FloatToInt(distance / 10.0f));
    } else if (g_pLog) {
        g_pLog->Debug("Animal \"%s\" hit: %s damage: %d dist: %dm", GetTypeName(), HIT_AREA_NAMES[area],
                      LoggedDamage(damage), FloatToInt(distance / 10.0f));
    }

    // The first wound cuts the top speed to three quarters: a maxVelocity of 36 at scale 1 gives
    // 100 and then 75. It stands before the replica's return, so replicas slow down too.
    if (!wounded) body->GetState()->maxSpeed = profile->maxVelocity / 0.36f * modelScale * 0.75f;
    // A replica's hit is decided by the server: the local hunter's shot goes there.
    if (remote) {
        CNetClient* client = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr;
        // Only the shot of a local shooter is sent; a remote shooter's hit on a replica ends here
        // without effect.
        if (!shooter->IsRemote() && client) client->QueueAnimalHit(remoteId, area, damage, distance);
        return;
    }

    // Damage adds up over the animal's life, so several light hits can kill.
    damageTaken += damage;
    // Class 1 means a fatal area was hit, and it stays for good. Class 2 is the rest, and it is
    // not written again once the animal is mortally wounded.
    if (woundClass != 1) {
        if (!mortallyWounded) woundClass = 2;
        for (const std::string& fatal : profile->fatalAreas)
            if (StrICmp(fatal.c_str(), HIT_AREA_NAMES[area]) == 0) woundClass = 1;
    }
    // The wound is sent before Die below can send the death.
    if (serverSide == 1)
        if (CNetServer* server = ServerNetwork()) server->BroadcastAnimalWound(id, shooter->GetId(), area, distance);
    // The class picks the limits for the whole sum, not just for this shot. If instant death takes
    // 100 in the kill zone and 300 outside it, 80 outside followed by 30 in a fatal area makes 110
    // and kills.
    const float instant = static_cast<float>(woundClass == 1 ? profile->damage[KILLZONE_INSTANTDEATH] : profile->damage[OUTKILLZONE_INSTANTDEATH]);
    const float mortal = static_cast<float>(woundClass == 1 ? profile->damage[KILLZONE_RUNSSOME] : profile->damage[OUTKILLZONE_RUNSSOME]);
    const int shooterId = shooter->GetId();
    // Strictly above: a sum equal to the limit falls to the milder outcome.
    if (damageTaken > instant) {
        Die(area, distance, shooterId);
    } else if (damageTaken > mortal) {
        ScheduleDeath(area, distance, shooterId);
    } else {
        // Set before the relation is asked: GetAttackRelation answers 0 for a wounded animal
        // unless the shooter is a hunter, so other shooters are fled from.
        wounded = 1;
        const int relation = GetAttackRelation(shooter);
        if (relation == 2 ||
            (relation == 1 && SettingOf(AI_WOUNDED_PREDATOR_ATTACK_HUNTER_DIST) * 10.0f > distance))
            StartAttack(shooter, 0);
        else
            StartEscape(shooter, 0);
    }
}

// Turns the damage above the mortal limit into a time to live. Later hits can shorten the
// countdown but not lengthen it, and cause, value and killer are those of the latest hit that got
// this far.
void CAnimal::ScheduleDeath(int cause, float value, int killer) {
    // With less than 5 seconds left nothing is changed; the lower bound further down would
    // otherwise raise the rest back to 5.
    if (timeToDeath < 5.0f || !profile) return;
    cause = CauseOrNone(cause);
    const float threshold =
        static_cast<float>(woundClass == 1 ? profile->damage[KILLZONE_RUNSSOME] : profile->damage[OUTKILLZONE_RUNSSOME]);
    // With a limit of 40 and 60 taken, the share is 1 - 20/40 = 0.5, which gives 10 to 20 seconds
    // below. At twice the limit it reaches 0. A limit of 0 would divide by zero, so any damage
    // then counts as share 0.
    float share = threshold > 0.0f ? 1.0f - (damageTaken - threshold) / threshold : (damageTaken > 0.0f ? 0.0f : 1.0f);
    // Written as a negation so that a NaN also becomes 0.
    if (!(share > 0.0f)) share = 0.0f;
    if (share > 1.0f) share = 1.0f;
    deathValue = value;
    deathCause = cause;
    killerId = killer;
    // From 25 to 35 seconds at a full share, and from -5 to 5 at none, which the bound below lifts
    // to 5.
    const float t = 30.0f * share + 5.0f * (2.0f * Rand01() - 1.0f);
    if (t < timeToDeath) timeToDeath = t;
    if (timeToDeath < 5.0f) timeToDeath = 5.0f;
    wounded = 1;
    mortallyWounded = 1;
    if (g_pLog)
        g_pLog->Debug("Animal \"%s\" (Id %d) is about to die in %d seconds!", GetTypeName(), id, FloatToInt(timeToDeath));
    // A dying animal flees and does not fight. If the killer is no longer found, StartEscape gets
    // null and merely drops a running attack.
    if (!remote && g_pGame) StartEscape(killer >= 0 ? g_pGame->GetAgent(killer) : nullptr, 0);
}

// Runs out the time set by ScheduleDeath and passes on the values kept there, so the kill is
// credited to the shooter of the mortal wound.
void CAnimal::UpdateDeathCountdown() {
    if (IsDead() || !mortallyWounded) return;
    timeToDeath -= frameTime;
    if (timeToDeath < 0.0f) Die(deathCause, deathValue, killerId);
}

// Every death passes through here, at once from Hit or later from the countdown. The order
// matters: the state is complete before the kill is credited and the server tells its clients.
void CAnimal::Die(int cause, float value, int killer) {
    // An animal dies once: a second report of its death credits nobody again.
    if (deathDone) return;
    deathDone = 1;
    deathCause = CauseOrNone(cause);
    deathValue = value;
    // Must be kept before the next line overwrites the action.
    actionBeforeDeath = currentAction;
    currentAction = ANIMAL_ACTION_DIE;
    killerId = killer;
    // A dead leader would leave its members with a groupId that leads nowhere. A replica elects
    // nobody.
    if (!remote && groupId == id) ElectGroupLeader();
    if (body) {
        body->GetState()->slideOnSlopes = 1;
        body->GetState()->snapToGround = 0;
    }
    CAgent* hunter = killer >= 0 && g_pGame ? g_pGame->GetAgent(killer) : nullptr;
    if (hunter && hunter->GetType(1) == AGENT_HUNTER && onHunterKill) onHunterKill(hunter, this);
    if (serverSide == 1)
        if (CNetServer* server = ServerNetwork()) server->BroadcastAnimalDeath(id, killerId, deathCause, deathValue);
}

// Handles two stages: a carcass eases into the slope and loses its drive while it falls; a
// mortally wounded animal slows from run to trot to walk as its time runs out.
void CAnimal::UpdateWoundedState() {
    if (!body || !profile) return;
    if (IsDead()) {
        if (groundAlignFactor < 0.0f) groundAlignFactor = 0.0f;
        // Rises from 0 to 1 over one second; a negative value means the alignment has not begun.
        groundAlignFactor += frameTime;
        if (groundAlignFactor > 1.0f) groundAlignFactor = 1.0f;
        if (!boneRecord || boneRecord->resources[ANIMAL_ACTION_DIE].empty()) return;
        const auto& falls = boneRecord->resources[ANIMAL_ACTION_DIE];
        const size_t entry = static_cast<size_t>(GetDeathFallEntry());
        if (entry >= falls.size() || !falls[entry]) return;
        const int frames = falls[entry]->GetCount();
        // A fall of one frame counts as played.
        float f = frames > 1 ? 1.0f - primaryStates[ANIMAL_ACTION_DIE].framePosition / static_cast<float>(frames - 1) : 0.0f;
        if (!(f > 0.0f)) f = 0.0f;
        if (f > 1.0f) f = 1.0f;
        for (int channel = 0; channel < PHYS_CHANNEL_COUNT; ++channel) body->SetControl(channel, body->GetControl(channel) * f);
        return;
    }
    if (!mortallyWounded) return;
    const float walk = profile->actions[ANIMAL_ACTION_WALK].speed;
    const float trot = profile->actions[ANIMAL_ACTION_TROT].speed;
    // 35 is the longest time ScheduleDeath can draw, so the ratio falls from at most 1 towards 0.
    const float ratio = timeToDeath / 35.0f;
    // With a walk of 0.2, 28 seconds left give 0.75, 14 give 0.4 and 3.5 give 0.2.
    const float wished = walk > ratio ? walk : (ratio < 0.75f ? ratio : 0.75f);
    // Lifts the three-quarter limit that the first wound set in Hit; from here the gait does the
    // slowing.
    body->GetState()->maxSpeed = profile->maxVelocity / 0.36f * modelScale;
    auto has = [this](int action) { return boneRecord && !boneRecord->resources[action].empty(); };
    // Later lines overwrite earlier ones, so the slowest fitting gait wins. With a trot of 0.5 and
    // a walk of 0.2, the three cases above run, trot and walk. A gait without an animation is
    // passed over.
    if (has(ANIMAL_ACTION_RUN)) currentAction = ANIMAL_ACTION_RUN;
    if (has(ANIMAL_ACTION_TROT) && wished <= trot) currentAction = ANIMAL_ACTION_TROT;
    if (has(ANIMAL_ACTION_WALK) && wished <= walk) currentAction = ANIMAL_ACTION_WALK;
}

// Measures from the ground under the animal to the water's surface, not from the animal itself,
// and finds the area the way UpdateSwimming does. Without water it answers 0.
float CAnimal::GetWaterDepth() {
    if (!modelInstance || !g_pGame || !g_pGame->GetWorld()) return 0.0f;
    float p[3] = {0, 0, 0};
    modelInstance->GetPosition(p);
    const float ground = g_pGame->GetTerrainHeight(p[0], p[2], 0);
    p[1] = ground + 0.01f;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    return area ? area->GetSurfaceHeight() - ground : 0.0f;
}

// Each call narrows the stored error, so asking again gives a better guess. With a skill of 0.6 an
// error of 1 becomes 0.375, and a weight of 100 is given as 111; a second call starts from 0.375.
int CAnimal::EstimateWeight(float skill) {
    weightEstimateError = weightEstimateError * (1.1f - skill) * 0.75f;
    const float w = static_cast<float>(GetWeight());
    return FloatToInt(w + w * weightEstimateError * 0.3f);
}

// Any gender but female takes the male icon, as in the other gender lookups here; -1 means there
// is no profile.
int CAnimal::GetIcon() const {
    return profile ? profile->iconHandles[init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE] : -1;
}

int CAnimal::GetIconGlow() const {
    return profile ? profile->iconGlowHandles[init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE] : -1;
}
