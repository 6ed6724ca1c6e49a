/*
 * Runs the page where a campaign hunter is chosen, named, given a model, created or deleted.
 * Create builds the controls once, and ShowCampaignHunter fills them from the current record after
 * each change. Some controls refer to data inside the profile's hunter list, so code that changes
 * the list or the current index must call ShowCampaignHunter before they are used again. A typed
 * name lives only in its input box until KeepTypedName stores it, which has to happen before the
 * current hunter changes. Process handles clicks and leaves through a fade; Render carries out the
 * answer to the delete question.
 */
#include "ui/screens/CampaignScreen.h"
#include <new>
#include <string>
#include "data/Database.h"
#include "data/DatabaseModelLists.h"
#include "data/PlayerProfile.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Arrow.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/HunterModelView.h"
#include "ui/InputBox.h"
#include "ui/NumberText.h"
#include "ui/SkillButton.h"
#include "ui/StaticText.h"
#include "ui/UpDown.h"
#include "ui/UserInterface.h"
#include "ui/screens/HunterPanel.h"
#include "ui/screens/HunterSkills.h"

namespace {
const char* const ARROW_FILE = "Data\\Art2D\\Interface\\LR_Arrow.tga";
// Key codes for AddHotkey, not characters: the letter Y would be 0x59.
constexpr int KEY_Y = 0x15, KEY_N = 0x31;

CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
CPlayerProfile* Profile() { return Database() ? Database()->GetPlayerProfile() : nullptr; }
// Null without a profile or with an empty list. Unlike Shown it never adds a hunter, so it suits
// callers that only want to write to an existing record.
CHunterRecord* Current() {
    CPlayerProfile* profile = Profile();
    if (!profile || profile->campaignHunters.empty()) return nullptr;
    return Database()->GetCurrentHunt();
}
// Missing data counts as rank 0, so the page can still show a rank name.
int RankOf(const CDatabase* database, const CHunterRecord* hunter) {
    if (!database || !hunter) return 0;
    const CHunterStats stats = hunter->GetStats();
    return database->GetHunterRank(&stats);
}
std::string BarName(const char* upper) { return std::string("B_") + upper; }
}  // namespace

int CCampaignScreen::IsHunterNameUsed(const std::vector<CHunterRecord>& hunters, const char* name) {
    for (const CHunterRecord& h : hunters)
        if (!StrICmp(h.name.c_str(), name)) return 1;
    return 0;
}

// Takes the lowest free number: with "Hunter", "Hunter 1" and "Hunter 3" in use the result is
// "Hunter 2". The loop ends because the list is finite.
std::string CCampaignScreen::NewHunterName(const std::vector<CHunterRecord>& hunters) {
    if (!IsHunterNameUsed(hunters, "Hunter")) return "Hunter";
    for (int n = 1;; ++n) {
        std::string name = "Hunter " + std::to_string(n);
        if (!IsHunterNameUsed(hunters, name.c_str())) return name;
    }
}

// Steps to the next loaded model and wraps at both ends. With 4 models of which only 1 and 3 are
// loaded, forward from 3 passes 0 and returns 1. The result is 0 when there are no models, so the
// caller must check it against the count.
int CCampaignScreen::StepModel(int index, int modelCount, const CDatabaseModelLists* loaded, int forward) {
    if (modelCount <= 0) return 0;
    // An unknown model is treated as the first: forward then starts looking at 1, backward at the
    // last.
    if (index < 0 || index >= modelCount) index = 0;
    // The loaded list may be shorter than the model count; positions past its end count as not
    // loaded.
    const auto isLoaded = [&](int i) {
        return loaded && i < static_cast<int>(loaded->models.size()) && loaded->models[static_cast<size_t>(i)];
    };
    int at = index;
    // One full turn at most: with no model loaded the hunter keeps his.
    for (int step = 0; step < modelCount; ++step) {
        // The last of the modelCount steps lands on the start again, so a model that is the only
        // one loaded returns itself.
        at = forward ? (at + 1 >= modelCount ? 0 : at + 1) : (at <= 0 ? modelCount - 1 : at - 1);
        if (isLoaded(at)) return at;
    }
    return index;
}

