#pragma once
#include "engine/Random.h"

// A generator of the engine's algorithm (results 0..ORVEL_RAND_MAX) with a state of its own,
// for decoration that must repeat itself without disturbing the game's draws.
class CRandomStream {
public:
    void Seed(unsigned int seed) { state = seed; }
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
    float Next01() { return static_cast<float>(Next()) / static_cast<float>(ORVEL_RAND_MAX); }

private:
    unsigned int state = 1;
};
