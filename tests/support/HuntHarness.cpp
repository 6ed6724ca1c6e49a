/*
 * Builds and drives a game in the test's own process, with no window. The constructor starts the
 * game and picks a player, LoadLevel adds the level and the session's server and client, and the
 * spawn methods then put agents into it. Script events and agents take effect as Step advances the
 * game. The game, client and server are also reached through globals, which the harness sets and
 * clears, so two harnesses alive at once would overwrite each other's.
 */
#include "tests/support/HuntHarness.h"
#include <cmath>
#include <cstdlib>
#include <fstream>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/backend/null/NullInput.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

CHuntHarness::CHuntHarness() {
    // Each early return leaves ok false and the reason in why. After this one there is no game
    // object at all, so Db() gives null.
    if (!engine.Ok()) {
        why = "the headless engine does not start";
        return;
    }
    SetDefaultConfig();
    game = std::make_unique<CGame>();
    g_pGame = game.get();
    game->database = new CDatabase;
    game->physics = new CFPSPhysics;
    std::atomic<float> progress{0.0f};
    if (!game->LoadGeneralFiles(&progress)) {
        why = "the bundled general files do not load";
        return;
    }
    const int id = game->database->AddPlayer("Tester");
    game->database->SelectPlayer(id);
    if (!game->database->GetPlayerProfile() || !game->database->GetCurrentHunt()) {
        why = "no current player with a hunter";
        return;
    }
    ok = true;
}

// The agents and the level go while the game and its globals still exist. After a set-up that
// failed early, game is null and the block is skipped; deleting a client or server that was never
// made does nothing.
CHuntHarness::~CHuntHarness() {
    if (game) {
        game->RemoveAllAgents();
        game->UnloadLevel(0);
        game->StopGame();
        game.reset();
    }
    delete g_pGameClient;
    g_pGameClient = nullptr;
    delete g_pGameServer;
    g_pGameServer = nullptr;
    g_pGame = nullptr;
    ::unsetenv("KESTRELMARK_SCRIPT");
}

CDatabase* CHuntHarness::Db() const { return game ? game->database : nullptr; }

// Needs a game, since Db() is used unchecked. The match is exact and case-sensitive, and the first
// of several equal descriptions wins.
int CHuntHarness::LevelIndex(const char* description) const {
    for (int i = 0; i < Db()->GetLevelCount(); ++i) {
        const CLevelInfo* level = Db()->GetLevel(i);
        if (level && level->description && std::string(level->description) == description) return i;
    }
    return -1;
}

bool CHuntHarness::LoadLevel(const char* description) {
    const int index = LevelIndex(description);
    if (index < 0) return false;
    // Set before the load and not put back if the load fails.
    Db()->GetPlayerProfile()->location = index;
    if (!game->LoadLevel(index, 1.0f, 1.0f, 20.0f, 6, nullptr)) return false;
    // Made by the first successful load and kept by later ones, so loading a second level reuses
    // the same server and client.
    if (!g_pGameServer) g_pGameServer = new CGameServer;
    if (!g_pGameClient) g_pGameClient = new CGameClient(1);
    g_pGameClient->SetPlayState(PLAY_RUNNING);
    return true;
}

CHunter* CHuntHarness::SpawnLocalHunter(float x, float z, float heading, CHunterRecord* record) {
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    CHunterSpawn spawn;
    spawn.record = record ? record : Db()->GetCurrentHunt();
    spawn.x = x;
    spawn.z = z;
    spawn.heading = heading;
    if (!hunter->CreateHunter(spawn)) {
        // The hunter was added before CreateHunter ran, so a refused one has to be taken out of
        // the game again.
        game->RemoveAgent(hunter->GetId());
        return nullptr;
    }
    // Without an earlier LoadLevel there is no client, and the hunter is spawned without becoming
    // the local one.
    if (g_pGameClient) g_pGameClient->SetLocalHunter(hunter);
    return hunter;
}

CAnimal* CHuntHarness::SpawnAnimal(const char* species, int gender, float size, float x, float z) {
    int id = -1;
    CAnimalProfile* profile = Db()->GetAnimalProfile(species, &id);
    if (!profile) return nullptr;
    CAnimal* animal = CreateAnimal(profile->agentType);
    if (!animal) return nullptr;
    game->AddAgent(animal);
    CAnimalInitRecord init;
    init.profileId = id;
    init.gender = gender;
    init.sizeFactor = size;
    init.x = x;
    init.z = z;
    if (animal->Init(init)) return animal;
    game->RemoveAgent(animal->GetId());
    return nullptr;
}

void CHuntHarness::KillFor(CAnimal* animal, CHunter* hunter, float distance) {
    if (!animal || !hunter) return;
    // Taken before Die, to tell afterwards whether the death raised it: 2 before and 3 after means
    // credited, 2 and 2 means OnAnimalKilled is still due.
    const int credited = hunter->killsCredited;
    animal->AddHit();
    animal->Die(HIT_AREA_LUNGS, distance, hunter->GetId());
    // The death credits its killer (bag limits); where the animal does not do that itself,
    // the harness does it in its place, once.
    if (animal->GetKiller() == hunter && hunter->killsCredited == credited) hunter->OnAnimalKilled(animal);
}