// Can change the profile although it is const: an empty list gets one default hunter and the index
// is set to it. Null is still possible, for instance without a profile.
CHunterRecord* CCampaignScreen::Shown() const {
    CPlayerProfile* profile = Profile();
    if (profile && profile->campaignHunters.empty()) {
        // A profile read without a campaign hunter gets the default one, as deleting the last does.
        CHunterRecord hunter;
        InitDefaultHunter(&hunter);
        profile->campaignHunters.push_back(hunter);
        profile->campaignHunter = 0;
    }
    return Current();
}

// Gives up with 0 at the first control that fails. The order matters in places: the comments text
// must exist before any Help call, and the current record before the controls that read it.
int CCampaignScreen::Create() {
    if (!NewPage()) return 0;
    ui->SetHunterListFlag(0);
    if (g_pGame) {
        g_pGame->SetGameType(GAME_SINGLE);
        g_pGame->huntMode = 0;
    }
    // Fetched before any control is made, so that an empty list already has its default hunter
    // when the name and points are read.
    const CHunterRecord* hunter = Shown();
    CDatabase* database = Database();
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\Campaign.tga")) return 0;
    CStaticText* comments = AddStatic("S_COMMENTS", 767, 218, 970, 596, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;

    // The same rectangle as the model view below; the two have to be changed together.
    ui->SetViewRect(FX(47), FY(186), FX(380), FY(699));
    auto* view = new (std::nothrow) CHunterModelView(p);
    if (!Add(view, view && view->Create("M_HUNTER", FX(47), FY(186), FX(380), FY(699),
                                        "Data\\Art2D\\Interface\\Hunter_lights.j3d")))
        return 0;
    view->SetAnimationFile("Data\\Hunters\\Common\\Anim\\Walk.skl");
    view->SetRotationRange(0.0f, 360.0f);
    view->SetHeightOffset(0.8f);
    view->SetEnabled(1);

    // Direction 0 is used for the left arrows and 1 for the right ones.
    struct tagArrow {
        const char* name;
        int l, t, r, b, direction;
    };
    const auto addArrow = [&](const tagArrow& a) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(a.name, ARROW_FILE, FX(a.l), FY(a.t), FX(a.r), FY(a.b), c[UICOLOR_ARROW],
                                               0, a.direction, nullptr)))
            return 0;
        arrow->SetEnabled(1);
        return 1;
    };
    if (!addArrow({"A_MODEL_LEFT", 307, 718, 331, 759, 0}) || !addArrow({"A_MODEL_RIGHT", 366, 718, 390, 759, 1}))
        return 0;

    const int rank = RankOf(database, hunter);
    auto* level = new (std::nothrow) CButton(p);
    if (!Add(level, level && level->Create("S_SKILL_LEVEL", FX(60), FY(734), FX(291), FY(755), GetHunterRankName(rank),
                                           c[UICOLOR_STATIC_TEXT], c[UICOLOR_STATIC_TEXT], c[UICOLOR_STATIC_TEXT], 1, 255)))
        return 0;
    level->SetEnabled(1);
    Help(level, comments,
         "As you gain more trophies and increase your hunting abilities, your hunting rating will increase.");
    CButton* add = AddButton("B_NEW_CHARACTER", 245, 120, 442, 148, "NEW CHARACTER", 1);
    if (!add) return 0;
    Help(add, comments, "Adds a new character.");
    CButton* del = AddButton("B_DELETE_CHARACTER", 569, 120, 764, 148, "DEL CHARACTER", 1);
    if (!del) return 0;
    Help(del, comments, "Delete this character.");

    auto* name = new (std::nothrow) CInputBox(p);
    if (!Add(name, name && name->Create("I_HUNTER_NAME", FX(433), FY(217), FX(710), FY(241),
                                        hunter ? hunter->name.c_str() : "", 30, c[UICOLOR_INPUT_DISABLED],
                                        c[UICOLOR_INPUT_NON_FOCUSED], c[UICOLOR_INPUT_FOCUSED], 1, 255)))
        return 0;
    name->SetEnabled(1);
    Help(name, comments, "Type the character name you want.");
    if (!addArrow({"A_HUNTER_LEFT", 394, 203, 417, 242, 0}) || !addArrow({"A_HUNTER_RIGHT", 717, 203, 740, 242, 1}))
        return 0;

    auto* total = new (std::nothrow) CNumberText(p);
    // The number gets the address of the points inside the record, not a copy. That address goes
    // stale when the list moves, so ShowCampaignHunter sets it again.
    if (!Add(total, total && total->Create("S_TOTAL_POINTS", FX(573), FY(297), FX(693), FY(319),
                                           hunter ? &hunter->skillPoints : nullptr, c[UICOLOR_SKILL_FOCUSED], 1, 255)))
        return 0;
    total->SetEnabled(1);
    Help(total, comments,
         "These are the total points from your last hunt.  You can use these points to improve your skills for later "
         "hunts. At most you can earn and distribute 300 points between Hardiness, Stealth, Tracking, and Presence");

    for (int i = 0; i < ABILITY_COUNT; ++i) {
        const tagSkillText& skill = HUNTER_SKILL_TEXTS[i];
        // Rows are 26 pixels apart and 21 high: row 0 spans 359 to 380, row 2 spans 411 to 432.
        const int top = 359 + 26 * i, bottom = 380 + 26 * i;
        // The bar joins the page only at the end of the loop, after the up-down control that is
        // given its pointer. Until then this loop owns it, which is why both early exits delete
        // it.
        auto* bar = new (std::nothrow) CSkillButton(p);
        if (!bar || !bar->Create(BarName(skill.upperName).c_str(), FX(442), FY(top), FX(672), FY(bottom), skill.name, 0,
                                 100, 0, nullptr, nullptr, c[UICOLOR_SKILL_DISABLED], c[UICOLOR_SKILL_NON_FOCUSED],
                                 c[UICOLOR_SKILL_FOCUSED], 1, 255)) {
            delete bar;
            return 0;
        }
        bar->SetEnabled(1);
        // A fixed skill is for display: it takes no focus and gets no up-down control.
        if (skill.fixed) bar->SetCanFocus(0);
        Help(bar, comments, skill.help);
        if (!skill.fixed) {
            auto* step = new (std::nothrow) CUpDown(p);
            if (!Add(step, step && step->Create((std::string("S_") + skill.upperName).c_str(), CUpDown::PICTURE_FILE,
                                                FX(676), FY(top), FX(698), FY(bottom), c[UICOLOR_BUTTON_DISABLED],
                                                c[UICOLOR_BUTTON_NON_FOCUSED], c[UICOLOR_BUTTON_FOCUSED], 255, bar))) {
                // The bar is not on the page yet, so nothing else would free it.
                delete bar;
                return 0;
            }
            step->SetEnabled(1);
        }
        if (!Add(bar, 1)) return 0;
    }
    for (int j = 0; j < WEAPON_SKILL_COUNT; ++j) {
        const tagSkillText& skill = WEAPON_SKILL_TEXTS[j];
        auto* bar = new (std::nothrow) CSkillButton(p);
        // Weapon skills have no up-down control, so their bars run on to 696 where the ability
        // bars stop at 672. Like those, they start without value pointers; BindSkillBars connects
        // the bars later.
        if (!Add(bar, bar && bar->Create(BarName(skill.upperName).c_str(), FX(444), FY(525 + 26 * j), FX(696),
                                         FY(546 + 26 * j), skill.name, 0, 100, 0, nullptr, nullptr,
                                         c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED],
                                         c[UICOLOR_BUTTON_FOCUSED], 1, 255)))
            return 0;
        bar->SetCanFocus(0);
        bar->SetEnabled(1);
        Help(bar, comments, skill.help);
    }
    CButton* store = AddButton("B_STORE", 465, 652, 671, 693, "STORE", 1);
    if (!store) return 0;
    Help(store, comments, "Enter the store to buy new equipment.");
    CButton* trophies = AddButton("B_TROPHY_ROOM", 465, 710, 671, 751, "TROPHY ROOM", 1);
    if (!trophies) return 0;
    Help(trophies, comments, "Enter the trophy room to take a look at your personal museum.");
    CButton* next = AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2);
    if (!next) return 0;
    Help(next, comments, "Click here to enter the game.");
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back) return 0;
    Help(back, comments, "Click here to go back to the main menu.");
    if (!AddFade()) return 0;
    p->SetFocus(next);

    // Both boxes are built ahead under groups of their own, and a click only has to make the group
    // active. CreateMessageBox restores the page's group, so neither shows yet.
    if (!ui->CreateMessageBox(p, "DELETE", GROUP_DELETE, 0, 1, "CONFIRMATION",
                              "Do you really want to delete this character?", 0, "YES", "NO"))
        return 0;
    // The limit is spelled out in the text, while AddHunter compares with MAX_HUNTERS; a new limit
    // has to change both. At 95 characters the text keeps the normal box size.
    if (!ui->CreateMessageBox(p, "MAX_HUNTERS", GROUP_MAX_HUNTERS, 0, 1, "CONFIRMATION",
                              "There is a limit of 16 hunters per profile. Please create a new profile or delete some "
                              "hunters.",
                              0, "OK", nullptr))
        return 0;
    // The names come from the prefix and the suffixes in CreateMessageBox. If one changed, the
    // lookup would give null and the hotkey would silently be missing.
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("DELETE_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("DELETE_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    // Comes last because it looks the controls up by name and binds the bars, which were created
    // without values.
    ShowCampaignHunter();
    return 1;
}

