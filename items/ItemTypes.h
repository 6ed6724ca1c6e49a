#pragma once
#include "engine/Strings.h"

// Item types: the number kept in an item profile ("Type"), switched on by the item factory
// and named by one table that the profile reader, the factory and the network code share.
enum EItemType : int {
    ITEM_BASE = 0,
    ITEM_WEAPON = 1,
    ITEM_CALL = 2,
    ITEM_SCENT = 3,
    ITEM_SCENT_KILLER = 4,
    ITEM_BINOCS = 5,
    ITEM_COMPASS = 6,
    ITEM_MAP = 7,               // the GPS unit
    ITEM_WATCH = 8,
    ITEM_WIND_DIR = 9,
    ITEM_HUNTER_HOLDER = 10,    // no class of its own
    ITEM_VEHICLE = 11,
    ITEM_TRIPOD = 12,
    ITEM_TREE_STAND = 13,
    ITEM_SCOPE = 14,
    ITEM_RIFLE = 15,
    ITEM_BOLT_RIFLE = 16,
    ITEM_BOW = 17,
    ITEM_CROSSBOW = 18,
    ITEM_RECURVE_BOW = 19,      // no class: recurve bows are profiles of type Bow
    ITEM_SHOTGUN = 20,
    ITEM_MUZZLELOADER = 21,
    ITEM_BLIND = 22,
    ITEM_FOOD = 23,
    ITEM_LEVER_RIFLE = 24,
    ITEM_SINGLE_SHOT_RIFLE = 25,
    ITEM_HORSE = 26,
    ITEM_ELECTRONIC_CALL = 27,
    ITEM_TYPE_COUNT = 28,       // also "no type given" in a fresh profile
};

inline constexpr const char* ITEM_TYPE_NAMES[ITEM_TYPE_COUNT] = {
    "Base", "Weapon", "Call", "Scent", "ScentKiller", "Binocs", "Compass", "Map", "Watch", "WindDir",
    "HunterHolder", "Vehicle", "Tripod", "TreeStand", "Scope", "Rifle", "BoltRifle", "Bow", "Crossbow",
    "RecurveBow", "Shotgun", "Muzzleloader", "Blind", "Food", "LeverRifle", "SingleShotRifle", "Horse",
    "ElectronicCall",
};

// The name of a type, or "" outside the table.
inline const char* GetItemTypeName(int type) {
    return type >= 0 && type < ITEM_TYPE_COUNT ? ITEM_TYPE_NAMES[type] : "";
}

// The type of a name, compared without regard to case; -1 when it is none.
inline int FindItemType(const char* name) {
    if (!name) return -1;
    for (int t = 0; t < ITEM_TYPE_COUNT; ++t) {
        if (StrICmp(ITEM_TYPE_NAMES[t], name) == 0) return t;
    }
    return -1;
}
