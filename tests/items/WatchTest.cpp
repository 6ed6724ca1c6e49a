/*
 * Checks two HUD items, a watch and a wind arrow, by recording the draw calls they send to a null
 * graphics backend and comparing text, colour and position. Each fixture builds a harness with one
 * hunter, sets a fixed video mode and camera, and hands items to that hunter through profiles. A
 * test sets the game's clock, match time or wind, draws one frame through Draw and, for texts,
 * filters the calls with Faces. Game state and the beep option are shared, so TearDown puts them
 * back.
 */
#include <cstring>
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/backend/null/NullSndfx.h"
#include "game/Game.h"
#include "items/Watch.h"
#include "items/WindDir.h"
#include "tests/items/ItemFixture.h"

namespace {
CItemProfile WatchProfile() {
    CItemProfile p;
    p.type = ITEM_WATCH;
    p.name = "Test Watch";
    p.files[ITEM_FILE_SOUND_USE] = TEST_ART "Use.wav";
    return p;
}

CItemProfile WindProfile() {
    CItemProfile p;
    p.type = ITEM_WIND_DIR;
    p.name = "Test Wind";
    p.files[ITEM_FILE_OVERLAY] = TEST_ART "Overlay.tga";
    return p;
}

class WatchTest : public ::testing::Test {
protected:
    // The 800 x 600 mode is what the pixel positions expected below are worked out from. The
    // identity camera gives a view heading of 0, so the arrow's frame depends on the wind alone.
    void SetUp() override {
        ASSERT_TRUE(harness.Ok()) << harness.why;
        hunter = harness.MakeHunter();
        harness.grfx->SetVideoMode(800, 600, 32);
        float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};   // looking along +z
        g_pRender->SetCameraOrientation(identity);
        // g_Config is global and outlives the fixture, so the beep option is kept here and
        // restored in TearDown.
        savedBeep = g_Config.watchBeep;
    }
    void TearDown() override {
        g_Config.watchBeep = savedBeep;
        Game()->SetGameType(0);
        Game()->SetMatchTime(0.0f);
    }
    CGame* Game() { return harness.Game(); }
    // Clears the record first, so the result holds this one frame. It is returned as a copy, which
    // a later Draw does not change.
    std::vector<tagGrfxCall> Draw(CItem* item) {
        harness.grfx->ClearCalls();
        item->DrawHUD();
        return harness.grfx->calls;
    }
    // The texts drawn in their own colour (every tenth call: nine outline copies go first).
    static std::vector<tagGrfxCall> Faces(const std::vector<tagGrfxCall>& calls) {
        std::vector<tagGrfxCall> out;
        // Counts text calls only, so a blit in between does not shift the tenth. A frame with two
        // lines makes 20 text calls, of which the 10th and 20th are kept.
        int n = 0;
        for (const auto& c : calls)
            if (c.kind == tagGrfxCall::TEXT || c.kind == tagGrfxCall::TEXT_FS)
                if (++n % 10 == 0) out.push_back(c);
        return out;
    }
    CItemHarness harness;
    CHunter* hunter = nullptr;
    int savedBeep = 1;
};
}  // namespace

TEST_F(WatchTest, TheFactoryMakesTheWatchAndTheWindArrow) {
    CItemProfile watch = WatchProfile(), wind = WindProfile();
    CItem* w = Give(hunter, &watch);
    CItem* a = Give(hunter, &wind);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(a, nullptr);
    // The argument picks a level of the type chain: -1 gives the item's own type, 0 the base that
    // the items share.
    EXPECT_EQ(w->GetType(-1), ITEM_WATCH);
    EXPECT_EQ(a->GetType(-1), ITEM_WIND_DIR);
    EXPECT_EQ(a->GetType(0), ITEM_BASE);
}

