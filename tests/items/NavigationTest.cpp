/*
 * Tests the two navigation items, a compass with a heading strip and a small map, and a GPS unit
 * held in the hand. The compass tests point the camera, have the item draw its HUD into a
 * recording graphics backend, and examine the recorded calls for position, size, colour and alpha.
 * The same draw call also reads the function keys, so the key tests advance by drawing. The GPS
 * tests step time instead and read the unit's raise progress and view level. A separate test feeds
 * score records to the lookup that finds a hunter's name.
 */
#include <cstring>
#include "engine/NetPipeList.h"
#include "engine/OrvelSkeleton.h"
#include "engine/backend/null/NullInput.h"
#include "game/Game.h"
#include "items/Compass.h"
#include "items/Map.h"
#include "net/ScoreRecord.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// The flag decides whether the compass draws the map at all; without it only the strip is drawn.
CItemProfile CompassProfile(bool gps = true) {
    CItemProfile p;
    p.type = ITEM_COMPASS;
    p.name = "Test Compass";
    p.flags[ITEM_SHOW_PLAYER_POS] = gps ? 1 : 0;
    return p;
}

// The four times differ in ways the GPS tests rely on: the view comes up in 0.25 s and goes down
// in 0.5 s, and the unit itself takes 0.5 s each way. Changing one means changing the waits in
// those tests.
CItemProfile GpsProfile() {
    CItemProfile p;
    p.type = ITEM_MAP;
    p.name = "Test GPS";
    p.helper = "RightHand";
    p.files[ITEM_FILE_INSTANCE_MODEL] = TEST_ART "Binoculars.j3d";
    p.anims[ITEM_ANIM_CHANGE_ITEM] = TEST_ART "ChangeItem.skl";
    p.reals[ITEM_HOLD_TIME] = 0.5f;
    p.reals[ITEM_DROP_TIME] = 0.5f;
    p.reals[ITEM_SCOPE_IN_TIME] = 0.25f;
    p.reals[ITEM_SCOPE_OUT_TIME] = 0.5f;
    return p;
}

// Something the hunter has put down.
class CPlacedThing : public CItem {
public:
    explicit CPlacedThing(CHunter* owner, float x, float z) : CItem(owner), at{x, 0.0f, z} {}
    float* GetPlacedPosition() override { return at; }
    float at[3];
};

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter();
        input = static_cast<CNullInput*>(g_pInput);
        ASSERT_NE(input, nullptr);
        Look(0, 0, 1, 0, 1, 0);
    }
    void TearDown() override {
        input->SetKey(CCompass::KEY_MAP, 0);
        input->SetKey(CCompass::KEY_NAMES, 0);
    }
    // A camera with the given forward (third) and up (second) rows.
    static void Look(float fx, float fy, float fz, float ux, float uy, float uz) {
        float m[9] = {1, 0, 0, ux, uy, uz, fx, fy, fz};
        g_pRender->SetCameraOrientation(m);
    }
    // Clears the record first, so the result holds only the calls of this one draw. It is a copy
    // and stays valid after later draws. Each call also counts as one look at the function keys.
    std::vector<tagGrfxCall> Draw(CItem* item, int w = 800, int h = 600) {
        harness.grfx->SetVideoMode(w, h, 32);
        harness.grfx->ClearCalls();
        item->DrawHUD();
        return harness.grfx->calls;
    }
    // Keeps the untextured rectangles in the order they were drawn; the layout test identifies
    // them by their index.
    static std::vector<tagGrfxCall> Solid(const std::vector<tagGrfxCall>& calls) {
        std::vector<tagGrfxCall> out;
        for (const auto& c : calls)
            if (c.kind == tagGrfxCall::BLIT && c.texture == -1) out.push_back(c);
        return out;
    }
    // The map point of a world position at a screen width.
    void MapPoint(float x, float z, int size, int x0, int y0, int* px, int* py) {
        CGame* g = harness.Game();
        const float hx = static_cast<float>(g->GetMapCellsX()) * g->GetCellSize() / 2.0f;
        const float hz = static_cast<float>(g->GetMapCellsZ()) * g->GetCellSize() / 2.0f;
        *px = FloatToInt(static_cast<float>(x0) + static_cast<float>(size) * (x / hx * 0.5f + 0.5f));
        *py = FloatToInt(static_cast<float>(y0) + static_cast<float>(size) * (1.0f - (z / hz * 0.5f + 0.5f)));
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
    CNullInput* input = nullptr;
};
}  // namespace

