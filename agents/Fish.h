#pragma once
#include "agents/Animal.h"

// A fish of the level's waters: swims at its own depth below the surface toward random
// directions over deep enough water; a hit kills it, and the dead fish turns on its side and
// floats up.
class CFish : public CAnimal {
public:
    CFish() = default;
    ~CFish() override;

    void Hit(const float* position, float damage, float distance, CAgent* shooter, int area) override;
    int IsDead() override { return swimState != 2 ? 1 : 0; }
    int GetType(int level) override;
    int UpdateBeforePhysics() override { return UpdateBeforePhysicsSimple(); }
    int UpdateAfterPhysics() override;   // posed by its own model animation
    void UpdateWoundedState() override {}
    void Think() override;
    int Init(const CAnimalInitRecord& record) override;
    void HearSound(const float point[3], int soundType, CAgent* source, float distance) override;
    void SetAction(int action) override;   // a replica learns of the death this way

    int ProbeSwimDirection(const float direction[3]);   // 1 when the water 30 units ahead will do
    void UpdateSwimAnimation();
    float GetSwimDepth() const { return swimDepth; }
    float GetMinimumWaterDepth() const { return minimumWaterDepth; }
    int GetSwimState() const { return swimState; }
    int IsDirectionValid() const { return directionValid; }
    const float* GetSwimDirection() const { return swimDirection; }

protected:
    float swimDepth = 0.0f;           // body position below the water surface
    float minimumWaterDepth = 0.0f;
    int swimState = 2;                // 2 alive, 0 dead in water, 1 dead without water
    float fishNextDirectionTime = -1.0f;
    float swimDirection[3] = {0, 0, 1};
    int directionValid = 0;
};
