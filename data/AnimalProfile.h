#pragma once
#include <string>
#include <vector>

class CDisk;
class CLog;

// Name tables of the animal profile, shared with the animal code and the network state.
enum : int { GENDER_MALE = 0, GENDER_FEMALE = 1, GENDER_COUNT = 2 };
enum : int {
    ANIMAL_ACTION_WALK = 0, ANIMAL_ACTION_TROT, ANIMAL_ACTION_RUN, ANIMAL_ACTION_STOP, ANIMAL_ACTION_REST,
    ANIMAL_ACTION_EAT, ANIMAL_ACTION_ATTACK, ANIMAL_ACTION_SWIM, ANIMAL_ACTION_FLY, ANIMAL_ACTION_FIGHT,
    ANIMAL_ACTION_DRINK, ANIMAL_ACTION_DIE, ANIMAL_ACTION_DIVE,
    ANIMAL_ACTION_COUNT = 13,   // also "no action"
};
enum : int {
    BEHAVIOUR_ROAM = 0, BEHAVIOUR_REST, BEHAVIOUR_EAT, BEHAVIOUR_FUN, BEHAVIOUR_FIGHT, BEHAVIOUR_HUNT,
    BEHAVIOUR_COUNT = 6,        // also "no behaviour"
};
enum : int { DAY_DAWN = 0, DAY_MORN, DAY_NOON, DAY_DUSK, DAY_PERIOD_COUNT };
enum : int {
    ANIMAL_SOUND_FALL_MOVE = 0, ANIMAL_SOUND_FALL_STOP, ANIMAL_SOUND_SCREAM, ANIMAL_SOUND_RANDOM,
    ANIMAL_SOUND_EATING, ANIMAL_SOUND_SHOT, ANIMAL_SOUND_ALERT, ANIMAL_SOUND_CALL_RESPOND,
    ANIMAL_SOUND_SLOT_COUNT = 8,
};
enum : int {
    KILLZONE_INSTANTDEATH = 0, KILLZONE_RUNSSOME, OUTKILLZONE_RUNSSOME, OUTKILLZONE_INSTANTDEATH,
    DAMAGE_ZONE_COUNT = 4,
};
enum : int { AVOID_WATER_ALWAYS = 0, AVOID_WATER_NOT_ESCAPING, AVOID_WATER_ESCAPING, AVOID_WATER_NEVER, AVOID_WATER_COUNT };
enum : int {
    HIT_AREA_HEAD = 0, HIT_AREA_NECK, HIT_AREA_LUNGS, HIT_AREA_ABDOMEN, HIT_AREA_LFRONTLEG, HIT_AREA_RFRONTLEG,
    HIT_AREA_LBACKLEG, HIT_AREA_RBACKLEG, HIT_AREA_HINDQUARTERS, HIT_AREA_TAIL, HIT_AREA_EARS, HIT_AREA_HORNS,
    HIT_AREA_COUNT = 12,        // also "no area"
};
constexpr int ANIMAL_AGENT_TYPE_COUNT = 6;   // Base, Animal, Hunter, Bird, Fish, Duck; 6 not given

extern const char* const ANIMAL_GENDER_NAMES[GENDER_COUNT];
extern const char* const ANIMAL_ACTION_NAMES[ANIMAL_ACTION_COUNT];
extern const char* const ANIMAL_BEHAVIOUR_NAMES[BEHAVIOUR_COUNT];
extern const char* const ANIMAL_DAY_TIME_NAMES[DAY_PERIOD_COUNT];
extern const char* const ANIMAL_SOUND_SLOT_NAMES[ANIMAL_SOUND_SLOT_COUNT];
extern const char* const ANIMAL_DAMAGE_ZONE_NAMES[DAMAGE_ZONE_COUNT];
extern const char* const ANIMAL_AVOID_WATER_NAMES[AVOID_WATER_COUNT];
extern const char* const ANIMAL_AGENT_TYPE_NAMES[ANIMAL_AGENT_TYPE_COUNT];
extern const char* const HIT_AREA_NAMES[HIT_AREA_COUNT];

// One group composition: how many of each gender a group of that name holds.
struct CAnimalGroupEntry {
    std::string name;
    int minCount[GENDER_COUNT] = {0, 0};   // a gender without its own statement holds none
    int maxCount[GENDER_COUNT] = {0, 0};
};

