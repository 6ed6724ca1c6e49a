/*
 * Draws the hunter's HUD on a recording graphics backend and checks which texts and textures come
 * out, at two screen widths. The tests write the hunter's cursor, blend and action fields, the
 * level's prey list or the hunt clock directly, then let Draw empty the recording and run DrawHUD
 * once. No think runs in between, so DrawHUD meets the values just as they were set. What was
 * drawn is then judged by counting calls with a given text or texture, or by comparing their
 * position.
 */
#include <algorithm>
#include <cstring>
#include "engine/Numbers.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
// Distinct ids, so that a recorded blit can be traced back to one icon.
constexpr int YEP = 9001, NOPE = 9002, BG1 = 9003, BG2 = 9004;

// Compares the whole string. One visible caption gives ten entries, because its shadows are
// recorded with the same text.
std::vector<tagGrfxCall> Texts(const CNullGrfx* grfx, const std::string& text) {
    std::vector<tagGrfxCall> found;
    for (const tagGrfxCall& c : grfx->calls)
        if (c.kind == tagGrfxCall::TEXT && c.text == text) found.push_back(c);
    return found;
}

int CountBlits(const CNullGrfx* grfx, int texture) {
    return static_cast<int>(std::count_if(grfx->calls.begin(), grfx->calls.end(),
                                          [texture](const tagGrfxCall& c) { return c.kind == tagGrfxCall::BLIT && c.texture == texture; }));
}
}  // namespace

class HunterHudTest : public HuntTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        W = GetParam();
        // Every width other than 800 gets a height of 768, so another video mode needs its height
        // added here.
        H = W == 800 ? 600 : 768;
        grfx->SetVideoMode(W, H, 32);
        h = Spawn({});
        ASSERT_NE(h, nullptr);
        h->hudIcons[HUD_ICON_YEP] = YEP;
        h->hudIcons[HUD_ICON_NOPE] = NOPE;
        h->hudIcons[HUD_ICON_BG1] = BG1;
        h->hudIcons[HUD_ICON_BG2] = BG2;
        // Sizes scale with the width: 64 and 4 at 800. At 1024 the products are 81.92 and 5.12, so
        // the way FloatToInt treats the fraction decides the expected pixels.
        s = FloatToInt(static_cast<float>(W) * 64.0f / 800.0f);
        g = FloatToInt(static_cast<float>(W) * 4.0f / 800.0f);
    }
    // Leaves one Moose line with m male, f female and b either-sex places. The hunter has already
    // spawned when this runs, so the panel must read the level's list while drawing.
    void SetPrey(int m, int f, int b) {
        db->levelPrey[level].clear();
        CPreyEntry e;
        std::strcpy(e.name, "Moose");
        e.males = m;
        e.females = f;
        e.eitherSex = b;
        db->levelPrey[level].push_back(e);
    }
    void Draw() {
        grfx->ClearCalls();
        h->DrawHUD();
    }
    CHunter* h = nullptr;
    int W = 800, H = 600, s = 64, g = 4;
};

TEST_P(HunterHudTest, AnActionWithoutItemsIsOnePlaceNumberedZero) {
    h->selectableItems.clear();
    h->selectedItem = -1;
    h->action = HUNTER_ACTION_TROPHY;
    h->actionTarget = -1;
    // With no items, entry 0 is the action's own place.
    h->inventoryCursor = 0;
    h->inventoryBlend = 1.0f;
    SetPrey(0, 0, 0);
    Draw();
    const std::vector<tagGrfxCall> zero = Texts(grfx, "0");
    ASSERT_FALSE(zero.empty());
    EXPECT_EQ(Texts(grfx, "1").size(), 0u);
    // One single background, s wide, centred.
    int backgrounds = 0;
    for (const tagGrfxCall& c : grfx->calls)
        if (c.kind == tagGrfxCall::BLIT && c.texture == BG1) {
            ++backgrounds;
            EXPECT_FLOAT_EQ(c.w, static_cast<float>(s));
            // Integer division: at 800 the left edge is (800 - 64) / 2 = 368.
            EXPECT_FLOAT_EQ(c.x, static_cast<float>((W - s) / 2));
        }
    EXPECT_EQ(backgrounds, 1);
    EXPECT_EQ(Texts(grfx, "ACTION: Get  Trophy").size(), 10u);   // nine shadows and the text
    EXPECT_EQ(Texts(grfx, "BAG LIMIT").size(), 0u);   // no PREY lines, no panel
}

