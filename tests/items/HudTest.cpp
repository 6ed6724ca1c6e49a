/*
 * Checks what weapons and scopes draw on the screen and how aiming changes the hunter's view. The
 * graphics object of the harness records each draw call, and the tests pick calls out by kind and
 * texture and compare places, sizes, colours and alpha. Most weapon tests bring a weapon to a
 * raised, settled state with Raised and then take a single HUD frame with Draw. Zoom tests set the
 * aim progress directly and read the field of view from the hunter instead.
 */
#include "items/Scope.h"
#include "tests/items/ItemFixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// The fixture keeps the texture numbers under which the harness has loaded the crosshairs and the
// cartridge icon, since the recorded draw calls name textures by number.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter();
        crosshair = FindLoadedTexture(TEST_ART "Crosshair.tga");
        bad = FindLoadedTexture(TEST_ART "CrosshairBad.tga");
        bullet = FindLoadedTexture(TEST_ART "Bullet.tga");
        ASSERT_GE(crosshair, 0);
    }
    // Brings the load down by really firing: a weapon of 20 with 18 wanted fires twice. The hunter
    // is marked remote only for these shots and is local again before the weapon is raised. The
    // loop can only lower the load, so the wanted number must not exceed what the weapon starts
    // with.
    CWeapon* Raised(CItemProfile* p, int loaded) {
        auto* w = static_cast<CWeapon*>(Give(hunter, p));
        hunter->SetRemote(1);
        while (w->GetLoaded() > loaded) w->Use(0);
        hunter->SetRemote(0);
        w->SetRaised();
        StepFor(w, 1.1f);   // latency over
        for (int i = 0; i < 2; ++i) {   // the cartridge icons fade in
            w->AdvanceTime(0.25f);
            w->DrawHUD();
        }
        return w;
    }
    // Clears the recorded calls and draws one frame with no time passing, so fades and the busy
    // state stay as the test left them. The result is a copy that later drawing does not change.
    std::vector<tagGrfxCall> Draw(CItem* item, int w, int h) {
        harness.grfx->SetVideoMode(w, h, 32);
        harness.grfx->ClearCalls();
        item->AdvanceTime(0.0f);
        item->DrawHUD();
        return harness.grfx->calls;
    }
    // Keeps the order of drawing, which lets the layout test match icon i with the i-th place from
    // the left.
    static std::vector<tagGrfxCall> Of(const std::vector<tagGrfxCall>& calls, int texture) {
        std::vector<tagGrfxCall> out;
        for (const auto& c : calls)
            if (c.kind == tagGrfxCall::BLIT && c.texture == texture) out.push_back(c);
        return out;
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
    int crosshair = -1, bad = -1, bullet = -1;
};
}  // namespace

// The layout is made for 800 x 600 and scaled by width/800 with rounding: at 1024 the factor is
// 1.28, so the crosshair of 32 becomes 41 and the icon top 536 becomes 686. The crosshair is then
// centred with its rounded size, (1024 - 41) / 2 = 491.
TEST_F(HudTest, CrosshairAndCartridgesAreLaidOutForTheScreen) {
    struct Row {
        int w, h;
        int size, cx, cy;
        int iconW, iconH, left, top;
    } rows[] = {
        {800, 600, 32, 384, 284, 16, 60, 10, 536},
        {1024, 768, 41, 491, 363, 20, 77, 13, 686},
    };
    CItemProfile profile = TestRifleProfile();
    CWeapon* w = Raised(&profile, 5);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w);
        const auto calls = Draw(w, r.w, r.h);
        const auto cross = Of(calls, crosshair);
        ASSERT_EQ(cross.size(), 1u);
        EXPECT_EQ(cross[0].x, r.cx);
        EXPECT_EQ(cross[0].y, r.cy);
        EXPECT_EQ(cross[0].w, r.size);
        EXPECT_EQ(cross[0].alpha, 255);
        const auto icons = Of(calls, bullet);
        ASSERT_EQ(icons.size(), 5u);
        for (size_t i = 0; i < icons.size(); ++i) {
            EXPECT_EQ(icons[i].x, r.left + static_cast<int>(i) * r.iconW);
            EXPECT_EQ(icons[i].y, r.top);
            EXPECT_EQ(icons[i].w, r.iconW);
            EXPECT_EQ(icons[i].h, r.iconH);
        }
    }
}

