#pragma once
#include <cfloat>
#include <cstdint>
#include <set>
#include <vector>
#include "agents/PathPlanner.h"
#include "data/AnimalProfile.h"
#include "game/Agent.h"

struct CBoneTranslation;
struct tagBoneMap;
class COrvelResource;
class COrvelModelInstance;

// What an animal is made from: kept by the animal as it was given.
struct CAnimalInitRecord {
    int32_t profileId = -1;    // the database's animal-profile id
    int32_t gender = GENDER_MALE;
    float sizeFactor = -1.0f;  // negative: the animal draws its own size
    float x = 0.0f;            // start position, world units
    float z = 0.0f;
};
static_assert(sizeof(CAnimalInitRecord) == 20, "the init record is five 32-bit values");

// One action's place in its animation: frame position and played frames (both in frames)
// and its blend weight.
struct CAnimationState {
    float framePosition = 0.0f;
    float previousFramePosition = 0.0f;
    float runningFrames = 0.0f;   // frames played in total, never wrapped
    float previousRunningFrames = 0.0f;
    float weight = 0.0f;          // 0..1
};
static_assert(sizeof(CAnimationState) == 20, "an animation state is five floats");

// What a heard sound makes an animal do once it has travelled to it.
enum {
    STIMULUS_LOOK = 0,
    STIMULUS_LIGHT_ESCAPE,
    STIMULUS_FULL_ESCAPE,
    STIMULUS_ATTACK,
    STIMULUS_ALERT,
};

// One sensed event, kept on the animal in arrival order until it comes due.
struct CAnimalStimulus {
    float dueTime = 0.0f;   // clock time at which it is handled
    int kind = STIMULUS_LOOK;
    int sourceId = -1;      // the agent behind it, -1 none
    float distance = 0.0f;  // of the sound from the animal
    float position[3] = {0, 0, 0};
};
static_assert(sizeof(CAnimalStimulus) == 28, "a sensed event is seven 32-bit values");

// One dropping: falling from the animal, then fading out; or the pile a load leaves, fading in.
struct CDroppingRecord {
    COrvelModelInstance* instance = nullptr;
    int handle = -1;        // the model, to release it
    int fadingIn = 0;       // 1 the pile, 0 a dropping that fades out once landed
    int falling = 0;
    int firstOfLoad = 0;
    float fallSpeed = 0.0f; // units per second
};

// The walking big game, and the base of the bird, the fish and the duck. Made by CreateAnimal,
// brought to life by Init, owned by the registry once added.
class CAnimal : public CAgent {
public:
    CAnimal();
    ~CAnimal() override;

    // Agent slots.
    // position may be null only with an area of 0..11; area 12 finds it from the position.
    void Hit(const float* position, float damage, float distance, CAgent* shooter, int area) override;
    int IsDead() override { return currentAction == ANIMAL_ACTION_DIE ? 1 : 0; }
    int GetType(int level) override;
    const char* GetTypeName() override;   // the species name
    int UpdateBeforePhysics() override;
    int UpdateAfterPhysics() override;    // speed, pose, look-at, death count-down
    float GetMoverRadius(int flag) override;
    float GetNoiseFactor(int flag) override;

    // Animal slots, in order.
    virtual void UpdateWoundedState();
    virtual int ProbeDirection(const float direction[3]);   // 1 when every sample point is good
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

    // Behaviour.
    void RandomizeBehavior(int behaviour);   // 6 draws one by the profile's weights
    void RandomizeAction(const int* actions, const float* weights, int count);
    int IsActionAllowed(int action) const;
    int IsBehaviorAllowed(int behaviour) const;
    int IsActionAvailable(int action) const;   // the gender model has its animation
    int BecomeAlert();
    int BuildPathAhead(const float direction[3]);
    void LookForWater();
    float AvoidMapBorders(float direction[3]);   // the strongest push, 0..1
    int GetCurrentBehaviour() const { return currentBehaviour; }
    float GetNextActionTime() const { return nextActionTime; }
    float GetNextBehaviourTime() const { return nextBehaviourTime; }
    int IsEscaping() const { return escapeSource != nullptr; }
    int IsAttacking() const { return attackTarget != nullptr; }

    // Directions.
    int IsNearMapBorder(const float point[3]) const;
    void FindFreeDirection(float direction[3], int skipAnchor);
    void FindEscapeDirection(float direction[3], const float danger[3]);
    void FindAttackDirection(float direction[3], const float target[3]);
    int ChooseDirection(const float* direction);   // null: find one; 0 when a given one was rejected
    float GetProbeRatio() const { return probeRatio; }
    float GetNextDirectionTime() const { return nextDirectionTime; }
    const std::vector<CPathPoint>& GetPath() const { return path; }
    float GetPathAmount() const { return pathAmount; }

