#include "engine/Random.h"
#include <atomic>

namespace {
std::atomic<unsigned int> state{1};
}

// A linear congruential generator with 15-bit results, the same on every machine.
int OrvelRand() {
    unsigned int current = state.load(std::memory_order_relaxed);
    unsigned int next;
    do {
        next = current * 214013u + 2531011u;
    } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void OrvelSrand(unsigned int seed) { state.store(seed, std::memory_order_relaxed); }
