/*
 * Reads the text profile of one species into a CAnimalProfile. A section's statement parser wraps
 * the text in a CProfileStatement and passes it, with a table of keywords and handler functions,
 * to ParseKeywords. Template handlers store plain fields through member pointers, while the Read
 * and Try functions deal with indexes, lists and checked ranges. Such a handler returns false when
 * the statement is not of its form, and true once it is, even if the value was refused with Fail.
 * Name tables turn words into array indexes, so their order has to follow the enums in the header.
 */
#include "data/AnimalProfile.h"
#include <cmath>
#include <cstdint>
#include <string>
#include "data/ProfileStatement.h"
#include "engine/Strings.h"

// The position is the gender index of every two-element array in the profile: "FEMALE" selects
// element 1.
const char* const ANIMAL_GENDER_NAMES[GENDER_COUNT] = {"MALE", "FEMALE"};
// Also the index names of the "action" section: "ATTACK" is at position 6, so the statements below
// it fill actions[6].
const char* const ANIMAL_ACTION_NAMES[ANIMAL_ACTION_COUNT] = {"WALK",   "TROT", "RUN",   "STOP",  "REST",
                                                              "EAT",    "ATTACK", "SWIM", "FLY", "FIGHT",
                                                              "DRINK",  "DIE",  "DIVE"};
// Last index of behaviourWeights; the day times below give the middle one.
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
// The position selects the bone list of an area: "Tail" is 9 and belongs to bones[9].
const char* const HIT_AREA_NAMES[HIT_AREA_COUNT] = {"Head",     "Neck",     "Lungs",    "Abdomen",
                                                    "LFrontLeg", "RFrontLeg", "LBackLeg", "RBackLeg",
                                                    "Hindquarters", "Tail", "Ears", "Horns"};

namespace {
const char* const UNKNOWN_GENDER = " <- UNKNOWN GENDER";
const char* const MIN_ABOVE_MAX = " <- FIRST VALUE (MIN) CAN'T BE GREATER THAN SECOND (MAX)";

// The cast is unchecked. It holds because both read functions at the end of the file pass the
// address of a CAnimalProfile.
CAnimalProfile& Record(void* record) { return *static_cast<CAnimalProfile*>(record); }

// Gives 0 or 1, or a negative number for an unknown name, which callers have to rule out before
// indexing with it.
int Gender(const char* name) { return FindProfileName(name, ANIMAL_GENDER_NAMES, GENDER_COUNT); }

// "key[gender] = text;" into one of two strings.
bool TryGenderString(CProfileStatement& st, const char* keyword, std::string* files) {
    if (!st.Indexed(keyword)) return false;
    const int g = Gender(st.index);
    if (g < 0) st.Fail(UNKNOWN_GENDER);
    else files[g] = st.value;
    // True even after a failure: the keyword was this one, and its error has already been
    // recorded.
    return true;
}

// The field is a template argument, so each use becomes a plain function with the signature the
// keyword tables hold. It must name an array of two strings, one per gender.
template <auto Field>
bool GenderStrings(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    return TryGenderString(st, keyword, p.*Field);
}

// These messages are named arrays because a string literal can't be a template argument, and
// NameListField takes its message as one.
constexpr char NAME_REQUIRED[] = " <- AT LEAST ONE NAME IS REQUIRED";
constexpr char FILENAME_REQUIRED[] = " <- AT LEAST ONE FILENAME IS REQUIRED";
constexpr char STRING_REQUIRED[] = " <- AT LEAST ONE STRING IS REQUIRED AS ARGUMENT";

// With the index "SOUND_SHOT" the slot is 5 and the text goes to soundFiles[5]. A repeated
// statement replaces the earlier file name.
bool ReadSoundFile(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.Indexed(keyword)) return false;
    const int slot = FindProfileName(st.index, ANIMAL_SOUND_SLOT_NAMES, ANIMAL_SOUND_SLOT_COUNT);
    if (slot < 0) st.Fail(std::string(" <- UNKNOWN FILE INDEX (") + st.index + ")");
    else p.soundFiles[slot] = st.value;
    return true;
}

