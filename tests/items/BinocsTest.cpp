/*
 * Steps a pair of binoculars in a hunter's hands at 1/60 s a frame and compares the field of view,
 * the hands' alpha, the text drawn and the view drift with worked values. The fixture holds the
 * harness, the hunter and the hunter record that the tests share. A test fills a profile, gets an
 * item from Raised, presses Use and steps time until the state it wants is reached. An item that
 * has to make way for the next one leaves through Drop.
 */
#include <cstring>
#include <regex>
#include "data/AnimalProfile.h"
#include "data/HunterRecord.h"
#include "items/Binocs.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// The expected values below are worked from these times and zooms. A test changes single entries
// before it raises an item with them.
CItemProfile BinocsProfile() {
    CItemProfile p;
    p.type = ITEM_BINOCS;
    p.name = "Test Binoculars";
    p.helper = "RightHand";
    p.files[ITEM_FILE_MODEL] = TEST_ART "Binoculars.j3d";
    p.files[ITEM_FILE_OVERLAY] = TEST_ART "Overlay.tga";
    p.files[ITEM_FILE_CROSSHAIR_NORMAL] = TEST_ART "Crosshair.tga";
    p.anims[ITEM_ANIM_CHANGE_ITEM] = TEST_ART "ChangeItem.skl";
    p.anims[ITEM_ANIM_SCOPE] = TEST_ART "Scope.skl";
    p.reals[ITEM_HOLD_TIME] = 0.5f;
    p.reals[ITEM_DROP_TIME] = 0.5f;
    p.reals[ITEM_SCOPE_IN_TIME] = 0.4f;
    p.reals[ITEM_SCOPE_OUT_TIME] = 0.4f;
    p.reals[ITEM_MIN_ZOOM] = 2;
    p.reals[ITEM_MAX_ZOOM] = 8;
    p.flags[ITEM_SHOW_DIST] = 1;
    p.flags[ITEM_SHOW_HINTS] = 1;
    p.flags[ITEM_NO_SCOPE_WHEN_MOVING] = 1;
    return p;
}

// An animal of a species the test describes.
class CSpeciesEar : public CEarAnimal {
public:
    // The animal keeps a bare pointer and does not own the species, so the pointer has to be
    // cleared before the species goes out of scope.
    void Describe(CAnimalProfile* species, int gender) {
        profile = species;
        init.gender = gender;
    }
};

class BinocsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter(-150.0f, 150.0f);
        hunter->GetPlayerRecord() = &record;
        // Half way between the profile's zooms of 2 and 8 is 5, and 90 / 5 gives the 18 degrees.
        hunter->zoomLevel = 0.5f;   // zoom 5: 18 degrees at full zoom
    }
    void TearDown() override {
        // The record is declared after the harness and so is destroyed before it; the hunter must
        // not keep its address. The hunter is still null when SetUp stopped at its first check.
        if (hunter) hunter->GetPlayerRecord() = nullptr;
    }
    // Skips the raise time, then runs one frame so that the item has been updated once before a
    // test presses Use. Returns null if the item could not be made.
    CBinocs* Raised(CItemProfile* p) {
        auto* b = static_cast<CBinocs*>(Give(hunter, p));
        if (!b) return nullptr;
        b->SetRaised();
        Step(b, kDt);
        return b;
    }
    // Takes the last entry off both lists, so the item must be the one given last. The lists let
    // go of it before the delete and keep no dangling pointer.
    void Drop(CItem* item) {
        hunter->items.pop_back();
        hunter->selectableItems.pop_back();
        delete item;
    }
    // The list is cleared after the mode change, so the result holds the calls of this one
    // DrawHUD. It is a copy, which later draws leave alone.
    std::vector<tagGrfxCall> Draw(CBinocs* b) {
        harness.grfx->SetVideoMode(800, 600, 32);
        harness.grfx->ClearCalls();
        b->DrawHUD();
        return harness.grfx->calls;
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
    CHunterRecord record;
};
}  // namespace

