/*
 * Edits the settings of a multiplayer server and starts hosting with them. Create fills the
 * controls from the player profile, or from a default one when there is none. A button sets the
 * screen state and starts a fade; once the page is dark, Process reads the controls into a form,
 * applies it to the profile and the game, and then changes screen or starts the session. A failed
 * start brings the page back with the error box open. Help texts appear in one shared comment
 * field, which is therefore made before the controls that use it.
 */
#include "ui/screens/LaunchServerScreen.h"
#include <cstdio>
#include <cstring>
#include <new>
#include "data/Database.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/InputBox.h"
#include "ui/RadioGroup.h"
#include "ui/StaticText.h"
#include "ui/UpDown.h"
#include "ui/UserInterface.h"

namespace {
// Null without a game or a database, so callers need a substitute or must skip the profile.
CPlayerProfile* Profile() {
    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
    return database ? database->GetPlayerProfile() : nullptr;
}

// The value is the choice as the profile stores it; GameTypeOfChoice turns it into the game's own
// constant.
struct tagOption {
    int value, top, bottom;
    const char* help;
};
const tagOption OPTIONS[] = {
    {0, 180, 200, "The first hunter who bags a trophy wins."},
    {1, 226, 248, "Whomever has the most total trophy credits at the end of the hunt is the winner."},
    {2, 272, 292, "The hunter with the highest-value trophy at the end of the game wins."},
};

// The member pointer lets one loop give each box its starting state from the profile. It is not
// used for writing back: a new row also needs its line in ReadForm and in ApplyServerSettings.
struct tagCheck {
    const char* name;
    int l, t, r, b;
    int CPlayerProfile::*field;
    const char* help;
};
const tagCheck CHECKS[] = {
    {"C_SHOW_HUNTERS", 82, 354, 101, 373, &CPlayerProfile::showHunters,
     "When selected, other hunters will appear as orange dots in the GPS."},
    {"C_PUBLISH_GAMESPY", 82, 418, 101, 438, &CPlayerProfile::publish,
     "This allows GameSpy users to find and enter your games.  A great way to meet other players."},
    {"C_RANDOM_MAPS", 82, 482, 101, 502, &CPlayerProfile::randomMaps,
     "This will choose a random map every time a new game starts.  A must for dedicated servers."},
    {"C_AUTO_KICK", 82, 551, 101, 571, &CPlayerProfile::autoKick,
     "If this is turned on, anyone who shoots another hunter will be automatically kicked from the match."},
    {"C_NO_VEHICLES", 82, 617, 101, 637, &CPlayerProfile::noVehicles,
     "Turning this on will not allow anyone to enter the level with a vehicle."},
};
// The apostrophe is the acute accent of the game's 8-bit texts.
const char* const DEDICATED_HELP =
    "If you check this box, this machine will host a game for others to join, but you won\xB4t be able to play on "
    "this machine.";

int Clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }

void CopyField(char* field, size_t size, const std::string& text) {
    // Clearing the whole field first leaves nothing of a longer old text behind. Copying at most
    // size - 1 characters keeps the final zero, so an 8-byte field would take 7 characters and cut
    // the rest.
    std::memset(field, 0, size);
    std::strncpy(field, text.c_str(), size - 1);
}
}  // namespace

int CLaunchServerScreen::GameTypeOfChoice(int choice) {
    switch (choice) {
    case 0: return GAME_FIRST_TROPHY;
    case 1: return GAME_MOST_POINTS;
    case 2: return GAME_BEST_TROPHY;
    // The -1 tells ApplyServerSettings to leave the game type as it is.
    default: return -1;
    }
}

std::string CLaunchServerScreen::ResultText(int result) {
    // Codes of 0 or below are not looked up, and a code without a text falls through as well, so
    // the player gets a message in either case: -1 reads "The game could not be started (error
    // -1)."
    const char* text = result > 0 ? GetSessionResultText(result) : "";
    if (text && *text) return text;
    char unknown[64];
    std::snprintf(unknown, sizeof unknown, "The game could not be started (error %d).", result);
    return unknown;
}

