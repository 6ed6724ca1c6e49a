#pragma once
#include "agents/Animal.h"

// A water bird on the surface of the level's waters: paddles toward random directions over
// deep enough water, dives now and then, calls; a hit kills it and the carcass sinks to the
// ground.
class CDuck : public CAnimal {
public:
    CDuck() = default;
    ~CDuck() override;

    void Hit(const float* position, float damage, float distance, CAgent* shooter, int area) override;
    int GetType(int level) override;
    int UpdateBeforePhysics() override { return UpdateBeforePhysicsSimple(); }
    int UpdateAfterPhysics() override;
    void UpdateWoundedState() override {}
    void Think() override;
    int Init(const CAnimalInitRecord& record) override;
    void HearSound(const float point[3], int soundType, CAgent* source, float distance) override;
    void SetAction(int action) override;   // a replica learns of the death this way

    // The skeleton's layers: swimming paced by the speed, neck and head looking about, the dive
    // and the death.
    void UpdateAnimation();
    int ProbeSwimDirection(const float direction[3]);   // 1 when the water 50 units ahead is deeper than needed
    float GetSwimDepth() const { return swimDepth; }
    int GetDuckState() const { return duckState; }
    int IsDiving() const { return diving; }
    float GetNextDiveTime() const { return nextDiveTime; }
    float GetHeadYaw() const { return headYaw; }
    float GetDeathFramePosition() const { return deathFramePosition; }
    float GetDeathWeight() const { return deathWeight; }

protected:
    // Plays entry 0 of an action's list while visible; logs a refused frame under label.
    int ApplyLayer(int action, float frameA, float frameB, float blend, float weight, const char* label);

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
