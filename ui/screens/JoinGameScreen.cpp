/*
 * Lists the servers that answer a search and leads the player from a chosen row to the connecting
 * screen, by way of a password box if needed. Create builds the page, then either searches the
 * local network or loads the favourites, from which an Internet search takes its address. Each
 * Process pass polls for an answer, which goes into the found vector and as two rows into the
 * list; the rows' data word links them back to the vector. The active group tells which panel or
 * box is in use. The search runs in the renderer, so it has to be stopped when the screen goes.
 */
#include "ui/screens/JoinGameScreen.h"
#include <cstring>
#include <new>
#include "engine/Log.h"
#include "engine/OrvelWorld.h"
#include "engine/ServerRecord.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/Image.h"
#include "ui/InputBox.h"
#include "ui/ListBox.h"
#include "ui/ScrollBar.h"
#include "ui/UserInterface.h"
#include "ui/screens/FavoritesFile.h"

namespace {
// With no game object the mode counts as single player, so the screen behaves as its local
// variant.
int NetMode() { return g_pGame ? g_pGame->GetNetMode() : NET_SINGLE; }
}  // namespace

CJoinGameScreen::~CJoinGameScreen() {
    // The renderer's search would otherwise go on after the screen that polls it is gone.
    StopSearch();
    // If Create fails before the favourites are loaded, saving here would write an empty or
    // missing list over the stored one; the flag prevents that.
    if (page && favoritesLoaded) SaveFavorites();
}

int CJoinGameScreen::Internet() const { return NetMode() == NET_INTERNET_CLIENT; }

CListBox* CJoinGameScreen::List(const char* name) const {
    // The result is null before the page exists, for an unknown name and for a control of another
    // type, so callers test it.
    return page ? dynamic_cast<CListBox*>(page->FindControl(name)) : nullptr;
}

// The key starts at byte 0 and the address at byte 128; the rest stays zero. The zero fill also
// ends both texts, which requires MAX_ADDRESS to stay below 128. An address that is too long
// returns 0 with the query still all zero.
int CJoinGameScreen::BuildQuery(const std::string& address, unsigned char query[256]) {
    std::memset(query, 0, 256);
    if (address.size() > static_cast<size_t>(CFavoritesFile::MAX_ADDRESS)) return 0;
    std::memcpy(query, SEARCH_KEY, std::strlen(SEARCH_KEY));
    std::memcpy(query + 128, address.data(), address.size());
    return 1;
}

int CJoinGameScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    const int internet = Internet();
    p->SetActiveGroup(0);
    searchAddress.clear();
    if (!AddBackground(internet ? "Data\\Art2D\\Interface\\JoinInternetGame.tga"
                                : "Data\\Art2D\\Interface\\JoinLocalGame.tga"))
        return 0;
    // Builds a list for the main page or, with hide set, for the favourites panel, where it starts
    // invisible. A failed allocation reaches Add as a null control with a result of 0, and the
    // caller gets null.
    auto addList = [&](const char* name, int l, int t, int r, int b, int hide) -> CListBox* {
        auto* list = new (std::nothrow) CListBox(p);
        if (!Add(list,
                 list && list->Create(name, FX(l), FY(t), FX(r), FY(b), c[UICOLOR_LIST_DISABLED],
                                      c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                                      c[UICOLOR_LIST_SEL_FOCUSED], 1, 255),
                 hide))
            return nullptr;
        if (!hide) list->SetEnabled(1);
        else list->SetVisible(0);
        return list;
    };
    // The scroll bar takes its list as an argument, so the list must be made first.
    auto addBar = [&](const char* name, int l, int t, int r, int b, CControl* list, int hide) {
        auto* bar = new (std::nothrow) CScrollBar(p);
        if (!Add(bar,
                 bar && bar->Create(name, FX(l), FY(t), FX(r), FY(b), c[UICOLOR_LIST_DISABLED],
                                    c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, list),
                 hide))
            return 0;
        if (!hide) bar->SetEnabled(1);
        else bar->SetVisible(0);
        return 1;
    };
    CListBox* servers = addList("L_SERVERS", 80, 227, 876, 543, 0);
    if (!servers || !addBar("VB_SERVERS", 920, 255, 937, 518, servers, 0)) return 0;
    if (!AddButton("B_JOIN", 166, 582, 416, 610, "JOIN", 2)) return 0;
    CButton* search = AddButton("B_SEARCH", 560, 582, 810, 610, "SEARCH", 2);
    if (!search) return 0;
    if (!AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2)) return 0;
    if (!AddFade()) return 0;
    if (CFade* fade = GetFade()) fade->SetOverlay(0);

    if (internet) {
        // The panel is built with its own group active. Group 0 returns before the address box is
        // made, because that call names its group itself.
        p->SetActiveGroup(GROUP_FAVORITES);
        auto* dim = new (std::nothrow) CImage(p);
        if (!Add(dim, dim && dim->Create("S_FAVORITES_BG", "Data\\Art2D\\Interface\\Favorites.tga", 0.0f, 0.0f, 1.0f,
                                         1.0f, 0, 0),
                 1))
            return 0;
        dim->SetVisible(0);
        struct tagPanelButton {
            const char* name;
            int l, r;
            const char* caption;
        };
        const tagPanelButton buttons[] = {{"B_FAV_SELECT", 119, 274, "SELECT"},
                                          {"B_FAV_ADD", 312, 466, "ADD"},
                                          {"B_FAV_REMOVE", 505, 658, "REMOVE"},
                                          {"B_FAV_CANCEL", 695, 855, "CANCEL"}};
        for (const tagPanelButton& b : buttons) {
            auto* button = new (std::nothrow) CButton(p);
            if (!Add(button,
                     button && button->Create(b.name, FX(b.l), FY(632), FX(b.r), FY(656), b.caption,
                                              c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED],
                                              c[UICOLOR_BUTTON_FOCUSED], 2, 255),
                     1))
                return 0;
            button->SetVisible(0);
        }
        CListBox* favorites = addList("L_FAVORITES", 93, 151, 879, 591, 1);
        if (!favorites || !addBar("VB_FAVORITES", 918, 187, 938, 552, favorites, 1)) return 0;
        p->SetActiveGroup(0);
        // Asks for at most 30 characters of address; OK and CANCEL are handled in Process under
        // the ADDRESS_MSGBOX names.
        if (!ui->CreateMessageBox(p, "ADDRESS", GROUP_ADDRESS, 0, 0, "ENTER THE NEW ADDRESS", nullptr, 30, "OK",
                                  "CANCEL"))
            return 0;
    }
    if (!ui->CreateMessageBox(p, "PASSWD", GROUP_PASSWORD, 0, 0, "ENTER THE PASSWORD", nullptr, 10, "OK", "CANCEL"))
        return 0;
    if (auto* input = dynamic_cast<CInputBox*>(p->FindControl("PASSWD_MSGBOX_TEXT_INPUT"))) input->SetMasked(1);
    // This comes last because both calls look up lists made above. The Internet variant begins no
    // search here: it has no address until a favourite is selected.
    if (internet) LoadFavorites();
    else SearchServers();
    p->SetActiveGroup(0);
    p->SetFocus(search);
    return 1;
}

void CJoinGameScreen::StartSearch(const std::string& address) {
    // Stopping first keeps to one search at a time. It also means that an address refused below
    // leaves nothing running.
    StopSearch();
    unsigned char query[256];
    if (!BuildQuery(address, query)) {
        if (g_pLog) g_pLog->Warning("The address \"%.40s...\" is longer than a search can take; nothing is searched.",
                                    address.c_str());
        return;
    }
    if (g_pRender) {
        g_pRender->StartServerSearch(query);
        // The flag is set just when a search was really started, so that StopSearch can pair its
        // call with that start.
        searching = 1;
    }
}

void CJoinGameScreen::StopSearch() {
    // The flag makes repeated calls harmless: SEARCH, SELECT, leaving and the destructor may each
    // come here without knowing whether a search runs.
    if (searching && g_pRender) g_pRender->StopServerSearch();
    searching = 0;
}

void CJoinGameScreen::SearchServers() {
    if (Internet()) {
        page->SetActiveGroup(GROUP_FAVORITES);
        // On the Internet the call opens the favourites panel over a dimmed page and returns; the
        // search itself starts later, from SELECT in Process.
        if (CFade* fade = GetFade()) fade->SetLevel(0.75f);
        return;
    }
    StartSearch(searchAddress);
    // The found servers stay: rows a later search adds go on from their count.
    if (CListBox* servers = List("L_SERVERS")) servers->Clear();
}