// Works on plain values without touching the page. Profile and game may each be null, and the
// other is still updated.
void CLaunchServerScreen::ApplyServerSettings(const tagServerForm& form, CPlayerProfile* profile, CGame* game) {
    if (profile) {
        profile->gameType = form.gameTypeChoice;
        // The limits repeat the number ranges of the input boxes and must change with them. A time
        // of 1200 would be stored as 999, and 0 players as 1.
        profile->timeLimit = Clamp(CInputBox::ReadInteger(form.timeLimit.c_str()), 0, 999);
        profile->maxPlayers = Clamp(CInputBox::ReadInteger(form.maxPlayers.c_str()), 1, 32);
        CopyField(profile->password, sizeof profile->password, form.password);
        CopyField(profile->serverName, sizeof profile->serverName, form.serverName);
        // Any non-zero box value is stored as 1, so the profile holds plain 0 or 1 flags.
        profile->dedicated = form.dedicated ? 1 : 0;
        profile->showHunters = form.showHunters ? 1 : 0;
        profile->publish = form.publish ? 1 : 0;
        profile->randomMaps = form.randomMaps ? 1 : 0;
        profile->autoKick = form.autoKick ? 1 : 0;
        profile->noVehicles = form.noVehicles ? 1 : 0;
    }
    if (!game) return;
    // Process applies the form before it calls StartHosting, so the net mode is in place when the
    // session job runs.
    game->SetNetMode(form.dedicated ? NET_DEDICATED : NET_LISTEN_HOST);
    const int type = GameTypeOfChoice(profile ? profile->gameType : form.gameTypeChoice);
    if (type >= 0) game->SetGameType(type);
}

int CLaunchServerScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    const CPlayerProfile* profile = Profile();
    // A default-constructed profile supplies the starting values when no player profile can be
    // reached.
    const CPlayerProfile defaults;
    const CPlayerProfile& from = profile ? *profile : defaults;
    if (!AddBackground("Data\\Art2D\\Interface\\LaunchServer.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 705, 175, 968, 483, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;

    auto* group = new (std::nothrow) CRadioGroup(p);
    if (!group || !group->Create("RG_GAME_TYPE")) {
        // Until Add takes the group further down, this method still owns it, so the failure paths
        // before that delete it themselves.
        delete group;
        return 0;
    }
    for (const tagOption& o : OPTIONS) {
        if (!group->AddOption(o.value, FX(120), FY(o.top), FX(140), FY(o.bottom), CCheckBox::CHECKED_FILE,
                              CCheckBox::UNCHECKED_FILE, c[UICOLOR_CHECK_BOX_DISABLED], c[UICOLOR_CHECK_BOX_NON_FOCUSED],
                              c[UICOLOR_CHECK_BOX_FOCUSED], 0)) {
            delete group;
            return 0;
        }
        group->SetOptionHelp(o.value, comments, o.help);
    }
    // The selection follows the loop because the option to select must exist first.
    group->Select(from.gameType);
    group->SetEnabled(1);
    if (!Add(group, 1)) return 0;

    // Makes a ticked or empty box from the given state and ties its help to the comment field. It
    // serves the table rows and the separate dedicated box.
    auto addCheck = [&](const char* name, int l, int t, int r, int b, int state, const char* help) -> CCheckBox* {
        auto* box = new (std::nothrow) CCheckBox(p);
        if (!Add(box, box && box->Create(name, FX(l), FY(t), FX(r), FY(b), CCheckBox::CHECKED_FILE,
                                         CCheckBox::UNCHECKED_FILE, c[UICOLOR_CHECK_BOX_DISABLED],
                                         c[UICOLOR_CHECK_BOX_NON_FOCUSED], c[UICOLOR_CHECK_BOX_FOCUSED], 0, state)))
            return nullptr;
        box->SetEnabled(1);
        Help(box, comments, help);
        return box;
    };
    for (const tagCheck& ch : CHECKS)
        if (!addCheck(ch.name, ch.l, ch.t, ch.r, ch.b, from.*ch.field, ch.help)) return 0;

    // The length argument is passed on per box: 30 for the name, 3 and 2 for the numbers, 10 for
    // the password.
    auto addInput = [&](const char* name, int l, int t, int r, int b, const char* text, int length) -> CInputBox* {
        auto* box = new (std::nothrow) CInputBox(p);
        if (!Add(box, box && box->Create(name, FX(l), FY(t), FX(r), FY(b), text, length, c[UICOLOR_INPUT_DISABLED],
                                         c[UICOLOR_INPUT_NON_FOCUSED], c[UICOLOR_INPUT_FOCUSED], 1, 255)))
            return nullptr;
        box->SetEnabled(1);
        return box;
    };
    // The up-down control is given the input box it belongs to, so that box has to be created
    // before it.
    auto addStep = [&](const char* name, int l, int t, int r, int b, CControl* buddy) {
        auto* step = new (std::nothrow) CUpDown(p);
        if (!Add(step, step && step->Create(name, CUpDown::PICTURE_FILE, FX(l), FY(t), FX(r), FY(b),
                                            c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED],
                                            c[UICOLOR_BUTTON_FOCUSED], 255, buddy)))
            return 0;
        step->SetEnabled(1);
        return 1;
    };
    CInputBox* serverName = addInput("I_SERVER_NAME", 416, 177, 624, 193, from.serverName, 30);
    if (!serverName) return 0;
    Help(serverName, comments, "");
    // Sixteen characters hold any 32-bit number: the longest, -2147483648, takes 11 and the final
    // zero.
    char number[16];
    std::snprintf(number, sizeof number, "%d", from.timeLimit);
    CInputBox* timeLimit = addInput("I_TIME_LIMIT", 450, 252, 562, 268, number, 3);
    if (!timeLimit) return 0;
    // Zero has to stay allowed, since the help text gives it a meaning of its own.
    timeLimit->SetNumberRange(0, 999);
    Help(timeLimit, comments,
         "Time limit is given in real minutes, not the simulated minutes used in the game. Using zero will play an "
         "entire \"game\" day.");
    if (!addStep("S_TIME_LIMIT", 575, 249, 592, 267, timeLimit)) return 0;
    std::snprintf(number, sizeof number, "%d", from.maxPlayers);
    CInputBox* maxPlayers = addInput("I_MAX_PLAYERS", 450, 326, 562, 342, number, 2);
    if (!maxPlayers) return 0;
    maxPlayers->SetNumberRange(1, 32);
    Help(maxPlayers, comments, "The maximum number of players that can enter your server.");
    if (!addStep("S_MAX_PLAYERS", 575, 323, 592, 341, maxPlayers)) return 0;
    CInputBox* password = addInput("I_PASSWORD", 450, 400, 590, 417, from.password, 10);
    if (!password) return 0;
    password->SetMasked(1);
    Help(password, comments, "");
    if (!addCheck("C_DEDICATED", 571, 440, 591, 459, from.dedicated, DEDICATED_HELP)) return 0;

    CButton* next = AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2);
    if (!next) return 0;
    Help(next, comments, "Goes to location screen.");
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back) return 0;
    Help(back, comments, "Click here to go back to multiplayer menu.");
    if (!AddFade()) return 0;
    p->SetFocus(next);
    // The box is the last thing built, so its result is that of Create. Its text is a placeholder
    // that StartHosting replaces with the actual reason.
    return ui->CreateMessageBox(p, "ERROR", GROUP_ERROR, 0, 1, "ERROR", "Could not load the selected level.", 0, "OK",
                                nullptr);
}

