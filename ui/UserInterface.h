#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "net/PlayerResult.h"

class CControlManager;
class CMenuBackground;
class CScreen;

// Screen ids.
enum : int {
    SCREEN_SPLASH = 0,
    SCREEN_LOGIN = 1,
    SCREEN_MAIN_MENU = 2,
    SCREEN_SETTINGS = 3,
    SCREEN_QUICK_HUNT = 4,
    SCREEN_CAMPAIGN = 5,
    SCREEN_TROPHY_ROOM = 6,
    SCREEN_STORE = 7,
    SCREEN_LOCATION = 8,
    SCREEN_LOCKER = 9,
    SCREEN_STATS = 10,
    SCREEN_MULTIPLAYER = 11,
    SCREEN_LAUNCH_SERVER = 12,
    SCREEN_JOIN_GAME = 13,
    SCREEN_HUNT = 14,
    SCREEN_QUIT = 15,
    SCREEN_CREDITS = 16,
    SCREEN_HUNT_SUMMARY = 17,
    SCREEN_IN_GAME = 18,
    SCREEN_CHOOSE_MAP_LOCATION = 19,
    SCREEN_CHOOSE_HUNTER = 20,
    SCREEN_TIPS = 21,
    SCREEN_NONE = 22,
};

// Modes of GetMode.
enum : int { UI_ACTIVE = 0, UI_QUIT = 1, UI_HAND_OVER = 2, UI_CLOSED = 3 };

// Screen states shared by the screens.
enum : int { STATE_RUNNING = 0, STATE_ENTERED = 3, STATE_LEAVING = 4 };

// The long jobs the screens run, as the game answers them. A test replaces them to hold a
// load back or to answer as a session would.
struct tagInterfaceJobs {
    std::function<int(std::atomic<float>*)> loadGeneralFiles;
    std::function<int(const char*, const char*, std::atomic<float>*)> startSession;   // SESSION_*
    std::function<int(std::atomic<float>*)> changeLevel;
    std::function<int(const char*)> announceLevelStart;
    std::function<int(const char*, const float*, int)> onLevelRequested;                // 0 failed
    std::function<void()> stopGame;
};

// The level that a server named for its next map.
struct tagLevelRequest {
    std::string name;
    float values[3] = {0.0f, 0.0f, 0.0f};
    int flag = 0;
};

// The interface manager of the menus, or (started with the no-background flag) of the boxes
// a hunt opens. It shows one screen at a time, switches between them with fades, and carries
// what the screens share: the quit box, the award boxes, the menu background, the music
// choice and the progress fields of the long jobs.
class CUserInterface {
public:
    CUserInterface();
    ~CUserInterface();
    CUserInterface(const CUserInterface&) = delete;
    CUserInterface& operator=(const CUserInterface&) = delete;

    // Lifecycle.
    int Start(int noBackground);   // 0: "Could not start CUserInterface!" at the caller
    void Shutdown();
    // Opens a screen at once, mode 0. 0 when it cannot be created: the failure is logged and
    // the interface asks to end the program (mode 1, HasFatalError).
    int OpenScreen(int screen);
    int SetScreen(int screen);       // 1 when the screen is current afterwards
    void ChangeScreen(int screen);   // at the end of this frame, without fade
    int Process();
    int Render();

    // State.
    int GetMode() const { return mode; }
    void SetMode(int value) { mode = value; }
    int GetScreen() const { return currentScreen; }
    int GetPreviousScreen() const { return previousScreen; }
    int GetRequestedScreen() const { return requestedScreen; }
    void SetRequestedScreen(int screen) { requestedScreen = screen; }
    int GetNextScreen() const { return nextScreen; }
    void SetNextScreen(int screen) { nextScreen = screen; }
    int GetScreenState() const { return screenState; }
    void SetScreenState(int state) { screenState = state; }
    int HasNoBackground() const { return noBackground; }
    // The page of the current screen for the ids with a page the manager serves; null else.
    CControlManager* GetScreenControls() const;
    CScreen* GetScreenObject() const { return screen.get(); }
    // 1 once a failure that ends the program was logged (the game then exits with status 1).
    int HasFatalError() const { return fatalError; }
    void SetFatalError(const char* reason);
    const float* GetViewRect() const { return viewRect; }
    void SetViewRect(float left, float top, float right, float bottom);
    int GetHunterListFlag() const { return hunterList; }
    void SetHunterListFlag(int value) { hunterList = value; }

