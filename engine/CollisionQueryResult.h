#pragma once
#include <cstdint>
#include <vector>

// The level's collision triangles inside a box (COrvelWorld::QueryCollisionBox). A chain:
// next is the first member, kind 0 is a triangle list. The caller frees the chain with
// ReleaseCQR, which keeps plain results with their buffers for the next query.
class CCollisionQueryResult {
public:
    virtual ~CCollisionQueryResult() = default;

    CCollisionQueryResult* next = nullptr;
    int kind = 0;

    int GetNumTriangles() const { return static_cast<int>(triangles.size() / 9); }
    void GetTriangle(int i, float out[9]) const;        // three vertices; zeros out of range
    void GetTriangleNormal(int i, float out[3]) const;  // unit, facing up for the ground
    int GetKind() const { return kind; }

    // Engine side.
    void AddTriangle(const float a[3], const float b[3], const float c[3]);   // skips a degenerate one
    void AddTriangle(const float a[3], const float b[3], const float c[3], const float normal[3]);
    std::vector<float> triangles;   // 9 per triangle
    std::vector<float> normals;     // 3 per triangle
};

// Nearest hit of a ray (origin, direction; no length limit) on the triangles of a chain.
// Fills the hit point, normal and distance from the origin; answers the result object
// holding the hit, or null.
CCollisionQueryResult* RaytraceCQR(CCollisionQueryResult* query, const float origin[3], const float direction[3],
                                   float hitPoint[3], float hitNormal[3], float* distance);
void ReleaseCQR(CCollisionQueryResult* query);

// A chain made ready for many rays straight down or up (the physics' floor and ceiling
// probes on every pass of a move): per triangle its reach across x and z, beyond which
// RaytraceCQR passes it over. Trace answers as RaytraceCQR does for the directions (0, -1, 0)
// and (0, 1, 0), bit for bit. Points into the chain: made again whenever the chain changes.
class CVerticalRays {
public:
    void Prepare(CCollisionQueryResult* query);
    // The chain holds, in new storage, the very triangles in the same order of the chain
    // prepared last (an area's cut that picked the same ones): their reach and flatness are
    // kept, only where they lie is taken again. Prepares in full when the count differs.
    void PrepareSame(CCollisionQueryResult* query);
    // Lets go of the chain (Trace finds nothing) and keeps what PrepareSame and Resume use.
    void Forget();
    // After Forget: the chain prepared last, still the same storage with the same triangles
    // (a kept cut), is taken up again as it was prepared.
    void Resume() { triangleCount = preparedCount; }
    // Rays one after another at the same x and z (a floor and a ceiling probe) share the
    // triangles found there.
    CCollisionQueryResult* Trace(const float origin[3], bool up, float hitPoint[3], float hitNormal[3], float* distance);

private:
    // Both without a constructor that zero-fills: the lists are grown once, then written in place.
    struct tagTriangle {
        tagTriangle() {}
        float x0, x1, z0, z1;   // the ray's x and z must lie within
        const float* v;         // 9 values
        CCollisionQueryResult* owner;
        int index;
        signed char flat;       // every value within reach of the shortened sums; -1 not known yet
    };
    // A triangle whose reach holds nearX, nearZ, with what a vertical ray there needs of it
    // whatever its height (column 1: rays there meet it at a height still to be found; -1:
    // each ray is tested in full); those no ray there can meet are left out.
    struct tagNear {
        tagNear() {}
        const tagTriangle* tri;
        int column;
        float inv, s0, s2, q1;
        float e1[3], e2[3];
    };
    static CCollisionQueryResult* Answer(const tagTriangle* hit, const float origin[3], const float d[3], float best,
                                         float hitPoint[3], float hitNormal[3], float* distance);
    std::vector<tagTriangle> triangles;   // the first triangleCount are in use
    std::vector<tagNear> near;            // the first nearCount
    size_t triangleCount = 0, nearCount = 0;
    size_t preparedCount = 0;   // of the chain prepared last, also after Forget
    float nearX = 0, nearZ = 0;
    bool nearKept = false;
};

