#include <gtest/gtest.h>
#include "engine/Random.h"
#include "tests/ui/InterfaceFixture.h"
#include "ui/MenuBackground.h"

namespace {
// The random numbers a test hands to the animation choice, in order.
const float* g_draws = nullptr;
float NextDraw() { return *g_draws++; }

const tagGrfxCall* StripCall(const std::vector<tagGrfxCall>& calls) {
    for (const tagGrfxCall& c : calls)
        if (c.kind == tagGrfxCall::BLIT_MAPPED) return &c;
    return nullptr;
}
}  // namespace

TEST(MenuBackgroundChoice, TheNextAnimationFollowsTheCurrentOne) {
    struct {
        int current;
        std::vector<float> draws;
        int next;
    } cases[] = {
        {0, {0.9f}, 0},        {0, {0.91f}, 2},         {1, {}, 0},             {2, {0.75f}, 4},
        {2, {0.8f}, 3},        {3, {0.25f, 0.5f}, 3},   {3, {0.25f, 0.6f}, 1},  {4, {0.3f}, 4},
        {4, {0.1f, 0.9f}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        std::vector<float> draws = c.draws;
        draws.push_back(-1.0f);
        g_draws = draws.data();
        EXPECT_EQ(CMenuBackground::NextAnimation(c.current, NextDraw), c.next);
        EXPECT_EQ(g_draws, draws.data() + c.draws.size());   // as many draws as the rule takes
    }
    EXPECT_EQ(CMenuBackground::StripFrame(0.0f), 0);
    EXPECT_EQ(CMenuBackground::StripFrame(0.95f), 19);
    EXPECT_EQ(CMenuBackground::StripFrame(0.999f), 19);
}

TEST_F(InterfaceTest, TheStripAndTheMooseAdvanceByTheFrameTime) {
    MakeInterface();
    CMenuBackground* background = ui->GetBackground();
    ASSERT_NE(background, nullptr);
    background->SetCurrentAnimation(0);
    Grfx()->ClearCalls();
    background->Draw(1024, 768, 0.1f);
    const tagGrfxCall* strip = StripCall(Grfx()->calls);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->src[0], 1.0f);     // frame 2: left column, second row
    EXPECT_EQ(strip->src[1], 101.0f);
    EXPECT_EQ(strip->y, 568.0f);
    EXPECT_EQ(strip->w, 1025.0f);
    EXPECT_EQ(strip->h, 201.0f);
    EXPECT_FLOAT_EQ(background->GetAnimationTime(), 2.0f);   // 20 frames a second

    Grfx()->ClearCalls();
    background->Draw(1024, 768, 0.85f);   // strip time 0.95: the last cell
    strip = StripCall(Grfx()->calls);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->src[0], 513.0f);
    EXPECT_EQ(strip->src[1], 901.0f);
    EXPECT_EQ(strip->src[2], 1024.0f);
    EXPECT_EQ(strip->src[3], 1000.0f);
    Grfx()->ClearCalls();
    background->Draw(1024, 768, 0.1f);   // past 1.0 the cycle starts again
    EXPECT_NEAR(background->GetStripTime(), 0.05f, 1e-5f);
}

TEST_F(InterfaceTest, AnAnimationThatEndsChoosesTheNextAndStartsIt) {
    MakeInterface();
    CMenuBackground* background = ui->GetBackground();
    ASSERT_NE(background, nullptr);
    background->SetCurrentAnimation(1);   // lowering the head is always followed by eating
    for (int i = 0; i < 2000 && background->GetCurrentAnimation() == 1; ++i) background->Draw(1024, 768, 0.05f);
    EXPECT_EQ(background->GetCurrentAnimation(), 0);
    EXPECT_EQ(background->GetAnimationTime(), 0.0f);
}
