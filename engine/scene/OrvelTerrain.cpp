/*
 * Answers height, water, layer, cell and object queries from the level's data, and moves the sun,
 * sky and fog with the time of day. Queries take world positions and shift them by half the map's
 * size, because the map is centred on the origin. Objects are found in two steps: QueryObjects
 * fills a list that GetQueriedObject then reads by position. UpdateDayTransition keeps its result
 * in day and passes it on to the first light. The level must be set before it is queried.
 */
#include "engine/OrvelTerrain.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/OrvelModelInstance.h"
#include "engine/VectorMath.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;

void COrvelTerrain::GetInfo(int* cellsX, int* cellsZ, float* cellSize) {
    if (cellsX) *cellsX = level->cellsX;
    if (cellsZ) *cellsZ = level->cellsZ;
    if (cellSize) *cellSize = level->cellSize;
}

float COrvelTerrain::GetHeight(float x, float z, int) { return level->Height(x, z); }

void COrvelTerrain::GetNormal(float x, float z, float out[3]) {
    if (out) level->Normal(x, z, out);
}

void COrvelTerrain::SetDetail(float d) {
    if (std::isfinite(d)) detail = d < 0 ? 0 : (d > 1 ? 1 : d);
}

// The level's area number is translated through waterChildren; -1 means no water there or no child
// for it.
int COrvelTerrain::FindWaterArea(const float point[3], float radius) {
    const int area = level->FindWater(point, radius);
    if (area < 0 || area >= static_cast<int>(waterChildren.size())) return -1;
    return waterChildren[area];
}

// The buffer must hold at least 32 bytes. It is an empty string when the layer is out of range.
int COrvelTerrain::GetLayerName(int layer, char* name) {
    if (!name) return 0;
    name[0] = 0;
    if (layer < 0 || layer >= static_cast<int>(level->layers.size())) return 0;
    std::strncpy(name, level->layers[layer].name.c_str(), 31);
    // strncpy writes no terminator when the name has 31 characters or more, so the last byte is
    // set by hand.
    name[31] = 0;
    return 1;
}

int COrvelTerrain::QueryPlacement(int layer, tagLayerPlacement* out) {
    if (!out) return 0;
    *out = tagLayerPlacement{};
    if (layer < 0 || layer >= static_cast<int>(level->layers.size())) return 0;
    std::strncpy(out->name, level->layers[layer].name.c_str(), sizeof(out->name) - 1);
    out->strength = level->layers[layer].strength;
    return 1;
}

unsigned char* COrvelTerrain::GetLayerMap(int layer, int, int) {
    if (layer < 0 || layer >= static_cast<int>(level->layerMaps.size()) || level->layerMaps[layer].empty()) return nullptr;
    // This is the level's own storage, not a copy, so the pointer lasts no longer than that map
    // does.
    return const_cast<unsigned char*>(level->layerMaps[layer].data());
}

unsigned char* COrvelTerrain::GetSlopeMap() {
    if (level->slopeMap.empty()) return nullptr;
    return const_cast<unsigned char*>(level->slopeMap.data());
}

// Finds the cell under a position. With a half size of 8 and cells of 2, x = -3 gives 2.5 and so
// cell 2. Positions off the map go to the nearest edge cell, missing or non-finite ones to cell 0,
// 0.
void COrvelTerrain::WorldToCell(const float pos[3], int cell[2]) {
    if (!cell) return;
    cell[0] = cell[1] = 0;
    if (!pos || !std::isfinite(pos[0]) || !std::isfinite(pos[2])) return;
    const float gx = (pos[0] + level->HalfX()) / level->cellSize, gz = (pos[2] + level->HalfZ()) / level->cellSize;
    // Clamping comes before the cast, since a float too large for an int has no defined
    // conversion.
    cell[0] = static_cast<int>(std::clamp(std::floor(gx), 0.0f, static_cast<float>(level->cellsX - 1)));
    cell[1] = static_cast<int>(std::clamp(std::floor(gz), 0.0f, static_cast<float>(level->cellsZ - 1)));
}

