/*
 * Defines the three game-wide pointers, null until something assigns them.
 */
#include "game/Globals.h"

CGame* g_pGame = nullptr;
CGameServer* g_pGameServer = nullptr;
CGameClient* g_pGameClient = nullptr;
