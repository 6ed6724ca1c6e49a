/*
 * Tallies a hunter's trophies into one flat array and shows it as a table. Create gives each
 * number control the address of its cell, and nothing here passes it a figure later, so paging to
 * another hunter only has to refill the array and set the name. Process moves the index in the
 * player profile, then has FillSpeciesStats read the current hunter back from the database.
 * Leaving goes through the screen state and the fade.
 */
#include "ui/screens/StatsScreen.h"
#include <cstdio>
#include <new>
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/Numbers.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "ui/Arrow.h"
#include "ui/Button.h"
#include "ui/ControlManager.h"
#include "ui/NumberText.h"
#include "ui/StaticText.h"
#include "ui/UserInterface.h"

// The position in this table is the row number in the values and on the page. Trophies are matched
// by these names without regard to case, so a changed spelling would drop them from the tally.
const char* const CStatsScreen::SPECIES[SPECIES_COUNT] = {
    "bighorn", "black bear", "brown bear", "caribou", "elk", "moose", "mountain goat", "mountain lion", "wolf",
};

namespace {
const char* const ARROW_FILE = "Data\\Art2D\\Interface\\LR_Arrow.tga";
CDatabase* Database() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }
// Widths and left edges of a gender's three columns.
const int COLUMN_LEFT[2] = {236, 603};
// Offsets are added to the gender's left edge: the third female column starts at 603 + 220 = 823
// and, being 100 wide, ends at 923.
const int COLUMN_OFFSET[3] = {0, 134, 220};
const int COLUMN_WIDTH[3] = {118, 70, 100};
}  // namespace

// Clears the output, then goes through all trophies once per species and gender. The species names
// differ, so a trophy matches one pair at most and is counted once among the legal kills; a
// species outside the table adds nothing.
void CStatsScreen::CountTrophies(const CHunterRecord& hunter, int out[VALUE_COUNT]) {
    for (int i = 0; i < VALUE_COUNT; ++i) out[i] = 0;
    for (int r = 0; r < SPECIES_COUNT; ++r)
        for (int g = 0; g < 2; ++g) {
            // Female elk, row 4 and gender 1, start at cell 27. The last cell used is 48 + 3 + 2 =
            // 53, just below VALUE_HUNTS; a tenth species would overwrite the totals.
            const int b = 6 * r + 3 * g;
            for (const CTrophyRecord& t : hunter.trophies) {
                // Skips trophies with status 1, of the other gender or of another species. Gender
                // 0 belongs to the first group and any other value to the second.
                if (t.status == 1 || (g == 0) != (t.gender == 0) || StrICmp(t.species.c_str(), SPECIES[r])) continue;
                ++out[b];
                // Compares with the whole number already stored, not with the exact weight of the
                // earlier trophy.
                if (static_cast<float>(out[b + 1]) < t.weight) out[b + 1] = FloatToInt(t.weight);
                // The score is the credits plus all bonuses: 120 credits with bonuses of 10 and 5
                // make 135. The best score starts at 0, so a negative one is never stored.
                int score = t.credits;
                for (int bonus : t.bonuses) score += bonus;
                if (out[b + 2] < score) out[b + 2] = score;
                ++out[VALUE_LEGAL_KILLS];
            }
        }
    out[VALUE_HUNTS] = hunter.hunts;
}

