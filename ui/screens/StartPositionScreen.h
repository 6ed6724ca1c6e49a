#pragma once
#include <string>
#include "ui/screens/MenuScreen.h"

// The start point of the hunt, picked on the level map; in a match also the seconds left
// before it begins.
class CStartPositionScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;

    explicit CStartPositionScreen(CUserInterface* ui) : CMenuScreen(ui, 19) {}

    int Create() override;
    void Process() override;

    // "Game will begin in %d seconds." before the match (t < 0), else "Game has begun.".
    static std::string CountdownText(float huntTime);
};