    // Awards and results, set by the game after a hunt.
    void SetNewRankNotice(int rank);
    void SetGrandSlamNotice();
    int GetNewRankNotice() const { return newRankNotice; }
    int HasGrandSlamNotice() const { return grandSlamNotice; }
    int IsAwardBoxShowing() const { return awardBoxShowing; }
    void SetPlayerResults(const std::vector<CPlayerResult>& results);
    const std::vector<CPlayerResult>& GetPlayerResults() const { return playerResults; }

    // Joining and the server's next level.
    void SetJoinAddress(const char* address);
    void SetJoinPassword(const char* password);
    const std::string& GetJoinAddress() const { return joinAddress; }
    const std::string& GetJoinPassword() const { return joinPassword; }
    // As the session start takes them: null when empty.
    const char* GetJoinAddressOrNull() const { return joinAddress.empty() ? nullptr : joinAddress.c_str(); }
    const char* GetJoinPasswordOrNull() const { return joinPassword.empty() ? nullptr : joinPassword.c_str(); }
    // The last password typed into the join screen's box, which it opens with next time.
    const std::string& GetTypedJoinPassword() const { return typedJoinPassword; }
    void SetTypedJoinPassword(const std::string& password) { typedJoinPassword = password; }
    int RequestLevelLoad(const char* name, const float values[3], int flag);
    const tagLevelRequest& GetLevelRequest() const { return levelRequest; }

    // The in-game box (screen 18).
    void SetInGameMessage(const char* caption, const char* text, const char* button1, const char* button2,
                          int screen1, int screen2);
    void AddInGameHotkey(int keyCode, int button);
    struct tagInGameMessage {
        std::string caption, text, button1, button2;
        std::vector<int> keys1, keys2;
        int screen1 = SCREEN_QUIT, screen2 = SCREEN_HUNT;
    };
    const tagInGameMessage& GetInGameMessage() const { return inGame; }

    // The long job of a progress screen. The main thread writes progress and job finished,
    // the progress thread reads them and writes progress drawn.
    std::atomic<float>* GetProgress() { return &progress; }
    std::atomic<float>* GetProgressDrawn() { return &progressDrawn; }
    int IsProgressStopped() const { return jobFinished.load(); }
    void SetJobFinished(int value) { jobFinished.store(value); }
    // 1 while a progress job runs its long call on the main thread.
    int IsJobRunning() const { return jobRunning; }
    void SetJobRunning(int value) { jobRunning = value; }
    int GetJobResult() const { return jobResult; }
    void SetJobResult(int value) { jobResult = value; }
    tagInterfaceJobs& GetJobs() { return jobs; }
    // The jobs every new interface starts with (the game's own); tests replace entries.
    static tagInterfaceJobs& DefaultJobs();
    static tagInterfaceJobs GameJobs();

    // Message boxes and award boxes (UserInterfaceBoxes.cpp). CreateMessageBox: 1 when the
    // whole box was built; on a failure nothing of the box stays and the page's group is
    // the one it had.
    int CreateMessageBox(CControlManager* page, const char* prefix, int group, int actOnRelease, int overlay,
                         const char* caption, const char* text, int inputLength, const char* button1,
                         const char* button2);
    void CreateAwardBoxes();
    static std::string RankText(int rank);

    CMenuBackground* GetBackground() const { return background.get(); }

private:
    std::unique_ptr<CScreen> MakeScreen(int id);
    int AddSharedControls(CControlManager* page);
    void SelectScreenMusic(int id);
    void HandleSharedClicks(CControlManager* page);
    void OpenQuitBoxIfAsked(CControlManager* page);
    void ReleaseEffects();

    float viewRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int currentScreen = SCREEN_NONE;
    int previousScreen = SCREEN_NONE;
    int requestedScreen = SCREEN_NONE;
    int nextScreen = SCREEN_NONE;
    int savedGroup = 0;
    int grandSlamNotice = 0;
    int renderFxModel = -1, renderFxResource = -1, fogResource = -1, fogModel = -1, backgroundFogModel = -1;
    int screenState = STATE_RUNNING;
    int mode = UI_CLOSED;
    int noBackground = 0;
    int newRankNotice = -1;
    int awardBoxShowing = 0;
    int hunterList = 0;
    int jobResult = 0;
    int fatalError = 0;
    int jobRunning = 0;
    std::atomic<int> jobFinished{0};
    std::atomic<float> progress{0.0f};
    std::atomic<float> progressDrawn{-1.0f};
    std::unique_ptr<CScreen> screen;
    std::unique_ptr<CMenuBackground> background;
    std::vector<CPlayerResult> playerResults;
    std::string joinAddress, joinPassword, typedJoinPassword;
    tagLevelRequest levelRequest;
    tagInGameMessage inGame;
    tagInterfaceJobs jobs;
};
