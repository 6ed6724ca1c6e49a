/*
 * Takes the bow and the crossbow through drawing, shooting, arrow flight and reloading, and checks
 * their state, their arrow lists and the number of live models and sounds against worked values. A
 * shot is a cycle: one press starts the draw, a fresh press at full draw launches an arrow, and
 * re-nocking or cocking has to end before the next. Flying arrows stay in the bow's own list until
 * they strike something or leave the level; those stuck in the level are kept in a second, limited
 * list. Tests of the cycle step the whole item, while tests of flight call LaunchArrow and move
 * just the arrows.
 */
#include <cmath>
#include "engine/OrvelTerrain.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "items/Bow.h"
#include "items/Crossbow.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kHitGround = "Data\\Items\\Common\\ArrowHitGround.wav";
constexpr const char* kHitBody = "Data\\Items\\Common\\ArrowHitBody.wav";
constexpr const char* kHitWood = "Data\\Items\\Common\\ArrowHitWood.wav";

// One builder serves both weapons, so that a test can loop over the types. They differ in name,
// skill, reload time and the cocking animation, which only the crossbow has.
CItemProfile BowProfile(int type = ITEM_BOW) {
    CItemProfile p;
    p.type = type;
    p.name = type == ITEM_BOW ? "Test Bow" : "Test Crossbow";
    p.helper = "RightHand";
    p.tpHelper = "RightHand";
    p.weaponSkill = type == ITEM_BOW ? 3 : 2;
    p.files[ITEM_FILE_MODEL] = TEST_ART "Bow.j3d";
    p.files[ITEM_FILE_SOUND_USE] = TEST_ART "Use.wav";
    p.files[ITEM_FILE_STRING] = TEST_ART "String.j3d";
    p.files[ITEM_FILE_ARROW] = TEST_ART "HandArrow.j3d";
    p.files[ITEM_FILE_SOUND_TENSION] = TEST_ART "Tension.wav";
    p.files[ITEM_FILE_SOUND_LOAD] = TEST_ART "Load.wav";
    p.files[ITEM_FILE_PROJECTILE] = TEST_ART "Arrow.j3d";
    p.files[ITEM_FILE_HURT_MARK] = TEST_ART "Hurt.tga";
    p.files[ITEM_FILE_MODEL_CLIP] = TEST_ART "Bolt.j3d";
    p.files[ITEM_FILE_SOUND_CLIP_IN] = TEST_ART "ClipIn.wav";
    p.anims[ITEM_ANIM_CHANGE_ITEM] = TEST_ART "ChangeItem.skl";
    p.anims[ITEM_ANIM_AIM] = TEST_ART "Aim.skl";
    if (type == ITEM_CROSSBOW) p.anims[ITEM_ANIM_RELOAD] = TEST_ART "Reload120.skl";
    p.reals[ITEM_MAX_LOAD] = 1;
    p.reals[ITEM_USE_LATENCY] = 0.5f;
    p.reals[ITEM_HOLD_TIME] = 0.5f;
    p.reals[ITEM_DROP_TIME] = 0.5f;
    // At 10 frames a second, 11.9 s covers 119 frames of the cocking animation. The crossbow tests
    // turn frames into seconds by dividing by 10.
    p.reals[ITEM_RELOAD_TIME] = type == ITEM_BOW ? 1.0f : 11.9f;   // the crossbow cocks 10 frames a second
    p.reals[ITEM_AIM_TIME] = 1.0f;
    p.reals[ITEM_MAX_AIM_TIME] = 4.0f;
    p.reals[ITEM_ARROW_VELOCITY] = 100.0f;   // 1000 units a second
    p.reals[ITEM_SHOOT_FIRST_FRAME] = 20;
    p.reals[ITEM_SHOOT_LAST_FRAME] = 100;
    p.energyCurve = {{100.0f, 2000.0f}, {500.0f, 1000.0f}};
    return p;
}

