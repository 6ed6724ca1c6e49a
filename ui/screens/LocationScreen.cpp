/*
 * Builds and runs the page on which a hunting location and the hunt's options are chosen. Create
 * fills the controls from the database and the player profile, and preselects the stored level or,
 * with random maps on in a multiplayer game, a drawn one. Process carries the selected row into
 * the profile and the comment and bag-limit texts, updates the page, then turns a click into a
 * screen state; the next screen is requested only after the fade has ended. StoreOptions writes
 * the options back when NEXT or BACK leaves directly. Render handles the answers to the disconnect
 * box that Process opens.
 */
#include "ui/screens/LocationScreen.h"
#include <cstdio>
#include <new>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Numbers.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ControlManager.h"
#include "ui/Image.h"
#include "ui/LocationList.h"
#include "ui/ScrollBar.h"
#include "ui/SpinList.h"
#include "ui/StaticText.h"
#include "ui/UpDown.h"
#include "ui/UserInterface.h"

namespace {
constexpr int KEY_Y = 0x15, KEY_N = 0x31;
// Control group of the disconnect box; group 0 is the page itself, and making one of them active
// decides which of the two takes the input.
constexpr int GROUP_BOX = 5;
const char* const NO_COMMENTS = "(could not find comments about this level)";
const char* const NO_PREY = "(could not find prey on this level)";
const char* const BAG_HELP = "These are the animals you can hunt in the selected location.";
// Game-speed choices in the order of the list. They must stay above 0, because StoreOptions
// ignores a selected value of 0 or less.
const int GAME_TIMES[] = {30, 20, 10, 5, 1};

// Null until there is a game, and Profile passes that null on, so callers test both results before
// using them.
CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
CPlayerProfile* Profile() { return Database() ? Database()->GetPlayerProfile() : nullptr; }
int NetMode() { return g_pGame ? g_pGame->GetNetMode() : NET_SINGLE; }

// The preview beside a level file: its last 9 characters ("level.ter") become the name.
std::string Sibling(const char* levelFile, const char* name) {
    std::string path = levelFile ? levelFile : "";
    // "Maps\\level.ter" with "Scrshot.tga" becomes "Maps\\Scrshot.tga". A path shorter than 9
    // characters is kept whole and the name is simply appended.
    if (path.size() >= 9) path.resize(path.size() - 9);
    return path + name;
}
}  // namespace

// Searches the names in order and stops at the first match, so a repeated property counts with its
// first value. A null level or a level without names gives 0, and *value is then left as the
// caller set it.
int CLocationScreen::FindProperty(const CLevelInfo* level, const char* name, const char** value) {
    if (!level || !level->propertyNames) return 0;
    for (int i = 0; i < level->propertyCount; ++i) {
        const char* key = level->propertyNames[i];
        if (key && !StrICmp(key, name)) {
            // A property without a value still counts as found and yields an empty string, so
            // callers may use *value without a null test whenever 1 is returned.
            if (value) *value = level->propertyValues && level->propertyValues[i] ? level->propertyValues[i] : "";
            return 1;
        }
    }
    return 0;
}

std::string CLocationScreen::CommentsOf(const CLevelInfo* level) {
    const char* comments = nullptr;
    // A null level takes this way out too, because FindProperty returns 0 for it;
    // ShowLocationComments relies on that when nothing is selected.
    if (!FindProperty(level, "COMMENTS", &comments)) return NO_COMMENTS;
    return FindProperty(level, "VLT_Custom") ? std::string(comments) : std::string("[Custom Map] ") + comments;
}

