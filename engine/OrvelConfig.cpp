/*
 * Reads and writes the engine settings as "key = value" text and stores the modes that the Apply
 * calls pass in. Load and Save share the table built by Fields, so a key added there is both read
 * and written. The Apply calls change only the settings in memory; a later Save is what makes them
 * last.
 */
#include "engine/OrvelConfig.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "engine/Disk.h"

namespace {
// Exactly one of i and f is set, which tells Load and Save the value's type; lo and hi are the
// inclusive limits Load applies.
struct Field {
    const char* key;
    int* i;
    float* f;
    float lo, hi;
};

// The entries point into s, so the table must not outlive it. Its order is also the order of the
// lines in the saved file.
std::vector<Field> Fields(tagOrvelSettings& s) {
    return {
        {"width", &s.width, nullptr, 320, 7680},
        {"height", &s.height, nullptr, 200, 4320},
        {"colour_bits", &s.colourBits, nullptr, 16, 32},
        {"full_screen", &s.fullScreen, nullptr, 0, 1},
        {"sampling_rate", &s.samplingRate, nullptr, 11025, 48000},
        {"sound_bits", &s.soundBits, nullptr, 8, 16},
        {"stereo", &s.stereo, nullptr, 0, 1},
        {"master_volume", nullptr, &s.masterVolume, 0, 1},
        {"texture_bits", &s.textureBits, nullptr, 16, 32},
        {"texture_compressed", &s.textureCompressed, nullptr, 0, 1},
        {"texture_filter", &s.textureFilter, nullptr, 0, 2},
        {"texture_mipmaps", &s.textureMipmaps, nullptr, 0, 1},
        {"texture_max_size", &s.textureMaxSize, nullptr, 64, 4096},
        {"shadow_detail", &s.shadowDetail, nullptr, 0, 3},
        {"shadow_size", &s.shadowSize, nullptr, 16, 4096},
        {"shadow_range", nullptr, &s.shadowRange, 0, 100},
        {"shadow_soft", &s.shadowSoft, nullptr, 0, 1},
        {"model_detail", &s.modelDetail, nullptr, 1, 3},
        {"reflections", &s.reflections, nullptr, 0, 1},
        {"trilinear", &s.trilinear, nullptr, 0, 1},
    };
}
}

// Answers 0 with the settings untouched when the file cannot be read. Keys absent from the file
// keep their current values, and of duplicate keys the last one wins.
int COrvelConfig::Load(const char* fileName) {
    std::vector<unsigned char> data;
    if (!CDisk::ReadWholeFile(fileName, data)) return 0;
    std::string text(data.begin(), data.end());
    auto fields = Fields(settings);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // Blanks go from anywhere in the key, so "width " from "width = 800" matches "width".
        key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }), key.end());
        // Points into line, which must stay unchanged while value is used; atof skips the leading
        // blanks and stops at a trailing carriage return.
        const char* value = line.c_str() + eq + 1;
        for (auto& f : fields) {
            if (key != f.key) continue;
            // For example, "width = 100" becomes 320 and "master_volume = 2" becomes 1.
            float v = std::clamp(static_cast<float>(std::atof(value)), f.lo, f.hi);
            // The cast drops any fraction: 800.9 is stored as 800.
            if (f.i) *f.i = static_cast<int>(v);
            else *f.f = v;
        }
    }
    return 1;
}

// Rebuilds the whole text from the table, so comments and unknown keys of an earlier file are not
// carried over.
int COrvelConfig::Save(const char* fileName) {
    std::string text = "# Kestrelmark engine settings\n";
    char line[128];
    for (auto& f : Fields(settings)) {
        if (f.i) std::snprintf(line, sizeof(line), "%s = %d\n", f.key, *f.i);
        else std::snprintf(line, sizeof(line), "%s = %g\n", f.key, static_cast<double>(*f.f));
        text += line;
    }
    return CDisk::WriteFileAtomic(fileName, text.data(), static_cast<int>(text.size()));
}

int COrvelConfig::ApplySoundMode(int samplingRate, int bits, int stereo, float masterVolume) {
    settings.samplingRate = samplingRate;
    settings.soundBits = bits;
    settings.stereo = stereo;
    // A volume of 1.5 is stored as 1, within the range Load keeps.
    settings.masterVolume = std::clamp(masterVolume, 0.0f, 1.0f);
    return 1;
}

int COrvelConfig::ApplyTextureMode(int bits, int compressed, int filter, int mipmaps, int maxSize, float* progress) {
    settings.textureBits = bits;
    settings.textureCompressed = compressed;
    settings.textureFilter = filter;
    settings.textureMipmaps = mipmaps;
    settings.textureMaxSize = maxSize;
    // Nothing here takes time, so a caller watching progress sees it complete at once; null is
    // allowed.
    if (progress) *progress = 1.0f;
    return 1;
}

int COrvelConfig::ApplyVideoMode(int width, int height, int colourBits, int fullScreen) {
    settings.width = width;
    settings.height = height;
    settings.colourBits = colourBits;
    settings.fullScreen = fullScreen;
    return 1;
}

// Changes the four shadow values together and leaves every other setting alone.
int COrvelConfig::ApplyShadowMode(int detail, int size, float range, int soft) {
    settings.shadowDetail = detail;
    settings.shadowSize = size;
    settings.shadowRange = range;
    settings.shadowSoft = soft;
    return 1;
}
