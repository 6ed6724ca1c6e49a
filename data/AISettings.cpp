/*
 * Fills the flat value array of CAISettings from a text with four sections. The shared reader
 * hands a section to ParseAISettingsSection, which chooses a statement parser by section number;
 * that parser looks the keyword up in its own table of names and value indexes. Sight and hearing
 * also take an indexed keyword, whose name picks one slot in a run of neighbouring values. The
 * settings travel through the reader as an untyped record, and tables, enum and sections are tied
 * together only by position and number, so they have to change together.
 */
#include "data/AISettings.h"
#include "data/ProfileStatement.h"

// The position of a name is added to AI_MOVER_RADIUS: "TROTTING" is 2, so its radius goes to
// values[20].
const char* const AI_MOVER_STATE_NAMES[MOVER_STATE_COUNT] = {"STOPPED", "WALKING", "TROTTING", "RUNNING"};
// Positions are offsets from AI_SOUND_RADIUS: "FALL" is 3 and fills values[34], "HUNTER_START" is
// 10 and fills values[41], the last slot before AI_SMELL_RADIUS. A twelfth name would run into the
// smell values unless the enum moved too.
const char* const AI_SOUND_TYPE_NAMES[AI_SOUND_TYPE_COUNT] = {
    "WALK_FOOTSTEP", "TROT_FOOTSTEP", "RUN_FOOTSTEP", "FALL", "JUMP", "WEAPON_FIRE",
    "WEAPON_RELOAD", "WEAPON_DRY", "VEHICLE", "BULLET_HIT", "HUNTER_START",
};

namespace {
struct CKeyword {
    const char* name;
    int index;
};

// The indexes are written out by hand and have to equal the AI_ constants in the header;
// renumbering the enum does not change them here.
const CKeyword GENERAL_KEYS[] = {
    {"MinAttentionFactor", 0}, {"MaxAttentionFactor", 1}, {"AttentionChangeMinTime", 2},
    {"AttentionChangeMaxTime", 3}, {"EscapeMinTime", 4}, {"EscapeMaxTime", 5}, {"AttackMinTime", 6},
    {"AttackMaxTime", 7}, {"BuildPathLookAheadDist", 8}, {"PredatorAttackMinDist", 9},
    {"WoundedPredatorAttackHunterDist", 10}, {"ExpertGroupCreationChance", 11},
    {"ExpertPercentageOfBiggerAnimals", 12}, {"ExpertBiggerAnimalsMaxIncrease", 13},
};
// Indexes 18 to 21 are left out because the indexed "MoverRadius" statement fills them.
const CKeyword SIGHT_KEYS[] = {
    {"MoverRadiusStealth", 14}, {"CrouchedFactor", 15}, {"FullEscapeRadiusFactor", 16},
    {"ExpertModeSightRadiusBoost", 17},
};
// "CrouchedFactor" and "FullEscapeRadiusFactor" are sight keywords as well. The section decides
// which table is searched, so "CrouchedFactor" means 15 under Sight and 24 here.
const CKeyword HEARING_KEYS[] = {
    {"SoundRadiusStealth", 23}, {"CrouchedFactor", 24}, {"PredatorSoundDelay", 25}, {"PanicModeMinTime", 26},
    {"PanicModeMaxTime", 27}, {"FullEscapeRadiusFactor", 28}, {"SoundSpeed", 29},
    {"ExpertModeSoundRadiusBoost", 30},
};
const CKeyword SMELL_KEYS[] = {
    {"SmellRadius", 42}, {"ScentKillerFactor", 43}, {"ScentKillerTime", 44}, {"SmellRadiusWindInfluence", 45},
    {"PredatorSmellDelay", 46}, {"PanicModeMinTime", 47}, {"PanicModeMaxTime", 48},
    {"FullEscapeRadiusFactor", 49}, {"ExpertModeSmellRadiusBoost", 50},
};

// The array length is deduced from the table, so a row can be added without touching a count.
// False means that no row took the statement, and the caller may still try another form of it.
template <size_t N>
bool TryKeys(CProfileStatement& st, const CKeyword (&keys)[N], CAISettings& settings) {
    for (const CKeyword& key : keys)
        if (st.Real(key.name, &settings.values[key.index])) return true;
    return false;
}

char* ParseAIGeneralStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    if (TryKeys(st, GENERAL_KEYS, *static_cast<CAISettings*>(record))) return st.Result();
    return st.Unknown();
}

