#pragma once

// The engine's own settings, kept in "Orvel.cfg": a text file of "key = value" lines
// ("#" starts a comment line; unknown keys and unreadable values are ignored; every value is
// brought into its range, and values of a fixed set to the nearest member). Separate from
// the game's settings block.
struct tagOrvelSettings {
    // video
    int width = 800, height = 600, colourBits = 32, fullScreen = 1;
    // sound
    int samplingRate = 44100, soundBits = 16, stereo = 1;
    float masterVolume = 1.0f;
    // textures: bits, compressed, filter, mipmaps, maximum size
    int textureBits = 32, textureCompressed = 0, textureFilter = 1, textureMipmaps = 1, textureMaxSize = 1024;
    // shadows: map resolution, second map size, range, soft edges (the game's levels pass
    // 64/128/1.75/0, 64/128/1.75/1, 128/256/1.75/1)
    int shadowDetail = 64, shadowSize = 128;
    float shadowRange = 1.75f;
    int shadowSoft = 1;
    int modelDetail = 1;      // 3 Low, 2 Medium, 1 High
    int reflections = 1;
    int trilinear = 1;
    // more video: gamma 0..1, present without waiting for the display, vertical sync, anti-alias
    float gamma = 0.5f;
    int immediatePresent = 1, vsync = 0, antiAlias = 0;
};

// Groups of settings that an Apply call changes together.
enum { ORVEL_MODE_SOUND = 0, ORVEL_MODE_TEXTURE = 1, ORVEL_MODE_VIDEO = 2, ORVEL_MODE_SHADOW = 3 };

// The backend that carries a changed mode out. Without one the values are only stored.
class COrvelConfigTarget {
public:
    virtual ~COrvelConfigTarget() = default;
    // next holds the settings after the change; answers 0 when the device refuses them.
    // progress (textures only, may be null) is advanced towards 1 while the call blocks.
    virtual int ApplyMode(int group, const tagOrvelSettings& next, float* progress) = 0;
};

class COrvelConfig {
public:
    int Load(const char* fileName);   // 1 when read; unknown keys are ignored, values clamped
    int LoadText(const char* text, int size);   // the same from a text in memory
    int Save(const char* fileName);   // written to the user folder; 1 on success
    tagOrvelSettings* GetSettings() { return &settings; }
    void SetTarget(COrvelConfigTarget* target) { this->target = target; }

    // Each answers 1 when the mode was taken; a value outside what the engine supports, or a
    // refusal of the target, answers 0 and leaves the settings as they were.
    int ApplySoundMode(int samplingRate, int bits, int stereo, float masterVolume);
    int ApplyTextureMode(int bits, int compressed, int filter, int mipmaps, int maxSize, float* progress);
    int ApplyVideoMode(int width, int height, int colourBits, int fullScreen);
    // The settings screen's form: gamma 0..1, immediate presentation, vertical sync, anti-alias.
    int ApplyVideoMode(int width, int height, int colourBits, float gamma, int immediatePresent, int vsync,
                       int antiAlias);
    int ApplyShadowMode(int detail, int size, float range, int soft);
private:
    int Commit(int group, const tagOrvelSettings& next, float* progress);

    tagOrvelSettings settings;
    COrvelConfigTarget* target = nullptr;
};
