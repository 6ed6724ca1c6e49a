#pragma once
#include "items/Call.h"

// Masks the hunter's own scent: each use starts the hunter's scent-killer factor again at full
// strength, falling off over the AI settings' ScentKillerTime. Tells no animal anything.
class CScentKiller : public CCall {
public:
    explicit CScentKiller(CHunter* owner) : CCall(owner) {}

    int Use(int held) override;
};
