#pragma once
#include <string>
#include "data/ConfigBlock.h"
#include "ui/screens/MenuScreen.h"

class COrvelConfig;
class CControlEx;

// The player's controls and the performance and audio settings on three tabs. Gamma, master
// and music volume follow the controls at once; the rest is handed to the engine when the
// player leaves with BACK and says YES, and saved only after every step succeeded.
class CSettingsScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1;
    static constexpr int GROUP_LOAD = 5, GROUP_ERROR = 6, GROUP_APPLY = 7;
    enum : int { TAB_CONTROLS = 0, TAB_VIDEO = 1, TAB_AUDIO = 2 };

    explicit CSettingsScreen(CUserInterface* ui) : CMenuScreen(ui, 3) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // The performance panel shows the settings block (gamma excepted).
    void RefreshVideoSettings();
    // Hands the changed groups to the engine; a failed group is restored from the backup.
    // 1 when every step succeeded and both settings files were written.
    int Apply();
    int GetTab() const { return tab; }
    const CConfigBlock& GetBackup() const { return backup; }

private:
    void ShowTab();
    void PreviewGammaAndVolume();
    void ShowWaitBox(const char* text);
    void ResumeAfterWait();
    int ApplyTextures(COrvelConfig* config);
    void RestorePointer();

    int tab = TAB_CONTROLS;
    std::string boxAnswer;   // a box button its hotkey clicked in the overlay pass
    CConfigBlock backup{};
    CControlEx* controls = nullptr;
    CControlEx* sound = nullptr;
    CControlEx* video = nullptr;
};
