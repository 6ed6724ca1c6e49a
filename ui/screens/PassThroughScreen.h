#pragma once
#include "ui/screens/MenuScreen.h"

class CDatabase;
class CHunterRecord;

// The locker (9), trophy room (6), launch server (12) and lobby (20) shown by their page
// picture with only the roads through them: NEXT and BACK where the screen has them, the
// pointer and the quit box from the manager.
class CPassThroughScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;

    CPassThroughScreen(CUserInterface* ui, int id) : CMenuScreen(ui, id) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // With no weapon packed, packs the first owned firearm (by its item type) and answers its
    // owned index; -1 when a weapon is packed already or the hunter owns no firearm.
    static int PackFirstFirearm(CDatabase* database, CHunterRecord* hunter);
    static int IsWeaponType(int type);
    static int IsFirearmType(int type);

private:
    void Leave(int state);
    void LeaveForward();
    void LeaveBack();
    int StartHosting();   // the session start of the launch page; 0 on success
};