char* ParseAISightStatement(CTextProfileReader& reader, void* record, char* text) {
    CAISettings& settings = *static_cast<CAISettings*>(record);
    CProfileStatement st(reader, text);
    if (TryKeys(st, SIGHT_KEYS, settings)) return st.Result();
    // Reached only when no plain keyword matched, so "MoverRadiusStealth" has already been dealt
    // with by the table.
    if (st.Indexed("MoverRadius")) {
        const int state = FindProfileName(st.index, AI_MOVER_STATE_NAMES, MOVER_STATE_COUNT);
        if (state < 0)
            st.Fail(MakeNameListReason(" <- UNKNOWN MOVER STATUS (valid mover status are: ", AI_MOVER_STATE_NAMES,
                                       MOVER_STATE_COUNT));
        else
            st.RealValue(&settings.values[AI_MOVER_RADIUS + state]);
        // The keyword was recognised, so a bad state name or value ends here with its own message
        // and does not go on to Unknown().
        return st.Result();
    }
    return st.Unknown();
}

char* ParseAIHearingStatement(CTextProfileReader& reader, void* record, char* text) {
    CAISettings& settings = *static_cast<CAISettings*>(record);
    CProfileStatement st(reader, text);
    if (TryKeys(st, HEARING_KEYS, settings)) return st.Result();
    if (st.Indexed("SoundRadius")) {
        // With "VEHICLE" as the index, type is 8 and the value goes to values[39]. A negative type
        // must not reach that sum, since it would overwrite one of the hearing values below.
        const int type = FindProfileName(st.index, AI_SOUND_TYPE_NAMES, AI_SOUND_TYPE_COUNT);
        if (type < 0)
            st.Fail(MakeNameListReason(" <- UNKNOWN SOUND TYPE (valid sound types are: ", AI_SOUND_TYPE_NAMES,
                                       AI_SOUND_TYPE_COUNT));
        else
            st.RealValue(&settings.values[AI_SOUND_RADIUS + type]);
        return st.Result();
    }
    return st.Unknown();
}

char* ParseAISmellStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    if (TryKeys(st, SMELL_KEYS, *static_cast<CAISettings*>(record))) return st.Result();
    return st.Unknown();
}

int ParseAISettingsSection(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    static const CTextProfileReader::StatementParser PARSERS[] = {ParseAIGeneralStatement, ParseAISightStatement,
                                                                  ParseAIHearingStatement, ParseAISmellStatement};
    // Keeps the section number inside the four entries of PARSERS; for any other number nothing is
    // parsed and 0 is returned.
    if (section < 0 || section > 3) return 0;
    return reader.ParseSection(text, record, PARSERS[section]);
}

// The position here is the section number, so "Hearing" as number 2 has to meet
// ParseAIHearingStatement at PARSERS[2].
const CTextProfileReader::Section SECTIONS[] = {{"General", 0}, {"Sight", 0}, {"Hearing", 0}, {"Smell", 0}};

CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 4, ParseAISettingsSection);
    return reader;
}
}

// The address has to be that of a CAISettings, because the statement parsers cast the record
// straight back to that type.
int ReadAISettingsProfile(const char* path, CAISettings& settings, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &settings, disk, log);
}

int ReadAISettingsProfileText(const char* name, const char* data, int size, CAISettings& settings, CLog* log) {
    return Reader().ReadBuffer(name, data, size, &settings, log);
}
