#pragma once
#include <string>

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

class CGameClient {
public:
    explicit CGameClient(int hasLocalServer);
    ~CGameClient();

    int Start();                                        // 0: "Could not start CGameClient!" at the caller
    int Connect(const char* address, const char* password);
    int AwaitServerStartMsg();                          // AWAIT_*
    void RequestRestart();
    void Stop(int keepConnection);

    void Frame();
    void DrawOverlay();
    void Receive();
    void Send();

    int GetState() const { return state; }
    void SetPlayState(int playState) { state = playState; }
    int IsHost() const { return host; }
    CNetClient* GetNetClient() const { return netClient; }
    int IsNoFearMode() const { return noFear; }
    CHunter* GetLocalHunter() const { return localHunter; }

    void SetFrameTime(float runTime, float previousRunTime, float frameTime);
    int SpawnLocalHunter();                             // 0 on failure
    void StartFadeOut();
    void ShowMessage(const char* text, int flag);
    // A local shooter hit another hunter on a server that kicks for it: the notice is sent
    // and the client leaves the hunt 4 seconds later (the frame counts it down).
    void AnnounceKickAfterShooting();
    float GetKickCountdown() const { return kickCountdown; }

    // Single-player cheats: following the nearest animal, and whether any cheat was used.
    int IsFollowingAnimal() const { return followAnimal; }
    void SetFollowingAnimal(int value) { followAnimal = value ? 1 : 0; }
    int IsCheatUsed() const { return cheatUsed; }
    void SetCheatUsed() { cheatUsed = 1; }
    // The "Please Hunt Responsibly" text: kept only while none is pending.
    void SetCenterMessage(const char* text);
    const char* GetCenterMessage() const { return centerMessage; }
    void ClearCenterMessage() { centerMessage[0] = 0; }   // the box showing it was closed
    void DrawCenterMessage(int font, int alpha, const char* text);
    // The terrain material under a point ("GRASS", ...), or null when the level names none.
    const char* GetGroundMaterial(const float point[3]);
    void AddGroundMark(const float position[3], const float orientation[9], float size, float lifetime, int resource);
    void SetLocalHunter(CHunter* hunter) { localHunter = hunter; }

    // What the server's session messages tell the client.
    void SetRefusedFlag() { refused = 1; }
    int IsRefused() const { return refused; }
    void SetLevelRequestFailed() { levelRequestFailed = 1; }
    int HasLevelRequestFailed() const { return levelRequestFailed; }
    struct CVoteDisplay {
        std::string caller, question;
        int required = 0, yes = 0, no = 0;
        float secondsLeft = 0.0f;   // counted down by the client itself
    };
    void SetVoteState(const char* caller, const char* question, int required, int yes, int no, float secondsLeft) {
        vote.caller = caller ? caller : "";
        vote.question = question ? question : "";
        vote.required = required;
        vote.yes = yes;
        vote.no = no;
        vote.secondsLeft = secondsLeft;
    }
    const CVoteDisplay& GetVoteState() const { return vote; }

private:
    int host = 0;
    int state = PLAY_OVER;
    int restartRequested = 0;
    int noFear = 0;
    CNetClient* netClient = nullptr;
    CHunter* localHunter = nullptr;
    int followAnimal = 0;
    int cheatUsed = 0;
    char centerMessage[512] = {0};
    float centerMessageTimer = 0.0f;
    float runTime = 0.0f, previousRunTime = 0.0f, frameTime = 0.0f;
    float kickCountdown = -1.0f;   // idle below 0
    int refused = 0;
    int levelRequestFailed = 0;
    CVoteDisplay vote;
};
