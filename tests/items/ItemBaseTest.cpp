/*
 * Checks what the items have in common: creation by the factory, type answers, raising and
 * lowering, the empty network state, icons and the holder base. The tests start from the rifle
 * profile, change the entries they are about and get the item from CreateItem, either directly or
 * through Give, which also hands it to the hunter. The holder test builds its class on the stack
 * instead. Time moves only by hand: AdvanceTime supplies a step and the following Update applies
 * it to the raise progress.
 */
#include "engine/Memory.h"
#include "items/HunterHolder.h"
#include "tests/items/ItemFixture.h"

namespace {
class ItemBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with a
        // null hunter.
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter();
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
};
}  // namespace

// Compares the factory with a table of expected answers for the whole type range. In each row
// level -1 repeats the deepest non-zero answer, level 0 gives 0, and the levels from 1 up go from
// the general class to the specific one. A crossbow, for example, answers 1, ITEM_BOW and
// ITEM_CROSSBOW for levels 1, 2 and 3.
TEST_F(ItemBaseTest, FactoryMakesTheClassOfEveryTypeAndAnswersItsTypeByLevel) {
    // Levels -1, 0, 1, 2, 3; null for the types without a class.
    struct Row {
        int type;
        bool made;
        int levels[5];
    };
    std::vector<Row> table;
    // The rows begin at type -1, so type t sits at index t + 1. The two end rows, -1 and
    // ITEM_TYPE_COUNT, lie just outside the valid range and expect no item.
    for (int t = -1; t <= ITEM_TYPE_COUNT; ++t) table.push_back({t, t >= 0 && t < ITEM_TYPE_COUNT, {0, 0, 0, 0, 0}});
    // Types that are not set here keep zeros, which means they must answer 0 at all five levels.
    auto set = [&](int type, std::initializer_list<int> levels) {
        for (Row& r : table)
            if (r.type == type) std::copy(levels.begin(), levels.end(), r.levels);
    };
    table[ITEM_HUNTER_HOLDER + 1].made = false;
    table[ITEM_RECURVE_BOW + 1].made = false;
    table[ITEM_HORSE + 1].made = false;   // a horse needs its ten animations (HorseTest)
    set(ITEM_WEAPON, {1, 0, 1, 0, 0});
    set(ITEM_SCOPE, {14, 0, 14, 0, 0});
    for (int t : {ITEM_RIFLE, ITEM_BOLT_RIFLE, ITEM_LEVER_RIFLE, ITEM_SINGLE_SHOT_RIFLE, ITEM_SHOTGUN, ITEM_MUZZLELOADER,
                  ITEM_BOW})
        set(t, {t, 0, 1, t, 0});
    set(ITEM_CROSSBOW, {ITEM_CROSSBOW, 0, 1, ITEM_BOW, ITEM_CROSSBOW});
    set(ITEM_BINOCS, {ITEM_BINOCS, 0, ITEM_BINOCS, 0, 0});
    for (int t : {ITEM_CALL, ITEM_SCENT, ITEM_SCENT_KILLER, ITEM_FOOD, ITEM_ELECTRONIC_CALL}) set(t, {ITEM_CALL, 0, ITEM_CALL, 0, 0});
    set(ITEM_TRIPOD, {ITEM_TRIPOD, 0, ITEM_HUNTER_HOLDER, ITEM_TRIPOD, 0});
    set(ITEM_TREE_STAND, {ITEM_TREE_STAND, 0, ITEM_HUNTER_HOLDER, ITEM_TRIPOD, ITEM_TREE_STAND});
    set(ITEM_BLIND, {ITEM_BLIND, 0, ITEM_HUNTER_HOLDER, ITEM_TRIPOD, ITEM_BLIND});
    set(ITEM_VEHICLE, {ITEM_VEHICLE, 0, ITEM_HUNTER_HOLDER, ITEM_VEHICLE, 0});
    for (int t : {ITEM_COMPASS, ITEM_MAP, ITEM_WATCH, ITEM_WIND_DIR}) set(t, {t, 0, t, 0, 0});
    for (const Row& row : table) {
        SCOPED_TRACE(row.type);
        CItemProfile profile = TestRifleProfile(row.type);
        // Stands add their animations to the body, which the hands' animations do not fit.
        if (row.type == ITEM_TRIPOD || row.type == ITEM_TREE_STAND || row.type == ITEM_VEHICLE)
            for (std::string& anim : profile.anims) anim.clear();
        // The rifle profile fills in no wheel file, so the vehicle borrows the model's file for
        // it.
        if (row.type == ITEM_VEHICLE) profile.files[ITEM_FILE_WHEEL] = profile.files[ITEM_FILE_MODEL];
        CItem* item = CreateItem(&profile, 7, hunter);
        ASSERT_EQ(item != nullptr, row.made);
        if (!item) continue;
        EXPECT_EQ(item->GetProfile(), &profile);
        EXPECT_EQ(item->GetProfileIndex(), 7);
        for (int level = -1; level <= 3; ++level) EXPECT_EQ(item->GetType(level), row.levels[level + 1]) << level;
        // The hunter was never given this item, so the test deletes it itself, while the profile
        // it points to still exists.
        delete item;
    }
}