    // Hits, wounds and death.
    void ScheduleDeath(int cause, float value, int killerId);
    void UpdateDeathCountdown();
    float GetWaterDepth();
    int EstimateWeight(float skill);   // the binoculars' guess; each look comes closer
    int GetIcon() const;
    int GetIconGlow() const;
    int IsWounded() const { return wounded; }
    int IsMortallyWounded() const { return mortallyWounded; }
    int GetWoundClass() const { return woundClass; }
    float GetDamageTaken() const { return damageTaken; }
    float GetTimeToDeath() const { return timeToDeath; }
    int GetKillerId() const { return killerId; }
    int GetDeathCause() const { return deathCause; }   // hit area, 12 none
    float GetDeathValue() const { return deathValue; } // shot distance, world units
    int GetActionBeforeDeath() const { return actionBeforeDeath; }
    float GetWeightEstimateError() const { return weightEstimateError; }

    // Animation and look-at.
    void SetLookAtTarget(const float point[3], float duration);
    void StartLookAround();

    // Senses.
    int Fears(CAgent* agent);
    // What Fears makes of an agent's kind name: this animal's own kind, a kind it fears. For
    // a walk over many agents, where many share a kind.
    struct CFearNames {
        static constexpr int SIZE = 16;
        struct CName {
            const char* name;
            bool own, feared;
        };
        CName names[SIZE];
        int count = 0;
    };
    int Fears(CAgent* agent, CFearNames* known);
    int GetAttackRelation(CAgent* agent);   // 0 none, 1 only when close, 2 attack
    void UpdateSenses();                    // attention, sight and smell on their beats
    void ReactToSenses(const CAnimalStimulus& event);
    const std::vector<CAnimalStimulus>& GetStimuli() const { return stimuli; }
    float GetAttentionFactor() const { return attentionFactor; }
    float GetPanicTime() const { return panicTime; }
    float GetHearingPause() const { return hearingPause; }
    float GetSmellPause() const { return smellPause; }
    float GetLookAtPriority() const { return lookAtPriority; }
    int GetCurrentLure() const { return currentLure; }
    float GetLureTimer() const { return lureTimer; }
    int HasReactedToLure(int lureId) const { return luresReactedTo.count(lureId) ? 1 : 0; }
    float GetCallAnswerTime() const { return callAnswerTime; }
    float GetCallAnswerDelay() const { return callAnswerDelay; }

    // Escape and attack.
    void StartEscape(CAgent* source, int light);
    void StartAttack(CAgent* target, int fromGroup);
    CAgent* GetEscapeSource() const { return escapeSource; }
    int IsEscapeLight() const { return escapeIsLight; }
    float GetEscapeTimeout() const { return escapeTimeout; }
    CAgent* GetAttackTarget() const { return attackTarget; }
    float GetAttackTimeout() const { return attackTimeout; }
    float GetNextAttackTime() const { return nextAttackTime; }

    // Group, voice and droppings.
    void ElectGroupLeader();
    // 0 a random voice, 1 an answer to a call; a server tells its clients.
    void PlayVoice(int sound);
    void StartDroppings();   // a client's load, when the server says one starts
    void UpdateDroppings();
    // Footsteps by gait (sounds, noises, prints) and blood drops while wounded; with a local hunter.
    void UpdateFootsteps();
    void PlayFootstep(const char* gait, int noiseType, float tracking);
    // Signs of a carcass, each once: the pool under it when the fall has ended, the fall's thud.
    void UpdateBloodPool();
    void UpdateFallSound();
    void UpdateBreath();     // breath clouds at the "@breath" nodes while it snows
    void UpdateSwimming();   // on water: the body floats at the surface, free of the ground
    int GetBloodPool() const { return bloodPool; }
    int IsFallSoundPlayed() const { return fallSoundPlayed; }
    int IsBreathEnabled() const { return breathEnabled; }
    float GetLastBreathTime() const { return lastBreathTime; }
    float GetSwimHeightOffset() const { return swimHeightOffset; }
    float GetNextRandomVoiceTime() const { return nextRandomVoiceTime; }
    float GetNextDroppingTime() const { return nextDroppingTime; }
    int IsDropping() const { return dropping; }
    int GetDroppingsThisLoad() const { return droppingsThisLoad; }
    int GetDroppingsDropped() const { return droppingsDropped; }
    const std::vector<CDroppingRecord>& GetDroppings() const { return droppings; }
    float GetLookAtYaw() const { return lookAtYaw; }
    float GetLookAtYawTarget() const { return lookAtYawTarget; }
    float GetHeadPitch() const { return headPitch; }
    int GetHeadTurnCount() const { return headTurnCount; }
    float GetTailAngle() const { return tailAngle; }
    const CAnimationState& GetAnimationState(int action, int layer) const {
        return layer ? secondaryStates[action] : primaryStates[action];
    }
    int GetDeathFallEntry() const;   // the DIE entry of the death cause's class

