/*
 * Lets the player step through the profile's ready-made hunters and carries the chosen one on to
 * the location page. The selection lives in the profile as an index, not in this screen: the
 * arrows change that index, and ShowQuickHunter then reads the current hunter back from the
 * database and refreshes the name, model and skill bars. Leaving is spread over frames, with the
 * screen state remembering the destination until the fade is opaque.
 */
#include "ui/screens/QuickHuntScreen.h"
#include <new>
#include <string>
#include "data/Database.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Arrow.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/HunterModelView.h"
#include "ui/SkillButton.h"
#include "ui/StaticText.h"
#include "ui/UpDown.h"
#include "ui/UserInterface.h"
#include "ui/screens/HunterPanel.h"
#include "ui/screens/HunterSkills.h"

namespace {
const char* const ARROW_FILE = "Data\\Art2D\\Interface\\LR_Arrow.tga";

CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
// Looked up anew at each call and never kept, so a changed selection shows at once; null when
// there is no game, database or current hunter.
CHunterRecord* Current() { return Database() ? Database()->GetCurrentHunt() : nullptr; }

}  // namespace

int CQuickHuntScreen::Step(int index, int count, int forward) { return StepHunterIndex(index, count, forward); }

int CQuickHuntScreen::Create() {
    if (!NewPage()) return 0;
    ui->SetHunterListFlag(1);
    // Set before the hunter is first looked up below. The nonzero hunt mode also brings the trophy
    // room's BACK to this screen rather than to the campaign.
    if (g_pGame) {
        g_pGame->SetGameType(GAME_SINGLE);
        g_pGame->huntMode = 1;
    }
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\QuickHunt.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 767, 164, 970, 542, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;

    // The interface's view rectangle and the model control use the same four numbers; change them
    // together.
    ui->SetViewRect(FX(46), FY(132), FX(380), FY(654));
    auto* view = new (std::nothrow) CHunterModelView(p);
    if (!Add(view, view && view->Create("M_HUNTER", FX(46), FY(132), FX(380), FY(654),
                                        "Data\\Art2D\\Interface\\Hunter_lights.j3d")))
        return 0;
    view->SetAnimationFile("Data\\Hunters\\Common\\Anim\\Walk.skl");
    view->SetRotationRange(0.0f, 360.0f);
    view->SetHeightOffset(0.8f);
    view->SetEnabled(1);

    // The two arrow pairs share this layout; direction is 0 for the left arrow and 1 for the right
    // one.
    struct tagArrow {
        const char* name;
        int l, t, r, b, direction;
    };
    const tagArrow arrows[] = {{"A_HUNTER_LEFT1", 171, 665, 193, 705, 0}, {"A_HUNTER_RIGHT1", 231, 665, 254, 705, 1}};
    for (const tagArrow& a : arrows) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(a.name, ARROW_FILE, FX(a.l), FY(a.t), FX(a.r), FY(a.b), c[UICOLOR_ARROW], 0,
                                               a.direction, nullptr)))
            return 0;
        arrow->SetEnabled(1);
    }
    const CHunterRecord* hunter = Current();
    // Besides showing the name, this button steps to the next hunter when clicked, like a right
    // arrow.
    CButton* name = AddButton("B_HUNTER_NAME", 425, 164, 710, 191, hunter ? hunter->name.c_str() : "", 1);
    if (!name) return 0;
    Help(name, comments, "This is the name of the selected hunter.");
    const tagArrow nameArrows[] = {{"A_HUNTER_LEFT2", 394, 155, 416, 194, 0}, {"A_HUNTER_RIGHT2", 718, 155, 740, 194, 1}};
    for (const tagArrow& a : nameArrows) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(a.name, ARROW_FILE, FX(a.l), FY(a.t), FX(a.r), FY(a.b), c[UICOLOR_ARROW], 0,
                                               a.direction, nullptr)))
            return 0;
        arrow->SetEnabled(1);
    }

    for (int i = 0; i < ABILITY_COUNT; ++i) {
        const tagSkillText& skill = HUNTER_SKILL_TEXTS[i];
        // Rows are 21 pixels high with a 5-pixel gap: skill 0 spans 274 to 295, skill 1 spans 300
        // to 321.
        const int top = 274 + 26 * i, bottom = 295 + 26 * i;
        auto* bar = new (std::nothrow) CSkillButton(p);
        // The bar is created without Add because its up-down control needs a finished bar to point
        // at. Until the Add at the end of the loop body the page does not know the bar, so each
        // early return in between has to delete it.
        if (!bar || !bar->Create((std::string("B_") + skill.upperName).c_str(), FX(442), FY(top), FX(672), FY(bottom),
                                 skill.name, 0, 100, 0, nullptr, nullptr, c[UICOLOR_SKILL_DISABLED],
                                 c[UICOLOR_SKILL_NON_FOCUSED], c[UICOLOR_SKILL_FOCUSED], 1, 255)) {
            delete bar;
            return 0;
        }
        // The bars only display values here, so the keyboard focus passes them by; the mouse can
        // still bring up their help text.
        bar->SetCanFocus(0);
        bar->SetEnabled(1);
        Help(bar, comments, skill.help);
        // A fixed skill has no up-down control. For the others it sits in the same row, from 676
        // to 698, just right of the bar's edge at 672.
        if (!skill.fixed) {
            auto* step = new (std::nothrow) CUpDown(p);
            if (!Add(step, step && step->Create((std::string("S_") + skill.upperName).c_str(), CUpDown::PICTURE_FILE,
                                                FX(676), FY(top), FX(698), FY(bottom), c[UICOLOR_BUTTON_DISABLED],
                                                c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 255, bar))) {
                delete bar;
                return 0;
            }
            step->SetEnabled(1);
        }
        // Create has already succeeded, hence the 1. From here Add deletes the bar itself on
        // failure, so no delete follows.
        if (!Add(bar, 1)) return 0;
    }
    // Weapon skills have no up-down control, so their bars reach to 694 and can go straight
    // through Add. Skill 0 starts at 440, skill 1 at 466.
    for (int j = 0; j < WEAPON_SKILL_COUNT; ++j) {
        const tagSkillText& skill = WEAPON_SKILL_TEXTS[j];
        auto* bar = new (std::nothrow) CSkillButton(p);
        if (!Add(bar, bar && bar->Create((std::string("B_") + skill.upperName).c_str(), FX(442), FY(440 + 26 * j),
                                         FX(694), FY(461 + 26 * j), skill.name, 0, 100, 0, nullptr, nullptr,
                                         c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED],
                                         c[UICOLOR_BUTTON_FOCUSED], 1, 255)))
            return 0;
        bar->SetCanFocus(0);
        bar->SetEnabled(1);
        Help(bar, comments, skill.help);
    }
    CButton* trophies = AddButton("B_TROPHY_ROOM", 465, 591, 671, 632, "TROPHY ROOM", 1);
    if (!trophies) return 0;
    Help(trophies, comments, "Enter the trophy room to take a look at your personal museum.");
    CButton* next = AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2);
    if (!next) return 0;
    Help(next, comments, "Click here to select the location.");
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back) return 0;
    Help(back, comments, "Click here to go back to the main menu.");
    if (!AddFade()) return 0;
    p->SetFocus(next);
    // Comes last because it finds its controls by name on the page; the name button and skill bars
    // must already be there.
    ShowQuickHunter();
    return 1;
}