TEST_F(NavigationTest, TheMapIsLaidOutForTheScreenWithTheHunterAndHisPlacedThings) {
    struct Row {
        int w, h, size, x0, y0, margin, half;
    } rows[] = {{800, 600, 128, 8, 8, 2, 1}, {1024, 768, 164, 10, 10, 3, 2}};
    CItemProfile profile = CompassProfile();
    CItem* compass = Give(hunter, &profile);
    auto* stand = new CPlacedThing(hunter, 200.0f, -300.0f);
    // The compass finds placed things through the hunter's item list, so the stand has to be in
    // it.
    hunter->items.push_back(stand);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w);
        const auto calls = Draw(compass, r.w, r.h);
        const auto solid = Solid(calls);
        ASSERT_EQ(solid.size(), 5u);   // frame, the stand's two squares, the hunter's two
        EXPECT_EQ(solid[0].x, r.x0 - r.margin);
        EXPECT_EQ(solid[0].y, r.y0 - r.margin);
        EXPECT_EQ(solid[0].w, r.size + 2 * r.margin);
        EXPECT_EQ(solid[0].alpha, 200);
        int mapped = 0;
        for (const auto& c : calls)
            if (c.kind == tagGrfxCall::BLIT_MAPPED && c.texture == harness.Game()->GetMinimapTexture()) {
                ++mapped;
                EXPECT_EQ(c.x, r.x0);
                EXPECT_EQ(c.w, r.size);
                EXPECT_EQ(c.src[0], -1);
            }
        EXPECT_EQ(mapped, 1);
        int px = 0, py = 0;
        MapPoint(200.0f, -300.0f, r.size, r.x0, r.y0, &px, &py);
        // Each marker is an outer square with a smaller one on top, one pixel in from each side.
        // With half 1 the outer square is 4 wide and the inner one 2.
        EXPECT_EQ(solid[1].x, px - r.half - 1);
        EXPECT_EQ(solid[1].y, py - r.half - 1);
        EXPECT_EQ(solid[1].w, 2 * r.half + 2);
        EXPECT_EQ(solid[2].g, 164);
        EXPECT_EQ(solid[2].w, 2 * r.half);
        MapPoint(0.0f, 0.0f, r.size, r.x0, r.y0, &px, &py);
        EXPECT_EQ(solid[4].x, px - r.half);   // the hunter last, in yellow
        // Full red and full green without blue add up to 510.
        EXPECT_EQ(solid[4].r + solid[4].g + solid[4].b, 510);
    }
    // A compass whose profile does not show the position draws only the strip.
    CItemProfile plain = CompassProfile(false);
    // This compass never enters the hunter's list. The stand is still there, so the empty result
    // comes from the profile flag and not from a lack of things to mark.
    CCompass strip(hunter);
    ASSERT_EQ(strip.Init(&plain, 0), 1);
    EXPECT_TRUE(Solid(Draw(&strip)).empty());
}

TEST_F(NavigationTest, TheStripCentresNorthAndTakesTheUpRowLookingStraightDown) {
    struct Row {
        float f[3], u[3];
        // Facing +x gives -90 and facing -x gives 90. Looking straight down, the forward row has
        // no horizontal part, so the up row takes over: up along +x also gives -90. Facing -z must
        // give +180, not -180.
        float heading;
    } rows[] = {{{0, 0, 1}, {0, 1, 0}, 0.0f},
                {{1, 0, 0}, {0, 1, 0}, -90.0f},
                {{-1, 0, 0}, {0, 1, 0}, 90.0f},
                {{0, -1, 0}, {0, 0, 1}, 0.0f},
                {{0, -1, 0}, {1, 0, 0}, -90.0f},
                {{0, 0, -1}, {0, 1, 0}, 180.0f}};
    for (const Row& r : rows) {
        float m[9] = {1, 0, 0, r.u[0], r.u[1], r.u[2], r.f[0], r.f[1], r.f[2]};
        EXPECT_NEAR(CCompass::ViewHeading(m), r.heading, 0.01f);
    }
    CItemProfile profile = CompassProfile(false);
    CItem* compass = Give(hunter, &profile);
    const auto calls = Draw(compass);
    const tagGrfxCall* n = nullptr;
    for (const auto& c : calls)
        if (c.kind == tagGrfxCall::TEXT && c.text == "N" && c.r == 255) {
            n = &c;
        }
    ASSERT_NE(n, nullptr);
    int tw = 0, th = 0;
    // A recorded text call keeps its font in the texture field, so the label can be measured with
    // the font it was drawn in.
    g_pGrfx->GetTextSize(n->texture, &tw, &th, "N");
    EXPECT_EQ(n->x, 1 + (800 - tw) / 2);
    EXPECT_GT(n->alpha, 240);   // from twice its angle: a few degrees off by its own width
    // "S" lies behind the view: faded out, never drawn.
    for (const auto& c : calls) EXPECT_NE(c.text, "S");
}