// The reverse of WorldToCell, for corners: there is one more corner than cells along a side, so x
// may equal cellsX. The result sits in one shared buffer that the next call overwrites.
const float* COrvelTerrain::CellToWorld(int x, int z, int) {
    x = std::clamp(x, 0, level->cellsX);
    z = std::clamp(z, 0, level->cellsZ);
    cornerScratch[0] = x * level->cellSize - level->HalfX();
    cornerScratch[2] = z * level->cellSize - level->HalfZ();
    cornerScratch[1] = level->Corner(x, z);
    return cornerScratch;
}

// Collects the objects within radius, measured on the ground plane without height, and returns how
// many. The list replaces the one from the call before, even when the input is refused.
int COrvelTerrain::QueryObjects(const float centre[3], float radius) {
    queried.clear();
    if (!centre || !std::isfinite(radius) || radius < 0) return 0;
    // Only buckets that the circle's bounding square touches are searched. With a half size of
    // 100, a span of 25, x = 10 and radius 20, the columns run from 3 (3.6) to 5 (5.2).
    const float span = level->bucketCells * level->cellSize;
    const int bx0 = std::clamp(static_cast<int>(std::floor((centre[0] - radius + level->HalfX()) / span)), 0, level->bucketsX - 1);
    const int bx1 = std::clamp(static_cast<int>(std::floor((centre[0] + radius + level->HalfX()) / span)), 0, level->bucketsX - 1);
    const int bz0 = std::clamp(static_cast<int>(std::floor((centre[2] - radius + level->HalfZ()) / span)), 0, level->bucketsZ - 1);
    const int bz1 = std::clamp(static_cast<int>(std::floor((centre[2] + radius + level->HalfZ()) / span)), 0, level->bucketsZ - 1);
    const float r2 = radius * radius;
    for (int bz = bz0; bz <= bz1; ++bz)
        for (int bx = bx0; bx <= bx1; ++bx)
            for (int i : level->buckets[static_cast<size_t>(bz) * level->bucketsX + bx]) {
                // Objects without a live instance are passed over.
                if (objectHandles[i] < 0 || !system->GetInstance(objectHandles[i])) continue;
                const float dx = level->objects[i].pos[0] - centre[0], dz = level->objects[i].pos[2] - centre[2];
                if (dx * dx + dz * dz <= r2) queried.push_back(i);
            }
    // Buckets give objects in the order of the grid; sorting makes the order follow the object
    // index instead.
    std::sort(queried.begin(), queried.end());
    return static_cast<int>(queried.size());
}

// The index counts within the last QueryObjects result. The instance is looked up again because it
// may have gone since, and then the answer is 0. The position is the instance's own, while the
// search used the one in the level.
int COrvelTerrain::GetQueriedObject(int i, float pos[3], int* modelHandle, COrvelModelInstance** inst) {
    if (i < 0 || i >= static_cast<int>(queried.size())) return 0;
    COrvelModelInstance* o = system->GetInstance(objectHandles[queried[i]]);
    if (!o) return 0;
    if (pos) o->GetPosition(pos);
    // The object's model file: its resource handle (COrvelWorld::GetResourceObject gives the box).
    if (modelHandle) *modelHandle = o->GetModelId();
    if (inst) *inst = o;
    return 1;
}

int COrvelTerrain::GetLightCount() { return static_cast<int>(lightHandles.size()); }

COrvelModelInstance* COrvelTerrain::GetLight(int i) {
    if (i < 0 || i >= static_cast<int>(lightHandles.size())) return nullptr;
    return system->GetInstance(lightHandles[i]);
}

