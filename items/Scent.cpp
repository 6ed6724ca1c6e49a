/*
 * A use starts a countdown, during which Update repeats the call from the owner's current
 * position, on the server side only.
 */
#include "items/Scent.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"

int CScent::Use(int) {
    if (!StartUse()) return 0;
    PlayUseSound();   // not kept: the use timer runs at once
    timeLeft = profile->Get(ITEM_LIFETIME);
    // Far enough in the past that the first call need not wait for a full step.
    lastNotification = -999.0f;
    return 1;
}

int CScent::Update() {
    const int result = CCall::Update();
    if (!result) return result;
    if (!owner || !profile || owner->GetServerSide() != 1) return 1;
    if (timeLeft != 0.0f) {
        timeLeft -= frameTime;
        if (!(timeLeft > 0.0f)) timeLeft = 0.0f;
        // A Duration of 5 spaces the calls a little over 0.5 seconds apart.
        if (lastNotification + profile->Get(ITEM_DURATION) * 0.1f < time) {
            lastNotification = time;
            if (const float* at = OwnerPosition()) NotifyAnimals(at, PASS_WIND, 0);
        }
    }
    return 1;
}
