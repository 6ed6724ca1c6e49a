#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "ui/screens/Screen.h"

class CProgressBar;

// The loading screen (tips, level loading, connecting): a random hunting tip and a progress
// bar while the main thread sets a hunt up: the level of a single-player hunt or of a host,
// a connection to a server and its level, or the next map of a match. Success fades out to
// the next step of the set-up; a failure shows the error box, whose OK returns to the menus.
class CLoadingScreen : public CScreen {
public:
    static constexpr int TEXT_LINE_MAX = 511;
    static constexpr float REDRAW_STEP = 0.1f;
    static constexpr int REDRAW_PERIOD_MS = 1000;
    static constexpr int STATE_SUCCEEDED = 2;

    explicit CLoadingScreen(CUserInterface* ui) : CScreen(ui, 21) {}

    int Create() override;
    void Process() override;
    int SharesPage() const override { return 0; }
    void OnSwitchFailed(int wanted) override;

    using tagTip = std::vector<std::string>;
    // The tips of "Data\TIPS.txt": runs of non-empty lines; a last tip counts only when the
    // file ends with a line break. Lines longer than TEXT_LINE_MAX are cut; answers how many were.
    static int ParseTips(const char* data, size_t size, std::vector<tagTip>& tips);
    // The tip that a rand() value (0..32767) chooses among count tips.
    static int ChooseTip(int count, int randomValue);
    static std::string JoinTip(const tagTip& tip);   // its lines joined by "\n"

    const std::vector<tagTip>& GetTips() const { return tips; }
    int GetChosenTip() const { return chosenTip; }

private:
    int RunJob(int* sessionResult);   // on the main thread, while the progress thread draws
    void ShowFailure();

    std::vector<tagTip> tips;
    int chosenTip = -1;
    int jobStarted = 0;
    int failureShown = 0;
    CProgressBar* bar = nullptr;
};