TEST_F(NavigationTest, ARaisedScopeFadesTheStripAndTheMap) {
    CItemProfile profile = CompassProfile();
    CItem* compass = Give(hunter, &profile);
    hunter->SetScopeProgress(1.0f);
    // The calls are already copied when the scope progress is put back, so resetting it does not
    // disturb the checks below.
    const auto calls = Draw(compass);
    hunter->SetScopeProgress(0.0f);
    // Without this check an empty record would pass both loops.
    ASSERT_FALSE(calls.empty());
    for (const auto& c : calls) EXPECT_EQ(c.alpha, 0) << c.kind << " " << c.text;
    for (const auto& c : calls) {
        if (c.kind == tagGrfxCall::TEXT) {
            EXPECT_EQ(c.text, "GPS") << "strip labels with alpha 0 are skipped";
        }
    }
}

TEST_F(NavigationTest, TheFunctionKeysFlipOncePerPressAndIgnoreAKeyHeldAtCreation) {
    CItemProfile profile = CompassProfile();
    input->SetKey(CCompass::KEY_MAP, 1);   // held before the compass exists
    // The compass takes the key's state when it is created, so a key already down is not a fresh
    // press and the first draw leaves the map shown.
    auto* compass = static_cast<CCompass*>(Give(hunter, &profile));
    Draw(compass);
    EXPECT_EQ(compass->IsMapShown(), 1);
    input->SetKey(CCompass::KEY_MAP, 0);
    // The release must be seen by a draw, or the next press would look like the same key still
    // held.
    Draw(compass);
    input->SetKey(CCompass::KEY_MAP, 1);
    Draw(compass);
    EXPECT_EQ(compass->IsMapShown(), 0);
    Draw(compass);   // held: no second flip
    EXPECT_EQ(compass->IsMapShown(), 0);
    EXPECT_TRUE(Solid(Draw(compass)).empty()) << "a hidden map draws nothing";
    input->SetKey(CCompass::KEY_MAP, 0);
    Draw(compass);
    input->SetKey(CCompass::KEY_MAP, 1);
    Draw(compass);
    EXPECT_EQ(compass->IsMapShown(), 1);
    EXPECT_EQ(compass->AreNamesShown(), 0);
    input->SetKey(CCompass::KEY_NAMES, 1);
    Draw(compass);
    // Flipping on every draw would turn the names on and straight off again, so two draws with the
    // key down must leave them shown.
    Draw(compass);
    EXPECT_EQ(compass->AreNamesShown(), 1);
}

