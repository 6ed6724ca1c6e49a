#pragma once
#include <vector>
#include "ui/screens/MenuScreen.h"

class CHunterRecord;
class CItemProfile;

// The hunter's shop: the unowned items of a category one at a time in 3-D with their price,
// bought with the hunter's credits; the owned items of the category beside, sold back at the
// same price.
class CStoreScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1;
    static constexpr int SLOT_COUNT = 10;

    explicit CStoreScreen(CUserInterface* ui) : CMenuScreen(ui, 7) {}

    int Create() override;
    void Process() override;

    // An item's price, for buying and selling: its cost to the nearest integer. -1 for a cost
    // below 0 or not finite (a damaged profile): such an item is not offered and sells for 0.
    static int Price(const CItemProfile& profile);
    // Sells owned item index: its price to the credits, the item and its packed entries gone,
    // the other packed entries still naming their items. 0 when it has no profile.
    static int SellItem(CHunterRecord* hunter, int index);
    const std::vector<const CItemProfile*>& GetOffer() const { return offer; }
    int GetOfferIndex() const { return offerIndex; }

private:
    void RefreshSlots();
    void RefreshOffer();
    void SellSelected();
    const char* SelectedCategory();

    std::vector<const CItemProfile*> offer;
    int offerIndex = 0;
    CControl* lastSlotPress = nullptr;
    float lastSlotPressTime = -10.0f;
};