std::string CLocationScreen::BagLimitText(const std::vector<CPreyEntry>& prey) {
    if (prey.empty()) return NO_PREY;
    std::string text;
    char number[48];
    for (const CPreyEntry& entry : prey) {
        // An entry with no animal to bag gets no line. If that holds for the whole list the result
        // is empty text, not NO_PREY, which stands for a list without entries.
        if (!entry.males && !entry.females && !entry.eitherSex) continue;
        std::string line = std::string(entry.name) + " - ";
        // An either-sex limit takes precedence: separate male and female counts in the same entry
        // are not shown then.
        if (entry.eitherSex) {
            std::snprintf(number, sizeof(number), "%d either sex", entry.eitherSex);
            line += number;
        } else {
            if (entry.males) {
                std::snprintf(number, sizeof(number), "%d male, ", entry.males);
                line += number;
            }
            if (entry.females) {
                std::snprintf(number, sizeof(number), "%d female, ", entry.females);
                line += number;
            }
            // Cuts the separator left after the last count: "Elk - 2 male, 1 female, " ends at its
            // last comma and becomes "Elk - 2 male, 1 female". Since one of the two counts is
            // nonzero here, that comma exists and the dash after the name is not the one found.
            const size_t cut = line.find_last_of(",-");
            if (cut != std::string::npos) line.resize(cut);
        }
        text += line + "\n";
    }
    return text;
}

std::string CLocationScreen::StartHourCaption(int hour) {
    char text[16];
    // Hours above 12 lose 12, so 17 becomes "5 pm"; noon has its own branch because the
    // subtraction would make it 0.
    if (hour > 12) std::snprintf(text, sizeof(text), "%d pm", hour - 12);
    else if (hour == 12) std::snprintf(text, sizeof(text), "%d pm", 12);
    else std::snprintf(text, sizeof(text), "%d am", hour);
    return text;
}

int CLocationScreen::RandomLevel(const CLevelInfo* levels, int count, int randomValue) {
    if (!levels || count <= 0) return -1;
    // The random number may be negative, so its sign is dropped before the remainder makes it an
    // index: -7 with 5 levels gives 2.
    const int drawn = (randomValue < 0 ? -randomValue : randomValue) % count;
    int r = drawn;
    // Tries count levels at most, wrapping at the end: from 2 of 5 the order is 2, 3, 4, 0, 1. The
    // bound ends the search when all of them are excluded.
    for (int left = count; left > 0; --left) {
        if (!FindProperty(&levels[r], "dont_rand_this_map")) return r;
        r = (r + 1) % count;
    }
    return drawn;
}

int CLocationScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\Location.tga")) return 0;
    // The preview is made before the location list because the list's Create receives the pointer
    // to it.
    auto* preview = new (std::nothrow) CImage(p);
    if (!Add(preview, preview && preview->Create("S_SCREENSHOT", "", FX(511), FY(157), FX(959), FY(487), 0, 0)))
        return 0;
    preview->SetEnabled(1);
    auto* frame = new (std::nothrow) CImage(p);
    if (!Add(frame, frame && frame->Create("S_SCREENSHOT_FRAME", "Data\\Art2D\\Interface\\ScreenshotFrame.tga", FX(511),
                                           FY(157), FX(959), FY(487), 0, 0)))
        return 0;
    frame->SetEnabled(1);
    CStaticText* comments = AddStatic("S_COMMENTS", 57, 394, 405, 612, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!comments) return 0;

    auto* list = new (std::nothrow) CLocationList(p);
    if (!list || !list->Create("L_LOCATIONS", FX(57), FY(154), FX(405), FY(352), c[UICOLOR_LIST_DISABLED],
                               c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], c[UICOLOR_LIST_SEL_NON_FOCUSED],
                               c[UICOLOR_LIST_SEL_FOCUSED], 1, 255, preview)) {
        // The list has not been passed to Add yet, so it is released here by hand.
        delete list;
        return 0;
    }
    CDatabase* database = Database();
    CPlayerProfile* profile = Profile();
    const int levelCount = database ? database->GetLevelCount() : 0;
    for (int i = 0; i < levelCount; ++i) {
        const CLevelInfo* level = database->GetLevel(i);
        if (!level) continue;
        // The item's data is the level's index in the database. Sorting changes the rows but not
        // this number, which is why the code below looks levels up by data and not by row.
        list->AddItem(level->description ? level->description : "", i, Sibling(level->folder, "Scrshot.tga").c_str(),
                      FindProperty(level, "VLT_Custom") ? 0 : 1);
    }
    // Must come before a row is looked up, since a row number found earlier could point to another
    // level after the sort.
    list->Sort();
    const int gameType = g_pGame ? g_pGame->GetGameType() : GAME_SINGLE;
    int row = -1;
    if (gameType == GAME_SINGLE || !profile || !profile->randomMaps) {
        // A stored location outside the present levels is not looked up; the first row is taken
        // instead, as it is when the lookup finds nothing.
        if (profile && profile->location >= 0 && profile->location < levelCount)
            row = list->FindItemByData(profile->location);
        if (row < 0 && list->GetItemCount() > 0) row = 0;
    } else if (levelCount > 0) {
        // RandomLevel indexes from the pointer to level 0, so this call needs the levels to lie
        // one after another in memory.
        row = list->FindItemByData(RandomLevel(database->GetLevel(0), levelCount, OrvelRand()));
    }
    list->SetSelection(row);
    list->SetEnabled(1);
    if (!Add(list, 1)) return 0;
    auto* bar = new (std::nothrow) CScrollBar(p);
    if (!Add(bar, bar && bar->Create("VB_LOCATIONS", FX(449), FY(182), FX(463), FY(316), c[UICOLOR_LIST_DISABLED],
                                     c[UICOLOR_LIST_NON_FOCUSED], c[UICOLOR_LIST_FOCUSED], 255, list)))
        return 0;
    bar->SetEnabled(1);
    if (!AddStatic("S_BAGLIMITS", 57, 658, 405, 747, "", UICOLOR_STATIC_TEXT, 1, 255)) return 0;

    struct tagSpin {
        const char* list;
        int l, t, r, b;
        const char* step;
        int sl, st, sr, sb;
        const char* help;
    };
    const tagSpin spins[] = {
        {"L_START_TIME", 510, 544, 578, 556, "S_START_TIME_SPIN", 585, 537, 605, 556,
         "Choose what time of day to start your hunt."},
        {"L_GAME_TIME", 798, 544, 842, 556, "S_GAME_TIME_SPIN", 848, 537, 868, 556,
         "This sets how fast the game day passes."},
    };
    // The spin list is created before its up/down control, which is given the pointer to the list
    // it steps through.
    for (int s = 0; s < 2; ++s) {
        const tagSpin& sp = spins[s];
        auto* spin = new (std::nothrow) CSpinList(p);
        if (!Add(spin, spin && spin->CreateSpin(sp.list, FX(sp.l), FY(sp.t), FX(sp.r), FY(sp.b),
                                                c[UICOLOR_CHECK_BOX_DISABLED], c[UICOLOR_CHECK_BOX_NON_FOCUSED],
                                                c[UICOLOR_CHECK_BOX_FOCUSED], 1, 255)))
            return 0;
        spin->SetEnabled(1);
        Help(spin, comments, sp.help);
        if (s == 0) {
            // Twelve start hours from 17 down to 6, so the list begins with "5 pm" and ends with
            // "6 am". The data is the hour on the 24-hour clock, the form the profile stores.
            for (int hour = 17; hour >= 6; --hour) spin->AddItem(StartHourCaption(hour).c_str(), hour, 0);
            if (profile) spin->SelectByData(profile->firstDayHour);
        } else {
            for (int value : GAME_TIMES) spin->AddItem(std::to_string(value).c_str(), value, 0);
            // The profile holds the multiplier as a float while the items carry whole numbers,
            // hence the conversion before the search.
            if (profile) spin->SelectByData(FloatToInt(profile->gameTimeMultiplier));
        }
        auto* step = new (std::nothrow) CUpDown(p);
        if (!Add(step, step && step->Create(sp.step, CUpDown::PICTURE_FILE, FX(sp.sl), FY(sp.st), FX(sp.sr),
                                            FY(sp.sb), c[UICOLOR_BUTTON_DISABLED], c[UICOLOR_BUTTON_NON_FOCUSED],
                                            c[UICOLOR_BUTTON_FOCUSED], 255, spin)))
            return 0;
        step->SetEnabled(1);
    }
    struct tagCheck {
        const char* name;
        int top, bottom;
        int checked;
        const char* help;
    };
    // Without a profile the first two boxes start checked and expert mode unchecked.
    const tagCheck checks[] = {
        {"C_SNOW_AND_RAIN", 599, 621, profile ? profile->snowAndRain : 1, "Turn this off if you don't like rainy days."},
        {"C_DANGEROUS_ANIMALS", 647, 669, profile ? profile->dangerousAnimals : 1,
         "Angered grizzly bears and moose can attack the player if this feature is turned on."},
        {"C_EXPERT_HUNTER", 694, 716, profile ? profile->expertMode : 0,
         "Playing in expert mode will provide a greater challenge for the seasoned hunter. And great rewards as well!"},
    };
    for (const tagCheck& ch : checks) {
        auto* box = new (std::nothrow) CCheckBox(p);
        if (!Add(box, box && box->Create(ch.name, FX(662), FY(ch.top), FX(685), FY(ch.bottom), CCheckBox::CHECKED_FILE,
                                         CCheckBox::UNCHECKED_FILE, c[UICOLOR_CHECK_BOX_DISABLED],
                                         c[UICOLOR_CHECK_BOX_NON_FOCUSED], c[UICOLOR_CHECK_BOX_FOCUSED], 0,
                                         ch.checked ? 1 : 0)))
            return 0;
        box->SetEnabled(1);
        Help(box, comments, ch.help);
    }
    CButton* next = AddButton("B_NEXT", 794, 644, 899, 684, "NEXT", 2);
    if (!next || !AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2) || !AddFade()) return 0;
    p->SetFocus(next);
    if (!ui->CreateMessageBox(p, "DISCONNECT", GROUP_BOX, 0, 1, "CONFIRMATION", "", 0, "YES", "NO")) return 0;
    if (auto* yes = dynamic_cast<CButton*>(p->FindControl("DISCONNECT_MSGBOX_B1"))) yes->AddHotkey(KEY_Y);
    if (auto* no = dynamic_cast<CButton*>(p->FindControl("DISCONNECT_MSGBOX_B2"))) no->AddHotkey(KEY_N);
    // Needs the list's selection and S_COMMENTS, so it runs once both exist; the first display
    // then already describes the selected level.
    ShowLocationComments();
    return 1;
}

