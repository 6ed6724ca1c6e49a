#pragma once
#include "items/Item.h"

struct CPhysicsState;

// The base of the items a hunter gets into or onto: the vehicle kind (vehicle, horse; type 11
// at level 2) and the stand kind (tripod, blind, tree stand; type 12 at level 2). Never made
// by the factory on its own. While the hunter sits in one, the hunter's code hands his body
// to it through the nine operations after the item ones.
class CHunterHolder : public CItem {
public:
    explicit CHunterHolder(CHunter* owner) : CItem(owner) {}

    // Item operations the holder base replaces.
    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_HUNTER_HOLDER : CItem::GetType(level); }
    // Starts at the owner's start point (0, 0 for a remote player's hunter) on the terrain,
    // raised by HeightAdjust, facing 180.
    int Init(CItemProfile* profile, int index) override;
    int Update() override { return 1; }   // a holder does not raise and lower
    // Follows the owner's body while he sits in this holder.
    int UpdateWorld() override;
    float* GetPlacedPosition() override { return position; }

    // Holder operations, in slot order.
    virtual float GetHeading() { return heading; }
    virtual void GetPhysicsSettings(CPhysicsState* state) { (void)state; }   // the occupant's movement record
    virtual void UpdateControl() {}                                         // per frame, after the hunter's input
    virtual int OnEnter() { return 1; }
    virtual void OnLeave() {}
    virtual int CanUseItems() { return 0; }     // nonzero: the occupant may use his items
    virtual int IsPlaced() = 0;
    // Copies position and heading out; answers the address of the heading out.
    virtual float* GetPositionAndHeading(float positionOut[3], float* headingOut) {
        for (int i = 0; i < 3; ++i) positionOut[i] = position[i];
        *headingOut = heading;
        return headingOut;
    }
    virtual int AllowsWalking() { return 0; }   // nonzero: the occupant still walks by his own input

    // Whether the seated hunter casts a shadow: never with HunterWithoutShadow, always without
    // a model, else as the holder's model does.
    int IsHunterShadowVisible();

protected:
    float position[3] = {0.0f, 0.0f, 0.0f};
    float heading = 0.0f;                       // degrees
    COrvelModelInstance* modelInstance = nullptr;
};
