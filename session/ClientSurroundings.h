#pragma once
#include <map>
#include <vector>
#include "game/RandomStream.h"

class COrvelModelInstance;
class CQuadtree;
class CQuadtreeObject;
class CFootstepMark;

// What the game client keeps of the world around the local player: the footstep marks and
// their quadtree, the sky and weather instances, and the ground cover of the cells near the
// camera. None of it crosses the network.
struct CClientSurroundings {
    CQuadtree* quadtree = nullptr;
    std::vector<CFootstepMark*> marks;
    std::vector<CQuadtreeObject*> nearMarks;       // reused by every frame's query

    COrvelModelInstance* cloudLayers[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    COrvelModelInstance* weatherEffect = nullptr;
    int weatherKind = 0;                           // WEATHER_*

    float coverRange = 0.0f, coverDensity = 0.0f;
    int coverWindow[4] = {-1, -1, -1, -1};         // x0, x1, z0, z1
    std::map<int, std::vector<COrvelModelInstance*>> coverCells;
    std::multimap<int, COrvelModelInstance*> coverPool;   // hidden instances by model id
    CRandomStream coverRandom;                     // the cells' own draws
};

enum : int { WEATHER_NONE = 0, WEATHER_RAIN = 1, WEATHER_SNOW = 2 };

// A level's "WEATHER" text as a weather kind: anything but snow or none is rain.
int WeatherKindFromText(const char* text);
// How far the wind and ambience loops are up during the fades (0..1, 1 in steady play).
float WindFadeShare(float fadeIn, float fadeOut);
// The six cloud layers' alphas at a gust factor.
void CloudLayerAlphas(float gust, float out[6]);
// The wind loop's and the ambience's engine volumes in steady play ("Ambient Volume" in
// percent, wind intensity, facing 0..1 against the wind).
int WindLoopVolume(float ambientPercent, float windIntensity, float facing);
int AmbienceVolume(float ambientPercent, float windIntensity);
// The ambience while the hunt fades in or out (s 0 silent .. 1 steady).
int FadingAmbienceVolume(float ambientPercent, float s);
// The rain loop's volume at a gust factor.
int RainLoopVolume(float gust);
// The seed of a ground-cover cell; row 0 has a fixed seed of its own.
unsigned int GroundCoverSeed(int x, int z);
// How many objects a cell gets for an expected count and one draw r (0..1).
int GroundCoverCount(float expected, float r);
// The dominant layer of eight layer weights: the highest weight, the higher layer on a tie.
// present[k] 0 for a layer the terrain does not use; coverage[k] its byte in the cell.
int DominantLayer(const int present[8], const unsigned char coverage[8]);
