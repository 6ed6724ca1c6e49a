#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"

// The players of CDatabase: profiles in memory and their files.


int CDatabase::LoadPlayers(const char* folder) {
    (void)folder;
    players.clear();
    currentPlayerId = -1;
    currentPlayer = nullptr;
    // Reading the player files comes with the player-file code; until then none load.
    if (g_pLog) g_pLog->Debug("*** Player profiles loaded.");
    return 0;
}

int CDatabase::SavePlayers(const char* folder) {
    (void)folder;
    // Writing the player files comes with the player-file code; nothing is touched until then.
    return 1;
}

CPlayerProfile* CDatabase::GetPlayerProfile() {
    // Looked up each time, so a removed player never leaves a dangling cache.
    if (currentPlayerId < 0) return currentPlayer = nullptr;
    auto it = players.find(currentPlayerId);
    return currentPlayer = (it == players.end() ? nullptr : &it->second);
}

void CDatabase::SelectPlayer(int id) {
    currentPlayerId = id;
    GetPlayerProfile();
}

CPlayerProfile* CDatabase::GetPlayer(const char* name) {
    if (!name) return nullptr;
    for (auto& [id, player] : players)
        if (StrICmp(player.name.c_str(), name) == 0) return &player;
    return nullptr;
}

int CDatabase::AddPlayer(const char* name) {
    CPlayerProfile profile;
    profile.name = name ? name : "Player";
    const int id = nextPlayerId++;
    players.emplace(id, std::move(profile));
    return id;
}

CHunterRecord* CDatabase::GetCurrentHunt() {
    CPlayerProfile* profile = GetPlayerProfile();
    if (!profile) return nullptr;
    const int quick = g_pGame && g_pGame->GetHuntMode() == 1;
    std::vector<CHunterRecord>& list = quick ? profile->quickHunters : profile->campaignHunters;
    int& index = quick ? profile->quickHunter : profile->campaignHunter;
    if (index < 0 || index >= static_cast<int>(list.size())) index = static_cast<int>(list.size()) - 1;
    return index >= 0 ? &list[static_cast<size_t>(index)] : nullptr;
}
