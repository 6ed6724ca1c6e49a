/*
 * Advances the time of day and the wind, one frame at a time. UpdateClock adds the frame time,
 * stretched by timeScale, to hour, minute and second and to daySeconds, from which dayFraction
 * follows. The wind moves from a start state to a target over windDuration; when that time is up,
 * RandomizeWind turns the old target into the new start, unless SetWindState or a client net mode
 * makes UpdateWind hold the target. Both updates read frameTime, so it must be set for the frame
 * before they run.
 */
#include <algorithm>
#include <cmath>
#include "data/Database.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

const char* const DAY_PERIOD_SHORT_NAMES[DAY_PERIODS] = {"dawn", "morn", "noon", "dusk"};
const char* const DAY_PERIOD_LONG_NAMES[DAY_PERIODS] = {"dawn", "morning", "afternoon", "dusk"};

namespace {
constexpr float HUNTING_DAY_SECONDS = 43200.0f;   // 6:00 to 18:00
constexpr int CARRY_STOP_HOUR = 24;               // past this a step is too large to count out

float Draw() { return static_cast<float>(OrvelRand()) / static_cast<float>(ORVEL_RAND_MAX); }
// Stretches a draw from 0..1 to -1..1, so a wind change can go either way: 0.25 becomes -0.5.
float SignedDraw() { return 2.0f * Draw() - 1.0f; }

float Blend(float from, float to, float f) { return (1.0f - f) * from + f * to; }

// Degrees into [0, 360).
float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -30 stays -30 here and needs the 360 added below to
    // become 330.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360 in a float; that value is
    // outside the range and becomes 0.
    return d >= 360.0f ? 0.0f : d;
}

bool Finite(float v) { return std::isfinite(v); }
}

void CGame::UpdateClock() {
    previousRunTime = runTime;
    runTime += frameTime;
    // The hour is tested once, before the step: from LAST_HUNTING_HOUR on the time of day stands
    // still, while runTime goes on counting.
    if (hour < LAST_HUNTING_HOUR) {
        float d = frameTime * timeScale;
        if (!Finite(d) || d < 0.0f) d = 0.0f;   // a broken time scale must not stop or rewind the day
        daySeconds += d;
        second += d;
        // Carries whole minutes out of the seconds. At 9:59:58 a step of 3 gives 61 seconds, so
        // second becomes 1, minute wraps from 60 to 0 and hour becomes 10.
        while (second >= 60.0f) {
            // A float can be so large that taking 60 away no longer changes it, and the loop would
            // then not end. From hour 24 on the remaining minutes are dropped and just the seconds
            // within a minute are kept.
            if (hour >= CARRY_STOP_HOUR) {
                second = std::fmod(second, 60.0f);
                break;
            }
            second -= 60.0f;
            if (++minute >= 60) {
                minute = 0;
                ++hour;
            }
        }
    }
    // Noon is 21600 seconds after 6:00, which gives 0.5. The clamp holds the value at 1 when a
    // step runs past 18:00.
    dayFraction = std::clamp(daySeconds / HUNTING_DAY_SECONDS, 0.0f, 1.0f);
    if (g_pGameClient) g_pGameClient->SetFrameTime(runTime, previousRunTime, frameTime);
    if (g_pGameServer) g_pGameServer->SetFrameTime(runTime, previousRunTime, frameTime);
}

int CGame::GetDayPeriod() const {
    if (hour < 9) return DAY_PERIOD_DAWN;
    if (hour < 12) return DAY_PERIOD_MORNING;
    if (hour < 15) return DAY_PERIOD_AFTERNOON;
    return DAY_PERIOD_DUSK;
}

// Sets the clock and the values derived from it together, or changes nothing and returns 0. For
// 9:30:00 daySeconds is 1800 + 10800 = 12600 and dayFraction about 0.29. The range test on seconds
// is written as a negation so that NaN, which fails every comparison, is refused too.
int CGame::SetTimeOfDay(int hourOfDay, int minuteOfHour, float seconds) {
    // Any second the clock itself can show (0 up to, not including, 60) is a valid time.
    if (hourOfDay < 6 || hourOfDay > LAST_HUNTING_HOUR || minuteOfHour < 0 || minuteOfHour > 59 ||
        !(seconds >= 0.0f && seconds < 60.0f))
        return 0;
    hour = hourOfDay;
    minute = minuteOfHour;
    second = seconds;
    daySeconds = static_cast<float>(minuteOfHour * 60 + (hourOfDay - 6) * 3600) + seconds;
    dayFraction = std::clamp(daySeconds / HUNTING_DAY_SECONDS, 0.0f, 1.0f);
    return 1;
}

void CGame::ResetTimeOfDay() {
    // An hour the clock refuses would leave the last hunt's time standing: the day starts at 6:00.
    if (!SetTimeOfDay(firstDayHour, 0, 0.0f)) SetTimeOfDay(6, 0, 0.0f);
}

