#pragma once
#include <string>
#include <vector>
#include "session/ClientSurroundings.h"

class CNetClient;
class CHunter;

// The local side of a hunt (not on a dedicated server). Play state: 0 running, 1 over
// (also after construction, Start and Stop), 2 paused (also while the menus hold it).
enum : int { PLAY_RUNNING = 0, PLAY_OVER = 1, PLAY_PAUSED = 2 };

// Answers of AwaitServerStartMsg.
enum : int {
    AWAIT_STARTED = 0,
    AWAIT_CANCELLED = 1,
    AWAIT_CONNECTION_LOST = 2,
    AWAIT_REFUSED = 3,          // the server refused the password
    AWAIT_LEVEL_FAILED = 4,
};

// The yaw of a level's "Start_pos" text: the number after "yaw:" (any letter case) up to the
// next "," or ";" or the end; 0 when the text has none.
float StartPositionYaw(const char* text);

// One line of the upper-left message list.
struct CMessageLine {
    char text[256] = {0};
    float time = 0.0f;   // engine clock when it arrived (runs on while paused)
    int flag = 0;        // 1 a player's chat line, 0 a notice
};

// The local side of every hunt: the local hunter, the connection to a remote server, the
// message lines and chat line, the vote box, pause, fades and the end of the hunt.
class CGameClient {
public:
    explicit CGameClient(int hasLocalServer);
    ~CGameClient();
    CGameClient(const CGameClient&) = delete;
    CGameClient& operator=(const CGameClient&) = delete;

    // Session (GameClient.cpp).
    int Start();                                        // 0: "Could not start CGameClient!" at the caller
    int Connect(const char* address, const char* password);
    int AwaitServerStartMsg();                          // AWAIT_*
    void RequestRestart() { restartRequested = 1; }
    void CloseConnection();
    void Stop(int keepConnection);
    int Receive();
    int Send();
    // The level a server named: loaded when a level of that folder name (any case) exists.
    int OnLevelRequested(const char* name, float viewDistance, float treeDensity, float timeScale, int firstHour);
    void StopAmbientSounds();
    void InitViewRange();
    int IsConnected() const { return connected; }

    // In-hunt frame (GameClientFrame.cpp).
    int Frame();
    void StartFadeOut() { fadeOut = 0.00001f; }
    // The "Please Hunt Responsibly" text: kept only while none is pending, shown 2 s later.
    void SetCenterMessage(const char* text);
    const char* GetCenterMessage() const { return huntWarning; }
    void ClearCenterMessage() { huntWarning[0] = 0; huntWarningCountdown = 0.0f; }
    void SetBannerText(const char* text);
    const char* GetBannerText() const { return banner; }
    void CheckCheatSequence();
    void UpdateVote();
    // A local shooter hit another hunter on a server that kicks for it: the notice is sent
    // and the client leaves the hunt 4 seconds later (the frame counts it down).
    void AnnounceKickAfterShooting();
    float GetKickCountdown() const { return kickCountdown; }
    float GetFadeIn() const { return fadeIn; }
    float GetFadeOut() const { return fadeOut; }
    int AreCheatsUnlocked() const { return cheatsUnlocked; }
    // The 12 scan codes that unlock the cheats.
    static const int CHEAT_SEQUENCE[12];

    // Messages, chat and overlay (GameClientOverlay.cpp).
    void ShowMessage(const char* text, int flag);
    void DrawMessages();
    void DrawCenterMessage(int font, int alpha, const char* text);
    int DrawOverlay();
    void ProcessChatInput();
    const std::vector<CMessageLine>& GetMessageLines() const { return messages; }
    int IsChatActive() const { return chatActive; }
    const char* GetChatLine() const { return chatLine; }

    // Local hunter (GameClientSpawn.cpp).
    CHunter* SpawnLocalHunter();                        // null on failure
    void SetChosenStartPosition(float x, float z) { startX = x; startZ = z; }
    void GetChosenStartPosition(float* x, float* z) const { *x = startX; *z = startZ; }
    int FindFreeStartPosition();
    int IsStartPositionFree(float radius, float x, float z);

    // State.
    int GetState() const { return state; }
    void SetPlayState(int playState) { state = playState; }
    int IsHost() const { return host; }
    CNetClient* GetNetClient() const { return netClient; }
    CHunter* GetLocalHunter() const { return localHunter; }
    void SetLocalHunter(CHunter* hunter) { localHunter = hunter; }
    void SetFrameTime(float runTime, float previousRunTime, float frameTime);