// A bow whose draw state the test sets.
class CTestBow : public CBow {
public:
    using CBow::CBow;
    using CBow::renockProgress;
    using CWeapon::aimProgress;
    using CWeapon::aimWanted;
    using CWeapon::reloading;
    using CWeapon::useLatencyTimer;
};

class BowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        harness.World().StartLocalHunt();
        const std::string home = CDisk::GetUserFolder();
        for (const char* name : {"Data/Items/Test/Tension.wav", "Data/Items/Test/Load.wav",
                                 "Data/Items/Common/ArrowHitGround.wav", "Data/Items/Common/ArrowHitBody.wav",
                                 "Data/Items/Common/ArrowHitWood.wav"}) {
            // The folder has to exist before the file can be written. A folder that is already
            // there is no error.
            std::filesystem::create_directories(std::filesystem::path(home + "/" + name).parent_path());
            ASSERT_TRUE(CItemHarness::WriteSilence(home + "/" + name, 8000 * 120));
        }
        // A missing cocking animation stops the test here, before it can show up as wrong cocking
        // times.
        ASSERT_GE(g_pRender->LoadResource(TEST_ART "Reload120.skl"), 0);
        hunter = harness.MakeHunter(-150.0f, 150.0f);
        OrvelSrand(9);
    }
    // The cast is not checked, so T must be the class that the profile's type makes or a base of
    // it. Raised<CBow> therefore also takes a crossbow profile.
    template <class T>
    T* Raised(CItemProfile* p) {
        auto* w = static_cast<T*>(Give(hunter, p));
        if (!w) return nullptr;
        w->SetRaised();
        Step(w, kDt);
        Step(w, kDt);
        return w;
    }
    // Give makes the item from its profile and so cannot make the test's own class. This does the
    // same work by hand: Init first, then an entry in both of the hunter's lists, where Drop
    // expects it. A bow that fails Init is deleted before it gets into either list.
    CTestBow* MakeTestBow(CItemProfile* p) {
        auto* bow = new CTestBow(hunter);
        if (!bow->Init(p, 0)) {
            delete bow;
            return nullptr;
        }
        hunter->items.push_back(bow);
        hunter->selectableItems.push_back(bow);
        return bow;
    }
    // Works on the last entry of both lists, so weapons have to be dropped newest first.
    void Drop(CItem* w) {
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete w;
    }
    // Normalizes the direction, so callers can pass simple vectors such as (0, -1, 1). A zero
    // vector has no direction and must not be passed.
    void Aim(float x, float y, float z) {
        float d[3] = {x, y, z};
        VectorNormalize(d);
        hunter->SetViewDirection(d[0], d[1], d[2]);
    }
    // Flies the bow's arrows until none is left (or 5 s).
    static void Fly(CBow* bow) {
        // 300 frames of 1/60 s are the 5 s limit, which keeps an arrow that never lands from
        // hanging the test. Time goes forward first, because UpdateArrows flies the arrows over
        // the frame just added.
        for (int i = 0; i < 300 && !bow->GetArrows().empty(); ++i) {
            bow->AdvanceTime(kDt);
            bow->UpdateArrows();
        }
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
};

// Gives degrees above the horizontal, negative when the vector points down. The length divides
// out, so a velocity works as well as a direction, but it must not be zero.
float PitchOf(const float v[3]) {
    return std::asin(v[1] / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])) * 180.0f / 3.14159265f;
}
}  // namespace

