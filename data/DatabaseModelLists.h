#pragma once
#include <vector>

class COrvelResource;
struct tagBoneMap;

constexpr int HUNTER_COMMON_ANIM_COUNT = 7;

// The loaded hunter models: per model its hands and body (null when missing), the seven common
// animations, and per animation the bone map of each model (null when either is missing).
struct CDatabaseModelLists {
    std::vector<COrvelResource*> hands;
    std::vector<COrvelResource*> models;
    COrvelResource* animations[HUNTER_COMMON_ANIM_COUNT] = {};
    std::vector<tagBoneMap*> animationIds[HUNTER_COMMON_ANIM_COUNT];

    void Free();   // frees the bone maps and empties the lists
};
