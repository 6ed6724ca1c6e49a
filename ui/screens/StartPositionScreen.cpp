/*
 * Lets the player pick a point on the level map and then moves on to the hunt or back to the
 * locker. Create stacks the level picture, a frame and the map control over one rectangle. Process
 * refreshes the countdown, updates the page and turns a click into a screen state; that state
 * starts the fade-out and, once the fade is done, decides which screen is requested.
 */
#include "ui/screens/StartPositionScreen.h"
#include <cstdio>
#include <new>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Numbers.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Image.h"
#include "ui/LocationMap.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

std::string CStartPositionScreen::CountdownText(float huntTime) {
    // The negated comparison sends zero, positive times and NaN here, so only a truly negative
    // time reaches the integer conversion.
    if (!(huntTime < 0.0f)) return "Game has begun.";
    char text[64];
    // Time before the start is negative, so the sign is flipped: -12.0 is shown as 12 seconds.
    std::snprintf(text, sizeof(text), "Game will begin in %d seconds.", FloatFloorToInt(-huntTime));
    return text;
}

int CStartPositionScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    if (!AddBackground("Data\\Art2D\\Interface\\ChooseMapLocation.tga")) return 0;
    CStaticText* connecting = AddStatic("S_CONNECTING", 0, 748, 520, 765, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!connecting) return 0;
    connecting->SetCenteredHorizontally(1);

    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const CLevelInfo* level = database && g_pGame ? database->GetLevel(g_pGame->GetLevelIndex()) : nullptr;
    if (level && level->folder) {
        std::string map = level->folder;
        // The last 9 characters of the folder are replaced by the map's file name: a 30-character
        // folder keeps its first 21. No separator is added, and a folder shorter than 9 characters
        // is kept whole.
        if (map.size() >= 9) map.resize(map.size() - 9);
        map += "InterfaceMap.tga";
        // A level without its map still lets the player pick a point over the frame.
        auto* picture = new (std::nothrow) CImage(p);
        if (Add(picture, picture && picture->Create("S_SCREENSHOT", map.c_str(), FX(290), FY(146), FX(732), FY(583), 0, 0)))
            picture->SetEnabled(1);
    }
    auto* frame = new (std::nothrow) CImage(p);
    if (!Add(frame, frame && frame->Create("S_SCREENSHOT_FRAME", "Data\\Art2D\\Interface\\ScreenshotFrame.tga", FX(290),
                                           FY(146), FX(732), FY(583), 0, 0)))
        return 0;
    frame->SetEnabled(1);
    // Uses the same corners as the picture and the frame, so a picked point lines up with what is
    // drawn beneath it. The three rectangles must be changed together.
    auto* map = new (std::nothrow) CLocationMap(p);
    if (!Add(map, map && map->Create("POS_SELECT", FX(290), FY(146), FX(732), FY(583),
                                     "Data\\Art2D\\Interface\\Pin_Map_Red.tga",
                                     "Data\\Art2D\\Interface\\Pin_Map_Green.tga", 0)))
        return 0;
    map->SetEnabled(1);
    CButton* next = AddButton("B_NEXT", 794, 644, 899, 684, "HUNT", 2);
    if (!next || !AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2) || !AddFade()) return 0;
    p->SetFocus(next);
    return 1;
}

void CStartPositionScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    // In a single-player game the line keeps the empty text it was created with.
    if (g_pGame && g_pGame->GetNetMode() != NET_SINGLE)
        if (CControl* text = p->FindControl("S_CONNECTING")) text->SetText(CountdownText(g_pGame->GetHuntTime()).c_str());
    p->Update();
    // Clicks are read after the update and ignored on a frozen page, so a second press during the
    // fade-out cannot change the chosen state.
    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("B_NEXT")) ui->SetScreenState(STATE_NEXT);
        else if (Clicked("B_BACK")) ui->SetScreenState(STATE_BACK);
        if (ui->GetScreenState() == STATE_NEXT || ui->GetScreenState() == STATE_BACK) FreezeAndFade();
    }
    if (!FadedOut()) return;
    switch (ui->GetScreenState()) {
    case STATE_NEXT: ui->SetRequestedScreen(SCREEN_HUNT); break;
    case STATE_BACK: ui->SetRequestedScreen(SCREEN_LOCKER); break;
    // When the screen is left for another reason than its own buttons, the target is the one held
    // by the user interface.
    case STATE_LEAVING: ui->SetRequestedScreen(ui->GetNextScreen()); break;
    default: break;
    }
}
