/*
 * Runs the interface one screen at a time and carries out the moves between screens. Start loads
 * effects, colours and background, and OpenScreen brings up a screen at once. Process then handles
 * clicks and the screen's work, while Render draws and performs a change that ChangeScreen merely
 * noted in requestedScreen. The mode field tells the caller whether to go on, hand over to the
 * hunt or quit. Work that belongs to the game or its client is reached through the functions in
 * jobs.
 */
#include "ui/UserInterface.h"
#include <cstdio>
#include <new>
#include "engine/EngineTypes.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/MenuBackground.h"
#include "ui/MouseCursor.h"
#include "ui/UIColorTable.h"
#include "ui/screens/CampaignScreen.h"
#include "ui/screens/CreditsScreen.h"
#include "ui/screens/HuntSummaryScreen.h"
#include "ui/screens/InGameScreen.h"
#include "ui/screens/JoinGameScreen.h"
#include "ui/screens/LaunchServerScreen.h"
#include "ui/screens/LoadingScreen.h"
#include "ui/screens/LobbyScreen.h"
#include "ui/screens/LocationScreen.h"
#include "ui/screens/LockerScreen.h"
#include "ui/screens/LoginScreen.h"
#include "ui/screens/MainMenuScreen.h"
#include "ui/screens/MultiplayerScreen.h"
#include "ui/screens/PlaceholderScreen.h"
#include "ui/screens/QuickHuntScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/SplashScreen.h"
#include "ui/screens/StartPositionScreen.h"
#include "ui/screens/StatsScreen.h"
#include "ui/screens/StoreScreen.h"
#include "ui/screens/TrophyRoomScreen.h"

namespace {
const char* const RENDER_FX_FILE = "Data\\Scenery\\RenderFX\\Demo_Level.rfx";
const char* const FOG_FILE = "Data\\Scenery\\Fog\\Null.fog";
const char* const POINTER_FILE = "Data\\Art2D\\Cursors\\Pointer.tga";
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_Y = 21;
constexpr int KEY_N = 49;

// A null control simply does not match, and upper and lower case count as equal.
int Is(const CControl* control, const char* name) { return control && !StrICmp(control->GetName(), name); }

void SelectScene(int which) {
    if (g_pGame) g_pGame->SetActiveScene(which);
}

// Both sizes stay 0 when there is no graphics object, so callers get defined values.
void VideoMode(int* width, int* height) {
    *width = *height = 0;
    if (g_pGrfx) g_pGrfx->GetVideoMode(width, height, nullptr);
}

// The viewport belongs to scene 1, which is active just for this call; scene 0 is selected again
// before returning.
void SetSceneViewport(int left, int top, int right, int bottom) {
    if (!g_pRender) return;
    SelectScene(1);
    g_pRender->SetViewport(left, top, right, bottom);
    SelectScene(0);
}

// A handle of a file placed as a model of the active scene, or -1.
int PlaceModel(const char* file) {
    // The renderer is not tested here: callers must have done so, as Start does.
    tagModelDesc desc;
    desc.file = file;
    return g_pRender->LoadModel(&desc);
}
}  // namespace

// The globals are looked up when a job runs, not when this table is built, so the table can be
// made before the game exists. Without a game a job that returns a result reports failure: 0, or
// SESSION_STARTUP_ERROR for a session.
tagInterfaceJobs CUserInterface::GameJobs() {
    tagInterfaceJobs jobs;
    jobs.loadGeneralFiles = [](std::atomic<float>* progress) {
        return g_pGame ? g_pGame->LoadGeneralFiles(progress) : 0;
    };
    jobs.startSession = [](const char* address, const char* password, std::atomic<float>* progress) {
        return g_pGame ? g_pGame->StartSession(address, password, progress) : SESSION_STARTUP_ERROR;
    };
    jobs.changeLevel = [](std::atomic<float>* progress) { return g_pGame ? g_pGame->ChangeLevel(progress) : 0; };
    jobs.announceLevelStart = [](const char* folder) { return g_pGame ? g_pGame->AnnounceLevelStart(folder) : 0; };
    // The level a server named goes to the hunt client, which finds it by folder name.
    jobs.onLevelRequested = [](const char* name, const float* values, int firstHour) {
        if (!g_pGameClient) {
            if (g_pLog) g_pLog->Error("*** LEVEL ASKED BY SERVER NOT FOUND! (%s)", name ? name : "");
            return 0;
        }
        // Null values are passed on as three zeros, so v can be indexed below.
        const float none[3] = {0.0f, 0.0f, 0.0f};
        const float* v = values ? values : none;
        return g_pGameClient->OnLevelRequested(name, v[0], v[1], v[2], firstHour);
    };
    jobs.stopGame = [] {
        if (g_pGame) g_pGame->StopGame();
    };
    return jobs;
}

