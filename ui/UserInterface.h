#pragma once
#include <atomic>
#include <string>
#include <vector>
#include "net/PlayerResult.h"

// Screen ids the game core opens.
enum : int {
    SCREEN_SPLASH = 0,
    SCREEN_QUICK_HUNT = 4,
    SCREEN_CAMPAIGN = 5,
    SCREEN_TROPHY_ROOM = 6,
    SCREEN_MULTIPLAYER = 11,
    SCREEN_HUNT_SUMMARY = 17,
    SCREEN_NONE = 22,
};

// Modes of GetMode.
enum : int { UI_ACTIVE = 0, UI_QUIT = 1, UI_HAND_OVER = 2, UI_CLOSED = 3 };

// The interface manager of the menus or of the in-hunt boxes. The menu screens arrive
// with the interface issue; until then the splash screen loads the game data, the login
// screen follows, and each screen shows its page picture until the window is closed.
class CUserInterface {
public:
    CUserInterface();
    ~CUserInterface();

    int Start(int inHunt);        // 0: "Could not start CUserInterface!" at the caller
    void OpenScreen(int screen);  // at once; mode 0
    void ChangeScreen(int screen);   // at the end of the frame (in Render)
    void Process();               // inside the scene, before the level is drawn
    void Render();                // 2-D drawing, then a pending screen switch

    int GetMode() const { return mode; }
    void SetMode(int value) { mode = value; }   // the screens' quit and hand-over
    int GetScreen() const { return screen; }
    // Written by the loaders on the main thread, read by the loading threads.
    std::atomic<float>* GetProgress() { return &progress; }

    void SetNewRankNotice(int rank);
    void SetGrandSlamNotice();
    void SetPlayerResults(const std::vector<CPlayerResult>& results);
    void SetJoinAddress(const char* address);
    void SetJoinPassword(const char* password);

    int GetNewRankNotice() const { return newRankNotice; }
    int HasGrandSlamNotice() const { return grandSlamNotice; }
    const std::vector<CPlayerResult>& GetPlayerResults() const { return playerResults; }
    const std::string& GetJoinAddress() const { return joinAddress; }
    const std::string& GetJoinPassword() const { return joinPassword; }

private:
    void ProcessSplash();
    void ReleasePicture();

    int mode = UI_CLOSED;
    int inHunt = 0;
    int screen = SCREEN_NONE;
    int pendingScreen = -1;
    int splashDone = 0;
    int picture = -1;             // resource handle of the screen's page picture
    std::atomic<float> progress{0.0f};
    int newRankNotice = -1;
    int grandSlamNotice = 0;
    std::vector<CPlayerResult> playerResults;
    std::string joinAddress, joinPassword;
};
