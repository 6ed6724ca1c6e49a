#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>
#include "game/StartSettings.h"
#include "net/PlayerResult.h"

class CDatabase;
class CFPSPhysics;
class CUserInterface;
class COrvelTerrain;
class COrvelModelInstance;
class COrvelResource;
class CDynamicObjectSet;
class CPathPlanner;
class CAgent;
class CPhysicsBody;
class CAnimal;
class CAnimalProfile;
class CHunter;
struct CPreyEntry;
class CDialogWindow;

// Results of StartSession; GetSessionResultText gives the text the menus show.
enum : int {
    SESSION_OK = 0,
    SESSION_STARTUP_ERROR = 1,
    SESSION_SERVER_FAILED = 2,
    SESSION_LEVEL_FAILED = 3,
    SESSION_CONNECT_FAILED = 4,
    SESSION_DISCONNECTED = 5,
    SESSION_WRONG_PASSWORD = 6,
    SESSION_CANCELLED = 7,
    SESSION_MISSING_LEVEL = 8,
};
const char* GetSessionResultText(int result);
// The StartSession result for a failed wait for the server's start message (AWAIT_*).
int SessionResultOfWait(int awaitResult);

// Day periods of the game clock, with the short names of the animal messages and the long
// names of the watch.
enum : int { DAY_PERIOD_DAWN = 0, DAY_PERIOD_MORNING, DAY_PERIOD_AFTERNOON, DAY_PERIOD_DUSK, DAY_PERIODS };
extern const char* const DAY_PERIOD_SHORT_NAMES[DAY_PERIODS];
extern const char* const DAY_PERIOD_LONG_NAMES[DAY_PERIODS];
constexpr int LAST_HUNTING_HOUR = 18;   // the clock stands still from 18:00

class CGame;
// Creates one animal group of a PREY entry, at start or placed by the species' rules.
// 0 only for broken data; placement failures log and answer 1.
int CreateAnimalGroup(CGame* game, const CPreyEntry& entry, const float* start);
// A file beside the level file ("GameMap.tga" beside "Data\Levels\X\level.ter").
std::string LevelSiblingPath(const char* levelFile, const char* fileName);
// KESTRELMARK_SEED as a seed of the draws (0 .. 4294967295), -1 when unset, -2 when it is no such
// number (the level then logs a warning and takes the clock).
long long LevelSeedFromEnvironment();

// Net modes and game types.
enum : int { NET_SINGLE = 0, NET_LAN_CLIENT = 1, NET_INTERNET_CLIENT = 2, NET_LISTEN_HOST = 3, NET_DEDICATED = 4 };
enum : int { GAME_SINGLE = 0, GAME_FIRST_TROPHY = 1, GAME_BEST_TROPHY = 2, GAME_MOST_POINTS = 3 };

// The one main game object, reached through g_pGame. It owns the database, the physics
// world, the interfaces, the level, the agents, the clock and wind, the fonts and music.
// Its fields are the game's shared state: the code that maintains them reaches them directly.
class CGame {
public:
    CGame();
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Life cycle (Game.cpp).
    int Init(const CStartSettings& startSettings);
    int LoadGeneralFiles(std::atomic<float>* progress);
    void Shutdown();
    int StartInterface(int inHunt);
    void StopInterface();
    int StartGame();
    int StartSession(const char* address, const char* password, std::atomic<float>* progress);
    void StopGame();
    int RestartClient(const std::vector<CPlayerResult>& results);
    void SetActiveScene(int which);   // 0 level, 1 menu (else hunt) scene, 2 preview scene
    int AnnounceLevelStart(const char* levelFolder);
    void LogMessage(const char* text);
    void SetInterfaceScreen(int screen);
    void ApplyMatchSettings();
    int GetServerStatus(unsigned char out[76]);

    // Frame (GameFrame.cpp).
    int Frame();
    int Step();

