#pragma once

// The engine's own settings, kept in "Orvel.cfg" (a text file of "key = value" lines,
// see docs/formats.md). Separate from the game's settings block.
struct tagOrvelSettings {
    // video
    int width = 800, height = 600, colourBits = 32, fullScreen = 1;
    // sound
    int samplingRate = 44100, soundBits = 16, stereo = 1;
    float masterVolume = 1.0f;
    // textures: bits, compressed, filter, mipmaps, maximum size
    int textureBits = 32, textureCompressed = 0, textureFilter = 1, textureMipmaps = 1, textureMaxSize = 1024;
    // shadows and model detail
    int shadowDetail = 1, shadowSize = 256;
    float shadowRange = 1.75f;
    int shadowSoft = 1;
    int modelDetail = 1;      // 3 Low, 2 Medium, 1 High
    int reflections = 1;
    int trilinear = 1;
};

class COrvelConfig {
public:
    int Load(const char* fileName);   // 1 when read; unknown keys are ignored, values clamped
    int Save(const char* fileName);   // written to the user folder; 1 on success
    tagOrvelSettings* GetSettings() { return &settings; }

    int ApplySoundMode(int samplingRate, int bits, int stereo, float masterVolume);
    int ApplyTextureMode(int bits, int compressed, int filter, int mipmaps, int maxSize, float* progress);
    int ApplyVideoMode(int width, int height, int colourBits, int fullScreen);
    int ApplyShadowMode(int detail, int size, float range, int soft);
private:
    tagOrvelSettings settings;
};