// Chooses the next stretch of wind. With newBase 0 it goes on from the last target, so there is no
// jump; with 1 it draws a fresh start; any other value keeps the present start. Without a database
// the deltas and times are 0, so the target equals the start, apart from the clamping.
void CGame::RandomizeWind(int newBase) {
    const CWeatherSettings* weather = database ? database->GetWeatherSettings() : nullptr;
    const CPlayerProfile* player = database ? database->GetPlayerProfile() : nullptr;
    const bool snowAndRain = player && player->snowAndRain;
    const float minTime = weather ? weather->changeWindMinTime : 0.0f;
    const float maxTime = weather ? weather->changeWindMaxTime : 0.0f;

    if (newBase == 0) {
        windStartStrength = windTargetStrength;
        windStartDirection = windTargetDirection;
        windStartGust = windTargetGust;
    } else if (newBase == 1) {
        windStartStrength = Draw();
        windStartDirection = Draw() * 360.0f;
        if (snowAndRain && (OrvelRand() & 3) == 0) windStartGust = Draw();
        else windStartGust = Draw() * 0.5f;
    }
    windTargetStrength =
        std::clamp(windStartStrength + SignedDraw() * (weather ? weather->changeWindDeltaStrength : 0.0f), 0.0f, 1.0f);
    // The target is left unwrapped on purpose: from 350 to 370 the blend turns 20 degrees through
    // north, while a wrapped target of 10 would send it 340 degrees the other way.
    windTargetDirection = windStartDirection + SignedDraw() * (weather ? weather->changeWindDeltaAngle : 0.0f);
    windTargetGust = std::clamp(windStartGust + SignedDraw() * (weather ? weather->changeWeatherDeltaStrength : 0.0f),
                                0.0f, snowAndRain ? 1.0f : 0.5f);
    windDuration = Draw() * (maxTime - minTime) + minTime;
    // A duration of 0 would divide by zero; UpdateWind and GetWindState do not use the rate in
    // that case.
    windRate = windDuration > 0.0f ? 1.0f / windDuration : 0.0f;

    windDirection = Wrap360(windStartDirection);
    windStrength = windStartStrength;
    windGust = windStartGust;
    windElapsed = 0.0f;
    AnglesToVector(0.0f, windDirection, windVector);
    windHold = 0;
    ++windChangeCount;
}

void CGame::UpdateWind() {
    // A client of a remote server never chooses a wind of its own: it waits for the server's.
    const bool follows = windHold || netMode == NET_LAN_CLIENT || netMode == NET_INTERNET_CLIENT;
    // The blend uses the time before this frame is added, so a new wind is first shown exactly at
    // its start. Past the end, a held wind stays at its target.
    if (windElapsed < windDuration) {
        const float f = windElapsed * windRate;
        windDirection = Blend(windStartDirection, windTargetDirection, f);
        windStrength = Blend(windStartStrength, windTargetStrength, f);
        windGust = Blend(windStartGust, windTargetGust, f);
    } else if (follows) {
        windDirection = windTargetDirection;
        windStrength = windTargetStrength;
        windGust = windTargetGust;
    } else {
        RandomizeWind(0);
    }
    // Just the shown direction is wrapped; the start and target keep their raw values for the next
    // blend.
    windDirection = Wrap360(windDirection);
    AnglesToVector(0.0f, windDirection, windVector);
    windElapsed += frameTime;
}

// Reports the wind without changing it; a null pointer skips that value. Directions are handed out
// unwrapped, so a start and target passed on to SetWindState keep the same turn.
void CGame::GetWindState(float* direction, float* targetDirection, float* strength, float* targetStrength,
                         float* gust, float* targetGust, float* remaining) {
    // Once the change has run its time the wind stands at its targets: never past them.
    const float f = windDuration > 0.0f && windElapsed < windDuration ? std::clamp(windElapsed * windRate, 0.0f, 1.0f)
                                                                      : 1.0f;
    if (direction) *direction = Blend(windStartDirection, windTargetDirection, f);
    if (targetDirection) *targetDirection = windTargetDirection;
    if (strength) *strength = Blend(windStartStrength, windTargetStrength, f);
    if (targetStrength) *targetStrength = windTargetStrength;
    if (gust) *gust = Blend(windStartGust, windTargetGust, f);
    if (targetGust) *targetGust = windTargetGust;
    if (remaining) *remaining = std::max(0.0f, windDuration - windElapsed);
}

void CGame::SetWindState(float direction, float targetDirection, float strength, float targetStrength, float gust,
                         float targetGust, float remaining) {
    // Values from the network: a message that is not a wind at all is dropped, the rest kept
    // in the ranges the server can send.
    for (float v : {direction, targetDirection, strength, targetStrength, gust, targetGust, remaining})
        if (!Finite(v)) return;
    strength = std::clamp(strength, 0.0f, 1.0f);
    targetStrength = std::clamp(targetStrength, 0.0f, 1.0f);
    gust = std::clamp(gust, 0.0f, 1.0f);
    targetGust = std::clamp(targetGust, 0.0f, 1.0f);
    remaining = std::max(0.0f, remaining);

    // The current values become the new start and the remaining time the whole duration, so the
    // blend begins again at 0 and still ends at the right moment. With 0 remaining, the next
    // UpdateWind goes straight to the targets.
    windElapsed = 0.0f;
    windDuration = remaining;
    windRate = remaining > 0.0f ? 1.0f / remaining : 0.0f;
    windStartDirection = windDirection = direction;
    windStartStrength = windStrength = strength;
    windStartGust = windGust = gust;
    windTargetDirection = targetDirection;
    windTargetStrength = targetStrength;
    windTargetGust = targetGust;
    windDirection = Wrap360(windDirection);
    AnglesToVector(0.0f, windDirection, windVector);
    // Makes UpdateWind stay at the targets when the time is up, until a call of RandomizeWind
    // clears the flag.
    windHold = 1;
}
