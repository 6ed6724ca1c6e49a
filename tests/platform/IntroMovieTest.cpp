#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "engine/Systems.h"
#include "platform/IntroMovie.h"
#include "platform/Window.h"
#include "tests/support/SteppedClock.h"

namespace {
// What the scripted player does: which files it cannot play, after how many passes of the
// playback loop a movie completes, and which key arrives at which pass.
struct tagMovieScript {
    std::set<std::string> missing;
    int passesToComplete = 3;
    int keyPass = -1;          // pass of the first movie at which the key arrives; -1 none
    long key = VK_SPACE;
    std::vector<std::string> rendered;
    int pass = 0;
    int released = 0;
    int stopped = 0;
};
tagMovieScript script;

class CScriptedPlayer : public CMoviePlayer {
public:
    int RenderFile(const char* path) override {
        if (script.missing.count(path)) return 0;
        script.rendered.push_back(path);
        script.pass = 0;
        return 1;
    }
    int SetOwner(void*) override { return 1; }
    int Run() override { return 1; }
    int GetEvent(int* code) override {
        if (++script.pass < script.passesToComplete) return 0;
        *code = MOVIE_EVENT_COMPLETE;
        return 1;
    }
    void Stop() override { ++script.stopped; }
    void Hide() override { ++script.released; }
};

CMoviePlayer* MakeScriptedPlayer() { return new CScriptedPlayer; }

// The game window's waiting messages: the scripted key goes through the window procedure.
void PumpScriptedKey() {
    if (script.rendered.size() == 1 && script.pass == script.keyPass) WindowProc(g_hWnd, WM_KEYDOWN, script.key, 0);
}

class IntroMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        script = tagMovieScript{};
        SetMoviePlayerFactory(&MakeScriptedPlayer);
        SetMovieMessagePump(&PumpScriptedKey);
    }
    void TearDown() override {
        SetMoviePlayerFactory(nullptr);
        SetMovieMessagePump(nullptr);
    }
    CSteppedClock clock;
};
}

TEST_F(IntroMovieTest, TheChainOfTheTwoMovies) {
    struct tagCase {
        const char* name;
        bool player;
        std::set<std::string> missing;
        int keyPass;
        long key;
        int askedFor;                        // PlayIntroMovies: movies asked for
        std::vector<std::string> rendered;   // movies that played
    };
    const std::string first = "Media\\Pellucor.avi", second = "Media\\Imprint.avi";
    const tagCase cases[] = {
        {"both complete", true, {}, -1, 0, 2, {first, second}},
        {"first missing, second plays", true, {first}, -1, 0, 2, {second}},
        {"both missing", true, {first, second}, -1, 0, 2, {}},
        {"Space skips both", true, {}, 1, VK_SPACE, 1, {first}},
        {"Esc skips both", true, {}, 1, VK_ESCAPE, 1, {first}},
        {"Enter skips both", true, {}, 2, VK_RETURN, 1, {first}},
        {"another key skips nothing", true, {}, 1, 'A', 2, {first, second}},
        {"no player, no movie", false, {}, -1, 0, 1, {}},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.name);
        script = tagMovieScript{};
        script.missing = c.missing;
        script.keyPass = c.keyPass;
        script.key = c.key;
        SetMoviePlayerFactory(c.player ? &MakeScriptedPlayer : nullptr);
        EXPECT_EQ(PlayIntroMovies("Media\\"), c.askedFor);
        EXPECT_EQ(script.rendered, c.rendered);
        EXPECT_EQ(IsMoviePlayerActive(), 0);
        // Every player made was released again.
        EXPECT_EQ(script.released, c.player ? c.askedFor : 0);
    }
}

TEST_F(IntroMovieTest, SingleMovieAnswers) {
    // Played to its end: go on; no sleep after the pass that saw the end.
    script.passesToComplete = 3;
    EXPECT_EQ(PlayIntroMovie("Media\\Pellucor.avi"), 1);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{100, 100}));

    // A missing file: go on at once, without waiting.
    clock.ClearSleeps();
    script.missing = {"Media\\Gone.avi"};
    EXPECT_EQ(PlayIntroMovie("Media\\Gone.avi"), 1);
    EXPECT_TRUE(clock.Sleeps().empty());

    // Space stops playback within the pass it arrived in.
    clock.ClearSleeps();
    script = tagMovieScript{};
    script.passesToComplete = 1000;
    script.keyPass = 4;
    EXPECT_EQ(PlayIntroMovie("Media\\Pellucor.avi"), 0);
    EXPECT_EQ(clock.Sleeps().size(), 4u);
    EXPECT_EQ(script.stopped, 1);

    // No player.
    SetMoviePlayerFactory(nullptr);
    EXPECT_EQ(PlayIntroMovie("Media\\Pellucor.avi"), 0);
}

TEST_F(IntroMovieTest, KeysReachTheMovieOnlyWhileItPlays) {
    EXPECT_EQ(PlayIntroMovie("Media\\Pellucor.avi"), 1);
    // After the movie the window's messages no longer stop anything.
    EXPECT_EQ(WindowProc(g_hWnd, WM_KEYDOWN, VK_SPACE, 0), 0);
    EXPECT_EQ(script.stopped, 0);
    EXPECT_EQ(IsMoviePlayerActive(), 0);
}
