/*
 * Shows a screen as its background picture under a fade, with no controls of its own to click.
 * Create finds the picture by screen id and fails for an id without one; Process then only enters,
 * updates the page and completes a leave begun through LeaveTo.
 */
#include "ui/screens/PlaceholderScreen.h"
#include <new>
#include <string>
#include "ui/Background.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"

const char* CPlaceholderScreen::PictureOf(int screenId) {
    // Indexed by screen id, so the order is fixed: 4 gives QuickHunt.tga, while 14, 15 and 18 have
    // no picture. Inserting an entry would shift every later screen.
    static const char* const pictures[SCREEN_NONE] = {
        "KM2003_Splash.tga", "Login.tga",        "MainMenu.tga",      "Settings.tga",     "QuickHunt.tga",
        "Campaign.tga",      "TrophyRoom.tga",   "Store.tga",         "Location.tga",     "Locker.tga",
        "Stats.tga",         "Multiplayer.tga",  "LaunchServer.tga",  "JoinLocalGame.tga", nullptr,
        nullptr,             "Credits.tga",      "HuntSummary.tga",   nullptr,            "ChooseMapLocation.tga",
        "ChooseHunter.tga",  "Tips.tga"};
    return screenId >= 0 && screenId < SCREEN_NONE ? pictures[screenId] : nullptr;
}

int CPlaceholderScreen::Create() {
    const char* picture = PictureOf(id);
    if (!picture || !NewPage()) return 0;
    const std::string path = std::string("Data\\Art2D\\Interface\\") + picture;
    auto* background = new (std::nothrow) CBackground(page.get());
    if (!Add(background, background && background->Create("BACKGROUND", path.c_str()))) return 0;
    auto* fade = new (std::nothrow) CFade(page.get());
    if (!Add(fade, fade && fade->Create("FADE", 0.25f, UIColorTable[UICOLOR_FADE]))) return 0;
    return 1;
}

void CPlaceholderScreen::Process() {
    EnterWithFade();
    page->Update();
    // Comes after the update, so it tests the fade as this frame left it.
    FinishLeaving();
}