// The level's collision triangles in a box (the area), kept with what picks out those of any
// box inside it exactly as QueryCollisionBox gives them, in its order: the terrain cell and
// heights of each terrain triangle, each object's bucket, sphere and box, every triangle's
// extent. Made by CSceneSystem::GatherCollisionArea; it holds while the level does not change.
class CCollisionArea {
public:
    bool IsValid() const { return valid; }
    void Clear() { valid = false; }
    // The area's box holds this one.
    bool Holds(const float boxMin[3], const float boxMax[3]) const;
    // What QueryCollisionBox(boxMin, boxMax, the area's model) answers, from the kept triangles;
    // false (out untouched) when the box is not inside the area or not one the area answers.
    // picked (when given) numbers the triangles cut: the same number as the cut before when
    // both picked the same ones since the area was gathered, a new one otherwise. When the
    // number is keptPicks (not 0), nothing is copied and out is set to null: the caller's own
    // cut of that number holds the same triangles.
    bool Cut(const float boxMin[3], const float boxMax[3], CCollisionQueryResult** out, uint64_t* picked = nullptr,
             uint64_t keptPicks = 0);
    int GetModel() const { return model; }
    // The box it was gathered for (min then max): gathered again over it, an area whose level
    // nothing it read has changed since is kept as it is.
    const float* GetBox() const { return area; }

    // What a gather read of the scene for one instance (the level first, then each object and
    // model it looked at, in its order); equal records give equal triangles.
    struct tagRead {
        const void* instance;
        const void* resource;   // the level: its terrain
        const void* model;      // the level: its level data
        const void* skeleton;
        uint32_t flags;         // 1 passed over, 2 dead, 4 follows the level's frame, 8 skeleton not yet posed, 16 the level
        uint32_t poseSerial;
        int32_t kind;           // the level: its handle
        float frame[13];        // place, turn and scale, or the world transform
    };

private:
    friend class CSceneSystem;
    // A terrain triangle, or a placed model's triangles (first, count) met by the area.
    struct tagGroup {
        int kind;          // 0 terrain triangle, 1 object in bucket (a, b), 2 model of the level
        int a, b;          // terrain: cell x, z; object: bucket x, z
        float lo, hi;      // terrain: lowest and highest height, as the query compares them
        float centre[3];   // models: the placed centre and radius the query tests first
        float radius;
        int boxed;         // models: every triangle lies in box
        float box[6];
        uint32_t first, count;   // triangles
        uint32_t bounds;         // models: the first triangle's extent
    };
    bool valid = false;
    int model = -1;
    float area[6] = {};
    // The level's grid, as the query reads it.
    int cellsX = 0, cellsZ = 0, bucketsX = 0, bucketsZ = 0;
    float cellSize = 0, halfX = 0, halfZ = 0, span = 0, reach = 0;
    bool terrain = false;   // the level has cells
    std::vector<tagGroup> groups;
    std::vector<float> triangles;   // 9 per triangle
    std::vector<float> normals;     // 3 per triangle
    std::vector<float> bounds;      // models' triangles: 6 per triangle (terrain ones unused)
    // The last cut's runs of neighbouring triangles (first, end) when noted, and its number;
    // room for the next cut's.
    std::vector<uint32_t> lastRuns;
    std::vector<uint32_t> runs;
    // The last cut's cells and buckets, and for each side of its box the nearest values it was
    // compared with on either hand, while sidesKept: a low side stays above lowFloor and at
    // most lowCeiling, a high side at least highFloor and below highCeiling.
    bool sidesKept = false;
    int keptRange[8] = {};
    float lowFloor[3] = {}, lowCeiling[3] = {}, highFloor[3] = {}, highCeiling[3] = {};
    bool runsNoted = false;
    uint64_t picks = 0;
    std::vector<tagRead> reads;   // the gather's, when it can be kept
};
