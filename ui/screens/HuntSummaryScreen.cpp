/*
 * Shows the results of a finished multiplayer hunt, with the winner's trophy and a chat, and leads
 * on to the next hunt or out of the game. Create sorts the results once, and the lists, winner
 * name and trophy all rely on that order. Process handles connection changes, chat and buttons,
 * while Render takes the answer to the disconnect question. Each way out sets the screen state and
 * freezes the page, and Process acts on that state after the fade. The host is told from a client
 * by whether g_pGameServer exists.
 */
#include "ui/screens/HuntSummaryScreen.h"
#include <cmath>
#include <cstdio>
#include <new>
#include "data/AnimalProfile.h"
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Image.h"
#include "ui/InputBox.h"
#include "ui/ListBox.h"
#include "ui/ModelView.h"
#include "ui/ScrollBar.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
constexpr int KEY_Y = 21, KEY_N = 49;
constexpr int GROUP_BOX = 5;
constexpr unsigned char SERVER_FLAG_DEDICATED = 2;

// Decides who may win at all. A negative total marks a result that can't win, whatever its
// trophies, and a zero score doesn't qualify either. Other game types have no winner.
int Qualifies(const CPlayerResult& r, int gameType) {
    if (r.totalPoints < 0) return 0;
    switch (gameType) {
    case GAME_FIRST_TROPHY: return r.trophies > 0;
    case GAME_BEST_TROPHY: return r.bestTrophyPoints > 0;
    case GAME_MOST_POINTS: return r.totalPoints > 0;
    default: return 0;
    }
}

// Used for comparing scores only; the first-trophy game takes its winner by list order and never
// gets here from the sort.
int Value(const CPlayerResult& r, int gameType) {
    return gameType == GAME_BEST_TROPHY ? r.bestTrophyPoints : r.totalPoints;
}

std::string Number(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

int IsHostHere() { return g_pGameServer != nullptr; }
}  // namespace

// Moves the best remaining result to the output until none is left, so qualified players come
// first, from high to low, and the rest follow in their old order. Ties keep their old order as
// well. In a most-points game, totals of 50, 0, 80 and 80 become 80 (the third), 80 (the fourth),
// 50 and 0. Returns 1 when the first entry is a real winner and 0 when nobody qualified.
int CHuntSummaryScreen::SortHuntResults(std::vector<CPlayerResult>& results, int gameType) {
    std::vector<CPlayerResult> working = std::move(results);
    results.clear();
    int found = 0;
    while (!working.empty()) {
        // When nobody left qualifies, index 0 stands, so each pass still removes one entry and the
        // loop ends.
        size_t chosen = 0;
        int any = 0;
        for (size_t i = 0; i < working.size(); ++i) {
            if (!Qualifies(working[i], gameType)) continue;
            // The earliest qualified entry wins here, so the incoming order matters and no scores
            // are compared.
            if (gameType == GAME_FIRST_TROPHY) {
                chosen = i;
                any = 1;
                break;
            }
            if (!any || Value(working[i], gameType) > Value(working[chosen], gameType)) chosen = i;
            any = 1;
        }
        // Only the first pass may set this, since it alone picks the winner.
        if (any && results.empty()) found = 1;
        results.push_back(std::move(working[chosen]));
        working.erase(working.begin() + static_cast<long>(chosen));
    }
    return found;
}

std::string CHuntSummaryScreen::TrophyCountText(const CPlayerResult& r) {
    return r.totalPoints < 0 ? "-" : Number(r.trophies);
}

std::string CHuntSummaryScreen::BestTrophyText(const CPlayerResult& r) {
    return r.totalPoints < 0 ? "-" : Number(r.bestTrophyPoints);
}

std::string CHuntSummaryScreen::CreditsText(const CPlayerResult& r) {
    return r.totalPoints < 0 ? "Illegal" : Number(r.totalPoints);
}

