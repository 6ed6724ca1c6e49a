/*
 * Runs several menu screens that have only a picture and the ways through them, with the screen id
 * choosing the differences. A click on NEXT or BACK goes through Leave, which records the
 * direction and starts the fade; once the page is opaque, Process calls LeaveForward or LeaveBack
 * to do the work of that road and request the next screen. The launch page can fail at that point,
 * and then it fades in again with an error box instead of moving on.
 */
#include "ui/screens/PassThroughScreen.h"
#include <algorithm>
#include "data/Database.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "items/ItemTypes.h"
#include "session/GameClient.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/UserInterface.h"
#include "ui/screens/PlaceholderScreen.h"

namespace {
constexpr int GROUP_BOX = 5;
CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
int NetMode() { return g_pGame ? g_pGame->GetNetMode() : NET_SINGLE; }
// An unknown item, or no database, gives ITEM_TYPE_COUNT, which neither type test below lists, so
// such an item counts as no weapon.
int ItemType(CDatabase* database, const std::string& name) {
    const CItemProfile* profile = database ? database->GetItemProfile(name.c_str()) : nullptr;
    return profile ? profile->type : ITEM_TYPE_COUNT;
}
}  // namespace

int CPassThroughScreen::IsFirearmType(int type) {
    return type == ITEM_RIFLE || type == ITEM_BOLT_RIFLE || type == ITEM_SHOTGUN || type == ITEM_MUZZLELOADER ||
           type == ITEM_LEVER_RIFLE || type == ITEM_SINGLE_SHOT_RIFLE;
}

int CPassThroughScreen::IsWeaponType(int type) {
    return type == ITEM_WEAPON || IsFirearmType(type) || type == ITEM_BOW || type == ITEM_CROSSBOW ||
           type == ITEM_RECURVE_BOW;
}

// Both lists work by index: selectedItems holds positions in items. With a bow at 0, a rifle at 1,
// a non-weapon at 2 and {2} selected, the bow is passed over, the selection becomes {1, 2} and the
// answer is 1. Had the bow been selected, it would count as a packed weapon and nothing would
// change.
int CPassThroughScreen::PackFirstFirearm(CDatabase* database, CHunterRecord* hunter) {
    if (!hunter) return -1;
    const int owned = static_cast<int>(hunter->items.size());
    // Selected indices outside the owned list are skipped, so a stale one neither reads past the
    // end nor counts as a weapon.
    for (int index : hunter->selectedItems)
        if (index >= 0 && index < owned && IsWeaponType(ItemType(database, hunter->items[static_cast<size_t>(index)])))
            return -1;
    for (int i = 0; i < owned; ++i) {
        if (!IsFirearmType(ItemType(database, hunter->items[static_cast<size_t>(i)]))) continue;
        // The weapon leads the packed list, as the locker orders it.
        hunter->selectedItems.insert(hunter->selectedItems.begin(), i);
        if (g_pLog) g_pLog->Normal("Locker: %s takes the %s.", hunter->name.c_str(), hunter->items[static_cast<size_t>(i)].c_str());
        return i;
    }
    return -1;
}

int CPassThroughScreen::Create() {
    const char* picture = CPlaceholderScreen::PictureOf(id);
    if (!picture || !NewPage()) return 0;
    if (!AddBackground((std::string("Data\\Art2D\\Interface\\") + picture).c_str())) return 0;
    // The trophy room is a dead end: it gets no NEXT, and the focus falls to BACK.
    const int hasNext = id != SCREEN_TROPHY_ROOM;
    CButton* next = hasNext ? AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2) : nullptr;
    if (hasNext && !next) return 0;
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back || !AddFade()) return 0;
    page->SetFocus(next ? next : back);
    // The error box is made in advance in its own control group; StartHosting later only fills in
    // the text and makes that group active.
    if (id == SCREEN_LAUNCH_SERVER &&
        !ui->CreateMessageBox(page.get(), "ERROR", GROUP_BOX, 0, 1, "ERROR", "Could not load the selected level.", 0,
                              "OK", nullptr))
        return 0;
    if (id == SCREEN_CHOOSE_HUNTER && g_pGame) {
        // The hunt goes with the profile's quick-hunt hunter, who owns every item.
        g_pGame->huntMode = 1;
        if (CDatabase* database = Database()) database->GetCurrentHunt();
    }
    return 1;
}

void CPassThroughScreen::Leave(int state) {
    ui->SetScreenState(state);
    FreezeAndFade();
}

