#include "ui/UserInterface.h"
#include <cstdlib>
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/UIColorTable.h"

namespace {
// The page picture of each screen id; null where a screen has none.
const char* ScreenPicture(int id) {
    static const char* const pictures[] = {
        "KM2003_Splash.tga", "Login.tga", "MainMenu.tga", "Settings.tga", "QuickHunt.tga",
        "Campaign.tga", "TrophyRoom.tga", "Store.tga", "Location.tga", "Locker.tga",
        "Stats.tga", "Multiplayer.tga", "LaunchServer.tga", "JoinLocalGame.tga", nullptr,
        nullptr, "Credits.tga", "HuntSummary.tga", nullptr, "ChooseMapLocation.tga",
        "ChooseHunter.tga", "Tips.tga"};
    return id >= 0 && id < static_cast<int>(sizeof(pictures) / sizeof(pictures[0])) ? pictures[id] : nullptr;
}
}

CUserInterface::CUserInterface() = default;
CUserInterface::~CUserInterface() { ReleasePicture(); }

void CUserInterface::ReleasePicture() {
    if (picture >= 0 && g_pRender) g_pRender->ReleaseResource(picture);
    picture = -1;
}

// The render effects come with the screens; the colour table is read here.
int CUserInterface::Start(int hunt) {
    inHunt = hunt;
    return LoadUIColors() ? 1 : 0;
}

void CUserInterface::OpenScreen(int id) {
    ReleasePicture();
    if (const char* name = ScreenPicture(id); name && g_pRender && !inHunt) {
        const std::string path = std::string("Data\\Art2D\\Interface\\") + name;
        picture = g_pRender->LoadResource(path.c_str());
        if (picture < 0 && g_pLog) g_pLog->Warning("Screen picture \"%s\" could not be loaded.", path.c_str());
    }
    screen = id;
    pendingScreen = -1;
    if (g_pGame && !inHunt) g_pGame->SelectMusicForScreen(id, newRankNotice >= 0 || grandSlamNotice);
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
    ChangeScreen(1);   // the login screen follows the splash
}

void CUserInterface::Render() {
    if (picture >= 0 && g_pGrfx && g_pRender) {
        int width = 0, height = 0;
        g_pGrfx->GetVideoMode(&width, &height, nullptr);
        g_pGrfx->Blit2D(g_pRender->GetTextureId(picture), 0.0f, 0.0f, static_cast<float>(width),
                        static_cast<float>(height), 255, 1, 255, 255, 255);
    }
    if (pendingScreen >= 0) OpenScreen(pendingScreen);
}

void CUserInterface::SetNewRankNotice(int rank) { newRankNotice = rank; }

void CUserInterface::SetGrandSlamNotice() { grandSlamNotice = 1; }

void CUserInterface::SetPlayerResults(const std::vector<CPlayerResult>& results) { playerResults = results; }

void CUserInterface::SetJoinAddress(const char* address) { joinAddress = address ? address : ""; }

void CUserInterface::SetJoinPassword(const char* password) { joinPassword = password ? password : ""; }
