#pragma once
#include "ui/screens/MenuScreen.h"

class CDatabase;
class CListBox;

// The choice of the player profile: select, add under a new name, delete after a question.
class CLoginScreen : public CMenuScreen {
public:
    static constexpr int STATE_SELECTED = 2;

    explicit CLoginScreen(CUserInterface* ui) : CMenuScreen(ui, 1) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // The row selected on entry: with a name from the command line the first row of that
    // name (any case), else row 0; without one the current player's row, else row 0.
    static int FirstRow(CListBox* list, const char* givenName, int currentId);
    // 1 when a typed name may become a new profile: not empty, no profile of it in any case.
    static int CanAdd(CDatabase* database, const char* name);
    // The profile of the selected row leaves the database and the list; the selection stays
    // on the same index, or the last row when that is gone.
    static void DeleteSelected(CListBox* list, CDatabase* database);
    // The screen that follows a selected profile by start mode.
    static int NextScreenOf(int startMode);
};
