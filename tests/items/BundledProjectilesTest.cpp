// The bundled compound bow and pump shotgun in a real hunter's hands on the bundled "Moose
// River Flats": the arrow flies frame by frame and sticks in a real moose, the pellets count
// one hit for the animal however many strike.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/AttachmentSet.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/Bow.h"
#include "items/Shotgun.h"
#include "tests/game/WorldFixture.h"

namespace {
// A hunter carrying one bundled weapon, a male moose `distance` units north of him on dry
// ground, and the hunter's eye aimed at the middle of the heights where his model answers.
class BundledProjectiles : public ::testing::Test {
protected:
    void Prepare(const char* item, float distance) {
        ASSERT_TRUE(world.Ok());
        game = world.Game();
        std::atomic<float> progress{0.0f};
        ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
        ASSERT_TRUE(world.MakePlayer());
        world.StartLocalHunt();
        ASSERT_EQ(world.Load("Moose River Flats"), 1);
        OrvelSrand(11);
        record.name = "Tess";
        record.model = "Bob";
        record.items = {item};
        record.selectedItems = {0};
        hunter = new CHunter;
        game->AddAgent(hunter);
        auto dry = [&](float x, float z) {
            const float p[3] = {x, game->GetTerrainHeight(x, z, 0), z};
            return game->FindWaterAt(p, 0.0f) < 0;
        };
        bool found = false;
        float spotX = 0.0f, spotZ = 0.0f;
        for (float x = -3000.0f; x <= 3000.0f && !found; x += 500.0f)
            for (float z = -3000.0f; z <= 3000.0f && !found; z += 500.0f)
                if (dry(x, z) && dry(x, z + distance / 2) && dry(x, z + distance)) {
                    spotX = x;
                    spotZ = z;
                    found = true;
                }
        ASSERT_TRUE(found);
        CHunterSpawn spawn;
        spawn.record = &record;
        spawn.x = spotX;
        spawn.z = spotZ;
        ASSERT_EQ(hunter->CreateHunter(spawn), 1);
        for (int i = 0; i < hunter->GetItemCount(); ++i)
            if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) weapon = static_cast<CWeapon*>(hunter->GetItem(i));
        ASSERT_NE(weapon, nullptr);

        int id = -1;
        CAnimalProfile* profile = world.Db()->GetAnimalProfile("Moose", &id);
        ASSERT_NE(profile, nullptr);
        moose = CreateAnimal(profile->agentType);
        ASSERT_NE(moose, nullptr);
        game->AddAgent(moose);
        CAnimalInitRecord init;
        init.profileId = id;
        init.gender = GENDER_MALE;
        init.sizeFactor = 0.5f;
        init.x = hunter->GetBody()->GetPosition()[0];
        init.z = hunter->GetBody()->GetPosition()[2] + distance;
        ASSERT_EQ(moose->Init(init), 1);

        VectorCopy(eye, hunter->GetBody()->GetPosition());
        eye[1] += 17.0f;
        hunter->SetViewPosition(eye[0], eye[1], eye[2]);
        float at[3];
        ASSERT_TRUE(moose->GetModelInstance()->GetPosition(at));
        COrvelRaycaster* ray = g_pRender->GetRaycaster();
        // Aim at the middle of the heights that meet the moose, so that the shot's spread and
        // drop stay on the animal.
        auto hits = [&](float h, float* distance) {
            float direction[3] = {at[0] - eye[0], at[1] + h - eye[1], at[2] - eye[2]};
            VectorNormalize(direction);
            weapon->SetShotFilter();
            if (!ray->Trace(eye, direction, 1000.0f) || ray->GetHitObjectId() != moose->GetModelHandle()) return false;
            if (distance) *distance = ray->GetHitDistance();
            return true;
        };
        float low = -1.0f, high = -1.0f;
        for (float h = 0.0f; h < 40.0f; h += 1.0f) {
            if (!hits(h, nullptr)) {
                if (low >= 0.0f) break;
                continue;
            }
            if (low < 0.0f) low = h;
            high = h;
        }
        ASSERT_GE(low, 0.0f);
        const float middle = 0.5f * (low + high);
        ASSERT_TRUE(hits(middle, &aimTo));
        float direction[3] = {at[0] - eye[0], at[1] + middle - eye[1], at[2] - eye[2]};
        VectorNormalize(direction);
        hunter->SetViewDirection(direction[0], direction[1], direction[2]);
        weapon->SetRaised();
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            weapon->AdvanceTime(1.0f / 60.0f);
            weapon->Update();
            weapon->UpdateWorld();
            weapon->PostRender();
        }
    }
    CWorldHarness world{KM_GAME_DATA_DIR};
    CGame* game = nullptr;
    CHunterRecord record;
    CHunter* hunter = nullptr;
    CWeapon* weapon = nullptr;
    CAnimal* moose = nullptr;
    float eye[3] = {0, 0, 0};
    float aimTo = 0.0f;   // units from the eye to the moose's model along the aim
};
}  // namespace

TEST_F(BundledProjectiles, TheCompoundBowsArrowFliesAndSticksInTheMoose) {
    Prepare("Compound Bow", 300.0f);
    auto* bow = static_cast<CBow*>(weapon);
    EXPECT_EQ(bow->GetType(-1), ITEM_BOW);
    ASSERT_EQ(bow->Use(0), 1);   // raised at full draw: the arrow goes
    ASSERT_EQ(bow->GetArrows().size(), 1u);
    const int arrow = bow->GetArrows()[0].model;
    for (int i = 0; i < 120 && !bow->GetArrows().empty(); ++i) Frames(1);
    EXPECT_TRUE(bow->GetArrows().empty());
    EXPECT_EQ(moose->GetHitCount(), 1);
    CModelCallback* callback = moose->GetModelInstance()->GetCallback();
    ASSERT_TRUE(IsAttachmentSet(callback));
    bool stuck = false;
    for (const CAttachmentEntry& e : static_cast<CAttachmentSet*>(callback)->GetAttachments()) stuck |= e.handle == arrow;
    EXPECT_TRUE(stuck);
    EXPECT_TRUE(bow->GetStuckArrows().empty());
    EXPECT_FALSE(LogHas("APPLYING ANIMATION BONES ERROR!"));
}

TEST_F(BundledProjectiles, ThePumpShotgunsPelletsCountOneHitAtCloseRange) {
    Prepare("Pump Shotgun 12 Gauge", 120.0f);
    auto* gun = static_cast<CShotgun*>(weapon);
    EXPECT_EQ(gun->GetType(-1), ITEM_SHOTGUN);
    ASSERT_GT(gun->GetPelletCount(), 1);
    ASSERT_EQ(gun->Use(0), 1);
    EXPECT_EQ(moose->GetHitCount(), 1);
    Frames(90);
    // The pump works after the shot, and a reload loads shell by shell.
    EXPECT_EQ(gun->GetLoaded(), gun->GetCapacity() - 1);
    gun->SetAimWanted(0);
    Frames(60);
    gun->Reload();
    ASSERT_EQ(gun->IsReloading(), 1);
    for (int i = 0; i < 600 && gun->IsReloading(); ++i) Frames(1);
    EXPECT_EQ(gun->GetLoaded(), gun->GetCapacity());
    EXPECT_FALSE(LogHas("APPLYING ANIMATION BONES ERROR!"));
}