// One table for all callers, built at the first call. It is returned by reference, so its entries
// can be replaced.
tagInterfaceJobs& CUserInterface::DefaultJobs() {
    static tagInterfaceJobs jobs = GameJobs();
    return jobs;
}

CUserInterface::CUserInterface() : jobs(DefaultJobs()) {}

CUserInterface::~CUserInterface() { Shutdown(); }

// ---------------------------------------------------------------- lifecycle

int CUserInterface::Start(int flag) {
    noBackground = flag ? 1 : 0;
    SetViewRect(0.0f, 0.0f, 1.0f, 1.0f);
    if (g_pRender) {
        // Neither file is needed to show the menus: a failure here only logs.
        SelectScene(1);
        g_pRender->SetCameraFov(30.0f);
        renderFxResource = g_pRender->LoadResource(RENDER_FX_FILE);
        if (renderFxResource >= 0) renderFxModel = PlaceModel(RENDER_FX_FILE);
        fogResource = g_pRender->LoadResource(FOG_FILE);
        if (fogResource >= 0) fogModel = PlaceModel(FOG_FILE);
        SelectScene(0);
    }
    // Unlike the effects above, the colours are required. What was loaded before a failure stays
    // until Shutdown releases it.
    if (!LoadUIColors()) return 0;
    if (noBackground) return 1;
    background.reset(new (std::nothrow) CMenuBackground);
    // The background is told whether the fog file was loaded. If Init fails the object is dropped,
    // so Process finds none to draw.
    if (!background || !background->Init(fogResource >= 0)) {
        background.reset();
        return 0;
    }
    return 1;
}

// Models are released before the resource they were placed from. The handles then become -1, which
// makes a second call harmless.
void CUserInterface::ReleaseEffects() {
    if (!g_pRender) return;
    if (renderFxResource >= 0) {
        if (renderFxModel >= 0) g_pRender->ReleaseModel(renderFxModel);
        g_pRender->ReleaseResource(renderFxResource);
    }
    if (fogResource >= 0) {
        if (fogModel >= 0) g_pRender->ReleaseModel(fogModel);
        if (backgroundFogModel >= 0) g_pRender->ReleaseModel(backgroundFogModel);
        g_pRender->ReleaseResource(fogResource);
    }
    renderFxModel = renderFxResource = fogResource = fogModel = backgroundFogModel = -1;
}

// This can run twice, by a direct call and again from the destructor. The second time the effect
// handles are -1, SCREEN_NONE is already current and the background pointer is empty, so nothing
// is released again.
void CUserInterface::Shutdown() {
    ReleaseEffects();
    // SCREEN_NONE needs no object and no page, so this switch destroys the current screen without
    // a step that can fail.
    SetScreen(SCREEN_NONE);
    // The menu interface is made anew after every hunt: what the background loaded goes now.
    background.reset();
    mode = UI_CLOSED;
}

// Sets the mode to UI_QUIT but does not stop the code that called it, so Render tests the mode
// again after the screen has drawn.
void CUserInterface::SetFatalError(const char* reason) {
    if (g_pLog) g_pLog->Error("%s", reason ? reason : "The interface cannot go on.");
    fatalError = 1;
    mode = UI_QUIT;
}