TEST_F(BowTest, ArrowsFallInStepsOfAHundredthOfASecond) {
    CItemProfile profile = BowProfile();
    CTestBow* bow = MakeTestBow(&profile);
    ASSERT_NE(bow, nullptr);
    // The fall rate grows by 1 a step up to 200, and each step takes rate * 0.01 off the vertical
    // speed. 100 steps lose 0.01 * (1 + ... + 100) = 50.5 and 200 steps lose 201. The last 100 of
    // 300 steps run at the limit and add 100 * 200 * 0.01 = 200, which makes 401.
    struct Row {
        int steps;
        float fallRate, lost;   // vertical speed lost, units per second
    } rows[] = {{100, 100, 50.5f}, {200, 200, 201.0f}, {300, 200, 401.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.steps);
        CArrowRecord arrow;
        arrow.velocity[2] = 1000.0f;
        for (int i = 0; i < row.steps; ++i) bow->IntegrateArrow(&arrow, 0.01f);
        EXPECT_NEAR(arrow.fallRate, row.fallRate, 0.01f);
        EXPECT_NEAR(-arrow.velocity[1], row.lost, 0.05f);
        EXPECT_FLOAT_EQ(arrow.velocity[2], 1000.0f);   // no friction
    }
    // One long frame is flown in 0.01 s steps: 25 of them.
    Aim(0, 1, 0);
    bow->LaunchArrow();
    ASSERT_EQ(bow->GetArrows().size(), 1u);
    bow->AdvanceTime(0.25f);
    bow->UpdateArrows();
    ASSERT_EQ(bow->GetArrows().size(), 1u);
    EXPECT_NEAR(bow->GetArrows()[0].fallRate, 25.0f, 0.01f);
    // 25 steps lose 0.01 * (1 + ... + 25) = 3.25 units a second.
    EXPECT_NEAR(bow->GetArrows()[0].velocity[1], 1000.0f - 3.25f, 0.01f);
    // The arrow moves by the speed it had when the frame began, 1000 * 0.25 = 250 units. Moving it
    // by the reduced speed of each step would end about 0.29 lower, outside the tolerance.
    EXPECT_NEAR(bow->GetArrows()[0].position[1], 10.0f + 250.0f, 0.01f);
}

