#pragma once
#include "agents/Animal.h"

// A flying animal: circles over the level at a height above the ground, glides now and then,
// swoops low over water; a hit brings it down spinning, and it dies on the ground.
class CBird : public CAnimal {
public:
    CBird() = default;
    ~CBird() override;

    void Hit(const float* position, float damage, float distance, CAgent* shooter, int area) override;
    int IsDead() override { return flightState == 2 ? 1 : 0; }
    int GetType(int level) override;
    int UpdateBeforePhysics() override { return UpdateBeforePhysicsSimple(); }
    int UpdateAfterPhysics() override;
    void UpdateWoundedState() override;
    int ProbeDirection(const float direction[3]) override;   // only the edge of the playing area turns it
    void Think() override;
    int Init(const CAnimalInitRecord& record) override;
    void HearSound(const float point[3], int soundType, CAgent* source, float distance) override;
    void SetAction(int action) override;   // the server's actions reaching a replica
    void Die(int cause, float value, int killerId) override;
    void StartFall();   // the hit, or a replica told of it
    // The skeleton's layers: flapping paced by the speed, the glide, the swoop (which takes the
    // catch), and the hit, the fall and lying on the ground.
    void UpdateFlightAnimation();

    // 1 when the five points 500 to 700 units ahead lie over one water area.
    int WaterAhead() const;
    // The swoop's height above the ground at d units from its start.
    float SwoopHeight(float d) const;
    float GetFlightAltitude() const { return flightAltitude; }
    float GetBaseHeight() const { return baseHeight; }
    int GetFlightState() const { return flightState; }
    int IsSwooping() const { return currentAction == ANIMAL_ACTION_ATTACK; }
    int IsDeathReported() const { return deathReported; }
    int GetCatchHandle() const { return catchHandle; }
    float GetCatchTime() const { return catchTime; }
    int HasTouchedWater() const { return touchedWater; }
    float GetSwoopWeight() const { return swoopWeight; }
    float GetSwoopAnimationTime() const { return swoopAnimationTime; }
    float GetGlideWeight() const { return glideWeight; }
    float GetHitWeight() const { return hitWeight; }
    float GetFallWeight() const { return fallWeight; }
    float GetGroundTime() const { return groundTime; }

protected:
    // Down on the ground after a fall; a body below the ground is put back on it.
    int Landed();
    void AttachCatch();
    // Plays one animation of an action at time (frames) with weight; logs a refused frame.
    int ApplyLayer(int action, int entry, float time, int frames, bool looping, float weight, const char* phase);

    float flightAltitude = 0.0f;     // above the ground: base height + 350
    float modelBaseHeight = 0.0f;
    float baseHeight = 0.0f;         // model base height + the eye height
    int flightState = 3;             // 3 flying, 0 falling, 2 on the ground
    float fallStartTime = 0.0f;
    float spin = 0.0f;
    float cryTime = -1.0f;
    float birdNextDirectionTime = -1.0f;
    float flightDirection[3] = {0, 0, 1};
    float nextGlideTime = -1.0f;
    float glideLeft = 0.0f;
    float glideLength = 0.0f;
    float waterCheckTimer = 0.0f;
    float swoopStart[3] = {0, 0, 0};
    float swoopHeight = 0.0f;
    int touchedWater = 0;
    float flightAnimationTime[2] = {0, 0};
    int catchHandle = -1;
    float catchTime = 0.0f;
    float glideWeight = 0.0f;
    float swoopAnimationTime = 0.0f;
    float swoopWeight = 0.0f;
    float hitTime = 0.0f;
    float fallTime = 0.0f;
    float groundTime = 0.0f;
    float hitWeight = 0.0f;
    float fallWeight = 0.0f;
    float groundWeight = 0.0f;
    int deathReported = 0;
    int hitKiller = -1;
    float hitValue = 0.0f;
};
