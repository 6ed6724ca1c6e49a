#pragma once
#include "game/Quadtree.h"

// A footprint, hoof mark or blood-trail model laid on the ground by the game client. It is
// created without a model, loads one the first time the camera comes near (Update), fades in
// over its first second and out over its last five, and dims with distance from the camera.
class CFootstepMark : public CQuadtreeObject {
public:
    static constexpr float NEAR_RANGE = 500.0f;   // loaded and faded only within this of the camera

    CFootstepMark(const float position[3], const float orientation[9], float scale, float lifetime, int markResource,
                  float startTime);
    ~CFootstepMark() override;
    CFootstepMark(const CFootstepMark&) = delete;
    CFootstepMark& operator=(const CFootstepMark&) = delete;

    const float* GetPosition() const override { return position; }
    float GetRadius() const override { return scale; }

    void Update(float runningTime);
    int IsAlive(float runningTime) const { return startTime + lifetime > runningTime ? 1 : 0; }
    // The alpha at an age and a camera distance, before it goes to the model.
    static float AlphaAt(float age, float lifetime, float distance);

    int GetModelHandle() const { return modelHandle; }
    float GetStartTime() const { return startTime; }
    float GetLifetime() const { return lifetime; }

private:
    float position[3];
    float orientation[9];
    float lifetime;
    float startTime;
    int modelHandle = -1;
    int markResource;
    float scale;
};