// Brings the page in line with the current record. It overwrites the name box with the stored
// name, so typed text is lost unless KeepTypedName ran first.
void CCampaignScreen::ShowCampaignHunter() {
    CControlManager* p = page.get();
    CHunterRecord* hunter = Shown();
    CDatabase* database = Database();
    ShowHunterModel(p, database, hunter);
    const int rank = RankOf(database, hunter);
    if (CControl* level = p->FindControl("S_SKILL_LEVEL")) level->SetText(GetHunterRankName(rank));
    if (CControl* name = p->FindControl("I_HUNTER_NAME")) name->SetText(hunter ? hunter->name.c_str() : "");
    if (auto* total = dynamic_cast<CNumberText*>(p->FindControl("S_TOTAL_POINTS")))
        total->SetValuePointer(hunter ? &hunter->skillPoints : nullptr);
    // New and deleted hunters move the records: the bars reach the hunter anew at each step.
    BindSkillBars(p, hunter, Current);
}

// Writes to whichever hunter is current at the moment of the call. Called after the index has
// moved, it would give the old hunter's name to the new one.
void CCampaignScreen::KeepTypedName() {
    auto* box = dynamic_cast<CInputBox*>(page->FindControl("I_HUNTER_NAME"));
    if (CHunterRecord* hunter = Current(); hunter && box) hunter->name = box->GetText();
}

