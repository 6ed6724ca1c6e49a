#pragma once
#include "ui/screens/MenuScreen.h"

class CHunterRecord;

// A hunter's bag of the nine big-game species by sex (count, heaviest, best score), his hunts
// and legal kills; the arrows page through the hunter list in use.
class CStatsScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1;
    static constexpr int VALUE_COUNT = 100, VALUE_HUNTS = 54, VALUE_LEGAL_KILLS = 55;
    static constexpr int SPECIES_COUNT = 9;
    static const char* const SPECIES[SPECIES_COUNT];

    explicit CStatsScreen(CUserInterface* ui) : CMenuScreen(ui, 10) {}

    int Create() override;
    void Process() override;

    // Fills the values and the name from the current hunter; with none nothing changes.
    void FillSpeciesStats();
    // The values of one hunter: cell 6r + 3g + c for species row r, gender g, column c.
    static void CountTrophies(const CHunterRecord& hunter, int values[VALUE_COUNT]);
    const int* GetValues() const { return values; }

private:
    int values[VALUE_COUNT] = {};
};