// CreateItem gives null for a weapon without a skill type, for an animation that was not loaded
// and for a null profile. The first two also leave a log line naming the item.
TEST_F(ItemBaseTest, AFailedInitGivesNoItemAndFreesIt) {
    CItemProfile noSkill = TestRifleProfile(ITEM_RIFLE);
    noSkill.weaponSkill = ITEM_WEAPON_SKILL_NONE;
    EXPECT_EQ(CreateItem(&noSkill, 0, hunter), nullptr);
    EXPECT_TRUE(LogHas("Weapon \"Test Rifle\" doesn't have the weapon skill type defined."));

    CItemProfile badAnimation = TestRifleProfile(ITEM_BOLT_RIFLE);
    badAnimation.anims[ITEM_ANIM_AIM] = TEST_ART "Missing.skl";   // never loaded
    EXPECT_EQ(CreateItem(&badAnimation, 0, hunter), nullptr);
    EXPECT_TRUE(LogHas("Item \"Test Rifle\" could not translate bones for first-person animation 4."));
    EXPECT_EQ(CreateItem(nullptr, 0, hunter), nullptr);
}

// The rates are the inverse of the times: a hold time of 1 s raises at 1 per second, a drop time
// of 0.5 s lowers at 2 per second. Each row starts from the progress the row before it left, so
// their order matters: 0.4, then 0.4 - 0.1 * 2 = 0.2, then 0.
TEST_F(ItemBaseTest, RaisesAndLowersOverItsTimesAndReversesHalfway) {
    CItemProfile profile = TestRifleProfile(ITEM_BASE);
    profile.reals[ITEM_HOLD_TIME] = 1.0f;
    profile.reals[ITEM_DROP_TIME] = 0.5f;
    CItem* item = Give(hunter, &profile);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsLowered());
    struct Row {
        char action;   // R raise, L lower, - none
        float dt;
        float progress;
        int raised, lowered;
    } rows[] = {
        {'R', 0.4f, 0.4f, 0, 0},  // raising at 1 per second
        {'L', 0.1f, 0.2f, 0, 0},  // reversed at 0.4: lowers at 2 per second from there
        {'-', 0.1f, 0.0f, 0, 1},  // reaches 0 and rests
        {'R', 0.6f, 0.6f, 0, 0},
        {'-', 0.5f, 1.0f, 1, 0},  // clamped at 1
        {'-', 0.5f, 1.0f, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.progress);
        if (r.action == 'R') item->Raise();
        if (r.action == 'L') item->Lower();
        // The step must be supplied before Update, which moves the progress by it.
        item->AdvanceTime(r.dt);
        item->Update();
        EXPECT_NEAR(item->GetRaiseProgress(), r.progress, 1e-5f);
        EXPECT_EQ(item->IsRaised(), r.raised);
        EXPECT_EQ(item->IsLowered(), r.lowered);
        EXPECT_EQ(item->IsActive(), r.raised);
    }
    // A raise of a raised item sets the direction: not raised until the next update clears it.
    item->Raise();
    EXPECT_EQ(item->IsRaised(), 0);
    item->AdvanceTime(0.0f);
    item->Update();
    EXPECT_EQ(item->IsRaised(), 1);
    // SetLowered and SetRaised jump to the end state at once, with no update in between.
    item->SetLowered();
    EXPECT_EQ(item->IsLowered(), 1);
    item->SetRaised();
    EXPECT_EQ(item->IsRaised(), 1);
    // The item's clock is the sum of all steps: 0.4 + 0.1 + 0.1 + 0.6 + 0.5 + 0.5 = 2.2. The step
    // of 0 adds nothing.
    EXPECT_FLOAT_EQ(item->GetTime(), 2.2f);
}

