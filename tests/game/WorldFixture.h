/*
 * Builds a small game world for a test and takes it down again, with helpers that search the
 * engine log. The constructor starts the engine, then makes the game and publishes it through
 * g_pGame; a test checks Ok() before anything else, since the other methods use the game
 * unchecked. LoadWorldData or MakePlayer must then supply the current player, because Load writes
 * the chosen level into that player's profile before the game loads it.
 */
#pragma once
// The world tests' harness: the headless engine on a game folder (the world fixtures by
// default), a game object with its database and physics world, a current player.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/Agent.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "tests/support/HeadlessEngine.h"

inline std::string WorldFixtureFolder() { return std::string(KM_FIXTURES_DIR) + "/world/Game"; }

// Lines of the engine log's buffer that start with the level prefix ("E: " errors).
inline std::vector<std::string> LogLines(const char* prefix) {
    std::vector<std::string> lines;
    if (!g_pLog) return lines;
    CTextBuffer* text = g_pLog->LockText();
    for (int i = 0; i < text->GetLineCount(); ++i) {
        const char* line = text->GetLine(i);
        // The cut is fixed at three characters, whatever the prefix: "E: no model" comes back as
        // "no model". Lines are copied into strings here, so the result stays valid after the
        // buffer is unlocked.
        if (line && std::string(line).rfind(prefix, 0) == 0) lines.emplace_back(line + 3);
    }
    g_pLog->UnlockText();
    return lines;
}

// Searches text whose prefix is already cut off, so the wanted text must not begin with one.
inline bool LogHas(const std::string& text) {
    for (const char* prefix : {"E: ", "W: ", "N: ", "D: "})
        for (const std::string& line : LogLines(prefix))
            if (line.find(text) != std::string::npos) return true;
    return false;
}

class CWorldHarness {
public:
    explicit CWorldHarness(const std::string& folder = WorldFixtureFolder()) : engine(folder) {
        // On failure the game stays null and ok false, and the destructor then skips the teardown.
        if (!engine.Ok()) return;
        SetDefaultConfig();
        game = std::make_unique<CGame>();
        g_pGame = game.get();
        game->database = new CDatabase;
        game->physics = new CFPSPhysics;
        ok = true;
    }
    ~CWorldHarness() {
        if (game) {
            // Agents go while their level is still loaded. g_pGame is cleared last, so code run by
            // the game's destructor can still reach it.
            game->RemoveAllAgents();
            game->UnloadLevel(0);
            game->StopGame();
            game.reset();
        }
        g_pGame = nullptr;
    }
    CWorldHarness(const CWorldHarness&) = delete;
    CWorldHarness& operator=(const CWorldHarness&) = delete;

    bool Ok() const { return ok; }
    CGame* Game() const { return game.get(); }
    CDatabase* Db() const { return game->database; }

    // The fixture profiles, levels and a current player with one campaign hunter.
    bool LoadWorldData() {
        if (Db()->LoadAnimalProfiles("Data\\Animals", "Profile.txt") < 1) return false;
        if (Db()->LoadLevels("Data\\Levels") < 1) return false;
        CAISettings& ai = Db()->aiSettings;
        ai.Clear();
        // Gives every sound type its own radius: type 0 gets 10, type 1 gets 20, type 2 gets 30.
        for (int t = 0; t < AI_SOUND_TYPE_COUNT; ++t) ai.values[AI_SOUND_RADIUS + t] = 10.0f * static_cast<float>(t + 1);
        ai.values[AI_EXPERT_MODE_SOUND_RADIUS_BOOST] = 1.5f;
        ai.values[AI_EXPERT_GROUP_CREATION_CHANCE] = 0.6f;
        ai.values[AI_EXPERT_PERCENTAGE_OF_BIGGER_ANIMALS] = 0.5f;
        ai.values[AI_EXPERT_BIGGER_ANIMALS_MAX_INCREASE] = 0.3f;
        Db()->aiSettingsLoaded = 1;
        return MakePlayer();
    }

    bool MakePlayer() {
        const int id = Db()->AddPlayer("Tester");
        if (id < 0) return false;
        Db()->SelectPlayer(id);
        CPlayerProfile* player = Db()->GetPlayerProfile();
        if (!player) return false;
        // Emptying the list first makes index 0 below certain to be the hunter added here.
        player->campaignHunters.clear();
        CHunterRecord hunter;
        hunter.name = "Tess";
        hunter.skillPoints = 100;   // a skill total of 1.0: no beginner
        player->campaignHunters.push_back(hunter);
        player->campaignHunter = 0;
        player->expertMode = 0;
        return true;
    }

    int LevelIndex(const char* description) const {
        for (int i = 0; i < Db()->GetLevelCount(); ++i) {
            const CLevelInfo* level = Db()->GetLevel(i);
            if (level && level->description && std::string(level->description) == description) return i;
        }
        return -1;
    }

    // A game client (the hunt's local side) beside a local server, as in a single-player hunt.
    void StartLocalHunt() {
        // Existing objects are kept, so a second call changes nothing.
        if (!g_pGameServer) g_pGameServer = new CGameServer;
        if (!g_pGameClient) g_pGameClient = new CGameClient(1);
    }

    int Load(const char* description, std::atomic<float>* progress = nullptr) {
        const int index = LevelIndex(description);
        // An unknown description returns 0 before the player's location is touched.
        if (index < 0) return 0;
        Db()->GetPlayerProfile()->location = index;
        return game->LoadLevel(index, 1.0f, 1.0f, 20.0f, 6, progress);
    }

    // Death is not checked, so a killed animal still in the agent map counts.
    int CountAnimals(const char* species) const {
        int n = 0;
        for (auto& [id, agent] : *game->GetAgentMap())
            if (agent->GetType(1) == 1 && std::string(agent->GetTypeName()) == species) ++n;
        return n;
    }

private:
    // Declared before the game so that it is destroyed after it.
    CHeadlessEngine engine;
    std::unique_ptr<CGame> game;
    bool ok = false;
};