// Called at the end of Create and after each step of the selection. A null hunter clears the name
// and is passed on to the model and skill bars. BindSkillBars also receives the Current function
// itself, not just the hunter found now.
void CQuickHuntScreen::ShowQuickHunter() {
    CControlManager* p = page.get();
    CHunterRecord* hunter = Current();
    CDatabase* database = Database();
    if (CControl* name = p->FindControl("B_HUNTER_NAME")) name->SetText(hunter ? hunter->name.c_str() : "");
    ShowHunterModel(p, database, hunter);
    BindSkillBars(p, hunter, Current);
}

void CQuickHuntScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    // The group pass enables the page's controls every frame: without a hunter there is
    // no road on.
    if (CControl* next = p->FindControl("B_NEXT")) next->SetEnabled(Current() ? 1 : 0);
    p->Update();
    if (!p->IsFrozen()) {
        const CHunterRecord* hunter = Current();
        if (hunter)
            if (const char* text = QuickHunterDescription(hunter->name.c_str()))
                if (CControl* comments = p->FindControl("S_COMMENTS")) comments->SetText(text);
        if (p->GetClickedControl()) {
            CDatabase* database = Database();
            CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
            // Zero without a profile or with an empty list; the stepping branches test it, so Step
            // is not called with a count of 0.
            const int count = profile ? static_cast<int>(profile->quickHunters.size()) : 0;
            if (Clicked("B_NEXT")) {
                // A second guard beside the disabled button: without a hunter the state stays
                // STATE_RUNNING and the page does not fade.
                if (hunter) ui->SetScreenState(STATE_NEXT);
            } else if (Clicked("B_BACK")) {
                ui->SetScreenState(STATE_BACK);
            } else if (Clicked("A_HUNTER_RIGHT1") || Clicked("A_HUNTER_RIGHT2") || Clicked("B_HUNTER_NAME")) {
                if (profile && count > 0) profile->quickHunter = Step(profile->quickHunter, count, 1);
                // Needed after the index changes, since the model and bars are otherwise still
                // bound to the previous hunter.
                ShowQuickHunter();
            } else if (Clicked("A_HUNTER_LEFT1") || Clicked("A_HUNTER_LEFT2")) {
                if (profile && count > 0) profile->quickHunter = Step(profile->quickHunter, count, 0);
                ShowQuickHunter();
            } else if (Clicked("B_TROPHY_ROOM")) {
                // The trophy room has no state of its own here; its id is stored as the next
                // screen and read back once the page is opaque.
                ui->SetNextScreen(SCREEN_TROPHY_ROOM);
                ui->SetScreenState(STATE_LEAVING);
            }
            if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
        }
    }
    // Nothing is requested while the fade still runs, so the page is fully covered before the
    // manager is asked to switch.
    if (!FadedOut()) return;
    const int state = ui->GetScreenState();
    if (state == STATE_NEXT) ui->SetRequestedScreen(SCREEN_LOCATION);
    else if (state == STATE_BACK) ui->SetRequestedScreen(SCREEN_MAIN_MENU);
    else if (state == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
}
