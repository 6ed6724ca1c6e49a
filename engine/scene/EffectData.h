#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CLog;

// The small effect formats: a list of named settings, each with a fixed count of numbers,
// plus an optional picture. One reader serves .lay (LAYER), .par (PARTICLES), .rfx
// (RENDERFX) and .fog (FOG); each has its own magic word and known names. See docs/formats.md.
class CEffectData {
public:
    int type = 0;                  // RES_LAYER, RES_PARTICLES, RES_RENDERFX or RES_FOG
    std::string texture;           // picture file, may be empty
    int textureHandle = -1;
    std::vector<std::pair<std::string, std::vector<float>>> values;

    // Value i of a setting, or the fallback when the file does not give it.
    float Get(const char* name, int i = 0, float fallback = 0.0f) const;
    bool Has(const char* name) const;
    float GetLifetime() const;     // seconds until an instance of it vanishes; 0 never
    float GetRadius() const;

    static std::shared_ptr<CEffectData> Read(const unsigned char* data, size_t size, int type, const char* name, CLog* log);
};
