#pragma once

// The engine's own random generator: results 0..32767 on every machine
// (the C library's range differs on Linux). Every game draw uses these.
constexpr int ORVEL_RAND_MAX = 32767;
int OrvelRand();
void OrvelSrand(unsigned int seed);