// What the animal does in one action.
struct CAnimalActionProfile {
    float speed = 0.0f;                     // km/h
    float animFPS = 0.0f;
    std::string dummy;
    std::vector<std::string> animFiles;
    std::vector<float> footstepFrames;
    std::vector<int> animations;            // loaded handles, one per file
};

// One species, as read from its "Profile.txt" below "Data\Animals". Handles and sizes are
// -1 until the species' files are loaded with a level.
class CAnimalProfile {
public:
    std::string name;
    std::string cannotBeKilledMsg;
    std::string modelFiles[GENDER_COUNT];
    int modelHandles[GENDER_COUNT] = {-1, -1};
    std::string trophyFiles[GENDER_COUNT];
    std::string soundFiles[ANIMAL_SOUND_SLOT_COUNT];
    int soundHandles[ANIMAL_SOUND_SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int soundWidths[ANIMAL_SOUND_SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int soundHeights[ANIMAL_SOUND_SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int damage[DAMAGE_ZONE_COUNT] = {0, 0, 0, 0};
    std::string iconFiles[GENDER_COUNT];
    int iconHandles[GENDER_COUNT] = {-1, -1};
    int iconWidths[GENDER_COUNT] = {-1, -1};
    std::string iconGlowFiles[GENDER_COUNT];
    int iconGlowHandles[GENDER_COUNT] = {-1, -1};
    int iconGlowWidths[GENDER_COUNT] = {-1, -1};
    int createOnWater = 0;
    int randomSoundOnlyMale = 0;
    int callRespondSoundOnlyMale = 0;
    float minWaterHeightAllowed = 0.0f;
    float minWaterHeightDesired = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    float groupRadius = 0.0f;
    std::vector<CAnimalGroupEntry> groups;
    std::string nearbyMark;
    int agentType = ANIMAL_AGENT_TYPE_COUNT;
    int avoidWater = AVOID_WATER_ALWAYS;
    std::vector<std::string> fear;
    std::vector<std::string> attack;
    float behaviourWeights[GENDER_COUNT][DAY_PERIOD_COUNT][BEHAVIOUR_COUNT] = {};
    int onlyMaleAttacks = 0;
    int groupAttack = 0;
    float weightMin[GENDER_COUNT] = {0, 0};   // pounds
    float weightMax[GENDER_COUNT] = {0, 0};
    float pointsMin[GENDER_COUNT] = {0, 0};
    float pointsMax[GENDER_COUNT] = {0, 0};
    float sight = 0.0f;
    float smell = 0.0f;
    float hearing = 0.0f;
    float viewAngle = 0.0f;
    float maxVelocity = 0.0f;
    float acceleration = 0.0f;
    float friction = 0.0f;
    float horizCenter = 0.0f;
    float vertCenter = 0.0f;
    float heightAdjust = 0.0f;
    float rollFXFactor = 0.0f;
    float groundAlignFactor = 0.0f;
    float maxMoveAngle = 0.0f;
    int alignToGround = 0;
    std::vector<std::string> footstepMarks;
    std::vector<int> footstepMarkHandles;
    std::string footstepSoundsFolder;
    int footstepSoundsVariations = 0;          // 0: no footstep sounds
    std::vector<std::string> droppingFiles;
    std::vector<int> droppingHandles;
    float minDropPerLoad = 0.0f;
    float maxDropPerLoad = 0.0f;
    float minDropMinutes = 0.0f;
    float maxDropMinutes = 0.0f;
    CAnimalActionProfile actions[ANIMAL_ACTION_COUNT];
    float moveTailOnCurvesFactor = 0.0f;
    float lookAtNeckFactor = 0.0f;
    float lookAtHeadFactor = 0.0f;
    std::vector<std::string> fatalAreas;
    std::vector<std::string> bones[HIT_AREA_COUNT];
};

int ReadAnimalProfile(const char* path, CAnimalProfile& profile, CDisk* disk, CLog* log);
// The same for a text in memory; name stands for the path in the messages.
int ReadAnimalProfileText(const char* name, const char* data, int size, CAnimalProfile& profile, CLog* log);
