// Feeds any bytes to the text-profile reader through a small profile kind that uses every
// statement form and value kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "data/TextProfile.h"
#include "engine/Log.h"

namespace {
// Holds what the statement parsers below store. Each reader gets a fresh one per input, so no
// parsed value carries over from one input to the next.
struct Record {
    std::string name;
    float speed = 0;
    int count = 0, flag = 0;
    float list[4] = {};
    std::vector<std::string> names;
    std::string model[2];
    float weight[2][2] = {};
    float action[2] = {};
};

const char* const genders[] = {"MALE", "FEMALE"};
const char* const actions[] = {"WALK", "RUN"};

// The cast holds because both ReadBuffer calls pass the address of a Record as the untyped
// pointer.
Record& R(void* record) { return *static_cast<Record*>(record); }

// Tries the statement forms in turn and returns the position handed back by the one that matched.
// Null means failure, and an error is set on the reader before it is returned.
char* Statement(CTextProfileReader& reader, void* record, char* st) {
    char value[PROFILE_VALUE_MAX + 1], first[PROFILE_NAME_MAX + 1], second[PROFILE_NAME_MAX + 1];
    char* next;
    if ((next = ParseStatement(st, "name", value))) { R(record).name = value; return next; }
    if ((next = ParseStatement(st, "speed", value))) { ParseReal(value, &R(record).speed); return next; }
    if ((next = ParseStatement(st, "count", value))) { R(record).count = ParseInteger(value); return next; }
    if ((next = ParseStatement(st, "flag", value))) {
        if (!ParseBoolean(value, &R(record).flag)) { reader.SetError(st, " <- USE \"TRUE\" OR \"FALSE\"."); return nullptr; }
        return next;
    }
    // The 4 is the length of Record::list, so the two must change together.
    if ((next = ParseStatement(st, "list", value))) {
        if (ParseRealList(value, R(record).list, 1, 4) < 0) { reader.SetError(st, " <- BAD LIST"); return nullptr; }
        return next;
    }
    if ((next = ParseStatement(st, "names", value))) {
        if (!ParseStringList(value, R(record).names)) { reader.SetError(st, " <- NO NAMES"); return nullptr; }
        return next;
    }
    // The subscript's place in genders is also the index into model: FEMALE gives g = 1 and fills
    // model[1]. A negative g must be turned away before the write.
    if ((next = ParseIndexedStatement(st, "model", value, first))) {
        const int g = FindProfileName(first, genders, 2);
        if (g < 0) { reader.SetError(st, MakeNameListReason(" <- UNKNOWN GENDER (", genders, 2).c_str()); return nullptr; }
        R(record).model[g] = value;
        return next;
    }
    if ((next = ParseDoubleIndexedStatement(st, "weight", value, first, second))) {
        const int a = FindProfileName(first, genders, 2), b = FindProfileName(second, genders, 2);
        if (a < 0 || b < 0) { reader.SetError(st, " <- UNKNOWN GENDER"); return nullptr; }
        ParseReal(value, &R(record).weight[a][b]);
        return next;
    }
    reader.SetUnknownVariable(st);
    return nullptr;
}

// The section's own subscript, not the statement's, picks the slot: speed in a RUN section goes to
// action[1]. With an index outside 0 to 1 the statement is still consumed, but its value is
// dropped.
char* ActionStatement(CTextProfileReader& reader, void* record, char* st) {
    char value[PROFILE_VALUE_MAX + 1];
    if (char* next = ParseStatement(st, "speed", value)) {
        const int i = reader.GetSectionSubIndex();
        if (i >= 0 && i < 2) ParseReal(value, &R(record).action[i]);
        return next;
    }
    reader.SetUnknownVariable(st);
    return nullptr;
}

// 2 is the place of "action" in sections. The loose table stops at 1, so its sections go to
// Statement.
int Section(CTextProfileReader& reader, void* record, char* text, int section, const char*) {
    return reader.ParseSection(text, record, section == 2 ? ActionStatement : Statement);
}

const CTextProfileReader::Section sections[] = {{"general", 0}, {"other", 0}, {"action", 1, actions, 2}};
const CTextProfileReader::Section loose[] = {{"general", 0}, {"any", 1}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 1 << 20 is 1048576 bytes, which also keeps the casts to int below exact.
    if (size > 1 << 20) return 0;
    static CLog log;
    static bool once = [] { log.SetOutputMode(LOG_TO_BUFFER); return true; }();
    (void)once;
    // Both readers live across inputs, so ReadBuffer has to start properly from whatever state the
    // last input left.
    static CTextProfileReader reader(sections, 3, Section);
    static CTextProfileReader looseReader(loose, 2, Section);
    Record record;
    reader.ReadBuffer("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<int>(size), &record, &log);
    Record other;
    looseReader.ReadBuffer("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<int>(size), &other, nullptr);
    // Keep the log buffer from growing without end.
    log.LockText()->Clear();
    log.UnlockText();
    return 0;
}
