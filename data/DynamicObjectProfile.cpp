/*
 * Turns each "DynamicObject" section of a profile text into one CDynamicObjectProfile at the end
 * of the caller's list. Both entry points pass the list to one shared reader, whose section
 * callback creates a record and has its statements matched against OBJECT_KEYS. The untyped record
 * pointer changes meaning on the way: it is the list at section level and a single object at
 * statement level, so each cast must match its level.
 */
#include "data/DynamicObjectProfile.h"
#include <new>
#include "data/ProfileStatement.h"
#include "engine/Log.h"

namespace {
// LayerPercent[Grass] = 25 adds a layer "Grass" with share 0.25; its layer index stays -1. A value
// that is not a number is reported and adds nothing, yet the result is still true because the
// keyword was recognised.
bool ReadLayerPercent(CProfileStatement& st, const char* keyword, CDynamicObjectProfile& p) {
    if (!st.Indexed(keyword)) return false;
    CLayerPercent layer;
    layer.name = st.index;
    if (ParseReal(st.value, &layer.share)) {
        layer.share /= 100.0f;
        p.layers.push_back(layer);
    } else {
        st.Fail(PROFILE_REASON_NOT_DECIMAL);
    }
    return true;
}

// A named array, because a string literal cannot be a template argument.
constexpr char FILENAME_REQUIRED[] = " <- AT LEAST ONE FILENAME IS REQUIRED AS ARGUMENT";

using P = CDynamicObjectProfile;
const CProfileKeyword<P> OBJECT_KEYS[] = {
    {"Files", NameListField<&P::files, FILENAME_REQUIRED>},
    {"LayerPercent", ReadLayerPercent},
    {"MaxInstances", RealField<&P::maxInstances>},
    {"MinScale", RealField<&P::minScale>},
    {"MaxScale", RealField<&P::maxScale>},
    {"HeightAdjust", RealField<&P::heightAdjust>},
    {"AlignToGround", BooleanField<&P::alignToGround>},
};

char* ParseDynamicObjectStatement(CTextProfileReader& reader, void* record, char* text) {
    CProfileStatement st(reader, text);
    return ParseKeywords(st, OBJECT_KEYS, *static_cast<CDynamicObjectProfile*>(record));
}

// Each section makes a record of its own; only a complete one joins the caller's list.
int ParseDynamicObjectSection(CTextProfileReader& reader, void* record, char* text, int, const char*) {
    auto* list = static_cast<std::vector<CDynamicObjectProfile>*>(record);
    CDynamicObjectProfile* object = new (std::nothrow) CDynamicObjectProfile;
    if (!object) {
        if (reader.GetLog())
            reader.GetLog()->Error("READING(%s): Not enough memory to parse section \"%s\".", reader.GetPath(),
                                   reader.GetSectionName());
        return 0;
    }
    const int ok = reader.ParseSection(text, object, ParseDynamicObjectStatement);
    // The list stores a copy, so the temporary is deleted whether or not the section parsed.
    if (ok) list->push_back(*object);
    delete object;
    return ok;
}

const CTextProfileReader::Section SECTIONS[] = {{"DynamicObject", 0}};

CTextProfileReader& Reader() {
    static CTextProfileReader reader(SECTIONS, 1, ParseDynamicObjectSection);
    return reader;
}
}

int ReadDynamicObjectProfile(const char* path, std::vector<CDynamicObjectProfile>& list, CDisk* disk, CLog* log) {
    return Reader().ReadFile(path, &list, disk, log);
}

int ReadDynamicObjectProfileText(const char* name, const char* data, int size, std::vector<CDynamicObjectProfile>& list,
                                 CLog* log) {
    return Reader().ReadBuffer(name, data, size, &list, log);
}
