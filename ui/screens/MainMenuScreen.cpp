/*
 * Builds and runs the main menu, whose buttons to other screens come from one table that Create
 * turns into controls and Process checks for clicks. The page also holds an input box with the
 * current profile's name, which is cleaned every frame but stored only when the player leaves for
 * another screen. Leaving sets the next screen and the leaving state, tries the rename, then
 * freezes and fades the page until FinishLeaving completes the change.
 */
#include "ui/screens/MainMenuScreen.h"
#include <cstdio>
#include <cstring>
#include "data/Database.h"
#include "data/PlayerName.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/InputBox.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }

// Copies at most PLAYER_NAME_SIZE - 1 characters into a zeroed buffer, so the result is terminated
// and longer text is cut. Null counts as empty text.
void Clean(char out[PLAYER_NAME_SIZE], const char* text) {
    std::memset(out, 0, PLAYER_NAME_SIZE);
    std::strncpy(out, text ? text : "", PLAYER_NAME_SIZE - 1);
    SanitizeName(out);
}

// A menu button and the screen it opens. The name is both the control's name and the key for its
// click; left and right edges are shared by all rows and stand in Create.
struct tagWay {
    const char* name;
    int top, bottom;
    const char* caption;
    const char* help;
    int screen;
};
// Create and Process both loop over this table, so a new row gets its button, help text and jump
// without further code.
const tagWay WAYS[] = {
    {"B_CAMPAIGN", 202, 245, "CAMPAIGN",
     "Campaign mode allows you to create and personalize as many different characters as you want.  With each "
     "successful hunt your hunters will gain skill experience and credits to buy new equipment.",
     SCREEN_CAMPAIGN},
    {"B_QUICK_HUNT", 276, 318, "QUICK HUNT",
     "Quick hunt contains five pre-created hunters that you can use.  They have access to all available equipment, "
     "but do not improve their hunting skills during the game.",
     SCREEN_QUICK_HUNT},
    {"B_SETTINGS", 349, 392, "SETTINGS",
     "Change your audio and performance settings here, as well as your keyboard and mouse controls.",
     SCREEN_SETTINGS},
    {"B_MULTIPLAYER", 423, 465, "MULTIPLAYER",
     "Play on-line with others using your personalized hunters or the pre-created characters.  Works locally or "
     "through the Internet.",
     SCREEN_MULTIPLAYER},
    {"B_CREDITS", 496, 538, "CREDITS", "See who made Kestrelmark 2003 come to life.", SCREEN_CREDITS},
};
}  // namespace

// Gives the current profile the typed name and returns 1, or returns 0 and leaves it unchanged. A
// name some profile already has is refused, so leaving with the name unedited changes nothing.
int CMainMenuScreen::Rename(CDatabase* database, const char* typed) {
    CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    if (!profile || !typed || !*typed) return 0;
    char cleaned[PLAYER_NAME_SIZE];
    // Cleaned again here because Process calls this after the page update, which can have changed
    // the text since the last cleaning. The result is tested for empty once more, as cleaning may
    // leave nothing.
    Clean(cleaned, typed);
    if (!*cleaned || database->GetPlayer(cleaned)) return 0;
    profile->name = cleaned;
    return 1;
}

int CMainMenuScreen::Create() {
    if (!NewPage()) return 0;
    // Opening this menu puts the game in single mode, whatever was set before.
    if (g_pGame) g_pGame->SetNetMode(NET_SINGLE);
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\MainMenu.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 705, 228, 970, 531, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;
    for (const tagWay& way : WAYS) {
        CButton* button = AddButton(way.name, 41, way.top, 281, way.bottom, way.caption, 2);
        if (!button) return 0;
        Help(button, comments, way.help);
    }
    CDatabase* database = Database();
    const CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    auto* name = new (std::nothrow) CInputBox(p);
    // Without a current profile the box starts empty. The check on name covers a failed
    // allocation, since the nothrow form of new returns null.
    if (!Add(name, name && name->Create("I_PLAYER_NAME", FX(405), FY(299), FX(617), FY(320),
                                        profile ? profile->name.c_str() : "", 30, c[UICOLOR_INPUT_DISABLED],
                                        c[UICOLOR_INPUT_NON_FOCUSED], c[UICOLOR_INPUT_FOCUSED], 1, 255)))
        return 0;
    name->SetEnabled(1);
    Help(name, comments, "If you want to change current player's name, write it directly here");
    CButton* change = AddButton("B_CHANGE_PLAYER", 407, 342, 613, 380, "CHANGE PROFILE", 1);
    if (!change) return 0;
    Help(change, comments, "Change the current player.");
    CButton* quit = AddButton("B_EXIT", 840, 710, 946, 751, "QUIT", 2);
    if (!quit) return 0;
    Help(quit, comments, "Pressing this button you will exit the game.");
    char version[16];
    std::snprintf(version, sizeof(version), "v1.%d", 1);
    CStaticText* shown = AddStatic("S_VERSION", 975, 720, 1016, 734, version, UICOLOR_BUTTON_FOCUSED, 1, 255);
    if (!shown) return 0;
    shown->SetCenteredHorizontally(1);
    if (!AddFade()) return 0;
    p->EnsureFocus();
    return 1;
}

void CMainMenuScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    auto* name = dynamic_cast<CInputBox*>(p->FindControl("I_PLAYER_NAME"));
    if (name) {
        char cleaned[PLAYER_NAME_SIZE];
        Clean(cleaned, name->GetText());
        // Written back only when cleaning changed something, so a clean name is not set again each
        // frame.
        if (std::strcmp(cleaned, name->GetText())) name->SetText(cleaned);
    }
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        for (const tagWay& way : WAYS)
            if (Clicked(way.name)) ui->SetNextScreen(way.screen), ui->SetScreenState(STATE_LEAVING);
        if (Clicked("B_CHANGE_PLAYER")) {
            ui->SetNextScreen(SCREEN_LOGIN);
            ui->SetScreenState(STATE_LEAVING);
        } else if (Clicked("B_EXIT")) {
            p->RequestQuitBox(1);
        }
        // Shared by the table's buttons and the profile change. Quitting only asks for its box and
        // does not come through here, so it neither renames nor fades.
        if (ui->GetScreenState() == STATE_LEAVING) {
            // The result is not used: a refused name keeps the old one and the screen change goes
            // on.
            if (name && *name->GetText()) Rename(Database(), name->GetText());
            FreezeAndFade();
        }
    }
    // Called every frame, outside the click test, because a frozen page takes no more clicks while
    // the change still has to be completed.
    FinishLeaving();
}
