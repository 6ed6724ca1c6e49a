#include "game/Game.h"

// Levels come with the level issue; until then no level can be loaded.

int CGame::ChangeLevel(std::atomic<float>*) { return 0; }   // the "level could not be loaded" answer

int CGame::LoadLevel(int, float, float, float, int, std::atomic<float>*) { return 0; }   // the same failure

void CGame::UnloadLevel(int) {}   // idle: nothing is loaded

int CGame::FindWaterAt(const float*, float) { return -1; }   // no level, no water
