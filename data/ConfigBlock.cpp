/*
 * Reads, corrects and writes the player's settings as a version word followed by 32-bit fields,
 * with g_Config as the shared copy. A load parses into a temporary block and replaces g_Config
 * once the read has succeeded, then clamps it; a failed load puts the defaults there and keeps a
 * reason for the log. ConfigField gives the reader, the writer and the clamp comparison one field
 * order, so that order is the file format. The defaults are detail preset 1 plus the fields that
 * presets leave alone.
 */
#include "data/ConfigBlock.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/ByteStream.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Systems.h"
#include "engine/Numbers.h"

CConfigBlock g_Config;

namespace {
const char* const CONFIG_FILE = "Profiles\\Cfg.dat";
std::string loadProblem;

// Returns 0 so that a failing load can return this call directly.
int Defaults(const std::string& why) {
    SetDefaultConfig();
    loadProblem = why;
    return 0;
}

// The value of a choice list nearest to v.
int32_t Nearest(int32_t v, std::initializer_list<int32_t> choices) {
    int32_t best = *choices.begin();
    // The strict comparison keeps the earlier choice on a tie: 24 is 8 away from both 16 and 32
    // and gives 16. The 64-bit difference cannot overflow, whatever a damaged file holds.
    for (int32_t c : choices)
        if (std::llabs(static_cast<long long>(v) - c) < std::llabs(static_cast<long long>(v) - best)) best = c;
    return best;
}
}

int32_t* ConfigField(CConfigBlock* block, int index) {
    // The position here is the position in the file. interfaceVolume has to stay last, because a
    // version 8 file ends one field earlier.
    int32_t* fields[CONFIG_FIELD_COUNT] = {
        &block->colorDepth, &block->masterVolume, &block->musicVolume, &block->ambientVolume,
        &block->sampleRate, &block->sampleBits, &block->stereo, &block->windSound,
        &block->skyEffects, &block->weatherEffects, &block->dayTransition, &block->resolution,
        &block->groundObjects, &block->shadows, &block->textureDetail, &block->terrainDetail,
        &block->modelDetail, &block->levelExtras, &block->textureBits, &block->compressedTextures,
        &block->gamma, &block->vsync, &block->trilinear, &block->antiAlias,
        &block->reflections, &block->watchBeep, &block->treeDensity, &block->viewDistance,
        &block->interfaceVolume,
    };
    return index >= 0 && index < CONFIG_FIELD_COUNT ? fields[index] : nullptr;
}

const char* GetConfigLoadProblem() { return loadProblem.c_str(); }

int LoadConfig(const char* path) {
    loadProblem.clear();
    if (!path) path = CONFIG_FILE;
    // One place only: the user folder. The install never holds the player's settings.
    const std::string host = CDisk::ResolveWrite(path, false);
    // With an error code, a file system error counts as no settings file instead of throwing.
    std::error_code ec;
    if (host.empty() || !std::filesystem::is_regular_file(host, ec))
        return Defaults("no settings file");
    std::vector<unsigned char> data;
    if (!CDisk::ReadWholeFile(path, data)) return Defaults("the settings file cannot be read");
    return ReadConfig(data.data(), data.size());
}

int ReadConfig(const unsigned char* data, size_t size) {
    loadProblem.clear();
    CByteReader in(data, size);
    const int32_t version = in.I32();
    if (in.Failed()) return Defaults("the settings file has no version");
    if (version < CONFIG_OLDEST_VERSION) return Defaults("settings file version " + std::to_string(version) + " is too old");
    // A newer file starts with the same block: it is read as this version, and clamped below
    // like any other.
    const int fields = version == CONFIG_OLDEST_VERSION ? CONFIG_FIELD_COUNT - 1 : CONFIG_FIELD_COUNT;
    // Starting from g_Config gives the field that a version 8 file lacks a defined value until it
    // is set below.
    CConfigBlock read = g_Config;
    for (int i = 0; i < fields; ++i) *ConfigField(&read, i) = in.I32();
    // One test covers the whole loop, and g_Config is still untouched at this point.
    if (in.Failed()) return Defaults("the settings file is too short");
    g_Config = read;
    if (version == CONFIG_OLDEST_VERSION) {
        g_Config.ambientVolume = 100;
        g_Config.interfaceVolume = 100;
    }
    CConfigBlock before = g_Config;
    ClampConfig(&g_Config);
    // A correction still counts as a successful read: the result is 1 while the problem text is
    // set.
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        if (*ConfigField(&before, i) != *ConfigField(&g_Config, i)) loadProblem = "settings out of range were corrected";
    return 1;
}