// Hours past 12 lose 12 (17:59 becomes 5:59 PM), while 12 itself stays 12 and counts as PM. The
// rows also reach four different day periods.
TEST_F(WatchTest, TheClockShowsTwelveHourTimeAndTheDayPeriod) {
    struct Row {
        int hour, minute;
        const char* clock;
        const char* period;
    } rows[] = {{12, 5, "12:05 PM", "afternoon"}, {13, 0, "1:00 PM", "afternoon"}, {6, 0, "6:00 AM", "dawn"},
                {10, 30, "10:30 AM", "morning"}, {17, 59, "5:59 PM", "dusk"}};
    CItemProfile profile = WatchProfile();
    CItem* watch = Give(hunter, &profile);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.clock);
        ASSERT_EQ(Game()->SetTimeOfDay(r.hour, r.minute, 0.0f), 1);
        const auto calls = Draw(watch);
        const auto faces = Faces(calls);
        ASSERT_EQ(faces.size(), 2u);   // single player: no limit lines
        EXPECT_EQ(faces[0].kind, tagGrfxCall::TEXT_FS);
        EXPECT_EQ(faces[0].text, r.clock);
        // With channels of at most 255, the sum 765 is reached only by pure white.
        EXPECT_EQ(faces[0].r + faces[0].g + faces[0].b, 3 * 255);
        EXPECT_EQ(faces[1].kind, tagGrfxCall::TEXT);
        EXPECT_EQ(faces[1].text, r.period);
        EXPECT_EQ(faces[1].g, 192);
        // Outlines: black copies at the nine offsets around the face.
        EXPECT_EQ(calls[0].r + calls[0].g + calls[0].b, 0);
        // The first of the nine copies is the upper left one, one pixel off in both directions.
        EXPECT_EQ(calls[0].x, faces[0].x - 1);
        EXPECT_EQ(calls[0].y, faces[0].y - 1);
        // Centred on the column under the arrow: cx = 800 - 38, first line at 12 + 64.
        int tw = 0, th = 0;
        // The width is measured with the font texture of the recorded call, so the expected x
        // follows the real text size instead of a fixed number.
        g_pGrfx->GetTextSizeFS(faces[0].texture, &tw, &th, r.clock);
        EXPECT_EQ(faces[0].x, 762 - tw / 2);
        EXPECT_EQ(faces[0].y, 76);
        // The period line starts 2 pixels below the clock's measured height.
        EXPECT_EQ(faces[1].y, 76 + 2 + th);
    }
}

TEST_F(WatchTest, TheMatchLimitAndItsCountdown) {
    struct Row {
        int gameType, limit;
        float huntTime;
        const char* line;       // "" none
        const char* countdown;  // "" none
        int yellow;
    } rows[] = {
        {0, 20, 100.0f, "", "", 0},
        {1, 0, 100.0f, "NO TIME LIMIT", "", 0},
        {1, 20, -3.0f, "", "", 0},
        {1, 1, 30.0f, "TIME LIMIT", "0:30", 1},
        {1, 1, 29.5f, "TIME LIMIT", "0:30", 1},
        {1, 2, 60.0f, "TIME LIMIT", "1:00", 0},
        {1, 1, 500.0f, "TIME LIMIT", "0:00", 1},
        {1, 1, 0.0003f, "TIME LIMIT", "0:59", 0},
    };
    CDatabase* db = Game()->GetDatabase();
    ASSERT_NE(db, nullptr);
    // The limit is set on the selected player's profile, so one must be selected before the rows
    // run.
    if (!db->GetPlayerProfile()) db->SelectPlayer(db->AddPlayer("Watcher"));
    CPlayerProfile* player = db->GetPlayerProfile();
    ASSERT_NE(player, nullptr);
    hunter->SetServerSide(1);
    CItemProfile profile = WatchProfile();
    CItem* watch = Give(hunter, &profile);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gameType << " " << r.limit << " " << r.huntTime);
        Game()->SetGameType(r.gameType);
        Game()->SetMatchTime(r.huntTime);
        player->timeLimit = r.limit;
        const auto faces = Faces(Draw(watch));
        // Clock and period come first in each row, which puts the limit text at index 2 and the
        // countdown at index 3.
        const size_t expected = 2 + (*r.line ? 1 : 0) + (*r.countdown ? 1 : 0);
        ASSERT_EQ(faces.size(), expected);
        if (*r.line) {
            EXPECT_EQ(faces[2].text, r.line);
        }
        if (*r.countdown) {
            EXPECT_EQ(faces[3].kind, tagGrfxCall::TEXT_FS);
            EXPECT_EQ(faces[3].text, r.countdown);
            // Yellow and white differ in the blue channel: 0 against 255.
            EXPECT_EQ(faces[3].b, r.yellow ? 0 : 255);
        }
    }
}

// Seconds are cut, not rounded: 59.9997 gives 0:59 and can never read 0:60. Negative time counts
// as zero.
TEST_F(WatchTest, JustUnderAWholeMinuteShowsTheSecondsBelowIt) {
    struct Row {
        float remaining;
        const char* text;
    } rows[] = {{59.9997f, "0:59"}, {60.0f, "1:00"}, {119.5f, "1:59"}, {0.0f, "0:00"}, {-5.0f, "0:00"}};
    for (const Row& r : rows) {
        char text[32];
        // Starting at -1 makes the range check below fail if the seconds are not written.
        int m = -1, s = -1;
        CWatch::FormatCountdown(text, r.remaining, &m, &s);
        EXPECT_STREQ(text, r.text) << r.remaining;
        EXPECT_GE(s, 0);
        EXPECT_LT(s, 60);
    }
}

