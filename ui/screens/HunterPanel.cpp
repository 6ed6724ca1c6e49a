/*
 * Puts one hunter's model and skill figures on a page, whose controls are found by name. The bars
 * start from the hunter passed in, then work through callbacks that ask for the current hunter
 * again, so no pointer into the hunter list is kept. A control that is absent or of another type
 * is passed over, and the rest is still filled.
 */
#include "ui/screens/HunterPanel.h"
#include <string>
#include "data/Database.h"
#include "engine/Numbers.h"
#include "ui/ControlManager.h"
#include "ui/HunterModelView.h"
#include "ui/SkillButton.h"
#include "ui/screens/HunterSkills.h"

namespace {
// Turns a stored fraction into the points a bar shows: 0.25 becomes 25.
int Points(float value) { return FloatToInt(value * 100.0f); }
}   // namespace

void ShowHunterModel(CControlManager* page, CDatabase* database, const CHunterRecord* hunter) {
    auto* view = dynamic_cast<CHunterModelView*>(page->FindControl("M_HUNTER"));
    if (!view) return;
    const CHunterProfile* profile = database ? database->GetHunterProfile() : nullptr;
    if (hunter && profile && !profile->folders.empty()) {
        int model = profile->FindModel(hunter->model.c_str());
        // Index 0 exists here because the folder list was found non-empty above.
        if (model < 0 || model >= static_cast<int>(profile->folders.size())) model = 0;
        view->LoadModel((profile->folders[static_cast<size_t>(model)] + "\\model.j3d").c_str(), 0.8f);
    } else {
        view->LoadModel("", 0.8f);
    }
}

void BindSkillBars(CControlManager* page, const CHunterRecord* hunter, CHunterRecord* (*current)()) {
    for (int i = 0; i < ABILITY_COUNT; ++i) {
        auto* bar = dynamic_cast<CSkillButton*>(
            page->FindControl((std::string("B_") + HUNTER_SKILL_TEXTS[i].upperName).c_str()));
        if (!bar) continue;
        // The lambdas capture by value, since they outlive this loop and its index.
        bar->SetPoints(
            hunter ? Points(hunter->abilities[i]) : 0,
            CSkillButton::PoolSource([current] { return current() ? &current()->skillPoints : nullptr; }),
            CSkillButton::ValueSource([current, i] { return current() ? &current()->abilities[i] : nullptr; }));
    }
    for (int j = 0; j < WEAPON_SKILL_COUNT; ++j) {
        auto* bar = dynamic_cast<CSkillButton*>(
            page->FindControl((std::string("B_") + WEAPON_SKILL_TEXTS[j].upperName).c_str()));
        if (!bar) continue;
        // The empty pool source gives weapon bars no skill points to draw on.
        bar->SetPoints(
            hunter ? Points(hunter->weaponSkills[j]) : 0, CSkillButton::PoolSource(),
            CSkillButton::ValueSource([current, j] { return current() ? &current()->weaponSkills[j] : nullptr; }));
    }
}

int StepHunterIndex(int index, int count, int forward) {
    // With three hunters, forward from 2 gives 0 and back from 0 gives 2. An empty list also gives
    // 0, so the result is no valid subscript there.
    if (count <= 0) return 0;
    if (forward) return index + 1 >= count || index < 0 ? 0 : index + 1;
    return index <= 0 || index >= count ? count - 1 : index - 1;
}
