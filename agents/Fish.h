#pragma once
#include "agents/Animal.h"

// A fish of the level's waters: swims at a fixed depth below the surface. Its steering and
// death come with the fish's own behaviour; this is the class and its initialisation.
class CFish : public CAnimal {
public:
    CFish() = default;
    ~CFish() override;

    int IsDead() override { return swimState != 2 ? 1 : 0; }
    int GetType(int level) override;
    int UpdateBeforePhysics() override { return UpdateBeforePhysicsSimple(); }
    // Posed by its own model animation, not by the walking animals' blend.
    int UpdateAfterPhysics() override { return CAgent::UpdateAfterPhysics(); }
    void UpdateWoundedState() override {}
    void Think() override;
    int Init(const CAnimalInitRecord& record) override;
    void HearSound(const float point[3], int soundType, CAgent* source, float distance) override;

    float GetSwimDepth() const { return swimDepth; }
    float GetMinimumWaterDepth() const { return minimumWaterDepth; }
    int GetSwimState() const { return swimState; }

private:
    float swimDepth = 0.0f;           // body position below the water surface
    float minimumWaterDepth = 0.0f;
    int swimState = 2;                // 2 alive, 0 dead in water, 1 dead without water
    float fishNextDirectionTime = -1.0f;
    float swimDirection[3] = {0, 0, 1};
    int directionValid = 0;
};