TEST_F(BowTest, APressDrawsAndOnlyAFreshPressAtFullDrawShoots) {
    // The fields up to drawingBefore set the bow up and the rest are expected. Use answers 1 only
    // for a shot; a press that merely starts a draw answers 0 and is known by its load sound.
    struct Row {
        const char* name;
        int held, moving, renocking;
        float latency, progress;
        int drawingBefore;
        int result, drawing, loadSound, arrows;
    } rows[] = {
        {"fresh press, standing", 0, 0, 0, 0, 0, 0, 0, 1, 1, 0},
        {"held from the last frame", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"walking", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"re-nocking", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {"use latency running", 0, 0, 0, 0.2f, 0, 0, 0, 0, 0, 0},
        {"press while drawing keeps the draw", 0, 0, 0, 0, 0.5f, 1, 0, 1, 0, 0},
        {"fresh press at full draw", 0, 0, 0, 0, 1.0f, 1, 1, 0, 0, 1},
        {"held at full draw", 1, 0, 0, 0, 1.0f, 1, 0, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CItemProfile profile = BowProfile();
        CTestBow* bow = MakeTestBow(&profile);
        ASSERT_NE(bow, nullptr);
        bow->SetRaised();
        // Time is advanced before the draw state is set, since stepping afterwards would run down
        // the latency and change the progress that the row asks for. It also puts the clock past
        // 0, so a draw that wrongly restarts would get a different start time.
        bow->AdvanceTime(3.0f);
        bow->aimProgress = row.progress;
        bow->aimWanted = row.drawingBefore;
        bow->reloading = row.renocking;
        bow->useLatencyTimer = row.latency;
        hunter->moving = row.moving;
        const float start = bow->GetDrawStartTime();
        // Sounds of earlier rows may still be alive, so the row compares the count before and
        // after its press.
        const int load = CItemHarness::CountInstances(TEST_ART "Load.wav");
        EXPECT_EQ(bow->Use(row.held), row.result);
        EXPECT_EQ(bow->IsDrawing(), row.drawing);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Load.wav") - load, row.loadSound);
        EXPECT_EQ(static_cast<int>(bow->GetArrows().size()), row.arrows);
        // A shot goes straight into re-nocking with the full reload time of 1 s on the timer.
        if (row.result) {
            EXPECT_EQ(bow->IsReloading(), 1);
            EXPECT_FLOAT_EQ(bow->GetReloadTimer(), 1.0f);
        } else if (!row.loadSound) {
            EXPECT_FLOAT_EQ(bow->GetDrawStartTime(), start);   // a running draw keeps its clock
        }
        hunter->moving = 0;
        Drop(bow);
    }
}

TEST_F(BowTest, SkillShortensTheDrawAndLengthensTheHoldWhichEndsWithTheStringLetDown) {
    // Full skill halves the draw from 1 s to 0.5 s and makes the hold half as long again, from 4 s
    // to 6 s.
    struct Row {
        float skill, draw, hold;
    } rows[] = {{0.0f, 1.0f, 4.0f}, {1.0f, 0.5f, 6.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.skill);
        hunter->skills[SKILL_BOW] = row.skill;
        CItemProfile profile = BowProfile();
        auto* bow = Raised<CBow>(&profile);
        ASSERT_NE(bow, nullptr);
        EXPECT_FLOAT_EQ(bow->GetDrawTime(), row.draw);
        EXPECT_FLOAT_EQ(bow->GetHoldTime(), row.hold);
        // A raised bow comes up drawn. It is let down first, and 1.5 s is longer than the slowest
        // draw of 1 s, so the timing below starts from 0.
        bow->SetAimWanted(0);
        StepFor(bow, 1.5f);   // let down to rest
        ASSERT_EQ(bow->GetDrawProgress(), 0.0f);
        ASSERT_EQ(bow->Use(0), 0);
        ASSERT_EQ(bow->IsDrawing(), 1);
        const int tension = CItemHarness::CountInstances(TEST_ART "Tension.wav");
        // -1 means not seen yet, so each time is taken once, at the first frame that shows the
        // change.
        float fullAt = -1.0f, letDownAt = -1.0f;
        // t is the time at the end of the step about to run. The loop goes on for a second past
        // the hold, so that the end of the hold falls inside it.
        for (float t = kDt; t < row.hold + 1.0f; t += kDt) {
            Step(bow, kDt);
            if (fullAt < 0.0f && bow->GetDrawProgress() == 1.0f) fullAt = t;
            if (letDownAt < 0.0f && !bow->IsDrawing()) letDownAt = t;
        }
        EXPECT_NEAR(fullAt, row.draw, 2 * kDt);
        // Without skill the bow is full at 1 s and let down at 4 s, which leaves 3 s at full draw.
        // With full skill it is 0.5 s and 6 s, which leaves 5.5 s.
        EXPECT_NEAR(letDownAt, row.hold, 2 * kDt);   // the hold counts from the start of the draw
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Tension.wav") - tension, 1);
        // The loop has already spent about 1 s letting the string down, which is just the slow
        // bow's draw time. The extra 0.1 s makes sure that it reaches 0.
        StepFor(bow, 0.1f);
        EXPECT_EQ(bow->GetDrawProgress(), 0.0f);   // let down at the draw rate
        Drop(bow);
    }
}

TEST_F(BowTest, AnArrowSoundsWhatItStrikesAndSticksInAnAnimal) {
    CEarAnimal* moose = harness.MakeEar(-150.0f, 250.0f);
    COrvelModelInstance* body = moose->GetModelInstance();
    ASSERT_NE(body, nullptr);
    if (!body->GetCallback()) body->SetCallback(new CAttachmentSet(20));   // as every animal carries
    CItemProfile profile = BowProfile();
    auto* bow = Raised<CBow>(&profile);
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "String.j3d"), 4);   // top and bottom in both views

    Aim(0, 0, 1);
    bow->LaunchArrow();
    // The handle is read before the flight, because the arrow leaves the list when it strikes.
    const int arrowModel = bow->GetArrows().back().model;
    Fly(bow);
    EXPECT_TRUE(bow->GetArrows().empty());
    ASSERT_EQ(moose->hits.size(), 1u);
    // The animal's position is 100 units away, but the arrow meets its front at 96.
    EXPECT_NEAR(moose->hits[0].distance, 96.0f, 0.5f);   // from the launch point
    EXPECT_EQ(moose->hits[0].shooter, hunter);
    EXPECT_EQ(CItemHarness::CountInstances(kHitBody), 1);
    const auto& stuck = static_cast<CAttachmentSet*>(body->GetCallback())->GetAttachments();
    ASSERT_EQ(stuck.size(), 1u);
    // The same handle shows that the flown model itself is attached to the animal, not a new one
    // put in its place.
    EXPECT_EQ(stuck[0].handle, arrowModel);

    Aim(0, -1, 1);   // into the ground
    bow->LaunchArrow();
    Fly(bow);
    EXPECT_EQ(CItemHarness::CountInstances(kHitGround), 1);

    // The target stands at z 200, between the hunter at 150 and the moose at 250. It must stop the
    // arrow, so the moose keeps its single hit.
    harness.Place(TEST_ART "Target.j3d", -150.0f, 0.0f, 200.0f);
    Aim(0, 0, 1);
    bow->LaunchArrow();
    Fly(bow);
    EXPECT_EQ(CItemHarness::CountInstances(kHitWood), 1);
    EXPECT_EQ(moose->hits.size(), 1u);
}

