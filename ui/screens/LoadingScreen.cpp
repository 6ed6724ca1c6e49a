/*
 * Picks and shows a hunting tip, then runs one blocking set-up job from inside Process and turns
 * its outcome into the next screen. Create builds the page and reads the tips. Process waits for
 * the fade-in to finish, calls RunJob once through CProgressJob and stores the answer in the user
 * interface as the job result. Later passes through Process read that result: success freezes the
 * page, fades out and then requests the next screen, while failure goes through ShowFailure and
 * waits for the error box's OK. The net mode of the global game decides the kind of job and both
 * destinations.
 */
#include "ui/screens/LoadingScreen.h"
#include <cstdio>
#include <new>
#include "data/Database.h"
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/NetClient.h"
#include "session/GameClient.h"
#include "ui/Background.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/MouseCursor.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressJob.h"
#include "ui/StaticText.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"

namespace {
const char* const TIPS_FILE = "Data\\TIPS.txt";
const char* const LEVEL_FAILED_TEXT = "Could not load the selected level.";
// Positions are given in pixels of a 1024 by 768 page and handed on as fractions of it, so FX(512)
// is 0.5.
float FX(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
float FY(int pixels) { return static_cast<float>(pixels) / 768.0f; }

int IsRemoteClient(int netMode) { return netMode == NET_LAN_CLIENT || netMode == NET_INTERNET_CLIENT; }
// Without a game the mode counts as single-player, so callers need no null check of their own.
int NetMode() { return g_pGame ? g_pGame->GetNetMode() : NET_SINGLE; }
}  // namespace

// Builds the tips character by character: a line break ends a line, and an empty line ends the
// current tip. "A\nB\n\nC\n" gives the two tips {A, B} and {C}; several empty lines in a row add
// no empty tip.
int CLoadingScreen::ParseTips(const char* data, size_t size, std::vector<tagTip>& out) {
    out.clear();
    int cut = 0;
    tagTip tip;
    std::string line;
    int overlong = 0;
    // An empty line closes the tip gathered so far, if there is one; any other line joins it. The
    // overlong mark is reset here, so it applies to a single line.
    auto endLine = [&]() {
        if (line.empty()) {
            if (!tip.empty()) out.push_back(tip);
            tip.clear();
        } else {
            tip.push_back(line);
        }
        line.clear();
        overlong = 0;
    };
    for (size_t i = 0; i < size; ++i) {
        const char ch = data[i];
        // Carriage returns are dropped before anything else, so a line holding only "\r" still
        // counts as empty and separates tips.
        if (ch == '\r') continue;
        if (ch == '\n') {
            endLine();
            continue;
        }
        // Characters past the limit are thrown away, but the line itself stays in its tip. The
        // mark makes a line of 600 characters add one to the count, not 89.
        if (line.size() < static_cast<size_t>(TEXT_LINE_MAX)) line.push_back(ch);
        else if (!overlong) {
            overlong = 1;
            ++cut;
        }
    }
    // A tip whose last line has no line break after it is not taken.
    if (line.empty() && !tip.empty()) out.push_back(tip);
    return cut;
}

// Scales the random value linearly onto 0..count-1: with five tips, 0 gives index 0 and 32767
// gives index 4. The final clamp keeps the index usable for random values outside that range too.
// No tips gives -1.
int CLoadingScreen::ChooseTip(int count, int randomValue) {
    if (count <= 0) return -1;
    const int index = FloatToInt(static_cast<float>(count - 1) * static_cast<float>(randomValue) / 32767.0f);
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

std::string CLoadingScreen::JoinTip(const tagTip& tip) {
    std::string text;
    for (size_t i = 0; i < tip.size(); ++i) {
        if (i) text += '\n';
        text += tip[i];
    }
    return text;
}

int CLoadingScreen::Create() {
    // The players are saved before anything of the page is built, so the save happens even when
    // Create fails further down.
    if (g_pGame && g_pGame->GetDatabase()) g_pGame->GetDatabase()->SavePlayers("Profiles\\");
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    auto* background = new (std::nothrow) CBackground(p);
    if (!Add(background, background && background->Create("BACKGROUND", "Data\\Art2D\\Interface\\Tips.tga"))) return 0;
    auto* tipText = new (std::nothrow) CStaticText(p);
    if (!Add(tipText, tipText && tipText->Create("S_TIP", FX(249), FY(153), FX(770), FY(496), "", c[UICOLOR_TIPS_TEXT],
                                                 2, 255)))
        return 0;
    bar = new (std::nothrow) CProgressBar(p);
    if (!Add(bar, bar && bar->Create("P_PROGRESS", 0.0f, FX(68), FX(956), FY(578), FX(12), FY(48),
                                     "Data\\Art2D\\Interface\\LoadingUnit.tga", nullptr, nullptr))) {
        // The member must not keep pointing at a control that the page did not take.
        bar = nullptr;
        return 0;
    }
    auto* connecting = new (std::nothrow) CStaticText(p);
    if (!Add(connecting, connecting && connecting->Create("T_CONNECTING", FX(68), FY(570), FX(956), FY(596),
                                                          "Connecting to server, press ESC to cancel...",
                                                          c[UICOLOR_TIPS_TEXT], 1, 255)))
        return 0;
    connecting->SetCenteredHorizontally(1);
    connecting->SetCenteredVertically(1);
    // The text starts hidden; Process shows it only while a client is connecting to a server.
    connecting->SetVisible(0);
    auto* fade = new (std::nothrow) CFade(p);
    if (!Add(fade, fade && fade->Create("FADE", 0.25f, c[UICOLOR_FADE]))) return 0;
    // The box belongs to group 5, which ShowFailure activates. Its text is the general one until
    // Process replaces it with a session error.
    if (!ui->CreateMessageBox(p, "ERROR", 5, 0, 1, "ERROR", LEVEL_FAILED_TEXT, 0, "OK", nullptr)) return 0;

    std::vector<unsigned char> text;
    if (!g_pDisk) return 0;
    const int handle = g_pDisk->Open(TIPS_FILE, 1);
    if (handle < 0) {
        if (g_pLog) g_pLog->Error("Could not open the tips \"%s\".", TIPS_FILE);
        return 0;
    }
    const int size = g_pDisk->GetSize(handle);
    if (size < 1) {
        g_pDisk->Close(handle);
        if (g_pLog) g_pLog->Error("The tips \"%s\" are empty.", TIPS_FILE);
        return 0;
    }
    // The buffer has one zero byte more than the file, but ParseTips gets the file's own size and
    // so never sees it.
    text.resize(static_cast<size_t>(size) + 1, 0);
    const int read = g_pDisk->Read(handle, text.data(), size);
    g_pDisk->Close(handle);
    if (!read) {
        if (g_pLog) g_pLog->Error("Could not read the tips \"%s\".", TIPS_FILE);
        return 0;
    }
    const int cut = ParseTips(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(size), tips);
    if (cut && g_pLog)
        g_pLog->Warning("The tips \"%s\": %d line(s) longer than %d characters were cut.", TIPS_FILE, cut, TEXT_LINE_MAX);
    // A file that holds text but no complete tip is no failure: the index stays -1 and the tip
    // area stays blank.
    chosenTip = tips.empty() ? -1 : ChooseTip(static_cast<int>(tips.size()), OrvelRand());
    if (chosenTip >= 0) tipText->SetText(JoinTip(tips[static_cast<size_t>(chosenTip)]).c_str());
    return 1;
}

// Does the set-up that the net mode asks for and answers nonzero on success. sessionResult is
// changed only on the paths that start a session; for a host or for the next map of a match it
// stays -1, which tells Process that there is no session error to name.
int CLoadingScreen::RunJob(int* sessionResult) {
    tagInterfaceJobs& jobs = ui->GetJobs();
    std::atomic<float>* progress = ui->GetProgress();
    const int netMode = NetMode();
    *sessionResult = -1;
    if (netMode == NET_LISTEN_HOST || netMode == NET_DEDICATED) {
        CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
        const CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
        const int location = profile ? profile->location : -1;
        const CLevelInfo* level = database && location >= 0 && location < database->GetLevelCount()
                                      ? database->GetLevel(location)
                                      : nullptr;
        // A location that names no level is not announced: the clients would wait for nothing.
        if (!level || !level->folder) {
            if (g_pLog) g_pLog->Error("The chosen location (%d) names no level.", location);
            return 0;
        }
        // The announcement goes out before the host begins its own level change, and only for a
        // level that has a folder.
        if (jobs.announceLevelStart) jobs.announceLevelStart(level->folder);
        return jobs.changeLevel ? jobs.changeLevel(progress) : 0;
    }
    int result = 0;
    if (IsRemoteClient(netMode)) {
        // Coming from the hunt summary, the client is still in a match, so it loads the level held
        // in the stored request instead of starting a session again.
        if (ui->GetPreviousScreen() == SCREEN_HUNT_SUMMARY) {
            const tagLevelRequest& request = ui->GetLevelRequest();
            result = jobs.onLevelRequested ? jobs.onLevelRequested(request.name.c_str(), request.values, request.flag) : 0;
            // Brings any nonzero answer down to 1, the same success value as on the session path.
            if (result) result = 1;
        } else {
            *sessionResult = jobs.startSession ? jobs.startSession(ui->GetJoinAddressOrNull(), ui->GetJoinPasswordOrNull(), progress)
                                               : SESSION_STARTUP_ERROR;
            result = *sessionResult == SESSION_OK;
        }
        if (result && g_pGameClient) g_pGameClient->SetPlayState(PLAY_RUNNING);
        return result;
    }
    *sessionResult = jobs.startSession ? jobs.startSession(nullptr, nullptr, progress) : SESSION_STARTUP_ERROR;
    result = *sessionResult == SESSION_OK;
    // A single-player session starts out paused, whereas a client's is set running above.
    if (result && g_pGameClient) g_pGameClient->SetPlayState(PLAY_PAUSED);
    return result;
}

// Ends what the failed job may have left behind, then makes the error box answerable. The
// connection is dropped before stopGame is called.
void CLoadingScreen::ShowFailure() {
    if (IsRemoteClient(NetMode()) && g_pRender)
        if (COrvelNetClient* net = g_pRender->GetNetClient()) net->Disconnect();
    if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
    // The pointer is created only now, because the page has no use for one before the box appears.
    // If it can't be added it is deleted here, and the focused OK button still lets the keyboard
    // answer.
    auto* pointer = new (std::nothrow) CMouseCursor(page.get());
    if (!pointer || !pointer->Create("MOUSE", "Data\\Art2D\\Cursors\\Pointer.tga", 1.0f, UIColorTable[UICOLOR_MOUSE]) ||
        !page->AddControl(pointer, 0)) {
        delete pointer;
        if (g_pLog) g_pLog->Warning("The loading screen has no mouse pointer; Enter or Space answers the box.");
    }
    page->SetActiveGroup(5);
    if (CControl* ok = page->FindControl("ERROR_MSGBOX_B1")) ok->SetFocused(1);
}

void CLoadingScreen::Process() {
    CFade* fade = GetFade();
    if (ui->GetScreenState() == STATE_ENTERED) {
        ui->SetScreenState(STATE_RUNNING);
        page->SetFrozen(0);
        if (fade) fade->StartFadeIn();
        ui->GetProgress()->store(0.0f);
        if (IsRemoteClient(NetMode()) && ui->GetPreviousScreen() != SCREEN_HUNT_SUMMARY)
            if (CControl* connecting = page->FindControl("T_CONNECTING")) connecting->SetVisible(1);
        // The result and the finished mark are reset on entry, so nothing from an earlier job is
        // taken for this one's.
        ui->SetJobResult(1);
        ui->SetJobFinished(0);
    }
    // The job blocks this call until it is done, so it waits until the fade has cleared and the
    // page is visible. jobStarted keeps it from running a second time.
    if (!jobStarted && !ui->IsProgressStopped() && fade && fade->IsClear()) {
        jobStarted = 1;
        CControlManager* p = page.get();
        CProgressBar* shown = bar;
        CControl* connecting = page->FindControl("T_CONNECTING");
        // The callback runs on the progress thread and touches the page through the captured
        // pointers, so the main thread must leave the page alone until Run returns. The first
        // report hides the connecting text. Values are halved, so a report of 0.8 shows as 0.4;
        // the bar is filled only after the job.
        CProgressJob job(ui, REDRAW_PERIOD_MS, REDRAW_STEP, [p, shown, connecting](float value) {
            if (connecting) connecting->SetVisible(0);
            shown->SetValue(value * 0.5f);
            CProgressJob::DrawPage(p);
        });
        int sessionResult = -1;
        const int result = job.Run([&] { return RunJob(&sessionResult); });
        ui->SetJobResult(result);
        // The page is the main thread's again: the thread has been joined.
        if (!result && sessionResult > 0) {
            if (g_pLog) g_pLog->Warning("The session could not be started: %s", GetSessionResultText(sessionResult));
            if (CControl* text = page->FindControl("ERROR_MSGBOX_TEXT")) text->SetText(GetSessionResultText(sessionResult));
        }
        bar->SetValue(1.0f);
    }
    page->Update();
    if (!page->IsFrozen()) {
        if (ui->IsProgressStopped() && ui->GetJobResult()) {
            // Changing the state here makes the check at the end of this block freeze the page and
            // start the fade-out in the same pass.
            ui->SetScreenState(STATE_SUCCEEDED);
            // From here on the client takes the server's world and object messages.
            if (g_pGameClient && g_pGameClient->GetNetClient()) g_pGameClient->GetNetClient()->SetReadySent(1);
        }
        // The condition stays true on every later pass, so failureShown limits the disconnecting
        // and stopping to one time.
        if (ui->IsProgressStopped() && !ui->GetJobResult() && !failureShown) {
            failureShown = 1;
            ShowFailure();
        }
        CControl* clicked = page->GetClickedControl();
        if (clicked && !StrICmp(clicked->GetName(), "ERROR_MSGBOX_B1")) {
            page->SetActiveGroup(0);
            // After a failure the destination is set at once, at the click; after a success it is
            // set only when the fade is opaque.
            ui->SetRequestedScreen(NetMode() != NET_SINGLE ? SCREEN_MULTIPLAYER : SCREEN_LOCATION);
            ui->SetScreenState(STATE_LEAVING);
        }
        if (ui->GetScreenState() != STATE_RUNNING) {
            page->SetFrozen(1);
            if (fade) fade->StartFadeOut();
        }
    }
    if (page->IsFrozen() && fade && fade->IsOpaque() && ui->GetScreenState() == STATE_SUCCEEDED) {
        const int netMode = NetMode();
        // A dedicated server has no hunter to choose and goes straight to the hunt; a single
        // player goes to the locker, and hosts and clients choose a hunter first.
        ui->SetRequestedScreen(netMode == NET_SINGLE ? SCREEN_LOCKER
                                                     : (netMode == NET_DEDICATED ? SCREEN_HUNT : SCREEN_CHOOSE_HUNTER));
    }
}

// Records a fatal error naming the screen that could not be reached, since there is no other
// screen to fall back on here.
void CLoadingScreen::OnSwitchFailed(int wanted) {
    char reason[96];
    std::snprintf(reason, sizeof(reason), "The loading screen could not go on to screen %d; the game cannot go on.",
                  wanted);
    ui->SetFatalError(reason);
}
