#include "data/AnimalProfile.h"
#include <cmath>
#include <cstdint>
#include <string>
#include "data/ProfileStatement.h"
#include "engine/Strings.h"

const char* const ANIMAL_GENDER_NAMES[GENDER_COUNT] = {"MALE", "FEMALE"};
const char* const ANIMAL_ACTION_NAMES[ANIMAL_ACTION_COUNT] = {"WALK",   "TROT", "RUN",   "STOP",  "REST",
                                                              "EAT",    "ATTACK", "SWIM", "FLY", "FIGHT",
                                                              "DRINK",  "DIE",  "DIVE"};
const char* const ANIMAL_BEHAVIOUR_NAMES[BEHAVIOUR_COUNT] = {"ROAM", "REST", "EAT", "FUN", "FIGHT", "HUNT"};
const char* const ANIMAL_DAY_TIME_NAMES[DAY_PERIOD_COUNT] = {"dawn", "morn", "noon", "dusk"};
const char* const ANIMAL_SOUND_SLOT_NAMES[ANIMAL_SOUND_SLOT_COUNT] = {
    "SOUND_FALL_MOVE", "SOUND_FALL_STOP", "SOUND_SCREAM", "SOUND_RANDOM",
    "SOUND_EATING",    "SOUND_SHOT",      "SOUND_ALERT",  "SOUND_CALL_RESPOND"};
const char* const ANIMAL_DAMAGE_ZONE_NAMES[DAMAGE_ZONE_COUNT] = {"KILLZONE_INSTANTDEATH", "KILLZONE_RUNSSOME",
                                                                 "OUTKILLZONE_RUNSSOME", "OUTKILLZONE_INSTANTDEATH"};
const char* const ANIMAL_AVOID_WATER_NAMES[AVOID_WATER_COUNT] = {"ALWAYS", "NOT_ESCAPING", "ESCAPING", "NEVER"};
const char* const ANIMAL_AGENT_TYPE_NAMES[ANIMAL_AGENT_TYPE_COUNT] = {"Base", "Animal", "Hunter",
                                                                      "Bird", "Fish",   "Duck"};
const char* const HIT_AREA_NAMES[HIT_AREA_COUNT] = {"Head",     "Neck",     "Lungs",    "Abdomen",
                                                    "LFrontLeg", "RFrontLeg", "LBackLeg", "RBackLeg",
                                                    "Hindquarters", "Tail", "Ears", "Horns"};

namespace {
const char* const UNKNOWN_GENDER = " <- UNKNOWN GENDER";
const char* const MIN_ABOVE_MAX = " <- FIRST VALUE (MIN) CAN'T BE GREATER THAN SECOND (MAX)";

CAnimalProfile& Record(void* record) { return *static_cast<CAnimalProfile*>(record); }

int Gender(const char* name) { return FindProfileName(name, ANIMAL_GENDER_NAMES, GENDER_COUNT); }

// "key[gender] = text;" into one of two strings.
bool TryGenderString(CProfileStatement& st, const char* keyword, std::string* files) {
    if (!st.Indexed(keyword)) return false;
    const int g = Gender(st.index);
    if (g < 0) st.Fail(UNKNOWN_GENDER);
    else files[g] = st.value;
    return true;
}

// "key = a, b, ...;" replacing a list that needs at least one element.
bool TryNames(CProfileStatement& st, const char* keyword, std::vector<std::string>* list, const char* reason) {
    if (!st.Simple(keyword)) return false;
    if (ParseStringList(st.value, *list) < 1) st.Fail(reason);
    return true;
}

char* ParseAnimalGeneralStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.String("Name", &p.name) || st.String("CannotBeKilledMsg", &p.cannotBeKilledMsg) ||
        st.Real("MinWaterHeightAllowed", &p.minWaterHeightAllowed) ||
        st.Real("MinWaterHeightDesired", &p.minWaterHeightDesired) || st.Real("MinHeight", &p.minHeight) ||
        st.Real("MaxHeight", &p.maxHeight) || TryGenderString(st, "model", p.modelFiles) ||
        TryGenderString(st, "trophy", p.trophyFiles) || st.Boolean("CreateOnWater", &p.createOnWater) ||
        st.Boolean("RandomSoundOnlyMale", &p.randomSoundOnlyMale) ||
        st.Boolean("CallRespondSoundOnlyMale", &p.callRespondSoundOnlyMale))
        return st.Result();
    if (st.Indexed("file")) {
        const int slot = FindProfileName(st.index, ANIMAL_SOUND_SLOT_NAMES, ANIMAL_SOUND_SLOT_COUNT);
        if (slot < 0) st.Fail(std::string(" <- UNKNOWN FILE INDEX (") + st.index + ")");
        else p.soundFiles[slot] = st.value;
        return st.Result();
    }
    if (st.Indexed("damage")) {
        const int zone = FindProfileName(st.index, ANIMAL_DAMAGE_ZONE_NAMES, DAMAGE_ZONE_COUNT);
        if (zone < 0) st.Fail(std::string(" <- UNKNOWN DAMAGE INDEX (") + st.index + ")");
        else p.damage[zone] = ParseInteger(st.value);
        return st.Result();
    }
    if (TryGenderString(st, "icon", p.iconFiles) || TryGenderString(st, "iconglow", p.iconGlowFiles))
        return st.Result();
    return st.Unknown();
}