// Tries start points on a 100-unit grid, z running fastest, and takes the first that fits. On
// failure x and z are left untouched.
bool CHuntHarness::FindLevelGround(float length, float* x, float* z) const {
    if (!game) return false;
    auto dry = [this](float px, float pz) {
        const float p[3] = {px, game->GetTerrainHeight(px, pz, 0), pz};
        return game->FindWaterAt(p, 0.0f) < 0;
    };
    for (float px = -3000.0f; px <= 3000.0f; px += 100.0f)
        for (float pz = -3000.0f; pz <= 3000.0f; pz += 100.0f) {
            const float start = game->GetTerrainHeight(px, pz, 0);
            bool level = true;
            // Samples every 10 units, both ends included when length is a multiple of 10: 100
            // gives 11 samples, 95 stops at 90. Heights are compared with the start, not with the
            // previous sample, so a steady slope cannot add up unnoticed.
            for (float t = 0.0f; t <= length && level; t += 10.0f)
                level = std::fabs(game->GetTerrainHeight(px, pz + t, 0) - start) < 1.0f && dry(px, pz + t);
            if (level) {
                *x = px;
                *z = pz;
                return true;
            }
        }
    return false;
}

bool CHuntHarness::BonePosition(CAnimal* animal, const char* bone, float out[3]) const {
    COrvelSkeleton* skeleton = animal ? animal->GetSkeleton() : nullptr;
    COrvelModelInstance* model = animal ? animal->GetModelInstance() : nullptr;
    if (!skeleton || !model) return false;
    const float* local = skeleton->GetBonePosition(skeleton->FindBone(bone));
    if (!local) return false;
    float m[9], t[3];
    model->GetWorldTransform(m, t);
    // The rows of m are the model's axes in world space: a local (1, 0, 0) lands at t plus m[0],
    // m[1], m[2].
    for (int i = 0; i < 3; ++i) out[i] = t[i] + local[0] * m[i] + local[1] * m[3 + i] + local[2] * m[6 + i];
    return true;
}

void CHuntHarness::HoldStill(CAnimal* animal, int on) {
    if (animal && animal->GetBody()) animal->GetBody()->GetState()->frozen = on;
}

bool CHuntHarness::ReadBackCurrentHunter(CHunterRecord* out) {
    if (!game || !Db()->GetPlayerProfile()) return false;
    const std::string name = Db()->GetPlayerProfile()->name;
    if (Db()->SavePlayers("Profiles\\") != 1) {
        why = "the players were not saved";
        return false;
    }
    // A separate database, so the result comes from the files and not from the records still in
    // memory. It dies on return, which is why the hunter is copied to out.
    CDatabase saved;
    saved.LoadPlayers("Profiles\\");
    CPlayerProfile* player = saved.GetPlayer(name.c_str());
    if (!player) {
        why = "the saved player was not read back";
        return false;
    }
    const bool quick = game->GetHuntMode() == 1;
    const std::vector<CHunterRecord>& hunters = quick ? player->quickHunters : player->campaignHunters;
    const int index = quick ? player->quickHunter : player->campaignHunter;
    // With two hunters, 0 and 1 pass; -1 and 2 are refused.
    if (index < 0 || index >= static_cast<int>(hunters.size())) {
        why = "the saved player has no current hunter";
        return false;
    }
    *out = hunters[static_cast<size_t>(index)];
    return true;
}

bool CHuntHarness::SetScript(const std::string& script) {
    const std::string path = engine.Folder().File("hunt-script.txt");
    {
        // The inner block closes the stream, so the text is on disk before the loader opens the
        // file.
        std::ofstream out(path);
        if (!out) return false;
        out << script;
    }
    ::setenv("KESTRELMARK_SCRIPT", path.c_str(), 1);
    std::vector<tagScriptEvent> events;
    const int loaded = LoadInputScriptFromEnvironment(events);
    ::unsetenv("KESTRELMARK_SCRIPT");
    if (!loaded || !engine.Input()) return false;
    // Script frames count from the harness's next step.
    for (tagScriptEvent& e : events) e.frame += g_pRender ? g_pRender->GetFrameNumber() : 0;
    // With the renderer at frame 40, an event written for frame 5 is now due at 45.
    engine.Input()->SetScript(std::move(events));
    return true;
}

void CHuntHarness::Step(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) {
        // Set again before each step, so a change made during one does not carry into the next.
        // Thirty steps at the default make one second of game time.
        game->frameTime = frameTime;
        game->Step();
        ++frame;
    }
}

std::vector<std::string> CHuntHarness::Messages() const { return game ? game->messageLog : std::vector<std::string>(); }