    // Clock and wind (GameClock.cpp).
    void UpdateClock();
    void UpdateWind();
    void ResetTimeOfDay();
    int SetTimeOfDay(int hourOfDay, int minuteOfHour, float seconds);
    void RandomizeWind(int newBase);
    void GetWindState(float* direction, float* targetDirection, float* strength, float* targetStrength,
                      float* gust, float* targetGust, float* remaining);
    void SetWindState(float direction, float targetDirection, float strength, float targetStrength,
                      float gust, float targetGust, float remaining);
    int GetDayPeriod() const;        // 0 dawn, 1 morning, 2 afternoon, 3 dusk
    // Grows each time the server begins a new wind change: the sending side passes the wind
    // on only when this moved, not every frame (clients blend between changes by themselves).
    int GetWindChangeCount() const { return windChangeCount; }

    // Level (GameLevel.cpp).
    int ChangeLevel(std::atomic<float>* progress);
    int LoadLevel(int level, float viewDistanceFactor, float treeDensity, float gameTimeScale, int firstHour,
                  std::atomic<float>* progress);
    void UnloadLevel(int keepLevel);
    int FindWaterAt(const float point[3], float radius);
    int LoadDynamicObjects(const char* fileName);   // null: the level has none
    int LoadLevelAnimals(int level, std::atomic<float>* progress);
    void SetTerrainDetail(int fullDetail);
    void ApplyViewDistance(float factor);           // factor 0..1
    float GetTerrainHeight(float x, float z, int flag);
    // 1 when the point lies in water deeper than the profile's MinWaterHeightDesired; the
    // point itself is left as it is.
    int IsWaterTooDeep(const CAnimalProfile* profile, const float point[3]);

    // Agents (GameAgents.cpp).
    void UpdateAgents(float time);
    void RemoveAllAgents();
    CAgent* GetAgent(int id);
    void DrawAgents();
    void PostRenderAgents();   // every agent's post-render call, in id order
    int AddAgent(CAgent* agent);   // the new id (never reused), -1 for null; the registry owns the agent
    int RemoveAgent(int id);       // 0 for an unknown id
    CAgent* GetFirstAgent();       // one walk at a time: the two share a cursor
    CAgent* GetNextAgent();
    CAgent* FindAgentByModelId(int modelHandle);   // the agent whose model has this handle; null none
    void CollectAgentsInRadius(const float point[3], float radius);   // into collectedAgents/Distances
    // The agent with a body nearest to point on the ground plane (squared distances, the first
    // in id order among equals) for which accept answers nonzero, exclude left out; accept is
    // asked only of an agent nearer than the one found so far. Ends a walk begun with
    // GetFirstAgent, as a walk of its own would.
    CAgent* FindNearestAgent(const float point[3], const CAgent* exclude, int (*accept)(void* context, CAgent* agent),
                             void* context);
    // Told by a registered agent whose body or model changed (its Create and Release).
    void NoteAgentParts(CAgent* agent);
    const std::vector<CAgent*>& GetCollectedAgents() const { return collectedAgents; }
    const std::vector<float>& GetCollectedDistances() const { return collectedDistances; }   // squared
    void MakeNoise(const float point[3], int soundType, CAgent* source);
    void AdvanceAgents(float time);
    void ThinkAgents();
    void MoveAgents();
    int GetUIBaseWidth();
    // A replica of a server's animal; null when the data does not fit or the animal cannot be made.
    CAnimal* SpawnRemoteAnimal(int remoteId, const char* profileName, int gender, float sizeFactor);
    // A replica of another player's hunter, carrying every item named; its record is made for
    // it and goes with it. stats: ten 32-bit values (the stats block) or null. Null when the
    // hunter cannot be made. The state blocks stay the caller's.
    CHunter* SpawnRemoteHunter(int scoreKey, int remoteId, const char* name, const char* model,
                               const std::vector<std::string>& items, const std::vector<unsigned>& stateSizes,
                               const std::vector<void*>& stateBlobs, const int32_t* stats);
    int CreateAllAnimalGroups();
    int GetLevelPreyCount();

    // Music (GameMusic.cpp).
    void UpdateMusic();
    void SelectMusic(int track, int loop);
    void StopMusic(int fade);
    // The track of a screen the interface switches to; awardPending: a rank, GRAND SLAM or
    // master-hunter box is waiting.
    void SelectMusicForScreen(int screen, int awardPending);

    // Dedicated-server dialog (ServerDialog.cpp).
    int CreateServerDialog();
    void RefreshServerDialog(int full);

