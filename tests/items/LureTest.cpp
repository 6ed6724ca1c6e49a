/*
 * Tests the lures: the game call, scent, scent killer, food bait and electronic call. A test
 * raises an item or marks its hunter as remote, calls Use, steps the item by hand and then reads
 * what the recording animals around it were told. Strength is the distance divided by the
 * effective range, so it grows from 0 at the source towards 1 at the edge. The food and device
 * tests also pass network state in and out, where SetNetState takes over the block it is given and
 * the caller frees the one GetNetState returns.
 */
#include <cmath>
#include <cstring>
#include "data/AISettings.h"
#include "data/Database.h"
#include "engine/OrvelResource.h"
#include "engine/Time.h"
#include "items/Call.h"
#include "items/ElectronicCall.h"
#include "items/Food.h"
#include "items/Scent.h"
#include "items/ScentKiller.h"
#include "tests/items/LureFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// A clock that moves only when a test adds to it. It replaces the engine's time source so that
// sounds end in step with the simulated frames.
double g_now = 1000.0;
double SteppedNow() { return g_now; }

class LureTest : public ::testing::Test {
protected:
    // The hunter is made server-side because a client-side scent tells the animals nothing. The
    // fixed wind makes +z the downwind direction for all the tests.
    void SetUp() override {
        ASSERT_TRUE(h.LureOk()) << h.why;
        hunter = h.MakeHunter(0.0f, 0.0f);
        hunter->SetServerSide(1);
        float wind[3] = {0.0f, 0.0f, 1.0f};   // blowing towards +z
        SetWind(wind);
    }
    // Writes into the game's own wind vector through its getter, so the items see the new wind
    // from then on.
    void SetWind(const float w[3]) {
        auto* v = const_cast<float*>(h.Game()->GetWindVector());
        for (int i = 0; i < 3; ++i) v[i] = w[i];
    }
    void SetWindInfluence(float influence) {
        CAISettings* ai = h.Game()->GetDatabase() ? h.Game()->GetDatabase()->GetAISettings() : nullptr;
        ASSERT_NE(ai, nullptr) << "the test level loads AI settings";
        ai->values[AI_SMELL_RADIUS_WIND_INFLUENCE] = influence;
    }
    // Gives the item with profile index 7, which the animals later see as the lure id, and raises
    // it at once so that Use is not refused. T must be the class the factory makes for the
    // profile's type, because the cast is unchecked.
    template <class T>
    T* Raised(CItemProfile* p) {
        auto* item = static_cast<T*>(Give(hunter, p, 7));
        if (!item) return nullptr;
        item->SetRaised();
        return item;
    }

