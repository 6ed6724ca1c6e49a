#pragma once

// The level's path planner (obstacles from the terrain objects, paths around them). The level
// loading makes one per level file; the planning itself comes with the animals' paths.
class CPathPlanner {
public:
    CPathPlanner() = default;
    ~CPathPlanner() = default;
    CPathPlanner(const CPathPlanner&) = delete;
    CPathPlanner& operator=(const CPathPlanner&) = delete;
};