TEST_F(BowTest, TheScopeTurnIsTheSameAtEveryHeading) {
    CItemProfile scopeProfile = TestRifleProfile(ITEM_SCOPE);
    scopeProfile.files[ITEM_FILE_MODEL] = TEST_ART "Scope.j3d";
    // The scope is given before the bow, and the bow must have it linked once it is raised.
    Give(hunter, &scopeProfile);
    CItemProfile profile = BowProfile();
    auto* bow = Raised<CBow>(&profile);
    ASSERT_NE(bow, nullptr);
    ASSERT_GE(bow->GetFirstPersonScopeLink(), 0);
    // At full draw the scope's view is drawn: its crosshair at full strength.
    harness.grfx->ClearCalls();
    bow->DrawHUD();
    int crosshairs = 0;
    for (const auto& c : harness.grfx->calls)
        if (c.kind == tagGrfxCall::BLIT && c.texture == FindLoadedTexture(TEST_ART "Crosshair.tga") && c.alpha == 255)
            ++crosshairs;
    EXPECT_EQ(crosshairs, 1);
    const float headings[4][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    for (const auto& h : headings) {
        // Gives 2, 1, -2 and -1, so a failure tells which heading it came from.
        SCOPED_TRACE(h[0] + 2 * h[2]);
        Aim(h[0], h[1], h[2]);
        bow->LaunchArrow();
        const float* v = bow->GetArrows().back().velocity;
        EXPECT_NEAR(PitchOf(v), 0.68f, 1e-3f);
        // Only the pitch changes: the arrow keeps the view's heading.
        EXPECT_NEAR(v[0] * h[2] - v[2] * h[0], 0.0f, 1e-2f);
        EXPECT_GT(v[0] * h[0] + v[2] * h[2], 0.0f);
    }
    // Without the scope the arrow leaves along the view.
    bow->DetachScope();
    Aim(0, 0, 1);
    CItemProfile plain = BowProfile();
    auto* other = static_cast<CBow*>(Give(hunter, &plain));
    other->LaunchArrow();
    EXPECT_NEAR(PitchOf(other->GetArrows().back().velocity), 0.0f, 1e-4f);
    harness.grfx->ClearCalls();
    other->DrawHUD();
    EXPECT_TRUE(harness.grfx->calls.empty());   // a bow without a scope has no view of its own
}

TEST_F(BowTest, ArrowsThatLeaveTheLevelGoAndStuckOnesAreKeptWithinALimit) {
    CItemProfile profile = BowProfile();
    profile.reals[ITEM_ARROW_VELOCITY] = 10000.0f;   // 100000 units a second: off the level at once
    auto* bow = static_cast<CBow*>(Give(hunter, &profile));
    ASSERT_NE(bow, nullptr);
    // Aimed a little upwards, so that the arrows leave the level without striking the ground on
    // the way.
    Aim(0, 0.2f, 1);
    for (int i = 0; i < 3; ++i) bow->LaunchArrow();
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Arrow.j3d"), 3);
    Fly(bow);
    EXPECT_TRUE(bow->GetArrows().empty());
    // The models must go together with the list entries, or every lost arrow would leave one
    // behind.
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Arrow.j3d"), 0);
    EXPECT_EQ(CItemHarness::CountInstances(kHitGround) + CItemHarness::CountInstances(kHitWood), 0);

    profile.reals[ITEM_ARROW_VELOCITY] = 100.0f;
    Aim(0, -1, 0.2f);
    // Each arrow lands before the next is launched, and eight more are shot than may stay. The
    // list and the model count must both stop at the limit, so an arrow that is dropped from the
    // list also gives up its model.
    for (int i = 0; i < CBow::MAX_STUCK_ARROWS + 8; ++i) {
        bow->LaunchArrow();
        Fly(bow);
    }
    EXPECT_EQ(static_cast<int>(bow->GetStuckArrows().size()), CBow::MAX_STUCK_ARROWS);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Arrow.j3d"), CBow::MAX_STUCK_ARROWS);
    Drop(bow);
    // The stuck arrows belong to the bow, and deleting it removes their models too.
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Arrow.j3d"), 0);
}

TEST_F(BowTest, TheCrossbowsLookFollowsTheCockingFrame) {
    // The looks change at frames 43, 63 and 98, and the rows test half a frame to either side of
    // each. Front strings take 2 models and side strings 4. A bolt in the hand is one hand arrow
    // plus one bolt, and a bolt on the crossbow is 2 bolts.
    struct Row {
        float frame;
        int stringLook, boltLook, strings, bolts, handArrows;
    } rows[] = {
        {0.0f, CCrossbow::STRING_FRONT, CCrossbow::BOLT_NONE, 2, 0, 0},
        {42.5f, CCrossbow::STRING_FRONT, CCrossbow::BOLT_NONE, 2, 0, 0},
        {43.5f, CCrossbow::STRING_SIDES, CCrossbow::BOLT_NONE, 4, 0, 0},
        {62.5f, CCrossbow::STRING_SIDES, CCrossbow::BOLT_NONE, 4, 0, 0},
        {63.5f, CCrossbow::STRING_SIDES, CCrossbow::BOLT_IN_HAND, 4, 1, 1},   // third person: on the crossbow
        {97.5f, CCrossbow::STRING_SIDES, CCrossbow::BOLT_IN_HAND, 4, 1, 1},
        {98.5f, CCrossbow::STRING_SIDES, CCrossbow::BOLT_ON_CROSSBOW, 4, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        CItemProfile profile = BowProfile(ITEM_CROSSBOW);
        auto* bow = Raised<CCrossbow>(&profile);
        ASSERT_NE(bow, nullptr);
        // Loaded: side strings and the bolt on the crossbow.
        EXPECT_EQ(bow->GetStringLook(), CCrossbow::STRING_SIDES);
        EXPECT_EQ(bow->GetBoltLook(), CCrossbow::BOLT_ON_CROSSBOW);
        ASSERT_EQ(bow->Use(0), 1);
        // A single step jumps to the frame: 43.5 / 10 = 4.35 s into the cocking. The look must
        // therefore come from the frame reached, without passing through the ones between.
        Step(bow, row.frame / 10.0f);
        EXPECT_EQ(bow->IsCocking(), 1);
        EXPECT_EQ(bow->GetStringLook(), row.stringLook);
        EXPECT_EQ(bow->GetBoltLook(), row.boltLook);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "String.j3d"), row.strings);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Bolt.j3d"), row.bolts);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "HandArrow.j3d"), row.handArrows);
        // The counts above are totals, so each row has to remove its models before the next one
        // starts.
        Drop(bow);
    }
}

