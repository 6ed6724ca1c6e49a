/*
 * Loads the game's data from text profiles and engine resources into maps and lists that are
 * searched by name or id. A load parses a profile, checks or normalises its values and loads the
 * files it names through g_pRender; failures are logged and passed up as 0, -1 or PROFILE_SKIPPED.
 * Engine resources are held as handles or pointers, while the bone maps made by AddAnimation
 * belong to the database and are freed with FastFree. Animal files load per species after the
 * profiles, with the animations ahead of the skeleton mapping that looks them up by name.
 */
#include "data/Database.h"
#include <cstdio>
#include <cstring>
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "data/TextProfile.h"
#include "game/Game.h"
#include "engine/Systems.h"

namespace {
// Zero means no override, and GetUIBaseWidth then asks for the video mode.
int uiBaseWidthOverride = 0;

// Every file search result, fetched before anything else can run a search of its own.
int FetchFoundFiles(const char* folder, const char* fileName, std::vector<std::string>* out) {
    out->clear();
    if (!g_pDisk) return 0;
    const int count = g_pDisk->FindAllFiles(folder, fileName);
    for (int i = 0; i < count; ++i) {
        char buffer[260];
        // A name that cannot be fetched gives -1, which both callers return as a failed load; 0
        // means that nothing was found.
        if (!g_pDisk->GetFoundFile(i, buffer, sizeof(buffer))) return -1;
        out->emplace_back(buffer);
    }
    return count;
}

// A whole file through the game's disk; empty when it cannot be opened or has no bytes.
std::vector<char> ReadGameFile(const char* path) {
    std::vector<char> text;
    if (!g_pDisk) return text;
    const int handle = g_pDisk->Open(path, CDisk::MODE_READ);
    if (handle < 0) return text;
    const int size = g_pDisk->GetSize(handle);
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        // A failed read ends up like a missing file, so the caller has one case to test.
        if (!g_pDisk->Read(handle, text.data(), size)) text.clear();
    }
    g_pDisk->Close(handle);
    return text;
}

// Instantiates a model at the origin for skeleton work; its skeleton, or null (the model
// released again) when any step fails.
COrvelSkeleton* PlaceModel(const char* file, int* handle) {
    *handle = -1;
    // A null result leaves the handle negative and nothing to release. With a skeleton returned,
    // the caller holds the placed model and has to call ReleaseModel when it is done.
    if (!g_pRender) return nullptr;
    tagModelDesc desc;
    desc.file = file;
    *handle = g_pRender->LoadModel(&desc);
    if (*handle < 0) return nullptr;
    COrvelModelInstance* instance = g_pRender->GetModelInstance(*handle);
    // Relies on component 0 of a model instance being its skeleton.
    COrvelSkeleton* skeleton = instance ? static_cast<COrvelSkeleton*>(instance->GetComponent(0)) : nullptr;
    if (!skeleton) {
        g_pRender->ReleaseModel(*handle);
        *handle = -1;
    }
    return skeleton;
}

// Setting the slot to -1 makes a second release do nothing, so loading again and freeing can both
// call this on the same slot.
void ReleaseHandle(int* handle) {
    if (*handle >= 0 && g_pRender) g_pRender->ReleaseResource(*handle);
    *handle = -1;
}

void ReleaseHandles(std::vector<int>* handles) {
    for (int h : *handles)
        if (h >= 0 && g_pRender) g_pRender->ReleaseResource(h);
    // The list is emptied so that the same handles cannot be released twice.
    handles->clear();
}
}

// The resources are borrowed from the engine and merely dropped, while the bone maps are freed.
// The struct has no destructor, so its holder must call this before a record is discarded or
// overwritten.
void CBoneTranslation::Free() {
    for (int a = 0; a < BONE_ACTION_COUNT; ++a) {
        resources[a].clear();
        for (tagBoneMap* map : animationIds[a]) FastFree(map);
        animationIds[a].clear();
    }
}

// Hands, models and animations are pointers to engine objects and are just forgotten; the bone
// maps are owned and freed. The emptied lists make a second call harmless, as happens when a
// failed hunter load is followed by the destructor.
void CDatabaseModelLists::Free() {
    hands.clear();
    models.clear();
    for (int a = 0; a < HUNTER_COMMON_ANIM_COUNT; ++a) {
        animations[a] = nullptr;
        for (tagBoneMap* map : animationIds[a]) FastFree(map);
        animationIds[a].clear();
    }
}

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() {
    // The level table goes back through g_pRender, so the renderer has to outlive the database.
    // Animal and trophy handles are not released here: FreeAnimalFiles and FreeTrophyModels do
    // that.
    FreeLevels();
    // The bone maps are the program's memory, not engine handles.
    hunterModels.Free();
    for (auto& [id, bones] : modelBones) bones.Free();
}

// ---------------------------------------------------------------------------------------------
// Names and files

int CDatabase::GetUIBaseWidth() {
    // ExpandName builds a folder name from the result, so it is brought to one of two widths: 1024
    // gives 800 and 720 gives 640. Without a graphics system the answer is 800.
    if (uiBaseWidthOverride > 0) return uiBaseWidthOverride >= 800 ? 800 : 640;
    if (!g_pGrfx) return 800;
    int width = 0, height = 0, bits = 0;
    g_pGrfx->GetVideoMode(&width, &height, &bits);
    return width >= 800 ? 800 : 640;
}

void CDatabase::SetUIBaseWidthForTests(int width) { uiBaseWidthOverride = width; }

std::string CDatabase::ExpandName(const char* name) {
    if (!name) return std::string();
    // At width 800, "@RD@\Icon.tga" becomes "Data\Art2D\800\Icon.tga". A name without the prefix
    // comes back unchanged, so a loader can store the expanded name and pass it through here again
    // on a later load.
    if (std::strlen(name) >= 4 && (name[0] == '@') && (name[1] == 'R' || name[1] == 'r') &&
        (name[2] == 'D' || name[2] == 'd') && name[3] == '@') {
        char buffer[300];
        std::snprintf(buffer, sizeof(buffer), "Data\\Art2D\\%d", GetUIBaseWidth());
        return std::string(buffer) + (name + 4);
    }
    return std::string(name);
}

int CDatabase::CountFiles(const char* folder, const char* fileName) {
    return g_pDisk ? g_pDisk->FindAllFiles(folder, fileName) : 0;
}