TEST_F(BinocsTest, TheViewZoomsOverTheScopeTimesAndTheModelFadesOut) {
    CItemProfile profile = BinocsProfile();
    CBinocs* b = Raised(&profile);
    ASSERT_NE(b, nullptr);
    EXPECT_GE(b->GetModelLink(), 0);
    EXPECT_EQ(b->Use(1), 0);   // a held press does nothing
    ASSERT_EQ(b->Use(0), 1);
    EXPECT_EQ(b->IsZoomed(), 1);
    // 0.2 s of the 0.4 s scope-in time is half the zoom, midway between 60 and 18 degrees. One
    // frame moves the view by 42 * (1/60) / 0.4 = 1.75 degrees, so a tolerance of 2 allows for a
    // frame of lag.
    StepFor(b, 0.2f);
    EXPECT_NEAR(b->GetZoomProgress(), 0.5f, 1e-3f);
    EXPECT_NEAR(hunter->fieldOfView, 39.0f, 2.0f);   // set from the progress of the frame before
    StepFor(b, 0.3f);
    EXPECT_FLOAT_EQ(b->GetZoomProgress(), 1.0f);
    EXPECT_FLOAT_EQ(hunter->fieldOfView, 18.0f);
    EXPECT_FLOAT_EQ(hunter->GetHandsInstance()->GetAlpha(), 0.0f);
    // Lowering takes the zoom off first; only then do the binoculars go down.
    b->Lower();
    StepFor(b, 0.2f);
    EXPECT_EQ(b->IsZoomed(), 0);
    EXPECT_GT(b->GetZoomProgress(), 0.0f);
    EXPECT_FLOAT_EQ(b->GetRaiseProgress(), 1.0f);
    // 0.7 s after Lower, the first 0.4 s have gone to the zoom and the other 0.3 s to the 0.5 s
    // drop, so the binoculars are part way down.
    StepFor(b, 0.5f);
    EXPECT_FLOAT_EQ(b->GetZoomProgress(), 0.0f);
    EXPECT_LT(b->GetRaiseProgress(), 1.0f);
    EXPECT_FLOAT_EQ(hunter->fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(hunter->GetHandsInstance()->GetAlpha(), 1.0f);
    StepFor(b, 0.5f);
    EXPECT_EQ(b->GetModelLink(), -1);   // put away: the model goes
    Drop(b);

    // Profile values of 0 are instant or plain, never endless.
    profile.reals[ITEM_SCOPE_IN_TIME] = 0;
    profile.reals[ITEM_SCOPE_OUT_TIME] = 0;
    profile.reals[ITEM_MIN_ZOOM] = 0;
    profile.reals[ITEM_MAX_ZOOM] = 0;
    b = Raised(&profile);
    b->Use(0);
    Step(b, kDt);
    // The view follows the progress of the frame before, so a second frame is needed. Zooms of 0
    // count as 1, which gives 90 / 1 degrees.
    Step(b, kDt);
    EXPECT_FLOAT_EQ(b->GetZoomProgress(), 1.0f);
    EXPECT_FLOAT_EQ(hunter->fieldOfView, 90.0f);
    // This press takes the zoom off and starts the drift. With a scope-out time of 0 a single step
    // must use it all up and still leave finite deltas.
    b->Use(0);
    Step(b, kDt);
    EXPECT_TRUE(std::isfinite(hunter->pitchDelta) && std::isfinite(hunter->yawDelta));
    EXPECT_LE(std::fabs(hunter->pitchDelta), 1.0f);
    EXPECT_EQ(b->GetPitchDrift(), 0.0f);   // the whole drift at once
}

TEST_F(BinocsTest, TheAnimalUnderTheCrossIsNamedBySkill) {
    CAnimalProfile moose;
    moose.name = "Moose";
    // Presence chooses between the bare name and the full line with weight and gender. Without a
    // trophy nothing is shown, whatever the presence.
    struct Row {
        const char* name;
        float presence;
        bool trophy;
        const char* pattern;   // "" nothing shown
    } rows[] = {
        {"low presence", 0.3f, true, "Moose"},
        {"high presence", 0.8f, true, "[0-9]+ pounds female Moose"},
        {"no trophy", 0.8f, false, ""},
        {"no trophy, low presence", 0.3f, false, ""},
    };
    auto* cow = new CSpeciesEar;
    harness.Game()->AddAgent(cow);
    CPhysicsState state;
    state.SetDefaults();
    state.position[0] = -150.0f;
    // The hunter stands at z 150, so the animal's position is 100 units ahead. Its front is
    // nearer, at 96 units, which reads as a range of 9.6.
    state.position[2] = 250.0f;
    ASSERT_TRUE(cow->Create(state, TEST_ART "Animal.j3d"));
    cow->GetModelInstance()->SetPosition(state.position);
    cow->Describe(&moose, GENDER_FEMALE);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        record.abilities[ABILITY_PRESENCE] = row.presence;
        // The cow points at this same species, so the row's change reaches it without another
        // Describe.
        moose.trophyFiles[GENDER_FEMALE] = row.trophy ? "Data\\Animals\\Moose\\Trophy.j3d" : "";
        CItemProfile profile = BinocsProfile();
        CBinocs* b = Raised(&profile);
        ASSERT_EQ(b->Use(0), 1);
        StepFor(b, 0.5f);
        b->AdvanceTime(0.6f);
        Draw(b);
        EXPECT_NEAR(b->GetRange(), 9.6f, 0.05f);   // 96 units to its front
        // regex_match has to cover the whole text, so the plain "Moose" row also fails if a weight
        // or gender is shown.
        EXPECT_TRUE(std::regex_match(b->GetInfoText(), std::regex(row.pattern))) << b->GetInfoText();
        EXPECT_FLOAT_EQ(b->GetInfoDuration(), *row.pattern ? 4.0f : 0.0f);
        Drop(b);
    }
    // The species is a local and dies before the harness that the cow was added to.
    cow->Describe(nullptr, GENDER_FEMALE);
}

