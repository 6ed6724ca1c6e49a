/*
 * Keeps the engine settings: reads them from text, saves them and applies changes while running.
 * One table of keys, pointers and limits serves loading, saving and checking. Loading is lenient
 * and pulls a bad number into range, while the Apply methods refuse one, except that volume and
 * gamma are clamped. An Apply method edits a copy, and Commit makes it current only when the
 * target accepts it.
 */
#include "engine/OrvelConfig.h"
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine/Disk.h"
#include "engine/Strings.h"

namespace {
// Either i or f is set and the other is null; code that uses a Field tests i to learn the type.
// The pointers lead into the settings given to Fields, so a Field must not outlive them.
struct Field {
    const char* key;
    int* i;
    float* f;
    float lo, hi;
    std::vector<int> allowed;   // empty: any value in lo..hi
};

// A new row here is enough for LoadText and Save to handle a setting; an Apply method must still
// name its key to change it.
std::vector<Field> Fields(tagOrvelSettings& s) {
    const std::vector<int> sizes = {64, 128, 256, 512, 1024, 2048, 4096};
    return {
        {"width", &s.width, nullptr, 320, 7680, {}},
        {"height", &s.height, nullptr, 200, 4320, {}},
        {"colour_bits", &s.colourBits, nullptr, 16, 32, {16, 32}},
        {"full_screen", &s.fullScreen, nullptr, 0, 1, {}},
        {"sampling_rate", &s.samplingRate, nullptr, 11025, 48000, {11025, 22050, 44100, 48000}},
        {"sound_bits", &s.soundBits, nullptr, 8, 16, {8, 16}},
        {"stereo", &s.stereo, nullptr, 0, 1, {}},
        {"master_volume", nullptr, &s.masterVolume, 0, 1, {}},
        {"texture_bits", &s.textureBits, nullptr, 16, 32, {16, 32}},
        {"texture_compressed", &s.textureCompressed, nullptr, 0, 1, {}},
        {"texture_filter", &s.textureFilter, nullptr, 0, 2, {}},
        {"texture_mipmaps", &s.textureMipmaps, nullptr, 0, 1, {}},
        {"texture_max_size", &s.textureMaxSize, nullptr, 64, 4096, sizes},
        {"shadow_detail", &s.shadowDetail, nullptr, 16, 4096, {}},
        {"shadow_size", &s.shadowSize, nullptr, 16, 4096, {}},
        {"shadow_range", nullptr, &s.shadowRange, 0, 100, {}},
        {"shadow_soft", &s.shadowSoft, nullptr, 0, 1, {}},
        {"model_detail", &s.modelDetail, nullptr, 1, 3, {}},
        {"reflections", &s.reflections, nullptr, 0, 1, {}},
        {"trilinear", &s.trilinear, nullptr, 0, 1, {}},
        {"gamma", nullptr, &s.gamma, 0, 1, {}},
        {"immediate_present", &s.immediatePresent, nullptr, 0, 1, {}},
        {"vsync", &s.vsync, nullptr, 0, 1, {}},
        {"anti_alias", &s.antiAlias, nullptr, 0, 16, {}},
    };
}

bool InRange(const Field& f, double v) {
    // Written as a negated test so that NaN, which fails both comparisons, is refused.
    if (!(v >= f.lo && v <= f.hi)) return false;
    if (f.allowed.empty()) return true;
    for (int a : f.allowed)
        if (static_cast<double>(a) == v) return true;
    return false;
}

// Brings a value into the field's range, then to the nearest member of its set.
double Clamp(const Field& f, double v) {
    // NaN would pass through both limits below unchanged, so it is replaced first.
    if (std::isnan(v)) v = f.lo;
    if (v < f.lo) v = f.lo;
    if (v > f.hi) v = f.hi;
    if (!f.allowed.empty()) {
        // Only a strictly nearer member replaces best, so a tie keeps the earlier one: colour_bits
        // 24 is 8 away from both 16 and 32 and becomes 16. A sampling_rate of 40000 becomes 44100.
        int best = f.allowed.front();
        for (int a : f.allowed)
            if (std::fabs(a - v) < std::fabs(best - v)) best = a;
        v = best;
    }
    return v;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The number at text (leading blanks skipped); false when there is none.
bool ReadNumber(const char* begin, const char* end, double* out) {
    while (begin < end && IsSpace(*begin)) ++begin;
    // from_chars does not accept a leading plus, so it is skipped here.
    if (begin < end && *begin == '+') ++begin;
    // from_chars ignores the locale, so the decimal point is a dot everywhere. Text after the
    // number is not looked at: "800 px" reads as 800.
    const auto result = std::from_chars(begin, end, *out, std::chars_format::general);
    return result.ec == std::errc() && std::isfinite(*out);
}

// The key in the file is a slice of the line with no terminator, so it is compared by length.
bool SameKey(const char* begin, const char* end, const char* key) {
    const size_t n = static_cast<size_t>(end - begin);
    if (std::strlen(key) != n) return false;
    return EqualNoCase(std::string_view(begin, n), key);
}

// The key must be spelled exactly as in Fields; an unknown one returns false, so the Apply method
// would refuse every value.
bool Check(tagOrvelSettings& s, const char* key, double v) {
    for (const auto& f : Fields(s))
        if (std::strcmp(f.key, key) == 0) return InRange(f, v);
    return false;
}
}

int COrvelConfig::LoadText(const char* text, int size) {
    // This is the only failure. Lines without a usable key or number are skipped and the result is
    // still 1, and when a key is repeated the last usable line wins.
    if (!text || size < 0) return 0;
    // These point into settings itself, so values take effect line by line and do not pass through
    // Commit or the target.
    auto fields = Fields(settings);
    const char* p = text;
    const char* const end = text + size;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd) lineEnd = end;
        const char* keyBegin = p;
        // Moved to the next line before any continue below, or a skipped line would be read for
        // ever. The last line may lack its line break.
        p = lineEnd + (lineEnd < end ? 1 : 0);
        while (keyBegin < lineEnd && IsSpace(*keyBegin)) ++keyBegin;
        if (keyBegin >= lineEnd || *keyBegin == '#') continue;
        const char* eq = static_cast<const char*>(std::memchr(keyBegin, '=', static_cast<size_t>(lineEnd - keyBegin)));
        if (!eq) continue;
        const char* keyEnd = eq;
        while (keyEnd > keyBegin && IsSpace(keyEnd[-1])) --keyEnd;
        double v = 0;
        if (!ReadNumber(eq + 1, lineEnd, &v)) continue;
        for (auto& f : fields) {
            if (!SameKey(keyBegin, keyEnd, f.key)) continue;
            // Clamping comes before the cast, which keeps the value within int. The cast drops the
            // fraction: "vsync = 0.7" is in range and is stored as 0.
            v = Clamp(f, v);
            if (f.i) *f.i = static_cast<int>(v);
            else *f.f = static_cast<float>(v);
        }
    }
    return 1;
}

