#pragma once
#include <string>
#include <vector>
#include "ui/screens/MenuScreen.h"

class CHunterProfile;
class CHunterRecord;
struct CDatabaseModelLists;

// The roster of the player's campaign hunters: one shown at a time with its name, model,
// rank and skills; new and deleted hunters, the unspent points spent on the skills, and the
// roads to the store, the trophy room and the hunt.
class CCampaignScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;
    static constexpr int GROUP_DELETE = 5, GROUP_MAX_HUNTERS = 6;
    static constexpr int MAX_HUNTERS = 16;

    explicit CCampaignScreen(CUserInterface* ui) : CMenuScreen(ui, 5) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // Binds the controls to the current campaign hunter.
    void ShowCampaignHunter();

    // "Hunter", else "Hunter %d" with the first number no hunter of the list has (any case).
    static std::string NewHunterName(const std::vector<CHunterRecord>& hunters);
    static int IsHunterNameUsed(const std::vector<CHunterRecord>& hunters, const char* name);
    // The next model (forward) or the previous one from index, wrapping, whose loaded entry is
    // not null; after one full turn without one, index itself (0 when it lies outside).
    static int StepModel(int index, int modelCount, const CDatabaseModelLists* loaded, int forward);

private:
    CHunterRecord* Shown() const;   // the selected campaign hunter, made when the list is empty
    void KeepTypedName();           // the name box's text becomes the shown hunter's name
    void StepShownModel(int forward);
    void AddHunter();
    void DeleteShownHunter();
};
