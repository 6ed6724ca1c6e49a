#pragma once
#include "ui/screens/Screen.h"

// A menu screen shown by its page picture only: the pointer and the quit box come from the
// manager, so the player can always leave. The menu screens proper replace it one by one.
class CPlaceholderScreen : public CScreen {
public:
    CPlaceholderScreen(CUserInterface* ui, int id) : CScreen(ui, id) {}

    int Create() override;
    void Process() override;

    static const char* PictureOf(int id);   // the page picture of a screen id; null for none
};
