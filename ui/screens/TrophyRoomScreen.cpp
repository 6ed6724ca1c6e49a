/*
 * Shows the current hunter's trophies one at a time and lets the player page, switch hunter or
 * delete. Everything hangs on current, an index into the hunter's trophies vector, or -1 when
 * there is none to show; deleted entries stay in the vector and are skipped by status, so indices
 * stay valid. Create picks the newest trophy, loads the trophy models if the database lacks them,
 * then builds the controls. Process turns clicks into a new current and calls ShowTrophyInfo to
 * refill the panel, while Render handles clicks on the delete box that appear during drawing.
 * Leaving takes two steps: a click sets a screen state, and the next screen is requested after the
 * fade.
 */
#include "ui/screens/TrophyRoomScreen.h"
#include <cstdio>
#include <new>
#include "data/AnimalProfile.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Arrow.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/Image.h"
#include "ui/ModelView.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressJob.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

namespace {
const char* const ARROW_FILE = "Data\\Art2D\\Interface\\LR_Arrow.tga";
// Keyboard scan codes, not character codes: the letter Y would be 0x59 in ASCII.
constexpr int KEY_Y = 0x15, KEY_N = 0x31;
constexpr int REDRAW_PERIOD_MS = 100;
constexpr float REDRAW_STEP = 0.05f;
const char* const MONTHS[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
// Indexed by the slot in a trophy's bonuses array, so the order here must match the order in which
// the record stores them. A tenth bonus would also need the loop bound in ShowTrophyInfo raised.
const char* const BONUS_NAMES[9] = {"Scopeless",   "Dangerous animal", "Clean kill",   "Single shot rifle", "Compound bow",
                                    "Crossbow",    "Shotgun shot",     "Recurve bow",  "Muzzleloader"};
// The controls blanked when there is no trophy to show. S_HUNTER_NAME is left out on purpose,
// since the name stays up for a hunter without trophies.
const char* const PANEL_TEXTS[] = {"T_TROPHY_INFO", "S_TYPESEX", "S_WEIGHT", "S_LOCATION",
                                   "S_WEAPON",      "S_SCOPE",   "S_DISTANCE", "S_BONUS"};

// Null when there is no game yet, so callers test the result before using it.
CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
CHunterRecord* Current() { return Database() ? Database()->GetCurrentHunt() : nullptr; }

// An item's nickname when its profile has one, else the name as the record keeps it.
std::string DisplayName(CDatabase* database, const std::string& item) {
    const CItemProfile* profile = database && !item.empty() ? database->GetItemProfile(item.c_str()) : nullptr;
    return profile && !profile->nickname.empty() ? profile->nickname : item;
}
// Gives the index used for the per-sex arrays weightMax and trophyFiles; any gender other than 0
// counts as female.
int GenderOf(const CTrophyRecord& trophy) { return trophy.gender == 0 ? GENDER_MALE : GENDER_FEMALE; }
}  // namespace

// ---------------------------------------------------------------- trophy records

int CTrophyRoomScreen::NextTrophy(const CHunterRecord& hunter, int index, int wrap) {
    // Each pass looks from the entry after index to the end. With wrap a second pass restarts at
    // entry 0 and can come back to the starting entry, so a sole remaining trophy is its own
    // successor. With entries 0 and 2 live and 1 deleted, index 0 gives 2, and index 2 gives 0
    // with wrap but -1 without.
    const int count = static_cast<int>(hunter.trophies.size());
    for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
        ++index;
        while (index >= 0 && index < count && hunter.trophies[static_cast<size_t>(index)].status == STATUS_DELETED)
            ++index;
        if (index >= 0 && index < count) return index;
        index = -1;
    }
    return -1;
}

int CTrophyRoomScreen::PreviousTrophy(const CHunterRecord& hunter, int index, int wrap) {
    const int count = static_cast<int>(hunter.trophies.size());
    for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
        // Passing the list size is the way to ask for the newest trophy, because the search begins
        // one below index. A larger index is pulled back to the size first, so it finds the same
        // entry.
        if (index > count) index = count;
        --index;
        while (index >= 0 && index < count && hunter.trophies[static_cast<size_t>(index)].status == STATUS_DELETED)
            --index;
        if (index >= 0 && index < count) return index;
        index = count;
    }
    return -1;
}

