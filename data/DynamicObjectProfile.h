#pragma once
#include <string>
#include <vector>

class CDisk;
class CLog;

// Where a kind of scattered object grows: a terrain layer and its share.
struct CLayerPercent {
    std::string name;
    int layer = -1;          // resolved by the level loading
    float share = 0.0f;      // the file's percentage / 100
};

// One kind of object a level scatters over its terrain (a "DynamicObject" section).
class CDynamicObjectProfile {
public:
    std::vector<std::string> files;
    std::vector<int> models;          // loaded by the level loading
    std::vector<CLayerPercent> layers;
    std::vector<int> handles;         // second handle list, free for the scene update
    float maxInstances = 0.0f;
    float minScale = 1.0f;
    float maxScale = 1.0f;
    float heightAdjust = 0.0f;
    int alignToGround = 0;
};

// Appends one record per section to list; 1 when the whole file was read.
int ReadDynamicObjectProfile(const char* path, std::vector<CDynamicObjectProfile>& list, CDisk* disk, CLog* log);
// The same for a text in memory; name stands for the path in the messages.
int ReadDynamicObjectProfileText(const char* name, const char* data, int size, std::vector<CDynamicObjectProfile>& list,
                                 CLog* log);
