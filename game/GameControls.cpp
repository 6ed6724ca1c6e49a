#include "game/Game.h"

// Key bindings come with the controls issue; until then no action is active.

int CGame::IsActionActive(int) { return 0; }