TEST_P(HunterHudTest, TheBarAndTheBoxesShareTheBottomByTheInventoryBlend) {
    SetPrey(1, 0, 0);
    h->ShowActionText("Watch");
    h->actionBlend = 1.0f;
    h->inventoryBlend = 1.0f;   // the bar is fully up: no boxes, no action text
    h->inventoryCursor = 0;
    h->selectedItem = -1;
    Draw();
    EXPECT_EQ(Texts(grfx, "BAG LIMIT").size(), 10u);
    // The caption and the action text read the same here, so ten calls and not twenty show that
    // just one of them was drawn.
    EXPECT_EQ(Texts(grfx, "Watch").size(), 10u);   // the caption of the place under the cursor
    h->inventoryBlend = 0.0f;   // the bar is down: no bar, no panel
    h->inventoryCursor = -1;
    h->selectedItem = 0;
    Draw();
    EXPECT_EQ(Texts(grfx, "BAG LIMIT").size(), 0u);
    EXPECT_EQ(Texts(grfx, "1").size(), 0u);
    EXPECT_EQ(Texts(grfx, "Watch").size(), 10u);   // now the action text
    // A box stands s high with a gap of g below it: at 800 its top is 600 - 4 - 64 = 532.
    bool box = false;
    for (const tagGrfxCall& c : grfx->calls)
        box = box || (c.kind == tagGrfxCall::BLIT && c.texture == BG1 && c.y == static_cast<float>(H - g - s));
    EXPECT_TRUE(box);
}

TEST_P(HunterHudTest, BagLimitPlacesShowWhatWasTakenAndWhatIsLost) {
    SetPrey(1, 0, 1);
    h->inventoryBlend = 1.0f;
    h->inventoryCursor = 0;
    CTrophyRecord bull;
    // Lower case against the prey line's "Moose": the match must ignore case.
    bull.species = "moose";
    bull.gender = GENDER_MALE;
    h->trophies.push_back(bull);
    Draw();
    EXPECT_EQ(CountBlits(grfx, YEP), 2);   // the either-sex place and the male place
    EXPECT_EQ(CountBlits(grfx, NOPE), 0);
    g_pGameClient->SetCheatUsed();
    SetPrey(2, 0, 1);
    Draw();
    EXPECT_EQ(CountBlits(grfx, YEP), 2);
    EXPECT_EQ(CountBlits(grfx, NOPE), 1);   // the second male place, not taken
    // Voiding also empties the trophy list, so no place counts as taken and all 2 + 0 + 1 = 3 are
    // lost.
    h->NullifyHunt();
    Draw();
    EXPECT_EQ(CountBlits(grfx, YEP), 0);
    EXPECT_EQ(CountBlits(grfx, NOPE), 3);
}

TEST_P(HunterHudTest, TheStartCountdownEndsInGo) {
    // The seconds are cut towards zero, not rounded: -59.5 shows 59 and -0.3 shows 0. The clock at
    // exactly zero already reads GO!
    const struct {
        float clock;
        const char* message;
    } table[] = {{-59.5f, "WAITING FOR PLAYERS\n- 59 -"}, {-0.3f, "WAITING FOR PLAYERS\n- 0 -"}, {0.0f, "GO!"}, {0.1f, "GO!"}};
    for (const auto& t : table) {
        game->huntTime = t.clock;
        Draw();
        EXPECT_STREQ(h->message, t.message) << t.clock;
    }
    EXPECT_EQ(h->waitingShown, 0);
}

TEST_P(HunterHudTest, NamesAreDrawnAsTheyStand) {
    h->selectableItems[0]->GetProfile()->name = "100% Scent %s";
    h->inventoryBlend = 1.0f;
    h->inventoryCursor = 0;
    Draw();
    EXPECT_EQ(Texts(grfx, "100% Scent %s").size(), 10u);
    // A hidden HUD draws nothing at all.
    h->hudVisible = 0;
    Draw();
    EXPECT_TRUE(grfx->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(VideoModes, HunterHudTest, ::testing::Values(800, 1024));