void SaveConfig() {
    std::vector<unsigned char> bytes;
    CByteWriter out(bytes);
    out.I32(CONFIG_VERSION);
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) out.I32(*ConfigField(&g_Config, i));
    if (!CDisk::WriteFileAtomic(CONFIG_FILE, bytes.data(), static_cast<int>(bytes.size()))) {
        // Said once a run: the reason stays the same each time the player changes a setting.
        static bool said = false;
        if (!said && g_pLog)
            g_pLog->Error("The settings \"%s\" cannot be written (%s).", CONFIG_FILE, CDisk::GetWriteError().c_str());
        said = true;
    }
}

// Replaces the graphics fields and leaves sound, gamma and the watch beep alone, so the player's
// volumes survive a change of preset.
void SetDetailLevel(int level) {
    if (level < 0 || level > 2) return;
    CConfigBlock& c = g_Config;
    c.resolution = level;
    c.colorDepth = level == 2 ? 32 : 16;
    c.textureDetail = c.terrainDetail = c.modelDetail = level;
    c.skyEffects = c.dayTransition = c.groundObjects = c.shadows = c.weatherEffects = level;
    c.levelExtras = level == 0 ? 0 : 1;
    c.textureBits = 16;
    c.compressedTextures = 1;
    c.vsync = 0;
    c.trilinear = level == 2 ? 1 : 0;
    c.antiAlias = 0;
    c.reflections = level == 0 ? 0 : 1;
    c.viewDistance = 100;
    c.treeDensity = level == 0 ? 50 : 100;
}

void SetDefaultConfig() {
    // The preset and the lines below together set the whole block, so nothing of a failed load
    // remains.
    SetDetailLevel(1);
    CConfigBlock& c = g_Config;
    c.windSound = 1;
    c.musicVolume = 100;
    c.masterVolume = 100;
    c.gamma = 50;
    c.sampleRate = 22050;
    c.sampleBits = 16;
    c.stereo = 1;
    c.watchBeep = 1;
    c.ambientVolume = 100;
    c.interfaceVolume = 100;
}

void ClampConfig(CConfigBlock* c) {
    if (!c) return;
    auto range = [](int32_t& v, int32_t lo, int32_t hi) { v = std::clamp(v, lo, hi); };
    // These fields have a few legal values, and a plain range would let others through: 30000 Hz
    // becomes 22050.
    c->colorDepth = Nearest(c->colorDepth, {16, 32});
    c->textureBits = Nearest(c->textureBits, {16, 32});
    c->sampleRate = Nearest(c->sampleRate, {11025, 22050, 44100});
    c->sampleBits = Nearest(c->sampleBits, {8, 16});
    for (int32_t* v : {&c->masterVolume, &c->musicVolume, &c->ambientVolume, &c->interfaceVolume, &c->gamma,
                       &c->treeDensity, &c->viewDistance})
        range(*v, 0, 100);
    for (int32_t* v : {&c->skyEffects, &c->weatherEffects, &c->dayTransition, &c->resolution, &c->groundObjects,
                       &c->shadows, &c->textureDetail, &c->terrainDetail, &c->modelDetail})
        range(*v, 0, 2);
    for (int32_t* v : {&c->stereo, &c->windSound, &c->levelExtras, &c->compressedTextures, &c->vsync, &c->trilinear,
                       &c->antiAlias, &c->reflections, &c->watchBeep})
        range(*v, 0, 1);
}

// Calls the overload that takes a volume, so this is no recursion.
int VolumeToAttenuation() { return VolumeToAttenuation(static_cast<int>(g_Config.interfaceVolume)); }
