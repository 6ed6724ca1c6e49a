/*
 * Mirrors the systems of one COrvel in process-wide globals: installing copies them out of its
 * record, clearing nulls them. The globals are copies, so a later change inside the orvel is not
 * seen until it is installed again.
 */
#include "engine/Systems.h"
#include "engine/Orvel.h"

void* g_hInstance = nullptr;
void* g_hWnd = nullptr;
int g_bFullScreen = 1;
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

void InstallEngineSystems(COrvel* orvel) {
    if (!orvel) {
        ClearEngineSystems();
        return;
    }
    g_pOrvel = orvel;
    const tagOrvelSystems systems = orvel->GetSystems();
    g_hEngineWindow = systems.mainWindow;
    g_hEngineWindow2 = systems.secondWindow;
    g_pRender = systems.world;
    g_pLog = systems.log;
    g_pUnused = systems.unused;
    g_pDisk = systems.disk;
    g_pGrfx = systems.grfx;
    g_pSndfx = systems.sndfx;
    g_pInput = systems.input;
}

// Drops the pointers without deleting what they point to; g_hInstance, g_hWnd and g_bFullScreen
// keep their values.
void ClearEngineSystems() {
    g_pOrvel = nullptr;
    g_hEngineWindow = g_hEngineWindow2 = g_pUnused = nullptr;
    g_pRender = nullptr;
    g_pLog = nullptr;
    g_pDisk = nullptr;
    g_pGrfx = nullptr;
    g_pSndfx = nullptr;
    g_pInput = nullptr;
}