    CLureHarness h;
    CHunter* hunter = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Game call

TEST_F(LureTest, CallTellsAnimalsInRangeWithRelativeStrength) {
    // The range is 10 m, which is 100 units. The limit itself is outside: an animal at 100 hears
    // nothing, while one at 99.9 is told with strength 99.9 / 100 = 0.999.
    CItemProfile p = LureProfile(ITEM_CALL);
    auto* call = Raised<CCall>(&p);
    ASSERT_NE(call, nullptr);
    struct Case {
        float x, z;
        int dead;
        bool told;
        float strength;
    } cases[] = {
        {100.0f, 0.0f, 0, false, 0.0f},     // exactly at R
        {0.0f, 99.9f, 0, true, 0.999f},     // just inside
        {0.0f, 0.0f, 0, true, 0.0f},        // at the hunter
        {50.0f, 0.0f, 1, false, 0.0f},      // dead
    };
    std::vector<CLureEar*> ears;
    for (const Case& c : cases) {
        ears.push_back(h.MakeLureEar(c.x, c.z));
        ears.back()->dead = c.dead;
    }
    ASSERT_EQ(call->Use(0), 1);
    for (size_t i = 0; i < ears.size(); ++i) {
        SCOPED_TRACE(i);
        // An ASSERT, because the code below reads told[0] and must not do so on an empty list.
        ASSERT_EQ(ears[i]->told.size(), cases[i].told ? 1u : 0u);
        if (!cases[i].told) continue;
        const CLureEar::Told& t = ears[i]->told[0];
        EXPECT_NEAR(t.strength, cases[i].strength, 1e-3f);
        EXPECT_EQ(t.lureId, 7);   // the item profile's index
        EXPECT_EQ(t.kind, 0);
        EXPECT_FLOAT_EQ(t.duration, 20.0f);
    }
}

TEST_F(LureTest, CallMatchesSpeciesByGenderWithoutCase) {
    CItemProfile p = LureProfile(ITEM_CALL);
    // The animal's gender picks the list. With the female list empty the cow stays untold although
    // her species is in the male one.
    p.callAnimals[1].clear();   // males only
    auto* call = Raised<CCall>(&p);
    ASSERT_NE(call, nullptr);
    CLureEar* bull = h.MakeLureEar(10.0f, 0.0f, "Moose", 0);
    CLureEar* cow = h.MakeLureEar(20.0f, 0.0f, "Moose", 1);
    CLureEar* elk = h.MakeLureEar(30.0f, 0.0f, "Elk", 0);
    ASSERT_EQ(call->Use(0), 1);
    EXPECT_EQ(bull->told.size(), 1u);   // "moose" calls "Moose"
    EXPECT_TRUE(cow->told.empty());
    EXPECT_TRUE(elk->told.empty());
}

// Holding the button repeats the call once the 3 s sound has ended and the 2 s latency has passed,
// hence a gap of 5 s. Sixteen seconds leave room for calls near 0, 5, 10 and 15, and the tolerance
// of 0.1 s is six frames.
TEST_F(LureTest, HeldCallSoundsAtTheEndOfItsSoundPlusLatency) {
    CItemProfile p = LureProfile(ITEM_CALL);
    p.files[ITEM_FILE_SOUND_USE] = TEST_ART "Call3.wav";
    auto* call = Raised<CCall>(&p);
    ASSERT_NE(call, nullptr);
    std::vector<float> sounded;
    float t = 0.0f;
    SetTimeSource(&SteppedNow);   // the engine ends the 3 s sound by its own clock
    for (int frame = 0; frame < 60 * 16; ++frame, t += kDt) {
        // The engine's clock and the item's clock advance by the same step, otherwise the sound
        // and the latency would drift apart.
        g_now += kDt;
        call->AdvanceTime(kDt);
        if (call->Use(1)) sounded.push_back(t);
        call->Update();
    }
    // Restored before the first assertion, so a failure that ends the test cannot leave later
    // tests on the stepped clock.
    SetTimeSource(nullptr);
    ASSERT_GE(sounded.size(), 3u);
    for (size_t i = 1; i < sounded.size(); ++i) EXPECT_NEAR(sounded[i] - sounded[i - 1], 5.0f, 0.1f) << i;
}

// A local owner's item must be raised and past its latency. For a remote owner Use skips both
// tests, so two uses with no time between them both succeed and the animal is told twice.
TEST_F(LureTest, RemoteOwnersCallSkipsTheReadinessTests) {
    CItemProfile p = LureProfile(ITEM_CALL);
    auto* call = static_cast<CCall*>(Give(hunter, &p));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Use(0), 0);   // not raised
    hunter->SetRemote(1);
    CLureEar* ear = h.MakeLureEar(10.0f, 0.0f);
    EXPECT_EQ(call->Use(0), 1);
    EXPECT_EQ(call->Use(0), 1);   // the timer is not asked either
    EXPECT_EQ(ear->told.size(), 2u);
    EXPECT_EQ(call->GetType(1), ITEM_CALL);
}

// ---------------------------------------------------------------------------------------------
// Scent and scent killer

TEST_F(LureTest, ScentRangeFollowsTheWind) {
    // With an influence of 0.5 the range is 100 downwind but 100 * (1 - 0.5) = 50 against the
    // wind, and the sideways cases also place the limit between 49 and 51.
    SetWindInfluence(0.5f);
    CItemProfile p = LureProfile(ITEM_SCENT);
    auto* scent = Raised<CScent>(&p);
    ASSERT_NE(scent, nullptr);
    struct Case {
        float x, z;
        bool told;
    } cases[] = {
        {0.0f, 99.0f, true},     // downwind: full range
        {0.0f, -49.0f, true},    // against the wind: R (1 - 0.5)
        {0.0f, -50.0f, false},   // exactly at E
        {49.0f, 0.0f, true},     // across
        {51.0f, 0.0f, false},
    };
    std::vector<CLureEar*> ears;
    for (const Case& c : cases) ears.push_back(h.MakeLureEar(c.x, c.z));
    ASSERT_EQ(scent->Use(0), 1);
    Step(scent, kDt);
    for (size_t i = 0; i < ears.size(); ++i) EXPECT_EQ(ears[i]->told.size(), cases[i].told ? 1u : 0u) << i;
    // Strength is measured against the range in that direction: 99 / 100 = 0.99 downwind and 49 /
    // 50 = 0.98 upwind.
    EXPECT_NEAR(ears[0]->told[0].strength, 0.99f, 1e-4f);
    EXPECT_NEAR(ears[1]->told[0].strength, 0.98f, 1e-4f);
}

