#pragma once
#include "agents/Animal.h"

// A flying animal: circles over the level at a height above the ground. Its flight, swoops
// and fall come with the bird's own behaviour; this is the class and its initialisation.
class CBird : public CAnimal {
public:
    CBird() = default;
    ~CBird() override;

    int IsDead() override { return flightState == 2 ? 1 : 0; }
    int GetType(int level) override;
    int UpdateBeforePhysics() override { return UpdateBeforePhysicsSimple(); }
    // Posed by its own model animation, not by the walking animals' blend.
    int UpdateAfterPhysics() override { return CAgent::UpdateAfterPhysics(); }
    void Think() override;
    int Init(const CAnimalInitRecord& record) override;
    void HearSound(const float point[3], int soundType, CAgent* source, float distance) override;

    float GetFlightAltitude() const { return flightAltitude; }
    float GetBaseHeight() const { return baseHeight; }
    int GetFlightState() const { return flightState; }

private:
    float flightAltitude = 0.0f;     // above the ground: base height + 350
    float modelBaseHeight = 0.0f;
    float baseHeight = 0.0f;         // model base height + the eye height
    int flightState = 3;             // 3 flying, 0 falling, 2 on the ground
    float cryTime = -1.0f;
    float birdNextDirectionTime = -1.0f;
    float flightDirection[3] = {0, 0, 1};
    float nextGlideTime = -1.0f;
    float glideLeft = 0.0f;
    float glideLength = 0.0f;
    float waterCheckTimer = 0.0f;
    float flightAnimationTime[2] = {0, 0};
    int catchHandle = -1;
    int deathReported = 0;
};
