#pragma once

class COrvel;
class COrvelWorld;
class CLog;
class CDisk;
class CGrfx;
class CSndfx;
class CInput;

// The engine's objects, filled once after CreateOrvel and cleared before DestroyOrvel. The
// engine's own modules and the game reach the engine through these.
extern void* g_hInstance;
extern void* g_hWnd;            // null for a dedicated server started from the command line
extern int g_bFullScreen;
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

// Sets g_pOrvel and copies its systems into the handles above (the program, the tests and
// the benchmarks all start the engine this way). Null clears them.
void InstallEngineSystems(COrvel* orvel);
// Clears every handle that InstallEngineSystems set.
void ClearEngineSystems();
