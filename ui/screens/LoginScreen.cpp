/*
 * Builds and runs the page where a player profile is picked, added or deleted. Create fills the
 * list from the database with the profile id as row data, so later steps go from row to id to
 * database. Process sets the button states, updates the page and then acts on clicks; picking a
 * profile records a state and starts a fade, and the next screen is requested once the fade has
 * ended. The answers to the delete question are handled in Render. The name popup and that
 * question are control groups of the same page, switched through the active group.
 */
#include "ui/screens/LoginScreen.h"
#include <cstring>
#include <new>
#include "data/Database.h"
#include "data/PlayerName.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/Image.h"
#include "ui/InputBox.h"
#include "ui/ListBox.h"
#include "ui/ScrollBar.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
// Keyboard scan codes, not characters: as a character 'Y' would be 0x59.
constexpr int KEY_Y = 0x15, KEY_N = 0x31;
constexpr int GROUP_MAIN = 0, GROUP_NEW_PLAYER = 5, GROUP_DELETE = 6;

CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
}  // namespace

// Gives -1 for a null or empty list. With the rows "Anna" and "Bob", the name "BOB" gives 1 and
// "Zed" gives 0. A null or empty name switches to the id, and a negative id skips the search and
// gives row 0.
int CLoginScreen::FirstRow(CListBox* list, const char* givenName, int currentId) {
    if (!list || list->GetItemCount() <= 0) return -1;
    if (!givenName || !*givenName) {
        const int row = currentId >= 0 ? list->FindItemByData(currentId) : -1;
        return row >= 0 ? row : 0;
    }
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (!StrICmp(list->GetItemText(i), givenName)) return i;
    return 0;
}

// Also 0 without a database, so nothing can be added while there is no game.
int CLoginScreen::CanAdd(CDatabase* database, const char* name) {
    return name && *name && database && !database->GetPlayer(name);
}

// Does nothing without a valid selection. The id is read first because both removals need it, and
// the row it comes from is about to go.
void CLoginScreen::DeleteSelected(CListBox* list, CDatabase* database) {
    if (!list) return;
    const int row = list->GetSelection();
    if (row < 0 || row >= list->GetItemCount()) return;
    const int id = list->GetSelectedData();
    if (database) database->RemovePlayer(id);
    list->RemoveItemByData(id);
    // With three rows and row 2 deleted, a selection still at 2 is no longer below the count of 2
    // and becomes 1. When the only row goes, the count is 0 and the selection becomes -1, which
    // Process takes as nothing to select.
    if (list->GetSelection() >= list->GetItemCount()) list->SetSelection(list->GetItemCount() - 1);
    list->ScrollToSelection();
}

// Start modes other than join and listen lead to the main menu.
int CLoginScreen::NextScreenOf(int startMode) {
    if (startMode == START_JOIN) return SCREEN_TIPS;
    if (startMode == START_LISTEN) return SCREEN_LAUNCH_SERVER;
    return SCREEN_MAIN_MENU;
}

int CLoginScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    p->SetActiveGroup(GROUP_MAIN);
    if (!AddBackground("Data\\Art2D\\Interface\\Login.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 706, 231, 971, 535, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;

    // The list is created here but added to the page only after the scroll bar, which needs it as
    // an argument. Until that Add, this function owns it and must delete it on failure.
    auto* list = new (std::nothrow) CListBox(p);
    if (!list || !list->Create("L_PLAYERS", FX(95), FY(225), FX(322), FY(495), c[UICOLOR_LIST_DISABLED],
                               c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                               c[UICOLOR_LIST_SEL_FOCUSED], 1, 255)) {
        delete list;
        return 0;
    }
    list->SetEnabled(1);
    CDatabase* database = Database();
    if (database)
        for (const auto& [playerId, player] : database->players)
            if (!player.name.empty()) list->AddItem(player.name.c_str(), playerId, 0);
    // Sorting has to come before FirstRow, which returns a row index that a later sort would make
    // stale.
    list->Sort();
    const char* given = g_pGame ? g_pGame->GetSettings()->playerName : "";
    list->SetSelection(FirstRow(list, given, database ? database->currentPlayerId : -1));

    auto* bar = new (std::nothrow) CScrollBar(p);
    if (!Add(bar, bar && bar->Create("VB_PLAYERS", FX(364), FY(228), FX(378), FY(469), c[UICOLOR_LIST_DISABLED],
                                     c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, list))) {
        delete list;
        return 0;
    }
    bar->SetEnabled(1);
    Help(list, comments, "Select your previously created player in this list.");
    Help(bar, comments, "Select your previously created player in this list.");
    if (!Add(list, 1)) return 0;

    CButton* select = AddButton("B_SELECT", 442, 282, 649, 324, "SELECT", 2);
    if (!select) return 0;
    Help(select, comments, "Select this player.");
    CButton* addNew = AddButton("B_ADD_NEW", 442, 337, 649, 379, "ADD NEW", 2);
    if (!addNew) return 0;
    Help(addNew, comments, "Add a player.");
    CButton* remove = AddButton("B_DELETE", 442, 395, 649, 437, "DELETE", 2);
    if (!remove) return 0;
    Help(remove, comments, "Delete this player.");
    CButton* quit = AddButton("B_EXIT", 840, 710, 946, 751, "QUIT", 2);
    if (!quit) return 0;
    Help(quit, comments, "Exit the game.");
    if (!AddFade()) return 0;
    GetFade()->SetOverlay(0);

    if (!ui->CreateMessageBox(p, "DELETE", GROUP_DELETE, 0, 1, "CONFIRMATION",
                              "Do you really want to delete this profile?", 0, "YES", "NO"))
        return 0;
    // The two buttons are looked up by the box name plus a suffix, so renaming the "DELETE" box
    // means changing these names here, in Process and in Render.
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("DELETE_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("DELETE_MSGBOX_B2"))) no->AddHotkey(KEY_N);

    p->SetActiveGroup(GROUP_NEW_PLAYER);
    // Adds a popup control that starts disabled and invisible. A null control, from a failed
    // allocation, gives 0 before anything is called on it, and a control whose Create failed is
    // passed to Add with made as 0.
    auto hidden = [&](CControl* control, int made) {
        if (!control) return 0;
        if (made) {
            control->SetEnabled(0);
            control->SetVisible(0);
        }
        return Add(control, made, 1);
    };
    auto* panel = new (std::nothrow) CImage(p);
    if (!hidden(panel, panel && panel->Create("S_NEW_PLAYER_BG", "Data\\Art2D\\Interface\\PlayerName.tga", FX(256),
                                              FY(256), FX(768), FY(512), 64, 0)))
        return 0;
    auto* name = new (std::nothrow) CInputBox(p);
    if (!hidden(name, name && name->Create("I_PLAYER_NAME", FX(353), FY(360), FX(668), FY(376), "", 30,
                                           c[UICOLOR_INPUT_DISABLED], c[UICOLOR_INPUT_NON_FOCUSED],
                                           c[UICOLOR_INPUT_FOCUSED], 1, 255)))
        return 0;
    Help(name, comments, "Type your name here.");
    const tagUIColor* b = c;
    auto* ok = new (std::nothrow) CButton(p);
    if (!hidden(ok, ok && ok->Create("B_NEW_PLAYER_OK", FX(333), FY(404), FX(503), FY(438), "OK",
                                     b[UICOLOR_BUTTON_DISABLED], b[UICOLOR_BUTTON_NON_FOCUSED],
                                     b[UICOLOR_BUTTON_FOCUSED], 2, 255)))
        return 0;
    Help(ok, comments, "Click this button to add your name.");
    auto* cancel = new (std::nothrow) CButton(p);
    if (!hidden(cancel, cancel && cancel->Create("B_NEW_PLAYER_CANCEL", FX(524), FY(404), FX(694), FY(438), "CANCEL",
                                                 b[UICOLOR_BUTTON_DISABLED], b[UICOLOR_BUTTON_NON_FOCUSED],
                                                 b[UICOLOR_BUTTON_FOCUSED], 2, 255)))
        return 0;
    Help(cancel, comments, "To cancel adding a new player, click this button.");

    // The popup controls were made while their own group was active; the page itself must open on
    // the main group.
    p->SetActiveGroup(GROUP_MAIN);
    // With no profile there is nothing to select, so the focus starts on the button that adds one.
    p->SetFocus(list->GetItemCount() > 0 ? static_cast<CControl*>(select) : static_cast<CControl*>(addNew));
    return 1;
}

void CLoginScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    auto* list = dynamic_cast<CListBox*>(p->FindControl("L_PLAYERS"));
    auto* name = dynamic_cast<CInputBox*>(p->FindControl("I_PLAYER_NAME"));
    CControl* select = p->FindControl("B_SELECT");
    CControl* remove = p->FindControl("B_DELETE");
    CControl* ok = p->FindControl("B_NEW_PLAYER_OK");
    CDatabase* database = Database();
    const int rows = list ? list->GetItemCount() : 0;
    // The visibility of the name box tells which mode the page is in: hidden means the list is in
    // use, shown means a name is being typed. In list mode rows is above 0 only when list is not
    // null, which guards the calls on it.
    if (name && !name->IsVisible()) {
        if (remove) remove->SetEnabled(rows > 0);
        if (select) select->SetEnabled(rows > 0 && list->GetSelection() >= 0 && list->GetSelection() < rows);
    } else if (name) {
        if (*name->GetText()) {
            char cleaned[PLAYER_NAME_SIZE] = {0};
            // The buffer starts zeroed and at most PLAYER_NAME_SIZE - 1 characters are copied, so
            // it stays terminated. The text is written back only when cleaning changed it.
            std::strncpy(cleaned, name->GetText(), PLAYER_NAME_SIZE - 1);
            SanitizeName(cleaned);
            if (std::strcmp(cleaned, name->GetText())) name->SetText(cleaned);
        }
        // Tested on the cleaned text, as that is the name AddPlayer will receive.
        if (ok) ok->SetEnabled(CanAdd(database, name->GetText()));
    }

    p->Update();

    if (!p->IsFrozen() && p->GetClickedControl()) {
        CFade* fade = GetFade();
        if (Clicked("B_SELECT")) {
            ui->SetScreenState(STATE_SELECTED);
            // The profile is made current before ValidatePlayerItems runs below. The screen state
            // set above is what the end of this method reads when the fade is over.
            if (list && list->GetItemCount() > 0 && list->GetSelection() >= 0 && database)
                database->SelectPlayer(list->GetSelectedData());
            FreezeAndFade();
            if (database) database->ValidatePlayerItems();
        } else if (Clicked("B_EXIT")) {
            p->RequestQuitBox(1);
        } else if (Clicked("B_DELETE")) {
            p->SetActiveGroup(GROUP_DELETE);
            p->SetFocus(p->FindControl("DELETE_MSGBOX_B1"));
        } else if (Clicked("B_ADD_NEW")) {
            p->EnableAll(0);
            p->SetActiveGroup(GROUP_NEW_PLAYER);
            if (name) {
                p->SetFocus(name);
                name->SetText("");
            }
            if (fade) fade->SetLevel(0.75f);
        } else if (Clicked("B_NEW_PLAYER_OK") || Clicked("B_NEW_PLAYER_CANCEL")) {
            // One branch closes the popup for both buttons, and this flag keeps which of them it
            // was.
            const int adding = Clicked("B_NEW_PLAYER_OK");
            p->EnableAll(1);
            p->SetActiveGroup(GROUP_MAIN);
            if (fade) fade->SetLevel(0.0f);
            if (adding && name && database && list) {
                const int id = database->AddPlayer(name->GetText());
                // A negative id means no profile was added, and the list and its selection stay as
                // they were.
                if (id >= 0) {
                    list->AddItem(name->GetText(), id, 0);
                    list->Sort();
                    // Sorting may have moved the new row, so it is found again by id instead of
                    // being taken as the last one.
                    list->SetSelection(list->FindItemByData(id));
                    list->ScrollToSelection();
                    p->SetFocus(select);
                }
            } else {
                p->SetFocus(p->FindControl("B_ADD_NEW"));
            }
        }
    }

    // Reached in every frame, with or without a click, because the fade ends some frames after the
    // click that began it.
    if (!FadedOut()) return;
    if (ui->GetScreenState() == STATE_SELECTED) {
        const int startMode = g_pGame ? g_pGame->GetSettings()->startMode : START_MENUS;
        // Match settings are applied only for a listen start, before the launch screen is
        // requested.
        if (startMode == START_LISTEN && g_pGame) g_pGame->ApplyMatchSettings();
        ui->SetRequestedScreen(NextScreenOf(startMode));
    } else if (ui->GetScreenState() == STATE_LEAVING) {
        ui->SetRequestedScreen(ui->GetNextScreen());
    }
}

// Draws the overlays, then answers the delete question. Yes deletes the selected row's profile,
// and either answer makes the main group active again. Clicks on a frozen page are ignored, so
// nothing is deleted during a fade.
void CLoginScreen::Render() {
    CControlManager* p = page.get();
    p->DrawOverlays();
    if (p->IsFrozen() || !p->GetClickedControl()) return;
    if (Clicked("DELETE_MSGBOX_B1")) {
        DeleteSelected(dynamic_cast<CListBox*>(p->FindControl("L_PLAYERS")), Database());
        p->SetActiveGroup(GROUP_MAIN);
    } else if (Clicked("DELETE_MSGBOX_B2")) {
        p->SetActiveGroup(GROUP_MAIN);
    }
}
