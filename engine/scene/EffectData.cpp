/*
 * Reads four small text formats with one table-driven parser and answers lookups of the numbers
 * found. The resource type picks a magic word and a table of allowed settings, and each line of
 * the file is checked against that table for name, repeats, count and range before it is stored.
 * Lookups then search the stored list by name, ignoring case, so a setting that was left out costs
 * nothing and yields the caller's fallback.
 */
#include "engine/scene/EffectData.h"
#include "engine/Log.h"
#include "engine/OrvelResource.h"
#include "engine/scene/TextReader.h"
#include "engine/Strings.h"

namespace {
// The limits apply to each of the setting's numbers alike, and both ends are allowed.
struct tagSetting { const char* name; int count; float lo, hi; };

// Known settings per format, with their value counts and ranges.
const tagSetting kLayer[] = {
    {"size", 1, 0.001f, 100000}, {"colour", 3, 0, 255}, {"alpha", 1, 0, 1}, {"lifetime", 1, 0, 86400},
    {"fade", 1, 0, 86400}, {"height", 1, -100000, 100000}, {"speed", 1, -10000, 10000}, {"tile", 1, 0.001f, 10000},
    {"grow", 1, 0, 10000}, {"sky", 1, 0, 1},
};
const tagSetting kParticles[] = {
    {"count", 1, 0, 100000}, {"rate", 1, 0, 100000}, {"lifetime", 1, 0, 86400}, {"particlelife", 1, 0, 3600},
    {"speed", 1, 0, 100000}, {"spread", 1, 0, 180}, {"size", 2, 0, 100000}, {"colour", 3, 0, 255},
    {"alpha", 2, 0, 1}, {"gravity", 1, -10000, 10000}, {"area", 3, 0, 100000}, {"wind", 1, 0, 10},
};
const tagSetting kRenderFx[] = {
    {"ambient", 3, 0, 255}, {"light", 3, 0, 255}, {"lightdir", 3, -1, 1}, {"clear", 3, 0, 255},
    {"contrast", 1, 0, 10}, {"brightness", 1, 0, 10},
};
const tagSetting kFog[] = {
    {"colour", 3, 0, 255}, {"near", 1, 0, 1e7f}, {"far", 1, 0, 1e7f}, {"density", 1, 0, 1},
};

struct tagFormat { const char* magic; const tagSetting* settings; size_t count; };

// Fills in the format of an effect type. Any other type gives false and leaves the output unset,
// so it must not be used then.
bool FormatOf(int type, tagFormat* f) {
    switch (type) {
    case RES_LAYER: *f = {"LAYER", kLayer, sizeof(kLayer) / sizeof(kLayer[0])}; return true;
    case RES_PARTICLES: *f = {"PARTICLES", kParticles, sizeof(kParticles) / sizeof(kParticles[0])}; return true;
    case RES_RENDERFX: *f = {"RENDERFX", kRenderFx, sizeof(kRenderFx) / sizeof(kRenderFx[0])}; return true;
    case RES_FOG: *f = {"FOG", kFog, sizeof(kFog) / sizeof(kFog[0])}; return true;
    default: return false;
    }
}
}  // namespace

// The fallback also covers an index beyond the setting's numbers, so asking for value 2 of a
// two-number setting is allowed.
float CEffectData::Get(const char* name, int i, float fallback) const {
    for (const auto& v : values)
        if (!StrICmp(v.first.c_str(), name)) return (i >= 0 && i < static_cast<int>(v.second.size())) ? v.second[i] : fallback;
    return fallback;
}

bool CEffectData::Has(const char* name) const {
    for (const auto& v : values)
        if (!StrICmp(v.first.c_str(), name)) return true;
    return false;
}

float CEffectData::GetLifetime() const { return Get("lifetime", 0, 0.0f); }

// Adds up how far particles can get: the area sizes, the distance flown in one life and the second
// size. Area 10 0 10, speed 5, particlelife 2 and size 1 3 give 20 + 10 + 3 = 33. With nothing set
// the answer is 1 for either kind.
float CEffectData::GetRadius() const {
    if (type == RES_PARTICLES) {
        const float a = Get("area", 0, 0) + Get("area", 1, 0) + Get("area", 2, 0);
        return a + Get("speed", 0, 0) * Get("particlelife", 0, 1) + Get("size", 1, 1);
    }
    return Get("size", 0, 1.0f);
}

// All or nothing: the first bad line drops the object and gives null. An unsupported type gives
// null with no log entry, as there is no format to name.
std::shared_ptr<CEffectData> CEffectData::Read(const unsigned char* data, size_t size, int type, const char* name, CLog* log) {
    tagFormat format;
    if (!FormatOf(type, &format)) return nullptr;
    CTextReader reader;
    auto fail = [&](int line, const std::string& why) -> std::shared_ptr<CEffectData> {
        if (log) {
            if (line > 0) log->Error("Bad %s file \"%s\", line %d: %s.", format.magic, name, line, why.c_str());
            else log->Error("Bad %s file \"%s\": %s.", format.magic, name, why.c_str());
        }
        return nullptr;
    };
    if (!reader.Parse(data, size, format.magic, 1)) return fail(reader.GetErrorLine(), reader.GetError());
    auto out = std::make_shared<CEffectData>();
    out->type = type;
    for (const auto& line : reader.GetLines()) {
        const std::string& key = line.tokens[0];
        // Handled ahead of the table because it takes text, while table settings take numbers.
        // Only the name is kept; the handle stays -1 here.
        if (!StrICmp(key.c_str(), "texture")) {
            if (line.tokens.size() != 2 || line.tokens[1].empty()) return fail(line.number, "\"texture\" needs one file name");
            if (!out->texture.empty()) return fail(line.number, "\"texture\" given twice");
            out->texture = line.tokens[1];
            continue;
        }
        const tagSetting* s = nullptr;
        for (size_t i = 0; i < format.count; ++i)
            if (!StrICmp(format.settings[i].name, key.c_str())) s = &format.settings[i];
        if (!s) return fail(line.number, "unknown setting \"" + key + "\"");
        if (out->Has(s->name)) return fail(line.number, "\"" + key + "\" given twice");
        // The count must match exactly: "size" takes one number in a layer but two for particles.
        if (static_cast<int>(line.tokens.size()) != 1 + s->count)
            return fail(line.number, "\"" + key + "\" needs " + std::to_string(s->count) + " numbers");
        std::vector<float> v(s->count);
        std::string err;
        if (!CTextReader::Floats(line, 1, s->count, v.data(), err)) return fail(line.number, err);
        for (float x : v)
            if (x < s->lo || x > s->hi) return fail(line.number, "\"" + key + "\" out of range");
        // Stored under the table's spelling, whatever case the file used.
        out->values.emplace_back(s->name, std::move(v));
    }
    return out;
}
