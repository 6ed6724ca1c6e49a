#pragma once
#include <string>
#include <vector>
#include "items/ItemTypes.h"

class CDisk;
class CLog;

// File slots of an item profile ("File[MODEL] = ...;").
enum : int {
    ITEM_FILE_MODEL = 0, ITEM_FILE_CROSSHAIR_NORMAL, ITEM_FILE_CROSSHAIR_BAD, ITEM_FILE_ICON_BULLET,
    ITEM_FILE_SOUND_USE, ITEM_FILE_OVERLAY, ITEM_FILE_MODEL_CLIP, ITEM_FILE_SOUND_CLIP_IN,
    ITEM_FILE_SOUND_CLIP_OUT, ITEM_FILE_ICON, ITEM_FILE_ICON_GLOW, ITEM_FILE_SOUND_EMPTY, ITEM_FILE_WHEEL,
    ITEM_FILE_SOUND_START, ITEM_FILE_SOUND_FINISH, ITEM_FILE_SOUND_LOOP, ITEM_FILE_SMOKE,
    ITEM_FILE_SMALL_SMOKE, ITEM_FILE_FIRE_FX, ITEM_FILE_STRING, ITEM_FILE_ARROW, ITEM_FILE_SOUND_TENSION,
    ITEM_FILE_SOUND_LOAD, ITEM_FILE_PROJECTILE, ITEM_FILE_SOUND_BULLET_IN, ITEM_FILE_MODEL_BULLET,
    ITEM_FILE_SOUND_PUMP, ITEM_FILE_SCOPE_SUPPORT, ITEM_FILE_HURT_MARK, ITEM_FILE_INSTANCE_MODEL,
    ITEM_FILE_TARGET_MARK, ITEM_FILE_WEAPON_STICK, ITEM_FILE_FOOTSTEP_MARK, ITEM_FILE_ALTERNATE_MODEL,
    ITEM_FILE_MODEL_USED_BULLET,
    ITEM_FILE_COUNT = 35,
};
// First-person animations ("Anim[...]").
enum : int { ITEM_ANIM_CHANGE_ITEM = 0, ITEM_ANIM_RELOAD, ITEM_ANIM_SCOPE, ITEM_ANIM_SIT, ITEM_ANIM_AIM, ITEM_ANIM_SHOOT, ITEM_ANIM_COUNT };
// Third-person animations ("TPAnim[...]").
enum : int {
    ITEM_TPANIM_AIM = 0, ITEM_TPANIM_SHOOT, ITEM_TPANIM_WALK, ITEM_TPANIM_TROT, ITEM_TPANIM_RUN,
    ITEM_TPANIM_CROUCH, ITEM_TPANIM_STOP, ITEM_TPANIM_TURN, ITEM_TPANIM_CROUCH_STOP, ITEM_TPANIM_HUNTER_WALK,
    ITEM_TPANIM_HUNTER_TROT, ITEM_TPANIM_HUNTER_RUN, ITEM_TPANIM_HUNTER_STOP, ITEM_TPANIM_HUNTER_TURN,
    ITEM_TPANIM_COUNT = 14,
};
// Real values, by index.
enum : int {
    ITEM_USE_LATENCY = 0, ITEM_MAX_LOAD, ITEM_HOLD_TIME, ITEM_DROP_TIME, ITEM_SCOPE_IN_TIME, ITEM_SCOPE_OUT_TIME,
    ITEM_RELOAD_TIME, ITEM_NOISE_FX_MIN_TIME, ITEM_NOISE_FX_MAX_TIME, ITEM_NOISE_FX_STRENGTH, ITEM_MIN_ZOOM,
    ITEM_MAX_ZOOM, ITEM_CLIP_IN_FRAME, ITEM_CLIP_OUT_FRAME, ITEM_MAX_RANGE, ITEM_DURATION, ITEM_COST,
    ITEM_HEIGHT_ADJUST, ITEM_RADIUS, ITEM_MAX_VELOCITY, ITEM_ACCELERATION, ITEM_FRICTION, ITEM_HEIGHT,
    ITEM_AIM_TIME, ITEM_MAX_AIM_TIME, ITEM_ARROW_VELOCITY, ITEM_RELOAD_FIRST_FRAME, ITEM_RELOAD_LAST_FRAME,
    ITEM_SHOOT_FIRST_FRAME, ITEM_SHOOT_LAST_FRAME, ITEM_INTERFACE_SCALE, ITEM_SHOTS_PER_FIRE,
    ITEM_SHOT_SPREAD_ANGLE, ITEM_AIM_FOV, ITEM_TURN_ANGLE, ITEM_MAX_INSTANCES, ITEM_MAX_WATER_HEIGHT,
    ITEM_SHOOT_FIRE_FRAME, ITEM_BULLET_LINK_FRAME, ITEM_BULLET_UNLINK_FRAME, ITEM_BULLET_START_FRAME,
    ITEM_BULLET_END_FRAME, ITEM_BULLET_FRAMES, ITEM_RELOAD_OPEN_START_FRAME, ITEM_RELOAD_OPEN_END_FRAME,
    ITEM_RELOAD_CLOSE_START_FRAME, ITEM_RELOAD_CLOSE_END_FRAME, ITEM_SHOOT_OPEN_START_FRAME,
    ITEM_SHOOT_OPEN_END_FRAME, ITEM_SHOOT_CLOSE_START_FRAME, ITEM_SHOOT_CLOSE_END_FRAME, ITEM_EXTRA_CAM_HEIGHT,
    ITEM_FRONT_WHEEL_MIN_HEIGHT, ITEM_FRONT_WHEEL_MAX_HEIGHT, ITEM_REAR_WHEEL_MIN_HEIGHT,
    ITEM_REAR_WHEEL_MAX_HEIGHT, ITEM_WHEEL_RADIUS, ITEM_WHEEL_WIDTH, ITEM_PITCH_MIN, ITEM_PITCH_MAX,
    ITEM_LIFETIME, ITEM_RELOAD_SOUND_FRAME, ITEM_SHELL_EJECT_FRAME,
    ITEM_REAL_COUNT = 63,
};
// True/false values, by index.
enum : int {
    ITEM_NO_SCOPE_WHEN_MOVING = 0, ITEM_HAS_NOISE_FX, ITEM_USEABLE, ITEM_SHOW_PLAYER_POS, ITEM_SHOW_DIST,
    ITEM_DEBUG_ITEM, ITEM_SHOW_HINTS, ITEM_SCOPE_LIKE_OVERLAY, ITEM_HUNTER_WITHOUT_SHADOW,
    ITEM_FLAG_COUNT = 9,
};
enum : int { ITEM_BONUS_ACTIVE = 0, ITEM_BONUS_ALWAYS = 1 };
constexpr int ITEM_WEAPON_SKILL_NONE = 4;    // Rifle, Shotgun, Crossbow, Bow; 4 none
constexpr int ITEM_HUNTER_SKILL_COUNT = 4;   // Tracking, Hardiness, Stealth, Presence

