#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLog;
class CCollisionQueryResult;

struct tagWaterDef {
    std::string name;
    int shape = 0;                  // 0 circle (a = x, b = z, c = radius), 1 box (a, b .. c, d)
    float a = 0, b = 0, c = 0, d = 0;
    float surface = 0;
    unsigned char colour[4] = {40, 70, 90, 160};
};

// Coverage rules of a texture layer; a cell's coverage is the product of the rules given.
struct tagLayerDef {
    std::string name;
    float strength = 1.0f;
    int hasSlope = 0;  float slopeLo = 0, slopeHi = 90;        // degrees
    int hasHeight = 0; float heightLo = 0, heightHi = 0;
    int hasNoise = 0;  unsigned int noiseSeed = 0; float noiseScale = 100, noiseThreshold = 0.5f;
    int hasShore = 0;  float shoreWidth = 0;                    // near water areas
    unsigned char colour[3] = {100, 130, 70};                   // for the renderer
};

// A terrain object (tree, rock): a model placed as a child of the level.
struct tagObjectDef {
    std::string file;
    float pos[3] = {0, 0, 0};
    float yaw = 0;                  // compass degrees
    float scale = 1;
    float keep = 0;                 // placed while keep < the level parameter (tree density); 0 always
};

// Any other child of the level: a model, an effect, or a plain mark carrying properties.
struct tagChildDef {
    std::string file;               // empty for a plain mark
    std::string name;
    float pos[3] = {0, 0, 0};
    float yaw = 0, scale = 1;
    int extra = 0;                  // part of the optional detail layer
    std::vector<std::pair<std::string, std::string>> properties;
};

struct tagLightDef {
    std::string name;
    float dir[3] = {0, -1, 0};      // the way the light travels
    float colour[3] = {1, 1, 1};    // 0..1
    float intensity = 1;
    float glare = 0;
};

// A parsed and built level.ter: description, properties, terrain, layers, water, objects,
// children and lights. See docs/formats.md.
class CLevelData {
public:
    static constexpr int MAX_CELLS = 2048;         // per side
    static constexpr int MAX_LAYERS = 8;
    static constexpr int MAX_ITEMS = 200000;       // objects + children
    static constexpr int MAX_PROPERTIES = 1024;

    unsigned int serial = 0;
    std::string description;
    std::vector<std::pair<std::string, std::string>> properties;
    int cellsX = 0, cellsZ = 0;
    float cellSize = 40.0f;
    std::vector<float> heights;                    // (cellsX + 1) * (cellsZ + 1), row by row along x
    // The unit normals of both triangles of every cell (6 floats a cell, NaN for a degenerate
    // one), made once from the heights by BuildCellNormals so that queries need not.
    std::vector<float> cellNormals;
    std::vector<unsigned char> slopeMap;           // per cell
    std::vector<tagLayerDef> layers;
    std::vector<std::vector<unsigned char>> layerMaps;
    std::vector<tagWaterDef> waters;
    std::vector<tagObjectDef> objects;
    std::vector<tagChildDef> children;
    std::vector<tagLightDef> lights;
    float skyDay[3] = {0.55f, 0.7f, 0.9f}, skyNight[3] = {0.02f, 0.03f, 0.08f};
    float fogNear = 2000, fogFar = 6000;
    float minHeight = 0, maxHeight = 0;

    // Object buckets: objects by square blocks of cells, for queries and rays.
    int bucketCells = 8, bucketsX = 0, bucketsZ = 0;
    std::vector<std::vector<int>> buckets;
    float objectRadius = 0;                        // largest object reach, set by the scene

