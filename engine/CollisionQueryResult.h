#pragma once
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
    float nearX = 0, nearZ = 0;
    bool nearKept = false;
};
