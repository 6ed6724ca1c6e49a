#pragma once

class CDisk;
class CLog;

// Indexes of the animal-sense tuning values. Distances in metres, times in seconds.
enum : int {
    AI_MIN_ATTENTION_FACTOR = 0,
    AI_MAX_ATTENTION_FACTOR,
    AI_ATTENTION_CHANGE_MIN_TIME,
    AI_ATTENTION_CHANGE_MAX_TIME,
    AI_ESCAPE_MIN_TIME,
    AI_ESCAPE_MAX_TIME,
    AI_ATTACK_MIN_TIME,
    AI_ATTACK_MAX_TIME,
    AI_BUILD_PATH_LOOK_AHEAD_DIST,
    AI_PREDATOR_ATTACK_MIN_DIST,
    AI_WOUNDED_PREDATOR_ATTACK_HUNTER_DIST,
    AI_EXPERT_GROUP_CREATION_CHANCE,
    AI_EXPERT_PERCENTAGE_OF_BIGGER_ANIMALS,
    AI_EXPERT_BIGGER_ANIMALS_MAX_INCREASE,
    AI_SIGHT_MOVER_RADIUS_STEALTH = 14,
    AI_SIGHT_CROUCHED_FACTOR,
    AI_SIGHT_FULL_ESCAPE_RADIUS_FACTOR,
    AI_SIGHT_EXPERT_MODE_RADIUS_BOOST,
    AI_MOVER_RADIUS = 18,           // + mover state (STOPPED, WALKING, TROTTING, RUNNING)
    AI_MAX_MOVER_RADIUS = 22,       // worked out by the loader
    AI_SOUND_RADIUS_STEALTH = 23,
    AI_HEARING_CROUCHED_FACTOR,
    AI_PREDATOR_SOUND_DELAY,
    AI_HEARING_PANIC_MODE_MIN_TIME,
    AI_HEARING_PANIC_MODE_MAX_TIME,
    AI_HEARING_FULL_ESCAPE_RADIUS_FACTOR,
    AI_SOUND_SPEED,
    AI_EXPERT_MODE_SOUND_RADIUS_BOOST,
    AI_SOUND_RADIUS = 31,           // + sound type (11 noise events)
    AI_SMELL_RADIUS = 42,
    AI_SCENT_KILLER_FACTOR,
    AI_SCENT_KILLER_TIME,
    AI_SMELL_RADIUS_WIND_INFLUENCE,
    AI_PREDATOR_SMELL_DELAY,
    AI_SMELL_PANIC_MODE_MIN_TIME,
    AI_SMELL_PANIC_MODE_MAX_TIME,
    AI_SMELL_FULL_ESCAPE_RADIUS_FACTOR,
    AI_EXPERT_MODE_SMELL_RADIUS_BOOST,
    AI_SETTINGS_COUNT = 51,
};

constexpr int MOVER_STOPPED = 0, MOVER_WALKING = 1, MOVER_TROTTING = 2, MOVER_RUNNING = 3, MOVER_STATE_COUNT = 4;
constexpr int AI_SOUND_TYPE_COUNT = 11;
extern const char* const AI_MOVER_STATE_NAMES[MOVER_STATE_COUNT];
extern const char* const AI_SOUND_TYPE_NAMES[AI_SOUND_TYPE_COUNT];

// The senses and reactions that all animals share, read from "Data\AISettings.txt".
class CAISettings {
public:
    float values[AI_SETTINGS_COUNT] = {};

    float operator[](int index) const { return values[index]; }
    void Clear();
};

// 1 when the whole file was read into settings; errors go to log (may be null).
int ReadAISettingsProfile(const char* path, CAISettings& settings, CDisk* disk, CLog* log);
// The same for a text in memory; name stands for the path in the messages.
int ReadAISettingsProfileText(const char* name, const char* data, int size, CAISettings& settings, CLog* log);