    // Water, as the behaviour reads it.
    int IsOnWater() const { return onWater; }
    float GetWaterHeightToGround() const { return waterHeightToGround; }
    int IsSwimming() const { return swimming; }
    int IsDrinkDoneToday() const { return drinkDoneToday; }
    int IsLookingForWater() const { return lookingForWater; }
    int IsWaterFound() const { return waterFound; }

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

    // The animals' draws, 0..32767: the engine's generator; tests script it.
    static int (*randomSource)();
    // Shared by every animal sound (shot, footsteps, voices).
    static float soundVolumeFactor;
    // The hunter's side of a kill and of a shot into water: set by the hunter code; while they
    // are null a kill credits nobody and a shot into water voids nothing.
    static void (*onHunterKill)(CAgent* hunter, CAnimal* animal);
    // message is the text for the shooter's screen, null when the shooter is a replica.
    static void (*onNullifyHunt)(CAgent* hunter, const char* message);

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

    // Steps of Think and of the pose.
    void HandleDueStimuli();
    void UpdateVoice();
    // Runs Think once more in this frame after an escape or attack ended; a second end in the
    // re-run does not start a third.
    void RethinkOnce();
    int InView(CAgent* agent, const float eye[3], int* endedOnWorld);
    void SetAlertLook(float distance, const float point[3], float duration);
    void PlayAlert();
    void UpdateBehaviour();
    void UpdateSpeedControl();
    void FollowPath();
    void UpdateRoll();
    void UpdateOneShotWeights();
    void BlendBoneAnimations();
    void UpdateTailSway();
    void UpdateLookAt();
    float PaceFactor() const;   // the turn and tail factor above walking pace
    // The engine calls of the pose; tests record them.
    virtual int PlayBoneAnimation(tagBoneMap* map, COrvelResource* animation, float frameA, float frameB, float blend,
                                  float weight);
    virtual void SetBoneRotation(int bone, const float rotation[9]);
    // A data error of this animal: the header line, the reason, then the game's orderly end.
    void BehaviourError(const char* reason);
    void RestoreGroundMark();
    float LookAheadLength() const;   // BuildPathLookAheadDist in world units, at least 1
    float SettingOf(int index) const;

    CAnimalInitRecord init;
    CAnimalProfile* profile = nullptr;
    CBoneTranslation* boneRecord = nullptr;
    CAnimationState primaryStates[ANIMAL_ACTION_COUNT];
    CAnimationState secondaryStates[ANIMAL_ACTION_COUNT];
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
    std::vector<CPathPoint> path;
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
    int drinkDoneToday = 0;
    int lookingForWater = 0;
    int waterFound = 0;
    float waterSearchTimer = -1.0f;
    float bestWaterDistance = FLT_MAX;
    float savedMark[3] = {0, 0, 0};
    int savedKeepNearMark = 0;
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
    float waterHeightToGround = -1.0f;
    int keepNearMark = 0;
    float nearbyMark[3] = {0, 0, 0};
    float lastBreathTime = 0.0f;
    int breathEnabled = 1;
    float nextDroppingTime = 0.0f;
    int dropping = 0;
    float droppingTimer = 0.0f;
    int droppingsThisLoad = 0;
    int droppingsDropped = 0;
    int deathDone = 0;   // Die ran: a death is carried out once
    std::vector<CAnimalStimulus> stimuli;
    std::set<int> luresReactedTo;
    std::vector<CDroppingRecord> droppings;
    int thinkDepth = 0;
    int attackHit = 0;   // the attack under way struck its target
};

// How many footstep frames a gait's running frame count passed in one step, frames per cycle.
int CountFootstepFrames(float previousRunning, float running, int frames, const std::vector<float>& footstepFrames);

// The shared volume factor of animal sounds from the local hunter's Presence (1.0 without one).
void UpdateAnimalSoundVolume();
// The game client's weather: 0 none, 1 rain, 2 snow (0 without a client or a level).
int ClientWeatherKind();
// Whether the current player hunts in expert mode.
int IsExpertHunt();

// out = the unit vector from a to b, or zero where they meet; answers the distance.
float Direction3D(const float a[3], const float b[3], float out[3]);

// An animal of the class that an agent type names (1 animal, 3 bird, 4 fish, 5 duck); null
// for any other type or without memory. The caller calls Init next.
CAnimal* CreateAnimal(int agentType);

// The share of expert-mode animals that grow bigger, cut down on small or crowded levels:
// levelDepth is the level's extent along z in world units, prey the level's trophy groups.
float ExpertBiggerAnimalChance(float setting, float levelDepth, int prey);

// The common placement values of the animals' movement blocks.
void SetAnimalMovementDefaults(CPhysicsState* state, const CAnimalProfile& profile, int replica);
