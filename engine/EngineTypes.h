#pragma once

// Records that pass the engine boundary.

// A model to place: file name, position and orientation (rows right, up, forward).
struct tagModelDesc {
    const char* file = nullptr;
    float pos[3] = {0, 0, 0};
    float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// One level found by COrvelWorld::EnumerateLevels. The table belongs to the engine
// (FreeLevels). folder is the level file's path, ending in "level.ter".
struct CLevelInfo {
    char* folder = nullptr;
    char* description = nullptr;
    void* reserved = nullptr;
    char** propertyNames = nullptr;
    char** propertyValues = nullptr;
    int propertyCount = 0;
};

// A text property of a model, filled by the engine with FastAlloc blocks.
class CTextFile {
public:
    CTextFile() = default;
    ~CTextFile() { Free(); }
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;
    void Free();   // FastFree of each block (once when both point at the same one)
    // Fills the holder with a copy of value (length bytes; -1: up to its NUL). 0 without memory.
    int Assign(const char* value, int length = -1);

    char* buffer = nullptr;   // not read by the game
    int size = 0;
    char* text = nullptr;     // the property's value, NUL-terminated
};
