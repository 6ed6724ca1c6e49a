#include "game/Game.h"

// Music comes with the music issue; until then nothing plays.

void CGame::UpdateMusic() {}   // idle: no stream to fade or switch

void CGame::SelectMusic(int, int) {}   // idle: the request is dropped

void CGame::StopMusic(int) {}   // idle: nothing plays
