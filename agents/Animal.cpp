/*
 * Creates animals, initialises them and holds the small size calculations and update steps that
 * their kinds share. CreateAnimal picks the class; Init then has InitCommon resolve profile, model
 * and bone record, settles sizeFactor and builds the body from the result. CreateSwimmer is the
 * counterpart for a free-moving body and relies on InitCommon having succeeded. Points, weight,
 * model scale and a walker's top speed all follow from sizeFactor, so it has to be final before
 * the body is made. In each frame UpdateBeforePhysics turns stored agent ids back into pointers
 * before Think runs.
 */
#include "agents/Animal.h"
#include <new>
#include "agents/Bird.h"
#include "agents/Duck.h"
#include "agents/Fish.h"
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

namespace {
const char* const kBloodTrail = "Data\\CommonFX\\Blood\\BloodTrail.lay";

const char* GenderName(int gender) { return gender == GENDER_FEMALE ? "female" : "male"; }

// Any missing link on the way to the player profile (no game, no database, no profile) counts as
// normal mode, so callers need no checks of their own.
bool ExpertMode() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
    return player && player->expertMode;
}
}  // namespace

int IsExpertHunt() { return ExpertMode() ? 1 : 0; }

CAnimal* CreateAnimal(int agentType) {
    switch (agentType) {
    case AGENT_ANIMAL: return new (std::nothrow) CAnimal;
    case AGENT_BIRD: return new (std::nothrow) CBird;
    case AGENT_FISH: return new (std::nothrow) CFish;
    case AGENT_DUCK: return new (std::nothrow) CDuck;
    default: return nullptr;
    }
}

float ExpertBiggerAnimalChance(float setting, float levelDepth, int prey) {
    if (levelDepth < 10000.0f) return 0.0f;
    float chance = setting;
    if (levelDepth < 20000.0f) {
        chance = chance * 0.25f;
        if (prey > 45) chance = 0.0f;
    }
    if (prey > 45) chance = chance * 0.1f;
    return chance;
}

// SetDefaults has to come first, since the lines after it replace some of its values. Callers add
// top speed and position afterwards. The heading is a whole degree from 0 to 359 and comes
// straight from OrvelRand, so replacing randomSource does not control it.
void SetAnimalMovementDefaults(CPhysicsState* state, const CAnimalProfile& profile, int replica) {
    state->SetDefaults();
    state->acceleration = profile.acceleration;
    state->friction = profile.friction;
    state->slideOnSlopes = 0;
    state->stepRate = 0.0f;
    state->swayBase = state->swayBySpeed = state->swayByCrouch = 0.0f;
    state->bobBase = state->bobBySpeed = state->bobByCrouch = 0.0f;
    state->landingRecovery = 0.0f;
    state->landingDip = 0.0f;
    state->queryModel = g_pGame ? g_pGame->GetLevelModel() : -1;
    state->queryFlag = 0;
    state->heading = static_cast<float>(OrvelRand() % 360);
    state->driven = replica ? 1 : 0;
}

int (*CAnimal::randomSource)() = &OrvelRand;
float CAnimal::soundVolumeFactor = 1.0f;
void (*CAnimal::onHunterKill)(CAgent*, CAnimal*) = nullptr;
void (*CAnimal::onNullifyHunt)(CAgent*, const char*) = nullptr;

// These three draws come from randomSource before Init takes its own, so a scripted sequence has
// to begin with them.
CAnimal::CAnimal() {
    sightBeat = Rand01();
    smellBeat = Rand01();
    attentionFactor = Rand01();
}

CAnimal::~CAnimal() { CAgent::Release(); }

// The divisor is the largest draw, so both 0.0 and 1.0 can be returned.
float CAnimal::Rand01() const { return static_cast<float>(randomSource()) / 32767.0f; }

int CAnimal::GetType(int level) {
    if (level < 0 || level == 1) return AGENT_ANIMAL;
    return CAgent::GetType(level);
}

const char* CAnimal::GetTypeName() { return profile ? profile->name.c_str() : AGENT_TYPE_NAMES[AGENT_ANIMAL]; }

// The ids are what lasts between frames; the pointers are looked up again here because an agent
// may have gone since the last frame. A failed lookup also clears the id, which ends the escape or
// attack for good. Replicas skip the lookup and the wound update.
int CAnimal::UpdateBeforePhysics() {
    if (!remote && g_pGame) {
        escapeSource = escapeSourceId >= 0 ? g_pGame->GetAgent(escapeSourceId) : nullptr;
        if (!escapeSource) escapeSourceId = -1;
        attackTarget = attackTargetId >= 0 ? g_pGame->GetAgent(attackTargetId) : nullptr;
        if (!attackTarget) attackTargetId = -1;
    }
    Think();
    if (!remote) UpdateWoundedState();
    return 1;
}

