#pragma once

class CGame;
class COrvel;
class COrvelWorld;
class CLog;
class CDisk;
class CGrfx;
class CSndfx;
class CInput;
class CGameServer;
class CGameClient;

// Program-wide objects, set during start-up. Every part of the game reaches the engine
// and the singletons through these.
extern void* g_hInstance;
extern void* g_hWnd;            // null for a dedicated server started from the command line
extern int g_bFullScreen;
extern CGame* g_pGame;
extern COrvel* g_pOrvel;
extern void* g_hEngineWindow;   // the engine's main window
extern void* g_hEngineWindow2;  // its second window handle
extern COrvelWorld* g_pRender;
extern CLog* g_pLog;
extern void* g_pUnused;
extern CDisk* g_pDisk;
extern CGrfx* g_pGrfx;
extern CSndfx* g_pSndfx;
extern CInput* g_pInput;
extern CGameServer* g_pGameServer;
extern CGameClient* g_pGameClient;