TEST_F(BowTest, TheCrossbowCocksByItselfAndComesUpToAimWhenStandingStill) {
    // Full skill halves the cocking, 11.9 / 2 = 5.95 s. The second row also walks, which must keep
    // the crossbow from coming up to aim afterwards.
    struct Row {
        float skill;
        int moving;
        float duration;
        int drawingAfter;
    } rows[] = {{0.0f, 0, 11.9f, 1}, {1.0f, 1, 5.95f, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.skill);
        hunter->skills[SKILL_CROSSBOW] = row.skill;
        CItemProfile profile = BowProfile(ITEM_CROSSBOW);
        auto* bow = Raised<CCrossbow>(&profile);
        ASSERT_NE(bow, nullptr);
        const int clipIn = CItemHarness::CountInstances(TEST_ART "ClipIn.wav");
        ASSERT_EQ(bow->Use(0), 1);
        // Set after the shot, because walking would block the press.
        hunter->moving = row.moving;
        float t = 0.0f;
        // The 20 s limit ends the loop if the cocking never finishes, and the duration check then
        // fails.
        for (; bow->IsCocking() && t < 20.0f; t += kDt) {
            Step(bow, kDt);
            if (t > 1.0f && t < 1.0f + kDt) {
                // Blocked while cocking: the use key, and putting it away.
                EXPECT_EQ(bow->Use(0), 0);
                bow->Lower();
            }
            // A second has passed since Lower, twice the 0.5 s drop time, so the crossbow would be
            // down by now if cocking did not block it. Raise then withdraws the request, so that
            // it does not take effect when the cocking ends.
            if (t > 2.0f && t < 2.0f + kDt) {
                EXPECT_FLOAT_EQ(bow->GetRaiseProgress(), 1.0f);
                bow->Raise();
            }
        }
        EXPECT_NEAR(t, row.duration, 2 * kDt);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "ClipIn.wav") - clipIn, 1);
        // Coming up to aim is checked one frame after the cocking has ended.
        Step(bow, kDt);
        EXPECT_EQ(bow->IsDrawing(), row.drawingAfter);
        EXPECT_EQ(bow->GetStringLook(), CCrossbow::STRING_SIDES);
        EXPECT_EQ(bow->GetBoltLook(), CCrossbow::BOLT_ON_CROSSBOW);
        hunter->moving = 0;
        Drop(bow);
    }
}

