/*
 * Turns a profile into a ready item in two steps: MakeItemOfType picks the class from the
 * profile's type number, then CreateItem runs Init on the new object. Init is virtual and reaches
 * the derived class only once construction is complete, which is why it is a separate call. The
 * caller gets either a fully initialised item or null, never one whose Init failed.
 */
#include "items/ItemFactory.h"
#include <new>
#include "data/ItemProfile.h"
#include "items/Binocs.h"
#include "items/Blind.h"
#include "items/BoltRifle.h"
#include "items/Bow.h"
#include "items/Call.h"
#include "items/Compass.h"
#include "items/Crossbow.h"
#include "items/ElectronicCall.h"
#include "items/Food.h"
#include "items/Horse.h"
#include "items/Item.h"
#include "items/LeverRifle.h"
#include "items/Map.h"
#include "items/Muzzleloader.h"
#include "items/Rifle.h"
#include "items/Scent.h"
#include "items/ScentKiller.h"
#include "items/Scope.h"
#include "items/Shotgun.h"
#include "items/SingleShotRifle.h"
#include "items/TreeStand.h"
#include "items/Tripod.h"
#include "items/Vehicle.h"
#include "items/Watch.h"
#include "items/Weapon.h"
#include "items/WindDir.h"

namespace {
CItem* MakeItemOfType(int type, CHunter* owner) {
    switch (type) {
    // These two lie inside the valid range, so without their own case they would fall to the
    // default and come out as plain items.
    case ITEM_HUNTER_HOLDER:
    case ITEM_RECURVE_BOW:
        return nullptr;
    case ITEM_WEAPON:
        // With nothrow, a failed allocation gives null instead of an exception, and CreateItem
        // passes that on as an ordinary failure.
        return new (std::nothrow) CWeapon(owner);
    case ITEM_SCOPE:
        return new (std::nothrow) CScope(owner);
    case ITEM_RIFLE:
        return new (std::nothrow) CRifle(owner);
    case ITEM_BOLT_RIFLE:
        return new (std::nothrow) CBoltRifle(owner);
    case ITEM_LEVER_RIFLE:
        return new (std::nothrow) CLeverRifle(owner);
    case ITEM_SINGLE_SHOT_RIFLE:
        return new (std::nothrow) CSingleShotRifle(owner);
    case ITEM_SHOTGUN:
        return new (std::nothrow) CShotgun(owner);
    case ITEM_MUZZLELOADER:
        return new (std::nothrow) CMuzzleloader(owner);
    case ITEM_BOW:
        return new (std::nothrow) CBow(owner);
    case ITEM_CROSSBOW:
        return new (std::nothrow) CCrossbow(owner);
    case ITEM_BINOCS:
        return new (std::nothrow) CBinocs(owner);
    case ITEM_CALL:
        return new (std::nothrow) CCall(owner);
    case ITEM_SCENT:
        return new (std::nothrow) CScent(owner);
    case ITEM_SCENT_KILLER:
        return new (std::nothrow) CScentKiller(owner);
    case ITEM_FOOD:
        return new (std::nothrow) CFood(owner);
    case ITEM_ELECTRONIC_CALL:
        return new (std::nothrow) CElectronicCall(owner);
    case ITEM_TRIPOD:
        return new (std::nothrow) CTripod(owner);
    case ITEM_TREE_STAND:
        return new (std::nothrow) CTreeStand(owner);
    case ITEM_BLIND:
        return new (std::nothrow) CBlind(owner);
    case ITEM_COMPASS:
        return new (std::nothrow) CCompass(owner);
    case ITEM_MAP:
        return new (std::nothrow) CMap(owner);
    case ITEM_VEHICLE:
        return new (std::nothrow) CVehicle(owner);
    case ITEM_HORSE:
        return new (std::nothrow) CHorse(owner);
    case ITEM_WATCH:
        return new (std::nothrow) CWatch(owner);
    case ITEM_WIND_DIR:
        return new (std::nothrow) CWindDir(owner);
    default:
        // Every other number in range has a case above, so only ITEM_BASE (0) becomes a plain
        // CItem here. A profile still holding ITEM_TYPE_COUNT (28) fails the range test and gives
        // null, as does -1.
        if (type < 0 || type >= ITEM_TYPE_COUNT) return nullptr;
        // The classes of the remaining types are made as plain items, so that a hunter
        // who carries them is still created.
        return new (std::nothrow) CItem(owner);
    }
}
}  // namespace

CItem* CreateItem(CItemProfile* profile, int index, CHunter* owner) {
    if (!profile) return nullptr;
    CItem* item = MakeItemOfType(profile->type, owner);
    if (!item) return nullptr;
    if (!item->Init(profile, index)) {
        // The virtual destructor lets this delete through CItem* run the derived class's cleanup,
        // which must therefore cope with an Init that stopped halfway.
        delete item;
        return nullptr;
    }
    return item;
}
