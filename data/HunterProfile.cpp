/*
 * Fills one CHunterProfile from a text with General, Physics and Animation sections. The reader
 * calls ParseHunterSection with the section's position, which picks the statement parser; General
 * and Physics go through keyword tables, while Animation is matched by hand because its index
 * selects an array element. All sections write into the same caller-owned record. The model lists
 * of a General section are tied together by modelCount, which has to be reset before the section's
 * first statement is read.
 */
#include "data/HunterProfile.h"
#include "data/ProfileStatement.h"

// The position in this table is the index into animFPS and footsteps, so the order must follow the
// HUNTER_ANIM_ values.
const char* const HUNTER_ANIMATION_NAMES[HUNTER_ANIM_COUNT] = {"Walk", "Run",  "Crouch", "Stop",
                                                               "CrouchStop", "Turn", "Die"};
const char* const HUNTER_GENDER_NAMES[HUNTER_GENDER_COUNT] = {"Male", "Female"};

namespace {
CHunterProfile& Record(void* record) { return *static_cast<CHunterProfile*>(record); }

// The lists of one General section describe the same models: the first sets the count.
bool CheckModelCount(CProfileStatement& st, CHunterProfile& p, int count) {
    // With -1 any count is accepted and becomes the rule: three Names set modelCount to 3, and a
    // later list of two genders is then refused.
    if (p.modelCount == -1) {
        p.modelCount = count;
        return true;
    }
    if (count != p.modelCount) {
        st.Fail(" <- NUMBER OF ITEMS DOESN'T MATCH WITH PREVIOUS VARIABLES");
        return false;
    }
    return true;
}

bool TryModelNames(CProfileStatement& st, CHunterProfile& p, const char* keyword, std::vector<std::string>* list) {
    if (!st.Simple(keyword)) return false;
    const int n = ParseStringList(st.value, *list);
    // An empty list is reported without reaching the count check, so it cannot set modelCount and
    // the next list still can.
    if (n < 1) st.Fail(" <- AT LEAST ONE ITEM IS REQUIRED");
    else CheckModelCount(st, p, n);
    return true;
}

// Binds a list member at compile time, giving each list a handler with the plain signature that
// the keyword table needs.
template <auto Field>
bool ModelNames(CProfileStatement& st, const char* keyword, CHunterProfile& p) {
    return TryModelNames(st, p, keyword, &(p.*Field));
}

bool ReadGenders(CProfileStatement& st, const char* keyword, CHunterProfile& p) {
    if (!st.Simple(keyword)) return false;
    // The words go to a local list first because the record keeps gender indexes, Male as 0 and
    // Female as 1. The count is checked before the first index is stored, so a list of the wrong
    // length adds none.
    std::vector<std::string> names;
    const int n = ParseStringList(st.value, names);
    if (n < 1) {
        st.Fail(" <- AT LEAST ONE ITEM IS REQUIRED");
    } else if (CheckModelCount(st, p, n)) {
        for (const std::string& name : names) {
            const int g = FindProfileName(name.c_str(), HUNTER_GENDER_NAMES, HUNTER_GENDER_COUNT);
            if (g < 0) {
                st.Fail(" <- UNKNOWN GENDER");
                break;
            }
            p.genders.push_back(g);
        }
    }
    return true;
}

bool ReadHeights(CProfileStatement& st, const char* keyword, CHunterProfile& p) {
    if (!st.Simple(keyword)) return false;
    // The array size and the limit passed to ParseRealList must stay equal, or a long list could
    // run past the buffer.
    float values[64];
    const int n = ParseRealList(st.value, values, 1, 64);
    if (n < 1) st.Fail(" <- AT LEAST ONE REAL VALUE IS REQUIRED");
    else if (CheckModelCount(st, p, n)) p.heights.insert(p.heights.end(), values, values + n);
    return true;
}

using P = CHunterProfile;
const CProfileKeyword<P> GENERAL_KEYS[] = {
    {"Names", ModelNames<&P::names>},
    {"Folders", ModelNames<&P::folders>},
    {"FileBreath", ModelNames<&P::breathFiles>},
    {"CameraHeight", RealField<&P::cameraHeight>},
    {"MinTiredLag", RealField<&P::minTiredLag>},
    {"MaxTiredLag", RealField<&P::maxTiredLag>},
    {"MinRunningToTired", RealField<&P::minRunningToTired>},
    {"MaxRunningToTired", RealField<&P::maxRunningToTired>},
    {"RestMultiplier", RealField<&P::restMultiplier>},
    {"MaxWaterHeight", RealField<&P::maxWaterHeight>},
    {"MaxCrouchWaterHeight", RealField<&P::maxCrouchWaterHeight>},
    {"genders", ReadGenders},
    {"heights", ReadHeights},
};

const CProfileKeyword<P> PHYSICS_KEYS[] = {
    {"MaxVelocity", RealField<&P::maxVelocity>},
    {"Acceleration", RealField<&P::acceleration>},
    {"Friction", RealField<&P::friction>},
    {"HeightAdjust", RealField<&P::heightAdjust>},
    {"WalkSpeedFactor", RealField<&P::walkSpeedFactor>},
};

char* ParseHunterGeneralStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, GENERAL_KEYS, Record(record));
}

char* ParseHunterPhysicsStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, PHYSICS_KEYS, Record(record));
}

// Both keywords take an animation name as index. FPS[CrouchStop] = 12 sets animFPS[4] to 12,
// replacing an earlier value, while Footsteps values are added to the end of that animation's
// list.
char* ParseHunterAnimationStatement(CTextProfileReader& reader, void* record, char* text) {
    CHunterProfile& p = Record(record);
    CProfileStatement st(reader, text);
    const bool fps = st.Indexed("FPS");
    // Footsteps is tried only when FPS did not match; past this line st.index holds the animation
    // name for either keyword.
    if (!fps && !st.Indexed("Footsteps")) return st.Unknown();
    const int a = FindProfileName(st.index, HUNTER_ANIMATION_NAMES, HUNTER_ANIM_COUNT);
    if (a < 0) {
        st.Fail(MakeNameListReason(" <- UNKNOWN ANIMATION NAME (valid animations are: ", HUNTER_ANIMATION_NAMES,
                                   HUNTER_ANIM_COUNT));
    } else if (fps) {
        st.RealValue(&p.animFPS[a]);
    } else {
        float frames[32];
        const int n = ParseRealList(st.value, frames, 1, 32);
        if (n < 1) st.Fail(" <- AT LEAST ONE REAL VALUE IS REQUIRED (MAX IS 32 VALUES)");
        else p.footsteps[a].insert(p.footsteps[a].end(), frames, frames + n);
    }
    return st.Result();
}

int ParseHunterSection(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    // In the same order as SECTIONS, since the section number indexes both. A new section needs an
    // entry in each, a higher bound in the check below and a higher count in Reader().
    static const CTextProfileReader::StatementParser PARSERS[] = {
        ParseHunterGeneralStatement, ParseHunterPhysicsStatement, ParseHunterAnimationStatement};
    if (section < 0 || section > 2) return 0;
    // Each General section starts its own count, so its first list is not compared with one from
    // an earlier section.
    if (section == 0) Record(record).modelCount = -1;
    return reader.ParseSection(text, record, PARSERS[section]);
}

const CTextProfileReader::Section SECTIONS[] = {{"General", 0}, {"Physics", 0}, {"Animation", 0}};

CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 3, ParseHunterSection);
    return reader;
}
}

int ReadHunterProfile(const char* path, CHunterProfile& profile, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &profile, disk, log);
}

int ReadHunterProfileText(const char* name, const char* data, int size, CHunterProfile& profile, CLog* log) {
    return Reader().ReadBuffer(name, data, size, &profile, log);
}
