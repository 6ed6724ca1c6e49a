#pragma once
#include "ui/screens/Screen.h"

class CProgressBar;

// The first screen: the splash picture fades in, the game data loads while a progress
// thread keeps the bar moving, then it fades out to the login screen or, when a player is
// current and the game was started for the menus, to the main menu. Its page is its own:
// no quit box, no awards, no pointer.
class CSplashScreen : public CScreen {
public:
    explicit CSplashScreen(CUserInterface* ui) : CScreen(ui, 0) {}

    int Create() override;
    void Process() override;
    int SharesPage() const override { return 0; }
    void OnSwitchFailed(int wanted) override;

    static constexpr float REDRAW_STEP = 0.05f;
    static constexpr int REDRAW_PERIOD_MS = 500;

private:
    int NextScreen() const;
    CProgressBar* bar = nullptr;
    int loaded = 0;
};
