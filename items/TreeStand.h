#pragma once
#include "items/Tripod.h"

// A stand set up only at a tree of the level model that offers a "treestand" node, found by a
// ray along the hunter's view within 120 units; otherwise it behaves as the tripod.
class CTreeStand : public CTripod {
public:
    explicit CTreeStand(CHunter* owner) : CTripod(owner) {}

    int GetType(int level) override { return level < 0 || level == 3 ? ITEM_TREE_STAND : CTripod::GetType(level); }

protected:
    int SetUp() override;
    const char* RetrieveMessage() const override { return "You must be near the tree stand to retrieve it"; }
};