extern const char* const ITEM_FILE_SLOT_NAMES[ITEM_FILE_COUNT];
extern const char* const ITEM_ANIM_NAMES[ITEM_ANIM_COUNT];
extern const char* const ITEM_TPANIM_NAMES[ITEM_TPANIM_COUNT];
extern const char* const ITEM_REAL_NAMES[ITEM_REAL_COUNT];
extern const char* const ITEM_FLAG_NAMES[ITEM_FLAG_COUNT];
extern const char* const ITEM_WEAPON_SKILL_NAMES[ITEM_WEAPON_SKILL_NONE];
extern const char* const ITEM_HUNTER_SKILL_NAMES[ITEM_HUNTER_SKILL_COUNT];

// A point of a weapon's energy curve: distance in world units, energy.
struct CCurvePoint {
    float distance = 0.0f;
    float value = 0.0f;
};
// A point of a weapon's drop curve: distance in world units, drop (the file's value / 10).
struct CScaledCurvePoint {
    float distance = 0.0f;
    float value = 0.0f;
};

// One hunter item, as read from its "Profile.txt" below "Data\Items".
class CItemProfile {
public:
    int type = ITEM_TYPE_COUNT;           // ITEM_TYPE_COUNT: not given
    std::string name;                     // the database's key
    std::string nickname;
    std::string category;
    std::string helper;
    std::string tpHelper;
    std::string comments;
    std::string files[ITEM_FILE_COUNT];   // "@RD@" names are stored expanded once loaded
    std::string anims[ITEM_ANIM_COUNT];
    std::string tpAnims[ITEM_TPANIM_COUNT];
    std::vector<CCurvePoint> energyCurve;
    std::vector<CScaledCurvePoint> dropCurve;
    int fileWidths[ITEM_FILE_COUNT];      // -1 for an empty slot
    int fileHeights[ITEM_FILE_COUNT];
    float reals[ITEM_REAL_COUNT] = {};
    int flags[ITEM_FLAG_COUNT] = {};
    int weaponSkill = ITEM_WEAPON_SKILL_NONE;
    float weaponSkillBonus[2][ITEM_WEAPON_SKILL_NONE] = {};     // [ACTIVE/ALWAYS][skill]
    float hunterSkillBonus[2][ITEM_HUNTER_SKILL_COUNT] = {};
    std::vector<std::string> callAnimals[2];                    // per animal gender
    std::vector<int> compatibleWeapons;                         // item types

    CItemProfile();
    float Get(int real) const { return reals[real]; }
    int IsSet(int flag) const { return flags[flag]; }
};

int ReadItemProfile(const char* path, CItemProfile& profile, CDisk* disk, CLog* log);
// The same for a text in memory; name stands for the path in the messages.
int ReadItemProfileText(const char* name, const char* data, int size, CItemProfile& profile, CLog* log);