void CLocationScreen::ShowLocationComments() {
    auto* list = dynamic_cast<CListBox*>(page->FindControl("L_LOCATIONS"));
    CControl* comments = page->FindControl("S_COMMENTS");
    if (!comments) return;
    CDatabase* database = Database();
    const int data = list ? list->GetSelectedData() : -1;
    // The data is checked against the level count before use. No list, no selection or no database
    // leaves level null, and the fallback comment appears.
    const CLevelInfo* level = database && data >= 0 && data < database->GetLevelCount() ? database->GetLevel(data)
                                                                                        : nullptr;
    comments->SetText(CommentsOf(level).c_str());
}

void CLocationScreen::StoreOptions() {
    CPlayerProfile* profile = Profile();
    if (!profile) return;
    // A control that cannot be found returns the profile's present value, so the assignment
    // changes nothing.
    auto value = [&](const char* name, int fallback) {
        CControl* control = page->FindControl(name);
        return control ? control->GetValue() : fallback;
    };
    profile->snowAndRain = value("C_SNOW_AND_RAIN", profile->snowAndRain);
    profile->dangerousAnimals = value("C_DANGEROUS_ANIMALS", profile->dangerousAnimals);
    profile->expertMode = value("C_EXPERT_HUNTER", profile->expertMode);
    // A value the lists do not hold (a command line, an edited profile) leaves them without
    // a selection: the profile keeps its own value then.
    if (auto* hours = dynamic_cast<CListBox*>(page->FindControl("L_START_TIME")); hours && hours->GetSelectedData() >= 0)
        profile->firstDayHour = hours->GetSelectedData();
    if (auto* speed = dynamic_cast<CListBox*>(page->FindControl("L_GAME_TIME")); speed && speed->GetSelectedData() > 0)
        profile->gameTimeMultiplier = static_cast<float>(speed->GetSelectedData());
}

void CLocationScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    auto* list = dynamic_cast<CListBox*>(p->FindControl("L_LOCATIONS"));
    CDatabase* database = Database();
    CPlayerProfile* profile = Profile();
    // Read before Update, so the texts, the profile and a click on NEXT in this pass all refer to
    // the same level.
    const int selected = list ? list->GetSelectedData() : -1;
    if (CControl* next = p->FindControl("B_NEXT")) next->SetEnabled(selected >= 0);
    // Written in each pass, not only on leaving; without a selection the profile gets -1, which
    // Create later answers with the first row.
    if (profile) profile->location = selected;
    std::vector<CPreyEntry> prey;
    if (database && selected >= 0 && selected < database->GetLevelCount()) {
        const int count = database->GetLevelEntryCount(selected);
        for (int j = 0; j < count; ++j) {
            CPreyEntry entry;
            if (database->GetLevelEntry(selected, j, &entry)) prey.push_back(entry);
        }
    }
    ShowLocationComments();
    CControl* comments = p->FindControl("S_COMMENTS");
    if (CControl* bag = p->FindControl("S_BAGLIMITS")) {
        bag->SetText(BagLimitText(prey).c_str());
        Help(bag, comments, BAG_HELP);
    }
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("B_NEXT")) {
            if (selected >= 0) ui->SetScreenState(STATE_NEXT);
        } else if (Clicked("B_BACK")) {
            // Leaving needs no question in single player or without a client. Otherwise the box
            // asks first, and the screen state stays as it is until Render sees the answer.
            if (NetMode() == NET_SINGLE || !g_pGameClient) {
                ui->SetScreenState(STATE_BACK);
            } else {
                if (CControl* text = p->FindControl("DISCONNECT_MSGBOX_TEXT"))
                    text->SetText(g_pGameClient->IsHost()
                                      ? "This will close the server and disconnect all clients. Are you sure you want "
                                        "to disconnect?"
                                      : "This will disconnect from the server. Are you sure you want to disconnect?");
                p->SetActiveGroup(GROUP_BOX);
                // Focus starts on NO, so confirming without moving it keeps the session.
                p->SetFocus(p->FindControl("DISCONNECT_MSGBOX_B2"));
            }
        }
        // Options are stored before the page freezes. Once frozen, the test above keeps this block
        // from running again during the fade.
        if (ui->GetScreenState() == STATE_BACK || ui->GetScreenState() == STATE_NEXT) {
            StoreOptions();
            FreezeAndFade();
        }
    }
    // The state chosen by the click waits here until the fade is over; only then is another screen
    // requested.
    if (!FadedOut()) return;
    const int netMode = NetMode();
    switch (ui->GetScreenState()) {
    // A dedicated server skips the tips and goes straight to the hunt.
    case STATE_NEXT: ui->SetRequestedScreen(netMode == NET_DEDICATED ? SCREEN_HUNT : SCREEN_TIPS); break;
    case STATE_BACK:
        if (netMode != NET_SINGLE) {
            if (ui->GetJobs().stopGame) ui->GetJobs().stopGame();
            ui->SetRequestedScreen(SCREEN_LAUNCH_SERVER);
        } else {
            // Hunt mode 0 came from the campaign screen; another mode, or no game at all, goes
            // back to the quick hunt.
            ui->SetRequestedScreen(g_pGame && g_pGame->GetHuntMode() == 0 ? SCREEN_CAMPAIGN : SCREEN_QUICK_HUNT);
        }
        break;
    case STATE_LEAVING: ui->SetRequestedScreen(ui->GetNextScreen()); break;
    default: break;
    }
}

void CLocationScreen::Render() {
    CControlManager* p = page.get();
    p->DrawOverlays();
    if (p->IsFrozen() || !p->GetClickedControl()) return;
    if (Clicked("DISCONNECT_MSGBOX_B1")) {
        // Closes the box before the fade starts. The state set next is the one Process acts on
        // once the page has faded out, stopping the network game there.
        p->SetActiveGroup(0);
        ui->SetScreenState(STATE_BACK);
        FreezeAndFade();
    } else if (Clicked("DISCONNECT_MSGBOX_B2")) {
        p->SetActiveGroup(0);
    }
}
