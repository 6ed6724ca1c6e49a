/*
 * Lets a player choose a hunter while the match is being waited for, and shows the countdown and
 * the server's status. Create fills the list from the profile, each row carrying a number that
 * encodes which hunter it stands for. Every Process pass refreshes the texts, updates the page,
 * writes the selected row into the game and profile through ApplyHunterChoice, and then shows the
 * model. Leaving takes two steps: Leave sets the state and starts the fade, and Process requests
 * the next screen once the fade is over. The answers to the message boxes are taken in Render.
 */
#include "ui/screens/LobbyScreen.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <new>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Numbers.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/HunterModelView.h"
#include "ui/ListBox.h"
#include "ui/ScrollBar.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"
#include "ui/screens/SearchAnswer.h"

namespace {
constexpr int KEY_Y = 21, KEY_N = 49;
CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
CPlayerProfile* Profile() { return Database() ? Database()->GetPlayerProfile() : nullptr; }

// Reads four bytes with the lowest first, whatever the machine's own order: 2C 01 00 00 gives 300.
// Each byte is widened to unsigned before its shift, so a high top byte does not run into the sign
// bit.
unsigned int U32(const unsigned char* p) {
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}
}  // namespace

// Campaign hunters come first with their plain index as data; quick-hunt hunters follow with
// QUICK_HUNT_DATA added. The second quick-hunt hunter thus carries QUICK_HUNT_DATA + 1.
// ApplyHunterChoice undoes this, so the two must change together, and campaign indexes must stay
// below that constant.
std::vector<CLobbyScreen::tagRow> CLobbyScreen::RowsOf(const CPlayerProfile& profile) {
    std::vector<tagRow> rows;
    for (size_t i = 0; i < profile.campaignHunters.size(); ++i)
        rows.push_back({profile.campaignHunters[i].name, static_cast<int>(i)});
    for (size_t i = 0; i < profile.quickHunters.size(); ++i)
        rows.push_back({profile.quickHunters[i].name + " (quick-hunt)", QUICK_HUNT_DATA + static_cast<int>(i)});
    return rows;
}

// Fits a remembered row to the present list: with three rows, 5 becomes 2 and -1 becomes 0. With
// an empty list the result is negative, which Create takes as no selection.
int CLobbyScreen::ClampLobbyRow(int row, int count) {
    if (row > count - 1) row = count - 1;
    if (row < 0 && count > 0) row = 0;
    return row;
}

// The hunt mode is first set to 1 and goes to 0 only for a campaign row. With no selection (data
// below 0) the mode is therefore 1 and the profile keeps its earlier choice. Only the index of the
// chosen kind is written; the other one is left as it was.
void CLobbyScreen::ApplyHunterChoice(int data, CGame* game, CPlayerProfile* profile) {
    if (game) game->huntMode = 1;
    if (data < 0) return;
    if (data < QUICK_HUNT_DATA) {
        if (game) game->huntMode = 0;
        if (profile) profile->campaignHunter = data;
    } else if (profile) {
        profile->quickHunter = data - QUICK_HUNT_DATA;
    }
}

// The hunt time is negative until the match begins, so its opposite is the time left. It is
// rounded down: -12.7 reads as 12 seconds, and the last second before the start reads as 0.
std::string CLobbyScreen::CountdownText(float huntTime) {
    if (huntTime >= 0.0f) return "Game has begun.";
    char text[64];
    std::snprintf(text, sizeof text, "Game will begin in %d seconds.", FloatFloorToInt(-huntTime));
    return text;
}

std::string CLobbyScreen::GameTypeText(const unsigned char status[76]) { return CSearchAnswer::GameTypeName(status[2]); }

// The two counts are 32-bit values at offsets 4 and 8 of the status block. At ten digits each,
// with the slash and the end mark, they need at most 22 characters.
std::string CLobbyScreen::PlayersText(const unsigned char status[76]) {
    char text[32];
    std::snprintf(text, sizeof text, "%u/%u", U32(status + 4), U32(status + 8));
    return text;
}

int CLobbyScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\ChooseHunter.tga")) return 0;
    CStaticText* countdown = AddStatic("S_CONNECTING", 0, 748, 520, 765, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!countdown) return 0;
    countdown->SetCenteredHorizontally(1);
    auto* bar = new (std::nothrow) CScrollBar(p);
    // The scroll bar is created and checked before Add is called, so a failure up to that point
    // has to delete it here.
    if (!bar || !bar->Create("VB_HUNTERS", FX(956), FY(186), FX(973), FY(310), c[UICOLOR_LIST_DISABLED],
                             c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, nullptr)) {
        delete bar;
        return 0;
    }
    if (!Add(bar, 1)) return 0;
    bar->SetEnabled(1);
    auto* list = new (std::nothrow) CListBox(p);
    if (!Add(list, list && list->Create("L_HUNTERS", FX(496), FY(160), FX(912), FY(340), c[UICOLOR_LIST_DISABLED],
                                        c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED],
                                        c[UICOLOR_LIST_SEL_NON_FOCUSED], c[UICOLOR_LIST_SEL_FOCUSED], 1, 255)))
        return 0;
    list->SetEnabled(1);
    // The bar can be attached only after both controls exist.
    bar->AttachList(list);
    if (CPlayerProfile* profile = Profile()) {
        for (const tagRow& row : RowsOf(*profile)) list->AddItem(row.text.c_str(), row.data, 0);
        // The row was remembered from an earlier visit and the list may have become shorter since,
        // so it is clamped, and stored back, before it is selected.
        profile->lobbyRow = ClampLobbyRow(profile->lobbyRow, list->GetItemCount());
        if (profile->lobbyRow >= 0) list->SetSelection(profile->lobbyRow);
    }
    for (const char* name : {"S_LOCATION", "S_GAME_TYPE", "S_PLAYERS"}) {
        // The third character, the one after "S_", tells the three names apart. S_PLAYERS, for
        // example, gets 728 to 912 across and 581 to 593 down; the other two share the same left
        // and right edges.
        const int l = name[2] == 'P' ? 728 : 496, r = name[2] == 'P' ? 912 : 1024;
        const int t = name[2] == 'L' ? 449 : (name[2] == 'G' ? 528 : 581);
        const int b = name[2] == 'L' ? 464 : (name[2] == 'G' ? 542 : 593);
        if (!AddStatic(name, l, t, r, b, "", UICOLOR_STATIC_TEXT, 1, 255)) return 0;
    }
    // The view rectangle repeats the bounds given to the model view below; a change to one needs
    // the same change to the other.
    ui->SetViewRect(FX(87), FY(157), FX(449), FY(716));
    auto* view = new (std::nothrow) CHunterModelView(p);
    if (!Add(view, view && view->Create("M_HUNTER", FX(87), FY(157), FX(449), FY(716),
                                        "Data\\Art2D\\Interface\\Hunter_lights.j3d")))
        return 0;
    view->SetAnimationFile("Data\\Hunters\\Common\\Anim\\Walk.skl");
    view->SetRotationRange(0.0f, 360.0f);
    view->SetHeightOffset(0.8f);
    view->SetEnabled(1);
    CButton* next = AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2);
    if (!next || !AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2) || !AddFade()) return 0;
    p->SetFocus(next);
    if (!ui->CreateMessageBox(p, "DISCONNECT", GROUP_DISCONNECT, 0, 1, "CONFIRMATION", "", 0, "YES", "NO")) return 0;
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("DISCONNECT_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("DISCONNECT_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    // The manager switches after this: the current screen is the one the lobby comes from.
    const char* motd = g_pGame ? g_pGame->GetMOTD() : nullptr;
    // The message is left out when the lobby follows a hunt summary, so it doesn't come up again
    // between the maps of a match.
    if (ui->GetScreen() != SCREEN_HUNT_SUMMARY && motd && *motd) {
        // The server's text, shown as it is and never longer than its field.
        const void* end = std::memchr(motd, 0, MOTD_MAX);
        // If no zero byte lies within MOTD_MAX characters, exactly that many are taken, so the
        // read never goes past the limit.
        const std::string text(motd, end ? static_cast<size_t>(static_cast<const char*>(end) - motd) : MOTD_MAX);
        if (!ui->CreateMessageBox(p, "MOTD", GROUP_MOTD, 0, 1, "Server Message Of The Day", text.c_str(), 0, "OK",
                                  nullptr))
            return 0;
    }
    ShowHunterModel();
    return 1;
}

// Loads the model of the current hunter into the view. A missing hunter, or a model that the
// profile's folders don't contain, falls back to the first folder; with no folders at all the view
// is left as it is.
void CLobbyScreen::ShowHunterModel() {
    auto* view = dynamic_cast<CHunterModelView*>(page->FindControl("M_HUNTER"));
    CDatabase* database = Database();
    if (!view || !database) return;
    const CHunterProfile* profile = database->GetHunterProfile();
    if (!profile || profile->folders.empty()) return;
    const CHunterRecord* hunter = database->GetCurrentHunt();
    int model = hunter ? profile->FindModel(hunter->model.c_str()) : 0;
    if (model < 0 || model >= static_cast<int>(profile->folders.size())) model = 0;
    view->LoadModel((profile->folders[static_cast<size_t>(model)] + "\\model.j3d").c_str(), 0.8f);
}