// With 18 of 20 loaded, 15 icons and a three-digit count appear; with 14 of 20 the icons are
// enough. The limit does not hold for a capacity of 16, where all 16 icons are drawn and no count.
TEST_F(HudTest, TheCartridgeRowShowsAtMostFifteenIconsAndACount) {
    struct Row {
        int capacity, loaded, icons;
        const char* count;
    } rows[] = {{5, 5, 5, ""}, {20, 18, 15, "018"}, {20, 14, 14, ""}, {16, 16, 16, ""}, {5, 0, 0, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.capacity * 100 + r.loaded);
        CItemProfile profile = TestRifleProfile();
        profile.reals[ITEM_MAX_LOAD] = static_cast<float>(r.capacity);
        CWeapon* w = Raised(&profile, r.loaded);
        const auto calls = Draw(w, 800, 600);
        EXPECT_EQ(Of(calls, bullet).size(), static_cast<size_t>(r.icons));
        std::vector<tagGrfxCall> texts;
        for (const auto& c : calls)
            if (c.kind == tagGrfxCall::TEXT_FS) texts.push_back(c);
        if (!*r.count) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 10u);   // nine outline passes and the text
            EXPECT_EQ(texts.back().text, r.count);
            EXPECT_EQ(texts.back().r, 255);
            EXPECT_EQ(texts.back().b, 0);
            // The count follows the icons: a left edge of 10, 15 icons of 16 and a gap of 4 put it
            // at 254.
            EXPECT_EQ(texts.back().x, 10 + 16 * 15 + 4);
            EXPECT_EQ(texts[0].r, 0);
        }
    }
}

TEST_F(HudTest, TheCrosshairTurnsBadWhileBusyOrStaysNormalWithoutABadOne) {
    for (bool withBad : {true, false}) {
        SCOPED_TRACE(withBad);
        CItemProfile profile = TestRifleProfile();
        if (!withBad) profile.files[ITEM_FILE_CROSSHAIR_BAD].clear();
        CWeapon* w = Raised(&profile, 5);
        // The shot makes the weapon busy, and as Draw advances no time it still is when the
        // crosshair is chosen.
        ASSERT_EQ(w->Use(0), 1);
        const auto calls = Draw(w, 800, 600);
        EXPECT_EQ(Of(calls, withBad ? bad : crosshair).size(), 1u);
        EXPECT_EQ(Of(calls, withBad ? crosshair : bad).size(), 0u);
    }
}

TEST_F(HudTest, AimingNarrowsTheViewTowardsAimFov) {
    CItemProfile profile = TestRifleProfile();   // AimFOV 40
    auto* w = static_cast<CWeapon*>(Give(hunter, &profile));
    for (float p : {0.0f, 0.5f, 1.0f}) {
        w->SetAimZoom(p);
        // The view blends from the normal 60 to the profile's 40, so half way it is 50. The scope
        // progress reaches only 0.9 with a plain weapon.
        EXPECT_FLOAT_EQ(hunter->fieldOfView, p * 40.0f + (1 - p) * 60.0f);
        EXPECT_FLOAT_EQ(hunter->scopeProgress, p * 0.9f);
    }
    hunter->firstPerson = 0;
    // Outside first person the zoom must not touch the view, so a known value is set first and
    // must come back unchanged.
    hunter->fieldOfView = 60.0f;
    w->SetAimZoom(1.0f);
    EXPECT_EQ(hunter->fieldOfView, 60.0f);
}

// The control picks a zoom within the range: 2 to 8 at 0.5 gives 5. Fully aimed, the view is 90
// divided by the zoom, here 18, and half aimed it lies midway between that and 60, at 39.
TEST_F(HudTest, TheScopeZoomsByItsRange) {
    struct Row {
        float minZoom, maxZoom, control, aim, fov;
    } rows[] = {
        {2, 8, 0.5f, 1.0f, 18.0f}, {2, 8, 0.5f, 0.5f, 39.0f}, {2, 8, 0.5f, 0.0f, 60.0f},
        {4, 4, 0.0f, 1.0f, 22.5f}, {0, 0, 0.5f, 1.0f, 90.0f},   // no zoom range: a plain view
    };
    CItemProfile profile = TestRifleProfile(ITEM_SCOPE);
    auto* scope = static_cast<CScope*>(Give(hunter, &profile));
    for (const Row& r : rows) {
        // The scope was created before these values change, so this works only because it reads
        // its range from the profile at each call.
        profile.reals[ITEM_MIN_ZOOM] = r.minZoom;
        profile.reals[ITEM_MAX_ZOOM] = r.maxZoom;
        hunter->zoomLevel = r.control;
        scope->SetZoom(r.aim);
        EXPECT_FLOAT_EQ(hunter->fieldOfView, r.fov) << r.minZoom << " " << r.aim;
        EXPECT_FLOAT_EQ(hunter->scopeProgress, r.aim);
    }
}

