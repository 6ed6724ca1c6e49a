#include <string>
#include "tests/session/SessionFixture.h"

namespace {
constexpr int KEY_ESC = 1, KEY_Y = 21, KEY_P = 25, KEY_N = 49, KEY_Q = 16;
}

using ClientFrameTest = SessionTest;

// P held pauses once; released and pressed again it resumes with an empty banner.
TEST_F(ClientFrameTest, PauseKeyLatches) {
    Key(KEY_P, 1);
    Frames(5);
    EXPECT_EQ(client->GetState(), PLAY_PAUSED);
    EXPECT_STREQ(client->GetBannerText(), "GAME PAUSED");
    Key(KEY_P, 0);
    Frames(1);
    EXPECT_EQ(client->GetState(), PLAY_PAUSED);
    Tap(KEY_P);
    EXPECT_EQ(client->GetState(), PLAY_RUNNING);
    EXPECT_STREQ(client->GetBannerText(), "");
}

// Esc asks with the quit box (Y yes, N and Esc no); with a box open or during the fade-out
// it does nothing here.
TEST_F(ClientFrameTest, EscapeOpensTheQuitBoxOnlyWhenNothingElseRuns) {
    Key(KEY_ESC, 1);
    Frames(1);
    Key(KEY_ESC, 0);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetScreen(), SCREEN_IN_GAME);
    const CUserInterface::tagInGameMessage& box = Box()->GetInGameMessage();
    EXPECT_EQ(box.caption, "CONFIRMATION");
    EXPECT_EQ(box.text, "Do you want to quit this hunt?");
    EXPECT_EQ(box.screen1, SCREEN_QUIT);
    EXPECT_EQ(box.screen2, SCREEN_HUNT);
    EXPECT_EQ(box.keys1, std::vector<int>({KEY_Y}));
    EXPECT_EQ(box.keys2, std::vector<int>({KEY_N, KEY_ESC}));
    // A second Esc while the box is open changes nothing.
    Box()->SetInGameMessage("marker", "", "", "", 0, 0);
    Tap(KEY_ESC);
    EXPECT_EQ(Box()->GetInGameMessage().caption, "marker");
    g_pGame->StopInterface();
    client->StartFadeOut();
    Key(KEY_ESC, 1);
    Frames(1);
    Key(KEY_ESC, 0);
    EXPECT_EQ(Box(), nullptr);
}

// The fade-out ends the hunt a quarter second after it starts; the fade-in clears in 1 s.
TEST_F(ClientFrameTest, FadesRunAtTheirRates) {
    Frames(5, 0.1f);
    EXPECT_NEAR(client->GetFadeIn(), 0.5f, 1e-4);
    client->StartFadeOut();
    Frames(2, 0.1f);
    EXPECT_EQ(client->GetState(), PLAY_RUNNING);
    Frames(1, 0.1f);
    EXPECT_EQ(client->GetState(), PLAY_OVER);
    EXPECT_FLOAT_EQ(client->GetFadeOut(), 1.0f);
}

// Two warnings within 2 s: only the first is shown, 2 s after it was raised.
TEST_F(ClientFrameTest, OneResponsibleHuntingWarningAtATime) {
    client->SetCenterMessage("First warning.");
    Frames(5, 0.1f);
    client->SetCenterMessage("Second warning.");
    Frames(14, 0.1f);
    EXPECT_EQ(Box(), nullptr);
    Frames(2, 0.1f);
    ASSERT_NE(Box(), nullptr);
    const CUserInterface::tagInGameMessage& box = Box()->GetInGameMessage();
    EXPECT_EQ(box.caption, "Please Hunt Responsibly");
    EXPECT_EQ(box.text, "First warning.");
    EXPECT_EQ(box.button1, "End Hunt");
    EXPECT_EQ(box.button2, "Continue");
}

