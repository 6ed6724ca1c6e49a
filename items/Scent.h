#pragma once
#include "items/Call.h"

// A lure scent the hunter puts on: for Lifetime seconds, every tenth of Duration, it calls the
// listed species around wherever the hunter is, reaching full range downwind and less against
// the wind. It keeps working while put away, since every carried item is updated.
class CScent : public CCall {
public:
    explicit CScent(CHunter* owner) : CCall(owner) {}

    int Update() override;
    int Use(int held) override;

    float GetTimeLeft() const { return timeLeft; }

private:
    float lastNotification = -999.0f;   // item clock
    float timeLeft = 0.0f;
};