int CJoinGameScreen::TakeAnswer(const unsigned char* status, unsigned int statusLength, const char* address,
                                const char* name) {
    CSearchAnswer answer;
    // A refused answer changes neither the list nor the found servers.
    if (!CSearchAnswer::Read(address, name, status, statusLength, &answer)) return 0;
    CListBox* servers = List("L_SERVERS");
    if (!servers) return 0;
    // The index is taken before the push, so it is the place the answer will get. With three
    // servers kept from an earlier search, both new rows carry 3, although they are rows 0 and 1
    // of the cleared list.
    const int data = static_cast<int>(found.size());
    servers->AddItem(answer.FirstRow().c_str(), data, 0);
    servers->AddItem(answer.SecondRow().c_str(), data, 0);
    if (g_pLog) g_pLog->Debug("Join: listed \"%s\" \"%s\".", answer.FirstRow().c_str(), answer.SecondRow().c_str());
    // The move has to follow the uses of the answer's row texts above.
    found.push_back(std::move(answer));
    // Selects the first row when nothing valid is selected, so JOIN becomes available once a
    // server is listed.
    if (servers->GetSelection() < 0 || servers->GetSelection() >= servers->GetItemCount()) servers->SetSelection(0);
    return 1;
}

void CJoinGameScreen::PollSearch() {
    if (!searching || !g_pRender) return;
    // At most one result is taken per call, so several waiting answers are spread over several
    // passes.
    CServerRecord* record = g_pRender->GetServerSearchResult();
    if (!record) return;
    TakeAnswer(record->statusData, record->statusLength, record->address, record->name);
    // The record goes back to the renderer whether or not the answer was accepted.
    g_pRender->FreeServerSearchResult(record);
}

void CJoinGameScreen::Join() {
    CListBox* servers = List("L_SERVERS");
    // The data word, not the row number, finds the server: in a list filled by the first search,
    // rows 4 and 5 both carry 2. The range check covers a missing list as well, through -1.
    const int data = servers ? servers->GetSelectedData() : -1;
    if (data < 0 || data >= static_cast<int>(found.size())) return;
    const CSearchAnswer& server = found[static_cast<size_t>(data)];
    // The address is stored before the password question, so the OK branch in Process has just the
    // password and the next screen left to set.
    ui->SetJoinAddress(CSearchAnswer::CompleteAddress(server.address, Internet()).c_str());
    if (server.NeedsPassword()) {
        page->SetActiveGroup(GROUP_PASSWORD);
        if (auto* input = dynamic_cast<CInputBox*>(page->FindControl("PASSWD_MSGBOX_TEXT_INPUT"))) {
            // Offers the password typed last time, so that a second attempt need not start from an
            // empty box.
            input->SetText(ui->GetTypedJoinPassword().c_str());
            page->SetFocus(input);
        }
        return;
    }
    // A server that asks for no password gets none, whatever was typed for another.
    ui->SetJoinPassword("");
    ui->SetNextScreen(SCREEN_TIPS);
    // The state is merely marked here; the end of the click handling in Process sees it, stops the
    // search and starts the fade.
    ui->SetScreenState(STATE_LEAVING);
}

void CJoinGameScreen::LoadFavorites() {
    CListBox* favorites = List("L_FAVORITES");
    if (!favorites) return;
    favorites->Clear();
    const std::vector<std::string> addresses = CFavoritesFile::Load();
    for (size_t i = 0; i < addresses.size(); ++i) favorites->AddItem(addresses[i].c_str(), static_cast<int>(i), 0);
    if (favorites->GetItemCount() > 0 && favorites->GetSelection() < 0) favorites->SetSelection(0);
    // Set even when the file gave no addresses: from here on the list stands for the stored
    // favourites and may be written back.
    favoritesLoaded = 1;
}

void CJoinGameScreen::SaveFavorites() {
    CListBox* favorites = List("L_FAVORITES");
    if (!favorites) return;
    std::vector<std::string> addresses;
    // The list box is the working copy. ADD and REMOVE change it alone, and the destructor has the
    // result saved.
    for (int i = 0; i < favorites->GetItemCount(); ++i) addresses.push_back(favorites->GetItemText(i));
    CFavoritesFile::Save(addresses);
}

void CJoinGameScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    const int internet = Internet();
    // The group is read once, before Update, so the enabling below suits the panel that was active
    // when the pass began.
    const int group = p->GetActiveGroup();
    CListBox* servers = List("L_SERVERS");
    CListBox* favorites = List("L_FAVORITES");
    auto inputText = [p](const char* name) {
        auto* input = dynamic_cast<CInputBox*>(p->FindControl(name));
        return input ? std::string(input->GetText()) : std::string();
    };
    // Tests both ends, because a selection may be -1 or lie beyond the rows of a shortened list.
    auto hasSelection = [](CListBox* list) {
        return list && list->GetSelection() >= 0 && list->GetSelection() < list->GetItemCount();
    };
    // Buttons are enabled or disabled before Update, so that the update works with states that fit
    // the current lists and texts.
    if (group == 0) {
        if (CControl* join = p->FindControl("B_JOIN")) join->SetEnabled(hasSelection(servers));
    } else if (group == GROUP_PASSWORD) {
        if (CControl* ok = p->FindControl("PASSWD_MSGBOX_B1")) ok->SetEnabled(!inputText("PASSWD_MSGBOX_TEXT_INPUT").empty());
    } else if (internet && group == GROUP_FAVORITES) {
        for (const char* name : {"B_FAV_SELECT", "B_FAV_REMOVE"})
            if (CControl* button = p->FindControl(name)) button->SetEnabled(hasSelection(favorites));
    } else if (internet && group == GROUP_ADDRESS) {
        if (CControl* input = p->FindControl("ADDRESS_MSGBOX_TEXT_INPUT")) input->SetEnabled(1);
        if (CControl* ok = p->FindControl("ADDRESS_MSGBOX_B1")) ok->SetEnabled(!inputText("ADDRESS_MSGBOX_TEXT_INPUT").empty());
    }
    p->Update();
    // Polling goes on in every group, so answers still arrive while a panel or box is open.
    PollSearch();

    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("B_BACK")) {
            ui->SetNextScreen(SCREEN_MULTIPLAYER);
            ui->SetScreenState(STATE_LEAVING);
        } else if (Clicked("B_JOIN")) {
            Join();
        } else if (Clicked("PASSWD_MSGBOX_B1")) {
            const std::string typed = inputText("PASSWD_MSGBOX_TEXT_INPUT");
            if (!typed.empty()) {
                // The typed password is remembered for the next question, while the join password
                // is the one for this server; Join can empty the second and keep the first.
                ui->SetTypedJoinPassword(typed);
                ui->SetJoinPassword(typed.c_str());
                p->SetActiveGroup(0);
                ui->SetNextScreen(SCREEN_TIPS);
                ui->SetScreenState(STATE_LEAVING);
            }
        } else if (Clicked("PASSWD_MSGBOX_B2")) {
            p->SetActiveGroup(0);
        } else if (Clicked("B_SEARCH")) {
            StopSearch();
            SearchServers();
        } else if (Clicked("B_FAV_REMOVE") && favorites && hasSelection(favorites)) {
            favorites->RemoveItemAt(favorites->GetSelection());
            const int count = favorites->GetItemCount();
            // Removing row 4 of five leaves a count of 4, so the selection moves to 3. Removing
            // the last remaining row leaves none, and the next pass disables SELECT and REMOVE.
            if (favorites->GetSelection() >= count) favorites->SetSelection(count - 1);
            favorites->ScrollToSelection();
        } else if (Clicked("B_FAV_ADD")) {
            p->SetActiveGroup(GROUP_ADDRESS);
            if (CControl* input = p->FindControl("ADDRESS_MSGBOX_TEXT_INPUT")) {
                input->SetText("");
                p->SetFocus(input);
            }
        } else if (Clicked("ADDRESS_MSGBOX_B1") && favorites) {
            const std::string typed = inputText("ADDRESS_MSGBOX_TEXT_INPUT");
            p->SetActiveGroup(GROUP_FAVORITES);
            // An empty text adds nothing, but the favourites panel comes back all the same.
            if (!typed.empty()) {
                favorites->AddItem(typed.c_str(), favorites->GetItemCount(), 0);
                favorites->SetSelection(favorites->GetItemCount() - 1);
                favorites->ScrollToSelection();
            }
        } else if (Clicked("ADDRESS_MSGBOX_B2")) {
            p->SetActiveGroup(GROUP_FAVORITES);
        } else if (Clicked("B_FAV_CANCEL") || Clicked("B_FAV_SELECT")) {
            // CANCEL and SELECT share this exit: both return to the main page and lift the dimming
            // that SearchServers set.
            p->SetActiveGroup(0);
            if (CFade* fade = GetFade()) fade->SetLevel(0.0f);
            if (Clicked("B_FAV_SELECT") && hasSelection(favorites)) {
                StopSearch();
                searchAddress = CSearchAnswer::CompleteAddress(favorites->GetItemText(favorites->GetSelection()), internet);
                // The old rows go before the new search starts, but the found vector is kept, so
                // later data words count on from its size.
                if (servers) servers->Clear();
                StartSearch(searchAddress);
            }
        }
        // The frozen test lets the leaving steps run once. The search stops before the fade
        // begins, and with the page frozen no further click can use the emptied vector.
        if (ui->GetScreenState() != STATE_RUNNING && !p->IsFrozen()) {
            StopSearch();
            found.clear();
            FreezeAndFade();
        }
    }
    FinishLeaving();
}
