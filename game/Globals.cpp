#include "game/Globals.h"

void* g_hInstance = nullptr;
void* g_hWnd = nullptr;
int g_bFullScreen = 1;
CGame* g_pGame = nullptr;
COrvel* g_pOrvel = nullptr;
void* g_hEngineWindow = nullptr;
void* g_hEngineWindow2 = nullptr;
COrvelWorld* g_pRender = nullptr;
CLog* g_pLog = nullptr;
void* g_pUnused = nullptr;
CDisk* g_pDisk = nullptr;
CGrfx* g_pGrfx = nullptr;
CSndfx* g_pSndfx = nullptr;
CInput* g_pInput = nullptr;
CGameServer* g_pGameServer = nullptr;
CGameClient* g_pGameClient = nullptr;
