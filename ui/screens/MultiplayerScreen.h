#pragma once
#include "ui/screens/MenuScreen.h"

// The way into network play: launch a server, join one on the local network or over the
// Internet, or hand over to the master server's game browser in the web browser.
class CMultiplayerScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1;

    explicit CMultiplayerScreen(CUserInterface* ui) : CMenuScreen(ui, 11) {}

    int Create() override;
    void Process() override;

    // The net mode and screen a click leads to: netMode -1 leaves the mode as it is; screen
    // -1 for a control that leads nowhere.
    struct tagRoad {
        int netMode;
        int screen;
    };
    static tagRoad RoadOf(const char* clicked);
    // Opens the game-browser page: 1 when the opener started (the game then quits), 0 when
    // there is no page set or the opener failed (logged; the menu stays).
    static int OpenGameBrowser(const char* address);
};
