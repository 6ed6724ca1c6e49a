#pragma once
#include <string>
#include <vector>

class CDisk;
class CLog;

enum : int {
    HUNTER_ANIM_WALK = 0, HUNTER_ANIM_RUN, HUNTER_ANIM_CROUCH, HUNTER_ANIM_STOP, HUNTER_ANIM_CROUCH_STOP,
    HUNTER_ANIM_TURN, HUNTER_ANIM_DIE, HUNTER_ANIM_COUNT = 7,
};
enum : int { HUNTER_GENDER_MALE = 0, HUNTER_GENDER_FEMALE = 1, HUNTER_GENDER_COUNT = 2 };
extern const char* const HUNTER_ANIMATION_NAMES[HUNTER_ANIM_COUNT];
extern const char* const HUNTER_GENDER_NAMES[HUNTER_GENDER_COUNT];

// The hunter models and the values all hunters share ("Data\Hunters\Profile.txt").
// The model lists describe the same models position by position.
class CHunterProfile {
public:
    int modelCount = 0;                       // -1 inside a General section before its first list
    std::vector<std::string> names;
    std::vector<std::string> folders;
    std::vector<std::string> breathFiles;
    std::vector<int> genders;
    std::vector<float> heights;
    float cameraHeight = 0.0f;
    float minTiredLag = 0.0f;
    float maxTiredLag = 0.0f;
    float minRunningToTired = 0.0f;
    float maxRunningToTired = 0.0f;
    float restMultiplier = 0.0f;
    float maxWaterHeight = 0.0f;
    float maxCrouchWaterHeight = 0.0f;
    float maxVelocity = 0.0f;
    float acceleration = 0.0f;
    float friction = 0.0f;
    float heightAdjust = 0.0f;
    float walkSpeedFactor = 0.0f;
    float animFPS[HUNTER_ANIM_COUNT] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<float> footsteps[HUNTER_ANIM_COUNT];

    void ClearValues();   // the general, physics and animation-speed values
    // The model's index by name (without regard to case), or -1.
    int FindModel(const char* name) const;
};

int ReadHunterProfile(const char* path, CHunterProfile& profile, CDisk* disk, CLog* log);
// The same for a text in memory; name stands for the path in the messages.
int ReadHunterProfileText(const char* name, const char* data, int size, CHunterProfile& profile, CLog* log);
