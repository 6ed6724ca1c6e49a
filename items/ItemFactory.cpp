#include "items/ItemFactory.h"
#include <new>
#include "data/ItemProfile.h"
#include "items/Item.h"

namespace {
CItem* MakeItemOfType(int type, CHunter* owner) {
    switch (type) {
    case ITEM_HUNTER_HOLDER:
    case ITEM_RECURVE_BOW:
        return nullptr;
    default:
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
        delete item;
        return nullptr;
    }
    return item;
}