// The index "KILLZONE_RUNSSOME" gives zone 1, so the integer is stored in damage[1]. An unknown
// zone leaves all four numbers as they were.
bool ReadDamage(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.Indexed(keyword)) return false;
    const int zone = FindProfileName(st.index, ANIMAL_DAMAGE_ZONE_NAMES, DAMAGE_ZONE_COUNT);
    if (zone < 0) st.Fail(std::string(" <- UNKNOWN DAMAGE INDEX (") + st.index + ")");
    else p.damage[zone] = ParseInteger(st.value);
    return true;
}

using P = CAnimalProfile;
const CProfileKeyword<P> GENERAL_KEYS[] = {
    {"Name", StringField<&P::name>},
    {"CannotBeKilledMsg", StringField<&P::cannotBeKilledMsg>},
    {"MinWaterHeightAllowed", RealField<&P::minWaterHeightAllowed>},
    {"MinWaterHeightDesired", RealField<&P::minWaterHeightDesired>},
    {"MinHeight", RealField<&P::minHeight>},
    {"MaxHeight", RealField<&P::maxHeight>},
    {"model", GenderStrings<&P::modelFiles>},
    {"trophy", GenderStrings<&P::trophyFiles>},
    {"CreateOnWater", BooleanField<&P::createOnWater>},
    {"RandomSoundOnlyMale", BooleanField<&P::randomSoundOnlyMale>},
    {"CallRespondSoundOnlyMale", BooleanField<&P::callRespondSoundOnlyMale>},
    {"file", ReadSoundFile},
    {"damage", ReadDamage},
    {"icon", GenderStrings<&P::iconFiles>},
    {"iconglow", GenderStrings<&P::iconGlowFiles>},
};

char* ParseAnimalGeneralStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, GENERAL_KEYS, Record(record));
}

// Nearest integer, halves to even, kept in the int range.
int RoundCount(float value) {
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. Every float fits a double
    // exactly, so widening adds no error before the limits are compared.
    const double r = std::nearbyint(static_cast<double>(value));
    // The negated comparison also catches NaN, for which every ordered comparison is false; r != r
    // then tells it apart and gives 0.
    if (!(r > -2147483648.0)) return r != r ? 0 : INT32_MIN;
    // The limits have to be tested before the cast, since converting a double outside the int
    // range is undefined behaviour.
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int>(r);
}

// The first index is the group's name and the second the gender. The two genders of a group come
// in separate statements, which meet in one entry through that name.
bool ReadGroup(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.DoubleIndexed(keyword)) return false;
    const int g = Gender(st.second);
    float values[2];
    if (g < 0) {
        st.Fail(UNKNOWN_GENDER);
    } else if (ParseRealList(st.value, values, 2, 2) != 2) {
        st.Fail(" <- TWO INTEGERS ARE REQUIRED AS ARGUMENT");
    } else if (values[0] > values[1]) {
        st.Fail(MIN_ABOVE_MAX);
    } else {
        // Looked up only after all checks have passed, so a refused statement never leaves an
        // empty group behind.
        CAnimalGroupEntry* entry = nullptr;
        for (CAnimalGroupEntry& e : p.groups)
            if (!entry && StrICmp(e.name.c_str(), st.index) == 0) entry = &e;
        if (!entry) {
            p.groups.emplace_back();
            // Taken after emplace_back, because growing the vector may move its entries; nothing
            // is added afterwards, so the pointer stays valid for the writes below.
            entry = &p.groups.back();
            entry->name = st.index;
        }
        // Only the named gender is written. For a new group, MALE with 1, 3 gives males 1 to 3 and
        // leaves females at 0 to 0; a later FEMALE statement fills the other half, and a repeated
        // one overwrites its own numbers.
        entry->minCount[g] = RoundCount(values[0]);
        entry->maxCount[g] = RoundCount(values[1]);
    }
    return true;
}

