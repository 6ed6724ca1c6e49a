#pragma once
#include <cstddef>
#include <cstdint>

// The player's graphics and sound settings: 29 int32, kept in "Profiles\Cfg.dat" after an
// int32 version word. The file is read and written field by field (little-endian).
struct CConfigBlock {
    int32_t colorDepth;           // 16 or 32
    int32_t masterVolume;         // 0..100
    int32_t musicVolume;          // 0..100
    int32_t ambientVolume;        // 0..100
    int32_t sampleRate;           // 44100, 22050, 11025
    int32_t sampleBits;           // 16 or 8
    int32_t stereo;               // 0/1
    int32_t windSound;            // 0/1
    int32_t skyEffects;           // 0 Low, 1 Medium, 2 High
    int32_t weatherEffects;       // 0..2
    int32_t dayTransition;        // 0..2
    int32_t resolution;           // 0 640x480, 1 800x600, 2 1024x768
    int32_t groundObjects;        // 0..2
    int32_t shadows;              // 0..2
    int32_t textureDetail;        // 0..2
    int32_t terrainDetail;        // 0..2
    int32_t modelDetail;          // 0..2
    int32_t levelExtras;          // 0/1
    int32_t textureBits;          // 16 or 32
    int32_t compressedTextures;   // 0/1
    int32_t gamma;                // 0..100
    int32_t vsync;                // 0/1
    int32_t trilinear;            // 0/1
    int32_t antiAlias;            // 0/1
    int32_t reflections;          // 0/1
    int32_t watchBeep;            // 0/1
    int32_t treeDensity;          // percent
    int32_t viewDistance;         // percent
    int32_t interfaceVolume;      // 0..100
};

enum : int {
    CONFIG_FIELD_COUNT = 29,
    CONFIG_BLOCK_SIZE = 116,
    CONFIG_VERSION = 9,          // written
    CONFIG_OLDEST_VERSION = 8,   // still read (28 fields)
};

extern CConfigBlock g_Config;

// Reads the settings file (a path below the game or user folder, resolved through CDisk).
// 1 when read; 0 when the defaults were set (missing, short or too old a file). A newer
// version is read as the one written here.
int LoadConfig(const char* path);
// The same on a settings file's bytes (from memory).
int ReadConfig(const unsigned char* data, size_t size);
// Writes "Profiles\Cfg.dat" in the user folder (version 9); a failure changes nothing.
void SaveConfig();
// Preset 0 Low, 1 Medium, 2 High into the graphics fields; other levels change nothing.
void SetDetailLevel(int level);
void SetDefaultConfig();
// Every field brought into its range (a damaged file never reaches the engine as is).
void ClampConfig(CConfigBlock* block);

// Why the last LoadConfig used the defaults, for the log once it exists; empty when read.
const char* GetConfigLoadProblem();

// Attenuation of the "Interface Volume" setting, for plain interface sounds.
int VolumeToAttenuation();

// Field access by index (file order), for the reader, the writer and tests.
int32_t* ConfigField(CConfigBlock* block, int index);
