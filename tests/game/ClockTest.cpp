/*
 * Checks the game clock of CGame, which turns real frame time into a hunting day that starts at
 * six and stops once the hour has reached 18. The tests set a time, run UpdateClock through a
 * small helper, and read back the hour, minute, second and day fraction. Real run time is checked
 * beside game time, because it goes on after the day has ended. No engine is set up, so the clock
 * has to work on a bare CGame.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "game/Game.h"

namespace {
// Game time moves by frame times scale, so 0.1 and 600 give 60 game seconds. Both fields must be
// set before UpdateClock, which takes no arguments.
void Step(CGame& game, float frame, float scale) {
    game.frameTime = frame;
    game.timeScale = scale;
    game.UpdateClock();
}
}

TEST(GameClock, StartsAtTheFirstHourAndCountsGameSeconds) {
    CGame game;
    EXPECT_EQ(game.GetHour(), 6);
    EXPECT_EQ(game.GetClockMinute(), 0);
    EXPECT_EQ(game.GetClockSecond(), 0.0f);
    EXPECT_EQ(game.GetDayFraction(), 0.0f);
    Step(game, 0.1f, 10.0f);   // one game second
    EXPECT_FLOAT_EQ(game.GetClockSecond(), 1.0f);
    EXPECT_FLOAT_EQ(game.daySeconds, 1.0f);
    EXPECT_FLOAT_EQ(game.runTime, 0.1f);
    EXPECT_EQ(game.previousRunTime, 0.0f);
    Step(game, 0.1f, 10.0f);
    EXPECT_FLOAT_EQ(game.previousRunTime, 0.1f);
    EXPECT_FLOAT_EQ(game.runTime, 0.2f);
}

TEST(GameClock, CarriesAndStopsAtTheEndOfTheHuntingDay) {
    CGame game;
    ASSERT_EQ(game.SetTimeOfDay(12, 59, 30.0f), 1);
    Step(game, 0.1f, 600.0f);   // 60 game seconds: one carry into the next hour
    EXPECT_EQ(game.GetHour(), 13);
    EXPECT_EQ(game.GetClockMinute(), 0);
    EXPECT_FLOAT_EQ(game.GetClockSecond(), 30.0f);

    ASSERT_EQ(game.SetTimeOfDay(17, 59, 59.5f), 1);
    Step(game, 1.0f, 120.0f);   // a large step: minutes and the hour roll over in one frame
    EXPECT_EQ(game.GetHour(), 18);
    EXPECT_EQ(game.GetClockMinute(), 1);
    EXPECT_FLOAT_EQ(game.GetClockSecond(), 59.5f);
    // 18:01:59.5 lies 43319.5 seconds after six, more than the 43200 of a full day, so the
    // fraction is held at 1.
    EXPECT_EQ(game.GetDayFraction(), 1.0f);
    const float stopped = game.daySeconds;
    for (int i = 0; i < 10; ++i) Step(game, 0.1f, 20.0f);
    EXPECT_EQ(game.GetHour(), 18);
    EXPECT_EQ(game.GetClockMinute(), 1);
    EXPECT_EQ(game.daySeconds, stopped);
    // The sum of this test's frame times: 0.1 + 1.0 + ten times 0.1, with the scale playing no
    // part.
    EXPECT_FLOAT_EQ(game.runTime, 2.1f);   // real time still runs

    // A step that carries past 18 also ends the clock there.
    ASSERT_EQ(game.SetTimeOfDay(17, 30, 0.0f), 1);
    // The stop depends on the hour before the step, so 17:30 plus 7200 seconds lands whole on
    // 19:30 and the next step changes nothing.
    Step(game, 1.0f, 7200.0f);
    EXPECT_EQ(game.GetHour(), 19);
    EXPECT_EQ(game.GetClockMinute(), 30);
    Step(game, 1.0f, 7200.0f);
    EXPECT_EQ(game.GetHour(), 19);
}

TEST(GameClock, ABrokenTimeScaleNeitherHangsNorRewinds) {
    // 1e30 gives about 1e29 seconds, where taking off 60 no longer changes a float, so a carry
    // loop would never end. NaN fails the range checks below, and -50 would put the clock five
    // seconds before six.
    for (float scale : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -50.0f}) {
        CGame game;
        Step(game, 0.1f, scale);
        EXPECT_GE(game.GetHour(), 6) << scale;
        EXPECT_GE(game.GetClockSecond(), 0.0f) << scale;
        EXPECT_LT(game.GetClockSecond(), 60.0f) << scale;
        EXPECT_GE(game.GetDayFraction(), 0.0f);
        EXPECT_LE(game.GetDayFraction(), 1.0f);
    }
}

TEST(GameClock, SetTimeOfDay) {
    // Accepted are hours 6 to 18, minutes 0 to 59 and seconds from 0 up to but not including 60.
    const struct {
        int hour, minute;
        float seconds;
        int result;
    } cases[] = {
        {5, 0, 0, 0},      {19, 0, 0, 0},    {6, 60, 0, 0},      {6, -1, 0, 0},
        {6, 0, 60.0f, 0},  {6, 0, -0.5f, 0}, {6, 0, std::numeric_limits<float>::quiet_NaN(), 0},
        {18, 0, 0, 1},     {6, 0, 0, 1},
        {12, 30, 59.5f, 1},   // a time the clock itself shows, as the server sends it
        {9, 15, 59.999f, 1},
    };
    for (const auto& c : cases) {
        CGame game;
        // Starting from 10:00 shows that a refused time leaves the old one whole: daySeconds stays
        // 14400.
        ASSERT_EQ(game.SetTimeOfDay(10, 0, 0), 1);
        EXPECT_EQ(game.SetTimeOfDay(c.hour, c.minute, c.seconds), c.result) << c.hour << ":" << c.minute << ":" << c.seconds;
        if (c.result) {
            EXPECT_EQ(game.GetHour(), c.hour);
            EXPECT_EQ(game.GetClockMinute(), c.minute);
            EXPECT_EQ(game.GetClockSecond(), c.seconds);
            const float day = static_cast<float>(c.minute * 60 + (c.hour - 6) * 3600) + c.seconds;
            EXPECT_EQ(game.daySeconds, day);
            EXPECT_FLOAT_EQ(game.GetDayFraction(), std::min(day / 43200.0f, 1.0f));
        } else {
            EXPECT_EQ(game.GetHour(), 10);
            EXPECT_EQ(game.daySeconds, 4 * 3600.0f);
        }
    }
    CGame game;
    game.firstDayHour = 9;
    // Moves the clock ten game seconds on, so that the reset has something to clear.
    Step(game, 0.5f, 20.0f);
    game.ResetTimeOfDay();
    EXPECT_EQ(game.GetHour(), 9);
    EXPECT_EQ(game.GetClockMinute(), 0);
    EXPECT_EQ(game.GetClockSecond(), 0.0f);
    EXPECT_FLOAT_EQ(game.GetDayFraction(), 3 * 3600.0f / 43200.0f);
}

TEST(GameClock, DayPeriods) {
    // Periods are three hours long from six on, with changes at 9, 12 and 15. Hours 18 and 19 stay
    // in period 3 instead of opening a fifth.
    const int periods[][2] = {{6, 0}, {8, 0}, {9, 1}, {11, 1}, {12, 2}, {14, 2}, {15, 3}, {18, 3}, {19, 3}};
    CGame game;
    for (const auto& p : periods) {
        game.hour = p[0];
        EXPECT_EQ(game.GetDayPeriod(), p[1]) << p[0];
    }
    EXPECT_STREQ(DAY_PERIOD_SHORT_NAMES[1], "morn");
    EXPECT_STREQ(DAY_PERIOD_SHORT_NAMES[2], "noon");
    EXPECT_STREQ(DAY_PERIOD_LONG_NAMES[1], "morning");
    EXPECT_STREQ(DAY_PERIOD_LONG_NAMES[2], "afternoon");
    EXPECT_STREQ(DAY_PERIOD_LONG_NAMES[3], "dusk");
}

TEST(GameClock, AnHourTheClockRefusesStartsTheDayAtSix) {
    CGame game;
    ASSERT_EQ(game.SetTimeOfDay(15, 20, 0.0f), 1);
    game.firstDayHour = 20;   // set past the checks: the last hunt's time must not stand
    game.ResetTimeOfDay();
    EXPECT_EQ(game.GetHour(), 6);
    EXPECT_EQ(game.GetClockMinute(), 0);
    EXPECT_EQ(game.daySeconds, 0.0f);
    // The refused hour leaves no trace: the next reset reads firstDayHour afresh.
    game.firstDayHour = 9;
    game.ResetTimeOfDay();
    EXPECT_EQ(game.GetHour(), 9);
}