const CProfileKeyword<P> GROUPING_KEYS[] = {
    {"radius", RealField<&P::groupRadius>},
    {"NearbyMark", StringField<&P::nearbyMark>},
    {"group", ReadGroup},
};

char* ParseAnimalGroupingStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, GROUPING_KEYS, Record(record));
}

// An unknown name leaves agentType alone, so without a valid statement it keeps its initial
// ANIMAL_AGENT_TYPE_COUNT, which no name in the table can produce.
bool ReadAgentType(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.Simple(keyword)) return false;
    const int type = FindProfileName(st.value, ANIMAL_AGENT_TYPE_NAMES, ANIMAL_AGENT_TYPE_COUNT);
    if (type < 0) st.Fail(" <- UNKNOWN BEHAVIOR TYPE");
    else p.agentType = type;
    return true;
}

bool ReadAvoidWater(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.Simple(keyword)) return false;
    const int avoid = FindProfileName(st.value, ANIMAL_AVOID_WATER_NAMES, AVOID_WATER_COUNT);
    if (avoid < 0) st.Fail(" <- UNKNOWN AVOID WATER TYPE");
    else p.avoidWater = avoid;
    return true;
}

// "MALE[time][behaviour] = weight;" and the same for FEMALE: the keyword is the gender.
bool ReadBehaviourWeight(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.DoubleIndexed(keyword)) return false;
    // Not checked below, because this handler is listed only under "MALE" and "FEMALE". A table
    // row with another keyword would give a negative index.
    const int g = Gender(keyword);
    const int t = FindProfileName(st.index, ANIMAL_DAY_TIME_NAMES, DAY_PERIOD_COUNT);
    const int b = FindProfileName(st.second, ANIMAL_BEHAVIOUR_NAMES, BEHAVIOUR_COUNT);
    // Parsed into a local first, so that a value outside the range never reaches the table of
    // weights.
    float weight = 0.0f;
    // The first failing check gives the message, so a wrong day time hides a wrong behaviour. The
    // range test is negated so that NaN is refused too. MALE[dusk][EAT] with 0.5 sets
    // behaviourWeights[0][3][2].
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
    // Nothing here makes the weights of a day time add up to 1; each is only held between 0 and 1.
    return true;
}

const CProfileKeyword<P> BEHAVIOR_KEYS[] = {
    {"type", ReadAgentType},
    {"AvoidWater", ReadAvoidWater},
    {"MALE", ReadBehaviourWeight},
    {"FEMALE", ReadBehaviourWeight},
    {"fear", NameListField<&P::fear, NAME_REQUIRED>},
    {"attack", NameListField<&P::attack, NAME_REQUIRED>},
    {"OnlyMaleAttacks", BooleanField<&P::onlyMaleAttacks>},
    {"GroupAttack", BooleanField<&P::groupAttack>},
};

char* ParseAnimalBehaviorStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, BEHAVIOR_KEYS, Record(record));
}

// "key[gender] = min, max;" of a range; negative values refused when signed is false.
bool TryRange(CProfileStatement& st, const char* keyword, float* minimum, float* maximum, bool allowNegative) {
    if (!st.Indexed(keyword)) return false;
    const int g = Gender(st.index);
    float values[2];
    // The gender is checked first, as it becomes the array index. Two numbers are needed, equal
    // ones are allowed, and 0 passes the sign test; that test is negated, so NaN is refused there
    // as well.
    if (g < 0) st.Fail(UNKNOWN_GENDER);
    else if (ParseRealList(st.value, values, 2, 2) != 2) st.Fail(" <- TWO REAL VALUES REQUIRED AS ARGUMENT");
    else if (!allowNegative && !(values[0] >= 0.0f && values[1] >= 0.0f)) st.Fail(" <- ONLY VALUES ABOVE 0.0");
    else if (values[0] > values[1]) st.Fail(MIN_ABOVE_MAX);
    else {
        // Both ends are stored together after all checks, so a refused statement cannot leave a
        // new minimum beside an old maximum.
        minimum[g] = values[0];
        maximum[g] = values[1];
    }
    return true;
}

