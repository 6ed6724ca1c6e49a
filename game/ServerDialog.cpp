#include "game/Game.h"

// The dedicated-server console comes with its own issue; until then it cannot be opened.

int CGame::CreateServerDialog() { return 0; }   // the "dialog could not be created" answer

void CGame::RefreshServerDialog(int) {}   // idle: no dialog to refresh