    // Cheats: "no fear", following the nearest animal, super radar GPS, and whether any was used.
    int IsNoFearMode() const { return noFear; }
    int IsFollowingAnimal() const { return followAnimal; }
    int IsFollowingNearestAnimal() const { return followAnimal; }
    void SetFollowingAnimal(int value) { followAnimal = value ? 1 : 0; }
    int IsSuperRadarGps() const { return superRadar; }
    int IsCheatUsed() const { return cheatUsed; }
    int WereCheatsUsed() const { return cheatUsed; }
    void SetCheatUsed() { cheatUsed = 1; }

    // Footstep marks (GameClientMarks.cpp): laid within 7500 of the camera, found through the
    // quadtree, shown and faded near the camera, gone when their lifetime ends.
    int CreateQuadtree();
    void DestroyQuadtree();   // deletes the marks too
    void PlayPositionalSound(const float position[3], const float orientation[9], float scale, float lifetime,
                             int markResource);
    void UpdateFootstepMarks();
    // Wind and weather (GameClientWeather.cpp).
    void UpdateWindSound();
    int InitWeather() { return LoadWeather(); }
    void ReleaseWeather() { StopWeather(); }
    int LoadWeather();        // 0 when a layer or the effect cannot be made
    void UpdateWeather();
    void StopWeather();
    // "GRASS", "SAND", "GRAVEL", "ROCK", "WATER", "SNOW", or null.
    const char* GetGroundMaterial(const float point[3]);
    // Ground cover (GameClientGroundCover.cpp).
    void UpdateScene();
    int InitDifficultyParams();   // range and density from "Ground Objects"
    void ClearSoundSources();     // releases all ground cover
    CClientSurroundings& GetSurroundings() { return surroundings; }
    int GetRainLoop() const { return rainLoop; }
    int GetWindLoop() const { return windLoop; }
    int GetAmbienceLoop() const { return ambience; }

    // What the server's session messages tell the client.
    void SetRefusedFlag() { refused = 1; }
    int IsRefused() const { return refused; }
    void SetLevelRequestFailed() { levelRequestFailed = 1; }
    int HasLevelRequestFailed() const { return levelRequestFailed; }
    struct CVoteDisplay {
        std::string caller, question;
        int required = 0, yes = 0, no = 0;
        float secondsLeft = -1.0f;   // counted down by the client itself
    };
    int SetVoteState(const char* caller, const char* question, int required, int yes, int no, float secondsLeft);
    const CVoteDisplay& GetVoteState() const { return vote; }

private:
    void CloseChatLine();
    int OpenHuntBox();   // the in-hunt interface for a box; 0 (and the fade-out) on failure
    void CheatToggles();
    void FillCoverCell(int x, int z);

    CHunter* localHunter = nullptr;
    float frameTime = 0.0f, previousRunTime = 0.0f, runTime = 0.0f;
    float fadeIn = 1.0f, fadeOut = 0.0f;
    int noFear = 0, noFearLatch = 1;
    int followAnimal = 0, followLatch = 1;
    int superRadar = 0, radarLatch = 1;
    int cheatUsed = 0;
    float startX = 0.0f, startZ = 0.0f;
    std::vector<CMessageLine> messages;
    int ambience = -1, windLoop = -1, rainLoop = -1;
    int host = 0;
    float dayLightTimer = 0.0f, dayLightPeriod = 10.0f;
    int dayLightFullUpdate = 0;
    int state = PLAY_OVER;
    CNetClient* netClient = nullptr;
    float huntWarningCountdown = 0.0f;
    char huntWarning[512] = {0};
    int pauseLatch = 0;
    int chatActive = 0;
    char chatLine[129] = {0};
    int cheatsUnlocked = 0, cheatPosition = 0;
    float cheatTimeLeft = 0.0f;
    int endOfDayShown = 0;
    int refused = 0;
    int levelRequestFailed = 0;
    int restartRequested = 0;
    float kickCountdown = -1.0f;   // idle below 0
    CVoteDisplay vote;
    int voteYesLatch = 1, voteNoLatch = 1;
    int connected = 0;
    char banner[256] = {0};
    CClientSurroundings surroundings;
};
