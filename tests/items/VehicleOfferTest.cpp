// The action key and the offer: with the ATV and the horse both within reach, the hunter turning
// between them, a press does what the HUD showed in the frame before it, even when the scan of
// the press's own frame has put the other one in its place; an offer gone out of reach since
// does nothing and is withdrawn.
#include <cmath>
#include <cstring>
#include <string>
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "items/StateBytes.h"
#include "items/Vehicle.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
constexpr int KEY_ACTION = 11;   // the action key (digit 0)

class VehicleOffer : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        ASSERT_TRUE(hunt.FindLevelGround(200.0f, &x, &z));
    }
    void TearDown() override {
        if (h) game->RemoveAgent(h->GetId());
    }
    // A hunter with the ATV 5 m east of him and the horse 5 m north, on dry level ground.
    void Start() {
        if (h) game->RemoveAgent(h->GetId());
        h = Spawn({"ATV", "Horse"}, x, z, 0.0f);
        ASSERT_NE(h, nullptr);
        atv = horse = nullptr;
        for (int i = 0; i < h->GetItemCount(); ++i) {
            if (h->GetItem(i)->GetType(-1) == ITEM_HORSE) horse = h->GetItem(i);
            else if (h->GetItem(i)->GetType(-1) == ITEM_VEHICLE) atv = h->GetItem(i);
        }
        ASSERT_NE(atv, nullptr);
        ASSERT_NE(horse, nullptr);
        Park(horse, x, z + 50.0f);
        Park(atv, x + 50.0f, z);
        CPhysicsBody* body = h->GetBody();
        for (int i = 0; i < 30 && !body->IsOnGround(); ++i) body->Step(1.0f / 30.0f);
        ASSERT_TRUE(body->IsOnGround());
        Think(h);   // the keys start as held
    }
    // Puts a holder at (px, pz) on the ground, as its state would.
    void Park(CItem* item, float px, float pz) {
        auto* block = static_cast<unsigned char*>(FastAlloc(CVehicle::STATE_SIZE));
        std::memset(block, 0, CVehicle::STATE_SIZE);
        WriteStateFloat(block, px);
        WriteStateFloat(block + 4, game->GetTerrainHeight(px, pz, 0));
        WriteStateFloat(block + 8, pz);
        WriteStateFloat(block + 12, 180.0f);
        ASSERT_EQ(item->SetNetState(block, CVehicle::STATE_SIZE), 1);
        item->UpdateWorld();
    }
    // Which of the two the hunter's view takes in; the next think scans for an offer again.
    void Look(int seesAtv, int seesHorse) {
        atv->GetModel()->SetVisibleFlag(seesAtv);
        horse->GetModel()->SetVisibleFlag(seesHorse);
        h->actionScanTimer = -1.0f;
    }
    // A think with the action key going down, and one with it released.
    void Press() {
        input->SetKey(KEY_ACTION, 1);
        Think(h);
        input->SetKey(KEY_ACTION, 0);
        Think(h);
    }
    std::string Offer() const {
        if (h->action != HUNTER_ACTION_DRIVE) return h->action == HUNTER_ACTION_NONE ? "none" : "other";
        return h->GetItem(h->actionTarget) == atv ? "ATV" : h->GetItem(h->actionTarget) == horse ? "Horse" : "?";
    }
    std::string Seat() const { return !h->GetHolder() ? "none" : h->GetHolder() == atv ? "ATV" : "Horse"; }

    CHunter* h = nullptr;
    CItem* atv = nullptr;
    CItem* horse = nullptr;
    float x = 0.0f, z = 0.0f;
};
}  // namespace

TEST_F(VehicleOffer, APressDoesWhatWasShownTheFrameBefore) {
    const struct Row {
        const char* what;
        int before[2];       // in view (ATV, horse) for the frame before the press
        const char* shown;   // the offer then
        int during[2];       // in view on the press's frame
        bool atvDriven;      // the ATV goes out of reach before the press
        const char* seat;
    } rows[] = {
        {"shown the ATV, the horse comes into view as he presses", {1, 0}, "ATV", {0, 1}, false, "ATV"},
        {"shown the horse, the ATV comes into view as he presses", {0, 1}, "Horse", {1, 0}, false, "Horse"},
        {"shown the ATV, which is out of reach by the press", {1, 1}, "ATV", {1, 1}, true, "none"},
        {"shown nothing, the ATV comes into view as he presses", {0, 0}, "none", {1, 0}, false, "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Start();
        Look(r.before[0], r.before[1]);
        Think(h);
        ASSERT_EQ(Offer(), r.shown);
        if (r.atvDriven) Park(atv, x + 400.0f, z);
        Look(r.during[0], r.during[1]);
        Press();
        EXPECT_EQ(Seat(), r.seat);
        if (r.atvDriven) {
            EXPECT_EQ(Offer(), "none") << "an offer gone out of reach is withdrawn, not swapped";
        }
        if (h->GetHolder()) {
            EXPECT_EQ(h->GetHolder()->IsActive(), 1);
        }
    }
}

// What the press of the frame before showed, the next press does: the offer put up on the
// frame of a press that did nothing is taken by the press after it; getting off is offered
// and done the same way.
TEST_F(VehicleOffer, TheOfferOfAPressThatDidNothingIsTheNextPresss) {
    Start();
    Look(0, 0);
    Think(h);
    Look(1, 0);
    Press();
    ASSERT_EQ(Seat(), "none");
    ASSERT_EQ(Offer(), "ATV");
    Press();
    ASSERT_EQ(Seat(), "ATV");
    Think(h);
    ASSERT_EQ(h->action, HUNTER_ACTION_STOP_DRIVING);
    Press();
    EXPECT_EQ(Seat(), "none");
    EXPECT_EQ(atv->IsActive(), 0);
}
