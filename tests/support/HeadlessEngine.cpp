/*
 * Starts the engine on the null backend and puts its objects in the globals, then tears both down
 * again. The two Why functions build such engines as probes and return the first obstacle as text,
 * or an empty string. Since the globals are shared, engines must not overlap in time.
 */
#include "tests/support/HeadlessEngine.h"
#include <cstdlib>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "tests/support/ProgramRun.h"

CHeadlessEngine::CHeadlessEngine(const std::string& gameFolder, const char* configFile)
    : folder(std::make_unique<CTempUserFolder>(gameFolder)) {
    ::setenv("KESTRELMARK_VIDEO", "null", 1);
    ::unsetenv("KESTRELMARK_SCRIPT");
    g_pOrvel = CreateOrvel("KM2003", configFile, "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    // After a failed creation ok stays false and the destructor has no engine to destroy.
    if (!g_pOrvel) return;
    InstallEngineSystems(g_pOrvel);
    g_pLog->SetOutputMode(15);
    ok = true;
}

CHeadlessEngine::~CHeadlessEngine() {
    // Copied first, so that the destroy does not depend on what ClearEngineSystems leaves in the
    // global. The user folder is a member and so outlives the engine.
    COrvel* orvel = g_pOrvel;
    ClearEngineSystems();
    if (orvel) DestroyOrvel(orvel);
}

// Null when the global is empty or holds another backend's object.
CNullInput* CHeadlessEngine::Input() const { return dynamic_cast<CNullInput*>(g_pInput); }

CNullGrfx* CHeadlessEngine::Grfx() const { return dynamic_cast<CNullGrfx*>(g_pGrfx); }

std::string CHeadlessEngine::Log() const { return ReadTextFile(folder->File("kestrelmark.log")); }

std::string WhyInitFails() {
    CHeadlessEngine engine;
    if (!engine.Ok()) return "the headless engine does not start";
    for (const char* font : {"Data\\Art2D\\Fonts\\MediumFont.pcx", "Data\\Art2D\\Fonts\\BigFont.pcx",
                             "Data\\Art2D\\Fonts\\SmallFont.pcx"}) {
        if (g_pRender->LoadResource(font) < 0)
            return std::string("the font \"") + font + "\" does not load yet (scene loader and interface tool)";
    }
    return "";
}

std::string WhyMenusUnreachable() {
    // The probe's own engine is gone before the next one is built.
    if (std::string why = WhyInitFails(); !why.empty()) return why;
    CHeadlessEngine engine;
    // The splash screen ends the program when the general files do not load.
    CGame game;
    g_pGame = &game;
    game.database = new CDatabase;
    std::atomic<float> progress{0.0f};
    // The result is kept so that shutdown and the reset of g_pGame happen on failure too.
    const int loaded = game.LoadGeneralFiles(&progress);
    game.Shutdown();
    g_pGame = nullptr;
    if (!loaded) return "the bundled game data does not load yet (CGame::LoadGeneralFiles fails)";
    return "";
}