// The passes are a tenth of the duration apart, 20 / 10 = 2 s, and go on after the item is
// lowered. The next one would come at 10 s, beyond the lifetime of 9 s.
TEST_F(LureTest, ScentPassesEveryTenthOfDurationWhilePutAway) {
    CItemProfile p = LureProfile(ITEM_SCENT);
    p.reals[ITEM_LIFETIME] = 9.0f;
    auto* scent = Raised<CScent>(&p);
    ASSERT_NE(scent, nullptr);
    // At 300 units up, a distance that included the height would exceed the range of 100. The
    // strength of 10 / 100 shows that only the ground distance counts.
    CLureEar* ear = h.MakeLureEar(0.0f, 10.0f, "Moose", 0, 300.0f);   // height ignored
    ASSERT_EQ(scent->Use(0), 1);
    scent->SetLowered();
    StepFor(scent, 12.0f, 0.05f);
    // Passes at 0, 2, 4, 6, 8: five in nine seconds, then none.
    ASSERT_EQ(ear->told.size(), 5u);
    EXPECT_NEAR(ear->told[0].strength, 0.1f, 1e-4f);
}

TEST_F(LureTest, ScentWithoutLifetimeOnlySounds) {
    CItemProfile p = LureProfile(ITEM_SCENT);
    p.reals[ITEM_LIFETIME] = 0.0f;
    auto* scent = Raised<CScent>(&p);
    ASSERT_NE(scent, nullptr);
    CLureEar* ear = h.MakeLureEar(0.0f, 10.0f);
    // A playing sound is an instance in the scene, so counting instances shows whether one was
    // started. Use.wav lasts two minutes and cannot end during the test.
    const int before = CItemHarness::CountInstances(TEST_ART "Use.wav");
    ASSERT_EQ(scent->Use(0), 1);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Use.wav"), before + 1);
    StepFor(scent, 3.0f);
    EXPECT_TRUE(ear->told.empty());
}

TEST_F(LureTest, ClientSideScentTellsNothing) {
    // Use still succeeds for a client-side hunter; only the reports to the animals are left out.
    hunter->SetServerSide(0);
    CItemProfile p = LureProfile(ITEM_SCENT);
    auto* scent = Raised<CScent>(&p);
    ASSERT_NE(scent, nullptr);
    CLureEar* ear = h.MakeLureEar(0.0f, 10.0f);
    ASSERT_EQ(scent->Use(0), 1);
    StepFor(scent, 3.0f);
    EXPECT_TRUE(ear->told.empty());
}

// Without AI settings there is no wind influence to apply, so an animal 99 units upwind is still
// inside the full range of 100.
TEST_F(LureTest, NoAISettingsGivesFullRangeEverywhere) {
    h.Game()->GetDatabase()->aiSettingsLoaded = 0;
    CItemProfile p = LureProfile(ITEM_SCENT);
    auto* scent = Raised<CScent>(&p);
    ASSERT_NE(scent, nullptr);
    CLureEar* ear = h.MakeLureEar(0.0f, -99.0f);   // against the wind
    ASSERT_EQ(scent->Use(0), 1);
    Step(scent, kDt);
    EXPECT_EQ(ear->told.size(), 1u);
}

TEST_F(LureTest, ScentKillerMasksTheHunterAgainEachUse) {
    CItemProfile p = LureProfile(ITEM_SCENT_KILLER);
    // No latency, so one step is enough before the second use.
    p.reals[ITEM_USE_LATENCY] = 0.0f;
    auto* killer = Raised<CScentKiller>(&p);
    ASSERT_NE(killer, nullptr);
    CLureEar* ear = h.MakeLureEar(0.0f, 10.0f);
    ASSERT_EQ(killer->Use(0), 1);
    EXPECT_FLOAT_EQ(hunter->GetScentFactor(), 1.0f);
    // Overwrites the value so that the second use has something to restore. The animal in range
    // must hear nothing, although the scent killer is also a call by class.
    hunter->scentKiller = 0.25f;
    Step(killer, kDt);
    ASSERT_EQ(killer->Use(0), 1);
    EXPECT_FLOAT_EQ(hunter->GetScentFactor(), 1.0f);
    EXPECT_TRUE(ear->told.empty());
}