void CLobbyScreen::Leave(int state) {
    ui->SetScreenState(state);
    FreezeAndFade();
}

void CLobbyScreen::Process() {
    CControlManager* p = page.get();
    if (ui->GetScreenState() == STATE_ENTERED) {
        EnterWithFade();
        // The message of the day is the first thing shown.
        if (CControl* ok = p->FindControl("MOTD_MSGBOX_B1")) {
            p->SetActiveGroup(GROUP_MOTD);
            p->SetFocus(ok);
        }
    }
    if (g_pGame && g_pGame->GetNetMode() != NET_SINGLE)
        if (CControl* countdown = p->FindControl("S_CONNECTING"))
            countdown->SetText(CountdownText(g_pGame->GetHuntTime()).c_str());
    // The status texts change only when the game has a status to give; otherwise they keep what
    // they showed before.
    unsigned char status[76];
    if (g_pGame && g_pGame->GetServerStatus(status)) {
        CDatabase* database = Database();
        const CLevelInfo* level = database ? database->GetLevel(g_pGame->GetLevelIndex()) : nullptr;
        if (CControl* location = p->FindControl("S_LOCATION"))
            location->SetText(level && level->description ? level->description : "");
        if (CControl* type = p->FindControl("S_GAME_TYPE")) type->SetText(GameTypeText(status).c_str());
        if (CControl* players = p->FindControl("S_PLAYERS")) players->SetText(PlayersText(status).c_str());
    }
    p->Update();
    auto* list = dynamic_cast<CListBox*>(p->FindControl("L_HUNTERS"));
    // This follows the page's update, so a selection made in this pass counts at once, and it
    // precedes ShowHunterModel, which looks up the current hunter. A missing list counts as no
    // selection.
    ApplyHunterChoice(list ? list->GetSelectedData() : -1, g_pGame, Profile());
    ShowHunterModel();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("B_NEXT")) {
            Leave(STATE_NEXT);
        } else if (Clicked("B_BACK")) {
            // Without a game client there is no session to warn about, so BACK leaves directly.
            // Otherwise the box asks first, with wording that depends on whether this player is
            // the host, and the focus is put on NO.
            if (!g_pGameClient) {
                Leave(STATE_BACK);
            } else {
                if (CControl* text = p->FindControl("DISCONNECT_MSGBOX_TEXT"))
                    text->SetText(g_pGameClient->IsHost()
                                      ? "This will close the server and disconnect all clients. Are you sure you want "
                                        "to disconnect?"
                                      : "This will disconnect from the server. Are you sure you want to disconnect?");
                p->SetActiveGroup(GROUP_DISCONNECT);
                p->SetFocus(p->FindControl("DISCONNECT_MSGBOX_B2"));
            }
        }
        if (ui->GetScreenState() != STATE_RUNNING && !p->IsFrozen()) FreezeAndFade();
    }
    // Everything below waits for the end of the fade, so the session is not stopped while the page
    // is still visible.
    if (!FadedOut()) return;
    // Remembers the row for the next visit. A stored -1 becomes the first row there if the list
    // has any.
    if (CPlayerProfile* profile = Profile()) profile->lobbyRow = list ? list->GetSelection() : -1;
    switch (ui->GetScreenState()) {
    case STATE_BACK:
        // Only going back stops the game; going on to the locker keeps the session alive.
        if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
        ui->SetRequestedScreen(SCREEN_MULTIPLAYER);
        break;
    case STATE_NEXT: ui->SetRequestedScreen(SCREEN_LOCKER); break;
    case STATE_LEAVING: ui->SetRequestedScreen(ui->GetNextScreen()); break;
    default: break;
    }
}

void CLobbyScreen::Render() {
    CControlManager* p = page.get();
    p->DrawOverlays();
    // Once the page is frozen a way out has already been chosen, so a click still held by a box
    // must not start another.
    if (p->IsFrozen()) return;
    // YES closes the box and leaves with STATE_BACK; Process then stops the game when the fade is
    // done. NO and the message's OK merely return to group 0, the page's ordinary controls.
    if (Clicked("DISCONNECT_MSGBOX_B1")) {
        p->SetActiveGroup(0);
        Leave(STATE_BACK);
    } else if (Clicked("DISCONNECT_MSGBOX_B2") || Clicked("MOTD_MSGBOX_B1")) {
        p->SetActiveGroup(0);
    }
}