// Works out the light for a time of day and eases the current state towards it. Non-finite inputs
// fall back to noon, full progress and zeros.
void COrvelTerrain::UpdateDayTransition(float dayFraction, float progress, float h, float g1, float g2, float gust) {
    auto finite = [](float v, float d) { return std::isfinite(v) ? v : d; };
    dayFraction = finite(dayFraction, 0.5f);
    // Wraps to one day: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    dayFraction -= std::floor(dayFraction);
    progress = std::clamp(finite(progress, 1.0f), 0.0f, 1.0f);
    // Move part of the way towards the new state; progress 1 jumps there.
    tagDayState target = day;
    target.dayFraction = dayFraction;
    target.progress = progress;
    target.values[0] = finite(h, 0);
    target.values[1] = finite(g1, 0);
    target.values[2] = finite(g2, 0);
    target.gust = finite(gust, 0);
    const float kPi = 3.14159265358979f;
    // The sun rises in the east at a quarter of the day and sets in the west at three quarters.
    const float angle = (dayFraction - 0.25f) * 2.0f * kPi;
    // Height of the sun as a sine: 0 at 0.25, 1 at noon (0.5), 0 again at 0.75 and -1 at midnight.
    const float elevation = std::sin(angle);
    // This is the way the light travels, so at noon it points down. The fixed z part keeps the
    // vector from ever having zero length.
    float dir[3] = {-std::cos(angle), -elevation, -0.3f};
    Normalize3(dir);
    Copy3(dir, target.sunDir);
    // Light is 0.2 with the sun on the horizon, so some remains just after sunset; it reaches 0 at
    // an elevation of about -0.13.
    const float light = std::clamp(elevation * 1.5f + 0.2f, 0.0f, 1.0f);
    const float warm = std::clamp(1.0f - std::fabs(elevation) * 3.0f, 0.0f, 1.0f);   // dawn and dusk
    const CLevelData* L = level.get();
    float sun[3] = {1, 1, 1};
    if (!L->lights.empty()) Copy3(L->lights[0].colour, sun);
    for (int i = 0; i < 3; ++i) {
        // Warmth leaves red alone and cuts green and blue. For a white sun on the horizon, light
        // 0.2 and warm 1 give 0.2, 0.15 and 0.1.
        const float tint = i == 0 ? 1.0f : (i == 1 ? 0.75f : 0.5f);
        target.sunColour[i] = sun[i] * light * (1 - warm * (1 - tint));
        target.ambient[i] = 0.15f + 0.35f * light;
        target.fogColour[i] = L->skyNight[i] + (L->skyDay[i] - L->skyNight[i]) * light;
    }
    // A values[1] of 1 or more halves the shadow.
    target.shadowStrength = light * (1.0f - std::clamp(target.values[1], 0.0f, 1.0f) * 0.5f);
    const float k = progress;
    auto mix = [k](float a, float b) { return a + (b - a) * k; };
    // Time, sun direction, the three values and gust take the new state at once; colours and
    // shadow strength are eased.
    day.dayFraction = target.dayFraction;
    day.progress = progress;
    for (int i = 0; i < 3; ++i) {
        day.values[i] = target.values[i];
        day.sunDir[i] = target.sunDir[i];
        // Mixing starts from the present value, so repeated calls close in on the target: at
        // progress 0.5, an ambient of 0.2 with target 0.5 goes to 0.35, then 0.425.
        day.sunColour[i] = mix(day.sunColour[i], target.sunColour[i]);
        day.ambient[i] = mix(day.ambient[i], target.ambient[i]);
        day.fogColour[i] = mix(day.fogColour[i], target.fogColour[i]);
    }
    day.gust = target.gust;
    day.shadowStrength = mix(day.shadowStrength, target.shadowStrength);
    // The lights follow the day.
    // The first light is the sun: it follows the day, and gives no glare below the horizon.
    if (!lightHandles.empty() && !L->lights.empty()) {
        if (COrvelModelInstance* l = system->GetInstance(lightHandles[0])) {
            float m[9];
            CreateUVNFromVector(day.sunDir, m);
            l->SetOrientation(m);
            // The colour is the eased one, but intensity and glare use the new light directly and
            // do not wait for progress.
            l->SetSunState(day.sunColour, L->lights[0].intensity * light, elevation > 0 ? L->lights[0].glare * light : 0.0f);
        }
    }
}
