#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CLog;
class CAnimationData;

struct tagBoneDef {
    std::string name;
    int parent = -1;
    float rest[3] = {0, 0, 0};      // the joint in model space
};

// A solid piece of the model: triangles in model space (rest pose), riding on one bone.
struct tagPartDef {
    std::string name;
    int bone = -1;                  // -1: fixed to the model
    unsigned char colour[4] = {200, 200, 200, 255};
    std::string texture;            // picture file, empty for plain colour
    int textureHandle = -1;         // resource handle of the loaded picture
    int solid = 1;                  // hit by rays and collision queries
    std::vector<float> vertices;    // 3 per vertex
    std::vector<float> uvs;         // 2 per vertex (may be empty)
    std::vector<int> triangles;     // 3 per triangle, counter-clockwise seen from outside
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
};

struct tagNodeDef {
    std::string name;
    int bone = -1;
    float pos[3] = {0, 0, 0};
    float dir[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float radius = 0.0f;
};

struct tagCameraDef {
    std::string name;
    float pos[3] = {0, 0, 0};
    float dir[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float fov = 60.0f;
};

struct tagRangeDef {
    std::string name;
    int first = 0, last = 0;
};

// A parsed .j3d model. See docs/formats.md.
class CModelData {
public:
    static constexpr int MAX_BONES = 256;
    static constexpr int MAX_PARTS = 1024;
    static constexpr int MAX_NODES = 1024;
    static constexpr int MAX_VERTICES = 1 << 20;     // over all parts
    static constexpr int MAX_PROPERTIES = 1024;

    unsigned int serial = 0;
    std::vector<tagBoneDef> bones;
    std::vector<tagPartDef> parts;
    std::vector<tagNodeDef> nodes;
    std::vector<tagCameraDef> cameras;
    std::vector<std::pair<std::string, std::string>> properties;
    std::shared_ptr<CAnimationData> timeline;   // the model's own animation, may be null
    std::vector<tagRangeDef> ranges;
    int shadow = 1;
    int dynamic = 0;
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
    float corners[8][3] = {};
    float radius = 0.0f;                        // from the model origin

    int FindBone(const char* name) const;       // case-insensitive; -1
    int FindNode(const char* name) const;
    int FindRange(const char* name) const;
    const std::string* FindProperty(const char* name) const;
    bool IsDescendant(int bone, int ancestor) const;   // bone == ancestor counts

    // Reads a .j3d file. Null (reason logged) on a bad file.
    static std::shared_ptr<CModelData> Read(const unsigned char* data, size_t size, const char* name, CLog* log);
    void ComputeBounds();
};
