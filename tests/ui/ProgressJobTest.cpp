#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>
#include "tests/ui/InterfaceFixture.h"
#include "ui/ControlManager.h"
#include "ui/Fade.h"
#include "ui/ProgressJob.h"
#include "ui/screens/Screen.h"

namespace {
// Waits (real time) until the condition holds; false after five seconds.
template <class Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// The bar of the splash page as the recorded calls show it: width of each P_PROGRESS fill.
std::vector<float> SplashBarWidths(const std::vector<tagGrfxCall>& calls) {
    std::vector<float> widths;
    for (const tagGrfxCall& c : calls)
        if (c.kind == tagGrfxCall::BLIT && c.texture == -1 && c.x == 68.0f) widths.push_back(c.w);
    return widths;
}

class ProgressJobTest : public InterfaceTest {
protected:
    void TearDown() override {
        CProgressJob::StartHook() = nullptr;
        InterfaceTest::TearDown();
    }
};
}  // namespace

TEST_F(ProgressJobTest, ARedrawNeedsAMoveOfTheStep) {
    struct {
        float step;
        std::vector<float> values;
        std::vector<int> redraws;
    } cases[] = {
        {0.05f, {0.0f, 0.04f, 0.05f, 0.09f, 0.10f, 1.0f}, {1, 0, 1, 0, 1, 1}},
        {0.1f, {0.0f, 0.05f, 0.09f, 0.1f, 0.15f, 0.2f}, {1, 0, 0, 1, 0, 1}},
    };
    CUserInterface owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<float> drawn;
        CProgressJob job(&owner, 1000, c.step, [&drawn](float value) { drawn.push_back(value); });
        owner.GetProgressDrawn()->store(-1.0f);
        for (size_t i = 0; i < c.values.size(); ++i) {
            owner.GetProgress()->store(c.values[i]);
            EXPECT_EQ(job.DrawIfMoved(), c.redraws[i]) << "at " << c.values[i];
        }
        EXPECT_EQ(job.GetRedrawCount(), static_cast<int>(drawn.size()));
    }
}

TEST_F(ProgressJobTest, TheThreadRedrawsWhileTheJobRunsAndIsJoinedBeforeRunReturns) {
    CUserInterface owner;
    std::atomic<int> drawing{0};
    std::atomic<int> draws{0};
    std::vector<float> shown;   // written by the thread only, read after Run
    CProgressJob job(&owner, 5, 0.05f, [&](float value) {
        drawing = 1;
        shown.push_back(value);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++draws;
        drawing = 0;
    });
    const int result = job.Run([&] {
        EXPECT_EQ(owner.IsJobRunning(), 1);
        EXPECT_TRUE(WaitFor([&] { return draws.load() > 0; }));   // the first check draws at once
        for (float value : {0.25f, 0.5f, 0.75f, 1.0f}) {
            const int before = draws.load();
            owner.GetProgress()->store(value);
            EXPECT_TRUE(WaitFor([&] { return draws.load() > before; })) << "no redraw at " << value;
        }
        owner.GetProgress()->store(0.97f);   // finishing in the middle of a wait
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(job.ThreadStarted(), 1);
    EXPECT_EQ(drawing.load(), 0);
    EXPECT_EQ(owner.IsProgressStopped(), 1);
    EXPECT_EQ(owner.IsJobRunning(), 0);
    const int after = draws.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(draws.load(), after);   // nothing draws once Run has returned
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0], 0.0f);        // the first check draws at once
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
}

TEST_F(ProgressJobTest, AThreadThatCannotStartStillRunsTheJob) {
    CProgressJob::StartHook() = [] { return 0; };
    CUserInterface owner;
    int draws = 0;
    CProgressJob job(&owner, 5, 0.05f, [&draws](float) { ++draws; });
    int ran = 0;
    EXPECT_EQ(job.Run([&] {
        ran = 1;
        owner.GetProgress()->store(1.0f);
        return 1;
    }),
              1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(job.ThreadStarted(), 0);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(owner.IsProgressStopped(), 1);
    EXPECT_NE(engine->Log().find("progress bar thread could not start"), std::string::npos);
}

TEST_F(ProgressJobTest, TheSplashLoadsAfterItsFadeInAndTheThreadShowsTheBarGrowing) {
    int framesBeforeLoad = 0;
    float fadeBeforeLoad = -1.0f;   // the fade as the frame before the load left it
    CUserInterface* owner = nullptr;
    CUserInterface::DefaultJobs().loadGeneralFiles = [&](std::atomic<float>* progress) {
        for (float value : {0.3f, 0.6f, 1.0f}) {
            progress->store(value);
            if (!WaitFor([&] { return owner->GetProgressDrawn()->load() == value; })) return 0;
        }
        // The thread has taken the last value; give it the time to finish that redraw.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 1;
    };
    owner = MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_SPLASH), 1);
    auto* fade = dynamic_cast<CFade*>(Find("FADE"));
    ASSERT_NE(fade, nullptr);
    for (;;) {
        const float level = fade->GetLevel();
        Frame();
        if (ui->IsProgressStopped() || framesBeforeLoad >= 100) {
            fadeBeforeLoad = level;
            break;
        }
        ++framesBeforeLoad;
    }
    // The frame that ran the load: its record holds the thread's redraws, then the page.
    const std::vector<float> widths = SplashBarWidths(Grfx()->calls);
    EXPECT_EQ(fadeBeforeLoad, 0.0f);   // fully clear, never partly opaque
    EXPECT_GE(framesBeforeLoad, 12);   // 0.25 s of fade-in at 20 ms a frame
    ASSERT_GE(widths.size(), 4u);   // the thread's redraws (at 0.3, 0.6 and 1.0 at least), then the page
    for (float value : {0.3f, 0.6f}) {
        int found = 0;
        for (float w : widths) found += std::fabs(w - value * 888.0f) < 1.0f;
        EXPECT_GE(found, 1) << "no redraw at " << value;
    }
    for (size_t i = 1; i < widths.size(); ++i) EXPECT_GE(widths[i], widths[i - 1]);
    EXPECT_NEAR(widths.back(), 888.0f, 1.0f);   // full before the fade-out
    EXPECT_TRUE(FramesUntilScreen(SCREEN_LOGIN));
}

TEST_F(ProgressJobTest, DataThatDoesNotLoadEndsTheProgramWithAReason) {
    CUserInterface::DefaultJobs().loadGeneralFiles = [](std::atomic<float>*) { return 0; };
    MakeInterface();
    ASSERT_EQ(ui->OpenScreen(SCREEN_SPLASH), 1);
    Frames(30);
    EXPECT_EQ(ui->GetMode(), UI_QUIT);
    EXPECT_EQ(ui->HasFatalError(), 1);
    EXPECT_NE(engine->Log().find("Could not load the game data"), std::string::npos);
}