    // Controls (GameControls.cpp).
    int IsActionActive(int action);

    // Accessors.
    CStartSettings* GetSettings() { return &settings; }
    int GetNetMode() const { return netMode; }
    void SetNetMode(int mode) { netMode = mode; }
    int GetGameType() const { return gameType; }
    void SetGameType(int type) { gameType = type; }
    int GetHuntMode() const { return huntMode; }
    int GetNewTrophyCount() const { return newTrophyCount; }
    void ClearNewTrophyCount() { newTrophyCount = 0; }
    void AddNewTrophy() { ++newTrophyCount; }
    void SetNewRank(int rank) { newRank = rank; }
    void ClearNewRank() { newRank = -1; }
    void SetGrandSlamNotice() { grandSlamPending = 1; }
    void SetRunning(int value) { running = value; }
    void SetMatchTime(float time) { huntTime = time; }
    float GetHuntTime() const { return huntTime; }
    float GetFrameTime() const { return frameTime; }
    float GetViewDistance() const { return viewDistance; }
    int GetHour() const { return hour; }
    int GetClockMinute() const { return minute; }
    float GetClockSecond() const { return second; }
    float GetDayFraction() const { return dayFraction; }
    float GetWindIntensity() const { return windStrength * windGust; }
    const float* GetWindVector() const { return windVector; }
    float GetWindDirection() const { return windDirection; }
    float GetWindGust() const { return windGust; }
    int GetMediumFont() const { return mediumFont; }
    int GetBigFont() const { return bigFont; }
    int GetSmallFont() const { return smallFont; }
    int GetMediumFontHeight() const { return mediumFontHeight; }
    int GetSmallFontHeight() const { return smallFontHeight; }
    CUserInterface* GetInterface() const { return menuInterface ? menuInterface : huntInterface; }
    CPathPlanner* GetPathPlanner() const { return pathPlanner; }
    std::map<int, CAgent*>* GetAgentMap() { return &agents; }
    COrvelModelInstance* GetWorld() const { return world; }
    COrvelTerrain* GetTerrain() const { return terrain; }
    int GetLevelModel() const { return levelModel; }
    int GetLevelIndex() const { return levelIndex; }
    CDynamicObjectSet* GetDynamicObjects() const { return dynamicObjects; }
    int GetMapCellsX() const { return mapCellsX; }
    int GetMapCellsZ() const { return mapCellsZ; }
    float GetCellSize() const { return cellSize; }
    int GetMapResource() const { return mapPicture; }
    int GetMapTexture() const { return mapTexture; }   // the level's GameMap.tga; -1 none
    int GetMinimapTexture() const { return minimapTexture; }
    int GetAmbientSound() const { return ambientSound; }
    int IsOnWater(const float point[3], float radius) { return FindWaterAt(point, radius) >= 0 ? 1 : 0; }
    int GetServerFlags();
    char* GetMOTD() { return motd; }
    void RenderPreviewScene();
    // While set, the music stream runs even at music volume 0, so a slider raising it is heard at once.
    void SetMusicAlwaysOn(int value);
    CDatabase* GetDatabase() const { return database; }
    CFPSPhysics* GetPhysics() const { return physics; }
    // 1 once the game hit a state it cannot go on from; the program then ends with exit code 1.
    int HasFatalError() const { return fatalError; }
    // The orderly end of a state the game cannot go on from: logs the reason, marks the fatal
    // error and stops the frame loop (players are saved on the way out); answers 0.
    int EndWithError(const char* reason);