TEST_F(BinocsTest, TheInfoTextFadesOverFourSecondsAndIsBounded) {
    CItemProfile profile = BinocsProfile();
    profile.flags[ITEM_SHOW_DIST] = 0;
    CBinocs* b = Raised(&profile);
    ASSERT_EQ(b->Use(0), 1);
    StepFor(b, 0.5f);
    b->SetInfoText("Moose");
    // Half of the four seconds gives 1 - 0.0625 = 0.9375, and 0.9375 * 255 = 239.06 is cut to 239.
    b->AdvanceTime(2.0f);
    const auto calls = Draw(b);
    int outline = 0, yellow = 0;
    for (const auto& c : calls) {
        if (c.kind != tagGrfxCall::TEXT || c.text != "Moose") continue;
        EXPECT_EQ(c.alpha, 239);   // 1 - (2 / 4)^4
        if (c.r == 255 && c.g == 255 && c.b == 0) ++yellow;
        else if (c.r == 0 && c.g == 0 && c.b == 0) ++outline;
    }
    EXPECT_EQ(outline, 9);
    EXPECT_EQ(yellow, 1);
    b->AdvanceTime(2.0f);
    Draw(b);
    EXPECT_EQ(b->GetInfoFade(), 0.0f);

    const std::string longName(300, 'x');
    b->SetInfoText(longName.c_str());
    EXPECT_EQ(std::strlen(b->GetInfoText()), 255u);
    char text[CBinocs::INFO_TEXT_SIZE];
    // The prefix "1200 pounds male " takes 17 of the 255 characters, so the name is cut to 238.
    // Searching backwards from position 0 is a test for how the text starts.
    CBinocs::FormatIdentification(text, longName.c_str(), GENDER_MALE, 1200, 1);
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(std::string(text).rfind("1200 pounds male xxx", 0), 0u);
    // A last argument of 0 leaves out the weight and gender even though both are passed.
    CBinocs::FormatIdentification(text, "Moose", GENDER_FEMALE, 800, 0);
    EXPECT_STREQ(text, "Moose");
    EXPECT_STREQ(ANIMAL_GENDER_NAMES[GENDER_FEMALE], "FEMALE");   // lowered in a copy only
}

TEST_F(BinocsTest, WalkingStartsOneDriftWhenTheZoomGoesOff) {
    CItemProfile profile = BinocsProfile();
    profile.reals[ITEM_SCOPE_OUT_TIME] = 10.0f;   // a drift step of 1/600 a frame
    CBinocs* b = Raised(&profile);
    ASSERT_EQ(b->Use(0), 1);
    StepFor(b, 0.5f);
    // With ITEM_NO_SCOPE_WHEN_MOVING set in the profile, the next step takes the zoom off without
    // a press.
    hunter->moving = 1;
    // The drift is random, so the seed makes the run repeatable and the checks below compare sizes
    // without their signs.
    OrvelSrand(4);
    Step(b, kDt);
    EXPECT_EQ(b->IsZoomed(), 0);
    const float pitch = b->GetPitchDrift(), yaw = b->GetYawDrift();
    // Each axis starts with a drift of at least 0.5, and the step that starts it already plays
    // 1/600 of it.
    EXPECT_GE(std::fabs(pitch), 0.5f - 1.0f / 600.0f);
    EXPECT_GE(std::fabs(yaw), 0.5f - 1.0f / 600.0f);
    // 99 steps take off 99/600 = 0.165, so a drift of 0.5 would be near 0.333 by now. One started
    // anew each frame would still be at 0.498 or more.
    for (int i = 1; i < 100; ++i) Step(b, kDt);
    // One drift played down by 99 steps, not a new one each frame.
    EXPECT_NEAR(std::fabs(b->GetPitchDrift()), std::fabs(pitch) - 99.0f / 600.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(b->GetYawDrift()), std::fabs(yaw) - 99.0f / 600.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(hunter->pitchDelta), 1.0f / 600.0f, 1e-5f);
    // Walking keeps the zoom off.
    EXPECT_EQ(b->Use(0), 1);
    Step(b, kDt);
    EXPECT_EQ(b->IsZoomed(), 0);
    hunter->moving = 0;
}
