// The bundled horse and ATV under a real hunter on the bundled "Moose River Flats": both are
// made from their profiles, stay on the ground while ridden or driven, seat the rider at the
// saddle, and let him off within reach to get on again.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Systems.h"
#include "game/PhysicsBody.h"
#include "items/Horse.h"
#include "tests/game/WorldFixture.h"

namespace {
// Thirty steps make a second, so the 20 frames of a ride last about 0.67 s and the ATV's 60
// settling frames 2 s.
constexpr float kDt = 1.0f / 30.0f;

// Steps the item alone, in the order time, state, world placement. The hunter and the rest of the
// game are not advanced, so what changes between two calls comes from the item.
void Frame(CItem* item) {
    item->AdvanceTime(kDt);
    item->Update();
    item->UpdateWorld();
}

class BundledRide : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body but still runs TearDown. General files, player,
    // hunt and level must be in place before the hunter, whose spot is read from the loaded
    // terrain.
    void SetUp() override {
        ASSERT_TRUE(world.Ok());
        game = world.Game();
        std::atomic<float> progress{0.0f};
        ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
        ASSERT_TRUE(world.MakePlayer());
        world.StartLocalHunt();
        ASSERT_EQ(world.Load("Moose River Flats"), 1);
        game->SetMatchTime(1.0f);
        OrvelSrand(5);
        record.name = "Rae";
        record.model = "Bob";
        record.items = {"Horse", "ATV"};
        record.selectedItems = {0, 1};
        hunter = new CHunter;
        game->AddAgent(hunter);
        // Dry ground for the hunter and 5 m east of him, where both stand.
        auto dry = [&](float x, float z) {
            // The point is put at ground height before the water is asked for; a negative index
            // means that no water was found there.
            const float p[3] = {x, game->GetTerrainHeight(x, z, 0), z};
            return game->FindWaterAt(p, 0.0f) < 0;
        };
        float x = 0.0f, z = 0.0f;
        bool found = false;
        // Tries up to 25 x 25 spots, 250 units apart, and takes the first whose three test points
        // are dry. At 10 units to the metre, i + 50 is the 5 m to the east. Setting found ends
        // both loops, so x and z keep that spot.
        for (float i = -3000.0f; i <= 3000.0f && !found; i += 250.0f)
            for (float k = -3000.0f; k <= 3000.0f && !found; k += 250.0f)
                if (dry(i, k) && dry(i + 50.0f, k) && dry(i + 25.0f, k - 25.0f)) x = i, z = k, found = true;
        ASSERT_TRUE(found);
        CHunterSpawn spawn;
        spawn.record = &record;
        spawn.x = x;
        spawn.z = z;
        ASSERT_EQ(hunter->CreateHunter(spawn), 1);
        // The indices are looked up by type instead of taken from the order in the record. An item
        // that was not made leaves its index at -1, which the two checks below report.
        for (int i = 0; i < hunter->GetItemCount(); ++i) {
            if (hunter->GetItem(i)->GetType(-1) == ITEM_HORSE) horse = i;
            if (hunter->GetItem(i)->GetType(-1) == ITEM_VEHICLE) atv = i;
        }
        ASSERT_GE(horse, 0) << "the bundled horse is made";
        ASSERT_GE(atv, 0) << "the bundled ATV is made";
    }
    // Runs after a failed SetUp too, when game may still be null. The agents go while the world
    // member still exists, since members are destroyed after TearDown.
    void TearDown() override {
        if (game) game->RemoveAllAgents();
    }
    float Ground(const float* p) const { return game->GetTerrainHeight(p[0], p[2], 0); }
    // Gets on item n, rides a few frames, gets off; checks the way.
    void RideAndGetOff(int n) {
        CItem* item = hunter->GetItem(n);
        // The cast is unchecked and is used for the horse as well as the ATV, so n must name an
        // item that is a CVehicle.
        auto* holder = static_cast<CVehicle*>(item);
        const float adjust = item->GetProfile()->Get(ITEM_HEIGHT_ADJUST);
        // DoAction takes no arguments: the action and the item's index must be set on the hunter
        // before the call.
        hunter->action = HUNTER_ACTION_DRIVE;
        hunter->actionTarget = n;
        ASSERT_EQ(hunter->DoAction(), 1);
        ASSERT_EQ(hunter->GetHolder(), item);
        for (int i = 0; i < 20; ++i) Frame(item);
        const float* at = item->GetPlacedPosition();
        ASSERT_NE(at, nullptr);
        EXPECT_NEAR(at[1], Ground(at) + adjust, 0.5f) << "on the ground while ridden, not at the rider's eye";
        EXPECT_EQ(holder->GetLastQueries(), holder->GetLastReleases());
        // Copied before the rider gets off, so that the distance below is measured from where the
        // item stood during the ride, whatever DoAction does to the position behind the pointer.
        const float placed[3] = {at[0], at[1], at[2]};
        hunter->action = HUNTER_ACTION_STOP_DRIVING;
        ASSERT_EQ(hunter->DoAction(), 1);
        const float* me = hunter->GetBody()->GetPosition();
        const float dx = me[0] - placed[0], dz = me[2] - placed[2];
        // The profile's radius is in metres and positions are in units of a tenth of that, hence
        // the 10.
        const float radius = item->GetProfile()->Get(ITEM_RADIUS) * 10.0f;
        // Squared distances on the ground plane, with height left out: 6400 is 80 units squared.
        // Getting off 30 east and 40 north gives 2500, which is within reach, and outside a body
        // of radius 2 m, whose square is 400.
        EXPECT_LT(dx * dx + dz * dz, 6400.0f) << "off within reach of getting on again";
        EXPECT_GT(dx * dx + dz * dz, radius * radius) << "off outside its body";
    }