// Nearest integer, halves to even, kept in the int range.
int RoundCount(float value) {
    const double r = std::nearbyint(static_cast<double>(value));
    if (!(r > -2147483648.0)) return r != r ? 0 : INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int>(r);
}

char* ParseAnimalGroupingStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.Real("radius", &p.groupRadius) || st.String("NearbyMark", &p.nearbyMark)) return st.Result();
    if (!st.DoubleIndexed("group")) return st.Unknown();
    const int g = Gender(st.second);
    float values[2];
    if (g < 0) {
        st.Fail(UNKNOWN_GENDER);
    } else if (ParseRealList(st.value, values, 2, 2) != 2) {
        st.Fail(" <- TWO INTEGERS ARE REQUIRED AS ARGUMENT");
    } else if (values[0] > values[1]) {
        st.Fail(MIN_ABOVE_MAX);
    } else {
        CAnimalGroupEntry* entry = nullptr;
        for (CAnimalGroupEntry& e : p.groups)
            if (!entry && StrICmp(e.name.c_str(), st.index) == 0) entry = &e;
        if (!entry) {
            p.groups.emplace_back();
            entry = &p.groups.back();
            entry->name = st.index;
        }
        entry->minCount[g] = RoundCount(values[0]);
        entry->maxCount[g] = RoundCount(values[1]);
    }
    return st.Result();
}

char* ParseAnimalBehaviorStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.Simple("type")) {
        const int type = FindProfileName(st.value, ANIMAL_AGENT_TYPE_NAMES, ANIMAL_AGENT_TYPE_COUNT);
        if (type < 0) st.Fail(" <- UNKNOWN BEHAVIOR TYPE");
        else p.agentType = type;
        return st.Result();
    }
    if (st.Simple("AvoidWater")) {
        const int avoid = FindProfileName(st.value, ANIMAL_AVOID_WATER_NAMES, AVOID_WATER_COUNT);
        if (avoid < 0) st.Fail(" <- UNKNOWN AVOID WATER TYPE");
        else p.avoidWater = avoid;
        return st.Result();
    }
    for (int g = 0; g < GENDER_COUNT; ++g) {
        if (!st.DoubleIndexed(ANIMAL_GENDER_NAMES[g])) continue;
        const int t = FindProfileName(st.index, ANIMAL_DAY_TIME_NAMES, DAY_PERIOD_COUNT);
        const int b = FindProfileName(st.second, ANIMAL_BEHAVIOUR_NAMES, BEHAVIOUR_COUNT);
        float weight = 0.0f;
        if (t < 0)
            st.Fail(MakeNameListReason(" <- UNKNOWN DAY TIME (valid day times are: ", ANIMAL_DAY_TIME_NAMES,
                                       DAY_PERIOD_COUNT));
        else if (b < 0)
            st.Fail(MakeNameListReason(" <- UNKNOWN BEHAVIOR TYPE (valid behavior types are: ", ANIMAL_BEHAVIOUR_NAMES,
                                       BEHAVIOUR_COUNT));
        else if (ParseRealList(st.value, &weight, 1, 1) != 1)
            st.Fail(" <- ONE REAL VALUE REQUIRED AS ARGUMENT");
        else if (!(weight >= 0.0f && weight <= 1.0f))
            st.Fail(" <- ONLY VALUES BETWEEN 0.0 AND 1.0");
        else
            p.behaviourWeights[g][t][b] = weight;
        return st.Result();
    }
    if (TryNames(st, "fear", &p.fear, " <- AT LEAST ONE NAME IS REQUIRED") ||
        TryNames(st, "attack", &p.attack, " <- AT LEAST ONE NAME IS REQUIRED") ||
        st.Boolean("OnlyMaleAttacks", &p.onlyMaleAttacks) || st.Boolean("GroupAttack", &p.groupAttack))
        return st.Result();
    return st.Unknown();
}

// "key[gender] = min, max;" of a range; negative values refused when signed is false.
bool TryRange(CProfileStatement& st, const char* keyword, float* minimum, float* maximum, bool allowNegative) {
    if (!st.Indexed(keyword)) return false;
    const int g = Gender(st.index);
    float values[2];
    if (g < 0) st.Fail(UNKNOWN_GENDER);
    else if (ParseRealList(st.value, values, 2, 2) != 2) st.Fail(" <- TWO REAL VALUES REQUIRED AS ARGUMENT");
    else if (!allowNegative && !(values[0] >= 0.0f && values[1] >= 0.0f)) st.Fail(" <- ONLY VALUES ABOVE 0.0");
    else if (values[0] > values[1]) st.Fail(MIN_ABOVE_MAX);
    else {
        minimum[g] = values[0];
        maximum[g] = values[1];
    }
    return true;
}

char* ParseAnimalSizeStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (TryRange(st, "weight", p.weightMin, p.weightMax, false) || TryRange(st, "points", p.pointsMin, p.pointsMax, true))
        return st.Result();
    return st.Unknown();
}

char* ParseAnimalSensesStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.Real("Sight", &p.sight) || st.Real("Smell", &p.smell) || st.Real("Hearing", &p.hearing) ||
        st.Real("ViewAngle", &p.viewAngle))
        return st.Result();
    return st.Unknown();
}

char* ParseAnimalPhysicsStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.Real("MaxVelocity", &p.maxVelocity) || st.Real("Acceleration", &p.acceleration) ||
        st.Real("Friction", &p.friction) || st.Real("HorizCenter", &p.horizCenter) ||
        st.Real("VertCenter", &p.vertCenter) || st.Real("HeightAdjust", &p.heightAdjust) ||
        st.Real("RollFXFactor", &p.rollFXFactor) || st.Real("GroundAlignFactor", &p.groundAlignFactor) ||
        st.Real("MaxMoveAngle", &p.maxMoveAngle) || st.Boolean("AlignToGround", &p.alignToGround))
        return st.Result();
    return st.Unknown();
}

char* ParseAnimalTracksStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.Real("MinDropPerLoad", &p.minDropPerLoad) || st.Real("MaxDropPerLoad", &p.maxDropPerLoad) ||
        st.Real("MinDropMinutes", &p.minDropMinutes) || st.Real("MaxDropMinutes", &p.maxDropMinutes) ||
        TryNames(st, "FootstepMarks", &p.footstepMarks, " <- AT LEAST ONE FILENAME IS REQUIRED") ||
        st.String("FootstepSoundsFolder", &p.footstepSoundsFolder) ||
        st.Integer("FootstepSoundsVariations", &p.footstepSoundsVariations) ||
        TryNames(st, "DroppingFiles", &p.droppingFiles, " <- AT LEAST ONE FILENAME IS REQUIRED"))
        return st.Result();
    return st.Unknown();
}

char* ParseAnimalActionStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    const int a = reader.GetSectionSubIndex();
    CProfileStatement st(reader, text);
    if (a < 0 || a >= ANIMAL_ACTION_COUNT) return st.Unknown();
    CAnimalActionProfile& action = p.actions[a];
    if (st.Real("Speed", &action.speed) || st.Real("AnimFPS", &action.animFPS) || st.String("Dummy", &action.dummy) ||
        TryNames(st, "AnimFiles", &action.animFiles, " <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT"))
        return st.Result();
    if (st.Simple("footstepframes")) {
        float frames[32];
        const int n = ParseRealList(st.value, frames, 1, 32);
        if (n < 1) st.Fail(" <- AT LEAST ONE REAL VALUE IS REQUIRED (MAX IS 32 VALUES)");
        else action.footstepFrames.insert(action.footstepFrames.end(), frames, frames + n);
        return st.Result();
    }
    return st.Unknown();
}

char* ParseAnimalSkeletonStatement(CTextProfileReader& reader, void* record, char* text) {
    CAnimalProfile& p = Record(record);
    CProfileStatement st(reader, text);
    if (st.Real("MoveTailOnCurvesFactor", &p.moveTailOnCurvesFactor) ||
        st.Real("LookAtNeckFactor", &p.lookAtNeckFactor) || st.Real("LookAtHeadFactor", &p.lookAtHeadFactor) ||
        TryNames(st, "FatalAreas", &p.fatalAreas, " <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT"))
        return st.Result();
    if (st.Indexed("bones")) {
        const int area = FindProfileName(st.index, HIT_AREA_NAMES, HIT_AREA_COUNT);
        std::vector<std::string> names;
        if (area < 0)
            st.Fail(MakeNameListReason(" <- UNKNOWN SKELETON AREA AS INDEX (valid areas: ", HIT_AREA_NAMES, HIT_AREA_COUNT));
        else if (ParseStringList(st.value, names) < 1)
            st.Fail(" <- AT LEAST ONE BONE NAME IS REQUIRED AS ARGUMENT");
        else
            p.bones[area] = names;
        return st.Result();
    }
    return st.Unknown();
}

enum { SECTION_ACTION = 7 };

int ParseAnimalSection(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    static const CTextProfileReader::StatementParser PARSERS[] = {
        ParseAnimalGeneralStatement, ParseAnimalGroupingStatement, ParseAnimalBehaviorStatement,
        ParseAnimalSizeStatement,    ParseAnimalSensesStatement,   ParseAnimalPhysicsStatement,
        ParseAnimalTracksStatement,  ParseAnimalActionStatement,   ParseAnimalSkeletonStatement};
    if (section < 0 || section > 8) return 0;
    return reader.ParseSection(text, record, PARSERS[section]);
}

const CTextProfileReader::Section SECTIONS[] = {
    {"general", 0}, {"grouping", 0}, {"behavior", 0}, {"size", 0}, {"senses", 0}, {"physics", 0}, {"tracks", 0},
    {"action", 1, ANIMAL_ACTION_NAMES, ANIMAL_ACTION_COUNT}, {"skeleton", 0}};

CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 9, ParseAnimalSection);
    return reader;
}
}

int ReadAnimalProfile(const char* path, CAnimalProfile& profile, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &profile, disk, log);
}

int ReadAnimalProfileText(const char* name, const char* data, int size, CAnimalProfile& profile, CLog* log) {
    return Reader().ReadBuffer(name, data, size, &profile, log);
}
