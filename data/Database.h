#pragma once
#include <atomic>
#include <map>
#include <string>
#include <vector>
#include "data/AISettings.h"
#include "data/AnimalProfile.h"
#include "data/BoneTranslation.h"
#include "data/DatabaseModelLists.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "data/PreyEntry.h"
#include "data/WeatherSettings.h"

struct CLevelInfo;

// A profile a loader left out on purpose (a debug item, a species with bad fatal areas):
// not an id, and not a failure of the scan.
constexpr int PROFILE_SKIPPED = -2;

// Vehicle rule of a level (its VEHICLES property).
enum : int { VEHICLE_RULE_NONE_GIVEN = 0, VEHICLE_RULE_ANIMALS = 1, VEHICLE_RULE_NO_VEHICLES = 2 };

// Everything the game reads at start-up and keeps for the run: the animal, hunter and item
// profiles, the AI and weather settings, the levels with their prey lists and vehicle rules,
// the player profiles, and the engine files those profiles name. Profiles and players are
// found by name without regard to case (the first in id order wins) or by id.
class CDatabase {
public:
    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Loading. Each loader logs its own failures.
    int LoadPlayers(const char* folder);     // number of profiles loaded
    int SavePlayers(const char* folder);     // 1
    int PreloadFiles(const char* path);      // 1 or 0
    int LoadAISettings(const char* path);    // 1 or 0
    int LoadWeatherSettings(const char* path);
    int LoadLevels(const char* folder);      // number of levels
    void FreeLevels();
    // Number of files found, or -1; progress grows by share over all the files.
    int LoadItemProfiles(const char* folder, const char* fileName, std::atomic<float>* progress, float share);
    int LoadItemProfile(const char* path);   // item id, or -1
    void ValidatePlayerItems();              // drops unknown items from every player
    int LoadHunterProfile(const char* path, std::atomic<float>* progress, float share);   // 1 or 0
    int LoadAnimalProfiles(const char* folder, const char* fileName);       // files found, or -1
    int LoadAnimalProfile(const char* path); // animal id, or -1
    int CountFiles(const char* folder, const char* fileName);
    int LoadFile(const char* fileName);      // resource handle, negative when unreadable

    // Profiles.
    CAnimalProfile* GetAnimalProfile(const char* name, int* id = nullptr);
    CAnimalProfile* GetAnimalProfileById(int id);
    CItemProfile* GetItemProfile(const char* name, int* id = nullptr);
    CItemProfile* GetItemProfileById(int id);
    int GetAnimalCount() const { return static_cast<int>(animals.size()); }
    int GetItemCount() const { return static_cast<int>(items.size()); }
    CAISettings* GetAISettings() { return aiSettingsLoaded > 0 ? &aiSettings : nullptr; }
    CWeatherSettings* GetWeatherSettings() { return weatherLoaded > 0 ? &weather : nullptr; }
    CHunterProfile* GetHunterProfile() { return hunterLoaded > 0 ? &hunterProfile : nullptr; }
    CDatabaseModelLists* GetHunterModels() { return &hunterModels; }

    // Levels. Indexes are the caller's to keep in range; out of range answers null or 0.
    int GetLevelCount() const { return levelCount; }
    CLevelInfo* GetLevel(int i);
    int GetLevelEntryCount(int i) const;
    int GetLevelEntry(int i, int j, CPreyEntry* out) const;   // 1 when entry j exists
    int GetLevelVehicleRule(int i) const;

    // Players.
    CPlayerProfile* GetPlayerProfile();      // the current player, or null
    void SelectPlayer(int id);
    CPlayerProfile* GetPlayer(const char* name);
    int AddPlayer(const char* name);         // the new player id
    int LoadPlayer(const char* path);        // the new player id, or -1
    // Erases a player (its file goes at the next save); the current player becomes none.
    int RemovePlayer(int id);                // 1 when it existed
    CHunterRecord* GetCurrentHunt();         // the current player's hunter in the current mode
    void UnbindKey(int code);                // the current player's keys equal to code become -1
    int GetHunterRank(const CHunterStats* stats) const;       // 0..9
    int HasGrandSlam(const CHunterRecord* record) const;      // 1 when just earned
    const char* GetPlayerFile(int id) const; // the file a player was loaded from or saved to; null if none

    // Resources: animal files per level, trophy models per trophy-room visit.
    int LoadAnimalFiles(const char* name);   // 1, or 0 (the level cannot load)
    void FreeAnimalFiles();
    int MapSkeletonAreas(CAnimalProfile* profile);
    CBoneTranslation* GetModelBonesByName(const char* modelFile);
    CBoneTranslation* GetModelBones(int modelId);
    void LoadTrophyModels(float* progress);
    // The same, for a progress that another thread reads while the models load.
    void LoadTrophyModels(std::atomic<float>* progress);
    void FreeTrophyModels();
    int HasTrophyModels() const { return trophyModels.empty() ? 0 : 1; }

    // "@RD@" at the start of a name (any case) becomes "Data\Art2D\800" or "...\640".
    static std::string ExpandName(const char* name);
    // 800 on a display 800 pixels wide or wider, else 640.
    static int GetUIBaseWidth();
    static void SetUIBaseWidthForTests(int width);   // 0 restores the display's

    // Fields, in the game's order.
    std::map<int, CAnimalProfile> animals;
    int nextAnimalId = 0;
    std::map<int, CBoneTranslation> modelBones;   // by the engine's model id
    std::vector<int> trophyModels;
    CHunterProfile hunterProfile;
    int hunterLoaded = 0;
    CDatabaseModelLists hunterModels;
    std::map<int, CItemProfile> items;
    int nextItemId = 0;
    int itemFileCount = -1;
    int itemsLoaded = -1;
    CAISettings aiSettings;
    int aiSettingsLoaded = 0;
    CWeatherSettings weather;
    int weatherLoaded = 0;
    std::map<int, CPlayerProfile> players;
    int nextPlayerId = 0;
    int currentPlayerId = -1;
    CPlayerProfile* currentPlayer = nullptr;
    std::map<int, std::string> playerFiles;   // by player id: its file, so that saving never takes another's
    CLevelInfo* levels = nullptr;
    int levelCount = 0;
    std::vector<CPreyEntry>* levelPrey = nullptr;
    std::vector<int> levelVehicleRules;

private:
    int LoadHunterFiles(std::atomic<float>* progress, float share);
    int LoadItemFiles(CItemProfile& profile);
    int LoadAnimalFilesOf(CAnimalProfile& profile);
    void FreeAnimalFilesOf(CAnimalProfile& profile);
};
