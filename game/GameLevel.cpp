/*
 * Loads, reuses and releases the level of a hunt and answers questions about its ground and water.
 * ChangeLevel is the way in: it removes the old animals, calls LoadLevel, creates new animals on
 * the machine that owns the hunt and then resets the clock. LoadLevel either rebuilds everything
 * or, when the same level was last loaded completely, keeps its files and makes just a new model
 * instance. The pointers world and terrain are valid between a successful load and the next
 * UnloadLevel, so the queries test them first.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>
#include "agents/PathPlanner.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "game/Agent.h"
#include "game/DynamicObjectSet.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
const char* const kCommonAmbience = "Data\\Sounds\\EnvSounds\\WildlifeLoop.wav";

// The loaders count progress in a plain float; the interface's threads read the atomic.
void AddProgress(std::atomic<float>* progress, float amount) {
    // Load and store are two separate steps, so one thread at a time may add; others may read
    // meanwhile. A null pointer means that nobody follows the progress.
    if (progress) progress->store(progress->load() + amount);
}

void SetProgress(std::atomic<float>* progress, float value) {
    if (progress) progress->store(value);
}

// Marks the handle as empty after the release, so a second call on it does nothing.
void ReleaseHandle(int* handle) {
    if (*handle >= 0 && g_pRender) g_pRender->ReleaseResource(*handle);
    *handle = -1;
}

// The hunt's clock settings as the command line allows them: hour 6..17, multiplier 1..30
// (10 when it is no number). A changed value is logged, so a damaged profile is not silent.
int CheckedFirstHour(int hour) {
    const int checked = hour < 6 ? 6 : (hour > 17 ? 17 : hour);
    if (checked != hour && g_pLog) g_pLog->Warning("First hour of the hunt %d is out of 6..17: %d is used.", hour, checked);
    return checked;
}

float CheckedTimeScale(float scale) {
    float checked = scale;
    if (!std::isfinite(scale)) checked = 10.0f;
    else if (scale < 1.0f) checked = 1.0f;
    else if (scale > 30.0f) checked = 30.0f;
    // NaN is unequal to everything, itself included, so a NaN replaced by 10 also reaches the
    // warning.
    if (checked != scale && g_pLog)
        g_pLog->Warning("Game time multiplier %g is out of 1..30: %g is used.", static_cast<double>(scale),
                        static_cast<double>(checked));
    return checked;
}

// Removes the animals, which use the level's world and their species' bone records;
// hunters belong to the players and stay.
void RemoveLevelAnimals(CGame* game) {
    // The ids are gathered first because removing an agent during the walk could invalidate the
    // iterator over the agent map.
    std::vector<int> ids;
    for (const auto& [id, agent] : *game->GetAgentMap())
        if (agent && agent->GetType(1) == AGENT_ANIMAL) ids.push_back(id);
    for (int id : ids) game->RemoveAgent(id);
}
}  // namespace

// Returns the seed, -1 when none is set, or -2 when the text is not a whole number from 0 to
// 4294967295. The wider return type leaves room for these two marks beside every 32-bit seed. The
// whole text must be digits, so "12x", " 12" and "-1" give -2. LoadLevel turns -2 into a warning
// and the clock's seed.
long long LevelSeedFromEnvironment() {
    const char* text = std::getenv("KESTRELMARK_SEED");
    if (!text || !*text) return -1;
    unsigned long long value = 0;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, value, 10);
    if (error != std::errc() || last != end || value > 0xFFFFFFFFull) return -2;
    return static_cast<long long>(value);
}

// Puts a file name into the folder of the level file: "Maps\\North\\a.lvl" with "Ambient.wav"
// gives "Maps\\North\\Ambient.wav". A level name without a slash gives the file name alone.
std::string LevelSiblingPath(const char* levelFile, const char* fileName) {
    const std::string level = levelFile ? levelFile : "";
    const size_t cut = level.find_last_of("\\/");
    return (cut == std::string::npos ? std::string() : level.substr(0, cut + 1)) + (fileName ? fileName : "");
}

// Returns 0 when there is no profile, its location is out of range, or a later step fails. The
// settings are percentages, so 75 is passed on as 0.75.
int CGame::ChangeLevel(std::atomic<float>* progress) {
    const CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    if (!profile || profile->location < 0 || profile->location >= database->GetLevelCount()) return 0;
    // The old level's animals go before the new ones come, also when the level is kept.
    RemoveLevelAnimals(this);
    if (!LoadLevel(profile->location, static_cast<float>(g_Config.viewDistance) * 0.01f,
                   static_cast<float>(g_Config.treeDensity) * 0.01f, profile->gameTimeMultiplier, profile->firstDayHour,
                   progress))
        return 0;
    // Only the machine that owns the hunt makes animals; a client of a remote server gets them sent.
    const bool ownsAnimals = g_pGameClient ? g_pGameClient->IsHost() == 1 : true;
    if (ownsAnimals && !CreateAllAnimalGroups()) return 0;
    // This must follow LoadLevel, which sets the checked firstDayHour that the reset reads.
    ResetTimeOfDay();
    return 1;
}

// Returns 1 when the level is ready, and 0 at the first step that fails. Since levelIndex and
// levelReusable are cleared early and set again after the last step that can fail, a half-loaded
// level is not taken for a usable one.
int CGame::LoadLevel(int level, float viewDistanceFactor, float treeDensity, float gameTimeScale, int firstHour,
                     std::atomic<float>* progress) {
    messageLog.clear();
    timeScale = CheckedTimeScale(gameTimeScale);
    firstDayHour = CheckedFirstHour(firstHour);
    // Only a load that went through to the end may be reused: a failed one is loaded anew.
    const bool lastLoadComplete = levelReusable != 0;
    levelIndex = -1;
    levelReusable = 0;
    const CLevelInfo* info = database ? database->GetLevel(level) : nullptr;
    if (!info || !info->folder || !g_pRender) return 0;
    const std::string file = info->folder;

    bool reused = false;
    // The name is compared without regard to case. UnloadLevel(1) drops the model instance but
    // keeps the level resource, pictures, sound, animal files and path planner, and so the steps
    // below that load these are skipped.
    if (levelResource && lastLoadComplete && levelResource->GetName() && StrICmp(levelResource->GetName(), file.c_str()) == 0) {
        UnloadLevel(1);
        reused = true;
    } else {
        UnloadLevel(0);
    }

    if (!reused) {
        // The engine counts in a plain float, so the total is copied out and stored back into the
        // atomic once the load returns.
        float engineProgress = progress ? progress->load() : 0.0f;
        levelFile = g_pRender->LoadResource(file.c_str(), &engineProgress);
        SetProgress(progress, engineProgress);
        if (levelFile < 0) return 0;
        levelResource = g_pRender->GetResourceObject(levelFile);
        if (!levelResource) return 0;
    }
    // Maps a tree density of 0..1 to 0.5..1: a density of 0.5 gives 0.75.
    levelResource->SetParameter(treeDensity * 0.5f + 0.5f);
    if (reused) SetProgress(progress, 1.0f);

    tagModelDesc desc;
    desc.file = file.c_str();
    levelModel = g_pRender->LoadModel(&desc);
    world = levelModel >= 0 ? g_pRender->GetModelInstance(levelModel) : nullptr;
    if (!world) return 0;
    // A reused level goes from 1.0 to 3.0 in one step, because the loads that report progress
    // below are skipped for it.
    AddProgress(progress, reused ? 2.0f : 0.1f);

    if (g_Config.levelExtras == 0) {
        for (int i = 0; i < world->GetChildCount(); ++i) {
            COrvelModelInstance* child = world->GetChild(i);
            if (child && child->GetKind() == KIND_EXTRAS) {
                world->DetachChild(i);
                // Detaching changes the list of children, so the loop ends here and does not go on
                // with an index into the changed list. At most one extras child is removed.
                break;
            }
        }
    }

    // The cast is valid just for a model of kind KIND_LEVEL; for other kinds terrain stays null
    // and the load fails.
    terrain = world->GetKind() == KIND_LEVEL ? static_cast<COrvelTerrain*>(world->GetComponent(0)) : nullptr;
    if (!terrain) return 0;
    SetTerrainDetail(0);
    terrain->GetInfo(&mapCellsX, &mapCellsZ, &cellSize);

    // Needs world, whose property it reads, and terrain, without which the clip planes are left
    // alone; so it follows both.
    ApplyViewDistance(viewDistanceFactor);

    if (physics) {
        CPhysicsLimits limits;
        // The present limits are read first so that the fields not set here keep their values.
        physics->GetLimits(&limits);
        limits.limitsOn = 1;
        // Half the map size less a margin of 1250, so walkers are held short of the edge. With 256
        // cells of 100 units, the extent is 12800 - 1250 = 11550.
        limits.xExtent = static_cast<float>(mapCellsX) * cellSize * 0.5f - 1250.0f;
        limits.zExtent = static_cast<float>(mapCellsZ) * cellSize * 0.5f - 1250.0f;
        physics->SetLimits(limits);
    }

    // Pictures and ambience are loaded just for a client. A file that fails to load leaves -1 and
    // does not stop the level, and a level without its own Ambient.wav gets the common loop.
    if (!reused && g_pGameClient) {
        mapPicture = g_pRender->LoadResource(LevelSiblingPath(file.c_str(), "GameMap.tga").c_str());
        mapTexture = mapPicture >= 0 ? g_pRender->GetTextureId(mapPicture) : -1;
        AddProgress(progress, 0.1f);
        minimapPicture = g_pRender->LoadResource(LevelSiblingPath(file.c_str(), "GameMinimap.tga").c_str());
        minimapTexture = minimapPicture >= 0 ? g_pRender->GetTextureId(minimapPicture) : -1;
        AddProgress(progress, 0.1f);
        ambientResource = g_pRender->LoadResource(LevelSiblingPath(file.c_str(), "Ambient.wav").c_str());
        if (ambientResource < 0) ambientResource = g_pRender->LoadResource(kCommonAmbience);
        ambientSound = ambientResource >= 0 ? g_pRender->GetSoundId(ambientResource) : -1;
        AddProgress(progress, 0.1f);
    }

    if (!reused && g_pGameClient) {
        CTextFile objects;
        // A property with no text names no objects, as no property does.
        const int has = world->GetProperty("DYNAMIC_OBJS", &objects);
        const char* name = has && objects.text && objects.text[0] ? objects.text : nullptr;
        // Terrain must be set by now, since the set matches its entries against the names of the
        // terrain layers.
        if (!LoadDynamicObjects(name)) {
            g_pLog->Error(">>> Could not load dynamic objects!");
            return 0;
        }
    }

    g_pLog->Debug(">>> Level \"%s\" (%s) loaded.", file.c_str(),
                  levelResource->GetDescription() ? levelResource->GetDescription() : "");

    if (!reused && !LoadLevelAnimals(level, progress)) {
        g_pLog->Error(">>> Could not load animals from this level!");
        return 0;
    }

    if (!reused) {
        // A planner from an earlier level was deleted by UnloadLevel(0), so this pointer owns
        // nothing yet. A reused level keeps its planner.
        pathPlanner = new (std::nothrow) CPathPlanner;
        if (!pathPlanner) return 0;
    }

    if (levelSeed == -2) {
        g_pLog->Warning("KESTRELMARK_SEED is not a number from 0 to 4294967295: the clock seeds the draws.");
        // Changed to -1 so that the warning is not repeated at the next load.
        levelSeed = -1;
    }
    // Seeding comes after the loading, so with a fixed seed the draws that follow, such as those
    // for placing animals, start from the same point whatever was drawn before.
    OrvelSrand(levelSeed >= 0 ? static_cast<unsigned int>(levelSeed) : static_cast<unsigned int>(std::time(nullptr)));
    levelIndex = level;
    levelReusable = 1;
    if (g_pGameServer) g_pGameServer->ResetTimers();
    SetMatchTime(gameType == GAME_SINGLE ? 0.0f : -60.0f);
    if (g_pGameClient) g_pGameClient->InitWeather();
    return 1;
}

// Releases the level from the users down to what they use: weather and animals, then the model
// instance, then the files. With keepLevel set it stops after the model, which is what LoadLevel
// needs to reuse the rest. It can be called with no level loaded, as the pointers and handles are
// tested.
void CGame::UnloadLevel(int keepLevel) {
    // The cloud layers belong to the scene released below.
    if (g_pGameClient) g_pGameClient->ReleaseWeather();
    // Nothing may stand in a level that is gone, nor use the bone records freed below.
    RemoveLevelAnimals(this);
    levelIndex = -1;
    if (world) {
        if (g_pRender) g_pRender->ReleaseModel(levelModel);
        levelModel = -1;
        // Terrain is a component of the world instance, so both pointers are cleared once the
        // model is released.
        terrain = nullptr;
        world = nullptr;
    }
    if (!keepLevel) {
        levelReusable = 0;
        if (database) database->FreeAnimalFiles();
        delete pathPlanner;
        pathPlanner = nullptr;
        if (levelResource) {
            ReleaseHandle(&levelFile);
            levelResource = nullptr;
        }
        ReleaseHandle(&mapPicture);
        ReleaseHandle(&minimapPicture);
        ReleaseHandle(&ambientResource);
        // These ids came from the resources just released and must not be used after them.
        mapTexture = minimapTexture = ambientSound = -1;
    }
}

int CGame::LoadDynamicObjects(const char* fileName) {
    if (dynamicObjects) {
        if (fileName && StrICmp(fileName, dynamicObjectsName) == 0) return 1;
        dynamicObjects->ReleaseFiles();
        delete dynamicObjects;
        dynamicObjects = nullptr;
    }
    dynamicObjectsName[0] = 0;
    if (!fileName) return 1;

    // Kept only once every file is loaded: a failed load leaves no set behind.
    auto* set = new (std::nothrow) CDynamicObjectSet;
    if (!set) return 0;
    // Every failure below ends here, so models already loaded for earlier profiles are released
    // together with the set.
    auto fail = [&]() {
        set->ReleaseFiles();
        delete set;
        return 0;
    };
    if (!ReadDynamicObjectProfile(fileName, set->profiles, g_pDisk, g_pLog)) return fail();
    for (CDynamicObjectProfile& profile : set->profiles) {
        int matched = 0;
        for (CLayerPercent& entry : profile.layers) {
            // Finds the entry's name among up to 8 terrain layers. If layer 1 is called "Sand", an
            // entry "sand" gets 1; a name the terrain lacks keeps -1.
            entry.layer = -1;
            for (int k = 0; k < 8 && terrain; ++k) {
                char name[32] = {0};
                terrain->GetLayerName(k, name);
                if (name[0] && StrICmp(name, entry.name.c_str()) == 0) {
                    entry.layer = k;
                    break;
                }
            }
            if (entry.layer >= 0) matched = 1;
        }
        // When none of a profile's layers occur on this terrain, its files are not loaded and it
        // stays in the set without models.
        if (!matched) continue;
        for (const std::string& file : profile.files) {
            const int handle = g_pRender ? g_pRender->LoadResource(file.c_str()) : -1;
            if (handle < 0) {
                g_pLog->Error("DYNAMIC OBJECTS: Could not load \"%s\"!", file.c_str());
                return fail();
            }
            profile.models.push_back(handle);
        }
    }
    dynamicObjects = set;
    SafeCopy(dynamicObjectsName, fileName, sizeof(dynamicObjectsName));
    return 1;
}

// Loads the files of each species listed for the level and stops at the first failure. Progress
// runs from 1.5 to 2.0: with 4 entries it shows 1.625, 1.75, 1.875 and 2.0. An empty list
// succeeds, and the division by n is not reached.
int CGame::LoadLevelAnimals(int level, std::atomic<float>* progress) {
    if (!database) return 0;
    const int n = database->GetLevelEntryCount(level);
    for (int i = 0; i < n; ++i) {
        SetProgress(progress, static_cast<float>(i + 1) / static_cast<float>(n) * 0.5f + 1.5f);
        CPreyEntry entry;
        if (!database->GetLevelEntry(level, i, &entry)) return 0;
        if (!database->LoadAnimalFiles(entry.name)) return 0;
    }
    return 1;
}

// The settings 0, 1 and 2 give 0.5, 0.3 and 0.1. A setting outside these, or fullDetail, gives 0.
void CGame::SetTerrainDetail(int fullDetail) {
    if (!terrain) return;
    float detail = 0.0f;
    if (!fullDetail) {
        switch (g_Config.terrainDetail) {
        case 0: detail = 0.5f; break;
        case 1: detail = 0.3f; break;
        case 2: detail = 0.1f; break;
        default: detail = 0.0f; break;
        }
    }
    terrain->SetDetail(detail);
}

void CGame::ApplyViewDistance(float factor) {
    float multiplier = 1.0f;
    if (world) {
        CTextFile value;
        if (world->GetProperty("Frustrum_Multiplier", &value) && value.text) {
            // A view distance of 0 or less shows nothing: such a value is refused.
            const char* text = value.text;
            while (*text == ' ' || *text == '\t') ++text;
            const char* end = text + std::strlen(text);
            while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
            float read = 0.0f;
            // from_chars does not skip blanks and ignores the locale, hence the trimming above.
            // The whole text must be used up: " 1.5 " is read as 1.5, while "1.5x" and "1e3" are
            // refused and the multiplier stays 1.
            const auto [last, error] = std::from_chars(text, end, read, std::chars_format::fixed);
            if (error == std::errc() && last == end && std::isfinite(read) && read > 0.0f) {
                multiplier = read;
            } else if (g_pLog) {
                g_pLog->Warning("Level property Frustrum_Multiplier \"%s\" is not a number above 0: 1 is used.", value.text);
            }
        }
    }
    // The factor moves the distance between three quarters and the whole: with a multiplier of 1,
    // factor 0 gives 1241.25 and factor 1 gives 1655.
    viewDistance = 1655.0f * multiplier * (0.75f + 0.25f * factor);
    if (g_pGameClient && terrain && g_pRender) {
        float nearPlane = 0.0f, farPlane = 0.0f;
        // The near plane is read so that it can be passed back unchanged along with the new far
        // plane.
        g_pRender->GetClipPlanes(&nearPlane, &farPlane);
        g_pRender->SetClipPlanes(nearPlane, viewDistance);
    }
}

float CGame::GetTerrainHeight(float x, float z, int flag) { return terrain ? terrain->GetHeight(x, z, flag) : 0.0f; }

// Returns the index of the water area among the world's children, as IsWaterTooDeep uses it, or -1
// for none.
int CGame::FindWaterAt(const float point[3], float radius) {
    return terrain && point ? terrain->FindWaterArea(point, radius) : -1;
}

// Measures the depth from the ground under the point, not from the point's own height. With a
// surface at 140, ground at 100 and minWaterHeightDesired 3, the depth 40 is over the limit of 30
// and the result is 1; a depth of exactly 30 gives 0. With no water there, the answer is 0.
int CGame::IsWaterTooDeep(const CAnimalProfile* profile, const float point[3]) {
    if (!profile || !point || !world) return 0;
    float p[3] = {point[0], GetTerrainHeight(point[0], point[2], 0), point[2]};
    const int w = FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? world->GetChild(w) : nullptr;
    if (!area) return 0;
    return area->GetSurfaceHeight() - p[1] > profile->minWaterHeightDesired * 10.0f ? 1 : 0;
}
