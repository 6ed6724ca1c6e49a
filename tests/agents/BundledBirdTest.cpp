// The bundled eagle's swoop is long enough for its catch.
#include <gtest/gtest.h>
#include "data/AnimalProfile.h"
#include "data/BoneTranslation.h"
#include "data/Database.h"
#include "engine/OrvelResource.h"
#include "tests/agents/HunterTestSupport.h"

class BundledBirdTest : public HuntTest {};

// The catch is taken at frame 55 of the attack animation; a shorter swoop never catches.
TEST_F(BundledBirdTest, TheEaglesSwoopReachesItsCatchFrame) {
    int id = -1;
    CAnimalProfile* eagle = db->GetAnimalProfile("Golden Eagle", &id);
    ASSERT_NE(eagle, nullptr);
    ASSERT_EQ(db->LoadAnimalFiles("Golden Eagle"), 1);
    for (int gender : {GENDER_MALE, GENDER_FEMALE}) {
        CBoneTranslation* bones = db->GetModelBonesByName(eagle->modelFiles[gender].c_str());
        ASSERT_NE(bones, nullptr) << gender;
        const auto& swoop = bones->resources[ANIMAL_ACTION_ATTACK];
        ASSERT_FALSE(swoop.empty()) << gender;
        ASSERT_NE(swoop[0], nullptr) << gender;
        EXPECT_GT(swoop[0]->GetCount(), 56) << gender;
    }
}
