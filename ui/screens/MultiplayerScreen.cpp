/*
 * Lays out the network menu and turns a click on it into a net mode and a next screen. Process
 * runs once a frame: a click sets the interface's screen state, any state other than STATE_RUNNING
 * freezes the page and starts the fade-out, and the screen request follows only when the fade is
 * opaque. The browser badge takes its own branch, because it leaves only if the web page could be
 * opened.
 */
#include "ui/screens/MultiplayerScreen.h"
#include <new>
#include "engine/Log.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "platform/UrlOpener.h"
#include "session/HostSettings.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/GlowImage.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
// One row of the button column; top and bottom are design pixels, while left and right (68 and
// 392) are shared and given in Create.
struct tagWay {
    const char* name;
    int top, bottom;
    const char* caption;
    const char* help;
};
// The names must match those RoadOf compares, or a button would lead nowhere. Rows are 31 pixels
// high and start 73 apart: 208, 281, 354.
const tagWay WAYS[] = {
    {"B_LAUNCH_SERVER", 208, 239, "LAUNCH SERVER", "Start up a multiplayer game."},
    {"B_JOIN_LOCAL_GAME", 281, 312, "JOIN LOCAL GAME", "Join a game on a local server."},
    {"B_JOIN_INTERNET_GAME", 354, 385, "JOIN INTERNET GAME", "Join a game over the Internet."},
};
}  // namespace

// Launching a server leaves the net mode at -1 because the launch page sets it itself, from the
// profile's dedicated flag, when hosting starts.
CMultiplayerScreen::tagRoad CMultiplayerScreen::RoadOf(const char* clicked) {
    if (!clicked) return {-1, -1};
    if (!StrICmp(clicked, "B_BACK")) return {-1, SCREEN_MAIN_MENU};
    if (!StrICmp(clicked, "B_LAUNCH_SERVER")) return {-1, SCREEN_LAUNCH_SERVER};
    if (!StrICmp(clicked, "B_JOIN_INTERNET_GAME")) return {NET_INTERNET_CLIENT, SCREEN_JOIN_GAME};
    if (!StrICmp(clicked, "B_JOIN_LOCAL_GAME")) return {NET_LAN_CLIENT, SCREEN_JOIN_GAME};
    return {-1, -1};
}

int CMultiplayerScreen::OpenGameBrowser(const char* address) {
    if (!address || !*address) {
        if (g_pLog) g_pLog->Warning("No game-browser page is set (\"browserpage\" in \"%s\"): the game goes on.",
                                    CHostSettings::FILE_NAME);
        return 0;
    }
    if (OpenUrl(address)) return 1;
    if (g_pLog) g_pLog->Error("Could not start the web browser for the game-browser page: the game goes on.");
    return 0;
}

int CMultiplayerScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\Multiplayer.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 705, 226, 968, 534, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;
    for (const tagWay& way : WAYS) {
        CButton* button = AddButton(way.name, 68, way.top, 392, way.bottom, way.caption, 2);
        if (!button) return 0;
        Help(button, comments, way.help);
        // The tops differ from row to row, so this test holds for the first row only and gives it
        // the starting focus.
        if (way.top == WAYS[0].top) p->SetFocus(button);
    }
    auto* badge = new (std::nothrow) CGlowImage(p);
    if (!Add(badge, badge && badge->Create("LAUNCH_GAMESPY", "Data\\Art2D\\Interface\\GameSpy.tga",
                                           "Data\\Art2D\\Interface\\GameSpy_glow.tga", nullptr, FX(136), FY(457),
                                           FX(338), FY(488), c[UICOLOR_IMAGE_GLOW_ACTIVE],
                                           c[UICOLOR_IMAGE_GLOW_FOCUSED], 0, 1)))
        return 0;
    badge->SetGlowOnHover(1);
    badge->SetCanFocus(1);
    Help(badge, comments, "Close the game and launch GameSpy to find others playing Kestrelmark 2003.");
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back) return 0;
    Help(back, comments, "Click here to go back to the main menu.");
    return AddFade();
}

void CMultiplayerScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("B_BACK")) {
            ui->SetScreenState(STATE_BACK);
        } else if (Clicked("LAUNCH_GAMESPY")) {
            // When the page cannot be opened the state stays STATE_RUNNING, so nothing freezes and
            // the player remains in this menu.
            if (OpenGameBrowser(LoadHostSettings().browserPage.c_str())) {
                ui->SetNextScreen(SCREEN_QUIT);
                ui->SetScreenState(STATE_LEAVING);
            }
        } else {
            const tagRoad road = RoadOf(p->GetClickedControl()->GetName());
            if (road.screen >= 0) {
                // The mode is set at the click, before the fade, so it is in place when the next
                // screen is created.
                if (road.netMode >= 0 && g_pGame) g_pGame->SetNetMode(road.netMode);
                ui->SetNextScreen(road.screen);
                ui->SetScreenState(STATE_LEAVING);
            }
        }
        // Freezing also closes the click branch above, so a second click during the fade cannot
        // change the destination.
        if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
    }
    if (!FadedOut()) return;
    if (ui->GetScreenState() == STATE_BACK) ui->SetRequestedScreen(SCREEN_MAIN_MENU);
    else if (ui->GetScreenState() == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
}
