#pragma once
#include "engine/Systems.h"

class CGame;
class CGameServer;
class CGameClient;

// The game's singletons, set during start-up. The engine's handles are in engine/Systems.h.
extern CGame* g_pGame;
extern CGameServer* g_pGameServer;
extern CGameClient* g_pGameClient;
