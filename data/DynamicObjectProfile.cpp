#include "data/DynamicObjectProfile.h"
#include <new>
#include "data/ProfileStatement.h"
#include "engine/Log.h"

namespace {
char* ParseDynamicObjectStatement(CTextProfileReader& reader, void* record, char* text) {
    CDynamicObjectProfile& p = *static_cast<CDynamicObjectProfile*>(record);
    CProfileStatement st(reader, text);
    if (st.Simple("Files")) {
        if (ParseStringList(st.value, p.files) < 1) st.Fail(" <- AT LEAST ONE FILENAME IS REQUIRED AS ARGUMENT");
        return st.Result();
    }
    if (st.Indexed("LayerPercent")) {
        CLayerPercent layer;
        layer.name = st.index;
        if (ParseReal(st.value, &layer.share)) {
            layer.share /= 100.0f;
            p.layers.push_back(layer);
        } else {
            st.Fail(PROFILE_REASON_NOT_DECIMAL);
        }
        return st.Result();
    }
    if (st.Real("MaxInstances", &p.maxInstances) || st.Real("MinScale", &p.minScale) ||
        st.Real("MaxScale", &p.maxScale) || st.Real("HeightAdjust", &p.heightAdjust) ||
        st.Boolean("AlignToGround", &p.alignToGround))
        return st.Result();
    return st.Unknown();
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