int COrvelConfig::Load(const char* fileName) {
    std::vector<unsigned char> data;
    if (!CDisk::ReadWholeFile(fileName, data)) return 0;
    // The limit also keeps the size within the int that LoadText takes.
    if (data.size() > 1024 * 1024) return 0;   // not a settings file
    return LoadText(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
}

int COrvelConfig::Save(const char* fileName) {
    std::string text = "# Kestrelmark engine settings\n";
    for (auto& f : Fields(settings)) {
        char value[64];
        // to_chars writes no terminator, so one byte is held back for the zero stored at r.ptr.
        // Floats come out in the shortest form that identifies them, with a dot in any locale.
        std::to_chars_result r = f.i ? std::to_chars(value, value + sizeof(value) - 1, *f.i)
                                     : std::to_chars(value, value + sizeof(value) - 1, *f.f);
        *r.ptr = 0;
        text += f.key;
        text += " = ";
        text += value;
        text += '\n';
    }
    return CDisk::WriteFileAtomic(fileName, text.data(), static_cast<int>(text.size()));
}

int COrvelConfig::Commit(int group, const tagOrvelSettings& next, float* progress) {
    // A refusal returns before settings is assigned, so the old values stay in force. With no
    // target the change is simply stored.
    if (target && !target->ApplyMode(group, next, progress)) return 0;
    settings = next;
    if (progress) *progress = 1.0f;
    return 1;
}

int COrvelConfig::ApplySoundMode(int samplingRate, int bits, int stereo, float masterVolume) {
    tagOrvelSettings next = settings;
    // All checks come before the first assignment. Only NaN is refused for the volume; other
    // values are clamped below, so 1.5 becomes 1.
    if (!Check(next, "sampling_rate", samplingRate) || !Check(next, "sound_bits", bits) || !Check(next, "stereo", stereo) ||
        std::isnan(masterVolume))
        return 0;
    next.samplingRate = samplingRate;
    next.soundBits = bits;
    next.stereo = stereo;
    next.masterVolume = masterVolume < 0.0f ? 0.0f : (masterVolume > 1.0f ? 1.0f : masterVolume);
    return Commit(ORVEL_MODE_SOUND, next, nullptr);
}

// progress is passed on to the target, and Commit sets it to 1 only on success; the other Apply
// methods pass null.
int COrvelConfig::ApplyTextureMode(int bits, int compressed, int filter, int mipmaps, int maxSize, float* progress) {
    tagOrvelSettings next = settings;
    if (!Check(next, "texture_bits", bits) || !Check(next, "texture_compressed", compressed) ||
        !Check(next, "texture_filter", filter) || !Check(next, "texture_mipmaps", mipmaps) ||
        !Check(next, "texture_max_size", maxSize))
        return 0;
    next.textureBits = bits;
    next.textureCompressed = compressed;
    next.textureFilter = filter;
    next.textureMipmaps = mipmaps;
    next.textureMaxSize = maxSize;
    return Commit(ORVEL_MODE_TEXTURE, next, progress);
}

// Leaves gamma, presentation, vsync and anti-aliasing as they were; the longer overload leaves
// fullScreen as it was.
int COrvelConfig::ApplyVideoMode(int width, int height, int colourBits, int fullScreen) {
    tagOrvelSettings next = settings;
    if (!Check(next, "width", width) || !Check(next, "height", height) || !Check(next, "colour_bits", colourBits) ||
        !Check(next, "full_screen", fullScreen))
        return 0;
    next.width = width;
    next.height = height;
    next.colourBits = colourBits;
    next.fullScreen = fullScreen;
    return Commit(ORVEL_MODE_VIDEO, next, nullptr);
}

int COrvelConfig::ApplyVideoMode(int width, int height, int colourBits, float gamma, int immediatePresent, int vsync,
                                 int antiAlias) {
    tagOrvelSettings next = settings;
    if (!Check(next, "width", width) || !Check(next, "height", height) || !Check(next, "colour_bits", colourBits) ||
        !Check(next, "immediate_present", immediatePresent) || !Check(next, "vsync", vsync) ||
        !Check(next, "anti_alias", antiAlias) || std::isnan(gamma))
        return 0;
    next.width = width;
    next.height = height;
    next.colourBits = colourBits;
    // The comparisons cannot sort out NaN, which is why it was refused above.
    next.gamma = gamma < 0.0f ? 0.0f : (gamma > 1.0f ? 1.0f : gamma);
    next.immediatePresent = immediatePresent;
    next.vsync = vsync;
    next.antiAlias = antiAlias;
    return Commit(ORVEL_MODE_VIDEO, next, nullptr);
}

int COrvelConfig::ApplyShadowMode(int detail, int size, float range, int soft) {
    tagOrvelSettings next = settings;
    // Unlike volume and gamma, a range outside 0 to 100 is refused, not clamped.
    if (!Check(next, "shadow_detail", detail) || !Check(next, "shadow_size", size) || !Check(next, "shadow_range", range) ||
        !Check(next, "shadow_soft", soft))
        return 0;
    next.shadowDetail = detail;
    next.shadowSize = size;
    next.shadowRange = range;
    next.shadowSoft = soft;
    return Commit(ORVEL_MODE_SHADOW, next, nullptr);
}