// Gathers the controls into a form without checking them; ranges and lengths are handled in
// ApplyServerSettings. A missing input box reads as empty text and a missing check box as 0, while
// a missing radio group leaves the form's initial choice.
CLaunchServerScreen::tagServerForm CLaunchServerScreen::ReadForm() const {
    CControlManager* p = page.get();
    tagServerForm form;
    if (auto* group = dynamic_cast<CRadioGroup*>(p->FindControl("RG_GAME_TYPE"))) form.gameTypeChoice = group->GetSelected();
    auto text = [p](const char* name) {
        auto* box = dynamic_cast<CInputBox*>(p->FindControl(name));
        return box ? std::string(box->GetText()) : std::string();
    };
    auto state = [p](const char* name) {
        CControl* box = p->FindControl(name);
        return box ? box->GetValue() : 0;
    };
    form.timeLimit = text("I_TIME_LIMIT");
    form.maxPlayers = text("I_MAX_PLAYERS");
    form.password = text("I_PASSWORD");
    form.serverName = text("I_SERVER_NAME");
    form.dedicated = state("C_DEDICATED");
    form.showHunters = state("C_SHOW_HUNTERS");
    form.publish = state("C_PUBLISH_GAMESPY");
    form.randomMaps = state("C_RANDOM_MAPS");
    form.autoKick = state("C_AUTO_KICK");
    form.noVehicles = state("C_NO_VEHICLES");
    return form;
}

void CLaunchServerScreen::StartHosting() {
    tagInterfaceJobs& jobs = ui->GetJobs();
    // A job that was not set counts as a startup error, so the player sees the error box instead
    // of a call through an empty function.
    const int result = jobs.startSession ? jobs.startSession(nullptr, nullptr, nullptr) : SESSION_STARTUP_ERROR;
    if (result == SESSION_OK) {
        // The game client is switched to running before the location screen is requested.
        if (g_pGameClient) g_pGameClient->SetPlayState(PLAY_RUNNING);
        ui->SetRequestedScreen(SCREEN_LOCATION);
        return;
    }
    if (g_pLog) g_pLog->Warning("The server could not be started: %s", ResultText(result).c_str());
    if (CControl* text = page->FindControl("ERROR_MSGBOX_TEXT")) text->SetText(ResultText(result).c_str());
    // The error group is made active before its button takes the focus.
    page->SetActiveGroup(GROUP_ERROR);
    page->SetFocus(page->FindControl("ERROR_MSGBOX_B1"));
    // Runs after a failed start as well, before the page becomes usable again.
    if (jobs.stopGame) jobs.stopGame();
    // The page got here frozen and faded out, so the three steps undo the leaving. If STATE_NEXT
    // stayed, a later pass that found the page dark would try to start the session again.
    ui->SetScreenState(STATE_RUNNING);
    page->SetFrozen(0);
    if (CFade* fade = GetFade()) fade->StartFadeIn();
}

void CLaunchServerScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        // Closing the error box leaves the state at STATE_RUNNING, so no fade follows and the
        // settings can be edited further.
        if (Clicked("ERROR_MSGBOX_B1")) p->SetActiveGroup(0);
        else if (Clicked("B_BACK")) ui->SetScreenState(STATE_BACK);
        else if (Clicked("B_NEXT")) ui->SetScreenState(STATE_NEXT);
        // The frozen page ignores further clicks during the fade, which keeps the chosen way out.
        if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
    }
    // Nothing is applied or requested until the fade has ended; up to then the passes stop here.
    if (!FadedOut()) return;
    const int state = ui->GetScreenState();
    // Every way out keeps what was typed and ticked.
    ApplyServerSettings(ReadForm(), Profile(), g_pGame);
    // BACK and NEXT have fixed meanings, whereas STATE_LEAVING, which the buttons here do not set,
    // goes to the next screen held by the user interface.
    if (state == STATE_BACK) ui->SetRequestedScreen(SCREEN_MULTIPLAYER);
    else if (state == STATE_NEXT) StartHosting();
    else if (state == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
}

void CLaunchServerScreen::Render() {
    page->DrawOverlays();
    // Looks for the OK click after drawing too. Doing it twice does no harm, as it just makes
    // group 0 active again.
    if (!page->IsFrozen() && Clicked("ERROR_MSGBOX_B1")) page->SetActiveGroup(0);
}
