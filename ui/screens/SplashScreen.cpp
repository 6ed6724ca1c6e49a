/*
 * Builds the loading page, runs the load job once from inside the frame step, and picks the screen
 * that follows. Create adds the background, two progress bars and the fade, then resets the shared
 * progress value and job result in the user interface. Process waits until the fade is clear,
 * loads while a callback redraws the page, then starts the fade-out and freezes the page. That
 * freeze marks a finished load: the next screen is requested only once the page is frozen and the
 * fade opaque.
 */
#include "ui/screens/SplashScreen.h"
#include <cstdio>
#include <new>
#include <string>
#include "data/Database.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Background.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressJob.h"
#include "ui/UIColorTable.h"
#include "ui/UserInterface.h"

// Who made and who publishes this build: settings of the build (-D), the project by default;
// a line names a web address only when the build gives one.
#ifndef KM_DEVELOPER_NAME
#define KM_DEVELOPER_NAME "the Kestrelmark project"
#endif
#ifndef KM_DEVELOPER_ADDRESS
#define KM_DEVELOPER_ADDRESS ""
#endif
#ifndef KM_PUBLISHER_NAME
#define KM_PUBLISHER_NAME "the Kestrelmark project"
#endif
#ifndef KM_PUBLISHER_ADDRESS
#define KM_PUBLISHER_ADDRESS ""
#endif

namespace {
const char* const SPLASH_PICTURE = "Data\\Art2D\\Interface\\KM2003_Splash.tga";
const char* const PRODUCT_TITLE = "Kestrelmark 2003 - Tarnwick";
constexpr int VERSION_NUMBER = 1;

// Positions are written as pixels of a 1024 by 768 layout and turned into fractions of the screen,
// so FX(512) gives 0.5.
float FX(int pixels) { return static_cast<float>(pixels) / 1024.0f; }
float FY(int pixels) { return static_cast<float>(pixels) / 768.0f; }

void LogBanner() {
    if (!g_pLog) return;
    const std::string rule(78, '-');
    char version[16];
    std::snprintf(version, sizeof(version), "v1.%d", VERSION_NUMBER);
    g_pLog->Normal("%s", rule.c_str());
    g_pLog->Normal("%s (%s)", PRODUCT_TITLE, version);
    auto credit = [](const char* role, const char* name, const char* address) {
        if (*address) g_pLog->Normal("%s by %s - %s", role, name, address);
        else g_pLog->Normal("%s by %s", role, name);
    };
    credit("Developed", KM_DEVELOPER_NAME, KM_DEVELOPER_ADDRESS);
    credit("Published", KM_PUBLISHER_NAME, KM_PUBLISHER_ADDRESS);
    g_pLog->Normal("%s", rule.c_str());
}
}  // namespace

int CSplashScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    auto* background = new (std::nothrow) CBackground(p);
    if (!Add(background, background && background->Create("BACKGROUND", SPLASH_PICTURE))) return 0;
    LogBanner();
    const tagUIColor* c = UIColorTable;
    // The backing bar stays at full value. The moving bar lies 2 pixels inside it at both ends and
    // is 4 pixels less high, which leaves a rim visible.
    auto* frame = new (std::nothrow) CProgressBar(p);
    if (!Add(frame, frame && frame->Create("P_PROGRESS_BG", 1.0f, FX(66), FX(958), FY(750), FX(6), FY(16), nullptr,
                                           nullptr, &c[UICOLOR_SPLASH_PROGRESS_BG])))
        return 0;
    bar = new (std::nothrow) CProgressBar(p);
    if (!Add(bar, bar && bar->Create("P_PROGRESS", 0.0f, FX(68), FX(956), FY(750), FX(6), FY(12), nullptr, nullptr,
                                     &c[UICOLOR_SPLASH_PROGRESS_FG]))) {
        // Process uses this member without a null check, so it is set only for a bar that really
        // joined the page.
        bar = nullptr;
        return 0;
    }
    auto* fade = new (std::nothrow) CFade(p);
    if (!Add(fade, fade && fade->Create("FADE", 0.25f, c[UICOLOR_FADE]))) return 0;

    ui->SetScreenState(STATE_RUNNING);
    page->SetFrozen(0);
    fade->StartFadeIn();
    ui->GetProgress()->store(0.0f);
    ui->SetJobResult(1);
    ui->SetJobFinished(0);
    return 1;
}

// The main menu needs a database, a player profile and the menu start mode together; if one is
// absent, including the game object itself, the login screen follows.
int CSplashScreen::NextScreen() const {
    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
    const int menus = g_pGame && g_pGame->GetSettings()->startMode == START_MENUS;
    return database && database->GetPlayerProfile() && menus ? SCREEN_MAIN_MENU : SCREEN_LOGIN;
}

void CSplashScreen::Process() {
    CFade* fade = GetFade();
    if (!loaded && !ui->IsProgressStopped() && fade && fade->IsClear()) {
        // Set before the load, so that a failed load is not tried again on the next call.
        loaded = 1;
        CControlManager* p = page.get();
        CProgressBar* shown = bar;
        // Process does not get back to its own page update until Run returns, so the callback
        // moves the bar and draws the page itself.
        CProgressJob job(ui, REDRAW_PERIOD_MS, REDRAW_STEP, [p, shown](float value) {
            shown->SetValue(value);
            CProgressJob::DrawPage(p);
        });
        tagInterfaceJobs& jobs = ui->GetJobs();
        // A loader that was never set counts as a failed load.
        const int result = job.Run([&] { return jobs.loadGeneralFiles ? jobs.loadGeneralFiles(ui->GetProgress()) : 0; });
        ui->SetJobResult(result);
        if (!result) {
            // Returning here leaves the page unfrozen, so the test at the end of Process never
            // asks for a next screen after a failure.
            ui->SetFatalError("Could not load the game data; the game cannot start.");
            return;
        }
        bar->SetValue(1.0f);
        fade->StartFadeOut();
        page->SetFrozen(1);
    }
    page->Update();
    if (page->IsFrozen() && fade && fade->IsOpaque()) ui->SetRequestedScreen(NextScreen());
}

void CSplashScreen::OnSwitchFailed(int wanted) {
    char reason[96];
    std::snprintf(reason, sizeof(reason), "The splash screen could not hand over to screen %d; the game cannot go on.",
                  wanted);
    ui->SetFatalError(reason);
}
