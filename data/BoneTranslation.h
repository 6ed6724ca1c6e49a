#pragma once
#include <string>
#include <vector>

class COrvelResource;
struct tagBoneMap;

constexpr int BONE_ACTION_COUNT = 13;

// The animations of one animal model file added to its skeleton, per action: the animation
// objects (the engine's) and the bone maps made for them (the program's, freed with FastFree).
struct CBoneTranslation {
    std::string model;
    std::vector<COrvelResource*> resources[BONE_ACTION_COUNT];
    std::vector<tagBoneMap*> animationIds[BONE_ACTION_COUNT];

    void Free();   // frees the bone maps and empties the lists
};