int CTrophyRoomScreen::IsAward(const CTrophyRecord& trophy) {
    // An award has no flag of its own: it is recognised by the text in its species field. Such a
    // record must therefore be tested here before its species is looked up as an animal.
    return !StrICmp(trophy.species.c_str(), "MASTER HUNTER") || !StrICmp(trophy.species.c_str(), "GRAND SLAM");
}

std::string CTrophyRoomScreen::FormatKillDate(const CTrophyRecord& t) {
    // The month check also guards the MONTHS lookup below, which maps 1 to 12 onto entries 0 to
    // 11.
    if (t.year <= 0 || t.month < 1 || t.month > 12 || t.hour >= 24 || t.minute >= 60 || t.second >= 60 || t.day >= 32)
        return "";
    int hour = t.hour;
    const char* half = "am";
    // Hour 12 is already right for pm and stays as it is; 15 becomes 3, so month 5, day 4, year
    // 2003 at 15:05:09 reads "May 4, 2003 03:05:09 pm".
    if (hour >= 12) {
        half = "pm";
        if (hour > 12) hour -= 12;
    }
    char text[96];
    std::snprintf(text, sizeof text, "\n%s %d, %d %02d:%02d:%02d %s", MONTHS[t.month - 1], t.day, t.year, hour, t.minute,
                  t.second, half);
    return text;
}

float CTrophyRoomScreen::TrophyScale(float weight, float maximum) {
    const float ratio = maximum > 0.0f ? weight / maximum : 1.0f;
    // A trophy at half its maximum weight is scaled 0.08 + 1.02 = 1.10, one at the maximum 1.18.
    // Heavier ones go on growing, as the ratio is not capped.
    return 0.16f * ratio + 0.92f + 0.1f;
}

int CTrophyRoomScreen::HasRibbon(CDatabase* database, const CTrophyRecord& trophy) {
    if (IsAward(trophy) || !database) return 0;
    const CAnimalProfile* animal = database->GetAnimalProfile(trophy.species.c_str());
    if (!animal) return 0;
    const float maximum = animal->weightMax[GenderOf(trophy)];
    // The weight must exceed the maximum, not just reach it. A maximum of 0 or less means no limit
    // is known, and then no ribbon is given.
    return maximum > 0.0f && trophy.weight > maximum ? 1 : 0;
}

int CTrophyRoomScreen::DeleteTrophy(int index) {
    CHunterRecord* hunter = Current();
    // The once-a-frame guard matters because Process and Render can both react to the same click
    // on YES. After the first deletion current already names another trophy, which a second call
    // would delete too.
    if (deletedThisFrame || !hunter || index < 0 || index >= static_cast<int>(hunter->trophies.size())) return 0;
    hunter->trophies[static_cast<size_t>(index)].status = STATUS_DELETED;
    // Starting at index - 1 makes the search look at index first, which is now marked deleted, and
    // move on to the next live entry. If nothing follows, the search back from index + 1 does the
    // same downwards. With entries 0, 1 and 2 live, deleting 1 shows 2, and then deleting 2 shows
    // 0. When no entry is left current becomes -1.
    current = NextTrophy(*hunter, index - 1, 0);
    if (current < 0) current = PreviousTrophy(*hunter, index + 1, 1);
    deletedThisFrame = 1;
    ShowTrophyInfo();
    return 1;
}