// The edges are fractions of the display, with 0, 0, 1, 1 for the whole of it; Process turns them
// into pixels at the end of its run.
void CUserInterface::SetViewRect(float left, float top, float right, float bottom) {
    viewRect[0] = left;
    viewRect[1] = top;
    viewRect[2] = right;
    viewRect[3] = bottom;
}

// ---------------------------------------------------------------- screens

std::unique_ptr<CScreen> CUserInterface::MakeScreen(int id) {
    // Null has two meanings on return: the id has no screen object, or memory ran out. SetScreen
    // tells them apart by the id. The screen is merely constructed here; its Create is still to be
    // called.
    CScreen* made = nullptr;
    switch (id) {
    case SCREEN_SPLASH: made = new (std::nothrow) CSplashScreen(this); break;
    case SCREEN_CREDITS: made = new (std::nothrow) CCreditsScreen(this); break;
    case SCREEN_IN_GAME: made = new (std::nothrow) CInGameScreen(this); break;
    case SCREEN_TIPS: made = new (std::nothrow) CLoadingScreen(this); break;
    case SCREEN_LOGIN: made = new (std::nothrow) CLoginScreen(this); break;
    case SCREEN_MAIN_MENU: made = new (std::nothrow) CMainMenuScreen(this); break;
    case SCREEN_QUICK_HUNT: made = new (std::nothrow) CQuickHuntScreen(this); break;
    case SCREEN_CAMPAIGN: made = new (std::nothrow) CCampaignScreen(this); break;
    case SCREEN_STATS: made = new (std::nothrow) CStatsScreen(this); break;
    case SCREEN_SETTINGS: made = new (std::nothrow) CSettingsScreen(this); break;
    case SCREEN_STORE: made = new (std::nothrow) CStoreScreen(this); break;
    case SCREEN_LOCATION: made = new (std::nothrow) CLocationScreen(this); break;
    case SCREEN_CHOOSE_MAP_LOCATION: made = new (std::nothrow) CStartPositionScreen(this); break;
    case SCREEN_HUNT_SUMMARY: made = new (std::nothrow) CHuntSummaryScreen(this); break;
    case SCREEN_MULTIPLAYER: made = new (std::nothrow) CMultiplayerScreen(this); break;
    case SCREEN_LAUNCH_SERVER: made = new (std::nothrow) CLaunchServerScreen(this); break;
    case SCREEN_JOIN_GAME: made = new (std::nothrow) CJoinGameScreen(this); break;
    case SCREEN_CHOOSE_HUNTER: made = new (std::nothrow) CLobbyScreen(this); break;
    case SCREEN_LOCKER: made = new (std::nothrow) CLockerScreen(this); break;
    case SCREEN_TROPHY_ROOM: made = new (std::nothrow) CTrophyRoomScreen(this); break;
    case SCREEN_HUNT:
    case SCREEN_QUIT:
    case SCREEN_NONE: break;
    default:
        // An id within the range that has no case above gets a placeholder, which is given the id
        // to tell which screen it stands for.
        if (id > SCREEN_SPLASH && id < SCREEN_NONE) made = new (std::nothrow) CPlaceholderScreen(this, id);
        break;
    }
    return std::unique_ptr<CScreen>(made);
}

// Null also for a screen that does not share its page; such a page gets no quit box, award boxes
// or pointer from here.
CControlManager* CUserInterface::GetScreenControls() const {
    return screen && screen->SharesPage() ? screen->GetPage() : nullptr;
}