// Returns an empty text when the profile is missing, the gender is neither 0 nor 1, the weight is
// negative or not finite, or that gender has no trophy model. Create relies on this: a non-empty
// text is its proof that the profile can be read and indexed by gender. A male "Elk" of 712 pounds
// gives "Elk Male (712 pounds)".
std::string CHuntSummaryScreen::TrophyDescription(const CPlayerResult& r, const CAnimalProfile* profile) {
    if (!profile || (r.gender != 0 && r.gender != 1) || !std::isfinite(r.weight) || r.weight < 0.0f) return "";
    if (profile->trophyFiles[r.gender].empty()) return "";
    char weight[32];
    std::snprintf(weight, sizeof(weight), "(%d pounds)", FloatToInt(r.weight));
    return r.bestTrophy + " " + (r.gender == 0 ? "Male " : "Female ") + weight;
}

// The size grows with the share of the maximum weight: half of it gives 1.10, all of it 1.18.
// Without a usable maximum the ratio stays 1 and no record is possible. A weight equal to the
// maximum isn't a record.
float CHuntSummaryScreen::TrophyScale(float weight, float maximumWeight, int* record) {
    float ratio = 1.0f;
    *record = 0;
    if (maximumWeight > 0.0f && std::isfinite(maximumWeight)) {
        ratio = weight / maximumWeight;
        *record = weight > maximumWeight;
    }
    return 0.16f * ratio + 0.92f + 0.1f;
}

std::string CHuntSummaryScreen::RestartText(float value) {
    if (value < 0.0f) return "Restarting...";
    char text[48];
    std::snprintf(text, sizeof(text), "Restart In %d Seconds", FloatToInt(value));
    return text;
}

// The limit covers the whole line, so a long name with its brackets leaves less room for the text.
std::string CHuntSummaryScreen::ChatLine(const char* name, const char* text) {
    std::string line = std::string("[") + (name ? name : "") + "] " + (text ? text : "");
    if (line.size() > static_cast<size_t>(CHAT_LINE_MAX)) line.resize(CHAT_LINE_MAX);
    return line;
}

