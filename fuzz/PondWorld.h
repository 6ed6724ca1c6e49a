#pragma once
// The world of the item-state targets: the engine on the null video, the small "Test Pond"
// level loaded from the test fixtures, and a remote hunter in it. Aborts on any failure.
#include <cstdlib>
#include <filesystem>
#include <string>
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/Systems.h"
#include "fuzz/FuzzFolder.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"

namespace pondworld {
// source: the checkout, which holds tests/fixtures.
inline CGame* LoadPond(const std::string& source) {
    const fuzzfolder::tagFolders& folders = fuzzfolder::Make(source + "/tests/fixtures/world/Game");
    std::error_code ec;
    std::filesystem::copy(source + "/tests/fixtures/items", folders.user,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) std::abort();
    ::setenv("KESTRELMARK_VIDEO", "null", 1);
    g_pOrvel = CreateOrvel("KM2003", "Orvel.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    if (!g_pOrvel) std::abort();
    InstallEngineSystems(g_pOrvel);
    g_pLog->SetOutputMode(0);
    SetDefaultConfig();
    auto* game = new CGame;
    g_pGame = game;
    game->database = new CDatabase;
    game->physics = new CFPSPhysics;
    CDatabase* db = game->database;
    if (db->LoadAnimalProfiles("Data\\Animals", "Profile.txt") < 1 || db->LoadLevels("Data\\Levels") < 1) std::abort();
    db->SelectPlayer(db->AddPlayer("Fuzz"));
    int level = -1;
    for (int i = 0; i < db->GetLevelCount(); ++i)
        if (db->GetLevel(i)->description && std::string(db->GetLevel(i)->description) == "Test Pond") level = i;
    if (level < 0 || !db->GetPlayerProfile()) std::abort();
    db->GetPlayerProfile()->location = level;
    if (game->LoadLevel(level, 1.0f, 1.0f, 20.0f, 6, nullptr) != 1) std::abort();
    return game;
}

// A remote hunter with the test body, added to the game.
inline CHunter* AddRemoteHunter(CGame* game) {
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    hunter->SetRemote(1);
    CPhysicsState state;
    state.SetDefaults();
    if (!hunter->Create(state, "Data\\Items\\Test\\Body.j3d")) std::abort();
    return hunter;
}
}   // namespace pondworld
