#pragma once
#include <string>
#include "ui/screens/MenuScreen.h"

class CDatabase;
class CGlowImage;
class CHunterRecord;
class CItemProfile;

// The hunter's locker: out of the items he owns, the ones he takes on this trip (one weapon,
// scope, vehicle and compass and eight general items), beside his model, the animals of the
// location and whether the packed vehicle may be used there.
class CLockerScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;
    static constexpr int ITEM_SLOTS = 10, GENERAL_SLOTS = 8;
    static constexpr int GROUP_WARN = 5;
    // Locker item classes.
    enum : int { CLASS_SCOPE = 0, CLASS_WEAPON = 1, CLASS_VEHICLE = 2, CLASS_COMPASS = 3, CLASS_GENERAL = 4, CLASS_COUNT };
    // The packed slot of each class but the general one.
    static const char* const SPECIAL_SLOTS[CLASS_GENERAL];

    explicit CLockerScreen(CUserInterface* ui) : CMenuScreen(ui, 9) {}

    int Create() override;
    void Process() override;

    // The packing rules, on the hunter record alone.
    static int GetLockerItemClass(CDatabase* database, const char* name);
    // 1 when owned item index may be packed beside the packed weapon (always while none is).
    static int FitsSelectedWeapon(CDatabase* database, const CHunterRecord& hunter, int index);
    // Packs owned item index by its class: a special class replaces what its slot held, a
    // weapon then unpacks what no longer fits; a general item only while fewer than eight
    // general entries are packed. 1 when packed.
    static int PackItem(CDatabase* database, CHunterRecord* hunter, int index);
    // The packed list by classes: weapon, scope, general items, vehicle, compass.
    static void SortSelectedItems(CDatabase* database, CHunterRecord* hunter);
    // 0 any vehicle, 1 only vehicles without wheels, 2 none: the level's rule, or none in a
    // multiplayer game whose server bans vehicles.
    static int VehicleRule(int levelRule, int gameType, int serverFlags);
    static int VehicleAllowed(const CItemProfile* vehicle, int rule);
    // The animals of a level with anything to bag, one a line.
    static std::string PreyText(CDatabase* database, int level);

private:
    void AddSelectedItem();
    void RemoveSelectedItem();
    void RefreshPackedSlots();
    void RefreshItemSlots();
    void EmptySlot(CGlowImage* slot);
    int PackedVehicleAllowed();   // the vehicle shown in its slot, 1 when none
    static int VehicleAllowedHere(const CItemProfile* vehicle);
    CGlowImage* FirstSelected(int group, int showing);
    const char* SelectedCategory();

    CControl* lastSlotPress = nullptr;
    float lastSlotPressTime = -10.0f;
    int slotsCutLogged = 0;
};