// The name is stored first because the refresh at the end refills the name box.
void CCampaignScreen::StepShownModel(int forward) {
    KeepTypedName();
    CHunterRecord* hunter = Current();
    CDatabase* database = Database();
    const CHunterProfile* profile = database ? database->GetHunterProfile() : nullptr;
    if (!hunter || !profile) return;
    const int count = static_cast<int>(profile->names.size());
    const int model = StepModel(profile->FindModel(hunter->model.c_str()), count, database->GetHunterModels(), forward);
    // The record keeps the model's name, not its index. The check covers an empty model list,
    // where StepModel returns 0 although there is no entry 0.
    if (model >= 0 && model < count) hunter->model = profile->names[static_cast<size_t>(model)];
    ShowCampaignHunter();
}

void CCampaignScreen::AddHunter() {
    CPlayerProfile* profile = Profile();
    if (!profile) return;
    // At the limit nothing is added and the page is not refilled, so the typed name can stay in
    // its box for now.
    if (static_cast<int>(profile->campaignHunters.size()) >= MAX_HUNTERS) {
        page->SetActiveGroup(GROUP_MAX_HUNTERS);
        page->SetFocus(page->FindControl("MAX_HUNTERS_MSGBOX_B1"));
        return;
    }
    // Must come before the index moves to the new hunter, or the text would go to the wrong
    // record.
    KeepTypedName();
    CHunterRecord hunter;
    InitDefaultHunter(&hunter);
    // Chosen before the record joins the list, so that it is compared only with the other hunters.
    hunter.name = NewHunterName(profile->campaignHunters);
    profile->campaignHunters.push_back(hunter);
    profile->campaignHunter = static_cast<int>(profile->campaignHunters.size()) - 1;
    // The records may have moved: the bars are bound anew before any of them writes.
    ShowCampaignHunter();
    // The name box gets the focus so that the new hunter can be renamed at once.
    page->SetFocus(page->FindControl("I_HUNTER_NAME"));
}