// ---------------------------------------------------------------------------------------------
// Food bait

std::vector<float> PiecePositions(CFood* food) {
    // The state is one count byte followed by three floats for each piece, so two pieces take 1 +
    // 12 * 2 = 25 bytes. A null block gives an empty list.
    unsigned size = 0;
    auto* block = static_cast<unsigned char*>(food->GetNetState(&size));
    std::vector<float> out;
    if (!block) return out;
    EXPECT_EQ(size, 1u + 12u * block[0]);
    for (unsigned i = 0; i < (size - 1) / 4; ++i) {
        float v;
        // The floats start at offset 1 and are therefore unaligned, so they are copied out instead
        // of being read through a float pointer.
        std::memcpy(&v, block + 1 + 4 * i, 4);
        out.push_back(v);
    }
    // GetNetState hands the block over to its caller, who has to free it.
    FastFree(block);
    return out;
}

// Four uses at x 0, 10, 20 and 30 with room for three pieces drop the oldest one and leave 10, 20
// and 30, oldest first. The scene must hold three models too, so a dropped piece takes its model
// with it.
TEST_F(LureTest, FoodKeepsTheNewestPiecesInOrder) {
    CItemProfile p = LureProfile(ITEM_FOOD);
    p.reals[ITEM_MAX_INSTANCES] = 3.0f;
    p.reals[ITEM_USE_LATENCY] = 0.0f;
    hunter->SetRemote(1);   // every use lays one
    auto* food = static_cast<CFood*>(Give(hunter, &p));
    ASSERT_NE(food, nullptr);
    for (int i = 0; i < 4; ++i) {
        float at[3] = {static_cast<float>(10 * i), 0.0f, 0.0f};
        hunter->GetBody()->SetPosition(at);
        hunter->GetBody()->SetYaw(0.0f);
        ASSERT_EQ(food->Use(0), 1);
    }
    ASSERT_EQ(food->GetPieceCount(), 3);
    const std::vector<float> at = PiecePositions(food);
    ASSERT_EQ(at.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(at[3 * i], 10.0f * (i + 1), 1e-3f);
        EXPECT_NEAR(at[3 * i + 2], 20.0f, 1e-3f);   // 2 m ahead along heading 0
    }
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Piece.j3d"), 3);
}