    // std::clamp(static_cast<int>(std::floor(v)), 0, last) without a call to floor: clamped
    // first, where truncation is the floor. NaN gives 0, as the cast and clamp do on x86.
    static int ClampedFloor(float v, int last) {
        if (!(v >= 0.0f)) return 0;
        if (v > static_cast<float>(last)) return last;
        return static_cast<int>(v);
    }
    float HalfX() const { return cellsX * cellSize * 0.5f; }
    float HalfZ() const { return cellsZ * cellSize * 0.5f; }
    float Corner(int x, int z) const { return heights[static_cast<size_t>(z) * (cellsX + 1) + x]; }
    float Height(float x, float z) const;
    void Normal(float x, float z, float out[3]) const;
    void CellTriangles(int cx, int cz, float tri[2][9]) const;   // both triangles of a cell
    // The cells x0..x1, z0..z1 (clamped to the grid) under the box's x and z; false when the
    // box lies beside the terrain or there is none.
    bool BoxCells(const float mn[3], const float mx[3], int* x0, int* x1, int* z0, int* z1) const {
        if (cellsX <= 0 || cellsZ <= 0) return false;
        const float halfX = HalfX(), halfZ = HalfZ();
        if (mx[0] < -halfX || mn[0] > halfX || mx[2] < -halfZ || mn[2] > halfZ) return false;
        *x0 = ClampedFloor((mn[0] + halfX) / cellSize, cellsX - 1);
        *x1 = ClampedFloor((mx[0] + halfX) / cellSize, cellsX - 1);
        *z0 = ClampedFloor((mn[2] + halfZ) / cellSize, cellsZ - 1);
        *z1 = ClampedFloor((mx[2] + halfZ) / cellSize, cellsZ - 1);
        return true;
    }
    // The triangles of CellTriangles in those cells, row by row and a, b, c before c, b, d in a
    // cell, written straight from the corners' heights with their normals from cellNormals
    // (which must be built): visit(cx, cz, triangle[9], normal[3], lowest, highest height) for
    // each one whose heights reach [lowY, highY] and whose normal is a number.
    template <class Visit>
    void VisitCellTriangles(int x0, int x1, int z0, int z1, float lowY, float highY, Visit&& visit) const {
        const size_t row = static_cast<size_t>(cellsX) + 1;
        const float halfX = HalfX(), halfZ = HalfZ();
        for (int cz = z0; cz <= z1; ++cz) {
            const float* h0 = &heights[static_cast<size_t>(cz) * row];
            const float* h1 = h0 + row;
            const float* cellN = &cellNormals[static_cast<size_t>(cz) * cellsX * 6];
            const float fz0 = cz * cellSize - halfZ;
            const float fz1 = fz0 + cellSize;
            for (int cx = x0; cx <= x1; ++cx) {
                const float fx0 = cx * cellSize - halfX;
                const float fx1 = fx0 + cellSize;
                const float ha = h0[cx], hb = h1[cx], hc = h0[cx + 1], hd = h1[cx + 1];
                const float* n = cellN + static_cast<size_t>(cx) * 6;
                float lo = std::min({ha, hb, hc}), hi = std::max({ha, hb, hc});
                if (!(hi < lowY || lo > highY) && !std::isnan(n[0])) {
                    const float t[9] = {fx0, ha, fz0, fx0, hb, fz1, fx1, hc, fz0};
                    visit(cx, cz, t, n, lo, hi);
                }
                lo = std::min({hc, hb, hd});
                hi = std::max({hc, hb, hd});
                if (!(hi < lowY || lo > highY) && !std::isnan(n[3])) {
                    const float t[9] = {fx1, hc, fz0, fx0, hb, fz1, fx1, hd, fz1};
                    visit(cx, cz, t, n + 3, lo, hi);
                }
            }
        }
    }
    // Nearest hit along o + t d (d need not be unit), t in [0, maxT].
    bool RayTerrain(const float o[3], const float d[3], float maxT, float* t, float normal[3]) const;
    // Terrain triangles touching the box; false when more than limit would be needed.
    bool BoxTriangles(const float mn[3], const float mx[3], CCollisionQueryResult* out, size_t limit) const;
    int FindWater(const float p[3], float radius) const;
    const std::string* FindProperty(const char* name) const;
    float GetRadius() const;
    void BuildBuckets();
    void BuildCellNormals();   // again whenever the heights change

    // Reads and builds a level. Null (reason logged) on a bad file.
    static std::shared_ptr<CLevelData> Read(const unsigned char* data, size_t size, const char* name, CLog* log, float* progress);
    // Only the description and the properties (the level scan).
    static bool ReadHeader(const unsigned char* data, size_t size, const char* name, CLog* log,
                           std::string& description, std::vector<std::pair<std::string, std::string>>& properties);
};