int CDatabase::LoadFile(const char* fileName) {
    // A missing renderer gives -1 like a failed load, so code that has received a valid handle may
    // use g_pRender without testing it.
    if (!g_pRender || !fileName) return -1;
    return g_pRender->LoadResource(fileName, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Preload list

int CDatabase::PreloadFiles(const char* path) {
    std::vector<char> file = ReadGameFile(path);
    if (file.empty()) {
        if (g_pLog) g_pLog->Error("-> The preload list \"%s\" is missing or empty.", path ? path : "");
        return 0;
    }
    // A zero byte inside the text would end the C string early and hide the names after it, so
    // zeros become spaces before the terminator is added.
    for (char& c : file)
        if (c == 0) c = ' ';
    file.push_back(0);
    if (!StripComments(file.data())) {
        if (g_pLog) g_pLog->Error("READING(%s): Syntax error on comments!", path);
        return 0;
    }
    const char* p = file.data();
    // Leading blanks are skipped and a control character ends a name, so spaces inside or after
    // the name stay part of it. The comparison is signed, which puts bytes from 0x80 up below
    // zero: they separate names as well.
    for (;;) {
        while (*p && static_cast<signed char>(*p) < 33) ++p;
        if (!*p) break;
        const char* end = p;
        while (static_cast<signed char>(*end) >= 32) ++end;
        char line[256];
        size_t n = static_cast<size_t>(end - p);
        if (n > sizeof(line) - 1) n = sizeof(line) - 1;
        std::memcpy(line, p, n);
        line[n] = 0;
        // Moves to the real end of the line even when the copy was cut to 255 characters, so the
        // tail is not taken for another name.
        p = end;
        const std::string name = ExpandName(line);
        // The first file that cannot be loaded ends the list with 0; the files before it stay
        // loaded.
        if (LoadFile(name.c_str()) < 0) {
            if (g_pLog) g_pLog->Error("-> Could not read filename \"%s\" from script \"%s\".", name.c_str(), path);
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// AI and weather settings

void CAISettings::Clear() {
    for (float& v : values) v = 0.0f;
}

int CDatabase::LoadAISettings(const char* path) {
    aiSettings.Clear();
    if (!ReadAISettingsProfile(path, aiSettings, g_pDisk, g_pLog)) {
        if (g_pLog) g_pLog->Error("Error while loading AI settings profile \"%s\"!", path);
        return 0;
    }
    // The largest radius is derived after parsing, so it replaces whatever the profile put in that
    // slot. With radii of 0.5, 1.25 and 0.75 and the other states at zero, 1.25 is stored.
    float largest = 0.0f;
    for (int i = 0; i < MOVER_STATE_COUNT; ++i)
        if (aiSettings.values[AI_MOVER_RADIUS + i] > largest) largest = aiSettings.values[AI_MOVER_RADIUS + i];
    aiSettings.values[AI_MAX_MOVER_RADIUS] = largest;
    aiSettingsLoaded = 1;
    return 1;
}

// Assigning a new object restores the initial values of the members, so an added member needs no
// line here.
void CWeatherSettings::Clear() { *this = CWeatherSettings(); }

int CDatabase::LoadWeatherSettings(const char* path) {
    weather.Clear();
    // The result runs through both loops: after the first failure the remaining images are skipped
    // and the summary message below is reached.
    int ok = ReadWeatherProfile(path, weather, g_pDisk, g_pLog);
    // Loads one image beside its name: its size, or -1 and -1 without a name.
    auto load = [&](const std::string& name, const char* type, const char* section, int* width, int* height) {
        *width = *height = -1;
        // An unused slot is no error. It counts as loaded and keeps the size of -1.
        if (name.empty()) return 1;
        const int handle = LoadFile(name.c_str());
        if (handle < 0) {
            if (g_pLog) g_pLog->Error("-> Could not read filename \"%s\" of type %s in %s.", name.c_str(), type, section);
            return 0;
        }
        // A handle without an object still succeeds, with the size left at -1.
        COrvelResource* object = g_pRender->GetResourceObject(handle);
        if (object) {
            *width = object->GetWidth();
            *height = object->GetHeight();
        }
        return 1;
    };
    for (int i = 0; ok && i < CLOUD_SLOT_COUNT; ++i)
        ok = load(weather.cloudFiles[i], WEATHER_CLOUD_SLOT_NAMES[i], "CLOUDS", &weather.cloudWidths[i],
                  &weather.cloudHeights[i]);
    for (int i = 0; ok && i < PRECIPITATION_SLOT_COUNT; ++i)
        ok = load(weather.precipitationFiles[i], WEATHER_PRECIPITATION_SLOT_NAMES[i], "RAINANDSNOW",
                  &weather.precipitationWidths[i], &weather.precipitationHeights[i]);
    if (!ok) {
        if (g_pLog) g_pLog->Error("Error while loading weather settings profile \"%s\"!", path);
        return 0;
    }
    weatherLoaded = 1;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Levels and prey lists

CPreyEntry ParsePreyValue(const char* value) {
    // "Bear(M:2,F:1,G:3)" gives the name Bear, 2 males, 1 female and 3 groups. Counts that the
    // value does not mention keep the initial values of CPreyEntry, and so do all of them when
    // there is no bracket.
    CPreyEntry entry;
    if (!value) return entry;
    const char* p = value;
    while (*p == ' ') ++p;
    const char* open = std::strchr(p, '(');
    const char* nameEnd = open ? open : p + std::strlen(p);
    // For "(M:2)" the name becomes "(", and the count is still read because the bracket was found
    // before this adjustment.
    if (nameEnd == p && *p) nameEnd = p + 1;   // the name always takes the first character
    size_t n = static_cast<size_t>(nameEnd - p);
    if (n > sizeof(entry.name) - 1) n = sizeof(entry.name) - 1;
    std::memcpy(entry.name, p, n);
    entry.name[n] = 0;
    if (!open) return entry;
    // The loop has no step of its own, since the body moves past one skipped character or one
    // whole count. Letters are matched in upper case; commas, spaces and unknown letters are
    // passed over. A missing closing bracket is tolerated, as the end of the string stops the loop
    // too.
    for (const char* c = open + 1; *c && *c != ')';) {
        int* field = nullptr;
        switch (*c) {
        case 'M': field = &entry.males; break;
        case 'F': field = &entry.females; break;
        case 'B': field = &entry.eitherSex; break;
        case 'G': field = &entry.groups; break;
        case 'E': field = &entry.extraGroups; break;
        default: break;
        }
        if (!field) {
            ++c;
            continue;
        }
        ++c;              // the letter
        if (*c) ++c;      // the ':'
        char digits[128];
        size_t k = 0;
        while (*c && *c != ',' && *c != ')') {
            // Characters beyond the buffer are dropped while c keeps moving, so the tail of an
            // overlong number is not read as further letters.
            if (k < sizeof(digits) - 1) digits[k++] = *c;
            ++c;
        }
        digits[k] = 0;
        *field = StrToLongC(digits);
    }
    return entry;
}

int CDatabase::LoadLevels(const char* folder) {
    // The old table goes first, so a load that fails below leaves an empty level list and not the
    // previous one.
    FreeLevels();
    levelVehicleRules.clear();
    CLevelInfo* table = nullptr;
    const int count = g_pRender ? g_pRender->EnumerateLevels(folder, &table) : 0;
    if (count <= 0 || !table) {
        // A table that came with a count of zero or less is still handed back to the engine, with
        // the count raised to 0.
        if (table && g_pRender) g_pRender->FreeLevels(table, count > 0 ? count : 0);
        return 0;
    }
    levels = table;
    levelCount = count;
    // Runs parallel to the level table: levelPrey[i] belongs to levels[i]. FreeLevels deletes it.
    levelPrey = new std::vector<CPreyEntry>[static_cast<size_t>(count)];
    for (int i = 0; i < count; ++i) {
        const CLevelInfo& level = levels[i];
        int rule = VEHICLE_RULE_NONE_GIVEN;
        // PREY may occur several times and adds an entry each time. VEHICLES sets a single rule,
        // so the last recognised value wins, and an unknown value leaves the rule as it was.
        for (int k = 0; k < level.propertyCount; ++k) {
            const char* name = level.propertyNames ? level.propertyNames[k] : nullptr;
            const char* value = level.propertyValues ? level.propertyValues[k] : nullptr;
            if (!name || !value) continue;
            if (StrICmp(name, "VEHICLES") == 0) {
                if (StrICmp(value, "ANIMALS") == 0) rule = VEHICLE_RULE_ANIMALS;
                else if (StrICmp(value, "NONE") == 0) rule = VEHICLE_RULE_NO_VEHICLES;
            } else if (StrICmp(name, "PREY") == 0) {
                levelPrey[i].push_back(ParsePreyValue(value));
            }
        }
        // Added once per level, with or without a VEHICLES property, so that the index matches the
        // level number.
        levelVehicleRules.push_back(rule);
    }
    return count;
}

// The prey lists are this code's own array, while the level table was allotted by the engine and
// goes back to it with its count. Resetting the pointers makes repeated calls harmless, such as
// the one at the start of LoadLevels.
void CDatabase::FreeLevels() {
    delete[] levelPrey;
    levelPrey = nullptr;
    if (levels && g_pRender) g_pRender->FreeLevels(levels, levelCount);
    levels = nullptr;
    levelCount = 0;
}

CLevelInfo* CDatabase::GetLevel(int i) { return levels && i >= 0 && i < levelCount ? &levels[i] : nullptr; }

int CDatabase::GetLevelEntryCount(int i) const {
    return levelPrey && i >= 0 && i < levelCount ? static_cast<int>(levelPrey[i].size()) : 0;
}

int CDatabase::GetLevelEntry(int i, int j, CPreyEntry* out) const {
    // A bad level index makes the entry count 0, and then no j passes, so this one test covers
    // both indexes.
    if (!out || j < 0 || j >= GetLevelEntryCount(i)) return 0;
    *out = levelPrey[i][static_cast<size_t>(j)];
    return 1;
}

int CDatabase::GetLevelVehicleRule(int i) const {
    return i >= 0 && i < static_cast<int>(levelVehicleRules.size()) ? levelVehicleRules[static_cast<size_t>(i)] : 0;
}

// ---------------------------------------------------------------------------------------------
// Items

CItemProfile::CItemProfile() {
    // A size of -1 marks a slot without a loaded image.
    for (int i = 0; i < ITEM_FILE_COUNT; ++i) fileWidths[i] = fileHeights[i] = -1;
}

int CDatabase::LoadItemProfiles(const char* folder, const char* fileName, std::atomic<float>* progress, float share) {
    // A negative count means that the files have not been counted yet. The first count is kept as
    // the base of the progress steps.
    if (itemFileCount < 0) {
        itemFileCount = CountFiles(folder, fileName);
        // On the first scan a folder without item files is a failure, whereas LoadAnimalProfiles
        // returns 0 for one.
        if (itemFileCount == 0) return -1;
        itemsLoaded = 0;
    }
    std::vector<std::string> files;
    const int count = FetchFoundFiles(folder, fileName, &files);
    if (count < 0) return -1;
    for (const std::string& file : files) {
        const int id = LoadItemProfile(file.c_str());
        // Tests for -1 exactly: PROFILE_SKIPPED has to be a different value so that the scan goes
        // on. A broken profile ends the scan, and the items loaded before it stay.
        if (id == -1) return -1;
        // A skipped debug item still counts for the progress, so the bar fills.
        ++itemsLoaded;
        // With 40 files and a share of 0.2, each file adds 0.005. The load and the store are two
        // separate steps, so one thread at a time may advance the value while others read it.
        if (progress && itemFileCount > 0) progress->store(progress->load() + share / static_cast<float>(itemFileCount));
    }
    return count;
}

int CDatabase::LoadItemProfile(const char* path) {
    CItemProfile profile;
    const char* reason = nullptr;
    if (!ReadItemProfile(path, profile, g_pDisk, g_pLog)) {
        reason = "-> Profile parsing error.";
    } else if (profile.flags[ITEM_DEBUG_ITEM]) {
        // Debug items are for development builds only: skipped, and the scan goes on.
        if (g_pLog) g_pLog->Debug(">>> Item \"%s\" is a debug item and was left out (%s).", profile.name.c_str(), path);
        return PROFILE_SKIPPED;
    } else {
        int id = -1;
        // A name already present, compared without case, returns the existing id and drops the new
        // profile. Scanning the same folder again therefore adds no second copy.
        if (GetItemProfile(profile.name.c_str(), &id)) return id;
        if (profile.type >= ITEM_TYPE_COUNT || profile.type < 0) reason = "-> No item type defined in GENERAL.";
        else if (profile.name.empty()) reason = "-> Missing name in GENERAL.";
    }
    if (reason) {
        if (g_pLog) {
            g_pLog->Error("%s", reason);
            g_pLog->Error("Error while loading item profile \"%s\"!", path);
        }
        return -1;
    }
    // The files load before an id is taken, so a failed item uses up no id and does not enter the
    // map.
    if (!LoadItemFiles(profile)) {
        if (g_pLog) g_pLog->Error("Error while loading item profile \"%s\"!", path);
        return -1;
    }
    const int id = nextItemId++;
    items.emplace(id, std::move(profile));
    // The profile was moved into the map, so its name has to be read from there.
    if (g_pLog) g_pLog->Debug(">>> Item \"%s\" loaded.", items[id].name.c_str());
    return id;
}

int CDatabase::LoadItemFiles(CItemProfile& profile) {
    for (int i = 0; i < ITEM_FILE_COUNT; ++i) {
        profile.fileWidths[i] = profile.fileHeights[i] = -1;
        if (profile.files[i].empty()) continue;
        // The expanded name is stored back, so the profile holds the path that was really loaded
        // and the message below can print it.
        profile.files[i] = ExpandName(profile.files[i].c_str());
        const int handle = LoadFile(profile.files[i].c_str());
        if (handle < 0) {
            if (g_pLog)
                g_pLog->Error("-> Could not read filename \"%s\" of type %s in GENERAL.", profile.files[i].c_str(),
                              ITEM_FILE_SLOT_NAMES[i]);
            return 0;
        }
        COrvelResource* object = g_pRender->GetResourceObject(handle);
        if (object) {
            profile.fileWidths[i] = object->GetWidth();
            profile.fileHeights[i] = object->GetHeight();
        }
    }
    // Both animation groups are loaded under the names as written, without ExpandName. The handle
    // is tested and then dropped, so the profile keeps just the names.
    for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
        if (profile.anims[i].empty()) continue;
        if (LoadFile(profile.anims[i].c_str()) < 0) {
            if (g_pLog)
                g_pLog->Error("-> Could not read first-person animation \"%s\" of type %s in GENERAL.",
                              profile.anims[i].c_str(), ITEM_ANIM_NAMES[i]);
            return 0;
        }
    }
    for (int i = 0; i < ITEM_TPANIM_COUNT; ++i) {
        if (profile.tpAnims[i].empty()) continue;
        if (LoadFile(profile.tpAnims[i].c_str()) < 0) {
            if (g_pLog)
                g_pLog->Error("-> Could not read third-person animation \"%s\" of type %s in GENERAL.",
                              profile.tpAnims[i].c_str(), ITEM_TPANIM_NAMES[i]);
            return 0;
        }
    }
    return 1;
}

// Brings the hunters of each player in line with the loaded items. Campaign hunters lose items
// that have no profile, quick hunters get the whole item list, and both have their selections
// renumbered. The item profiles must be loaded first: an empty item map would strip the campaign
// hunters of everything.
void CDatabase::ValidatePlayerItems() {
    std::vector<std::string> allItems;
    for (const auto& [id, item] : items) allItems.push_back(item.name);
    // Gives the place of a name in allItems, or -1. That place is the number a quick hunter's
    // selection stores afterwards.
    auto position = [&](const std::string& name) {
        for (size_t k = 0; k < allItems.size(); ++k)
            if (StrICmp(allItems[k].c_str(), name.c_str()) == 0) return static_cast<int>(k);
        return -1;
    };
    for (auto& [playerId, player] : players) {
        for (CHunterRecord& hunter : player.campaignHunters) {
            for (size_t p = 0; p < hunter.items.size();) {
                if (GetItemProfile(hunter.items[p].c_str())) {
                    ++p;
                    continue;
                }
                // The position p stays where it is after the removal, because the next item has
                // moved into it.
                hunter.items.erase(hunter.items.begin() + static_cast<long>(p));
                // The selections after the removed item move down with their items.
                for (int& s : hunter.selectedItems) {
                    // With items A, B and C and B unknown, the selections 0, 1, 2 become 0, -1, 1.
                    // The filter after the loop then leaves 0, 1.
                    if (s == static_cast<int>(p)) s = -1;
                    else if (s > static_cast<int>(p)) --s;
                }
            }
            // Also drops selections that pointed outside the list before any item was removed.
            std::vector<int> kept;
            for (int s : hunter.selectedItems)
                if (s >= 0 && s < static_cast<int>(hunter.items.size())) kept.push_back(s);
            hunter.selectedItems = kept;
        }
        for (CHunterRecord& hunter : player.quickHunters) {
            // A selection is a position in the hunter's old list and is translated by name into a
            // position in allItems. If the old list is Rifle, Horn, selection 1 becomes the place
            // of Horn in allItems, or disappears when Horn has no profile.
            std::vector<int> kept;
            for (int s : hunter.selectedItems) {
                if (s < 0 || s >= static_cast<int>(hunter.items.size())) continue;
                const int k = position(hunter.items[static_cast<size_t>(s)]);
                if (k >= 0) kept.push_back(k);
            }
            hunter.selectedItems = kept;
            // Replaced last, because the loop above needs the old list to know what each selection
            // meant.
            hunter.items = allItems;
        }
    }
}

CItemProfile* CDatabase::GetItemProfile(const char* name, int* id) {
    if (!name) return nullptr;
    for (auto& [key, item] : items) {
        if (StrICmp(item.name.c_str(), name) == 0) {
            // The id is written on a match alone; after a null result the caller's variable holds
            // what it held before.
            if (id) *id = key;
            return &item;
        }
    }
    return nullptr;
}

CItemProfile* CDatabase::GetItemProfileById(int id) {
    auto it = items.find(id);
    return it == items.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Hunters

void CHunterProfile::ClearValues() {
    // Resets the tuning numbers but no model lists. LoadHunterProfile clears those by assigning a
    // new profile first.
    cameraHeight = minTiredLag = maxTiredLag = minRunningToTired = maxRunningToTired = 0.0f;
    restMultiplier = maxWaterHeight = maxCrouchWaterHeight = 0.0f;
    maxVelocity = acceleration = friction = heightAdjust = walkSpeedFactor = 0.0f;
    for (float& f : animFPS) f = 0.0f;
}

// The result also indexes the lists that run parallel to the names, such as hunterModels.hands and
// hunterModels.models. The first match counts, without regard to case.
int CHunterProfile::FindModel(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (StrICmp(names[i].c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

int CDatabase::LoadHunterProfile(const char* path, std::atomic<float>* progress, float share) {
    // After a success, later calls return at once. A failure leaves the flag unset so that the
    // load can be tried again, which is why the profile and the model lists are reset below.
    if (hunterLoaded) return 1;
    hunterProfile = CHunterProfile();   // no models until a General section names them
    hunterProfile.ClearValues();
    hunterModels.Free();
    const char* reason = nullptr;
    // Declared at this level because reason may point into it until the message is logged.
    char reasonText[200] = {0};
    if (!ReadHunterProfile(path, hunterProfile, g_pDisk, g_pLog)) {
        // An empty reason still marks a failure; the log then gets the summary line without a
        // detail line from here.
        reason = "";
    } else if (hunterProfile.modelCount <= 0) {
        reason = "-> No models defined in GENERAL.";
    } else {
        // Sections may disagree on the model count; every list is indexed by model later.
        const size_t count = static_cast<size_t>(hunterProfile.modelCount);
        const struct {
            const char* key;
            size_t size;
        } lists[] = {{"Names", hunterProfile.names.size()},         {"Folders", hunterProfile.folders.size()},
                     {"FileBreath", hunterProfile.breathFiles.size()}, {"genders", hunterProfile.genders.size()},
                     {"heights", hunterProfile.heights.size()}};
        for (const auto& list : lists) {
            // Without this check a short list would be read past its end, since LoadHunterFiles
            // indexes names, folders and breath files up to modelCount.
            if (list.size != count) {
                std::snprintf(reasonText, sizeof(reasonText),
                              "-> %s has %d entries for %d models, in GENERAL.", list.key, static_cast<int>(list.size),
                              hunterProfile.modelCount);
                reason = reasonText;
                break;
            }
        }
        for (size_t i = 0; !reason && i < hunterProfile.names.size(); ++i) {
            // Thirty characters pass and 31 fail, in line with the limit that the message prints.
            if (hunterProfile.names[i].size() >= 31) {
                std::snprintf(reasonText, sizeof(reasonText),
                              "-> Name too long, exceeding the limit of %d chars, in GENERAL.", 30);
                reason = reasonText;
            }
        }
    }
    if (!reason && !LoadHunterFiles(progress, share)) reason = "";
    if (reason) {
        if (g_pLog) {
            if (reason[0]) g_pLog->Error("%s", reason);
            g_pLog->Error("Error while loading hunter profile \"%s\"!", path);
        }
        // Frees the bone maps made before the failure.
        hunterModels.Free();
        return 0;
    }
    for (const std::string& name : hunterProfile.names)
        if (g_pLog) g_pLog->Debug(">>> Hunter \"%s\" loaded.", name.c_str());
    hunterLoaded = 1;
    return 1;
}

int CDatabase::LoadHunterFiles(std::atomic<float>* progress, float share) {
    // The common animations come first, because each body model below has them added to its
    // skeleton. A missing file is a warning: its slot stays null and the models get a null bone
    // map for it.
    for (int a = 0; a < HUNTER_COMMON_ANIM_COUNT; ++a) {
        const std::string file = std::string("Data\\Hunters\\Common\\Anim\\") + HUNTER_ANIMATION_NAMES[a] + ".skl";
        const int handle = LoadFile(file.c_str());
        if (handle < 0) {
            if (g_pLog) g_pLog->Warning("-> Could not read animation file \"%s\".", file.c_str());
            hunterModels.animations[a] = nullptr;
        } else {
            hunterModels.animations[a] = g_pRender->GetResourceObject(handle);
        }
        // The animations take a tenth of the share and the models the rest: a share of 0.5 splits
        // into 0.05 and 0.45.
        if (progress) progress->store(progress->load() + share * 0.1f / static_cast<float>(HUNTER_COMMON_ANIM_COUNT));
    }
    const int count = hunterProfile.modelCount;
    for (int m = 0; m < count; ++m) {
        const std::string& name = hunterProfile.names[static_cast<size_t>(m)];
        const std::string& breath = hunterProfile.breathFiles[static_cast<size_t>(m)];
        // The breath model is loaded ahead and its handle is not kept. A missing one gives a
        // warning and does not stop the hunter.
        if (!breath.empty() && LoadFile(breath.c_str()) < 0 && g_pLog)
            g_pLog->Warning("-> Could not read model file \"%s\" from hunter \"%s\".", breath.c_str(), name.c_str());
    }
    for (int m = 0; m < count; ++m) {
        const std::string& name = hunterProfile.names[static_cast<size_t>(m)];
        std::string folder = hunterProfile.folders[static_cast<size_t>(m)];
        // Lets the profile give the folder with or without a closing backslash.
        if (folder.empty() || folder.back() != '\\') folder += '\\';
        const std::string handsFile = folder + "Hands.j3d";
        const std::string modelFile = folder + "Model.j3d";
        int handle = LoadFile(handsFile.c_str());
        if (handle < 0 && g_pLog)
            g_pLog->Warning("-> Could not read hands file \"%s\" from hunter \"%s\".", handsFile.c_str(), name.c_str());
        // A missing file still adds a null entry, so that hands[m], models[m] and
        // animationIds[a][m] all belong to model m.
        hunterModels.hands.push_back(handle >= 0 ? g_pRender->GetResourceObject(handle) : nullptr);
        handle = LoadFile(modelFile.c_str());
        if (handle < 0 && g_pLog)
            g_pLog->Warning("-> Could not read model file \"%s\" from hunter \"%s\".", modelFile.c_str(), name.c_str());
        COrvelResource* body = handle >= 0 ? g_pRender->GetResourceObject(handle) : nullptr;
        hunterModels.models.push_back(body);
        if (body) {
            int model = -1;
            // The body is placed just to reach a skeleton that can produce the bone maps. It is
            // released once they are made, and the maps are kept. A body that loaded but cannot be
            // placed is an error, unlike a missing file.
            COrvelSkeleton* skeleton = PlaceModel(modelFile.c_str(), &model);
            if (!skeleton) {
                if (g_pLog) g_pLog->Error("-> Could not place model \"%s\" of hunter \"%s\".", modelFile.c_str(), name.c_str());
                return 0;
            }
            for (int a = 0; a < HUNTER_COMMON_ANIM_COUNT; ++a) {
                tagBoneMap* map = nullptr;
                if (hunterModels.animations[a]) {
                    map = skeleton->AddAnimation(hunterModels.animations[a], 0, nullptr);
                    if (!map) {
                        if (g_pLog)
                            g_pLog->Error("-> Could not add animation \"%s\" to model \"%s\" of hunter \"%s\".",
                                          HUNTER_ANIMATION_NAMES[a], modelFile.c_str(), name.c_str());
                        // Releases the placed model alone. The maps already in the lists are freed
                        // by LoadHunterProfile when it sees the 0.
                        g_pRender->ReleaseModel(model);
                        return 0;
                    }
                }
                hunterModels.animationIds[a].push_back(map);
            }
            g_pRender->ReleaseModel(model);
        } else {
            // Keeps the lists of bone maps as long as the model list when there is no body.
            for (int a = 0; a < HUNTER_COMMON_ANIM_COUNT; ++a) hunterModels.animationIds[a].push_back(nullptr);
        }
        if (progress) progress->store(progress->load() + share * 0.9f / static_cast<float>(count));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Animals

int CDatabase::LoadAnimalProfiles(const char* folder, const char* fileName) {
    std::vector<std::string> files;
    const int count = FetchFoundFiles(folder, fileName, &files);
    if (count < 0) return -1;
    // A profile that returns -1 ends the scan, while a skipped species does not. The result is the
    // number of files found, so skipped and duplicate profiles are counted in it.
    for (const std::string& file : files)
        if (LoadAnimalProfile(file.c_str()) == -1) return -1;
    return count;
}

int CDatabase::LoadAnimalProfile(const char* path) {
    CAnimalProfile profile;
    if (!ReadAnimalProfile(path, profile, g_pDisk, g_pLog)) {
        if (g_pLog) {
            g_pLog->Error("-> Profile parsing error.");
            g_pLog->Error("Error while loading animal profile \"%s\"!", path);
        }
        return -1;
    }
    int existing = -1;
    // The first profile of a name wins; a later one with the same name returns the earlier id and
    // is discarded.
    if (GetAnimalProfile(profile.name.c_str(), &existing)) return existing;

    static const char* const GENDER_LABELS[GENDER_COUNT] = {"Male", "Female"};
    for (int g = 0; g < GENDER_COUNT; ++g) {
        for (int t = 0; t < DAY_PERIOD_COUNT; ++t) {
            // Each gender and day period is scaled on its own so that its weights add up to 1: 2,
            // 1, 1 become 0.5, 0.25, 0.25. A sum of zero is left as it is, which avoids a division
            // by zero.
            float* weights = profile.behaviourWeights[g][t];
            float sum = 0.0f;
            for (int b = 0; b < BEHAVIOUR_COUNT; ++b) sum += weights[b];
            if (sum != 0.0f) {
                for (int b = 0; b < BEHAVIOUR_COUNT; ++b) weights[b] /= sum;
            } else if (g_pLog) {
                g_pLog->Debug("-> Behavior \"%s[%s][...]\" does not define any weight.", GENDER_LABELS[g],
                              ANIMAL_DAY_TIME_NAMES[t]);
            }
        }
    }
    const char* reason = nullptr;
    if (profile.name.empty()) reason = "-> Missing name in GENERAL.";
    else if (profile.agentType < 0 || profile.agentType >= ANIMAL_AGENT_TYPE_COUNT)
        reason = "-> No agent type defined in BEHAVIOR.";
    if (reason) {
        if (g_pLog) {
            g_pLog->Error("%s", reason);
            g_pLog->Error("Error while loading animal profile \"%s\"!", path);
        }
        return -1;
    }
    for (const std::string& area : profile.fatalAreas) {
        if (FindProfileName(area.c_str(), HIT_AREA_NAMES, HIT_AREA_COUNT) < 0) {
            // A data error of this one species: it is left out and the other species load.
            if (g_pLog) {
                g_pLog->Error("-> Unknown skeleton area \"%s\" in %s, section SKELETON.", area.c_str(), "FatalAreas");
                g_pLog->Error("Error while loading animal profile \"%s\"!", path);
            }
            return PROFILE_SKIPPED;
        }
    }
    // The id is taken after the checks, so a refused profile leaves no gap. No model or sound is
    // loaded yet; LoadAnimalFiles does that for a species by name.
    const int id = nextAnimalId++;
    animals.emplace(id, std::move(profile));
    if (g_pLog) g_pLog->Debug(">>> Animal \"%s\" loaded.", animals[id].name.c_str());
    return id;
}

CAnimalProfile* CDatabase::GetAnimalProfile(const char* name, int* id) {
    if (!name) return nullptr;
    for (auto& [key, animal] : animals) {
        if (StrICmp(animal.name.c_str(), name) == 0) {
            if (id) *id = key;
            return &animal;
        }
    }
    return nullptr;
}

CAnimalProfile* CDatabase::GetAnimalProfileById(int id) {
    auto it = animals.find(id);
    return it == animals.end() ? nullptr : &it->second;
}

int CDatabase::LoadAnimalFiles(const char* name) {
    CAnimalProfile* profile = GetAnimalProfile(name);
    if (!profile) {
        if (g_pLog) g_pLog->Error("-> No animal profile for the species \"%s\" of this level's PREY list.", name ? name : "");
        return 0;
    }
    // LoadAnimalFilesOf uses the renderer directly, so its presence is settled here.
    if (!g_pRender) return 0;
    return LoadAnimalFilesOf(*profile);
}

int CDatabase::LoadAnimalFilesOf(CAnimalProfile& profile) {
    std::string failed;   // what the summary line names
    // Notes the name for the summary line and returns 0, so a failing step can leave with a single
    // return statement.
    auto fail = [&](const std::string& what) {
        failed = what;
        return 0;
    };
    // The steps sit in a lambda so that a failure in one of them returns to the common summary
    // below. Handles stored before the failure stay in the profile, where FreeAnimalFilesOf can
    // give them back.
    auto run = [&]() -> int {
        for (int g = 0; g < GENDER_COUNT; ++g) {
            if (profile.modelFiles[g].empty()) continue;
            // The new load comes before the release, so a file held from an earlier load is not
            // given up in between.
            const int handle = LoadFile(profile.modelFiles[g].c_str());
            // A species named twice in a prey list loads again: its one slot gives the earlier load back.
            ReleaseHandle(&profile.modelHandles[g]);
            profile.modelHandles[g] = handle;
            if (handle < 0) {
                if (g_pLog) g_pLog->Error("-> Could not read model file in GENERAL (%s).", profile.modelFiles[g].c_str());
                return fail(profile.modelFiles[g]);
            }
        }
        for (int a = 0; a < ANIMAL_ACTION_COUNT; ++a) {
            CAnimalActionProfile& action = profile.actions[a];
            for (size_t k = 0; k < action.animFiles.size(); ++k) {
                const int handle = LoadFile(action.animFiles[k].c_str());
                if (handle < 0) {
                    if (g_pLog)
                        g_pLog->Error("-> Could not read animation file %d in ACTION[%s] (%s).", static_cast<int>(k),
                                      ANIMAL_ACTION_NAMES[a], action.animFiles[k].c_str());
                    return fail(action.animFiles[k]);
                }
                // The list grows with each load of the species instead of being replaced. It thus
                // holds one handle per load, and ReleaseHandles later gives back the same number.
                action.animations.push_back(handle);
            }
        }
        for (int s = 0; s < ANIMAL_SOUND_SLOT_COUNT; ++s) {
            if (profile.soundFiles[s].empty()) continue;
            profile.soundFiles[s] = ExpandName(profile.soundFiles[s].c_str());
            const int handle = LoadFile(profile.soundFiles[s].c_str());
            if (handle < 0) {
                if (g_pLog)
                    g_pLog->Error("-> Could not read filename \"%s\" of type %s in GENERAL.", profile.soundFiles[s].c_str(),
                                  ANIMAL_SOUND_SLOT_NAMES[s]);
                return fail(profile.soundFiles[s]);
            }
            COrvelResource* object = g_pRender->GetResourceObject(handle);
            ReleaseHandle(&profile.soundHandles[s]);
            // The handle of the object is preferred, and the one from the load is the fallback.
            // Without an object the width and height are -1.
            profile.soundHandles[s] = object ? object->GetHandle() : handle;
            profile.soundWidths[s] = object ? object->GetWidth() : -1;
            profile.soundHeights[s] = object ? object->GetHeight() : -1;
        }
        for (int g = 0; g < GENDER_COUNT; ++g) {
            const char* gender = ANIMAL_GENDER_NAMES[g];
            // An icon and its glow differ in where the results go and in the message, so one loop
            // serves both through pointers into the profile. Each format must take the file name
            // first and the gender second.
            struct {
                std::string* file;
                int* handle;
                int* width;
                const char* format;
            } icons[] = {{&profile.iconFiles[g], &profile.iconHandles[g], &profile.iconWidths[g],
                          "-> Could not read icon \"%s\" of gender %s in GENERAL."},
                         {&profile.iconGlowFiles[g], &profile.iconGlowHandles[g], &profile.iconGlowWidths[g],
                          "-> Could not read icon glow \"%s\" of gender %s in GENERAL."}};
            for (auto& icon : icons) {
                if (icon.file->empty()) continue;
                *icon.file = ExpandName(icon.file->c_str());
                const int handle = LoadFile(icon.file->c_str());
                if (handle < 0) {
                    if (g_pLog) g_pLog->Error(icon.format, icon.file->c_str(), gender);
                    return fail(*icon.file);
                }
                COrvelResource* object = g_pRender->GetResourceObject(handle);
                ReleaseHandle(icon.handle);
                *icon.handle = object ? object->GetHandle() : handle;
                *icon.width = object ? object->GetWidth() : -1;
            }
        }
        for (const std::string& file : profile.footstepMarks) {
            const int handle = LoadFile(file.c_str());
            if (handle < 0) {
                if (g_pLog) g_pLog->Error("-> Could not read footstep mark in TRACKS (%s).", file.c_str());
                return fail(file);
            }
            profile.footstepMarkHandles.push_back(handle);
        }
        for (const std::string& file : profile.droppingFiles) {
            const int handle = LoadFile(file.c_str());
            if (handle < 0) {
                if (g_pLog) g_pLog->Error("-> Could not read dropping file in TRACKS (%s).", file.c_str());
                return fail(file);
            }
            profile.droppingHandles.push_back(handle);
        }
        // Has to come after the animation loop: it finds the animations by name among the loaded
        // resources and fails when one is absent.
        if (!MapSkeletonAreas(&profile)) {
            if (g_pLog) g_pLog->Error("-> Could create models information (bones translations).");
            return fail("bones translations");
        }
        return 1;
    };
    if (!run()) {
        if (g_pLog) g_pLog->Error("Error while loading animal \"%s\" files (%s)", profile.name.c_str(), failed.c_str());
        return 0;
    }
    if (g_pLog) g_pLog->Debug(">>> Animal \"%s\" files loaded.", profile.name.c_str());
    return 1;
}

int CDatabase::MapSkeletonAreas(CAnimalProfile* profile) {
    if (!profile || !g_pRender) return 0;
    for (int g = 0; g < GENDER_COUNT; ++g) {
        const std::string& file = profile->modelFiles[g];
        if (file.empty()) {
            // A gender without a model file is allowed and leaves the handle at -1.
            profile->modelHandles[g] = -1;
            continue;
        }
        int model = -1;
        COrvelSkeleton* skeleton = PlaceModel(file.c_str(), &model);
        if (!skeleton) return 0;
        // Needs no null test, since PlaceModel has just found a skeleton in this same instance.
        COrvelModelInstance* instance = g_pRender->GetModelInstance(model);
        // Built aside and moved into modelBones when complete, so an animation that fails leaves
        // an earlier record of this model as it was.
        CBoneTranslation record;
        int ok = 1;
        // The record has BONE_ACTION_COUNT lists, so ANIMAL_ACTION_COUNT must not be larger.
        for (int a = 0; ok && a < ANIMAL_ACTION_COUNT; ++a) {
            for (const std::string& anim : profile->actions[a].animFiles) {
                if (anim.empty()) continue;
                const int handle = g_pRender->GetResourceByName(anim.c_str());
                COrvelResource* object = handle >= 0 ? g_pRender->GetResourceObject(handle) : nullptr;
                tagBoneMap* map = object ? skeleton->AddAnimation(object, 0, nullptr) : nullptr;
                if (!map) {
                    ok = 0;
                    break;
                }
                // The two lists grow together, so an object and its bone map share the same index.
                // An empty name adds to neither, so that index can differ from the one in
                // animFiles.
                record.resources[a].push_back(object);
                record.animationIds[a].push_back(map);
            }
        }
        if (!ok) {
            record.Free();
            g_pRender->ReleaseModel(model);
            return 0;
        }
        record.model = file;
        // A species named twice in a level's prey list builds its record again: the old
        // record's bone maps are freed, not lost.
        CBoneTranslation& slot = modelBones[instance->GetModelId()];
        slot.Free();
        slot = std::move(record);
        // Every bone that the profile names for a hit area must exist in the skeleton. The record
        // is already stored by now, so after a failure here it stays in modelBones until
        // FreeAnimalFiles or a new load replaces it.
        for (int area = 0; area < HIT_AREA_COUNT; ++area) {
            for (const std::string& bone : profile->bones[area]) {
                if (skeleton->FindBone(bone.c_str()) >= 0) continue;
                if (g_pLog) {
                    g_pLog->Error("-> Bone name \"%s\" not found in model \"%s\".", bone.c_str(), file.c_str());
                    g_pLog->Error("-> This bone was defined in Bones[%s], section SKELETON.", HIT_AREA_NAMES[area]);
                    g_pLog->Error("-> Bone names available in this model:");
                    // Lists the real bone names, so that the author of the profile can correct the
                    // entry from the log alone.
                    for (int b = 0; b < skeleton->GetBoneCount(); ++b) {
                        const char* boneName = skeleton->GetBoneName(b);
                        g_pLog->Error("->    %s", boneName ? boneName : "");
                    }
                }
                g_pRender->ReleaseModel(model);
                return 0;
            }
        }
        g_pRender->ReleaseModel(model);
    }
    return 1;
}

// Gives back what LoadAnimalFilesOf stored, including a load that stopped half way, because
// negative slots are passed over. The bone maps are kept per model and not per profile, so
// FreeAnimalFiles frees those.
void CDatabase::FreeAnimalFilesOf(CAnimalProfile& profile) {
    for (int g = 0; g < GENDER_COUNT; ++g) ReleaseHandle(&profile.modelHandles[g]);
    for (CAnimalActionProfile& action : profile.actions) ReleaseHandles(&action.animations);
    for (int s = 0; s < ANIMAL_SOUND_SLOT_COUNT; ++s) {
        ReleaseHandle(&profile.soundHandles[s]);
        profile.soundWidths[s] = profile.soundHeights[s] = -1;
    }
    for (int g = 0; g < GENDER_COUNT; ++g) {
        ReleaseHandle(&profile.iconHandles[g]);
        profile.iconWidths[g] = -1;
        ReleaseHandle(&profile.iconGlowHandles[g]);
        profile.iconGlowWidths[g] = -1;
    }
    ReleaseHandles(&profile.footstepMarkHandles);
    ReleaseHandles(&profile.droppingHandles);
}

void CDatabase::FreeAnimalFiles() {
    for (auto& [id, profile] : animals) FreeAnimalFilesOf(profile);
    // The maps must be freed before the clear, which would otherwise drop the last pointers to
    // them.
    for (auto& [id, bones] : modelBones) bones.Free();
    modelBones.clear();
}

CBoneTranslation* CDatabase::GetModelBonesByName(const char* modelFile) {
    if (!g_pRender || !modelFile) return nullptr;
    // Works because MapSkeletonAreas keys the records by GetModelId, which has to be the same
    // number as the handle found here for the model's file.
    return GetModelBones(g_pRender->GetResourceByName(modelFile));
}

CBoneTranslation* CDatabase::GetModelBones(int modelId) {
    auto it = modelBones.find(modelId);
    return it == modelBones.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Trophy models

void CDatabase::LoadTrophyModels(float* progress) {
    // The caller's float is written once, after the whole load. Code that shows the progress while
    // loading has to use the atomic overload, which the type of the argument selects here.
    std::atomic<float> shared{progress ? *progress : 0.0f};
    LoadTrophyModels(progress ? &shared : nullptr);
    if (progress) *progress = shared.load();
}

void CDatabase::LoadTrophyModels(std::atomic<float>* progress) {
    // A filled list means that the models are loaded. If every file failed, the list is still
    // empty and the next call tries again.
    if (!trophyModels.empty()) return;
    static const char* const INTERFACE_TROPHIES[] = {"Data\\Art2D\\Interface\\Kestrel_mark.j3d",
                                                     "Data\\Art2D\\Interface\\Trophy_Bear.j3d"};
    // Starts with the number of entries in INTERFACE_TROPHIES and must change with it, or the
    // progress would not end at 1. Three animal trophies give a total of 5, so each attempt adds
    // 0.2.
    int total = 2;
    for (const auto& [id, animal] : animals)
        for (int g = 0; g < GENDER_COUNT; ++g)
            if (!animal.trophyFiles[g].empty()) ++total;
    int attempts = 0;
    auto attempt = [&](const std::string& file) {
        const int handle = LoadFile(file.c_str());
        if (handle < 0) {
            if (g_pLog) g_pLog->Error("-> Could not read trophy model file in GENERAL (%s).", file.c_str());
        } else {
            trophyModels.push_back(handle);
        }
        // A failed file is counted as well, so the progress still reaches the end and the other
        // trophies load.
        ++attempts;
        // Stores the finished fraction itself, unlike the item and hunter loads, which add a share
        // to the value already there.
        if (progress) progress->store(static_cast<float>(attempts) / static_cast<float>(total));
    };
    for (const auto& [id, animal] : animals)
        for (int g = 0; g < GENDER_COUNT; ++g)
            if (!animal.trophyFiles[g].empty()) attempt(animal.trophyFiles[g]);
    for (const char* file : INTERFACE_TROPHIES) attempt(file);
}

void CDatabase::FreeTrophyModels() {
    for (int handle : trophyModels)
        if (g_pRender) g_pRender->ReleaseResource(handle);
    // The empty list also lets LoadTrophyModels load again.
    trophyModels.clear();
}
