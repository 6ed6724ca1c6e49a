#pragma once
#include <string>
#include "ui/screens/MenuScreen.h"

class CDatabase;
class CHunterRecord;
class CTrophyRecord;

// The hunter's trophies one at a time: the model turning in 3-D with its details, a ribbon
// above the species' maximum weight, the awards as trophies of their own, deletion after a
// confirmation, and arrows through the trophies and the hunters of the player.
class CTrophyRoomScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1;
    static constexpr int STATUS_DELETED = 4;
    static constexpr int GROUP_LOAD = 5, GROUP_DELETE = 6;

    explicit CTrophyRoomScreen(CUserInterface* ui) : CMenuScreen(ui, 6) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // Steps from index to the next (previous) trophy that is not deleted; -1 when there is
    // none. With wrap the search goes round the list once.
    static int NextTrophy(const CHunterRecord& hunter, int index, int wrap);
    static int PreviousTrophy(const CHunterRecord& hunter, int index, int wrap);
    static int IsAward(const CTrophyRecord& trophy);
    // "\nMonth day, year hh:mm:ss am" for a plausible date, else nothing.
    static std::string FormatKillDate(const CTrophyRecord& trophy);
    // 1.02 + 0.16 x weight / maximum; a maximum of 0 or less counts as a ratio of 1.
    static float TrophyScale(float weight, float maximum);
    // Heavier than the species' maximum for its sex (an award or an unknown species: never).
    static int HasRibbon(CDatabase* database, const CTrophyRecord& trophy);

    // Marks the trophy deleted and moves to the next one, else to the previous; once a frame.
    int DeleteTrophy(int index);
    void ShowTrophyInfo();
    int GetCurrentTrophy() const { return current; }
    int GetShownCount() const { return shown; }

private:
    int LoadTrophyModels();   // 0 when a progress control cannot be made
    void ShowPage(int reopen);
    void HandleDeleteBox();
    void StepHunter(int forward);
    void ToNewestTrophy();

    int current = -1;
    int shown = 0;
    int deletedThisFrame = 0;
};