// With a time of 0 and a step of 0, progress worked out as step over time would be 0 / 0. The item
// must still reach the end state in a single update.
TEST_F(ItemBaseTest, ZeroTimesRaiseAndLowerInOneStepEvenInAnEmptyFrame) {
    CItemProfile profile = TestRifleProfile(ITEM_BASE);
    profile.reals[ITEM_HOLD_TIME] = 0.0f;
    profile.reals[ITEM_DROP_TIME] = 0.0f;
    CItem* item = Give(hunter, &profile);
    item->Raise();
    item->AdvanceTime(0.0f);
    item->Update();
    EXPECT_EQ(item->IsRaised(), 1);
    item->Lower();
    item->Update();
    EXPECT_EQ(item->IsLowered(), 1);
}

TEST_F(ItemBaseTest, AStatelessItemSendsNothingAndTakesAnyBlock) {
    CItemProfile profile = TestRifleProfile(ITEM_BOLT_RIFLE);
    CItem* item = Give(hunter, &profile);
    // Starts at a non-zero value so that the 0 below can only come from GetNetState writing it.
    unsigned size = 99;
    EXPECT_EQ(item->GetNetState(&size), nullptr);
    EXPECT_EQ(size, 0u);
    // The item frees the block it takes (the sanitizer run reports a leak otherwise).
    EXPECT_EQ(item->SetNetState(FastAlloc(17), 17), 1);
    EXPECT_EQ(item->SetNetState(nullptr, 0), 1);
    EXPECT_EQ(item->GetPlacedPosition(), nullptr);
    EXPECT_EQ(item->GetModel(), nullptr);
}

// The icon is found because the harness has already loaded Crosshair.tga as a resource. The
// profile names no glow file, which gives -1.
TEST_F(ItemBaseTest, IconsAreFoundByTheirFileNames) {
    CItemProfile profile = TestRifleProfile(ITEM_BASE);
    profile.files[ITEM_FILE_ICON] = TEST_ART "Crosshair.tga";
    CItem* item = Give(hunter, &profile);
    EXPECT_GE(item->GetIcon(), 0);
    EXPECT_EQ(item->GetIconGlow(), -1);
}

namespace {
// Lets the test create the holder base directly, since the factory makes no item for
// ITEM_HUNTER_HOLDER.
class CBareStand : public CHunterHolder {
public:
    using CHunterHolder::CHunterHolder;
    int IsPlaced() override { return 0; }
};
}  // namespace

TEST_F(ItemBaseTest, TheHolderBaseKeepsItsPlaceAndDefaults) {
    CItemProfile profile = TestRifleProfile(ITEM_TRIPOD);
    // Declared after the profile, so it is destroyed before the profile it was initialised with.
    CBareStand stand(hunter);
    ASSERT_EQ(stand.Init(&profile, 0), 1);
    EXPECT_EQ(stand.GetType(-1), ITEM_HUNTER_HOLDER);
    EXPECT_EQ(stand.GetType(1), ITEM_HUNTER_HOLDER);
    EXPECT_EQ(stand.GetType(2), 0);
    EXPECT_EQ(stand.CanUseItems(), 0);
    EXPECT_EQ(stand.AllowsWalking(), 0);
    EXPECT_EQ(stand.OnEnter(), 1);
    // The 9s make it visible that the holder writes its own heading over them.
    float at[3] = {9, 9, 9}, heading = 9;
    EXPECT_EQ(stand.GetPositionAndHeading(at, &heading), &heading);
    EXPECT_EQ(heading, 180.0f);   // a new holder faces south
    EXPECT_EQ(stand.GetPlacedPosition()[0], 0.0f);
    stand.Raise();
    stand.AdvanceTime(1.0f);
    EXPECT_EQ(stand.Update(), 1);
    EXPECT_EQ(stand.GetRaiseProgress(), 0.0f);   // a holder does not raise
    EXPECT_EQ(stand.IsHunterShadowVisible(), 1);   // no model
    // Changed after Init on purpose: the answer follows the profile's flag at the time of the
    // call, not a copy taken when the holder was set up.
    profile.flags[ITEM_HUNTER_WITHOUT_SHADOW] = 1;
    EXPECT_EQ(stand.IsHunterShadowVisible(), 0);
}