// The overlay is a square as high as the screen, 768, which leaves bars of (1024 - 768) / 2 = 128
// on both sides. The calls are checked by position: left bar, overlay, right bar, range text,
// crosshair.
TEST_F(HudTest, TheScopeOverlayMasksTheSidesAndShowsTheRange) {
    CItemProfile profile = TestRifleProfile(ITEM_SCOPE);
    profile.files[ITEM_FILE_OVERLAY] = TEST_ART "Overlay.tga";
    profile.files[ITEM_FILE_CROSSHAIR_NORMAL] = TEST_ART "ScopeCross.tga";
    profile.files[ITEM_FILE_CROSSHAIR_BAD] = TEST_ART "ScopeCrossBad.tga";
    profile.flags[ITEM_SHOW_DIST] = 1;
    auto* scope = static_cast<CScope*>(Give(hunter, &profile));
    const int overlay = FindLoadedTexture(TEST_ART "Overlay.tga");
    const int cross = FindLoadedTexture(TEST_ART "ScopeCross.tga");
    harness.grfx->SetVideoMode(1024, 768, 32);
    harness.grfx->ClearCalls();
    scope->AdvanceTime(1.0f);
    scope->DrawOverlay(1.0f, 0);
    const auto& calls = harness.grfx->calls;
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].texture, -1);
    EXPECT_EQ(calls[0].w, 128);
    EXPECT_EQ(calls[0].h, 768);
    EXPECT_EQ(calls[1].texture, overlay);
    EXPECT_EQ(calls[1].x, 128);
    EXPECT_EQ(calls[1].w, 768);
    EXPECT_EQ(calls[2].x, 896);
    EXPECT_EQ(calls[2].alpha, 255);
    EXPECT_EQ(calls[3].kind, tagGrfxCall::TEXT_FS);
    EXPECT_EQ(calls[3].y, 8);
    EXPECT_EQ(calls[3].r, 255);
    EXPECT_EQ(calls[4].texture, cross);
    EXPECT_EQ(calls[4].w, 41);
    EXPECT_EQ(calls[4].x, (1024 - 41) / 2);
    // Half way in: the mask and the range are invisible, the crosshair already shows.
    harness.grfx->ClearCalls();
    // The second argument selects the bad crosshair. Its alpha follows the progress, half of 255
    // rounded up to 128, while the mask is still at 0.
    scope->DrawOverlay(0.5f, 1);
    EXPECT_EQ(harness.grfx->calls[0].alpha, 0);
    EXPECT_EQ(harness.grfx->calls[3].alpha, 0);
    EXPECT_EQ(harness.grfx->calls[4].texture, FindLoadedTexture(TEST_ART "ScopeCrossBad.tga"));
    EXPECT_EQ(harness.grfx->calls[4].alpha, 128);
    // Nothing in a third-person view.
    hunter->firstPerson = 0;
    harness.grfx->ClearCalls();
    scope->DrawOverlay(1.0f, 0);
    EXPECT_TRUE(harness.grfx->calls.empty());
}

// The metres are cut off, not rounded, so 7.9 reads 007m, and they are padded to three digits.
// Zero shows dashes, and larger ranges simply take more digits.
TEST(ScopeRange, TextsOfTheRangeFinder) {
    struct Row {
        float metres;
        const char* text;
    } rows[] = {{123.4f, "123m"}, {7.9f, "007m"}, {0.0f, "----"}, {1000.6f, "1000m"}};
    for (const Row& r : rows) {
        char text[16];
        CScope::FormatRange(r.metres, text);
        EXPECT_STREQ(text, r.text);
    }
}

TEST_F(HudTest, AimingThroughAMountedScopeUsesItsOverlayInsteadOfTheCrosshair) {
    CItemProfile scopeProfile = TestRifleProfile(ITEM_SCOPE);
    scopeProfile.files[ITEM_FILE_MODEL] = TEST_ART "Scope.j3d";
    scopeProfile.files[ITEM_FILE_CROSSHAIR_NORMAL] = TEST_ART "ScopeCross.tga";
    scopeProfile.reals[ITEM_MIN_ZOOM] = 4;
    scopeProfile.reals[ITEM_MAX_ZOOM] = 4;
    // The hunter has the scope before the weapon is made and raised, so the weapon can find it and
    // mount it.
    Give(hunter, &scopeProfile);
    CItemProfile profile = TestRifleProfile();
    CWeapon* w = Raised(&profile, 5);
    ASSERT_GE(w->GetFirstPersonScopeLink(), 0);
    EXPECT_FLOAT_EQ(hunter->fieldOfView, 22.5f);   // the scope's zoom, not AimFOV
    const auto calls = Draw(w, 800, 600);
    EXPECT_EQ(Of(calls, crosshair).size(), 0u);
    EXPECT_EQ(Of(calls, FindLoadedTexture(TEST_ART "ScopeCross.tga")).size(), 1u);
}
