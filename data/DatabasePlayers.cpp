#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "data/Database.h"
#include "data/PlayerFile.h"
#include "data/PlayerName.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"

// The players of CDatabase: profiles in memory and their files.

namespace {
constexpr int MAX_NAME_TRIES = 1000;   // past that the write fails and says so

std::string WithBackslash(const char* folder) {
    std::string f = folder ? folder : "";
    if (f.empty() || f.back() != '\\') f += '\\';
    return f;
}

// Player files of a folder of the user folder (the one place players are kept), as game
// paths: the "*.pro" entries, and the entries of folders that the pattern finds too.
std::vector<std::string> FindPlayerFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& file :
         CDisk::ListFiles(folder.c_str(), "*.pro", CDisk::LIST_USER_FOLDER | CDisk::LIST_MATCHING_SUBFOLDERS))
        out.push_back(folder + file);
    return out;
}

// True when the user folder holds something at that game path, or the path cannot be written.
bool UserFileTaken(const std::string& game) {
    const std::string host = CDisk::ResolveWrite(game.c_str(), true);
    if (host.empty()) return true;
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

struct QuickHunter {
    const char* name;
    const char* model;
    float abilities[ABILITY_COUNT];
    float weaponSkills[WEAPON_SKILL_COUNT];
};

const QuickHunter QUICK_HUNTERS[] = {
    {"Jim \"The Bear\" Hollert", "Jim", {0.35f, 0.8f, 0.25f, 0.6f, 0.0f}, {0.75f, 0.75f, 0.35f, 0.15f}},
    {"Ray \"Gray\" Vandrel", "Ray", {0.55f, 0.35f, 0.5f, 0.6f, 0.0f}, {0.75f, 0.15f, 0.35f, 0.75f}},
    {"Sally \"Tracker\" Morrask", "Sally", {0.7f, 0.3f, 0.7f, 0.3f, 0.0f}, {0.35f, 0.15f, 0.75f, 0.75f}},
    {"Billy \"The Stick\" Trevane", "Billy", {0.55f, 0.65f, 0.4f, 0.3f, 0.0f}, {0.75f, 0.45f, 0.75f, 0.15f}},
    {"Bob Quillock", "Bob", {0.5f, 0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
};
}

void InitDefaultHunter(CHunterRecord* record) {
    if (!record) return;
    *record = CHunterRecord();
    record->name = "Hunter";
    record->model = "Bob";
    record->skillPoints = 30;
    record->credits = 1250;
}

void CreateQuickHunters(CPlayerProfile* profile) {
    if (!profile) return;
    for (const QuickHunter& q : QUICK_HUNTERS) {
        bool present = false;
        for (const CHunterRecord& h : profile->quickHunters) present = present || StrICmp(h.model.c_str(), q.model) == 0;
        if (present) continue;
        CHunterRecord h;
        h.name = q.name;
        h.model = q.model;
        for (int i = 0; i < ABILITY_COUNT; ++i) h.abilities[i] = q.abilities[i];
        for (int i = 0; i < WEAPON_SKILL_COUNT; ++i) h.weaponSkills[i] = q.weaponSkills[i];
        h.isQuickHunter = 1;
        profile->quickHunters.push_back(std::move(h));
    }
}

void InitDefaultPlayer(CPlayerProfile* profile) {
    if (!profile) return;
    *profile = CPlayerProfile();   // name "Player", the default options and key pairs
    CHunterRecord hunter;
    InitDefaultHunter(&hunter);
    profile->campaignHunters.push_back(std::move(hunter));
    CreateQuickHunters(profile);
}

int CDatabase::LoadPlayers(const char* folder) {
    const std::string base = WithBackslash(folder);
    players.clear();
    playerFiles.clear();
    currentPlayerId = -1;
    currentPlayer = nullptr;
    int count = 0;
    for (const std::string& path : FindPlayerFiles(base))
        if (LoadPlayer(path.c_str()) >= 0) ++count;
    if (count > 0 && currentPlayerId < 0) {
        // The map was emptied above, so its first entry is the first profile loaded.
        SelectPlayer(players.begin()->first);
        players.begin()->second.selected = 1;
    }
    if (g_pLog) g_pLog->Debug("*** Player profiles loaded.");
    return count;
}

int CDatabase::LoadPlayer(const char* path) {
    CPlayerProfile profile;
    if (!path || !ReadPlayerProfile(path, &profile, nullptr, g_pLog)) {
        if (g_pLog) g_pLog->Error("Error while loading player profile \"%s\"!", path ? path : "");
        return -1;
    }
    currentPlayer = nullptr;
    const int id = nextPlayerId++;
    const int selected = profile.selected;
    players.emplace(id, std::move(profile));
    playerFiles[id] = path;
    if (currentPlayerId < 0 && selected != 0) SelectPlayer(id);
    return id;
}

int CDatabase::SavePlayers(const char* folder) {
    const std::string base = WithBackslash(folder);

    // Files of players removed since they were loaded or saved go; files that never loaded stay.
    // This holds when the last player was removed too, or it would come back at the next start.
    for (auto it = playerFiles.begin(); it != playerFiles.end();) {
        if (players.count(it->first)) {
            ++it;
            continue;
        }
        CDisk::Delete(it->second.c_str());
        it = playerFiles.erase(it);
    }
    if (players.empty()) return 1;   // nothing else in memory: nothing is written

    // Each player keeps its own file; a player without one gets a name no other file holds,
    // so two names that clean alike never overwrite each other.
    std::set<std::string> claimed;   // lower case
    std::map<int, std::string> targets;
    for (const auto& [id, player] : players) {
        auto file = playerFiles.find(id);
        if (file == playerFiles.end() || !StartsWithNoCase(file->second, base)) continue;
        if (claimed.insert(LowerCopy(file->second)).second) targets[id] = file->second;
    }
    for (const auto& [id, player] : players) {
        if (targets.count(id)) continue;
        char clean[PLAYER_NAME_SIZE] = {0};
        SafeCopy(clean, player.name.c_str(), sizeof(clean));
        SanitizeName(clean);
        std::string target;
        for (int n = 1; n <= MAX_NAME_TRIES && target.empty(); ++n) {
            std::string candidate = base + clean + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pro";
            if (!claimed.count(LowerCopy(candidate)) && !UserFileTaken(candidate)) target = std::move(candidate);
        }
        if (!target.empty()) claimed.insert(LowerCopy(target));
        targets[id] = target;
    }

    for (auto& [id, player] : players) {
        const std::string& target = targets[id];
        player.selected = id == currentPlayerId ? 1 : 0;
        if (!target.empty() && WritePlayerProfile(target.c_str(), &player, nullptr, g_pLog)) {
            playerFiles[id] = target;
        } else if (g_pLog) {
            g_pLog->Error("Error while writing player profile \"%s\"!",
                          target.empty() ? (base + player.name + ".pro").c_str() : target.c_str());
        }
    }
    if (g_pLog) g_pLog->Debug("*** Player profiles saved.");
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

int CDatabase::RemovePlayer(int id) {
    if (!players.erase(id)) return 0;
    if (id == currentPlayerId) currentPlayerId = -1;
    GetPlayerProfile();
    return 1;
}

CPlayerProfile* CDatabase::GetPlayer(const char* name) {
    if (!name) return nullptr;
    for (auto& [id, player] : players)
        if (StrICmp(player.name.c_str(), name) == 0) return &player;
    return nullptr;
}

int CDatabase::AddPlayer(const char* name) {
    CPlayerProfile profile;
    InitDefaultPlayer(&profile);
    if (name) profile.name = name;
    const int id = nextPlayerId++;
    players.emplace(id, std::move(profile));
    return id;
}

const char* CDatabase::GetPlayerFile(int id) const {
    auto it = playerFiles.find(id);
    return it == playerFiles.end() ? nullptr : it->second.c_str();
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

void CDatabase::UnbindKey(int code) {
    CPlayerProfile* profile = GetPlayerProfile();
    if (!profile) return;
    // Only key actions hold key codes; a toggle or a value that happens to equal a code
    // (Mouse Speed 25 is the P key) keeps its setting.
    for (int i = 0; i < CONTROL_ACTION_COUNT; ++i) {
        if (CONTROL_ACTION_KINDS[i] != ACTION_KIND_KEY) continue;
        for (int& slot : profile->controls[i])
            if (slot == code) slot = -1;
    }
}

int CDatabase::GetHunterRank(const CHunterStats* stats) const {
    if (!stats) return 0;
    float value = static_cast<float>(stats->skillPoints) * 0.01f;
    for (float a : stats->abilities) value += a;
    const int rounded = FloatToInt(value * 100.0f);
    for (int i = HUNTER_RANK_COUNT - 1; i > 0; --i)
        if (rounded >= HUNTER_RANK_THRESHOLDS[i]) return i;
    return 0;
}

int CDatabase::HasGrandSlam(const CHunterRecord* record) const {
    if (!record) return 0;
    for (const CTrophyRecord& t : record->trophies)
        if (StrICmp(t.species.c_str(), "GRAND SLAM") == 0) return 0;
    int species = 0;
    for (const auto& [id, animal] : animals) {
        if (animal.trophyFiles[GENDER_MALE].empty()) continue;
        ++species;
        bool found = false;
        for (const CTrophyRecord& t : record->trophies)
            found = found || (t.gender == 0 && StrICmp(t.species.c_str(), animal.name.c_str()) == 0);
        if (!found) return 0;
    }
    // No trophy species at all is no slam.
    return species > 0 ? 1 : 0;
}