// Zero times must not be divided by. A draw is full after one step, and the reload is over within
// 0.1 s with a finite progress.
TEST_F(BowTest, ZeroTimesDrawAndCockAtOnce) {
    for (int type : {ITEM_BOW, ITEM_CROSSBOW}) {
        SCOPED_TRACE(type);
        CItemProfile profile = BowProfile(type);
        profile.reals[ITEM_AIM_TIME] = 0;
        profile.reals[ITEM_RELOAD_TIME] = 0;
        profile.reals[ITEM_USE_LATENCY] = 0;
        auto* bow = Raised<CBow>(&profile);
        ASSERT_NE(bow, nullptr);
        bow->SetAimWanted(0);
        StepFor(bow, 0.1f);
        EXPECT_EQ(bow->GetDrawProgress(), 0.0f);
        // The first press only starts the draw, even when it takes no time. A step has to run
        // before the second press can shoot.
        EXPECT_EQ(bow->Use(0), 0);
        Step(bow, kDt);
        EXPECT_EQ(bow->GetDrawProgress(), 1.0f);
        EXPECT_EQ(bow->Use(0), 1);
        StepFor(bow, 0.1f);
        EXPECT_EQ(bow->IsReloading(), 0);
        EXPECT_TRUE(std::isfinite(bow->GetRenockProgress()));
        EXPECT_EQ(bow->Use(0), 0);   // the next draw
        Step(bow, kDt);
        EXPECT_EQ(bow->Use(0), 1);
        Drop(bow);
    }
}