// Copies the net mode and game type from the player's profile into the game before the session
// starts, then runs the start job. On failure it puts the reason in the error box, stops the game
// and returns the nonzero result, leaving the fade and screen state to LeaveForward.
int CPassThroughScreen::StartHosting() {
    CDatabase* database = Database();
    const CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    if (g_pGame && profile) {
        g_pGame->SetNetMode(profile->dedicated ? NET_DEDICATED : NET_LISTEN_HOST);
        // The profile's gameType is an index here: 0 gives GAME_FIRST_TROPHY, 2 gives
        // GAME_BEST_TROPHY. A value outside 0 to 2 leaves the game's type unchanged.
        static const int TYPES[3] = {GAME_FIRST_TROPHY, GAME_MOST_POINTS, GAME_BEST_TROPHY};
        if (profile->gameType >= 0 && profile->gameType < 3) g_pGame->SetGameType(TYPES[profile->gameType]);
    }
    tagInterfaceJobs& jobs = ui->GetJobs();
    // With no start job installed, hosting takes the same path as a failed start.
    const int result = jobs.startSession ? jobs.startSession(nullptr, nullptr, nullptr) : SESSION_STARTUP_ERROR;
    if (result == SESSION_OK) {
        if (g_pGameClient) g_pGameClient->SetPlayState(PLAY_RUNNING);
        return 0;
    }
    if (CControl* text = page->FindControl("ERROR_MSGBOX_TEXT")) text->SetText(GetSessionResultText(result));
    page->SetActiveGroup(GROUP_BOX);
    page->SetFocus(page->FindControl("ERROR_MSGBOX_B1"));
    if (jobs.stopGame) jobs.stopGame();
    return result;
}

void CPassThroughScreen::LeaveForward() {
    switch (id) {
    case SCREEN_LOCKER: {
        CDatabase* database = Database();
        // Packing waits until the player really goes forward, so leaving the locker by BACK does
        // not alter the selection.
        PackFirstFirearm(database, database ? database->GetCurrentHunt() : nullptr);
        ui->SetRequestedScreen(SCREEN_CHOOSE_MAP_LOCATION);
        break;
    }
    case SCREEN_LAUNCH_SERVER:
        if (StartHosting() == 0) {
            ui->SetRequestedScreen(SCREEN_LOCATION);
        } else {
            // The state must return to STATE_RUNNING, or the next opaque frame would start hosting
            // again. Unfreezing lets the OK button take clicks, and the fade-in uncovers the page
            // and its error box.
            ui->SetScreenState(STATE_RUNNING);
            page->SetFrozen(0);
            if (CFade* fade = GetFade()) fade->StartFadeIn();
        }
        break;
    case SCREEN_CHOOSE_HUNTER: ui->SetRequestedScreen(SCREEN_LOCKER); break;
    default: break;
    }
}

void CPassThroughScreen::LeaveBack() {
    switch (id) {
    case SCREEN_LOCKER:
        // In a network game the locker goes back to the hunter choice and the game keeps running;
        // in single play it goes back to the location page and the game is stopped.
        if (NetMode() != NET_SINGLE) {
            ui->SetRequestedScreen(SCREEN_CHOOSE_HUNTER);
        } else {
            ui->SetRequestedScreen(SCREEN_LOCATION);
            if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
        }
        break;
    case SCREEN_TROPHY_ROOM:
        // Hunt mode 0 returns to the campaign; any other mode, or no game at all, returns to the
        // quick hunt.
        ui->SetRequestedScreen(g_pGame && g_pGame->GetHuntMode() == 0 ? SCREEN_CAMPAIGN : SCREEN_QUICK_HUNT);
        break;
    case SCREEN_LAUNCH_SERVER: ui->SetRequestedScreen(SCREEN_MULTIPLAYER); break;
    case SCREEN_CHOOSE_HUNTER:
        if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
        ui->SetRequestedScreen(SCREEN_MULTIPLAYER);
        break;
    default: break;
    }
}

void CPassThroughScreen::Process() {
    EnterWithFade();
    page->Update();
    if (!page->IsFrozen() && page->GetClickedControl()) {
        if (Clicked("B_NEXT")) Leave(STATE_NEXT);
        else if (Clicked("B_BACK")) Leave(STATE_BACK);
    }
    if (!FadedOut()) return;
    switch (ui->GetScreenState()) {
    case STATE_NEXT: LeaveForward(); break;
    case STATE_BACK: LeaveBack(); break;
    case STATE_LEAVING: ui->SetRequestedScreen(ui->GetNextScreen()); break;
    default: break;
    }
}

void CPassThroughScreen::Render() {
    page->DrawOverlays();
    // OK on the error box makes group 0 active again, which takes the box's group out of use so
    // that hosting can be tried once more.
    if (!page->IsFrozen() && Clicked("ERROR_MSGBOX_B1")) page->SetActiveGroup(0);
}