    CWorldHarness world{KM_GAME_DATA_DIR};
    CGame* game = nullptr;
    CHunterRecord record;
    CHunter* hunter = nullptr;
    int horse = -1, atv = -1;
};
}  // namespace

// Checks the nodes, bones and frame counts of the model and its animations before the ride, which
// comes last because it moves the hunter and the horse.
TEST_F(BundledRide, TheHorseSeatsItsRiderAtTheSaddleAndItsGaitsReachEveryHoofFrame) {
    CItem* item = hunter->GetItem(horse);
    COrvelModelInstance* model = item->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->GetNodePosition("@Hunter", nullptr, nullptr));
    ASSERT_NE(model->GetSkeleton(), nullptr);
    EXPECT_GE(model->GetSkeleton()->FindBone("Neck"), 0);
    EXPECT_GE(model->GetSkeleton()->FindBone("Head"), 0);
    // The walk's hoofs fall at 32 of its cycle and the trot's at 24.
    const CItemProfile* p = item->GetProfile();
    // Goes from the animation's name in the profile to its handle and then to the loaded resource.
    // A missing resource counts as 0 frames, so it fails the comparisons below instead of
    // crashing.
    auto frames = [&](int c) {
        COrvelResource* r = g_pRender->GetResourceObject(g_pRender->GetResourceByName(p->tpAnims[c].c_str()));
        return r ? r->GetCount() : 0;
    };
    // Strictly greater, because frames count from 0: reaching frame 32 takes at least 33 frames.
    EXPECT_GT(frames(ITEM_TPANIM_WALK), 32);
    EXPECT_GT(frames(ITEM_TPANIM_TROT), 24);
    EXPECT_GT(frames(ITEM_TPANIM_RUN), 5);
    EXPECT_LT(p->Get(ITEM_PITCH_MIN), 0.0f) << "the rider can look down";
    EXPECT_GT(p->Get(ITEM_PITCH_MAX), 0.0f) << "and up";
    RideAndGetOff(horse);
}

TEST_F(BundledRide, TheAtvStandsOnItsWheelsAndLetsItsDriverOffWithinReach) {
    CItem* item = hunter->GetItem(atv);
    auto* atvItem = static_cast<CVehicle*>(item);
    // The wheels are measured after two seconds without a driver, so this checks the ATV standing
    // by itself; the ride follows afterwards.
    for (int i = 0; i < 60; ++i) Frame(item);
    const float radius = item->GetProfile()->Get(ITEM_WHEEL_RADIUS);
    for (int w = 0; w < CVehicle::WHEEL_COUNT; ++w) {
        float at[3];
        ASSERT_TRUE(atvItem->GetWheel(w)->GetPosition(at));
        // The ground is taken under the wheel's own x and z, so a slope does not spoil the result.
        // The wheel radius is compared with the height as it stands, without the factor of 10 that
        // the body radius needs.
        EXPECT_NEAR(at[1] - Ground(at), radius, 0.75f) << "wheel " << w << " touches the ground";
    }
    RideAndGetOff(atv);
}
