/*
 * Checks how the settings block is loaded, repaired, saved and filled from presets. The functions
 * under test work on the global g_Config, so each test first puts it into a known state or lets
 * LoadConfig fill it. Tests that load or save create a CTempUserFolder beforehand, and the file
 * goes there. On disk the block is a four-byte version followed by 29 four-byte fields, 120 bytes
 * in all, which FileBytes builds by hand so that loading is checked independently of SaveConfig.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "data/ConfigBlock.h"
#include "engine/Numbers.h"
#include "tests/support/TempUserFolder.h"

namespace {
// Writes the version and then the fields, low byte first whatever the machine's byte order. The
// cast to unsigned makes the shift work on the plain bit pattern: -3 is 0xFFFFFFFD and comes out
// as FD FF FF FF.
std::vector<unsigned char> FileBytes(int32_t version, const std::vector<int32_t>& fields) {
    std::vector<unsigned char> out;
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    put(version);
    for (int32_t v : fields) put(v);
    return out;
}

// Takes the bytes by value, so the caller's vector keeps its length. A size above the present one
// would pad with zeros instead of cutting.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// The folder is made first because ofstream does not create one. The stream is a temporary that
// closes at the end of the statement, so the bytes are in the file before a test calls LoadConfig.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A valid block whose every field differs from the defaults.
std::vector<int32_t> OddFields() {
    // The position is the field's index in the file: 1 is the master volume, 11 the resolution, 20
    // the gamma and 28 the interface volume. The values must also be in range, or loading would
    // clamp them and the comparisons would fail.
    return {32, 40, 41, 42, 44100, 8, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 32, 0, 70, 1, 1, 1, 1, 0, 60, 80, 30};
}

// Overwrites g_Config on the way and returns a copy, so call it before putting anything into the
// global that a test still needs.
CConfigBlock Defaults() {
    SetDefaultConfig();
    return g_Config;
}

// Works on its own copy, because ConfigField gives out pointers that can be written through.
// Comparing vectors lets a failure print the values.
std::vector<int32_t> Fields(CConfigBlock block) {
    std::vector<int32_t> out;
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) out.push_back(*ConfigField(&block, i));
    return out;
}
}

TEST(ConfigBlock, IsTwentyNineFieldsInFileOrder) {
    static_assert(sizeof(CConfigBlock) == CONFIG_BLOCK_SIZE);
    CConfigBlock b{};
    EXPECT_EQ(ConfigField(&b, 0), &b.colorDepth);
    EXPECT_EQ(ConfigField(&b, 3), &b.ambientVolume);
    EXPECT_EQ(ConfigField(&b, 28), &b.interfaceVolume);
    // 28 is the last index; one past it must give null and not an address behind the block.
    EXPECT_EQ(ConfigField(&b, 29), nullptr);
}

TEST(ConfigBlock, VersionsTable) {
    CTempUserFolder folder;
    const std::string file = folder.File("Profiles/Cfg.dat");
    std::vector<int32_t> v8 = OddFields();
    v8.pop_back();   // 28 fields
    const std::vector<int32_t> odd = OddFields();
    std::vector<int32_t> v8Expected = odd;
    v8Expected[3] = 100;    // ambient volume is not kept from version 8
    v8Expected[28] = 100;   // nor does it hold the interface volume
    std::vector<int32_t> withTail = odd;
    withTail.push_back(77);
    withTail.push_back(-5);
    std::vector<int32_t> wild = odd, wildClamped = odd;
    wild[1] = 900;            // master volume
    wildClamped[1] = 100;
    wild[11] = -3;            // resolution
    wildClamped[11] = 0;
    // In the cut files, 4 + 112 bytes hold the version and 28 of the 29 fields, and 4 + 50 hold
    // twelve whole fields and half of the next. Both must give the defaults throughout, with none
    // of the fields that were complete. The problem flag is separate from the result: a clamped
    // file still returns 1 but leaves a message.
    struct {
        const char* name;
        std::vector<unsigned char> bytes;
        int result;
        std::vector<int32_t> expected;   // empty: the defaults
        bool problem;
    } cases[] = {
        {"version 9 is read whole", FileBytes(9, odd), 1, odd, false},
        {"version 8 keeps 27 of its 28 fields", FileBytes(8, v8), 1, v8Expected, false},
        {"version 7 gives the defaults", FileBytes(7, odd), 0, {}, true},
        {"version 10 is read as 9", FileBytes(10, odd), 1, odd, false},
        {"a newer version's extra bytes are left unread", FileBytes(12, withTail), 1, odd, false},
        {"a newer version is clamped like any other", FileBytes(10, wild), 1, wildClamped, true},
        {"a newer version that is short gives the defaults", Cut(FileBytes(10, odd), 4 + 112), 0, {}, true},
        {"version 9 of 50 bytes gives the defaults in every field",
         Cut(FileBytes(9, odd), 4 + 50), 0, {}, true},
        {"three bytes hold no version", {9, 0, 0}, 0, {}, true},
    };
    // Taken before the loop, since Defaults replaces g_Config and would wipe out a loaded result.
    const std::vector<int32_t> defaults = Fields(Defaults());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.bytes);
        // Every field becomes 0x11111111, a value no case expects, so a field that LoadConfig
        // leaves untouched shows up in the comparison.
        std::memset(&g_Config, 0x11, sizeof(g_Config));
        EXPECT_EQ(LoadConfig("Profiles\\Cfg.dat"), c.result);
        EXPECT_EQ(Fields(g_Config), c.expected.empty() ? defaults : c.expected);
        // A first character other than zero means that the message is not empty.
        EXPECT_EQ(*GetConfigLoadProblem() != 0, c.problem) << GetConfigLoadProblem();
    }
}

TEST(ConfigBlock, MissingFileGivesMediumPresetWithSoundDefaults) {
    CTempUserFolder folder;
    // The result 0 says that nothing was read, yet the block must still be filled and usable.
    EXPECT_EQ(LoadConfig("Profiles\\Cfg.dat"), 0);
    const CConfigBlock& c = g_Config;
    EXPECT_EQ(c.resolution, 1);
    EXPECT_EQ(c.colorDepth, 16);
    EXPECT_EQ(c.sampleRate, 22050);
    EXPECT_EQ(c.gamma, 50);
    EXPECT_EQ(c.masterVolume, 100);
    EXPECT_EQ(c.interfaceVolume, 100);
    EXPECT_EQ(c.treeDensity, 100);
}

TEST(ConfigBlock, OnlyTheUserFolderHoldsTheSettings) {
    // A settings file shipped in the game folder is never the player's.
    CTempUserFolder gameFolder;
    // This file is valid and would load with result 1, so the 0 below shows that it was not used.
    WriteFile(gameFolder.File("Profiles/Cfg.dat"), FileBytes(9, OddFields()));
    CTempUserFolder folder(gameFolder.Path());
    EXPECT_EQ(LoadConfig("Profiles\\Cfg.dat"), 0);

    SetDetailLevel(2);
    SaveConfig();
    EXPECT_TRUE(std::filesystem::exists(folder.File("Profiles/Cfg.dat")));
    // Four bytes of version and 29 fields of four bytes: 4 + 116 = 120.
    EXPECT_EQ(std::filesystem::file_size(folder.File("Profiles/Cfg.dat")), 120u);
}

TEST(ConfigBlock, SaveAndLoadGiveBackTheSameValues) {
    CTempUserFolder folder;
    const std::vector<int32_t> odd = OddFields();
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) *ConfigField(&g_Config, i) = odd[i];
    SaveConfig();
    // Without this reset g_Config would still hold the odd values, and the comparison would pass
    // even if loading did nothing.
    SetDefaultConfig();
    EXPECT_EQ(LoadConfig("Profiles\\Cfg.dat"), 1);
    EXPECT_EQ(Fields(g_Config), odd);
}

TEST(ConfigBlock, ValuesOutOfRangeAreBroughtIntoRange) {
    CTempUserFolder folder;
    std::vector<int32_t> wild = OddFields();
    wild[0] = 28;        // colour depth
    wild[1] = 250;       // master volume
    wild[4] = 48000;     // sampling
    wild[8] = -3;        // sky effects
    wild[11] = 7;        // resolution
    wild[20] = -1;       // gamma
    wild[21] = 5;        // vsync
    WriteFile(folder.File("Profiles/Cfg.dat"), FileBytes(9, wild));
    // Values out of range do not make the load fail. Colour depth and sampling go to a supported
    // value, 28 to 32 and 48000 to 44100; the others stop at the end of their range, 250 to 100
    // and -3 to 0.
    EXPECT_EQ(LoadConfig("Profiles\\Cfg.dat"), 1);
    EXPECT_EQ(g_Config.colorDepth, 32);
    EXPECT_EQ(g_Config.masterVolume, 100);
    EXPECT_EQ(g_Config.sampleRate, 44100);
    EXPECT_EQ(g_Config.skyEffects, 0);
    EXPECT_EQ(g_Config.resolution, 2);
    EXPECT_EQ(g_Config.gamma, 0);
    EXPECT_EQ(g_Config.vsync, 1);
    EXPECT_STRNE(GetConfigLoadProblem(), "");
}

TEST(ConfigBlock, PresetsTable) {
    // resolution, colorDepth, detail fields, levelExtras, textureBits, compressed, vsync,
    // trilinear, antiAlias, reflections, viewDistance, treeDensity
    struct {
        int level;
        int32_t resolution, colorDepth, detail, levelExtras, trilinear, reflections, treeDensity;
    } rows[] = {
        {0, 0, 16, 0, 0, 0, 0, 50},
        {1, 1, 16, 1, 1, 0, 1, 100},
        {2, 2, 32, 2, 1, 1, 1, 100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.level);
        // Fills the block with a marker, so a field the preset forgets keeps 0x22222222 and fails
        // its check, while the master volume must still hold it.
        std::memset(&g_Config, 0x22, sizeof(g_Config));
        SetDetailLevel(r.level);
        const CConfigBlock& c = g_Config;
        EXPECT_EQ(c.resolution, r.resolution);
        EXPECT_EQ(c.colorDepth, r.colorDepth);
        for (int32_t v : {c.textureDetail, c.terrainDetail, c.modelDetail, c.skyEffects, c.dayTransition,
                          c.groundObjects, c.shadows, c.weatherEffects})
            EXPECT_EQ(v, r.detail);
        EXPECT_EQ(c.levelExtras, r.levelExtras);
        EXPECT_EQ(c.textureBits, 16);
        EXPECT_EQ(c.compressedTextures, 1);
        EXPECT_EQ(c.vsync, 0);
        EXPECT_EQ(c.trilinear, r.trilinear);
        EXPECT_EQ(c.antiAlias, 0);
        EXPECT_EQ(c.reflections, r.reflections);
        EXPECT_EQ(c.viewDistance, 100);
        EXPECT_EQ(c.treeDensity, r.treeDensity);
        EXPECT_EQ(c.masterVolume, 0x22222222);   // sound fields are no part of a preset
    }
    // There is no preset 3: an unknown level must leave every byte of the last preset as it was.
    const CConfigBlock before = g_Config;
    SetDetailLevel(3);
    EXPECT_EQ(std::memcmp(&before, &g_Config, sizeof(before)), 0);
}

TEST(ConfigBlock, InterfaceVolumeGivesTheAttenuation) {
    g_Config.interfaceVolume = 100;
    EXPECT_EQ(VolumeToAttenuation(), 0);
    g_Config.interfaceVolume = 37;
    // The call without an argument reads the interface volume from g_Config, so it must agree with
    // the call that is given 37 directly.
    EXPECT_EQ(VolumeToAttenuation(), VolumeToAttenuation(37));
    g_Config.interfaceVolume = 0;
    EXPECT_EQ(VolumeToAttenuation(), -10000);
}