// At 18:00 a single-player hunt shows "End of the Day" once, with only "End Hunt".
TEST_F(ClientFrameTest, EndOfTheDayBoxIsShownOnce) {
    g_pGame->hour = 18;
    Frames(1);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetInGameMessage().caption, "End of the Day");
    EXPECT_EQ(Box()->GetInGameMessage().button1, "End Hunt");
    EXPECT_EQ(Box()->GetInGameMessage().button2, "");
    EXPECT_EQ(Box()->GetInGameMessage().screen2, SCREEN_QUIT);
    g_pGame->StopInterface();
    Frames(3);
    EXPECT_EQ(Box(), nullptr);
}

// The cheat sequence: twelve keys in order, each within 4 s, the previous one may still be
// held; another key or a longer pause starts it over.
TEST_F(ClientFrameTest, CheatSequence) {
    const int* seq = CGameClient::CHEAT_SEQUENCE;
    struct Case {
        const char* name;
        int breakAt;        // -1 none
        int breakKind;      // 0 wrong key, 1 a 5-second pause, 2 the previous key held
        bool unlocked;
    } cases[] = {
        {"typed in order", -1, 0, true},
        {"previous key held", 6, 2, true},
        {"wrong key", 6, 0, false},
        {"pause over 4 s", 6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameClient fresh(1);
        ASSERT_EQ(fresh.Start(), 1);
        fresh.SetPlayState(PLAY_RUNNING);
        auto frame = [&](float dt) {
            fresh.SetFrameTime(0.0f, 0.0f, dt);
            fresh.Frame();
        };
        for (int i = 0; i < 12; ++i) {
            if (i == c.breakAt && c.breakKind == 0) {
                Key(KEY_Q, 1);
                frame(0.1f);
                Key(KEY_Q, 0);
            }
            if (i == c.breakAt && c.breakKind == 1) frame(5.0f);
            if (i == c.breakAt && c.breakKind == 2) Key(seq[i - 1], 1);
            Key(seq[i], 1);
            frame(0.1f);
            Key(seq[i], 0);
            if (i == c.breakAt && c.breakKind == 2) Key(seq[i - 1], 0);
            frame(0.1f);
        }
        EXPECT_EQ(fresh.AreCheatsUnlocked(), c.unlocked ? 1 : 0);
        fresh.SetLocalHunter(nullptr);
    }
}

// The cheat toggles answer only once unlocked, once per press, and mark the hunt.
TEST_F(ClientFrameTest, CheatTogglesNeedTheUnlock) {
    for (int i = 0; i < 2; ++i) {
        Key(60, 1);
        client->DrawOverlay();
        Key(60, 0);
        client->DrawOverlay();
    }
    EXPECT_EQ(client->IsNoFearMode(), 0);
    for (int code : CGameClient::CHEAT_SEQUENCE) Tap(code);
    ASSERT_EQ(client->AreCheatsUnlocked(), 1);
    Key(60, 1);
    client->DrawOverlay();
    client->DrawOverlay();
    Key(60, 0);
    client->DrawOverlay();
    EXPECT_EQ(client->IsNoFearMode(), 1);
    EXPECT_EQ(client->WereCheatsUsed(), 1);
}

// A kick after shooting: the countdown starts once and the hunt fades out 4 s later.
TEST_F(ClientFrameTest, KickNoticeOnceThenLeave) {
    g_pGame->SetGameType(GAME_MOST_POINTS);
    client->AnnounceKickAfterShooting();
    Frames(20, 0.1f);
    client->AnnounceKickAfterShooting();   // a second hit during the countdown: nothing new
    Frames(19, 0.1f);
    EXPECT_EQ(client->GetFadeOut(), 0.0f);
    Frames(2, 0.1f);
    EXPECT_GT(client->GetFadeOut(), 0.0f);
    g_pGame->SetGameType(GAME_SINGLE);
}

// A remote client whose connection is down fades out, even from the over state.
TEST_F(ClientFrameTest, LostConnectionEndsTheHunt) {
    CGameClient remote(0);
    ASSERT_EQ(remote.Start(), 1);
    remote.SetFrameTime(0.0f, 0.0f, 0.1f);
    for (int i = 0; i < 4; ++i) remote.Frame();
    EXPECT_EQ(remote.GetState(), PLAY_OVER);
    EXPECT_FLOAT_EQ(remote.GetFadeOut(), 1.0f);
}
