#pragma once
#include <cstdint>
#include <map>

class CPhysicsBody;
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
// limits of the playable area, and steps all bodies once per frame in ascending id order.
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
    int Update(float frameTime);       // 0 when any step answered 0

    static void GetDefaultLimits(CPhysicsLimits* out);
    void SetLimits(const CPhysicsLimits& value) { limits = value; }
    void GetLimits(CPhysicsLimits* out) const { if (out) *out = limits; }
    const CPhysicsLimits& Limits() const { return limits; }

    // The level's collision triangles in a box; the caller frees the result with ReleaseCQR.
    CCollisionQueryResult* QueryCollisionBox(const float boxMin[3], const float boxMax[3], int queryModel, int queryFlag);

private:
    CPhysicsLimits limits;
    std::map<int, CPhysicsBody*> bodies;
    int nextBodyId = 0;
};