TEST_F(WatchTest, ItBeepsOnlyOnAnHourChangeAfterTheFirstFrame) {
    // The sound is loaded up front, so that a beep has something to play and shows in
    // playedSounds.
    ASSERT_GE(g_pRender->LoadResource(TEST_ART "Use.wav"), 0);
    auto* sound = static_cast<CNullSndfx*>(g_pSndfx);
    CItemProfile profile = WatchProfile();
    CItem* watch = Give(hunter, &profile);
    for (int beep : {1, 0}) {
        SCOPED_TRACE(beep);
        g_Config.watchBeep = beep;
        ASSERT_EQ(Game()->SetTimeOfDay(9, 59, 0.0f), 1);
        // A new watch for each pass, as the remembered hour belongs to the object. The hour moves
        // from 9 to 10 between Init and the first frame, which must stay silent.
        CWatch fresh(hunter);
        ASSERT_EQ(fresh.Init(&profile, 0), 1);
        const size_t before = sound->playedSounds.size();
        ASSERT_EQ(Game()->SetTimeOfDay(10, 0, 0.0f), 1);
        fresh.DrawHUD();   // the first frame only takes the hour
        EXPECT_EQ(sound->playedSounds.size(), before);
        fresh.DrawHUD();
        EXPECT_EQ(sound->playedSounds.size(), before);
        ASSERT_EQ(Game()->SetTimeOfDay(11, 0, 0.0f), 1);
        // Two frames in the new hour: the first may beep, the second must not repeat it.
        fresh.DrawHUD();
        fresh.DrawHUD();
        EXPECT_EQ(sound->playedSounds.size(), before + (beep ? 1u : 0u));
    }
    (void)watch;
}

TEST_F(WatchTest, TheWindFrameFollowsTheWindAgainstTheView) {
    struct Row {
        float wind, view;
        int frame;
    } rows[] = {{0, 0, 12}, {12, 0, 11}, {354, 0, 12}, {11.25f, 0, 12}, {90, 0, 8}, {90, 90, 12}, {0, -90, 8},
                {180, 0, 4}, {33.75f, 0, 10}};
    for (const Row& r : rows) EXPECT_EQ(CWindDir::FrameOf(r.wind, r.view), r.frame) << r.wind << " " << r.view;
}

TEST_F(WatchTest, TheArrowIsCutFromTheSheetAndTintedByStrength) {
    CItemProfile profile = WindProfile();
    CItem* wind = Give(hunter, &profile);
    const int sheet = FindLoadedTexture(TEST_ART "Overlay.tga");
    ASSERT_GE(sheet, 0);
    // The sheet has four 64 pixel cells a row: frame 11 is column 3, row 2, so its source starts
    // at 192, 128. The tint blends from (0, 128, 255) at strength 0 to (255, 0, 0) at 1; at 0.5 it
    // is (128, 64, 128) after rounding.
    struct Row {
        float direction, strength;
        int srcX, srcY, r, g, b;
    } rows[] = {{0, 0, 0, 192, 0, 128, 255}, {12, 1, 192, 128, 255, 0, 0}, {180, 0.5f, 0, 64, 128, 64, 128}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.direction);
        Game()->SetWindState(r.direction, r.direction, r.strength, r.strength, 1.0f, 1.0f, 10.0f);
        const auto calls = Draw(wind);
        ASSERT_EQ(calls.size(), 1u);
        const tagGrfxCall& c = calls[0];
        EXPECT_EQ(c.kind, tagGrfxCall::BLIT_MAPPED);
        EXPECT_EQ(c.texture, sheet);
        EXPECT_EQ(c.x, 800 - 12 - 64);
        EXPECT_EQ(c.y, 8);
        EXPECT_EQ(c.w, 64);
        EXPECT_EQ(c.src[0], r.srcX);
        EXPECT_EQ(c.src[1], r.srcY);
        EXPECT_EQ(c.src[2], r.srcX + 64);
        EXPECT_EQ(c.src[3], r.srcY + 64);
        EXPECT_EQ(c.r, r.r);
        EXPECT_EQ(c.g, r.g);
        EXPECT_EQ(c.b, r.b);
        EXPECT_EQ(c.alpha, 255);
    }
    CItemProfile bare = WindProfile();
    // Without an overlay file Init and DrawHUD still return 1, and nothing is drawn.
    bare.files[ITEM_FILE_OVERLAY].clear();
    CWindDir none(hunter);
    ASSERT_EQ(none.Init(&bare, 0), 1);
    harness.grfx->ClearCalls();
    EXPECT_EQ(none.DrawHUD(), 1);
    EXPECT_TRUE(harness.grfx->calls.empty());
}