// Binds a pair of per-gender arrays and the sign rule at compile time, which leaves the plain
// handler signature that the table needs.
template <auto Minimum, auto Maximum, bool AllowNegative>
bool RangeField(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    return TryRange(st, keyword, p.*Minimum, p.*Maximum, AllowNegative);
}

// Weights have to be 0 or more, while points may be negative; for both, the minimum may not exceed
// the maximum.
const CProfileKeyword<P> SIZE_KEYS[] = {
    {"weight", RangeField<&P::weightMin, &P::weightMax, false>},
    {"points", RangeField<&P::pointsMin, &P::pointsMax, true>},
};

const CProfileKeyword<P> SENSES_KEYS[] = {
    {"Sight", RealField<&P::sight>},
    {"Smell", RealField<&P::smell>},
    {"Hearing", RealField<&P::hearing>},
    {"ViewAngle", RealField<&P::viewAngle>},
};

const CProfileKeyword<P> PHYSICS_KEYS[] = {
    {"MaxVelocity", RealField<&P::maxVelocity>},
    {"Acceleration", RealField<&P::acceleration>},
    {"Friction", RealField<&P::friction>},
    {"HorizCenter", RealField<&P::horizCenter>},
    {"VertCenter", RealField<&P::vertCenter>},
    {"HeightAdjust", RealField<&P::heightAdjust>},
    {"RollFXFactor", RealField<&P::rollFXFactor>},
    {"GroundAlignFactor", RealField<&P::groundAlignFactor>},
    {"MaxMoveAngle", RealField<&P::maxMoveAngle>},
    {"AlignToGround", BooleanField<&P::alignToGround>},
};

const CProfileKeyword<P> TRACKS_KEYS[] = {
    {"MinDropPerLoad", RealField<&P::minDropPerLoad>},
    {"MaxDropPerLoad", RealField<&P::maxDropPerLoad>},
    {"MinDropMinutes", RealField<&P::minDropMinutes>},
    {"MaxDropMinutes", RealField<&P::maxDropMinutes>},
    {"FootstepMarks", NameListField<&P::footstepMarks, FILENAME_REQUIRED>},
    {"FootstepSoundsFolder", StringField<&P::footstepSoundsFolder>},
    {"FootstepSoundsVariations", IntegerField<&P::footstepSoundsVariations>},
    {"DroppingFiles", NameListField<&P::droppingFiles, FILENAME_REQUIRED>},
};

bool ReadFootstepFrames(CProfileStatement& st, const char* keyword, CAnimalActionProfile& action) {
    if (!st.Simple(keyword)) return false;
    // Room for the 32 values that are passed to ParseRealList as the upper limit; the two numbers
    // have to change together.
    float frames[32];
    const int n = ParseRealList(st.value, frames, 1, 32);
    // Frames are appended, not replaced: a statement with 4, 12 followed by one with 20 leaves
    // three frames. Most other fields keep just the last statement, so a long list can be split
    // over several lines here.
    if (n < 1) st.Fail(" <- AT LEAST ONE REAL VALUE IS REQUIRED (MAX IS 32 VALUES)");
    else action.footstepFrames.insert(action.footstepFrames.end(), frames, frames + n);
    return true;
}

using A = CAnimalActionProfile;
// These handlers fill a CAnimalActionProfile, not the whole profile; ParseAnimalActionStatement
// chooses which of the 13 receives the values.
const CProfileKeyword<A> ACTION_KEYS[] = {
    {"Speed", RealField<&A::speed>},
    {"AnimFPS", RealField<&A::animFPS>},
    {"Dummy", StringField<&A::dummy>},
    {"AnimFiles", NameListField<&A::animFiles, STRING_REQUIRED>},
    {"footstepframes", ReadFootstepFrames},
};

