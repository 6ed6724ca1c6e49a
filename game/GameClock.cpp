#include "game/Game.h"

// The game clock and the wind come with the clock issue; until then the clock stands at
// the first hour of the day (the constructor's values) and there is no wind.

void CGame::UpdateClock() {}   // idle: the clock does not run yet

void CGame::UpdateWind() {}   // idle: no wind changes yet

void CGame::ResetTimeOfDay() { SetTimeOfDay(firstDayHour, 0, 0.0f); }

int CGame::SetTimeOfDay(int, int, float) { return 0; }   // the "nothing changed" answer

void CGame::RandomizeWind(int) {}   // idle: no wind changes yet

void CGame::GetWindState(float* direction, float* targetDirection, float* strength, float* targetStrength,
                         float* gust, float* targetGust, float* remaining) {
    // The still wind as it stands: current and target alike, nothing left to blend.
    if (direction) *direction = windDirection;
    if (targetDirection) *targetDirection = windDirection;
    if (strength) *strength = windStrength;
    if (targetStrength) *targetStrength = windStrength;
    if (gust) *gust = windGust;
    if (targetGust) *targetGust = windGust;
    if (remaining) *remaining = 0.0f;
}

void CGame::SetWindState(float, float, float, float, float, float, float) {}   // idle: the wind is not followed yet
