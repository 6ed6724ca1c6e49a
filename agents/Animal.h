#pragma once
#include <cfloat>
#include <cstdint>
#include "data/AnimalProfile.h"
#include "game/Agent.h"

struct CBoneTranslation;

// What an animal is made from: kept by the animal as it was given.
struct CAnimalInitRecord {
    int32_t profileId = -1;    // the database's animal-profile id
    int32_t gender = GENDER_MALE;
    float sizeFactor = -1.0f;  // negative: the animal draws its own size
    float x = 0.0f;            // start position, world units
    float z = 0.0f;
};
static_assert(sizeof(CAnimalInitRecord) == 20, "the init record is five 32-bit values");

// The walking big game, and the base of the bird, the fish and the duck. Made by CreateAnimal,
// brought to life by Init, owned by the registry once added.
class CAnimal : public CAgent {
public:
    CAnimal();
    ~CAnimal() override;

    // Agent slots.
    void Hit(const float* position, float damage, float distance, CAgent* shooter, int area) override;
    int IsDead() override { return currentAction == ANIMAL_ACTION_DIE ? 1 : 0; }
    int GetType(int level) override;
    const char* GetTypeName() override;   // the species name
    int UpdateBeforePhysics() override;
    int UpdateAfterPhysics() override;
    float GetMoverRadius(int flag) override;
    float GetNoiseFactor(int flag) override;

    // Animal slots, in order.
    virtual void UpdateWoundedState();
    virtual int ProbeDirection(const float direction[3]);
    virtual void Think();
    virtual void UpdateEscape();
    virtual void UpdateAttack();
    virtual int Init(const CAnimalInitRecord& record);   // 1, or 0 (the caller deletes the animal)
    virtual void DrawDebug();
    virtual void HearSound(const float point[3], int soundType, CAgent* source, float distance);
    virtual void ReactToLure(CAgent* hunter, int lureId, float duration, float distanceRatio, const float position[3],
                             int food);
    virtual void SetAction(int action);
    virtual void Die(int cause, float value, int killerId);

    // Identity and size.
    CAnimalProfile* GetProfile() const { return profile; }
    const CAnimalInitRecord& GetInitRecord() const { return init; }
    int GetGender() const { return init.gender; }
    float GetSizeFactor() const { return sizeFactor; }
    float GetModelScale() const { return modelScale; }
    float GetSenseScale() const { return senseScale; }
    int GetPoints() const;   // trophy points of the gender's range at this size
    int GetWeight() const;   // pounds
    CBoneTranslation* GetBoneRecord() const { return boneRecord; }

    // Group.
    int GetGroupId() const { return groupId; }
    void SetGroupId(int id) { groupId = id; }
    void SetNearbyMark(const float position[3]);
    int IsKeptNearMark() const { return keepNearMark; }
    const float* GetNearbyMark() const { return nearbyMark; }

    int GetCurrentAction() const { return currentAction; }
    CAgent* GetKiller() const;
    void AddHit() { ++hitsTaken; }
    int GetHitCount() const { return hitsTaken; }
    const float* GetMovementDirection() const { return movementDirection; }

protected:
    // Steps shared by every kind's Init: keep the record, find the profile, the gender's
    // model and its bone record. 0 (logged where it is a data error) when one is missing.
    int InitCommon(const CAnimalInitRecord& record);
    // The update before physics of the bird, the fish and the duck.
    int UpdateBeforePhysicsSimple();
    // The shared set-up of the animals that live in the water (fish, ducks): a free-moving
    // body without gravity, the model, a swimming depth drawn from the profile and the
    // deepest water they need. 0 when the body or model cannot be made.
    int CreateSwimmer(float* swimDepth, float* minimumWaterDepth);
    // Keeps the body swimDepth below the surface of the water it is in, and off the bottom.
    void HoldInWater(float swimDepth);
    float Rand01() const;