int CHuntSummaryScreen::Create() {
    std::vector<CPlayerResult> results = ui->GetPlayerResults();
    winnerFound = SortHuntResults(results, g_pGame ? g_pGame->GetGameType() : GAME_SINGLE);
    // The sorted order is stored back, so the indexes given to the list rows below also fit the
    // results held by the user interface.
    ui->SetPlayerResults(results);
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\HuntSummary.tga")) return 0;

    // The list comes back filled with nothing and not yet on the page; the caller adds the rows
    // and hands it to Add. A list whose creation failed is deleted here, because nothing else
    // holds it yet.
    auto makeList = [&](const char* name, int l, int t, int r, int b) -> CListBox* {
        auto* list = new (std::nothrow) CListBox(p);
        if (!list || !list->Create(name, FX(l), FY(t), FX(r), FY(b), c[UICOLOR_LIST_DISABLED],
                                   c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED],
                                   c[UICOLOR_LIST_SEL_NON_FOCUSED], c[UICOLOR_LIST_SEL_FOCUSED], 1, 255)) {
            delete list;
            return nullptr;
        }
        list->SetEnabled(1);
        return list;
    };
    CListBox* players = makeList("L_PLAYERS", 43, 282, 283, 475);
    if (!players) return 0;
    for (size_t i = 0; i < results.size(); ++i) players->AddItem(results[i].name.c_str(), static_cast<int>(i), 0);
    if (!Add(players, 1)) return 0;
    auto* bar = new (std::nothrow) CScrollBar(p);
    if (!Add(bar, bar && bar->Create("VB_PLAYERS", FX(650), FY(313), FX(666), FY(439), c[UICOLOR_LIST_DISABLED],
                                     c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, players)))
        return 0;
    bar->SetEnabled(1);
    struct tagColumn {
        const char* name;
        int l, r;
        std::string (*text)(const CPlayerResult&);
    };
    // Row i of each column belongs to results[i], as in the player list. All four lists share one
    // scroll bar so that a player's name and figures stay side by side.
    const tagColumn columns[] = {{"L_TROPHY_COUNT", 294, 376, &TrophyCountText},
                                 {"L_BEST_TROPHY", 385, 518, &BestTrophyText},
                                 {"L_CREDITS", 526, 618, &CreditsText}};
    for (const tagColumn& column : columns) {
        CListBox* list = makeList(column.name, column.l, 282, column.r, 475);
        if (!list) return 0;
        for (size_t i = 0; i < results.size(); ++i)
            list->AddItem(column.text(results[i]).c_str(), static_cast<int>(i), 0);
        if (!Add(list, 1)) return 0;
        bar->AttachList(list);
    }
    CListBox* messages = makeList("L_MSGS", 43, 542, 537, 678);
    if (!messages) return 0;
    if (!Add(messages, 1)) return 0;
    // Must come after the Add above, because the list is looked up by name on the page.
    AppendMessages();
    auto* messageBar = new (std::nothrow) CScrollBar(p);
    if (!Add(messageBar, messageBar && messageBar->Create("VB_MSG", FX(577), FY(567), FX(592), FY(644),
                                                          c[UICOLOR_LIST_DISABLED], c[UICOLOR_LIST_NON_FOCUSED],
                                                          c[UICOLOR_LIST_FOCUSED], 255, messages)))
        return 0;
    messageBar->SetEnabled(1);
    auto* chat = new (std::nothrow) CInputBox(p);
    if (!Add(chat, chat && chat->Create("I_CHAT", FX(44), FY(704), FX(536), FY(721), "", CHAT_MAX,
                                        c[UICOLOR_INPUT_DISABLED], c[UICOLOR_INPUT_NON_FOCUSED],
                                        c[UICOLOR_INPUT_FOCUSED], 1, 255)))
        return 0;
    chat->SetEnabled(1);
    p->SetFocus(chat);
    ui->SetViewRect(FX(696), FY(218), FX(978), FY(541));
    auto* trophy = new (std::nothrow) CModelView(p);
    if (!Add(trophy, trophy && trophy->Create("M_TROPHY", FX(696), FY(218), FX(978), FY(541),
                                              "Data\\Art2D\\Interface\\Trophy_lights.j3d")))
        return 0;
    trophy->SetEnabled(1);
    CStaticText* restart = AddStatic("T_RESTART", 570, 576, 996, 628, "", UICOLOR_LIST_SEL_FOCUSED, 1, 255);
    if (!restart) return 0;
    restart->SetEnabled(1);
    restart->SetCenteredHorizontally(1);
    restart->SetCenteredVertically(1);

    // Counted down in Process by the frame time, and shown only to clients of a dedicated server.
    countdown = 30.0f;
    // Stays as the winner's name when nobody qualified.
    std::string winner = "Timelimit";
    std::string description;
    if (winnerFound && !results.empty()) {
        const CPlayerResult& first = results.front();
        winner = first.name;
        CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
        const CAnimalProfile* profile = database ? database->GetAnimalProfile(first.bestTrophy.c_str()) : nullptr;
        description = TrophyDescription(first, profile);
        // From here the profile is not null and the gender is a valid index, as TrophyDescription
        // has checked both.
        if (!description.empty()) {
            int record = 0;
            const float scale = TrophyScale(first.weight, profile->weightMax[first.gender], &record);
            trophy->LoadModel(profile->trophyFiles[first.gender].c_str(), scale);
            if (record) {
                auto* ribbon = new (std::nothrow) CImage(p);
                if (!Add(ribbon, ribbon && ribbon->Create("I_RIBBON", "Data\\Art2D\\Interface\\Ribbon.tga", FX(904),
                                                          FY(463), FX(977), FY(538), 255, 0)))
                    return 0;
                // The ribbon and the trophy text lie inside the rectangle of the model view, so
                // both are marked as overlays, which Render draws through DrawOverlays.
                ribbon->SetOverlay(1);
                ribbon->SetVisible(1);
            }
            CStaticText* info =
                AddStatic("T_TROPHY_INFO", 696, 520, 978, 541, description.c_str(), UICOLOR_STATIC_TEXT, 0, 255);
            if (!info) return 0;
            info->SetEnabled(1);
            info->SetCenteredHorizontally(1);
            info->SetCenteredVertically(1);
            info->SetOverlay(1);
        }
    }
    // What the page shows, for runs without a screen.
    if (g_pLog) g_pLog->Debug("Hunt summary: winner %s, trophy %s", winner.c_str(), description.c_str());
    CStaticText* shownWinner = AddStatic("T_WINNER", 197, 155, 464, 172, winner.c_str(), UICOLOR_STATIC_TEXT, 1, 255);
    if (!shownWinner) return 0;
    shownWinner->SetEnabled(1);
    shownWinner->SetCenteredHorizontally(1);
    shownWinner->SetCenteredVertically(1);
    CButton* again = AddButton("B_NEXT", 672, 641, 896, 685, "PLAY AGAIN", 2);
    if (!again || !AddButton("B_BACK", 720, 708, 942, 752, "LEAVE GAME", 2) || !AddFade()) return 0;
    // The question is left empty because its wording depends on the player being host or client;
    // Process fills it in before showing the box.
    if (!ui->CreateMessageBox(p, "DISCONNECT", GROUP_BOX, 0, 1, "CONFIRMATION", "", 0, "YES", "NO")) return 0;
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("DISCONNECT_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("DISCONNECT_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    return 1;
}