void CTrophyRoomScreen::ShowTrophyInfo() {
    CHunterRecord* hunter = Current();
    // DeleteTrophy can be called without a page, in which case the record changes but there is
    // nothing to refresh.
    if (!hunter || !page) return;
    CControlManager* p = page.get();
    CDatabase* database = Database();
    const auto set = [&](const char* name, const std::string& text) {
        if (CControl* control = p->FindControl(name)) control->SetText(text.c_str());
    };
    shown = 0;
    int position = 0;
    for (size_t i = 0; i < hunter->trophies.size(); ++i)
        if (hunter->trophies[i].status != STATUS_DELETED) {
            // Deleted entries count neither in the total nor in the position. With entry 1 of
            // three deleted and current at 2, the text is "2 of 2 trophies", not "3 of 3".
            ++shown;
            if (static_cast<int>(i) <= current) ++position;
        }
    set("S_HUNTER_NAME", hunter->name);
    auto* view = dynamic_cast<CModelView*>(p->FindControl("M_TROPHY"));
    if (shown <= 0 || current < 0 || current >= static_cast<int>(hunter->trophies.size())) {
        for (const char* name : PANEL_TEXTS) set(name, "");
        // An empty file name with scale 0 is how this screen asks for no model; the same call
        // serves a species without a trophy file.
        if (view) view->LoadModel("", 0.0f);
        return;
    }
    const CTrophyRecord& t = hunter->trophies[static_cast<size_t>(current)];
    char text[128];
    if (shown > 1) std::snprintf(text, sizeof text, "%d of %d trophies", position, shown);
    else text[0] = 0;
    set("T_TROPHY_INFO", text);
    // Awards leave the function early: they have no weight, weapon or animal profile, so their
    // detail lines are blanked, and they use fixed models at scale 1.
    if (IsAward(t)) {
        const int master = !StrICmp(t.species.c_str(), "MASTER HUNTER");
        set("S_TYPESEX", master ? "Master Hunter" : "Grand Slam");
        for (const char* name : {"S_WEIGHT", "S_LOCATION", "S_WEAPON", "S_SCOPE", "S_DISTANCE"}) set(name, "");
        std::string bonus = master ? "Only hunters who take the time to perfect their skills and hunt responsibly can "
                                     "have the title of Master Hunter."
                                   : "By taking trophies of all male animals in the game, you have completed the "
                                     "Kestrelmark 2003 Grand Slam.";
        set("S_BONUS", bonus + FormatKillDate(t));
        if (view)
            view->LoadModel(master ? "Data\\Art2D\\Interface\\Kestrel_mark.j3d" : "Data\\Art2D\\Interface\\Trophy_Bear.j3d",
                            1.0f);
        return;
    }
    std::snprintf(text, sizeof text, t.gender == 0 ? "%s / Male" : "%s / Female", t.species.c_str());
    set("S_TYPESEX", text);
    std::snprintf(text, sizeof text, "%d pounds", FloatToInt(t.weight));
    set("S_WEIGHT", text);
    set("S_LOCATION", t.location);
    set("S_WEAPON", DisplayName(database, t.weapon));
    set("S_SCOPE", DisplayName(database, t.scope));
    std::snprintf(text, sizeof text, "%d meters", FloatToInt(t.distance));
    set("S_DISTANCE", text);
    std::snprintf(text, sizeof text, "Credits: %d\n", t.credits);
    std::string bonus = text;
    // Slots holding 0 are left out, so the list names only bonuses that have a value. Each line
    // ends in a newline, and the kill date is appended last.
    for (int b = 0; b < 9; ++b)
        if (t.bonuses[b] != 0) {
            std::snprintf(text, sizeof text, "%s: +%d points\n", BONUS_NAMES[b], t.bonuses[b]);
            bonus += text;
        }
    set("S_BONUS", bonus + FormatKillDate(t));
    if (!view) return;
    const CAnimalProfile* animal = database ? database->GetAnimalProfile(t.species.c_str()) : nullptr;
    const int gender = GenderOf(t);
    if (animal && !animal->trophyFiles[gender].empty())
        view->LoadModel(animal->trophyFiles[gender].c_str(), TrophyScale(t.weight, animal->weightMax[gender]));
    else
        view->LoadModel("", 0.0f);
}

// ---------------------------------------------------------------- page

