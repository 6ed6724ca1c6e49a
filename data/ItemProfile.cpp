/*
 * Fills one CItemProfile from the "general" section of an item text. The shared reader passes each
 * statement to ParseItemGeneralStatement, which offers it to the handlers in GENERAL_KEYS. A
 * handler returns false when the keyword is not its own and true once it has claimed the
 * statement, even if the value was bad and it called Fail. Many keywords or indexes are looked up
 * in the name tables, and the position found there is the array index in the record, so table
 * order and the index constants must change together.
 */
#include "data/ItemProfile.h"
#include <cstring>
#include "data/ProfileStatement.h"

const char* const ITEM_FILE_SLOT_NAMES[ITEM_FILE_COUNT] = {
    "MODEL",          "CROSSHAIR_NORMAL", "CROSSHAIR_BAD",   "ICON_BULLET",   "SOUND_USE",     "OVERLAY",
    "MODEL_CLIP",     "SOUND_CLIP_IN",    "SOUND_CLIP_OUT",  "ICON",          "ICON_GLOW",     "SOUND_EMPTY",
    "WHEEL",          "SOUND_START",      "SOUND_FINISH",    "SOUND_LOOP",    "SMOKE",         "SMALL_SMOKE",
    "FIRE_FX",        "STRING",           "ARROW",           "SOUND_TENSION", "SOUND_LOAD",    "PROJECTILE",
    "SOUND_BULLET_IN", "MODEL_BULLET",    "SOUND_PUMP",      "SCOPE_SUPPORT", "HURT_MARK",     "INSTANCE_MODEL",
    "TARGET_MARK",    "WEAPON_STICK",     "FOOTSTEP_MARK",   "ALTERNATE_MODEL", "MODEL_USED_BULLET",
};
const char* const ITEM_ANIM_NAMES[ITEM_ANIM_COUNT] = {"CHANGE_ITEM", "RELOAD", "SCOPE", "SIT", "AIM", "SHOOT"};
const char* const ITEM_TPANIM_NAMES[ITEM_TPANIM_COUNT] = {
    "AIM",         "SHOOT",       "WALK",        "TROT",       "RUN",         "CROUCH",      "STOP",
    "TURN",        "CROUCH_STOP", "HUNTER_WALK", "HUNTER_TROT", "HUNTER_RUN", "HUNTER_STOP", "HUNTER_TURN",
};
// A name's position is its index in CItemProfile::reals: "UseLatency" is 0 and "ReloadTime" is 6.
// Inserting a name in the middle shifts all those after it.
const char* const ITEM_REAL_NAMES[ITEM_REAL_COUNT] = {
    "UseLatency", "MaxLoad", "HoldTime", "DropTime", "ScopeInTime", "ScopeOutTime", "ReloadTime",
    "NoiseFXMinTime", "NoiseFXMaxTime", "NoiseFXStrength", "MinZoom", "MaxZoom", "ClipInFrame", "ClipOutFrame",
    "MaxRange", "Duration", "Cost", "HeightAdjust", "Radius", "MaxVelocity", "Acceleration", "Friction", "Height",
    "AimTime", "MaxAimTime", "ArrowVelocity", "ReloadFirstFrame", "ReloadLastFrame", "ShootFirstFrame",
    "ShootLastFrame", "InterfaceScale", "ShotsPerFire", "ShotSpreadAngle", "AimFOV", "TurnAngle", "MaxInstances",
    "MaxWaterHeight", "ShootFireFrame", "BulletLinkFrame", "BulletUnlinkFrame", "BulletStartFrame",
    "BulletEndFrame", "BulletFrames", "ReloadOpenStartFrame", "ReloadOpenEndFrame", "ReloadCloseStartFrame",
    "ReloadCloseEndFrame", "ShootOpenStartFrame", "ShootOpenEndFrame", "ShootCloseStartFrame",
    "ShootCloseEndFrame", "ExtraCamHeight", "FrontWheelMinHeight", "FrontWheelMaxHeight", "RearWheelMinHeight",
    "RearWheelMaxHeight", "WheelRadius", "WheelWidth", "PitchMin", "PitchMax", "Lifetime", "ReloadSoundFrame",
    "ShellEjectFrame",
};
const char* const ITEM_FLAG_NAMES[ITEM_FLAG_COUNT] = {
    "NoScopeWhenMoving", "HasNoiseFX", "Useable",          "ShowPlayerPos",      "ShowDist",
    "DebugItem",         "ShowHints",  "ScopeLikeOverlay", "HunterWithoutShadow",
};
// ITEM_WEAPON_SKILL_NONE doubles as the table size, so it lies just past the last real skill and a
// lookup by name cannot return it.
const char* const ITEM_WEAPON_SKILL_NAMES[ITEM_WEAPON_SKILL_NONE] = {"Rifle", "Shotgun", "Crossbow", "Bow"};
const char* const ITEM_HUNTER_SKILL_NAMES[ITEM_HUNTER_SKILL_COUNT] = {"Tracking", "Hardiness", "Stealth", "Presence"};

