#include <dirent.h>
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
constexpr int MAX_FOLDER_DEPTH = 16;
constexpr int MAX_NAME_TRIES = 1000;   // past that the write fails and says so

std::string WithBackslash(const char* folder) {
    std::string f = folder ? folder : "";
    if (f.empty() || f.back() != '\\') f += '\\';
    return f;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EndsWithPro(const char* name) {
    const size_t n = std::strlen(name);
    return n > 4 && StrICmp(name + n - 4, ".pro") == 0;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// The real path of a host path, empty when it cannot be resolved.
std::string RealPath(const std::string& host) {
    char* real = ::realpath(host.c_str(), nullptr);
    if (!real) return {};
    std::string r = real;
    std::free(real);
    return r;
}

bool Inside(const std::string& real, const std::string& rootReal) {
    return !real.empty() && real.size() > rootReal.size() && real.compare(0, rootReal.size(), rootReal) == 0 &&
           real[rootReal.size()] == '/';
}

// The "*.pro" entries of one folder in name order (without regard to case); folders among
// them are searched the same way. Links to folders are never followed, links to files only
// when they stay inside the searched folder, and a folder is never entered twice.
void SearchFolder(const std::string& host, const std::string& gamePrefix, const std::string& rootReal, int depth,
                  std::set<std::pair<dev_t, ino_t>>& visited, std::vector<std::string>& out) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (!visited.insert({st.st_dev, st.st_ino}).second) return;
    DIR* dir = ::opendir(host.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..") || std::strchr(name, '\\')) continue;
        if (EndsWithPro(name)) names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    for (const std::string& name : names) {
        const std::string path = host + "/" + name;
        const std::string game = gamePrefix + name;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            struct stat target;
            if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
            if (!Inside(RealPath(path), rootReal)) continue;
            out.push_back(game);
        } else if (S_ISDIR(st.st_mode)) {
            if (depth < MAX_FOLDER_DEPTH) SearchFolder(path, game + "\\", rootReal, depth + 1, visited, out);
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(game);
        }
    }
}

// Player files of a folder of the user folder (the one place players are kept), as game paths.
std::vector<std::string> FindPlayerFiles(const std::string& folder) {
    std::vector<std::string> out;
    // The folder as the disk resolves it, inside the user folder or not at all.
    const std::string probe = CDisk::ResolveWrite((folder + "*.pro").c_str(), false);
    if (probe.empty()) return out;
    const std::string host = probe.substr(0, probe.rfind('/'));
    const std::string rootReal = RealPath(host);
    if (rootReal.empty()) return out;
    std::set<std::pair<dev_t, ino_t>> visited;
    SearchFolder(host, folder, rootReal, 0, visited, out);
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
        if (claimed.insert(Lower(file->second)).second) targets[id] = file->second;
    }
    for (const auto& [id, player] : players) {
        if (targets.count(id)) continue;
        char clean[PLAYER_NAME_SIZE] = {0};
        SafeCopy(clean, player.name.c_str(), sizeof(clean));
        SanitizeName(clean);
        std::string target;
        for (int n = 1; n <= MAX_NAME_TRIES && target.empty(); ++n) {
            std::string candidate = base + clean + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pro";
            if (!claimed.count(Lower(candidate)) && !UserFileTaken(candidate)) target = std::move(candidate);
        }
        if (!target.empty()) claimed.insert(Lower(target));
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
