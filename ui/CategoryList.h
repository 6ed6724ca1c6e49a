#pragma once
#include "ui/ListBox.h"

class CDatabase;

// The one-line category chooser of the store and the locker: a list that draws only its
// selected row, centred, and steps round its rows with the arrow keys or its two arrows.
// Every step goes through SetSelection, so the owning screen sees the list clicked.
class CCategoryList : public CListBox {
public:
    explicit CCategoryList(CControlManager* container) : CListBox(container) {}

    int GetType() override { return CONTROL_CATEGORY_LIST; }
    void Draw() override;
    int SelectPrevious() override;   // from the first row or none: the last; 0 without rows
    int SelectNext() override;       // from the last row: the first; from none: the first

    // One row per item category of the database (any case, spelled as by the lowest item id),
    // sorted without regard to case; nothing selected.
    void Fill(const CDatabase* database);

private:
    // Previous (Up, Left and their keypad keys) and next (Down, Right, keypad 5, 2 and 6).
    int keyNow[2] = {1, 1};
    int keyBefore[2] = {1, 1};
};
