#pragma once
#include "ui/screens/Screen.h"

// The credits: the text of "Data\Credits.txt" scrolls through a window of the page; the end
// of the text or BACK fades out to the main menu.
class CCreditsScreen : public CScreen {
public:
    explicit CCreditsScreen(CUserInterface* ui) : CScreen(ui, 16) {}

    int Create() override;
    void Process() override;
};
