#pragma once
#include "items/Tripod.h"

// A hide set up like the tripod: inside it the hunter walks about crouched, never running,
// with his items, and no seated pose is applied. He counts as inside until he leaves.
class CBlind : public CTripod {
public:
    explicit CBlind(CHunter* owner) : CTripod(owner) {}

    int GetType(int level) override { return level < 0 || level == 3 ? ITEM_BLIND : CTripod::GetType(level); }
    int Init(CItemProfile* profile, int index) override { return CItem::Init(profile, index); }
    int UpdateWorld() override { return 1; }
    void GetPhysicsSettings(CPhysicsState* state) override;   // no sliding on slopes
    void UpdateControl() override;                            // crouched, not running
    int AllowsWalking() override { return 1; }

protected:
    int SetUp() override;
    const char* RetrieveMessage() const override { return "You must be near the blind to retrieve it"; }
    void ApplyPhysicsSettings(CPhysicsState* state) override { CBlind::GetPhysicsSettings(state); }
};
