#pragma once
#include <cstdint>
#include <map>

class CPhysicsBody;
class CCollisionArea;
class CCollisionQueryResult;

// The world settings block: four 32-bit values copied in and out as a whole.
struct CPhysicsLimits {
    float gravity = 100.0f;     // downward acceleration is twice this; the largest fall speed is this
    int32_t limitsOn = 0;       // the limits act as four vertical walls
    float xExtent = 10240.0f;   // walls at x = -extent and +extent
    float zExtent = 10240.0f;   // walls at z = -extent and +extent
};
static_assert(sizeof(CPhysicsLimits) == 16, "the settings block is four 32-bit values");

// The physics world of the game object: owns every body under an id, holds gravity and the
// limits of the playable area, and steps all bodies in ascending id order on a fixed time step,
// so that a hunt moves the same at any frame rate and on every machine.
class CFPSPhysics {
public:
    CFPSPhysics();
    ~CFPSPhysics();
    CFPSPhysics(const CFPSPhysics&) = delete;
    CFPSPhysics& operator=(const CFPSPhysics&) = delete;

    int AddBody(CPhysicsBody* body);   // the body's new id (never reused), -1 for null; the world owns it
    void RemoveBody(int id);           // deletes the body; nothing for an unknown id
    void RemoveAllBodies();            // the next id continues
    CPhysicsBody* GetBody(int id) const;
    int GetBodyCount() const { return static_cast<int>(bodies.size()); }
    // Adds the frame time and runs as many fixed steps as it holds (a frame's turn spread over
    // them), then places what is drawn between the last two steps. 0 when any step answered 0.
    int Update(float frameTime);
    // 60 steps a second: 20, 30 and 60 frames a second run whole steps, faster frames draw
    // between two, and a server at 30 frames steps each body twice a frame. Time beyond
    // MAX_PENDING_TIME in one frame is dropped, as a stall.
    static constexpr double STEP_TIME = 1.0 / 60.0;
    static constexpr double MAX_PENDING_TIME = 0.25;
    // The frame whose steps run now (counted by Update), 0 outside them: a body at rest compares
    // its ground once a frame, and on every step it is given by anyone else.
    unsigned int GetFrame() const { return stepping; }
    float GetStepFraction() const { return static_cast<float>(pendingTime / STEP_TIME); }   // 0..1

    static void GetDefaultLimits(CPhysicsLimits* out);
    void SetLimits(const CPhysicsLimits& value) { limits = value; }
    void GetLimits(CPhysicsLimits* out) const { if (out) *out = limits; }
    const CPhysicsLimits& Limits() const { return limits; }

    // The level's collision triangles in a box; the caller frees the result with ReleaseCQR.
    CCollisionQueryResult* QueryCollisionBox(const float boxMin[3], const float boxMax[3], int queryModel, int queryFlag);
    // Those of a larger box kept for the queries of boxes inside it, while the level stays.
    bool GatherCollisionArea(const float boxMin[3], const float boxMax[3], int queryModel, CCollisionArea* area);

private:
    CPhysicsLimits limits;
    std::map<int, CPhysicsBody*> bodies;
    int nextBodyId = 0;
    unsigned int bodyChanges = 0;   // bodies added or removed so far: a step's walk follows it
    double pendingTime = 0.0;   // frame time not yet stepped
    unsigned int frames = 0;
    unsigned int stepping = 0;
};