int CAnimal::UpdateBeforePhysicsSimple() {
    Think();
    if (!remote) UpdateWoundedState();
    return 1;
}

// Interpolates linearly in the gender's range. A sizeFactor above 1 goes past the maximum: a range
// of 50 to 100 at 1.5 gives 125. A gender that isn't female reads the male range.
int CAnimal::GetPoints() const {
    if (!profile) return 0;
    const int g = init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    return FloatToInt(profile->pointsMin[g] + (profile->pointsMax[g] - profile->pointsMin[g]) * sizeFactor);
}

int CAnimal::GetWeight() const {
    if (!profile) return 0;
    const int g = init.gender == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    return FloatToInt(profile->weightMin[g] + (profile->weightMax[g] - profile->weightMin[g]) * sizeFactor);
}

void CAnimal::SetNearbyMark(const float position[3]) {
    if (!position) return;
    VectorCopy(nearbyMark, position);
    keepNearMark = 1;
}

CAgent* CAnimal::GetKiller() const { return killerId >= 0 && g_pGame ? g_pGame->GetAgent(killerId) : nullptr; }

// The order of the checks matters: the gender is verified before it indexes modelFiles, and the
// model name before the bone lookup. The record is stored even when 0 is returned, so a failed
// animal still holds it.
int CAnimal::InitCommon(const CAnimalInitRecord& record) {
    init = record;
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    profile = db ? db->GetAnimalProfileById(record.profileId) : nullptr;
    if (!profile) return 0;
    if (record.gender != GENDER_MALE && record.gender != GENDER_FEMALE) {
        if (g_pLog) g_pLog->Error("Animal \"%s\" has no gender %d.", profile->name.c_str(), record.gender);
        return 0;
    }
    const std::string& model = profile->modelFiles[record.gender];
    if (model.empty()) {
        if (g_pLog)
            g_pLog->Error("Animal \"%s\" doesn't have the gender \"%s\" defined (missing model).", profile->name.c_str(),
                          ANIMAL_GENDER_NAMES[record.gender]);
        return 0;
    }
    boneRecord = db->GetModelBonesByName(model.c_str());
    if (!boneRecord) {
        if (g_pLog)
            g_pLog->Error("Animal \"%s\" doesn't have the model \"%s\" loaded.", profile->name.c_str(), model.c_str());
        return 0;
    }
    return 1;
}

