#pragma once
#include <string>
#include <vector>

class CLevelData;

// Pictures and sounds made from a few numbers, and the map pictures of a level.
struct tagPictureRecipe {
    int width = 64, height = 64;
    int colour[3] = {255, 255, 255}, colour2[3] = {0, 0, 0};
    float alpha = 1.0f, alpha2 = 1.0f;
    std::string pattern = "solid";   // solid gradient checker ring spot noise cross frame
    unsigned int seed = 1;
};

struct tagSoundRecipe {
    float length = 0.5f;             // seconds
    float freq = 440.0f, to = 0.0f;  // start and end frequency (0: same)
    std::string shape = "sine";      // sine square saw noise rumble chirp
    float volume = 0.7f;
    float attack = 0.01f, decay = 0.0f;   // seconds; decay 0: to the end
    int loop = 0;
    int rate = 22050;
    unsigned int seed = 1;
};

class CArtMaker {
public:
    static std::vector<unsigned char> Picture(const tagPictureRecipe& s);   // RGBA
    static std::vector<short> Sound(const tagSoundRecipe& s);
    // The level seen from above, north up: layers, shading, water and objects.
    static std::vector<unsigned char> LevelMap(const CLevelData& level, int width, int height);
};
