/*
 * Builds the engine object and takes it down again. CreateOrvel makes the log first, so that later
 * steps can report, then the settings, the backend, the disk and the world, and last fills in the
 * systems structure that callers read. The object owns these five parts, and DestroyOrvel frees
 * them with it. When the backend cannot be made or started, the half-built object is deleted and
 * the caller gets null.
 */
#include "engine/Orvel.h"
#include <cstring>
#include <string>
#include "engine/backend/Backend.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/core/TextureTable.h"

namespace {
class COrvelImpl : public COrvel {
public:
    ~COrvelImpl() override {
        // The world goes first because it was handed the backend and the settings, and the log
        // goes after the other parts. Parts not yet made are null, which delete accepts; the early
        // exits of CreateOrvel rely on this.
        delete world;
        delete backend;
        delete disk;
        delete config;
        delete log;
        CTextureTable::Get().Clear();
    }

    tagOrvelSystems GetSystems() override { return systems; }

    int HandleWindowMessage(void*, unsigned int, long, long, long* result) override {
        if (result) *result = 0;
        return 0;
    }

    int PumpMessages() override {
        // closed stays set: after one refusal from PumpEvents, later calls return 0 without asking
        // the backend's answer to change it.
        if (backend && !backend->PumpEvents(world ? world->GetFrameNumber() : 0)) closed = 1;
        return closed ? 0 : 1;
    }

    int Shutdown() override {
        if (log) log->Debug("Engine shut down after %d frames.", world ? world->GetFrameNumber() : 0);
        return 0;
    }

    CLog* log = nullptr;
    CDisk* disk = nullptr;
    COrvelConfig* config = nullptr;
    CBackend* backend = nullptr;
    COrvelWorld* world = nullptr;
    tagOrvelSystems systems;
    int closed = 0;
};
}

COrvel* CreateOrvel(const char* applicationName, const char* configFile, const char* baseFolder,
                    void*, void* window, void* window2, void*, int, int fullScreen, int noDisplay) {
    (void)applicationName;
    (void)baseFolder;   // the game folder comes from CDisk's roots
    // The user folder must be known before the log path is built from it.
    if (CDisk::GetUserFolder().empty()) CDisk::InitRoots();
    auto* orvel = new COrvelImpl;
    orvel->log = new CLog;
    orvel->log->SetOutputMode(13);
    const std::string logFile = CDisk::GetUserFolder() + "/kestrelmark.log";
    if (!orvel->log->OpenFile(logFile.c_str()))
        orvel->log->Error("The log file \"%s\" cannot be written (%s).",
                          logFile.c_str(), orvel->log->GetFileProblem().c_str());
    orvel->config = new COrvelConfig;
    // A failed Load is no error: it returns before touching any setting.
    if (configFile && !orvel->config->Load(configFile))
        orvel->log->Debug("Engine settings \"%s\" not found, using defaults.", configFile);
    std::string problem;
    orvel->backend = CreateBackend(noDisplay, &problem);
    if (!orvel->backend) {
        orvel->log->Error("%s", problem.c_str());
        delete orvel;
        return nullptr;
    }
    if (!orvel->backend->Init(*orvel->config->GetSettings(), fullScreen)) {
        // The reason is used before the delete below, which destroys the backend.
        const std::string& why = orvel->backend->GetInitProblem();
        orvel->log->Error("Could not start the %s backend: %s", orvel->backend->GetName(),
                          why.empty() ? "no reason given" : why.c_str());
        delete orvel;
        return nullptr;
    }
    // Done only after Init has succeeded, so that mode changes go to a started backend.
    orvel->config->SetTarget(orvel->backend);
    orvel->disk = new CDisk;
    orvel->world = new COrvelWorld(orvel->backend, orvel->config);
    orvel->systems.mainWindow = window;
    orvel->systems.secondWindow = window2;
    orvel->systems.world = orvel->world;
    orvel->systems.log = orvel->log;
    orvel->systems.disk = orvel->disk;
    orvel->systems.grfx = orvel->backend->GetGrfx();
    orvel->systems.sndfx = orvel->backend->GetSndfx();
    orvel->systems.input = orvel->backend->GetInput();
    return orvel;
}

void DestroyOrvel(COrvel* orvel) { delete orvel; }
