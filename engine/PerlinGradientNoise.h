#pragma once

// Smooth gradient noise over three dimensions, deterministic per seed: two objects made with
// the same seed answer the same value at every point. Values lie within -1..1, are 0 at
// integer lattice points and change continuously between them.
class CPerlinGradientNoise {
public:
    explicit CPerlinGradientNoise(int seed);
    virtual ~CPerlinGradientNoise();
    virtual float Noise(const float point[3]);   // about -1..1
private:
    unsigned char perm[512];
};
