#pragma once
#include "ui/screens/MenuScreen.h"

class CDatabase;
class CPlayerProfile;

// The choice among the five ready-made hunters of the quick hunt: name, walking model,
// skills (read only) and description.
class CQuickHuntScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;

    explicit CQuickHuntScreen(CUserInterface* ui) : CMenuScreen(ui, 4) {}

    int Create() override;
    void Process() override;

    // Binds the controls to the current quick-hunt hunter; with none the panel is empty and
    // NEXT disabled.
    void ShowQuickHunter();
    // The selection index stepped by one, wrapping at both ends of a list of count hunters.
    static int Step(int index, int count, int forward);
};