void CTrophyRoomScreen::ShowPage(int reopen) {
    // Draws the page and presents it three times, then draws it once more. With reopen 0 the last
    // frame is ended but not presented and no scene is open on return; with reopen 1 it is
    // presented and a new scene is begun for the caller.
    CControlManager* p = page.get();
    for (int i = 0; i < 3; ++i) {
        p->ApplyGroup();
        p->Update();
        p->DrawOverlays();
        if (g_pRender) {
            g_pRender->EndScene();
            g_pRender->PresentFrame();
            g_pRender->BeginScene(1);
        }
    }
    p->ApplyGroup();
    p->Update();
    p->DrawOverlays();
    if (!g_pRender) return;
    g_pRender->EndScene();
    // After the load the frame that asked for the screen goes on drawing.
    if (reopen) {
        g_pRender->PresentFrame();
        g_pRender->BeginScene(1);
    }
}

int CTrophyRoomScreen::LoadTrophyModels() {
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    CDatabase* database = Database();
    // Runs before Create adds the background and buttons, so the page holds just this box and its
    // bars while loading. The box belongs to GROUP_LOAD, which must be active for it to be shown
    // by itself.
    if (!ui->CreateMessageBox(p, "LOAD", GROUP_LOAD, 0, 0, nullptr, "Loading trophy models, please wait...", 0, nullptr,
                              nullptr))
        return 0;
    p->SetActiveGroup(GROUP_LOAD);
    ShowPage(0);
    // Two bars lie on top of each other: this one is always full and serves as the track, and the
    // next, inset by 2 at each side, shows the real progress.
    auto* frame = new (std::nothrow) CProgressBar(p);
    if (!Add(frame, frame && frame->Create("P_PROGRESS_BG", 1.0f, FX(288), FX(738), FY(433), FX(6), FY(16), nullptr,
                                           nullptr, &c[UICOLOR_SPLASH_PROGRESS_BG]),
             1))
        return 0;
    auto* bar = new (std::nothrow) CProgressBar(p);
    if (!Add(bar, bar && bar->Create("P_PROGRESS", 0.0f, FX(290), FX(736), FY(433), FX(6), FY(12), nullptr, nullptr,
                                     &c[UICOLOR_SPLASH_PROGRESS_FG]),
             1))
        return 0;
    CProgressJob job(ui, REDRAW_PERIOD_MS, REDRAW_STEP, [p, bar](float value) {
        bar->SetValue(value);
        CProgressJob::DrawPage(p);
    });
    // The loader reports through this atomic float while the job's callback above moves the bar
    // and redraws the page.
    std::atomic<float>* progress = ui->GetProgress();
    if (g_pLog) g_pLog->Normal(">>> Loading trophy models...");
    job.Run([database, progress] {
        if (database) database->LoadTrophyModels(progress);
        return 1;
    });
    if (g_pLog) g_pLog->Normal("*** Trophy models loaded.");
    // Fill the bar before the closing frames, so that they show a finished load whatever value the
    // callback last received.
    bar->SetValue(1.0f);
    ShowPage(1);
    p->SetActiveGroup(0);
    return 1;
}