bool ReadSkeletonBones(CProfileStatement& st, const char* keyword, CAnimalProfile& p) {
    if (!st.Indexed(keyword)) return false;
    const int area = FindProfileName(st.index, HIT_AREA_NAMES, HIT_AREA_COUNT);
    // The names are gathered in a local list, so a failed statement keeps the bones the area
    // already had; a good one replaces them entirely.
    std::vector<std::string> names;
    if (area < 0)
        st.Fail(MakeNameListReason(" <- UNKNOWN SKELETON AREA AS INDEX (valid areas: ", HIT_AREA_NAMES, HIT_AREA_COUNT));
    else if (ParseStringList(st.value, names) < 1)
        st.Fail(" <- AT LEAST ONE BONE NAME IS REQUIRED AS ARGUMENT");
    else
        p.bones[area] = names;
    return true;
}

const CProfileKeyword<P> SKELETON_KEYS[] = {
    {"MoveTailOnCurvesFactor", RealField<&P::moveTailOnCurvesFactor>},
    {"LookAtNeckFactor", RealField<&P::lookAtNeckFactor>},
    {"LookAtHeadFactor", RealField<&P::lookAtHeadFactor>},
    {"FatalAreas", NameListField<&P::fatalAreas, STRING_REQUIRED>},
    {"bones", ReadSkeletonBones},
};

char* ParseAnimalSizeStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, SIZE_KEYS, Record(record));
}

char* ParseAnimalSensesStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, SENSES_KEYS, Record(record));
}

char* ParseAnimalPhysicsStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, PHYSICS_KEYS, Record(record));
}

char* ParseAnimalTracksStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, TRACKS_KEYS, Record(record));
}

char* ParseAnimalActionStatement(CTextProfileReader& reader, void* record, char* text) {
    // The reader keeps the index of the current section: under the action "RUN" it is 2, and the
    // statement goes to actions[2].
    const int a = reader.GetSectionSubIndex();
    CProfileStatement st(reader, text);
    // Has to come before the actions array is indexed. ANIMAL_ACTION_COUNT itself, which also
    // stands for no action, is refused here too.
    if (a < 0 || a >= ANIMAL_ACTION_COUNT) return st.Unknown();
    return ParseKeywords(st, ACTION_KEYS, Record(record).actions[a]);
}

char* ParseAnimalSkeletonStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, SKELETON_KEYS, Record(record));
}

enum { SECTION_ACTION = 7 };

// One function serves all nine sections; the number picks the statement parser, and a number
// outside 0 to 8 parses nothing and returns 0.
int ParseAnimalSection(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    // Same order as SECTIONS: "tracks" is 6 and "skeleton" is 8. A section inserted in one list
    // alone would send its statements to the wrong parser.
    static const CTextProfileReader::StatementParser PARSERS[] = {
        ParseAnimalGeneralStatement, ParseAnimalGroupingStatement, ParseAnimalBehaviorStatement,
        ParseAnimalSizeStatement,    ParseAnimalSensesStatement,   ParseAnimalPhysicsStatement,
        ParseAnimalTracksStatement,  ParseAnimalActionStatement,   ParseAnimalSkeletonStatement};
    if (section < 0 || section > 8) return 0;
    return reader.ParseSection(text, record, PARSERS[section]);
}

// Only "action" carries a table of index names, since it is the one section whose statements go to
// a numbered part of the profile.
const CTextProfileReader::Section SECTIONS[] = {
    {"general", 0}, {"grouping", 0}, {"behavior", 0}, {"size", 0}, {"senses", 0}, {"physics", 0}, {"tracks", 0},
    {"action", 1, ANIMAL_ACTION_NAMES, ANIMAL_ACTION_COUNT}, {"skeleton", 0}};

// Built on the first call and kept for all later profiles. The 9 has to match the number of
// entries in SECTIONS.
CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 9, ParseAnimalSection);
    return reader;
}
}

// The profile is not emptied first. Reading into one already filled would append footstep frames
// to the old ones and keep earlier groups, so a fresh CAnimalProfile is needed for a clean result.
int ReadAnimalProfile(const char* path, CAnimalProfile& profile, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &profile, disk, log);
}

int ReadAnimalProfileText(const char* name, const char* data, int size, CAnimalProfile& profile, CLog* log) {
    return Reader().ReadBuffer(name, data, size, &profile, log);
}
