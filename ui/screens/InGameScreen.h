#pragma once
#include "ui/screens/Screen.h"

// The box a hunt opens over itself (quit this hunt, a hunting-rule warning, the end of the
// day): one or two buttons, each leading to its screen (15 leaves the hunt, 14 goes on).
// The game client fills the texts and keys in before it opens the screen.
class CInGameScreen : public CScreen {
public:
    explicit CInGameScreen(CUserInterface* ui) : CScreen(ui, 18) {}

    int Create() override;
    void Process() override;
    void Render() override;

private:
    void CheckClick();
};
