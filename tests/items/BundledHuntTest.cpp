// The bundled bolt-action rifle in a real hunter's hands, fired at a real moose on the bundled
// "Moose River Flats": the hunter is made with it, the shot reaches the animal's own hit, and
// the rifle's shot animation works the bolt and throws the case.
#include <gtest/gtest.h>
#include <atomic>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/HunterRecord.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/Weapon.h"
#include "tests/game/WorldFixture.h"

TEST(BundledHunt, TheBoltActionRifleShootsAMoose) {
    CWorldHarness world(KM_GAME_DATA_DIR);
    ASSERT_TRUE(world.Ok());
    CGame* game = world.Game();
    std::atomic<float> progress{0.0f};
    ASSERT_EQ(game->LoadGeneralFiles(&progress), 1);
    ASSERT_TRUE(world.MakePlayer());
    world.StartLocalHunt();
    ASSERT_EQ(world.Load("Moose River Flats"), 1);
    OrvelSrand(11);

    CHunterRecord record;
    record.name = "Tess";
    record.model = "Bob";
    record.items = {"Bolt-Action .30-06"};
    record.selectedItems = {0};
    auto* hunter = new CHunter;
    game->AddAgent(hunter);
    // A dry stretch of ground: the hunter and, 300 units north, the moose.
    auto dry = [&](float x, float z) {
        const float p[3] = {x, game->GetTerrainHeight(x, z, 0), z};
        return game->FindWaterAt(p, 0.0f) < 0;
    };
    float spotX = 0.0f, spotZ = 0.0f;
    bool found = false;
    for (float x = -3000.0f; x <= 3000.0f && !found; x += 500.0f)
        for (float z = -3000.0f; z <= 3000.0f && !found; z += 500.0f)
            if (dry(x, z) && dry(x, z + 150.0f) && dry(x, z + 300.0f)) {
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
    CWeapon* rifle = nullptr;
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (hunter->GetItem(i)->GetType(1) == ITEM_WEAPON) rifle = static_cast<CWeapon*>(hunter->GetItem(i));
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetType(-1), ITEM_BOLT_RIFLE);

    int id = -1;
    CAnimalProfile* mooseProfile = world.Db()->GetAnimalProfile("Moose", &id);
    ASSERT_NE(mooseProfile, nullptr);
    CAnimal* moose = CreateAnimal(mooseProfile->agentType);
    ASSERT_NE(moose, nullptr);
    game->AddAgent(moose);
    CAnimalInitRecord init;
    init.profileId = id;
    init.gender = GENDER_MALE;
    init.sizeFactor = 0.5f;
    init.x = hunter->GetBody()->GetPosition()[0];
    init.z = hunter->GetBody()->GetPosition()[2] + 300.0f;
    ASSERT_EQ(moose->Init(init), 1);

    // Aim from the eye at the first height that the moose's model answers.
    float eye[3];
    VectorCopy(eye, hunter->GetBody()->GetPosition());
    eye[1] += 17.0f;
    hunter->SetViewPosition(eye[0], eye[1], eye[2]);
    float mooseAt[3];
    ASSERT_TRUE(moose->GetModelInstance()->GetPosition(mooseAt));
    COrvelRaycaster* ray = g_pRender->GetRaycaster();
    bool aimed = false;
    for (float h = 0.0f; h < 40.0f && !aimed; h += 2.0f) {
        float direction[3] = {mooseAt[0] - eye[0], mooseAt[1] + h - eye[1], mooseAt[2] - eye[2]};
        VectorNormalize(direction);
        rifle->SetShotFilter();
        if (ray->Trace(eye, direction, 1000.0f) && ray->GetHitObjectId() == moose->GetModelHandle()) {
            hunter->SetViewDirection(direction[0], direction[1], direction[2]);
            aimed = true;
        }
    }
    ASSERT_TRUE(aimed);

    rifle->SetRaised();
    for (int i = 0; i < 3; ++i) {
        rifle->AdvanceTime(1.0f / 60.0f);
        rifle->Update();
        rifle->UpdateWorld();
        rifle->PostRender();
    }
    ASSERT_EQ(rifle->Use(0), 1);
    EXPECT_EQ(rifle->GetLoaded(), 3);
    EXPECT_EQ(moose->GetHitCount(), 1);
    EXPECT_FALSE(LogHas("avoid shooting animals in the water"));
    // The bolt opens, the case flies, the bolt closes before the rifle is ready again.
    for (int i = 0; i < 90; ++i) {
        rifle->AdvanceTime(1.0f / 60.0f);
        rifle->Update();
        rifle->UpdateWorld();
        rifle->PostRender();
    }
    EXPECT_EQ(rifle->GetCasings().size(), 1u);
    COrvelModelInstance* fp = hunter->GetHandsInstance()->GetChild(rifle->GetFirstPersonLink());
    ASSERT_NE(fp, nullptr);
    int first = 0, last = 0, third = 0;
    fp->GetAnimationRange(&first, &last, &third);
    EXPECT_EQ(fp->GetAnimationTime(), static_cast<float>(last));   // "close" played to its end
    EXPECT_FALSE(LogHas("APPLYING ANIMATION BONES ERROR!"));
}