int CUserInterface::AddSharedControls(CControlManager* page) {
    // The quit box; a page without it still works, only Escape does nothing there.
    if (CreateMessageBox(page, "QUIT", 1, 0, 1, "CONFIRMATION", "Do you want to quit the game?", 0, "YES", "NO")) {
        if (auto* yes = dynamic_cast<CButton*>(page->FindControl("QUIT_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
        if (auto* no = dynamic_cast<CButton*>(page->FindControl("QUIT_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    }
    CreateAwardBoxes();
    // A page without a pointer is refused: the 0 returned here makes SetScreen bring the old
    // screen back.
    auto* pointer = new (std::nothrow) CMouseCursor(page);
    if (!pointer || !pointer->Create("MOUSE", POINTER_FILE, 1.0f, UIColorTable[UICOLOR_MOUSE]) ||
        !page->AddControl(pointer, 0)) {
        // The page has not taken the pointer at this stage, so it is deleted here; deleting null
        // does nothing.
        delete pointer;
        if (g_pLog) g_pLog->Error("Could not create the mouse pointer \"%s\".", POINTER_FILE);
        return 0;
    }
    return 1;
}

// A rank of 0 is a notice too; a negative one means there is none. SetScreen calls this after
// AddSharedControls, so the award boxes of the new page have been dealt with by then.
void CUserInterface::SelectScreenMusic(int id) {
    if (!g_pGame) return;
    g_pGame->SelectMusicForScreen(id, newRankNotice >= 0 || grandSlamNotice || awardBoxShowing);
}

int CUserInterface::SetScreen(int id) {
    // Asking for the current screen counts as success and does not rebuild it.
    if (id == currentScreen) return 1;
    if (id < 0 || id > SCREEN_NONE) {
        if (g_pLog) g_pLog->Error("There is no screen %d.", id);
        return 0;
    }
    // The new screen is built before the current one goes, so a screen that cannot be made
    // leaves the current one as it was, page and all.
    std::unique_ptr<CScreen> next = MakeScreen(id);
    // These three ids have no object, so a null next is right for them and a failure for the
    // others.
    const int needsObject = id != SCREEN_HUNT && id != SCREEN_QUIT && id != SCREEN_NONE;
    if (needsObject && (!next || !next->Create())) {
        if (g_pLog) g_pLog->Error("Could not create screen %d.", id);
        return 0;
    }
    // Kept to undo the switch. Going from screen 5, with 3 before it, to screen 7 makes 5 the
    // previous and 7 the current one; a failure below restores 5 as current and 3 as previous.
    const int kept = previousScreen;
    previousScreen = currentScreen;
    currentScreen = id;
    // The old screen is held back, not destroyed, because the shared controls can still fail. They
    // are added with the new screen already in place, since GetScreenControls looks at the current
    // one.
    std::unique_ptr<CScreen> old = std::move(screen);
    screen = std::move(next);
    awardBoxShowing = 0;
    if (CControlManager* page = GetScreenControls(); page && !AddSharedControls(page)) {
        // This assignment destroys the new screen and puts the old one back.
        screen = std::move(old);
        currentScreen = previousScreen;
        previousScreen = kept;
        if (g_pLog) g_pLog->Error("Could not create screen %d.", id);
        return 0;
    }
    old.reset();
    if (g_pLog && id != SCREEN_NONE) g_pLog->Debug("Screen %d entered.", id);
    // Equal to currentScreen means that no change is waiting, which is what Render tests.
    requestedScreen = id;
    SelectScreenMusic(id);
    screenState = STATE_ENTERED;
    return 1;
}

int CUserInterface::OpenScreen(int id) {
    if (!SetScreen(id)) {
        if (id == SCREEN_IN_GAME) {
            // A box that cannot be shown must not hold the hunt: its last button's road.
            const int road = !inGame.button2.empty() ? inGame.screen2 : inGame.screen1;
            if (g_pLog) g_pLog->Error("The in-game box could not be shown; going on as its last button does.");
            if (!SetScreen(road == SCREEN_QUIT ? SCREEN_QUIT : SCREEN_HUNT)) return 0;
        } else {
            char reason[96];
            std::snprintf(reason, sizeof(reason), "Could not open screen %d; the game cannot go on.", id);
            // Outside the in-game box there is no other screen to fall back on, so the program is
            // told to quit.
            SetFatalError(reason);
            return 0;
        }
    }
    screenState = STATE_RUNNING;
    mode = UI_ACTIVE;
    return 1;
}

// Only notes the wish and freezes the page. A screen may ask for this from its own Process, and
// switching there would destroy it while its code still runs; Render switches after the screen has
// drawn.
void CUserInterface::ChangeScreen(int id) {
    if (id == currentScreen) return;
    screenState = STATE_LEAVING;
    requestedScreen = id;
    if (screen && screen->GetPage()) screen->GetPage()->SetFrozen(1);
}

// ---------------------------------------------------------------- frame

void CUserInterface::HandleSharedClicks(CControlManager* page) {
    CControl* clicked = page->GetClickedControl();
    if (!clicked || page->IsFrozen()) return;
    // Group 1 is the quit box, groups 2 to 4 are the award boxes. The group in front decides which
    // buttons count.
    const int group = page->GetActiveGroup();
    if (group == 1) {
        if (Is(clicked, "QUIT_MSGBOX_B1")) {
            // The group that was active before the box opened comes back on either answer.
            page->SetActiveGroup(savedGroup);
            page->SetFrozen(1);
            if (auto* fade = dynamic_cast<CFade*>(page->FindControl("FADE"))) fade->StartFadeOut();
            // The target goes to nextScreen and requestedScreen is left alone, so Render does not
            // switch at once and a fade, if the page has one, can run.
            nextScreen = SCREEN_QUIT;
            screenState = STATE_LEAVING;
        } else if (Is(clicked, "QUIT_MSGBOX_B2")) {
            page->SetActiveGroup(savedGroup);
        }
        // While the quit box is up, clicks on other controls end here.
        return;
    }
    // The button must belong to the active group: the rank button does nothing while group 3 is in
    // front.
    if ((group == 2 && Is(clicked, "NEW_RANK_MSGBOX_B1")) || (group == 3 && Is(clicked, "MASTER_HUNTER_MSGBOX_B1")) ||
        (group == 4 && Is(clicked, "GRAND_SLAM_MSGBOX_B1"))) {
        awardBoxShowing = 0;
        CreateAwardBoxes();
    }
}

int CUserInterface::Process() {
    int width = 0, height = 0;
    VideoMode(&width, &height);
    // The background needs the whole display; the view rectangle is set again at the end.
    SetSceneViewport(0, 0, width, height);
    if (!noBackground && background) background->Draw(width, height, g_pGame ? g_pGame->GetFrameTime() : 0.0f);

    if (CControlManager* page = screen ? screen->GetPage() : nullptr) {
        page->ApplyGroup();
        // Clicks are handled before the screen's own Process, so a confirmed quit has already set
        // STATE_LEAVING when the screen runs.
        if (screen->SharesPage()) HandleSharedClicks(page);
    }
    if (mode == UI_ACTIVE) {
        if (screen) {
            screen->Process();
        } else if (currentScreen == SCREEN_HUNT) {
            if (g_pGrfx) g_pGrfx->FillScreen(0, 1, 0, 0, 0);
            mode = UI_HAND_OVER;
        } else if (currentScreen == SCREEN_QUIT) {
            mode = UI_QUIT;
        }
    }
    // On a display 1024 wide, an edge of 0.25 becomes pixel 256.
    SetSceneViewport(FloatToInt(viewRect[0] * static_cast<float>(width)),
                     FloatToInt(viewRect[1] * static_cast<float>(height)),
                     FloatToInt(viewRect[2] * static_cast<float>(width)),
                     FloatToInt(viewRect[3] * static_cast<float>(height)));
    return 1;
}

void CUserInterface::OpenQuitBoxIfAsked(CControlManager* page) {
    // Without its first button the box could not be made, and opening group 1 would leave nothing
    // to click.
    if (!page->FindControl("QUIT_MSGBOX_B1")) return;
    // KeyRead stands last, so Escape is not read while the page is frozen, the box is open or the
    // in-game screen is up. A request made through the page does not depend on these tests.
    const int escape = !page->IsFrozen() && page->GetActiveGroup() != 1 && currentScreen != SCREEN_IN_GAME &&
                       g_pInput && g_pInput->KeyRead(KEY_ESCAPE);
    if (!page->IsQuitBoxRequested() && !escape) return;
    // Cleared before the box opens, or the same request would open it again on a later frame.
    page->RequestQuitBox(0);
    // Remembered for HandleSharedClicks: with the rank box of group 2 in front, answering no
    // returns to group 2.
    savedGroup = page->GetActiveGroup();
    page->SetActiveGroup(1);
    page->SetFocus(page->FindControl("QUIT_MSGBOX_B1"));
}

int CUserInterface::Render() {
    int width = 0, height = 0;
    VideoMode(&width, &height);
    SetSceneViewport(0, 0, width, height);
    int result = 1;
    if (mode == UI_ACTIVE) {
        if (screen) screen->Render();
        // The mode is tested again because the screen's Render may have ended the interface, for
        // example through SetFatalError.
        if (requestedScreen != currentScreen && mode == UI_ACTIVE) {
            // Kept because requestedScreen is reset below, while the screen still has to be told
            // which change failed.
            const int wanted = requestedScreen;
            if (!SetScreen(wanted)) {
                result = 0;
                // Withdraws the request; otherwise the failed switch would be tried again on each
                // frame.
                requestedScreen = currentScreen;
                if (screen) screen->OnSwitchFailed(wanted);
            }
        }
    }
    // The page is looked up after a possible switch, as the one used before may be gone.
    if (CControlManager* page = GetScreenControls()) OpenQuitBoxIfAsked(page);
    return result;
}

// ---------------------------------------------------------------- shared state

void CUserInterface::SetNewRankNotice(int rank) { newRankNotice = rank; }

void CUserInterface::SetGrandSlamNotice() { grandSlamNotice = 1; }

void CUserInterface::SetPlayerResults(const std::vector<CPlayerResult>& results) { playerResults = results; }

void CUserInterface::SetJoinAddress(const char* address) { joinAddress = address ? address : ""; }

void CUserInterface::SetJoinPassword(const char* password) { joinPassword = password ? password : ""; }

int CUserInterface::RequestLevelLoad(const char* name, const float values[3], int flag) {
    // Stored before the branch: the request must be complete whether SCREEN_TIPS picks it up later
    // or the job below uses it now.
    levelRequest.name = name ? name : "";
    for (int i = 0; i < 3; ++i) levelRequest.values[i] = values ? values[i] : 0.0f;
    levelRequest.flag = flag;
    // From another screen the 1 means that the change was asked for, not that the level is loaded.
    if (currentScreen != SCREEN_TIPS) {
        ChangeScreen(SCREEN_TIPS);
        return 1;
    }
    // With no job set, the load counts as failed.
    const int loaded =
        jobs.onLevelRequested ? jobs.onLevelRequested(levelRequest.name.c_str(), levelRequest.values, flag) : 0;
    // Inside the screen's own job the level is part of that job: its end is the job's.
    if (jobRunning) return loaded;
    // The result is written before the flag is stored, so a thread that sees jobFinished as 1 also
    // sees the matching jobResult.
    jobResult = loaded;
    jobFinished.store(1);
    return jobResult;
}

// Null texts become empty ones. An empty button2 means a box with one button, which is how
// OpenScreen reads it. The hotkey lists are not touched.
void CUserInterface::SetInGameMessage(const char* caption, const char* text, const char* button1,
                                      const char* button2, int screen1, int screen2) {
    inGame.caption = caption ? caption : "";
    inGame.text = text ? text : "";
    inGame.button1 = button1 ? button1 : "";
    inGame.button2 = button2 ? button2 : "";
    inGame.screen1 = screen1;
    inGame.screen2 = screen2;
}

// Button 0 is the first one, other values mean the second. Keys are appended, so a button can have
// several.
void CUserInterface::AddInGameHotkey(int keyCode, int button) {
    (button ? inGame.keys2 : inGame.keys1).push_back(keyCode);
}
