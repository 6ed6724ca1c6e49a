#pragma once
#include <memory>
#include <vector>

class CLevelData;
class CSceneSystem;
class COrvelModelInstance;

// A terrain layer as QueryPlacement gives it: its name, then its strength, which is
// negative for a layer the terrain does not use.
struct tagLayerPlacement {
    char name[32] = {0};
    float strength = -1.0f;
};

// The day as the last UpdateDayTransition left it (read by the renderer).
struct tagDayState {
    float dayFraction = 0.5f;       // 0..1 over the day, 0.5 noon
    float progress = 1.0f;
    float values[3] = {0, 0, 0};    // the h, g, g arguments
    float gust = 0.0f;
    float sunDir[3] = {0, -1, 0};   // direction the light travels
    float sunColour[3] = {1, 1, 1};
    float ambient[3] = {0.4f, 0.4f, 0.4f};
    float fogColour[3] = {0.7f, 0.75f, 0.8f};
    float shadowStrength = 1.0f;
};

// Component 0 of the level scene instance. The terrain is centred on the origin: cell
// (0, 0) has its corner at (-cellsX * size / 2, -cellsZ * size / 2). Heights lie on the
// corners; each cell is two triangles, so GetHeight and the collision triangles agree.
class COrvelTerrain {
public:
    void GetInfo(int* cellsX, int* cellsZ, float* cellSize);
    float GetHeight(float x, float z, int flag = 0);      // outside: the nearest edge
    void GetNormal(float x, float z, float out[3]);
    void SetDetail(float detail);                          // 0 full detail
    float GetDetail() const { return detail; }

    int FindWaterArea(const float point[3], float radius);   // area index (= child index), or -1
    int LookupGround(const float point[3], float radius) { return FindWaterArea(point, radius); }

    int GetLayerName(int layer, char* name);               // name holds 32 bytes; "" for an unused layer
    int QueryPlacement(int layer, tagLayerPlacement* out); // 1 when the layer is used
    unsigned char* GetLayerMap(int layer, int a = 0, int b = 0);   // one byte per cell, or null
    unsigned char* GetSlopeMap();                          // per cell: slope degrees x 256 / 90, capped at 255

    void WorldToCell(const float pos[3], int cell[2]);     // clamped into the terrain
    const float* CellToWorld(int x, int z, int flag = 0);  // the cell's corner (y = height); valid until the next call

    int QueryObjects(const float centre[3], float radius); // terrain objects (trees, rocks) within radius
    int GetQueriedObject(int i, float pos[3], int* modelHandle, COrvelModelInstance** instance);

    int GetLightCount();
    COrvelModelInstance* GetLight(int i);

    void UpdateDayTransition(float dayFraction, float progress, float h, float g1, float g2, float gust);
    const tagDayState& GetDayState() const { return day; }

    // Engine side.
    const CLevelData* GetLevel() const { return level.get(); }
    COrvelModelInstance* GetInstance() const { return instance; }

private:
    friend class CSceneSystem;
    COrvelTerrain() = default;

    CSceneSystem* system = nullptr;
    COrvelModelInstance* instance = nullptr;
    std::shared_ptr<const CLevelData> level;
    float detail = 0.0f;
    tagDayState day;
    float cornerScratch[3] = {0, 0, 0};
    std::vector<int> queried;                       // object indices of the last QueryObjects
    std::vector<int> objectHandles;                 // instance handle per level object, -1 if not placed
    std::vector<COrvelModelInstance*> objectInstances;   // the same as pointers, made again after a free
    unsigned int objectInstancesAt = ~0u;           // the system's free count they were made at
    // The level's own models (children that are no level objects), for the per-body box
    // query; made again when any instance gains or loses a child.
    std::vector<COrvelModelInstance*> modelChildren;
    unsigned int modelChildrenAt = ~0u;
    size_t modelChildrenOf = 0;                     // the level's child slots they were made from
    std::vector<int> lightHandles;
    std::vector<int> waterChildren;                 // child index per water area
    float objectReach = 0;                          // largest bounding radius of a placed object
};
