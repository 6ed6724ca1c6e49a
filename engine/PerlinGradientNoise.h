#pragma once

// Smooth gradient noise over three dimensions, deterministic per seed.
class CPerlinGradientNoise {
public:
    explicit CPerlinGradientNoise(int seed);
    virtual ~CPerlinGradientNoise();
    virtual float Noise(const float point[3]);   // about -1..1
private:
    unsigned char perm[512];
};