    // Fields, in the game's order.
    CDatabase* database = nullptr;
    CFPSPhysics* physics = nullptr;
    CUserInterface* menuInterface = nullptr;
    CUserInterface* huntInterface = nullptr;
    int huntScene = -1;
    CStartSettings settings{};
    int levelModel = -1;
    int levelFile = -1;
    int levelIndex = -1;
    int levelReusable = 0;   // the loaded level went through to the end: the next load of it may keep it
    // Seed of the draws at each level load: -1 the clock (play), else this value (KESTRELMARK_SEED,
    // read when the game object is made; tests and benchmarks may set it).
    long long levelSeed = LevelSeedFromEnvironment();
    int mapPicture = -1, mapTexture = -1;
    int minimapPicture = -1, minimapTexture = -1;
    int ambientResource = -1, ambientSound = -1;
    int mapCellsX = 0, mapCellsZ = 0;
    float cellSize = 0.0f;
    COrvelTerrain* terrain = nullptr;
    COrvelModelInstance* world = nullptr;
    COrvelResource* levelResource = nullptr;
    CDynamicObjectSet* dynamicObjects = nullptr;
    char dynamicObjectsName[260] = {0};
    std::map<int, CAgent*> agents;
    int nextAgentId = 0;
    // The registered agents in id order with the parts the lookups read, and the agents by their
    // model's handle: kept by AddAgent, RemoveAgent, RemoveAllAgents and NoteAgentParts, so a
    // lookup touches neither the map nor the agents it passes over.
    struct tagAgentSlot {
        int id;
        CAgent* agent;
        CPhysicsBody* body;
        int modelHandle;   // -1 without a model
    };
    std::vector<tagAgentSlot> agentSlots;
    std::unordered_map<int, CAgent*> agentsByModel;   // the scene never gives two models one handle
    std::vector<CAgent*> collectedAgents;
    std::vector<float> collectedDistances;
    std::vector<std::string> messageLog;
    std::map<int, CAgent*>::iterator agentCursor;
    float frameTime = 0.0f;
    float previousRunTime = 0.0f, runTime = 0.0f;
    double lastClock = 0.0;   // a double, so that a server running for days keeps millisecond steps
    int hour = 6, minute = 0;
    float second = 0.0f, daySeconds = 0.0f, dayFraction = 0.0f;
    float timeScale = 20.0f;
    int firstDayHour = 6;
    float huntTime = 0.0f;
    float viewDistance = 1280.0f;
    int newRank = -1;
    int grandSlamPending = 0;
    int newTrophyCount = 0;
    int huntMode = 2;          // 0 campaign, 1 quick hunt, 2 neither chosen yet
    int gameType = GAME_SINGLE;
    int netMode = NET_SINGLE;
    int menuScene = -1;
    int previewScene = -1;
    int screenshotKeyDown = 1;
    int screenshotNumber = 0;
    int mediumFont = -1, bigFont = -1, smallFont = -1;
    int mediumFontHeight = 0, bigFontHeight = 0, smallFontHeight = 0;
    float windStartStrength = 0.0f, windStartDirection = 180.0f, windStartGust = 0.0f;
    float windTargetStrength = 0.0f, windTargetDirection = 0.0f, windTargetGust = 0.0f;
    float windStrength = 0.0f, windDirection = 0.0f;
    float windVector[3] = {0.0f, 0.0f, 1.0f};
    float windGust = 0.0f, windDuration = 0.0f, windElapsed = 0.0f, windRate = 0.0f;
    int windHold = 0;
    int windChangeCount = 0;
    CPathPlanner* pathPlanner = nullptr;
    int noRender = 0;
    CDialogWindow* serverDialog = nullptr;
    int dialogLogLines = 0;
    int running = 1;
    int musicTrack = 3, musicRequest = 3;
    int musicLoop = 1;
    float musicLevel = 0.0f, musicTarget = 0.0f;
    int musicAlwaysOn = 0;
    int musicPlaying = 0;
    float musicKeepAlive = 0.0f;
    int musicStartFailed = 0;   // the current track's stream failed to start and was logged
    char motd[256] = {0};
    int fatalError = 0;

private:
    void SaveScreenshotKey();
    void StartMusicStream();                 // the current track's stream (GameMusic.cpp)
};

// The dedicated-server dialog's procedure (ServerDialog.cpp): QUIT and close end the run,
// Enter in the chat line runs "/players", "/kick <name>" or sends the line as chat.
struct CConnectRequest;
int ServerDialogProc(CDialogWindow* dialog, unsigned int message, long wParam, long lParam);
// One " <%d> %s" line of "/players": the name read only within its connect-record field.
std::string FormatConnectionLine(int clientId, const CConnectRequest& request);
// The dialog's match progress from the match clock in seconds (negative in the warm-up),
// whether the map is over, the time limit in minutes (0 none) and the connected clients.
std::string FormatMatchProgress(float matchTime, int mapOver, int timeLimit, int clients);
