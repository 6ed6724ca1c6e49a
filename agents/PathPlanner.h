#pragma once
#include <map>
#include <vector>

class COrvelModelInstance;

// One circle an animal must walk around, in the horizontal plane.
struct CObstacle {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    float radiusSq = 0.0f;
};
static_assert(sizeof(CObstacle) == 16, "an obstacle is four floats");

// One point of a path. t is the distance along the path from its first point divided by the
// stretch length: 0 at the start; with detours the last point lies beyond 1.
struct CPathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float t = 0.0f;
};
static_assert(sizeof(CPathPoint) == 16, "a path point is four floats");

// The level's path planner. Animals walk short straight stretches; the planner bends each one
// around the terrain objects (trees, rocks) and the static models standing on it. One planner
// serves every animal: each keeps its own point list, which the planner fills.
class CPathPlanner {
public:
    CPathPlanner() = default;
    ~CPathPlanner() = default;
    CPathPlanner(const CPathPlanner&) = delete;
    CPathPlanner& operator=(const CPathPlanner&) = delete;

    // Clears points and lays a stretch of length from start along direction (horizontal part);
    // answers the number of points, 0 when the direction has no horizontal part.
    int BuildPath(std::vector<CPathPoint>* points, const float start[3], const float direction[3], float length);
    // The position at parameter t (clamped to 0..1); 0 when the list has fewer than 2 points.
    int GetPathPosition(const std::vector<CPathPoint>& points, float t, float out[3]) const;
    // Fills the obstacle list with the circles reaching into the circle of radius around centre.
    // stopAtFirst ends the search at the first static model found (terrain objects are always
    // all collected). 1 when at least one was found.
    int CollectObstacles(const float centre[3], float radius, int stopAtFirst);
    // Whether anything stands in the way at a spot (start positions, tripods).
    int HasObstacleNear(const float point[3], float radius) { return CollectObstacles(point, radius, 1); }

    const std::vector<CObstacle>& GetObstacles() const { return obstacles; }
    // Tests and tools lay their own circles, as CollectObstacles would have found them.
    void SetObstacles(const std::vector<CObstacle>& circles) { obstacles = circles; }
    // The stretch along direction from start with the current obstacle list (no collection).
    int BuildPathAround(std::vector<CPathPoint>* points, const float start[3], const float direction[3], float length);

private:
    void AddPoint(const float position[3]);
    void SteerAroundObstacles(const float position[3], const float direction[3]);
    void SnapToTerrain();
    void SetParameters();
    float TerrainObjectRadius(int modelHandle);   // cached per model
    void AddCircle(const float centre[3], float x, float z, float r, float queryRadius);

    std::map<int, float> radiusCache;
    std::vector<CObstacle> obstacles;
    std::vector<CPathPoint>* points = nullptr;
    float length = 0.0f;
    float progress = 0.0f;
};

// Whether the ray from (x, z) along the unit (dx, dz) meets the circle: entry and exit are the
// distances along the ray (entry is negative when the point lies inside). 1 on a hit.
int IntersectRayCircle(float centreX, float centreZ, float radiusSq, float x, float z, float dx, float dz, float* entry,
                       float* exit);