// The typed name was already stored when the question opened, so nothing has to be kept here.
void CCampaignScreen::DeleteShownHunter() {
    CPlayerProfile* profile = Profile();
    if (profile && !profile->campaignHunters.empty()) {
        int index = profile->campaignHunter;
        const int count = static_cast<int>(profile->campaignHunters.size());
        // An index outside the list falls back to the last hunter, which keeps the erase within
        // bounds.
        if (index < 0 || index >= count) index = count - 1;
        profile->campaignHunters.erase(profile->campaignHunters.begin() + index);
        // The index stays on the hunter that moved up, or steps back at the end: of three hunters,
        // deleting index 1 leaves 1, deleting index 2 gives 1. Deleting the only hunter gives -1
        // here, which the next check turns into 0.
        if (profile->campaignHunter >= static_cast<int>(profile->campaignHunters.size()))
            profile->campaignHunter = static_cast<int>(profile->campaignHunters.size()) - 1;
        if (profile->campaignHunter < 0) profile->campaignHunter = 0;
    }
    ShowCampaignHunter();   // an empty list gets its default hunter here
    // Closes the question by going back to the page's own group.
    page->SetActiveGroup(0);
}

// Update runs before the clicks are read. A leaving click only sets the state and starts the fade;
// the new screen is requested in a later part, once FadedOut reports true.
void CCampaignScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    p->Update();
    // A frozen page ignores clicks, so a choice cannot be replaced while the page fades out.
    if (!p->IsFrozen() && p->GetClickedControl()) {
        CPlayerProfile* profile = Profile();
        if (Clicked("B_NEXT")) {
            ui->SetScreenState(STATE_NEXT);
        } else if (Clicked("B_BACK")) {
            ui->SetScreenState(STATE_BACK);
        } else if (Clicked("B_STORE")) {
            ui->SetScreenState(STATE_LEAVING);
            ui->SetNextScreen(SCREEN_STORE);
        } else if (Clicked("B_TROPHY_ROOM")) {
            ui->SetScreenState(STATE_LEAVING);
            ui->SetNextScreen(SCREEN_TROPHY_ROOM);
        } else if (Clicked("A_MODEL_LEFT")) {
            StepShownModel(0);
        } else if (Clicked("A_MODEL_RIGHT")) {
            StepShownModel(1);
        } else if (Clicked("B_NEW_CHARACTER")) {
            AddHunter();
        } else if (Clicked("MAX_HUNTERS_MSGBOX_B1")) {
            p->SetActiveGroup(0);
        } else if (Clicked("B_DELETE_CHARACTER")) {
            // Only opens the question, with the focus on YES. The name is stored now because the
            // deletion may be declined.
            KeepTypedName();
            p->SetActiveGroup(GROUP_DELETE);
            p->SetFocus(p->FindControl("DELETE_MSGBOX_B1"));
        } else if (Clicked("A_HUNTER_RIGHT") || Clicked("A_HUNTER_LEFT")) {
            // Stored before the index moves, so the text stays with the hunter it was typed for.
            KeepTypedName();
            const int count = profile ? static_cast<int>(profile->campaignHunters.size()) : 0;
            if (count > 0) {
                const int forward = Clicked("A_HUNTER_RIGHT");
                profile->campaignHunter = StepHunterIndex(profile->campaignHunter, count, forward);
            }
            ShowCampaignHunter();
        }
        // Shared by the four ways out: the name is kept once more, then the page freezes.
        if (ui->GetScreenState() != STATE_RUNNING) {
            KeepTypedName();
            FreezeAndFade();
        }
    }
    if (!FadedOut()) return;
    const int state = ui->GetScreenState();
    // NEXT and BACK have fixed targets, while the store and the trophy room share STATE_LEAVING
    // and are told apart by the next screen set at the click.
    if (state == STATE_NEXT) ui->SetRequestedScreen(SCREEN_LOCATION);
    else if (state == STATE_BACK) ui->SetRequestedScreen(SCREEN_MAIN_MENU);
    else if (state == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
}

// Handles the delete question after the base class has rendered, so a record is not erased before
// the controls bound to it have finished this frame. It relies on the clicked control from Process
// still being set.
void CCampaignScreen::Render() {
    CScreen::Render();
    if (page->IsFrozen() || !page->GetClickedControl()) return;
    if (Clicked("DELETE_MSGBOX_B1")) DeleteShownHunter();
    else if (Clicked("DELETE_MSGBOX_B2")) page->SetActiveGroup(0);
}
