#pragma once
#include "ui/screens/MenuScreen.h"

class CDatabase;

// The hub of the menus: the five ways into the game, the current profile's name (renamed in
// place), back to the profile choice, and quit.
class CMainMenuScreen : public CMenuScreen {
public:
    explicit CMainMenuScreen(CUserInterface* ui) : CMenuScreen(ui, 2) {}

    int Create() override;
    void Process() override;

    // The current player takes the typed name (cleaned) unless it is empty or a profile of
    // that name exists in any case (the current one included). 1 when renamed.
    static int Rename(CDatabase* database, const char* typed);
};
