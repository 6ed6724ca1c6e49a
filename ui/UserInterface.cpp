#include "ui/UserInterface.h"
#include <cstdlib>
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/UIColorTable.h"

CUserInterface::CUserInterface() = default;
CUserInterface::~CUserInterface() = default;

// The render effects come with the screens; the colour table is read here.
int CUserInterface::Start(int hunt) {
    inHunt = hunt;
    return LoadUIColors() ? 1 : 0;
}

void CUserInterface::OpenScreen(int id) {
    screen = id;
    pendingScreen = -1;
    mode = UI_ACTIVE;
    if (id == SCREEN_SPLASH) {
        splashDone = 0;
        progress = 0.0f;
    }
}

void CUserInterface::ChangeScreen(int id) { pendingScreen = id; }

void CUserInterface::Process() {
    if (screen == SCREEN_SPLASH && !splashDone) ProcessSplash();
}

void CUserInterface::ProcessSplash() {
    splashDone = 1;
    if (!g_pGame || !g_pGame->LoadGeneralFiles(&progress)) {
        // Without its data the game cannot show a single screen.
        if (g_pLog) g_pLog->Error("Could not load the game data!");
        std::exit(0);
    }
    progress = 1.0f;
}

void CUserInterface::Render() {
    if (pendingScreen >= 0) OpenScreen(pendingScreen);
}

void CUserInterface::SetNewRankNotice(int rank) { newRankNotice = rank; }

void CUserInterface::SetGrandSlamNotice() { grandSlamNotice = 1; }

void CUserInterface::SetPlayerResults(const std::vector<CPlayerResult>& results) { playerResults = results; }

void CUserInterface::SetJoinAddress(const char* address) { joinAddress = address ? address : ""; }

void CUserInterface::SetJoinPassword(const char* password) { joinPassword = password ? password : ""; }