TEST_F(LureTest, UnlimitedFoodStopsAtWhatTheCountByteCarries) {
    CItemProfile p = LureProfile(ITEM_FOOD);
    // A maximum of 0 means no limit from the profile. The count still stops at 255, the most one
    // byte can hold, while further uses go on returning 1.
    p.reals[ITEM_MAX_INSTANCES] = 0.0f;
    hunter->SetRemote(1);
    auto* food = static_cast<CFood*>(Give(hunter, &p));
    ASSERT_NE(food, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(food->Use(0), 1);
    EXPECT_EQ(food->GetPieceCount(), 255);
    unsigned size = 0;
    void* block = food->GetNetState(&size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 1u + 12u * 255u);
    CHunter* other = h.MakeHunter(500.0f, 500.0f);
    auto* copy = static_cast<CFood*>(Give(other, &p));
    ASSERT_NE(copy, nullptr);
    // The block goes straight from one item to the other, and the receiver takes it over, so the
    // test does not free it.
    EXPECT_EQ(copy->SetNetState(block, size), 1);
    EXPECT_EQ(copy->GetPieceCount(), 255);
}

// A state is accepted only if its size is 1 + 12 * count and its coordinates are finite and not
// absurdly far away. A null state is valid and means no pieces. Unlike the electronic call, food
// loses its old pieces even when the state is refused, so those rows expect 0 pieces.
TEST_F(LureTest, FoodStateIsCheckedBeforeAnyPieceIsLaid) {
    CItemProfile p = LureProfile(ITEM_FOOD);
    auto* food = static_cast<CFood*>(Give(hunter, &p));
    ASSERT_NE(food, nullptr);
    auto piece = [](int count, int pieces, float x) {
        std::vector<unsigned char> b{static_cast<unsigned char>(count)};
        for (int i = 0; i < pieces; ++i) PutFloat(b, x), PutFloat(b, 0.0f), PutFloat(b, 5.0f);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool null;
        int result, pieces;
    } cases[] = {
        {"13 bytes count 1", piece(1, 1, 3.0f), false, 1, 1},
        {"12 bytes", std::vector<unsigned char>(12, 0), false, 0, 0},
        {"25 bytes count 1", piece(1, 2, 3.0f), false, 0, 0},
        {"0 bytes", {}, false, 0, 0},
        {"NaN", piece(1, 1, std::nanf("")), false, 0, 0},
        {"far away", piece(1, 1, 1e9f), false, 0, 0},
        {"null", {}, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float at[3] = {0.0f, 0.0f, 0.0f};
        hunter->GetBody()->SetPosition(at);
        hunter->SetRemote(1);
        ASSERT_EQ(food->Use(0), 1);   // a piece that every state replaces
        // An empty byte list still becomes a real block, which separates the refused "0 bytes" row
        // from the accepted "null" row.
        void* block = c.null ? nullptr : StateBlock(c.bytes);
        EXPECT_EQ(food->SetNetState(block, static_cast<unsigned>(c.bytes.size())), c.result);
        EXPECT_EQ(food->GetPieceCount(), c.pieces);
        EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Piece.j3d"), c.pieces);
    }
}

TEST_F(LureTest, FoodPiecesCallFromWhereTheyLie) {
    CItemProfile p = LureProfile(ITEM_FOOD);
    auto* food = Raised<CFood>(&p);
    ASSERT_NE(food, nullptr);
    ASSERT_EQ(food->Use(0), 1);
    CLureEar* ear = h.MakeLureEar(0.0f, 60.0f);   // 40 from the piece, 60 from the hunter
    // Moving the hunter far out of range proves that the piece is the source: the strength is 40 /
    // 100 = 0.4, measured from z 20.
    float away[3] = {-400.0f, 0.0f, -400.0f};
    hunter->GetBody()->SetPosition(away);
    Step(food, kDt);
    ASSERT_EQ(ear->told.size(), 1u);
    EXPECT_EQ(ear->told[0].kind, 1);
    EXPECT_NEAR(ear->told[0].at[2], 20.0f, 1e-3f);
    EXPECT_NEAR(ear->told[0].strength, 0.4f, 1e-3f);
    // Passes are 2 s apart. The first frame plus 1.9 s stays just short of that, and another 0.2 s
    // crosses it.
    StepFor(food, 1.9f);
    EXPECT_EQ(ear->told.size(), 1u);
    StepFor(food, 0.2f);
    EXPECT_EQ(ear->told.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Electronic call

TEST_F(LureTest, DevicePickUpNeedsNearnessAndSight) {
    CItemProfile p = LureProfile(ITEM_ELECTRONIC_CALL);
    p.reals[ITEM_USE_LATENCY] = 0.0f;
    auto* call = Raised<CElectronicCall>(&p);
    ASSERT_NE(call, nullptr);
    struct Case {
        float z;   // where the hunter stands; the device is at z 20
        int visible, remote;
        int result;
    } cases[] = {
        {-100.0f, 1, 0, 1}, {-100.01f, 1, 0, 0}, {20.0f, 0, 0, 0}, {-500.0f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        hunter->SetRemote(0);
        float start[3] = {0.0f, 0.0f, 0.0f};
        hunter->GetBody()->SetPosition(start);
        hunter->GetBody()->SetYaw(0.0f);
        ASSERT_EQ(call->Use(0), 1);
        ASSERT_NE(call->GetDevice(), nullptr);
        call->GetDevice()->SetVisibleFlag(c.visible);
        float at[3] = {0.0f, 2.0f, c.z};   // level with the device (a full 3-D distance)
        hunter->GetBody()->SetPosition(at);
        hunter->SetRemote(c.remote);
        hunter->message[0] = 0;
        EXPECT_EQ(call->Use(0), c.result);
        EXPECT_EQ(call->GetDevice() == nullptr, c.result == 1);
        if (!c.result) {
            EXPECT_STREQ(hunter->message, "You must be near the electronic call to retrieve it");
            // After a refusal the device is still out, so a remote use removes it and the next
            // case starts with none.
            hunter->SetRemote(1);
            call->Use(0);
        }
    }
}

TEST_F(LureTest, DeviceRestsOnTheGroundAndCallsEveryDuration) {
    CItemProfile p = LureProfile(ITEM_ELECTRONIC_CALL);
    p.reals[ITEM_DURATION] = 30.0f;
    // The range of 200 m is 2000 units, which gives 100 / 2000 = 0.05 for the near animal and 1000
    // / 2000 = 0.5 for the far one.
    p.reals[ITEM_MAX_RANGE] = 200.0f;   // R 2000
    auto* call = Raised<CElectronicCall>(&p);
    ASSERT_NE(call, nullptr);
    hunter->GetBody()->SetYaw(90.0f);
    ASSERT_EQ(call->Use(0), 1);
    const float* placed = call->GetPlacedPosition();
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed[0], 20.0f, 1e-3f);
    EXPECT_NEAR(placed[1], 2.0f, 1e-3f);   // the box reaches 2 below the origin
    unsigned size = 0;
    void* state = call->GetNetState(&size);
    ASSERT_EQ(size, 16u);
    float heading;
    // The heading follows the three position floats at offset 12. The device is turned to face
    // back along the hunter's heading: 90 + 180 = 270.
    std::memcpy(&heading, static_cast<unsigned char*>(state) + 12, 4);
    EXPECT_FLOAT_EQ(heading, 270.0f);
    FastFree(state);

    CLureEar* near = h.MakeLureEar(20.0f, 100.0f);
    CLureEar* far = h.MakeLureEar(20.0f + 1000.0f, 0.0f);
    Step(call, kDt);
    ASSERT_EQ(near->told.size(), 1u);
    ASSERT_EQ(far->told.size(), 1u);
    EXPECT_NEAR(near->told[0].strength, 100.0f / 2000.0f, 1e-4f);
    EXPECT_NEAR(far->told[0].strength, 1000.0f / 2000.0f, 1e-4f);
    // The device calls once per whole duration, not per tenth as the scent does: about 29.92 s
    // gives no second call, and 0.2 s more passes the 30 s.
    StepFor(call, 29.9f);
    EXPECT_EQ(near->told.size(), 1u);
    StepFor(call, 0.2f);
    EXPECT_EQ(near->told.size(), 2u);
}

// A new state replaces the device instead of adding another, and a null state removes it. A state
// that is a byte short or holds a NaN is refused and leaves the present device where it is.
TEST_F(LureTest, DeviceStateReplacesTheDevice) {
    CItemProfile p = LureProfile(ITEM_ELECTRONIC_CALL);
    auto* call = static_cast<CElectronicCall*>(Give(hunter, &p));
    ASSERT_NE(call, nullptr);
    auto state = [](float x) {
        std::vector<unsigned char> b;
        PutFloat(b, x), PutFloat(b, 1.0f), PutFloat(b, 5.0f), PutFloat(b, 45.0f);
        return b;
    };
    EXPECT_EQ(call->SetNetState(StateBlock(state(10.0f)), 16), 1);
    EXPECT_EQ(call->SetNetState(StateBlock(state(30.0f)), 16), 1);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Device.j3d"), 1);
    ASSERT_NE(call->GetPlacedPosition(), nullptr);
    EXPECT_FLOAT_EQ(call->GetPlacedPosition()[0], 30.0f);
    std::vector<unsigned char> shortState = state(50.0f);
    shortState.pop_back();
    EXPECT_EQ(call->SetNetState(StateBlock(shortState), 15), 0);
    EXPECT_FLOAT_EQ(call->GetPlacedPosition()[0], 30.0f);   // a refused state changes nothing
    EXPECT_EQ(call->SetNetState(StateBlock(state(std::nanf(""))), 16), 0);
    EXPECT_EQ(call->SetNetState(nullptr, 0), 1);
    EXPECT_EQ(call->GetDevice(), nullptr);
    EXPECT_EQ(CItemHarness::CountInstances(TEST_ART "Device.j3d"), 0);
}

TEST_F(LureTest, FactoryMakesEveryLureAsACall) {
    for (int type : {ITEM_CALL, ITEM_SCENT, ITEM_SCENT_KILLER, ITEM_FOOD, ITEM_ELECTRONIC_CALL}) {
        CItemProfile p = LureProfile(type);
        CItem* item = Give(hunter, &p);
        ASSERT_NE(item, nullptr) << type;
        EXPECT_EQ(item->GetType(1), ITEM_CALL) << type;
        // Every lure class derives from CCall, which is also why each one answers ITEM_CALL at
        // level 1.
        EXPECT_NE(dynamic_cast<CCall*>(item), nullptr) << type;
    }
}
}  // namespace