int CTrophyRoomScreen::Create() {
    CHunterRecord* hunter = Current();
    current = hunter ? PreviousTrophy(*hunter, static_cast<int>(hunter->trophies.size()), 1) : -1;
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    CDatabase* database = Database();
    // The models belong to the database, so later visits skip the load while it still has them. A
    // failed load screen makes Create fail as well.
    if (database && !database->HasTrophyModels() && !LoadTrophyModels()) return 0;

    if (!AddBackground("Data\\Art2D\\Interface\\TrophyRoom.tga")) return 0;
    // Each button is made only if the one before succeeded, so the single test of back covers all
    // three.
    CButton* remove = AddButton("B_DELETE", 116, 670, 320, 714, "DELETE TROPHY", 1);
    CButton* stats = remove ? AddButton("B_STATS", 382, 670, 587, 714, "STATISTICS", 1) : nullptr;
    CButton* back = stats ? AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2) : nullptr;
    if (!back) return 0;
    const struct {
        const char* name;
        int l, t, r, b, centred;
    } texts[] = {{"S_HUNTER_NAME", 370, 149, 650, 171, 1}, {"S_TYPESEX", 127, 197, 491, 214, 1},
                 {"S_WEIGHT", 127, 237, 491, 256, 1},      {"S_LOCATION", 127, 229, 491, 349, 1},
                 {"S_WEAPON", 127, 323, 491, 341, 1},      {"S_SCOPE", 127, 363, 491, 383, 1},
                 {"S_DISTANCE", 127, 407, 491, 425, 1},    {"S_BONUS", 127, 477, 491, 623, 0}};
    for (const auto& t : texts) {
        // The texts start empty; ShowTrophyInfo finds them by name at the end of Create, so a name
        // changed here must change there and in PANEL_TEXTS too.
        CStaticText* text = AddStatic(t.name, t.l, t.t, t.r, t.b, "", UICOLOR_STATIC_TEXT, 1, 255);
        if (!text) return 0;
        text->SetCenteredVertically(t.centred);
        text->SetCenteredHorizontally(t.centred);
    }
    const struct {
        const char* name;
        float l, t, r, b;
        int direction;
    } arrows[] = {{"A_HUNTER_LEFT", FX(333), FY(137), FX(355), FY(176), 0},
                  {"A_HUNTER_RIGHT", FX(668), 0.17861799895763397f, FX(690), FY(176), 1},
                  {"A_TROPHY_LEFT", FX(683), FY(645), FX(705), FY(683), 0},
                  {"A_TROPHY_RIGHT", FX(743), 0.8409387469291687f, FX(764), FY(683), 1}};
    for (const auto& a : arrows) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(a.name, ARROW_FILE, a.l, a.t, a.r, a.b, c[UICOLOR_ARROW], 0, a.direction,
                                               nullptr)))
            return 0;
        arrow->SetEnabled(1);
    }
    // The same rectangle is given to the model view below; change both together.
    ui->SetViewRect(FX(516), FY(194), FX(1001), FY(625));
    auto* view = new (std::nothrow) CModelView(p);
    if (!Add(view, view && view->Create("M_TROPHY", FX(516), FY(194), FX(1001), FY(625),
                                        "Data\\Art2D\\Interface\\Trophy_lights.j3d")))
        return 0;
    CStaticText* info = AddStatic("T_TROPHY_INFO", 528, 584, 984, 624, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!info) return 0;
    info->SetEnabled(1);
    info->SetCenteredVertically(1);
    info->SetCenteredHorizontally(1);
    // This text and the ribbon overlap the model's rectangle, so both are marked for the overlay
    // pass.
    info->SetOverlay(1);
    auto* ribbon = new (std::nothrow) CImage(p);
    if (!Add(ribbon, ribbon && ribbon->Create("I_RIBBON", "Data\\Art2D\\Interface\\Ribbon.tga", FX(885), FY(510), FX(1003),
                                              FY(623), 255, 0)))
        return 0;
    ribbon->SetOverlay(1);
    // Hidden until Process has checked the current trophy with HasRibbon.
    ribbon->SetVisible(0);
    if (!AddFade()) return 0;
    if (!ui->CreateMessageBox(p, "DELETE", GROUP_DELETE, 0, 1, "CONFIRMATION", "Do you really want to delete this trophy?",
                              0, "YES", "NO"))
        return 0;
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("DELETE_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("DELETE_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    p->SetActiveGroup(0);
    // BACK gets the focus at the start, not the delete button.
    p->SetFocus(back);
    p->EnsureFocus();
    ShowTrophyInfo();
    return 1;
}

void CTrophyRoomScreen::ToNewestTrophy() {
    CHunterRecord* hunter = Current();
    current = hunter ? PreviousTrophy(*hunter, static_cast<int>(hunter->trophies.size()), 1) : -1;
}

void CTrophyRoomScreen::StepHunter(int forward) {
    CDatabase* database = Database();
    CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    if (!profile) return;
    const int quick = ui->GetHunterListFlag() == 1;
    const int count = static_cast<int>(quick ? profile->quickHunters.size() : profile->campaignHunters.size());
    // A reference into the player profile, so stepping changes the player's selected hunter itself
    // and not just what this screen shows.
    int& index = quick ? profile->quickHunter : profile->campaignHunter;
    // One hunter or none: nothing to step to.
    if (count <= 1) return;
    // Wraps at both ends and also brings an index outside the list back into it. With three
    // hunters, forward from 2 gives 0 and back from 0 gives 2; an index of -1 goes to 0 forward
    // and to 2 back.
    if (forward) index = index + 1 >= count || index < 0 ? 0 : index + 1;
    else index = index <= 0 || index >= count ? count - 1 : index - 1;
    // The old current indexed the previous hunter's list, so it has to be chosen again after the
    // switch.
    ToNewestTrophy();
}

