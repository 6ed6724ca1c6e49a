#pragma once
#include "agents/Animal.h"

// A water bird on the surface of the level's waters. Its steering, dives and death come with
// the duck's own behaviour; this is the class and its initialisation.
class CDuck : public CAnimal {
public:
    CDuck() = default;
    ~CDuck() override;

    int GetType(int level) override;
    int UpdateBeforePhysics() override { return UpdateBeforePhysicsSimple(); }
    // Posed by its own model animation, not by the walking animals' blend.
    int UpdateAfterPhysics() override { return CAgent::UpdateAfterPhysics(); }
    void UpdateWoundedState() override {}
    void Think() override;
    int Init(const CAnimalInitRecord& record) override;
    void HearSound(const float point[3], int soundType, CAgent* source, float distance) override;

    float GetSwimDepth() const { return swimDepth; }
    int GetDuckState() const { return duckState; }

private:
    float swimDepth = 0.0f;
    float minimumWaterDepth = 0.0f;
    int duckState = 3;                // 3 alive on the water, 0 sinking, 2 on the ground
    float deathFramePosition = 0.0f;
    float deathWeight = 0.0f;
    float duckNextDirectionTime = -1.0f;
    float swimDirection[3] = {0, 0, 1};
    int directionValid = 0;
    float nextDiveTime = 0.0f;
    int diving = 0;
    float headYaw = 0.0f;
    float headYawTarget = 0.0f;
    float nextHeadTurnTime = 0.0f;
};