int CStatsScreen::Create() {
    if (!NewPage()) return 0;
    CControlManager* p = page.get();
    const tagUIColor* c = UIColorTable;
    if (!AddBackground("Data\\Art2D\\Interface\\Stats.tga")) return 0;
    // The control receives a pointer into the values member, not a figure, so the array has to
    // stay in place while the page exists.
    const auto addNumber = [&](const char* name, int l, int t, int r, int b, const int* value) {
        auto* number = new (std::nothrow) CNumberText(p);
        if (!Add(number, number && number->Create(name, FX(l), FY(t), FX(r), FY(b), value, c[UICOLOR_SKILL_FOCUSED], 1,
                                                  255)))
            return 0;
        number->SetEnabled(1);
        return 1;
    };
    char name[32];
    for (int r = 0; r < SPECIES_COUNT; ++r)
        for (int g = 0; g < 2; ++g)
            for (int col = 0; col < 3; ++col) {
                std::snprintf(name, sizeof name, g == 0 ? "T_MALE_%d_%d" : "T_FEMALE_%d_%d", r, col);
                const int left = COLUMN_LEFT[g] + COLUMN_OFFSET[col];
                // Rows are 42 pixels apart and 21 high: row 3 runs from 424 to 445.
                if (!addNumber(name, left, 298 + 42 * r, left + COLUMN_WIDTH[col], 319 + 42 * r,
                               &values[6 * r + 3 * g + col]))
                    return 0;
            }
    if (!addNumber("T_NUMBEROFHUNTS", 285, 677, 353, 697, &values[VALUE_HUNTS]) ||
        !addNumber("T_LEGAL_KILLS", 285, 715, 353, 735, &values[VALUE_LEGAL_KILLS]))
        return 0;
    struct tagArrow {
        const char* name;
        int l, t, r, b, direction;
    };
    const tagArrow arrows[] = {{"A_HUNTER_LEFT", 329, 146, 347, 181, 0}, {"A_HUNTER_RIGHT", 675, 146, 694, 181, 1}};
    for (const tagArrow& a : arrows) {
        auto* arrow = new (std::nothrow) CArrow(p);
        if (!Add(arrow, arrow && arrow->Create(a.name, ARROW_FILE, FX(a.l), FY(a.t), FX(a.r), FY(a.b), c[UICOLOR_ARROW], 0,
                                               a.direction, nullptr)))
            return 0;
        arrow->SetEnabled(1);
    }
    CStaticText* hunterName = AddStatic("S_HUNTER_NAME", 368, 162, 656, 173, "", UICOLOR_STATIC_TEXT, 1, 255);
    if (!hunterName) return 0;
    hunterName->SetCenteredVertically(1);
    hunterName->SetCenteredHorizontally(1);
    CButton* back = AddButton("B_BACK", 840, 710, 946, 751, "BACK", 2);
    if (!back || !AddFade()) return 0;
    p->SetFocus(back);
    // Comes last because the name control must already exist to be found and filled.
    FillSpeciesStats();
    return 1;
}

void CStatsScreen::FillSpeciesStats() {
    CDatabase* database = Database();
    const CHunterRecord* hunter = database ? database->GetCurrentHunt() : nullptr;
    if (!hunter) return;
    if (CControl* name = page->FindControl("S_HUNTER_NAME")) name->SetText(hunter->name.c_str());
    CountTrophies(*hunter, values);
}

void CStatsScreen::Process() {
    CControlManager* p = page.get();
    EnterWithFade();
    p->Update();
    if (!p->IsFrozen() && p->GetClickedControl()) {
        if (Clicked("A_HUNTER_RIGHT") || Clicked("A_HUNTER_LEFT")) {
            CDatabase* database = Database();
            CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
            if (profile) {
                const int quick = ui->GetHunterListFlag() == 1;
                const int count = static_cast<int>(quick ? profile->quickHunters.size() : profile->campaignHunters.size());
                // A reference into the profile, so the step below changes the player's chosen
                // hunter itself and not just what this screen shows.
                int& index = quick ? profile->quickHunter : profile->campaignHunter;
                // An empty list has nothing to page through.
                if (count > 0) {
                    // Wraps at both ends and repairs an index outside the list. With 3 hunters,
                    // right from 2 gives 0 and left from 0 gives 2; a stray 7 becomes 0 or 2.
                    if (Clicked("A_HUNTER_RIGHT")) index = index + 1 >= count || index < 0 ? 0 : index + 1;
                    else index = index <= 0 || index >= count ? count - 1 : index - 1;
                }
            }
            FillSpeciesStats();
        } else if (Clicked("B_BACK")) {
            ui->SetScreenState(STATE_BACK);
        }
        // Paging leaves the state at STATE_RUNNING, so only a click that leaves the screen starts
        // the fade.
        if (ui->GetScreenState() != STATE_RUNNING) FreezeAndFade();
    }
    if (!FadedOut()) return;
    const int state = ui->GetScreenState();
    if (state == STATE_BACK) ui->SetRequestedScreen(SCREEN_TROPHY_ROOM);
    else if (state == STATE_LEAVING) ui->SetRequestedScreen(ui->GetNextScreen());
}