// Called from both Process and Render. Either answer closes the box by returning to group 0, and
// NO changes nothing else.
void CTrophyRoomScreen::HandleDeleteBox() {
    if (Clicked("DELETE_MSGBOX_B1")) {
        DeleteTrophy(current);
        page->SetActiveGroup(0);
    } else if (Clicked("DELETE_MSGBOX_B2")) {
        page->SetActiveGroup(0);
    }
}

void CTrophyRoomScreen::Process() {
    CControlManager* p = page.get();
    // Allows one deletion again. The flag must last until Render has run, so it is cleared here
    // and not after the click is handled.
    deletedThisFrame = 0;
    EnterWithFade();
    CHunterRecord* hunter = Current();
    const CTrophyRecord* trophy =
        hunter && current >= 0 && current < static_cast<int>(hunter->trophies.size())
            ? &hunter->trophies[static_cast<size_t>(current)]
            : nullptr;
    // This is what keeps awards from being deleted, since DeleteTrophy accepts any valid index. It
    // is set before Update so that the button's state is right when input is read.
    if (CControl* remove = p->FindControl("B_DELETE")) remove->SetEnabled(trophy && !IsAward(*trophy));
    if (CControl* ribbon = p->FindControl("I_RIBBON")) ribbon->SetVisible(trophy && HasRibbon(Database(), *trophy));
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("B_BACK")) {
            ui->SetScreenState(STATE_BACK);
        } else if (Clicked("B_STATS")) {
            ui->SetNextScreen(SCREEN_STATS);
            ui->SetScreenState(STATE_LEAVING);
        } else if (Clicked("B_DELETE")) {
            p->SetActiveGroup(GROUP_DELETE);
            // Move the focus to NO, so that confirming without choosing does not delete the
            // trophy.
            if (CControl* yes = p->FindControl("DELETE_MSGBOX_B1")) yes->SetFocused(0);
            if (CControl* no = p->FindControl("DELETE_MSGBOX_B2")) p->SetFocus(no);
        } else if (Clicked("DELETE_MSGBOX_B1") || Clicked("DELETE_MSGBOX_B2")) {
            HandleDeleteBox();
        } else if (Clicked("A_HUNTER_RIGHT") || Clicked("A_HUNTER_LEFT")) {
            // These step the other way round from the trophy arrows.
            StepHunter(Clicked("A_HUNTER_LEFT"));
            ShowTrophyInfo();
        } else if (Clicked("A_TROPHY_RIGHT") || Clicked("A_TROPHY_LEFT")) {
            if (hunter) {
                current = Clicked("A_TROPHY_RIGHT") ? NextTrophy(*hunter, current, 1) : PreviousTrophy(*hunter, current, 1);
            }
            ShowTrophyInfo();
        }
        // A state other than running means a button asked to leave. Freezing the page keeps later
        // clicks out of the block above, so the choice cannot change during the fade.
        if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
    }
    if (!FadedOut()) return;
    const int state = ui->GetScreenState();
    // BACK returns to the menu of the current hunt mode: campaign for mode 0, quick hunt for the
    // others or when there is no game.
    if (state == STATE_BACK)
        ui->SetRequestedScreen(g_pGame && g_pGame->GetHuntMode() == 0 ? SCREEN_CAMPAIGN : SCREEN_QUICK_HUNT);
    else if (state == STATE_LEAVING)
        ui->SetRequestedScreen(ui->GetNextScreen());
}

void CTrophyRoomScreen::Render() {
    page->DrawOverlays();
    // The box's hot keys are noticed in the overlay pass.
    if (!page->IsFrozen() && page->GetClickedControl()) HandleDeleteBox();
}
