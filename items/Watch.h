#pragma once
#include "items/Item.h"

// The watch under the wind arrow: the game clock in 12-hour form, the period of the day and,
// in a match, the time limit with its countdown; with the "Watch Beep" option it beeps on
// every full hour.
class CWatch : public CItem {
public:
    explicit CWatch(CHunter* owner) : CItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_WATCH : CItem::GetType(level); }
    int DrawHUD() override;   // 1

    // "h:mm AM" or "h:mm PM" of a game hour (6..18) and minute.
    static void FormatClock(char out[32], int hour, int minute);
    // "m:ss" of the seconds left (whole seconds, never below 0).
    static void FormatCountdown(char out[32], float remaining, int* minutes, int* seconds);
    // The match's time limit in minutes as the owner's machine knows it.
    int GetTimeLimit() const;
    int GetLastHour() const { return lastHour; }

private:
    void Beep();

    int lastHour = -1;
};