TEST_F(NavigationTest, ALabelIsFoundByTheRecordsHunterIdAndItsNameIsCleaned) {
    CNetPipeList list;
    ASSERT_EQ(list.Init(CScoreRecord::SIZE, CNetPipeList::MODE_CLIENT), 1);
    // The list key and the hunter id inside the record are separate numbers. The unterminated form
    // overwrites bytes 4 to 34, where the name starts right after the id.
    auto put = [&](int key, int hunterId, const char* name, bool unterminated) {
        unsigned char bytes[CScoreRecord::SIZE];
        CScoreRecord r;
        r.hunterId = hunterId;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.Write(bytes);
        if (unterminated) std::memset(bytes + 4, 'A', 31);   // a peer that sent no NUL
        list.InsertItem(key, bytes);
    };
    CHunter* other = harness.MakeHunter(50.0f, 50.0f, 0, 1);
    other->SetRemote(1);
    other->SetRemoteId(77);          // the server's id of him
    // A decoy: this record carries the hunter's local id. The lookup is asked for 77 and must not
    // settle for this one.
    put(3, other->GetId(), "Local Id", false);
    put(5, 77, "", true);
    char name[32];
    ASSERT_EQ(CCompass::ReadLabel(&list, other, other->GetRemoteId(), name), 1);
    // The key of the record found is remembered on the hunter as his client id.
    EXPECT_EQ(other->GetClientId(), 5);
    // Of the 31 letters sent, 30 come back: the end mark is put into the copy, and the list's own
    // bytes are left alone.
    EXPECT_EQ(std::strlen(name), 30u);
    EXPECT_EQ(std::string(name), std::string(30, 'A'));
    // The list keeps what came.
    EXPECT_EQ(list.ReadItem(5)[4 + 30], 'A');
    // Known by his key from then on.
    put(5, 77, "Renamed", false);
    ASSERT_EQ(CCompass::ReadLabel(&list, other, 77, name), 1);
    EXPECT_STREQ(name, "Renamed");
    // No record of him: nothing.
    CHunter* stranger = harness.MakeHunter(60.0f, 60.0f, 0, 1);
    EXPECT_EQ(CCompass::ReadLabel(&list, stranger, 1234, name), 0);
    // A failed lookup remembers no key, so the id stays at -1.
    EXPECT_EQ(stranger->GetClientId(), -1);
}

TEST_F(NavigationTest, TheGpsUnitComesUpByFreshPressesOnlyOnceRaised) {
    CItemProfile profile = GpsProfile();
    auto* gps = static_cast<CMap*>(Give(hunter, &profile));
    ASSERT_NE(gps, nullptr);
    gps->Raise();
    Step(gps, kDt);
    Step(gps, kDt);
    EXPECT_EQ(gps->Use(0), 0) << "still raising";
    EXPECT_GE(gps->GetHandLink(), 0) << "the unit is in the hand from the first raised frame";
    COrvelModelInstance* unit = hunter->GetHandsInstance()->GetChild(gps->GetHandLink());
    ASSERT_NE(unit, nullptr);
    auto* screen = static_cast<COrvelSkeleton*>(unit->GetComponent(0));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTexture(0), harness.Game()->GetMapTexture());
    // Together with the two steps before, this outlasts the 0.5 s hold time.
    StepFor(gps, 0.6f);
    ASSERT_EQ(gps->IsRaised(), 1);
    EXPECT_EQ(gps->Use(1), 0) << "held";
    EXPECT_EQ(gps->Use(0), 1);
    EXPECT_EQ(gps->IsViewOn(), 1);
    StepFor(gps, 0.3f);
    EXPECT_FLOAT_EQ(gps->GetViewLevel(), 1.0f);
    // An item change with the view up: the view comes down first, then the unit is put away.
    gps->Lower();
    // Half of the 0.5 s view-out time: the view is already off but its level is still on the way
    // down. The raise progress must not have moved, because lowering waits for the level to reach
    // 0.
    StepFor(gps, 0.25f);
    EXPECT_EQ(gps->IsViewOn(), 0);
    EXPECT_GT(gps->GetViewLevel(), 0.0f);
    EXPECT_FLOAT_EQ(gps->GetRaiseProgress(), 1.0f);
    StepFor(gps, 0.3f);
    EXPECT_FLOAT_EQ(gps->GetViewLevel(), 0.0f);
    // Once the view is down, the unit needs its own 0.5 s drop time before it counts as lowered
    // and leaves the hand.
    StepFor(gps, 0.6f);
    EXPECT_EQ(gps->IsLowered(), 1);
    EXPECT_EQ(gps->GetHandLink(), -1);
}

TEST_F(NavigationTest, ZeroViewTimesMoveTheUnitAtOnce) {
    CItemProfile profile = GpsProfile();
    profile.reals[ITEM_SCOPE_IN_TIME] = 0.0f;
    profile.reals[ITEM_SCOPE_OUT_TIME] = 0.0f;
    auto* gps = static_cast<CMap*>(Give(hunter, &profile));
    gps->SetRaised();
    Step(gps, kDt);
    ASSERT_EQ(gps->Use(0), 1);
    Step(gps, kDt);
    // The comparison is exact on purpose: a level worked out by dividing by the zero time could be
    // infinite or not a number, and would fail here.
    EXPECT_EQ(gps->GetViewLevel(), 1.0f);
    ASSERT_EQ(gps->Use(0), 1);
    Step(gps, kDt);
    EXPECT_EQ(gps->GetViewLevel(), 0.0f);
}