// The number of rows already in the list marks how far the log has been copied: with three rows
// and five log entries, entries 3 and 4 are added. This holds as long as the log only grows at its
// end.
void CHuntSummaryScreen::AppendMessages() {
    auto* messages = dynamic_cast<CListBox*>(page->FindControl("L_MSGS"));
    if (!messages || !g_pGame) return;
    const std::vector<std::string>& log = g_pGame->messageLog;
    // Leaving early when nothing is new also keeps the list where the player scrolled it.
    if (static_cast<int>(log.size()) <= messages->GetItemCount()) return;
    for (size_t i = static_cast<size_t>(messages->GetItemCount()); i < log.size(); ++i)
        messages->AddItem(log[i].c_str(), static_cast<int>(i), 0);
    messages->SetTopIndex(messages->GetItemCount() - 1);
}

void CHuntSummaryScreen::Process() {
    CControlManager* p = page.get();
    const int host = IsHostHere();
    if (!host) {
        // Only the host can start the next hunt with the button; a client follows the server
        // instead.
        if (CControl* again = p->FindControl("B_NEXT")) again->SetEnabled(0);
        // A world present on a client means the next hunt is being set up. The start message then
        // decides: 0 goes on, any other result goes back. Freezing the page keeps the wait from
        // being repeated on the next call.
        if (!p->IsFrozen() && g_pGame && g_pGame->GetWorld() && g_pGameClient) {
            ui->SetScreenState(g_pGameClient->AwaitServerStartMsg() == 0 ? STATE_NEXT : STATE_BACK);
            FreezeAndFade();
        }
    }
    EnterWithFade();
    // The countdown is for display: once it falls below zero the text changes to "Restarting...",
    // but no screen change depends on it here.
    unsigned char status[76] = {0};
    if (g_pGame && !host && g_pGame->GetServerStatus(status) && (status[3] & SERVER_FLAG_DEDICATED)) {
        if (CControl* restart = p->FindControl("T_RESTART")) restart->SetText(RestartText(countdown).c_str());
        countdown -= p->GetFrameTime();
    }
    p->Update();
    // A client that has lost its server leaves without being asked. The host is exempt.
    if (!p->IsFrozen() && g_pGameClient && !g_pGameClient->IsHost() && !g_pGameClient->IsConnected()) {
        ui->SetScreenState(STATE_BACK);
        FreezeAndFade();
    }
    if (!p->IsFrozen()) {
        AppendMessages();
        if (p->GetClickedControl()) {
            if (Clicked("I_CHAT")) {
                auto* chat = dynamic_cast<CInputBox*>(p->FindControl("I_CHAT"));
                if (chat && *chat->GetText()) {
                    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
                    const CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
                    // The host composes the full line with its own name and sends it to everyone,
                    // while a client queues just the typed text.
                    if (g_pGameServer && g_pGameServer->GetNetServer()) {
                        const std::string line = ChatLine(profile ? profile->name.c_str() : "", chat->GetText());
                        g_pGameServer->GetNetServer()->BroadcastText(line.c_str(), 1);
                    } else if (g_pGameClient && g_pGameClient->GetNetClient()) {
                        g_pGameClient->GetNetClient()->QueueChatLine(chat->GetText());
                    }
                }
                // Clearing and refocusing happens for an empty line too, so the player can keep
                // typing.
                if (chat) {
                    chat->SetText("");
                    p->SetFocus(chat);
                }
            } else if (Clicked("B_NEXT")) {
                ui->SetScreenState(STATE_NEXT);
            } else if (Clicked("B_BACK")) {
                // Without a network game there is nobody to disconnect, so the page leaves at
                // once. Otherwise the box opens and the state stays STATE_RUNNING until Render
                // sees YES.
                if (!g_pGame || g_pGame->GetNetMode() == NET_SINGLE || !g_pGameClient) {
                    ui->SetScreenState(STATE_BACK);
                } else {
                    if (CControl* text = p->FindControl("DISCONNECT_MSGBOX_TEXT"))
                        text->SetText(g_pGameClient->IsHost()
                                          ? "This will close the server and disconnect all clients. Are you sure you "
                                            "want to disconnect?"
                                          : "This will disconnect from the server. Are you sure you want to "
                                            "disconnect?");
                    p->SetActiveGroup(GROUP_BOX);
                    // The focus starts on NO, the answer that changes nothing.
                    p->SetFocus(p->FindControl("DISCONNECT_MSGBOX_B2"));
                }
            }
            // Chat and the opening of the box leave the state at STATE_RUNNING, so neither one
            // starts the fade.
            if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
        }
    }
    if (!FadedOut()) return;
    switch (ui->GetScreenState()) {
    // The host goes on to pick a location, and a client to choose a hunter.
    case STATE_NEXT: ui->SetRequestedScreen(IsHostHere() ? SCREEN_LOCATION : SCREEN_CHOOSE_HUNTER); break;
    case STATE_BACK:
        // The job may be unset. When present, it stops the game before the multiplayer screen is
        // requested.
        if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
        ui->SetRequestedScreen(SCREEN_MULTIPLAYER);
        break;
    case STATE_LEAVING: ui->SetRequestedScreen(ui->GetNextScreen()); break;
    default: break;
    }
}

void CHuntSummaryScreen::Render() {
    CControlManager* p = page.get();
    p->DrawOverlays();
    // Once the page is frozen, a way out has been chosen and a late click must not replace it.
    if (p->IsFrozen() || !p->GetClickedControl()) return;
    // YES leads to the same state as a lost connection, so Process stops the game after the fade
    // in both cases. Either answer makes group 0 active again, which returns the player to the
    // page's own controls.
    if (Clicked("DISCONNECT_MSGBOX_B1")) {
        p->SetActiveGroup(0);
        ui->SetScreenState(STATE_BACK);
        FreezeAndFade();
    } else if (Clicked("DISCONNECT_MSGBOX_B2")) {
        p->SetActiveGroup(0);
    }
}
