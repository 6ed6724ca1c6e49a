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
