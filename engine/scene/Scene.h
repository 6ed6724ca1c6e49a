#pragma once
#include <vector>
#include "engine/scene/InstanceGrid.h"

class COrvelModelInstance;

// One scene: its top-level instances and its camera and viewport.
class CScene {
public:
    int id = 0;
    int flag = 0;
    std::vector<int> instances;   // top-level model handles in placement order
    std::vector<COrvelModelInstance*> instancePointers;   // the same, kept beside them by LoadModel and DestroyInstance
    std::vector<int> levels;      // those of them that are levels, for the per-body collision query
    CInstanceGrid grid;           // the same by where they stand, for rays and sphere queries
    float cameraPos[3] = {0, 0, 0};
    float cameraOrient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float fov = 60.0f;            // degrees across the viewport's width
    float nearPlane = 1.0f;
    float farPlane = 1280.0f;
    int viewport[4] = {0, 0, 0, 0};   // left, top, right, bottom; all 0: the whole screen
    double lastUpdate = -1.0;
    int walk = 0;                 // GetFirst/NextModelInstance position
};
