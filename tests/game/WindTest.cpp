/*
 * Steps the wind of a CGame frame by frame with a fixed seed and frame length, so that a run can
 * be repeated. A change of wind has a start, a target and a duration: RandomizeWind draws one,
 * UpdateWind moves along it and begins the next when it has run out. A client draws nothing; it
 * takes its change from SetWindState and stays at the target. GetWindState gives the values that
 * are sent, whose direction may lie beyond 360, while GetWindDirection brings it back into 0..360.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "data/Database.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "tests/support/TempUserFolder.h"

namespace {
class WindTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.database = new CDatabase;
        CWeatherSettings& w = game.database->weather;
        // The checks below repeat these bounds as plain numbers: 2 to 6 seconds for a change and
        // at most 30 degrees of turn. Changing one here means changing it there.
        w.changeWindMinTime = 2.0f;
        w.changeWindMaxTime = 6.0f;
        w.changeWindDeltaAngle = 30.0f;
        w.changeWindDeltaStrength = 0.4f;
        w.changeWeatherDeltaStrength = 0.3f;
        // Marks the values above as loaded, as no settings file is read here.
        game.database->weatherLoaded = 1;
        game.frameTime = 0.1f;
        OrvelSrand(1234);
    }
    // The current player's snowAndRain sets the upper bound of the gust: 1 with it, 0.5 without.
    void UsePlayer(int snowAndRain) {
        const int id = game.database->AddPlayer("Wind");
        game.database->SelectPlayer(id);
        game.database->GetPlayerProfile()->snowAndRain = snowAndRain;
    }
    struct State {
        float direction, targetDirection, strength, targetStrength, gust, targetGust, remaining;
    };
    State Sent() {
        State s;
        game.GetWindState(&s.direction, &s.targetDirection, &s.strength, &s.targetStrength, &s.gust, &s.targetGust,
                          &s.remaining);
        return s;
    }
    // The vector is stored beside the direction, so it is worked out afresh here to show that the
    // two have not drifted apart.
    void ExpectVectorFollowsDirection() {
        float v[3];
        AnglesToVector(0.0f, game.GetWindDirection(), v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(game.GetWindVector()[i], v[i], 1e-6f);
    }
    // Accepts the bounds in either order, because a change can go down as well as up, and leaves a
    // little room for rounding.
    static bool Between(float v, float a, float b) {
        return v >= std::min(a, b) - 1e-4f && v <= std::max(a, b) + 1e-4f;
    }
    // Declared before the game and therefore destroyed after it, so the folder still exists for
    // that last save.
    CTempUserFolder folder;   // the game saves its players when it goes
    CGame game;
};
}

TEST_F(WindTest, TheServersWindStaysInItsRanges) {
    for (int snow : {0, 1}) {
        SCOPED_TRACE(snow);
        UsePlayer(snow);
        game.RandomizeWind(1);
        float maxGust = 0.0f;
        // 20000 frames of 0.1 s make 2000 s. With at most 6 s to a change, that is over 300
        // changes.
        for (int frame = 0; frame < 20000; ++frame) {
            game.UpdateWind();
            const float d = game.GetWindDirection();
            ASSERT_GE(d, 0.0f);
            ASSERT_LT(d, 360.0f);
            ASSERT_GE(game.windStrength, 0.0f);
            ASSERT_LE(game.windStrength, 1.0f);
            ASSERT_GE(game.GetWindGust(), 0.0f);
            ASSERT_LE(game.GetWindGust(), snow ? 1.0f : 0.5f);
            // Start and target are both kept unwrapped, so a plain difference holds even when the
            // turn crosses 360.
            ASSERT_LE(std::fabs(game.windTargetDirection - game.windStartDirection), 30.0f + 1e-3f);
            ASSERT_GE(game.windDuration, 2.0f);
            ASSERT_LE(game.windDuration, 6.0f);
            // What the server sends lies between the change's start and target, never past it.
            const State s = Sent();
            ASSERT_TRUE(Between(s.direction, game.windStartDirection, game.windTargetDirection)) << frame;
            ASSERT_TRUE(Between(s.strength, game.windStartStrength, game.windTargetStrength)) << frame;
            ASSERT_TRUE(Between(s.gust, game.windStartGust, game.windTargetGust)) << frame;
            ASSERT_GE(s.remaining, 0.0f);
            maxGust = std::max(maxGust, game.GetWindGust());
        }
        ExpectVectorFollowsDirection();
        // Staying below 1 would also be true of a gust that kept to the smaller range, so this
        // asks for proof that the larger one is used.
        if (snow) {
            EXPECT_GT(maxGust, 0.5f);
        }
        game.database->RemovePlayer(game.database->currentPlayerId);
    }
}

TEST_F(WindTest, ANewChangeIsMarkedOnlyWhenOneBegins) {
    UsePlayer(0);
    game.RandomizeWind(1);
    EXPECT_EQ(game.GetWindChangeCount(), 1);
    const float duration = game.windDuration;
    int changes = 0, last = game.GetWindChangeCount();
    for (int frame = 0; frame < 600; ++frame) {   // 60 s of frames
        game.UpdateWind();
        if (game.GetWindChangeCount() != last) {
            ++changes;
            last = game.GetWindChangeCount();
            // Each change begins where the previous one was headed.
            EXPECT_FLOAT_EQ(game.windStartStrength, game.windStrength);
        }
    }
    // A change lasts 2 to 6 s, so 60 s hold between 10 and 30 of them. One is allowed either way
    // for the change already under way and for rounding.
    EXPECT_GE(changes, 60 / 6 - 1);
    EXPECT_LE(changes, static_cast<int>(60 / 2) + 1);
    EXPECT_GE(duration, 2.0f);

    // A change of no length: the next one begins in the following frame.
    game.database->weather.changeWindMinTime = game.database->weather.changeWindMaxTime = 0.0f;
    game.RandomizeWind(0);
    const int before = game.GetWindChangeCount();
    // With a duration of 0 there is no way to go, so the target is sent at once and nothing
    // remains.
    const State s = Sent();   // it already stands at its target
    EXPECT_EQ(s.direction, game.windTargetDirection);
    EXPECT_EQ(s.remaining, 0.0f);
    game.UpdateWind();
    EXPECT_EQ(game.GetWindChangeCount(), before + 1);
}

TEST_F(WindTest, AClientFollowsTheServerAndHoldsItsTarget) {
    game.netMode = NET_INTERNET_CLIENT;
    // Before any message a client chooses nothing of its own.
    for (int i = 0; i < 50; ++i) game.UpdateWind();
    // The count marks changes this game drew itself, so it stays at 0 on a client, even after it
    // receives a wind.
    EXPECT_EQ(game.GetWindChangeCount(), 0);

    // The target is 375 and not 15, so the wind turns 25 degrees up through north instead of 335
    // back. At 0.1 s a frame it passes 360 in about four frames; the 30 frames below last three
    // times as long as the change.
    game.SetWindState(350.0f, 375.0f, 0.2f, 0.6f, 0.1f, 0.3f, 1.0f);
    EXPECT_EQ(game.windHold, 1);
    EXPECT_FLOAT_EQ(game.GetWindDirection(), 350.0f);
    bool wrapped = false;
    for (int i = 0; i < 30; ++i) {
        game.UpdateWind();
        const float d = game.GetWindDirection();
        ASSERT_GE(d, 0.0f);
        ASSERT_LT(d, 360.0f);
        // Starting at 350 and rising, the direction can read below 20 only after it has passed
        // 360.
        wrapped = wrapped || d < 20.0f;
        const State s = Sent();
        ASSERT_LE(s.direction, 375.0f + 1e-4f);   // never past the target
        ASSERT_LE(s.strength, 0.6f + 1e-6f);
        ASSERT_GE(s.remaining, 0.0f);
    }
    EXPECT_TRUE(wrapped);
    // Held at the target, shown as 15 degrees.
    EXPECT_FLOAT_EQ(game.GetWindDirection(), 15.0f);
    EXPECT_FLOAT_EQ(game.windStrength, 0.6f);
    EXPECT_FLOAT_EQ(game.GetWindGust(), 0.3f);
    // The intensity is strength times gust, here 0.6 * 0.3 = 0.18.
    EXPECT_FLOAT_EQ(game.GetWindIntensity(), 0.6f * 0.3f);
    ExpectVectorFollowsDirection();
    const State s = Sent();
    // Compared exactly: at the end the target itself is taken, not a sum that came close. It is
    // sent as 375, although it is shown as 15.
    EXPECT_EQ(s.direction, 375.0f);
    EXPECT_EQ(s.targetDirection, 375.0f);
    EXPECT_EQ(s.strength, 0.6f);
    EXPECT_EQ(s.gust, 0.3f);
    EXPECT_EQ(s.remaining, 0.0f);
    EXPECT_EQ(game.GetWindChangeCount(), 0);

    // A held wind of no length keeps its target on a listen host too.
    game.netMode = NET_LISTEN_HOST;
    // A listen host would draw its next change once this one has run out, which with no length is
    // at once. The hold set by SetWindState prevents that, so the count below stays 0.
    game.SetWindState(90.0f, 100.0f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f);
    game.UpdateWind();
    game.UpdateWind();
    EXPECT_FLOAT_EQ(game.GetWindDirection(), 100.0f);
    EXPECT_EQ(game.GetWindChangeCount(), 0);
}

TEST_F(WindTest, WhatAClientReceivesIsKeptInRange) {
    game.netMode = NET_LAN_CLIENT;
    game.SetWindState(10.0f, 20.0f, 0.5f, 0.5f, 0.2f, 0.2f, 3.0f);
    // Comparisons with NaN are false, so limits alone need not catch it; the value has to be
    // tested for being finite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    game.SetWindState(nan, 20.0f, 0.5f, 0.5f, 0.2f, 0.2f, 3.0f);   // not a wind: dropped
    game.SetWindState(30.0f, 20.0f, 0.5f, std::numeric_limits<float>::infinity(), 0.2f, 0.2f, 3.0f);
    // Still 10 from the first message. The third had a good direction of 30 and one bad value, and
    // was dropped whole.
    EXPECT_FLOAT_EQ(game.GetWindDirection(), 10.0f);
    // Finite values are accepted but corrected: -30 is shown as 330, strengths 5 and -1 become 1
    // and 0, gusts 7 and -2 likewise, and the duration of -4 becomes 0.
    game.SetWindState(-30.0f, -20.0f, 5.0f, -1.0f, 7.0f, -2.0f, -4.0f);
    EXPECT_FLOAT_EQ(game.GetWindDirection(), 330.0f);
    EXPECT_EQ(game.windStrength, 1.0f);
    EXPECT_EQ(game.windTargetStrength, 0.0f);
    EXPECT_EQ(game.GetWindGust(), 1.0f);
    EXPECT_EQ(game.windTargetGust, 0.0f);
    EXPECT_EQ(game.windDuration, 0.0f);
    // Without a duration there is no rate to divide out, so it has to be a plain 0.
    EXPECT_EQ(game.windRate, 0.0f);
}

TEST_F(WindTest, WithoutAPlayerOrSettingsTheWindStillWorks) {
    // No current player: no snow and rain, so the gust stays at most 0.5.
    for (int i = 0; i < 200; ++i) {
        game.RandomizeWind(1);
        ASSERT_LE(game.windStartGust, 0.5f);
        ASSERT_LE(game.windTargetGust, 0.5f);
    }
    // This game is given no database, so it has neither weather settings nor a player to ask.
    CGame bare;
    bare.frameTime = 0.1f;
    bare.RandomizeWind(1);
    for (int i = 0; i < 10; ++i) bare.UpdateWind();
    EXPECT_GE(bare.GetWindDirection(), 0.0f);
    EXPECT_LT(bare.GetWindDirection(), 360.0f);
}