    CAnimalInitRecord init;
    CAnimalProfile* profile = nullptr;
    CBoneTranslation* boneRecord = nullptr;
    int wounded = 0;
    int mortallyWounded = 0;
    int killerId = -1;
    int hitsTaken = 0;
    float timeToDeath = 30.0f;
    int woundClass = 0;
    float damageTaken = 0.0f;
    float nextRandomVoiceTime = 0.0f;
    float forwardAmount = 1.0f;
    int bloodPool = -1;
    int deathCause = HIT_AREA_COUNT;
    float deathValue = 0.0f;
    int actionBeforeDeath = ANIMAL_ACTION_COUNT;
    int slideSide = 0;
    int fallSoundPlayed = 0;
    float tailAngle = 0.0f;
    int lookAtActive = 0;
    float lookAtTarget[3] = {0, 0, 0};
    float lookAtWeight = 0.0f;
    float lookAtDuration = 1.0f;
    float lookAtYawTarget = 0.0f;
    float lookAtYaw = 0.0f;
    float lookAtPriority = FLT_MAX;
    float headPitch = 0.0f;
    float lastHeadTurnTime = 0.0f;
    float headPitchTarget = 0.0f;
    int headTurnCount = 0;
    float sizeFactor = 1.0f;
    float modelScale = 1.0f;
    float senseScale = 1.0f;
    float weightEstimateError = 0.0f;
    int groupId = -1;
    int currentAction = ANIMAL_ACTION_COUNT;
    float nextActionTime = 0.0f;
    float sightBeat = 0.0f;
    float smellBeat = 0.0f;
    int currentBehaviour = BEHAVIOUR_COUNT;
    float nextBehaviourTime = 0.0f;
    int behaviourChanged = 0;
    float movementDirection[3] = {0, 0, 1};
    float nextDirectionTime = 0.0f;
    float attentionFactor = 0.0f;
    float attentionChangeTime = 0.0f;
    int attentionRaised = 0;
    float smellPause = 0.0f;
    float panicTime = 0.0f;
    float pathAmount = 0.0f;
    float pathStart[3] = {0, 0, 0};
    float probeRatio = 1.0f;
    float hearingPause = 0.0f;
    int escapeSourceId = -1;
    CAgent* escapeSource = nullptr;
    int escapeIsLight = 0;
    float escapeTimeout = 0.0f;
    float escapeSourcePosition[3] = {0, 0, 0};
    CAgent* attackTarget = nullptr;
    int attackTargetId = -1;
    float attackTimeout = 0.0f;
    float nextAttackTime = 0.0f;
    int drinkFlags = 0;
    float waterSearchTimer = -1.0f;
    float bestWaterDistance = FLT_MAX;
    int footSide = 1;
    int currentLure = -1;
    float lureTimer = 0.0f;
    float callAnswerTime = 0.0f;
    float callAnswerDelay = 0.0f;
    float bloodDropTimer = 0.0f;
    int bloodTrailLayer = -1;
    int swimming = 0;
    int onWater = 0;
    float swimHeightOffset = 0.0f;
    float waterHeightToGround = 0.0f;
    int keepNearMark = 0;
    float nearbyMark[3] = {0, 0, 0};
    float lastBreathTime = 0.0f;
    int breathEnabled = 1;
    float nextDroppingTime = 0.0f;
    int dropping = 0;
    float droppingTimer = 0.0f;
    int droppingsThisLoad = 0;
    int droppingsDropped = 0;
    // The path, the sensed events, the lures reacted to and the droppings are lists that
    // come with the behaviour, the senses and the droppings.
};

// An animal of the class that an agent type names (1 animal, 3 bird, 4 fish, 5 duck); null
// for any other type or without memory. The caller calls Init next.
CAnimal* CreateAnimal(int agentType);

// The share of expert-mode animals that grow bigger, cut down on small or crowded levels:
// levelDepth is the level's extent along z in world units, prey the level's trophy groups.
float ExpertBiggerAnimalChance(float setting, float levelDepth, int prey);

// The common placement values of the animals' movement blocks.
void SetAnimalMovementDefaults(CPhysicsState* state, const CAnimalProfile& profile, int replica);