int CAnimal::Init(const CAnimalInitRecord& record) {
    if (!InitCommon(record)) return 0;
    // g_pGame needs no test from here on, because InitCommon has already failed if there was no
    // game to supply a profile.
    CDatabase* db = g_pGame->GetDatabase();
    const bool expert = ExpertMode();

    // Size: a negative factor draws one, which an expert hunter may find bigger.
    if (record.sizeFactor < 0.0f) {
        sizeFactor = Rand01();
        init.sizeFactor = sizeFactor;
        if (!profile->trophyFiles[GENDER_MALE].empty() && expert) {
            const CAISettings* ai = db->GetAISettings();
            const float setting = ai ? (*ai)[AI_EXPERT_PERCENTAGE_OF_BIGGER_ANIMALS] : 0.0f;
            const float maxIncrease = ai ? (*ai)[AI_EXPERT_BIGGER_ANIMALS_MAX_INCREASE] : 0.0f;
            // For example, cells of 100 units and 150 cells along z give 15000, which falls in the
            // quarter-chance band.
            const float extent = g_pGame->GetCellSize() * static_cast<float>(g_pGame->GetMapCellsZ());
            const float chance = ExpertBiggerAnimalChance(setting, extent, g_pGame->GetLevelPreyCount());
            if (chance != setting && g_pLog)
                g_pLog->Debug("Anti-cheat in practice. Using %.2f chance instead %.2f.", chance, setting);
            // The comparison is strict, so a chance of 0 never enlarges an animal, even on a draw
            // of 0.
            if (Rand01() < chance) {
                const float increase = Rand01() * maxIncrease;
                if (g_pLog)
                    g_pLog->Debug("Animal \"%s\" %s will be increased by a %.2f factor.", profile->name.c_str(),
                                  GenderName(init.gender), increase);
                sizeFactor += increase;
            }
        }
    } else {
        sizeFactor = record.sizeFactor;
    }
    if (sizeFactor > 1.0f && g_pLog)
        g_pLog->Debug("Animal \"%s\" %s is a world record with size %.2f, weight %d.", profile->name.c_str(),
                      GenderName(init.gender), sizeFactor, GetWeight());

    // At size 0.5 the model scale is 1.0, and the sense scale is 1.0 normally or 1.1 in expert
    // mode.
    senseScale = 0.3f * sizeFactor + (expert ? 0.95f : 0.85f);
    modelScale = 0.3f * sizeFactor + 0.85f;
    // Spreads the draw evenly over -1 to 1, so the first estimate can be too low or too high.
    weightEstimateError = 2.0f * Rand01() - 1.0f;

    CPhysicsState state;
    SetAnimalMovementDefaults(&state, *profile, remote);
    // Bigger animals are faster: a maxVelocity of 36 gives 100 at model scale 1.0 and 115 at 1.15.
    state.maxSpeed = profile->maxVelocity / 0.36f * modelScale;
    state.snapToGround = 1;
    state.position[0] = init.x;
    // eyeHeight comes from the defaults set above, so the position can only be worked out after
    // them.
    state.position[1] = g_pGame->GetTerrainHeight(init.x, init.z, 0) + state.eyeHeight;
    state.position[2] = init.z;
    if (!Create(state, profile->modelFiles[init.gender].c_str())) return 0;

    alignToGround = profile->alignToGround;
    heightOffset = profile->heightAdjust;
    forwardOffset = profile->horizCenter;
    sideOffset = profile->vertCenter;
    groundAlignFactor = profile->groundAlignFactor;
    UpdateOrientation();

    bloodTrailLayer = g_pRender ? g_pRender->GetResourceByName(kBloodTrail) : -1;
    hitsTaken = 0;
    timeToDeath = 30.0f;
    woundClass = 0;
    damageTaken = 0.0f;
    forwardAmount = 1.0f;
    killerId = -1;
    if (modelInstance) modelInstance->SetCallback(new (std::nothrow) CAttachmentSet(20));
    AnglesToVector(0.0f, Rand01() * 360.0f, movementDirection);
    pathStart[0] = init.x;
    pathStart[1] = 0.0f;
    pathStart[2] = init.z;
    if (modelInstance) modelInstance->SetScale(modelScale);
    return 1;
}

// Needs a profile and a valid gender from InitCommon. The size is fixed at 1, which puts points
// and weight at the top of their ranges. The two outputs are written only after Create succeeds,
// so a caller must not read them after a 0. With heights of 0.5 to 1.5 and a draw of 0.5, the
// swimming depth is 10.
int CAnimal::CreateSwimmer(float* swimDepth, float* minimumWaterDepth) {
    sizeFactor = 1.0f;
    CPhysicsState state;
    SetAnimalMovementDefaults(&state, *profile, remote);
    state.maxSpeed = profile->maxVelocity / 0.36f;
    state.freeMoving = 1;
    state.gravity = 0;
    state.eyeHeight = 1.5f;
    state.headRoom = 1.5f;
    state.position[0] = init.x;
    state.position[1] = g_pGame->GetTerrainHeight(init.x, init.z, 0) + 1.5f;
    state.position[2] = init.z;
    if (!Create(state, profile->modelFiles[init.gender].c_str())) return 0;
    UpdateOrientation();
    *swimDepth = (profile->minHeight + Rand01() * (profile->maxHeight - profile->minHeight)) * 10.0f;
    *minimumWaterDepth = profile->minWaterHeightAllowed * 10.0f;
    modelInstance->SetCallback(new (std::nothrow) CAttachmentSet(20));
    return 1;
}

// Changes only the height, and leaves the body alone when no water area is found at its position.
// With the surface at 50, a depth of 10 and the ground at 20, the body is placed at 40.
void CAnimal::HoldInWater(float swimDepth) {
    if (!body || !g_pGame || !g_pGame->GetWorld()) return;
    float p[3] = {body->GetPosition()[0], body->GetPosition()[1], body->GetPosition()[2]};
    const float ground = g_pGame->GetTerrainHeight(p[0], p[2], 0);
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    if (!area) return;
    p[1] = area->GetSurfaceHeight() - swimDepth;
    if (p[1] < ground + 2.0f) p[1] = ground + 1.0f;
    body->SetPosition(p);
}