namespace {
// ACTIVE is row 0 and ALWAYS row 1 of the bonus arrays.
const char* const BONUS_KINDS[] = {"ACTIVE", "ALWAYS"};

// "key[name] = text;" into a slot table.
bool TrySlot(CProfileStatement& st, const char* keyword, const char* const* slots, int count, std::string* out,
             const char* reason) {
    if (!st.Indexed(keyword)) return false;
    const int slot = FindProfileName(st.index, slots, count);
    if (slot < 0) st.Fail(std::string(reason) + st.index + ")");
    else out[slot] = st.value;
    return true;
}

// "key[ACTIVE|ALWAYS][skill] = real;": the kind must be written exactly, the skill in any case.
bool TryBonus(CProfileStatement& st, const char* keyword, const char* const* skills, int count, float (*out)[4],
              const char* reason) {
    if (!st.DoubleIndexed(keyword)) return false;
    // Stays -1 unless one of the two kinds matches exactly, so "always" in lower case is reported
    // as unknown.
    int kind = -1;
    for (int k = 0; k < 2; ++k)
        if (std::strcmp(st.index, BONUS_KINDS[k]) == 0) kind = k;
    const int skill = FindProfileName(st.second, skills, count);
    // The kind is checked first; when both indexes are wrong, only the kind is named in the
    // message.
    if (kind < 0) st.Fail(std::string(reason) + st.index + ")");
    else if (skill < 0) st.Fail(std::string(reason) + st.second + ")");
    else st.RealValue(&out[kind][skill]);
    return true;
}

constexpr char FILE_REASON[] = " <- UNKNOWN FILE INDEX (";
constexpr char ANIM_REASON[] = " <- UNKNOWN FIRST-PERSON ANIMATION INDEX (";
constexpr char TPANIM_REASON[] = " <- UNKNOWN THIRD-PERSON ANIMATION INDEX (";

bool ReadFileSlot(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    return TrySlot(st, keyword, ITEM_FILE_SLOT_NAMES, ITEM_FILE_COUNT, p.files, FILE_REASON);
}

bool ReadAnimSlot(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    return TrySlot(st, keyword, ITEM_ANIM_NAMES, ITEM_ANIM_COUNT, p.anims, ANIM_REASON);
}

bool ReadTPAnimSlot(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    return TrySlot(st, keyword, ITEM_TPANIM_NAMES, ITEM_TPANIM_COUNT, p.tpAnims, TPANIM_REASON);
}

// Both the index and the value are numbers and together make one curve point: WeaponDrop[5] = 2
// stores {50, 0.2}. Points are kept in the order of the file, with no sorting or check for a
// repeated distance.
bool ReadWeaponDrop(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    if (!st.Indexed(keyword)) return false;
    float distance, drop;
    // The point is built only when both numbers parsed, since either variable may otherwise be
    // unset.
    if (!ParseReal(st.index, &distance) || !ParseReal(st.value, &drop)) st.Fail(PROFILE_REASON_NOT_DECIMAL);
    else p.dropCurve.push_back({distance * 10.0f, drop / 10.0f});
    return true;
}

// Scales the distance as ReadWeaponDrop does, so both curves share one distance unit, but keeps
// the energy as written: WeaponEnergy[5] = 2 stores {50, 2}.
bool ReadWeaponEnergy(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    if (!st.Indexed(keyword)) return false;
    float distance, energy;
    if (!ParseReal(st.index, &distance) || !ParseReal(st.value, &energy)) st.Fail(PROFILE_REASON_NOT_DECIMAL);
    else p.energyCurve.push_back({distance * 10.0f, energy});
    return true;
}

bool ReadWeaponSkillBonus(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    return TryBonus(st, keyword, ITEM_WEAPON_SKILL_NAMES, ITEM_WEAPON_SKILL_NONE, p.weaponSkillBonus,
                    " <- UNKNOWN WEAPON SKILL BONUS INDEX (");
}

bool ReadHunterSkillBonus(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    return TryBonus(st, keyword, ITEM_HUNTER_SKILL_NAMES, ITEM_HUNTER_SKILL_COUNT, p.hunterSkillBonus,
                    " <- UNKNOWN HUNTER SKILL BONUS INDEX (");
}

bool ReadCompatibleWeapons(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    if (!st.Simple(keyword)) return false;
    std::vector<std::string> names;
    if (ParseStringList(st.value, names) < 1) {
        st.Fail(" <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT");
        return true;
    }
    // Types are added one by one until the first unknown name, which ends the loop; those before
    // it stay in the list. A second CompatibleWeapons statement adds to the same list.
    for (const std::string& name : names) {
        const int type = FindItemType(name.c_str());
        if (type < 0) {
            st.Fail(" <- UNKNOWN ITEM TYPE");
            break;
        }
        p.compatibleWeapons.push_back(type);
    }
    return true;
}

// The reals and switches named by ITEM_REAL_NAMES and ITEM_FLAG_NAMES, by their position.
bool ReadNamedValue(CProfileStatement& st, const char*, CItemProfile& p) {
    for (int i = 0; i < ITEM_REAL_COUNT; ++i)
        if (st.Real(ITEM_REAL_NAMES[i], &p.reals[i])) return true;
    for (int i = 0; i < ITEM_FLAG_COUNT; ++i)
        if (st.Boolean(ITEM_FLAG_NAMES[i], &p.flags[i])) return true;
    return false;
}

bool ReadType(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    if (!st.Simple(keyword)) return false;
    const int type = FindItemType(st.value);
    // An unknown name is reported and the record keeps the type it had.
    if (type < 0) st.Fail(" <- UNKNOWN ITEM TYPE");
    else p.type = type;
    return true;
}

bool ReadWeaponSkill(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    if (!st.Simple(keyword)) return false;
    const int skill = FindProfileName(st.value, ITEM_WEAPON_SKILL_NAMES, ITEM_WEAPON_SKILL_NONE);
    if (skill < 0) st.Fail(" <- UNKNOWN WEAPON SKILL TYPE");
    else p.weaponSkill = skill;
    return true;
}

// CallAnimals[FEMALE] fills callAnimals[1]. A later statement for the same gender replaces the
// list, unlike CompatibleWeapons, which adds to it.
bool ReadCallAnimals(CProfileStatement& st, const char* keyword, CItemProfile& p) {
    if (!st.Indexed(keyword)) return false;
    static const char* const GENDERS[] = {"MALE", "FEMALE"};
    const int g = FindProfileName(st.index, GENDERS, 2);
    // Parsed into a local list first, so an empty one is reported without clearing what the record
    // already holds.
    std::vector<std::string> names;
    if (g < 0) st.Fail(std::string(" <- UNKNOWN ANIMAL GENDER (") + st.index + ")");
    else if (ParseStringList(st.value, names) < 1) st.Fail(" <- AT LEAST ONE ANIMAL IS REQUIRED");
    else p.callAnimals[g] = names;
    return true;
}

using P = CItemProfile;
// Keywords with a plain text value use the generic StringField; the others need a handler for an
// index, a list or a name lookup.
const CProfileKeyword<P> GENERAL_KEYS[] = {
    {"Name", StringField<&P::name>},
    {"Nickname", StringField<&P::nickname>},
    {"Category", StringField<&P::category>},
    {"Helper", StringField<&P::helper>},
    {"TPHelper", StringField<&P::tpHelper>},
    {"Comments", StringField<&P::comments>},
    {"File", ReadFileSlot},
    {"Anim", ReadAnimSlot},
    {"TPAnim", ReadTPAnimSlot},
    {"WeaponDrop", ReadWeaponDrop},
    {"WeaponEnergy", ReadWeaponEnergy},
    {"WeaponSkillBonus", ReadWeaponSkillBonus},
    {"HunterSkillBonus", ReadHunterSkillBonus},
    {"CompatibleWeapons", ReadCompatibleWeapons},
    {"", ReadNamedValue},
    {"Type", ReadType},
    {"WeaponSkill", ReadWeaponSkill},
    {"CallAnimals", ReadCallAnimals},
};

char* ParseItemGeneralStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, GENERAL_KEYS, *static_cast<CItemProfile*>(record));
}

int ParseItemSection(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    // SECTIONS has a single entry, so 0 is the one valid section number.
    if (section != 0) return 0;
    return reader.ParseSection(text, record, ParseItemGeneralStatement);
}

const CTextProfileReader::Section SECTIONS[] = {{"general", 0}};

// Built on the first call and then reused by both entry points. The count passed here must match
// the number of entries in SECTIONS.
CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 1, ParseItemSection);
    return reader;
}
}

int ReadItemProfile(const char* path, CItemProfile& profile, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &profile, disk, log);
}

int ReadItemProfileText(const char* name, const char* data, int size, CItemProfile& profile, CLog* log) {
    return Reader().ReadBuffer(name, data, size, &profile, log);
}
